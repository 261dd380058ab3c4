#pragma once

#include "model/Doc.h"
#include "support/CityBuilder.h"
#include "sim/Random.h"
#include "view/CommandIds.h"
#include "view/DocCommands.h"
#include "view/EditTools.h"
#include "view/GraphView.h"
#include "view/ViewShell.h"

#include <QImage>
#include <QString>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A document and one view of it, shown on the offscreen screen. Points are client pixels of the
// view's viewport.
struct ViewFixture {
    explicit ViewFixture(int width = 20, int height = 20, QSize size = QSize(400, 300)) {
        doc.ResizeGrid(width, height);
        view = std::make_unique<CGraphView>(&doc, tools, random);
        view->resize(size);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        // Moves to where the pointer already is are dropped: start from a corner no test uses.
        Move(QPoint(Vp()->width() - 1, Vp()->height() - 1));
    }
    ~ViewFixture() { view.reset(); }

    const CNode* Add(NodeType type, int x, int y, int orientation = 0, int length = 0) {
        CNode n;
        n.SetType(type);
        n.m_x = x;
        n.m_y = y;
        n.m_orientation = orientation;
        n.m_length = length;
        return doc.AddNode(n);
    }

    void Tool(int id) { commands.OnTool(id); }

    QImage Grab() { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget* Vp() { return view->viewport(); }
    void Press(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mousePress(Vp(), Qt::LeftButton, mods, p); }
    void Release(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mouseRelease(Vp(), Qt::LeftButton, mods, p); }
    void Move(QPoint p) { QTest::mouseMove(Vp(), p); }
    void Click(QPoint p, Qt::KeyboardModifiers mods = {}) {
        Press(p, mods);
        Release(p, mods);
    }
    // The second click of a quick pair, as the window system delivers it: a double-click in
    // place of the press, then the release.
    void SecondClick(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseDClick(Vp(), button, mods, p);
        QTest::mouseRelease(Vp(), button, mods, p);
    }
    // Press, a move far enough to start a drag, then `to`, and the release there.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        Press(from, mods);
        Move(from + QPoint(0, 20));
        Move(to);
        Release(to, mods);
    }
    void Scroll(int x, int y) {
        view->horizontalScrollBar()->setValue(x);
        view->verticalScrollBar()->setValue(y);
    }

    CEditTools tools;
    CDoc doc;
    CDocCommands commands{doc, tools};
    CMtRandom random{1};
    std::unique_ptr<CGraphView> view;
};

// The centre of a cell at cell size 32, plus an offset.
inline QPoint CellPoint(int x, int y, int dx = 0, int dy = 0) { return {x * 32 + 16 + dx, y * 32 + 16 + dy}; }

inline QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffffu; }
inline QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xffffffu; }

// A city of `columns` x `rows` crossroads joined by straight roads of `roadLength` cells.
inline std::unique_ptr<CDoc> SmallCity(int columns, int rows, int roadLength) {
    CityOptions options;
    options.columns = columns;
    options.rows = rows;
    options.roadLength = roadLength;
    return MakeCityDoc(options);
}

// A view of a document it does not own, with its own generator, shown in a window of `size`.
struct ShownView {
    ShownView(CDoc* doc, QSize size, std::uint32_t seed) : random(seed), view(doc, tools, random) {
        view.resize(size);
        view.show();
    }
    // True once the window is on screen and mapped, so that its pictures can be grabbed.
    bool Ready() {
        return QTest::qWaitForWindowExposed(&view) &&
               QTest::qWaitFor([this] { return view.testAttribute(Qt::WA_Mapped); });
    }

    CMtRandom random;
    CEditTools tools;
    CGraphView view;
};

struct ExpectedPixel {
    int x;
    int y;
    QRgb rgb;
};

// One line per pixel of `image` that is not the expected colour, so that a failing check shows
// every wrong pixel at once; empty when all match.
inline QString PixelMismatches(const QImage& image, std::initializer_list<ExpectedPixel> expected) {
    QString wrong;
    for (const ExpectedPixel& e : expected) {
        if (const QRgb got = Px(image, e.x, e.y); got != e.rgb)
            wrong += QString("pixel %1,%2: %3, expected %4\n")
                         .arg(e.x).arg(e.y).arg(got, 6, 16, QChar('0')).arg(e.rgb, 6, 16, QChar('0'));
    }
    return wrong;
}

// Records what the view asks of the shell.
class RecordingShell : public IViewShell {
public:
    RecordingShell() { SetViewShell(this); }
    ~RecordingShell() override { SetViewShell(nullptr); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    void LoadSelection(CDoc* doc) override { calls.push_back(doc == nullptr ? "load:null" : "load:doc"); }
    void SetSimBarInterval(int ms) override { calls.push_back("interval:" + std::to_string(ms)); }
    void SetSimBarPeriod(int steps) override { calls.push_back("period:" + std::to_string(steps)); }
    void RefreshStatusPanes() override { ++refreshes; }
    void ShowStatusMessage(const QString& text) override { messages.push_back(text); }

    std::vector<std::string> calls;
    std::vector<QString> messages;
    int refreshes = 0;
};
