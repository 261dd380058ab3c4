#pragma once

#include "app/PlotHistory.h"

#include <QDockWidget>
#include <QMetaObject>
#include <QPointer>

#include <cstdint>

class CGraphView;
class CMeasureSeries;
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QTabWidget;
class QTimer;
class QValueAxis;

// The plots of the active circuit window's run: its curves against simulation time, and the
// network's fundamental diagram (flow against density, one point per tick, the latest ones
// highlighted). Each window keeps its own measures; the dock shows those of the window it is
// given, thinned for drawing. Zooming with the mouse stops the axes following the data until
// "Échelle auto".
class CPlotsDock : public QDockWidget {
    Q_OBJECT
public:
    explicit CPlotsDock(QWidget* parent);

    // The window whose measures are shown; null: none. Its ticks bring the charts up to date a
    // few times a second while the dock is shown.
    void SetView(CGraphView* view);
    CGraphView* View() const;
    // Brings the charts up to date with the window's measures (cheap when nothing changed).
    void Refresh();
    // The same for a given series (what Refresh does with the window's).
    void ShowSeries(const CMeasureSeries* series);

    bool AutoScale() const { return m_autoScale; }
    void SetAutoScale(bool on);
    // Writes the current chart as PNG / the series as CSV, whole or not at all; false with the
    // reason in `error`.
    bool ExportImage(const QString& path, QString& error);
    bool ExportSeries(const QString& path, QString& error);
    const CPlotHistory& History() const { return m_history; }
    QChartView* TimeChart() const { return m_timeView; }
    QChartView* FundamentalChart() const { return m_fundamentalView; }

    // The number of latest ticks drawn highlighted in the fundamental diagram.
    static constexpr int LatestPoints = 50;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildTimeChart();
    void BuildFundamentalChart();
    void Rescale();
    void OnUserRange();
    void OnExportImage();
    void OnExportSeries();

    QPointer<CGraphView> m_view;
    QMetaObject::Connection m_ticks;
    QTimer* m_refresh = nullptr;
    const CMeasureSeries* m_shown = nullptr;
    CPlotHistory m_history;
    QTabWidget* m_tabs = nullptr;
    QChartView* m_timeView = nullptr;
    QChartView* m_fundamentalView = nullptr;
    QLineSeries* m_curves[5] = {};
    QScatterSeries* m_points = nullptr;
    QScatterSeries* m_latest = nullptr;
    QValueAxis* m_timeAxis = nullptr;
    QValueAxis* m_countAxis = nullptr; // cars, mean trip time
    QValueAxis* m_rateAxis = nullptr;  // per step
    QValueAxis* m_densityAxis = nullptr;
    QValueAxis* m_flowAxis = nullptr;
    std::uint64_t m_drawnVersion = ~std::uint64_t{0};
    bool m_autoScale = true;
    bool m_settingRange = false;
};
