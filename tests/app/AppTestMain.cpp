#include "app/AppTestRegistry.h"

#include "app/App.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

std::vector<AppTestFactory>& AppTestFactories() {
    static std::vector<AppTestFactory> factories;
    return factories;
}

// One application object for the whole run; every test class starts and stops its windows.
// The settings store lives in a temporary folder, never the user's. A class name as first
// argument runs that class alone, the remaining arguments going to QTest.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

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
