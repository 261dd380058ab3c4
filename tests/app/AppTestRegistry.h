#pragma once

#include "support/QtTestClasses.h"

#include <QObject>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The QTest classes of the shell's test executable, each registered by its own file.
using AppTestFactory = QtTestFactory;
std::vector<AppTestFactory>& AppTestFactories();

template <class T>
struct RegisterAppTest {
    RegisterAppTest() {
        AppTestFactories().push_back([] { return std::unique_ptr<QObject>(std::make_unique<T>()); });
    }
};

// The folder that holds the settings store of this test run.
QString TestSettingsFolder();
// A run of the program that a test kills: given the settings folder and a circuit, it opens the
// circuit, changes it and waits to be killed (RecoveryTest.cpp).
int RunSessionToKill(const QString& settingsFolder, const QString& circuit);
