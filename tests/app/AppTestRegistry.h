#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The QTest classes of the shell's test executable, each registered by its own file.
using AppTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<AppTestFactory>& AppTestFactories();

template <class T>
struct RegisterAppTest {
    RegisterAppTest() {
        AppTestFactories().push_back([] { return std::unique_ptr<QObject>(std::make_unique<T>()); });
    }
};
