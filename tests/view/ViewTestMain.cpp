#include "view/ViewTestRegistry.h"

#include <QApplication>
#include <QStandardPaths>

std::vector<ViewTestFactory>& ViewTestFactories() {
    static std::vector<ViewTestFactory> factories;
    return factories;
}

// Runs every registered test class (a class name as first argument: that class alone).
int main(int argc, char** argv) {
    // Keeps the file dialogs' history out of the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return RunQtTestClasses(ViewTestFactories());
}
