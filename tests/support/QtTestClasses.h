#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// The QTest classes of one test executable, each registered by its own file.
using QtTestFactory = std::function<std::unique_ptr<QObject>()>;

// Runs every registered class; a class name as first argument runs that class alone, with the
// remaining arguments handed to QTest. Returns the process's exit code.
inline int RunQtTestClasses(const std::vector<QtTestFactory>& factories) {
    QStringList args = QCoreApplication::arguments();
    QString only;
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        only = args[1];
        args.removeAt(1);
    }
    int failed = 0;
    int ran = 0;
    for (const QtTestFactory& make : factories) {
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
