/*
 * Shows the active view's measures in a dock with two tabs: curves over time and the fundamental
 * diagram of flow against density. SetView ties the view's ticks to a single-shot timer, so a
 * burst of ticks gives one Refresh after RefreshMs. Refresh passes the view's series to
 * ShowSeries, which thins it through CPlotHistory and gives the charts new points only when the
 * history's version moved, plus the latest ticks unthinned. The axes follow the data until the
 * user zooms, and the button brings that back. Both exports write their file atomically: the shown
 * tab as PNG, the shown series as CSV.
 */
#include "app/PlotsDock.h"

#include "model/CircuitFile.h"
#include "sim/MeasuresCsv.h"
#include "view/GraphView.h"
#include "view/ViewLanguage.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <span>

namespace {

constexpr int RefreshMs = 200;

struct Range {
    // The defaults keep 0 and 1 inside every range: times from 5 to 80 give an axis from 0 to 80.
    double low = 0;
    double high = 1;
    void Include(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

Range XRange(const QList<QPointF>& points) {
    Range r{0, 1};
    for (const QPointF& p : points)
        r.Include(p.x());
    return r;
}

// A range passed in is widened, so several curves can share one axis.
Range YRange(const QList<QPointF>& points, Range r = {0, 1}) {
    for (const QPointF& p : points)
        r.Include(p.y());
    return r;
}

QValueAxis* NewAxis(const QString& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%g"));
    return axis;
}

QChartView* NewChartView(QChart* chart) {
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing, false);
    // A rubber-band zoom sets the axes' ranges, which OnUserRange takes as the user's choice.
    view->setRubberBand(QChartView::RectangleRubberBand);
    return view;
}

} // namespace

CPlotsDock::CPlotsDock(QWidget* parent) : QDockWidget(tr("Graphiques"), parent) {
    setObjectName(QStringLiteral("plotsDock"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(body);
    BuildTimeChart();
    BuildFundamentalChart();
    // ExportImage relies on tab 0 being the curves.
    m_tabs->addTab(m_timeView, tr("Courbes"));
    m_tabs->addTab(m_fundamentalView, tr("Diagramme fondamental"));
    layout->addWidget(m_tabs);

    auto* buttons = new QHBoxLayout;
    auto* autoScale = new QPushButton(tr("Échelle &auto"), body);
    auto* image = new QPushButton(tr("Exporter l'&image..."), body);
    auto* dataButton = new QPushButton(tr("Exporter les &données..."), body);
    // This button only turns automatic scaling on; a zoom turns it off.
    connect(autoScale, &QPushButton::clicked, this, [this] { SetAutoScale(true); });
    connect(image, &QPushButton::clicked, this, &CPlotsDock::OnExportImage);
    connect(dataButton, &QPushButton::clicked, this, &CPlotsDock::OnExportSeries);
    buttons->addWidget(autoScale);
    buttons->addStretch();
    buttons->addWidget(image);
    buttons->addWidget(dataButton);
    layout->addLayout(buttons);
    setWidget(body);

    // A fast run ticks far more often than anyone reads a curve.
    m_refresh = new QTimer(this);
    // Single-shot and only started when idle, so the first tick of a burst sets when the refresh
    // comes.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(RefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &CPlotsDock::Refresh);
}

void CPlotsDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // Ticks while the dock is hidden do not start the timer, so it catches up here.
    Refresh();
}

void CPlotsDock::BuildTimeChart() {
    auto* chart = new QChart;
    m_timeAxis = NewAxis(tr("Temps (pas)"));
    m_countAxis = NewAxis(tr("Voitures, trajet (pas)"));
    m_rateAxis = NewAxis(tr("Par pas"));
    chart->addAxis(m_timeAxis, Qt::AlignBottom);
    chart->addAxis(m_countAxis, Qt::AlignLeft);
    chart->addAxis(m_rateAxis, Qt::AlignRight);
    const QString names[] = {tr("Voitures"), tr("Naissances par pas"), tr("Arrivées par pas"),
                             tr("Refus par pas"), tr("Trajet moyen")};
    // Five curves: the Curve values up to Fundamental, which has its own chart, index m_curves.
    for (int c = 0; c < 5; ++c) {
        auto* series = new QLineSeries;
        series->setName(names[c]);
        series->setUseOpenGL(false);
        chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        // Rates per step go on the right axis; cars and mean trip time on the left.
        const bool perStep = c == CPlotHistory::Births || c == CPlotHistory::Arrivals ||
                             c == CPlotHistory::Refused;
        series->attachAxis(perStep ? m_rateAxis : m_countAxis);
        m_curves[c] = series;
    }
    for (QValueAxis* axis : {m_timeAxis, m_countAxis, m_rateAxis})
        connect(axis, &QValueAxis::rangeChanged, this, &CPlotsDock::OnUserRange);
    m_timeView = NewChartView(chart);
}

void CPlotsDock::BuildFundamentalChart() {
    auto* chart = new QChart;
    m_densityAxis = NewAxis(tr("Densité (voitures par unité)"));
    m_flowAxis = NewAxis(tr("Débit (déplacements par unité et par pas)"));
    chart->addAxis(m_densityAxis, Qt::AlignBottom);
    chart->addAxis(m_flowAxis, Qt::AlignLeft);
    m_points = new QScatterSeries;
    m_points->setName(tr("Un point par top"));
    m_points->setMarkerSize(5);
    m_points->setBorderColor(Qt::transparent);
    m_points->setColor(QColor(70, 110, 170, 140));
    m_latest = new QScatterSeries;
    m_latest->setName(tr("Derniers tops"));
    m_latest->setMarkerSize(7);
    m_latest->setColor(QColor(220, 60, 30));
    for (QScatterSeries* s : {m_points, m_latest}) {
        chart->addSeries(s);
        s->attachAxis(m_densityAxis);
        s->attachAxis(m_flowAxis);
    }
    for (QValueAxis* axis : {m_densityAxis, m_flowAxis})
        connect(axis, &QValueAxis::rangeChanged, this, &CPlotsDock::OnUserRange);
    m_fundamentalView = NewChartView(chart);
}

CGraphView* CPlotsDock::View() const {
    return m_view;
}

void CPlotsDock::SetView(CGraphView* view) {
    if (view == m_view)
        return;
    // The old view's ticks stop starting the timer.
    disconnect(m_ticks);
    m_view = view;
    if (view != nullptr)
        m_ticks = connect(view, &CGraphView::simulationChanged, this, [this] {
            if (isVisible() && !m_refresh->isActive())
                m_refresh->start();
        });
    // Refreshed at once, so the dock never shows the previous view's curves.
    Refresh();
}

// The series is the window's own, added to on its thread at the end of each tick: never one the
// simulation's worker writes.
void CPlotsDock::Refresh() {
    ShowSeries(m_view ? &m_view->Sim().Series() : nullptr);
}

void CPlotsDock::ShowSeries(const CMeasureSeries* series) {
    // Another series, or none, counts as a change even when no tick was added.
    bool changed = series != m_shown;
    m_shown = series;
    if (series == nullptr) {
        if (changed) {
            // Everything is cleared only on the way to having no series.
            m_history.Clear();
            for (QLineSeries* s : m_curves)
                s->clear();
            m_points->clear();
            m_latest->clear();
        }
        return;
    }
    changed |= m_history.Sync(*series);
    if (!changed)
        return;
    // Handing points to a chart costs more than thinning them: only when they changed.
    if (m_history.Version() != m_drawnVersion) {
        for (int c = 0; c < 5; ++c)
            m_curves[c]->replace(m_history.Points(static_cast<CPlotHistory::Curve>(c)));
        m_points->replace(m_history.Points(CPlotHistory::Fundamental));
        m_drawnVersion = m_history.Version();
    }
    // The latest ticks from the series itself, unthinned.
    const auto& ticks = series->Ticks();
    QList<QPointF> latest;
    // The last LatestPoints ticks, or all of them while there are fewer.
    const std::size_t first = ticks.size() > LatestPoints ? ticks.size() - LatestPoints : 0;
    latest.reserve(static_cast<qsizetype>(ticks.size() - first));
    for (std::size_t i = first; i < ticks.size(); ++i)
        latest.append({ticks[i].density, ticks[i].flow});
    m_latest->replace(latest);
    if (m_autoScale)
        Rescale();
}

void CPlotsDock::Rescale() {
    // The setRange and applyNiceNumbers calls below also emit rangeChanged; the flag stops
    // OnUserRange from turning automatic scaling off.
    m_settingRange = true;
    const Range time = XRange(m_history.Points(CPlotHistory::Cars));
    m_timeAxis->setRange(time.low, time.high);
    const Range counts = YRange(m_history.Points(CPlotHistory::MeanTrip),
                                YRange(m_history.Points(CPlotHistory::Cars)));
    // Starting at 0 with 5% headroom: at most 200 cars gives 210 before rounding.
    m_countAxis->setRange(0, counts.high * 1.05);
    Range rates = YRange(m_history.Points(CPlotHistory::Births));
    rates = YRange(m_history.Points(CPlotHistory::Arrivals), rates);
    rates = YRange(m_history.Points(CPlotHistory::Refused), rates);
    m_rateAxis->setRange(0, rates.high * 1.05);
    // A small positive span, so that an empty or all-zero diagram still has an axis to draw.
    Range density{0, 0.01};
    Range flow{0, 0.01};
    for (const QPointF& p : m_history.Points(CPlotHistory::Fundamental)) {
        density.Include(p.x());
        flow.Include(p.y());
    }
    // The unthinned latest points can lie beyond the thinned means, so they widen the axes too.
    for (const QPointF& p : m_latest->points()) {
        density.Include(p.x());
        flow.Include(p.y());
    }
    m_densityAxis->setRange(0, density.high * 1.05);
    m_flowAxis->setRange(0, flow.high * 1.05);
    // Round tick values: labels such as 246.25 do not fit a narrow dock and get cut.
    for (QValueAxis* axis : {m_timeAxis, m_countAxis, m_rateAxis, m_densityAxis, m_flowAxis})
        axis->applyNiceNumbers();
    m_settingRange = false;
}

void CPlotsDock::SetAutoScale(bool on) {
    m_autoScale = on;
    if (on)
        Rescale();
}

// A range set by anything but Rescale is the user's zoom: the axes stop following the data.
void CPlotsDock::OnUserRange() {
    if (!m_settingRange)
        m_autoScale = false;
}

bool CPlotsDock::ExportImage(const QString& path, QString& error) {
    QChartView* view = m_tabs->currentIndex() == 0 ? m_timeView : m_fundamentalView;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // grab renders the chart view as it stands on screen, at its current size.
    view->grab().toImage().save(&buffer, "PNG");
    std::string why;
    if (!WriteFileAtomically(QFile::encodeName(path).toStdString(),
                             {reinterpret_cast<const std::uint8_t*>(png.constData()),
                              static_cast<std::size_t>(png.size())},
                             why, ViewLanguage())) {
        error =
            tr("Impossible d'écrire l'image « %1 » : %2").arg(path, QString::fromStdString(why));
        return false;
    }
    return true;
}

bool CPlotsDock::ExportSeries(const QString& path, QString& error) {
    // With no series shown, the CSV comes from an empty one.
    static const CMeasureSeries empty;
    const std::string text = SeriesCsv(m_shown != nullptr ? *m_shown : empty);
    std::string why;
    if (!WriteFileAtomically(QFile::encodeName(path).toStdString(),
                             {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, why,
                             ViewLanguage())) {
        error = tr("Impossible d'écrire les données « %1 » : %2")
                    .arg(path, QString::fromStdString(why));
        return false;
    }
    return true;
}

void CPlotsDock::OnExportImage() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Exporter l'image"), tr("graphique.png"),
        tr("Images PNG (*.png);;Tous les fichiers (*)"));
    QString error;
    // An empty path means the dialog was cancelled: nothing is written.
    if (!path.isEmpty() && !ExportImage(path, error))
        QMessageBox::warning(this, tr("Graphiques"), error);
}

void CPlotsDock::OnExportSeries() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Exporter les données"), tr("mesures.csv"),
        tr("Fichiers CSV (*.csv);;Tous les fichiers (*)"));
    QString error;
    // An empty path means the dialog was cancelled: nothing is written.
    if (!path.isEmpty() && !ExportSeries(path, error))
        QMessageBox::warning(this, tr("Graphiques"), error);
}
