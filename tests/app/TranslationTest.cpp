#include "app/AppFixture.h"
#include "app/AppSettings.h"
#include "app/AppTestRegistry.h"
#include "app/CommandTable.h"
#include "app/PlotsDock.h"
#include "model/CircuitFile.h"
#include "view/CommandIds.h"
#include "model/Doc.h"
#include "sim/StatsFormat.h"
#include "view/DocCommands.h"
#include "view/EditTools.h"
#include "view/GroupClipboard.h"
#include "view/HeatmapOverlay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>

#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

namespace {

// The English texts installed for the scope of one test; the run itself is in French.
class EnglishTexts {
public:
    EnglishTexts() {
        m_loaded = m_translator.load(QStringLiteral(":/i18n/trafilane_en.qm"));
        QCoreApplication::installTranslator(&m_translator);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&m_translator); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;
    bool Loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// The interface's language as the shell sets it: the default locale, then restored.
class EnglishLocale {
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(m_old); }
    EnglishLocale(const EnglishLocale&) = delete;
    EnglishLocale& operator=(const EnglishLocale&) = delete;

private:
    QLocale m_old;
};

QString MenuText(CDocCommands& commands, int id) {
    CCmdUI ui(id);
    commands.OnUpdateCommand(ui);
    return QString::fromStdString(ui.m_text);
}

QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->menu() != nullptr && a->text() == title)
            return a->menu();
    return nullptr;
}

// The mnemonic letter of a menu text, lower case; none when it has no single '&'.
QString MnemonicOf(const QString& text) {
    const QString label = text.section(u'\t', 0, 0);
    const qsizetype amp = label.indexOf(u'&');
    return amp < 0 || amp + 1 >= label.size() ? QString() : label.mid(amp + 1, 1).toLower();
}

// Where two items of one menu (or two menus of one bar) share a letter, in `problems`.
void FindSharedMnemonics(const QString& where, const QList<QAction*>& actions,
                         QStringList& problems) {
    QMap<QString, QString> seen;
    for (const QAction* a : actions) {
        const QString letter = MnemonicOf(a->text());
        if (!letter.isEmpty() && seen.contains(letter))
            problems << QStringLiteral("%1: %2 and %3").arg(where, seen[letter], a->text());
        seen.insert(letter, a->text());
        if (a->menu() != nullptr)
            FindSharedMnemonics(where + QStringLiteral(" > ") + a->text(), a->menu()->actions(),
                                problems);
    }
}

QMenu* MenuOf(const QList<QMenu*>& menus, const QString& title) {
    for (QMenu* m : menus)
        if (m->title() == title)
            return m;
    return nullptr;
}

class TranslationTest : public QObject {
    Q_OBJECT
private slots:
    void commandTextsComeInEnglishWithTheirParts() {
        EnglishTexts english;
        QVERIFY(english.Loaded());
        const CommandInfo* save = FindCommand(ID_FILE_SAVE);
        QCOMPARE(TrText(save->menuText), QStringLiteral("&Save\tCtrl+S"));
        QCOMPARE(CommandPrompt(*save), QStringLiteral("Saves the active document"));
        QCOMPARE(CommandToolTip(*save), QStringLiteral("Save"));
        // The zoom-out string has a tab and no line break in English too: no tool tip.
        QVERIFY(CommandToolTip(*FindCommand(ID_VIEW_ZOOMOUT)).isEmpty());
        QCOMPARE(GetDocString(DocFilterName), QStringLiteral("Trafilane circuits (*.tfl)"));
        QCOMPARE(GetDocString(DocFilterExt), QStringLiteral(".tfl"));
    }

    // The statistics pane shows the same figures in the same order in both languages.
    void statisticsTextKeepsItsFiguresAndOrder() {
        SimStats stats;
        stats.time = 150;
        stats.generated = 60;
        stats.refused = 3;
        stats.arrived = 40;
        stats.tripTimeTotal = 290;
        stats.batchGenerationRate = 1.25F;
        stats.batchRefusalRate = 0.5F;
        stats.batchMeanTrip = 6.5F;
        const QString french = QString::fromStdString(FormatStatisticsText(stats, 17));
        EnglishTexts english;
        const QString inEnglish = QString::fromStdString(
            FormatStatisticsText(stats, 17, TrText(StatisticsFormat.data()).toStdString()));
        QVERIFY(inEnglish.startsWith(QStringLiteral("Time 150   Cars 17")));
        const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
        const auto figures = [&number](const QString& text) {
            QStringList found;
            for (auto it = number.globalMatch(text); it.hasNext();)
                found << it.next().captured();
            return found;
        };
        QCOMPARE(figures(inEnglish), figures(french));
    }

    // The undo and redo items put the edit's name inside their own words, both in English.
    void undoItemsNameTheEditInTheSameLanguage() {
        EnglishTexts english;
        CDoc doc;
        CEditTools tools;
        CDocCommands commands(doc, tools);
        QCOMPARE(MenuText(commands, ID_EDIT_UNDO), QStringLiteral("&Undo\tCtrl+Z"));
        CNode node;
        node.SetType(RoadEnd);
        node.m_x = 1;
        node.m_y = 1;
        doc.AddNode(node);
        QCOMPARE(MenuText(commands, ID_EDIT_UNDO), QStringLiteral("&Undo Add\tCtrl+Z"));
        commands.OnCommand(ID_EDIT_UNDO);
        QCOMPARE(MenuText(commands, ID_EDIT_REDO), QStringLiteral("&Redo Add\tCtrl+Y"));
    }

    // A refused paste says why in English down to the circuit reader's own words.
    void clipboardRefusalsAreInEnglishThroughout() {
        EnglishTexts english;
        EnglishLocale locale;
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(CircuitMimeType), QByteArray("\x01\x00", 2));
        QGuiApplication::clipboard()->setMimeData(mime);
        NodeGroup group;
        QString message;
        QVERIFY(!TakeGroupFromClipboard(group, message));
        QCOMPARE(message, QStringLiteral("The content of the clipboard is damaged (unexpected end "
                                         "of file: 4 bytes expected (byte 0))."));
        QGuiApplication::clipboard()->setText(QStringLiteral("text"));
        QVERIFY(!TakeGroupFromClipboard(group, message));
        QCOMPARE(message, QStringLiteral("The clipboard holds no circuit elements."));
    }

    // The plots and the heat map legend, and a failed export naming the system's cause in
    // English too.
    void plotsAndHeatmapTextsComeInEnglish() {
        const EnglishTexts english;
        QVERIFY(english.Loaded());
        const EnglishLocale locale;
        CPlotsDock dock(nullptr);
        QCOMPARE(dock.windowTitle(), QStringLiteral("Plots"));
        QStringList buttons;
        for (const QPushButton* b : dock.findChildren<QPushButton*>())
            buttons << b->text();
        buttons.sort();
        QCOMPARE(buttons, QStringList({QStringLiteral("&Auto scale"),
                                       QStringLiteral("Export &Data..."),
                                       QStringLiteral("Export &Image...")}));
        QCOMPARE(CHeatmapOverlay::MeasureName(HeatmapMeasure::Stopped),
                 QStringLiteral("Time stopped"));

        const QString missing = QStringLiteral("/nonexistent-folder/measures.csv");
        QString error;
        QVERIFY(!dock.ExportSeries(missing, error));
        QCOMPARE(error, QStringLiteral("Cannot write the data \"%1\": cannot create a file in "
                                       "the folder: no such file or folder")
                            .arg(missing));
    }

    // The English texts choose their own letters: two on one letter in a menu would make the
    // letter pick the first of them.
    void englishMenusGiveEachLetterOnceAndSayTheSeed() {
        const EnglishTexts english;
        QVERIFY(english.Loaded());
        const EnglishLocale locale;
        AppSession session;
        QVERIFY(session.started);
        // The seed item of the Simulation menu is written by the window's command route.
        session.Frame()->UpdateCommandUI();
        QCOMPARE(session.Frame()->Action(ID_SIM_SEED_INFO)->text(),
                 QStringLiteral("Seed: new at every start"));
        QStringList problems;
        for (const QList<QMenu*>& bar :
             {session.Frame()->CircuitMenus(), session.Frame()->MainFrameMenus()}) {
            QList<QAction*> titles;
            for (QMenu* m : bar)
                titles << m->menuAction();
            FindSharedMnemonics(QStringLiteral("bar"), titles, problems);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void languageOptionOverridesForOneStart() {
        const struct {
            QStringList args;
            std::optional<Language> expected;
        } cases[] = {
            {{"trafilane"}, std::nullopt},
            {{"trafilane", "--lang", "en", "a.tfl"}, Language::English},
            {{"trafilane", "--lang=fr"}, Language::French},
            {{"trafilane", "--lang", "EN"}, Language::English},
            {{"trafilane", "--lang", "de"}, std::nullopt},
            {{"trafilane", "--lang"}, std::nullopt},
        };
        for (const auto& c : cases)
            QVERIFY2(LanguageOption(c.args) == c.expected, qPrintable(c.args.join(u' ')));
    }

    // In both menu bars; the choice is stored for the next start and the program says so.
    void languageMenuStoresTheChoice() {
        ClearSettings();
        AppSession session;
        QVERIFY(session.started);
        for (const QList<QMenu*>& bar :
             {session.Frame()->CircuitMenus(), session.Frame()->MainFrameMenus()}) {
            QMenu* view = MenuOf(bar, QStringLiteral("&Affichage"));
            QVERIFY(view != nullptr);
            QMenu* language = SubMenu(view, QStringLiteral("&Langue"));
            QVERIFY(language != nullptr);
            QCOMPARE(language->actions().size(), 2);
            QCOMPARE(language->actions()[0]->text(), QStringLiteral("Français"));
            QCOMPARE(language->actions()[1]->text(), QStringLiteral("English"));
        }
        QMenu* language =
            SubMenu(MenuOf(session.Frame()->CircuitMenus(), QStringLiteral("&Affichage")),
                    QStringLiteral("&Langue"));
        QVERIFY(language->actions()[0]->isChecked());
        language->actions()[1]->trigger();
        QCOMPARE(CAppSettings::ReadLanguage(), std::optional<Language>(Language::English));
        QCOMPARE(session.prompts.messages.size(), 1);
        QVERIFY(session.prompts.messages[0].contains(QStringLiteral("prochain démarrage")));
        // This run stays in French.
        QCOMPARE(theApp->UiLanguage(), Language::French);
        ClearSettings();
    }
};

RegisterAppTest<TranslationTest> registerTranslationTest;

} // namespace

#include "TranslationTest.moc"
