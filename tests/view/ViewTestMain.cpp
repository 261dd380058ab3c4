#include "view/ViewTestRegistry.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

std::vector<ViewTestFactory>& ViewTestFactories() {
    static std::vector<ViewTestFactory> factories;
    return factories;
}

// Runs every registered test class; a class name as first argument runs that class alone, with
// the remaining arguments handed to QTest.
int main(int argc, char** argv) {
    // Keeps the file dialogs' history out of the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QString only;
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        only = args[1];
        args.removeAt(1);
    }
    int failed = 0;
    int ran = 0;
    for (const ViewTestFactory& make : ViewTestFactories()) {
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
