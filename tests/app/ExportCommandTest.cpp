// "Fichier > Exporter l'image...": the dialog's choice, the file dialog, and the refusal of a
// picture too large.
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/ExportImageDlg.h"
#include "support/ModalScript.h"

#include <QApplication>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Matches the start of the text including the "&" mnemonic; gives nullptr when no button matches.
QRadioButton* Choice(QWidget* dialog, const char* start) {
    for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
        if (b->text().startsWith(QString::fromUtf8(start)))
            return b;
    return nullptr;
}

} // namespace

class ExportCommandTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    // The visible part, named without extension: the file gets .png and holds the window's pixels.
    void exportsTheVisiblePart() {
        AppSession app({SourcePath("examples/city.tfl")});
        CGraphView& view = *app.View();
        // Scrolling makes the visible part a strict portion of the picture, as the next check
        // requires.
        view.horizontalScrollBar()->setValue(45);
        view.verticalScrollBar()->setValue(30);
        const QRect visible = view.VisiblePicture();
        QVERIFY(visible.width() < view.m_pixelWidth || visible.height() < view.m_pixelHeight);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("part"));
        bool wholeOffered = false;
        ModalScript script({
            [&](QWidget* w) {
                // The dialog must offer the whole circuit by default; the script records this,
                // then picks the visible part.
                QVERIFY(qobject_cast<CExportImageDlg*>(w) != nullptr);
                QRadioButton* whole = Choice(w, "&Tout le circuit");
                wholeOffered = whole != nullptr && whole->isChecked();
                Choice(w, "La &partie visible")->setChecked(true);
                static_cast<QDialog*>(w)->accept();
            },
        });
        app.prompts.exportNames = {chosen};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_EXPORT_IMAGE));
        QVERIFY(script.Done());
        QVERIFY(wholeOffered);
        QVERIFY(app.prompts.messages.isEmpty());
        // Both images are converted to RGB32 so that QCOMPARE compares pixels rather than formats.
        const QImage exported = QImage(chosen + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        const QImage window = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const Point s = view.ScrollPosition();
        // VisiblePicture is in picture coordinates; shifting it back by the scroll position gives
        // the same area within the viewport grab.
        QCOMPARE(exported, window.copy(visible.translated(-s.x, -s.y)));
    }

    // 998 cells at the starting zoom of 32 fit (31,936 pixels); at 36 they do not: the visible
    // part is proposed, the whole picture refused with a message, and nothing is written.
    void wholePictureTooLarge() {
        AppSession app;
        // 998 cells at the starting zoom of 32 give 31,936 pixels; one zoom-in makes it 36, so 998
        // x 36 = 35,928.
        app.prompts.gridAnswer = GridSizeRequest{998, 20, 0, 0};
        QVERIFY(app.Frame()->RouteCommand(ID_GRID_SIZE));
        CGraphView& view = *app.View();
        QVERIFY(view.OnCommand(ID_VIEW_ZOOMIN));
        QCOMPARE(view.m_pixelWidth, 998 * 36);
        bool visibleProposed = false;
        bool visibleAfterRefusal = false;
        // First dialog: the visible part comes preselected, and the whole circuit is chosen and
        // refused. The dialog then shows again, still proposing the visible part, and is rejected,
        // so no file is written.
        ModalScript script({
            [&](QWidget* w) {
                visibleProposed = Choice(w, "La &partie visible")->isChecked();
                Choice(w, "&Tout le circuit")->setChecked(true);
                static_cast<QDialog*>(w)->accept();
            },
            [&](QWidget* w) {
                visibleAfterRefusal = Choice(w, "La &partie visible")->isChecked();
                static_cast<QDialog*>(w)->reject();
            },
        });
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_EXPORT_IMAGE));
        QVERIFY(script.Done());
        QVERIFY(visibleProposed);
        QVERIFY(visibleAfterRefusal);
        QCOMPARE(app.prompts.messages.size(), 1);
        // The message gives the refused size: 998 x 36 = 35928 by 20 x 36 = 720 pixels.
        QVERIFY(app.prompts.messages[0].contains(QStringLiteral("35928 x 720")));
        QVERIFY(app.prompts.messages[0].contains(QStringLiteral("zoom plus petit")));
    }
};

static RegisterAppTest<ExportCommandTest> g_registerExportCommandTest;
#include "ExportCommandTest.moc"
