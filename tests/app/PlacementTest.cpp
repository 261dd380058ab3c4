/*
 * Checks how the property dialog's position and visibility are saved to and restored from the
 * "PropPos" setting. The setting is a 44-byte record of eleven little-endian 32-bit fields. Field
 * 0 holds the record size, field 2 is zero when the dialog was hidden, and fields 7 to 10 hold the
 * frame's edges. Each test writes or reads that record around an AppSession, which builds the
 * application and the global g_propDlg. Settings are cleared before every test.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/PropDlg.h"
#include "app/WindowPlacement.h"

#include <QtEndian>

namespace {

// Builds a record like the one the dialog saves, with a 200 by 250 frame at (left, top). For
// example, Placement(1, 123, 77) sets fields 7 to 10 to 123, 77, 323, 327.
QByteArray Placement(std::int32_t showCmd, std::int32_t left, std::int32_t top) {
    QByteArray bytes(44, '\0');
    const std::int32_t fields[11] = {44, 0, showCmd, -1, -1, -1, -1, left, top, left + 200, top + 250};
    for (int i = 0; i < 11; ++i)
        qToLittleEndian(fields[i], bytes.data() + 4 * i);
    return bytes;
}

// Reads field `index` back as a little-endian 32-bit value. The index must be below 11 for a
// 44-byte record.
std::int32_t FieldOf(const QByteArray& bytes, int index) {
    return qFromLittleEndian<std::int32_t>(bytes.constData() + 4 * index);
}

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void restore_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QPoint>("at"); // null: not that place
        QTest::newRow("none stored") << QVariant() << true << QPoint();
        QTest::newRow("shown") << QVariant(Placement(1, 123, 77)) << true << QPoint(123, 77);
        QTest::newRow("hidden") << QVariant(Placement(0, 123, 77)) << false << QPoint(123, 77);
        QTest::newRow("40 bytes") << QVariant(Placement(1, 123, 77).left(40)) << false << QPoint();
        QTest::newRow("48 bytes") << QVariant(Placement(1, 123, 77) + QByteArray(4, '\0')) << false
                                  << QPoint();
    }
    // The stored record is read when AppSession starts, so it has to be written before the session
    // is created.
    void restore() {
        QFETCH(QVariant, stored);
        QFETCH(bool, visible);
        QFETCH(QPoint, at);
        if (stored.isValid())
            WriteSetting(QStringLiteral("PropPos"), stored);
        AppSession app;
        QCOMPARE(g_propDlg->isVisible(), visible);
        // With no expected place, the dialog has only to be somewhere other than the stored (123,
        // 77). A record that is 4 bytes short or 4 bytes long must not be taken.
        if (!at.isNull())
            QCOMPARE(g_propDlg->pos(), at);
        else
            QVERIFY(g_propDlg->pos() != QPoint(123, 77));
    }

    // A place on no screen (another monitor layout) falls back to the usual place.
    void unreachablePlaceIsNotUsed() {
        WriteSetting(QStringLiteral("PropPos"), Placement(1, -30000, -30000));
        AppSession app;
        QVERIFY(g_propDlg->isVisible());
        // Probes a point a little inside the frame's top-left corner, so the test passes only if
        // the dialog lands on some screen.
        QVERIFY(QGuiApplication::screenAt(g_propDlg->pos() + QPoint(24, 8)) != nullptr);
    }

    void savedRecord() {
        AppSession app;
        g_propDlg->move(210, 95);
        // Hiding before saving is what makes field 2 zero. The show and second save below turn it
        // nonzero.
        g_propDlg->hide();
        g_propDlg->SavePlacement();
        QByteArray bytes = ReadSetting(QStringLiteral("PropPos")).toByteArray();
        QCOMPARE(bytes.size(), 44);
        QCOMPARE(FieldOf(bytes, 0), 44);
        QCOMPARE(FieldOf(bytes, 2), 0);
        QCOMPARE(FieldOf(bytes, 7), 210);
        QCOMPARE(FieldOf(bytes, 8), 95);
        // Fields 7 and 9 are the left and right edges, so their difference must equal the frame
        // width.
        QCOMPARE(FieldOf(bytes, 9) - FieldOf(bytes, 7), g_propDlg->frameGeometry().width());
        g_propDlg->show();
        g_propDlg->SavePlacement();
        bytes = ReadSetting(QStringLiteral("PropPos")).toByteArray();
        QVERIFY(FieldOf(bytes, 2) != 0);
    }

    // Closing the main window stores the placement, even when the user then cancels the close;
    // the next run starts with the window as it was.
    void storedOnCloseEvenWhenCancelled() {
        {
            AppSession app;
            // The new node marks the document as modified, so closing the frame asks about saving.
            app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2));
            g_propDlg->move(150, 60);
            g_propDlg->hide();
            app.prompts.saveAnswers = {IUserPrompts::SaveAnswer::Cancel};
            // The Cancel answer makes close() return false. The record must have been written
            // before that question was asked.
            QVERIFY(!app.Frame()->close());
            QCOMPARE(app.prompts.saveQuestions, QStringList{QStringLiteral("Trafilane1")});
            QVERIFY(app.Frame()->isVisible());
            QCOMPARE(app.Frames().size(), std::size_t{1});
            const QByteArray bytes = ReadSetting(QStringLiteral("PropPos")).toByteArray();
            QCOMPARE(bytes.size(), 44);
            QCOMPARE(FieldOf(bytes, 2), 0);
        }
        // A fresh session in the same settings restores the dialog hidden, at the place saved by
        // the cancelled close.
        AppSession next;
        QVERIFY(!g_propDlg->isVisible());
        QCOMPARE(g_propDlg->pos(), QPoint(150, 60));
    }
};

// A namespace-scope static object, so its constructor runs during static initialization, before
// the test runner starts.
static RegisterAppTest<PlacementTest> s_register;
#include "PlacementTest.moc"
