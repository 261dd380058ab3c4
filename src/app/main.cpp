#include "app/App.h"
#include "app/MainFrame.h"
#include "app/PictureExportCli.h"

int main(int argc, char** argv) {
    if (const std::optional<int> code = RunPictureExport(argc, argv))
        return *code;
    CApp app(argc, argv);
    // Qt has taken its own options out of argv; what is left names circuit files.
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--lang")) // read by CApp
            ++i;
        else if (!arg.startsWith(QLatin1String("--lang=")))
            files.append(arg);
    }
    if (!app.InitInstance(files))
        return 1;
    app.MainFrame()->m_quitOnClose = true;
    return app.exec();
}
