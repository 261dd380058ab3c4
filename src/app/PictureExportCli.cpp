/*
 * Runs the picture export from the command line instead of the editor when the arguments name
 * --export-png. It builds an offscreen QApplication, installs the translations before parsing so
 * that every message is translated, then reads the circuit, lays it out in an unshown CGraphView
 * at the chosen cell size and writes the whole picture. Messages go to the error stream after the
 * program's name, and each step returns its exit code at once.
 */
#include "app/PictureExportCli.h"

#include "app/App.h"
#include "app/AppSettings.h"
#include "model/Doc.h"
#include "sim/Random.h"
#include "view/EditTools.h"
#include "view/GraphView.h"
#include "view/PngExport.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The context matches the one given to QT_TRANSLATE_NOOP, so the strings marked below are found at
// run time.
QString Tr(const char* text) {
    return QCoreApplication::translate("CPictureExport", text);
}

QString Usage() {
    return Tr(QT_TRANSLATE_NOOP(
        "CPictureExport", "Usage : trafilane --export-png IMAGE.png CIRCUIT.tfl [--cell-size N]"));
}

// One message on the error stream, after the program's name.
void Say(const QString& message) {
    const QString line = Tr(QT_TRANSLATE_NOOP("CPictureExport", "trafilane : %1")).arg(message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

int Refuse(const QString& message) {
    Say(message);
    return 2;
}

bool IsCellSize(int n) {
    // A size must lie within the bounds and be reachable from MinCellSize in whole zoom steps.
    return n >= CGraphView::MinCellSize && n <= CGraphView::MaxCellSize &&
           (n - CGraphView::MinCellSize) % CGraphView::ZoomStep == 0;
}

struct ExportRequest {
    QString output;
    QString circuit;
    int cellSize = 32; // a new window's zoom
};

// The arguments, or an error text.
std::optional<ExportRequest> Parse(int argc, char** argv, QString& error) {
    ExportRequest r;
    bool haveOutput = false;
    bool haveCircuit = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, with no value after it, falls through to the invalid-option
        // branch.
        const bool hasValue = i + 1 < argc;
        // A second --export-png is refused there as well; a repeated --cell-size simply replaces
        // the earlier one.
        if (arg == "--export-png" && hasValue && !haveOutput) {
            r.output = QString::fromLocal8Bit(argv[++i]);
            haveOutput = true;
        } else if (arg == "--cell-size" && hasValue) {
            const QString value = QString::fromLocal8Bit(argv[++i]);
            bool ok = false;
            r.cellSize = value.toInt(&ok);
            if (!ok || !IsCellSize(r.cellSize)) {
                error = Tr(QT_TRANSLATE_NOOP("CPictureExport",
                                             "taille de cellule invalide : « %1 » (16 à 60 par pas "
                                             "de 4)."))
                            .arg(value);
                return std::nullopt;
            }
        } else if (arg == "--lang" || arg.starts_with("--lang=")) {
            // "--lang X" skips its value; "--lang=X" carries it in the same argument.
            i += arg == "--lang" && hasValue ? 1 : 0; // read with the translations
        } else if (!arg.empty() && arg[0] == '-') {
            error = Tr(QT_TRANSLATE_NOOP("CPictureExport",
                                         "option invalide ou incomplète : « %1 ».\n%2"))
                        .arg(QString::fromLocal8Bit(argv[i]), Usage());
            return std::nullopt;
        } else if (!haveCircuit) {
            r.circuit = QString::fromLocal8Bit(argv[i]);
            haveCircuit = true;
        } else {
            error = Tr(QT_TRANSLATE_NOOP("CPictureExport", "un seul circuit à la fois.\n%1"))
                        .arg(Usage());
            return std::nullopt;
        }
    }
    // Both the output and the circuit are required; anything missing gets only the usage text.
    if (!haveOutput || !haveCircuit) {
        error = Usage();
        return std::nullopt;
    }
    return r;
}

} // namespace

std::optional<int> RunPictureExport(int argc, char** argv) {
    bool asked = false;
    // An exact "--export-png" anywhere, even as the value of another option, selects this mode.
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--export-png") == 0;
    if (!asked)
        return std::nullopt;

    // Set before QApplication is built, since the platform is chosen when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes the locale from the environment; this puts numbers back to a point as the
    // decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    // QSettings looks up its settings under these two names.
    app.setOrganizationName(QString::fromLatin1(CAppSettings::Organization));
    app.setApplicationName(QString::fromLatin1(CAppSettings::Application));
    const Language language = InstallTranslations(app);
    QString error;
    const std::optional<ExportRequest> request = Parse(argc, argv, error);
    if (!request)
        return Refuse(error);

    CDoc doc;
    std::string readError;
    if (!doc.OnOpenDocument(request->circuit.toStdString(), readError, language))
        return Refuse(
            Tr(QT_TRANSLATE_NOOP("CPictureExport", "impossible de lire le circuit « %1 » : %2"))
                .arg(request->circuit, QString::fromStdString(readError)));
    // A fixed seed: every export starts from the same random state.
    CMtRandom random(1);
    const CEditTools tools;
    CGraphView view(&doc, tools, random);
    view.SetCellSize(request->cellSize);
    // The whole picture, from the origin to the view's full size at the chosen cell size.
    const QRect whole(0, 0, view.m_pixelWidth, view.m_pixelHeight);
    if (const QString tooLarge = ExportSizeProblem(whole.size()); !tooLarge.isEmpty())
        return Refuse(tooLarge);
    // A file that cannot be written gives exit code 1, unlike the refusals above, which give 2.
    if (!ExportPicture(view, whole, request->output, error)) {
        Say(error);
        return 1;
    }
    return 0;
}
