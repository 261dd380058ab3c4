// Zoom, grid and error toggles, document hints and activation.
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QTest>

namespace {

bool Enabled(CGraphView& view, int id) {
    CCmdUI ui(id);
    return view.OnUpdateCommand(ui) && ui.m_enabled;
}

bool Checked(CGraphView& view, int id) {
    CCmdUI ui(id);
    return view.OnUpdateCommand(ui) && ui.m_checked;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace

class ViewCommandTest : public QObject {
    Q_OBJECT
private slots:
    // Steps of 4 from 32 down to 16 and up to 60, the limits disabled and ignored; the scroll
    // position keeps its pixel.
    void zoomLimits() {
        ViewFixture f(20, 20, QSize(300, 300));
        CGraphView& v = *f.view;
        f.Scroll(100, 50);
        std::vector<int> sizes;
        while (Enabled(v, ID_VIEW_ZOOMOUT)) {
            QVERIFY(v.OnCommand(ID_VIEW_ZOOMOUT));
            sizes.push_back(v.m_cellSize);
        }
        QCOMPARE(sizes, (std::vector<int>{28, 24, 20, 16}));
        QCOMPARE(v.m_unitSize, 8);
        QCOMPARE(v.m_pixelWidth, 320);
        QVERIFY(v.OnCommand(ID_VIEW_ZOOMOUT));
        QCOMPARE(v.m_cellSize, 16);
        // Clamped to the smaller range.
        const Point clamped{std::min(100, 320 - f.Vp()->width()), std::min(50, 320 - f.Vp()->height())};
        QCOMPARE(v.ScrollPosition(), clamped);

        sizes.clear();
        while (Enabled(v, ID_VIEW_ZOOMIN)) {
            QVERIFY(v.OnCommand(ID_VIEW_ZOOMIN));
            sizes.push_back(v.m_cellSize);
        }
        QCOMPARE(sizes.size(), std::size_t(11));
        QCOMPARE(sizes.back(), 60);
        QVERIFY(v.OnCommand(ID_VIEW_ZOOMIN));
        QCOMPARE(v.m_cellSize, 60);
        QCOMPARE(v.m_unitSize, 30);
        QCOMPARE(v.m_pixelWidth, 1200);
        QCOMPARE(v.m_pixelHeight, 1200);
        QCOMPARE(v.ScrollPosition(), clamped);
        QVERIFY(Enabled(v, ID_VIEW_ZOOMOUT));
    }

    void gridAndErrorToggles_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("grid") << int(ID_VIEW_GRID);
        QTest::newRow("errors") << int(ID_VIEW_ERRORS);
    }
    void gridAndErrorToggles() {
        QFETCH(int, id);
        ViewFixture f;
        QVERIFY(Checked(*f.view, id));
        QVERIFY(f.view->OnCommand(id));
        QVERIFY(!Checked(*f.view, id));
        QCOMPARE(id == ID_VIEW_GRID ? f.view->m_showGrid : f.view->m_showErrors, false);
        QVERIFY(f.view->OnCommand(id));
        QVERIFY(Checked(*f.view, id));
    }

    // Hint 0 does nothing; hint 3 repaints before it returns; hint 4 gives the preview the
    // tool's type (none for the selection tool) and moves it away; hint 1 resizes the picture.
    void hints() {
        ViewFixture f;
        PaintCounter counter(f.Vp());
        f.doc.UpdateAllViews(HintNone);
        QCOMPARE(counter.paints, 0);
        f.doc.UpdateAllViews(HintRedraw);
        QCOMPARE(counter.paints, 1);

        f.tools.currentTool = ID_TOOL_TJUNCTION;
        f.doc.UpdateAllViews(HintToolChanged);
        QCOMPARE(f.view->Preview().m_type, TJunction);
        f.Move(CellPoint(5, 5));
        QCOMPARE(f.view->Preview().m_x, 4);
        f.tools.currentTool = ID_TOOL_SELECT;
        f.doc.UpdateAllViews(HintToolChanged);
        QCOMPARE(f.view->Preview().m_type, NoNode);
        QCOMPARE((Point{f.view->Preview().m_x, f.view->Preview().m_y}), (Point{-10, -10}));

        QVERIFY(f.doc.ResizeGrid(30, 10));
        QCOMPARE(f.view->m_pixelWidth, 960);
        QCOMPARE(f.view->m_pixelHeight, 320);
    }

    // Activation loads the Properties window and the control bar; deactivation empties and
    // disables them. Without a shell nothing is called.
    void activation() {
        ViewFixture f;
        RecordingShell shell;
        // A shell once set and then taken away (the shell closing) hears nothing more, neither
        // from activation nor from a tick.
        SetViewShell(nullptr);
        f.Add(RoadEnd, 2, 2, Right);
        f.Add(RoadEnd, 3, 2, Left);
        QVERIFY(f.view->OnCommand(ID_SIM_RUN));
        f.view->Sim().OnTimer(1);
        QVERIFY(f.view->Sim().m_sim.Stats().time >= 1); // the run itself goes on
        f.view->OnActivateView(true);
        f.view->OnActivateView(false);
        QVERIFY(f.view->OnCommand(ID_SIM_RUN));
        QVERIFY(shell.calls.empty());
        QCOMPARE(shell.refreshes, 0);
        QVERIFY(shell.messages.empty());

        SetViewShell(&shell);
        f.view->Sim().m_timerInterval = 120;
        f.view->Sim().m_stepsPerTick = 7;
        f.view->OnActivateView(true);
        f.view->OnActivateView(false);
        QCOMPARE(shell.calls, (std::vector<std::string>{"load:doc", "interval:120", "period:7",
                                                        "load:null", "interval:-1", "period:-1"}));
    }
};

static RegisterViewTest<ViewCommandTest> registerViewCommandTest;

#include "ViewCommandTest.moc"
