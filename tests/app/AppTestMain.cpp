#include "app/AppTestRegistry.h"

#include "app/App.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    return RunQtTestClasses(AppTestFactories());
}
