#include "app/AppTestRegistry.h"

#include "app/App.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {
QString g_settingsFolder;
} // namespace

QString TestSettingsFolder() { return g_settingsFolder; }

std::vector<AppTestFactory>& AppTestFactories() {
    static std::vector<AppTestFactory> factories;
    return factories;
}

// One application object for the whole run; every test class starts and stops its windows.
// The settings store lives in a temporary folder, never the user's. A class name as first
// argument runs that class alone, the remaining arguments going to QTest.
// "--session-to-kill <settings folder> <circuit>" is the run a recovery test kills.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    g_settingsFolder = settingsDir.path();
    const bool toKill = argc == 4 && std::strcmp(argv[1], "--session-to-kill") == 0;
    if (toKill)
        g_settingsFolder = QString::fromLocal8Bit(argv[2]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, g_settingsFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_settingsFolder);

    if (toKill) {
        const QString circuit = QString::fromLocal8Bit(argv[3]);
        int one = 1;
        CApp app(one, argv);
        return RunSessionToKill(g_settingsFolder, circuit);
    }
    CApp app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QString only;
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        only = args[1];
        args.removeAt(1);
    }
    int failed = 0;
    int ran = 0;
    for (const AppTestFactory& make : AppTestFactories()) {
        std::unique_ptr<QObject> test = make();
        if (!only.isEmpty() && only != QLatin1String(test->metaObject()->className()))
            continue;
        ++ran;
        failed += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
    }
    // A misspelt class name must not pass for a green run.
    if (ran == 0) {
        std::fprintf(stderr, "no test class named %s\n", qPrintable(only));
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
