// Draws the README's picture of each bundled circuit: the circuit running in an editor view, after
// enough steps to show what it is about, grabbed offscreen and scaled down.
//   QT_QPA_PLATFORM=offscreen scenario-pictures EXAMPLES_FOLDER OUTPUT_FOLDER
#include "model/Doc.h"
#include "sim/Random.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GraphView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>

#include <cstdio>

namespace {

struct Picture {
    const char* circuit;
    int stepsBefore; // steps before the obstacle car, or before the picture
    int stepsAfter;  // steps after an obstacle car; 0 for none
    QSize window;    // the view's size at the smallest zoom; 0: the whole circuit that way
    bool followObstacle = false; // scrolled to show the obstacle car and what is behind it
};

constexpr int Width = 320; // of the pictures in the README

const Picture g_pictures[] = {
    {"crossroad.tfl", 300, 0, {0, 0}},
    {"t-junctions.tfl", 300, 0, {0, 0}},
    {"city.tfl", 400, 0, {0, 0}},
    {"green-wave.tfl", 400, 0, {640, 0}},
    {"avenue-no-wave.tfl", 400, 0, {640, 0}},
    {"gridlock.tfl", 2000, 0, {0, 0}},
    {"merge.tfl", 600, 0, {0, 0}},
    {"ring.tfl", 600, 0, {0, 0}},
    {"bottleneck.tfl", 200, 100, {Width, 0}, true},
    {"large-city.tfl", 400, 0, {640, 480}},
};

bool Draw(const QString& folder, const QString& output, const Picture& p) {
    CDoc doc;
    std::string error;
    const QString path = QDir(folder).filePath(QString::fromUtf8(p.circuit));
    if (!doc.OnOpenDocument(QFile::encodeName(path).toStdString(), error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), error.c_str());
        return false;
    }
    CMtRandom random(1);
    CEditTools tools;
    CGraphView view(&doc, tools, random);
    view.SetCellSize(CGraphView::MinCellSize);
    const int frame = 2 * view.frameWidth();
    view.resize(
        p.window.width() > 0 ? p.window.width() : doc.m_width * CGraphView::MinCellSize + frame,
        p.window.height() > 0 ? p.window.height() : doc.m_height * CGraphView::MinCellSize + frame);
    view.show();
    QCoreApplication::processEvents();
    view.OnCommand(ID_SIM_RUN);
    view.Sim().OnSimPause();
    view.Sim().m_stepsPerTick = p.stepsBefore;
    view.Sim().OnTimer(1);
    if (p.stepsAfter > 0) {
        view.Sim().OnSimAddObstacle();
        view.Sim().m_stepsPerTick = p.stepsAfter;
        view.Sim().OnTimer(1);
    }
    if (p.followObstacle) {
        for (const SimCar& car : view.Sim().m_sim.Cars())
            if (car.IsObstacle())
                view.horizontalScrollBar()->setValue(car.x * view.m_unitSize -
                                                     view.viewport()->width() * 3 / 4);
    }
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QImage small =
        shot.width() > Width ? shot.scaledToWidth(Width, Qt::SmoothTransformation) : shot;
    QString name = QString::fromUtf8(p.circuit);
    name.replace(QStringLiteral(".tfl"), QStringLiteral(".png"));
    const QString target = QDir(output).filePath(name);
    if (!small.save(target)) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(target));
        return false;
    }
    std::printf("%s\n", qPrintable(target));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenario-pictures EXAMPLES_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    bool ok = true;
    for (const Picture& p : g_pictures)
        ok = Draw(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), p) && ok;
    return ok ? 0 : 1;
}
