#pragma once

#include "support/QtTestClasses.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The QTest classes of this executable, each registered by its own file.
using ViewTestFactory = QtTestFactory;
std::vector<ViewTestFactory>& ViewTestFactories();

template <class T>
struct RegisterViewTest {
    RegisterViewTest() {
        ViewTestFactories().push_back([] { return std::unique_ptr<QObject>(std::make_unique<T>()); });
    }
};
