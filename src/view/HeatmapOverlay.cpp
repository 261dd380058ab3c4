#include "view/HeatmapOverlay.h"

#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"
#include "view/SimFrame.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Viridis at 9 stops (matplotlib's table), linearly interpolated between them.
constexpr std::array<std::array<int, 3>, 9> ViridisStops{{{68, 1, 84},
                                                          {71, 44, 122},
                                                          {59, 81, 139},
                                                          {44, 113, 142},
                                                          {33, 144, 141},
                                                          {39, 173, 129},
                                                          {92, 200, 99},
                                                          {170, 220, 50},
                                                          {253, 231, 37}}};

// Opacity of the tint: the cars stay visible under it.
constexpr int TintAlpha = 170;

} // namespace

QRgb CHeatmapOverlay::Viridis(double t) {
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * (ViridisStops.size() - 1);
    const auto i = std::min(static_cast<std::size_t>(t), ViridisStops.size() - 2);
    const double f = t - static_cast<double>(i);
    const auto mix = [&](std::size_t c) {
        return static_cast<int>(std::lround(ViridisStops[i][c] * (1 - f) + ViridisStops[i + 1][c] * f));
    };
    return qRgb(mix(0), mix(1), mix(2));
}

QString CHeatmapOverlay::MeasureName(HeatmapMeasure measure) {
    switch (measure) {
    case HeatmapMeasure::Occupancy:
        return QCoreApplication::translate("CHeatmapOverlay", "Occupation");
    case HeatmapMeasure::Stopped:
        return QCoreApplication::translate("CHeatmapOverlay", "Temps d'arrêt");
    case HeatmapMeasure::Passages:
        return QCoreApplication::translate("CHeatmapOverlay", "Passages par pas");
    case HeatmapMeasure::None: break;
    }
    return {};
}

void CHeatmapOverlay::FindTop(const TrafficSnapshot& traffic, std::int64_t elapsed) {
    if (m_measure != HeatmapMeasure::Passages) {
        m_top = 1; // shares of the time
        return;
    }
    if (m_topTime == traffic.stats.time && m_topMeasure == m_measure)
        return;
    std::int64_t most = 0;
    for (const UnitCounter& c : traffic.unitCounters)
        most = std::max(most, c.passages);
    m_top = std::max(static_cast<double>(most) / static_cast<double>(elapsed), 1e-9);
    m_topTime = traffic.stats.time;
    m_topMeasure = m_measure;
}

void CHeatmapOverlay::Paint(QPainter& painter, const FrameGeometry& g, const CSimulation& graph,
                            const TrafficSnapshot& traffic, bool legend) {
    const std::vector<UnitCounter>& counters = traffic.unitCounters;
    if (!IsOn() || counters.empty() ||
        counters.size() != static_cast<std::size_t>(graph.ActiveUnitCount()))
        return;
    const std::int64_t elapsed = traffic.stats.time - traffic.unitCountersSince;
    const int u = std::max(1, g.unitSize);
    const QRect visible = g.VisiblePicture();
    if (visible.isEmpty())
        return;
    const int x0 = visible.left() / u;
    const int y0 = visible.top() / u;
    const int x1 = std::min(graph.UnitWidth() - 1, visible.right() / u);
    const int y1 = std::min(graph.UnitHeight() - 1, visible.bottom() / u);
    if (x1 < x0 || y1 < y0)
        return;
    const QSize size(x1 - x0 + 1, y1 - y0 + 1);
    if (m_units.size() != size)
        m_units = QImage(size, QImage::Format_ARGB32_Premultiplied);
    FindTop(traffic, std::max<std::int64_t>(elapsed, 1));
    const double perStep = elapsed > 0 ? 1.0 / static_cast<double>(elapsed) : 0.0;
    const double scale = perStep / m_top;
    const std::int64_t UnitCounter::*field = m_measure == HeatmapMeasure::Occupancy
                                                 ? &UnitCounter::occupiedSteps
                                             : m_measure == HeatmapMeasure::Stopped
                                                 ? &UnitCounter::stoppedSteps
                                                 : &UnitCounter::passages;
    // Premultiplied tint, looked up from a table of 256 steps.
    std::array<QRgb, 256> tint{};
    for (std::size_t k = 0; k < tint.size(); ++k) {
        const QRgb c = Viridis(static_cast<double>(k) / 255.0);
        tint[k] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), TintAlpha));
    }
    for (int y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_units.scanLine(y - y0));
        for (int x = x0; x <= x1; ++x) {
            const int r = graph.RoadIndex(x, y);
            if (r < 0) {
                row[x - x0] = 0;
                continue;
            }
            const double t = static_cast<double>(counters[static_cast<std::size_t>(r)].*field) * scale;
            row[x - x0] = tint[static_cast<std::size_t>(std::clamp(t, 0.0, 1.0) * 255.0 + 0.5)];
        }
    }
    const QRectF target(x0 * u - g.origin.x(), y0 * u - g.origin.y(), size.width() * u,
                        size.height() * u);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_units);
    painter.restore();
    if (legend)
        PaintLegend(painter, g, elapsed);
}

void CHeatmapOverlay::PaintLegend(QPainter& painter, const FrameGeometry& g, std::int64_t elapsed) {
    painter.save();
    const QFontMetrics fm = painter.fontMetrics();
    const int line = fm.height();
    const QString title = MeasureName(m_measure);
    const QString since =
        QCoreApplication::translate("CHeatmapOverlay", "depuis %1 pas").arg(elapsed);
    const QString top = m_measure == HeatmapMeasure::Passages
                            ? QString::number(m_top, 'g', 3)
                            : QCoreApplication::translate("CHeatmapOverlay", "100 %");
    const int width = std::max({140, fm.horizontalAdvance(title), fm.horizontalAdvance(since)}) + 16;
    const int height = 3 * line + 24;
    const QRect box(g.size.width() - width - 10, g.size.height() - height - 10, width, height);
    painter.setPen(QColor(0, 0, 0, 120));
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box.left() + 8, box.top() + 4 + fm.ascent(), title);
    const QRect bar(box.left() + 8, box.top() + 8 + line, width - 16, 10);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    for (int k = 0; k <= 8; ++k)
        gradient.setColorAt(k / 8.0, QColor(Viridis(k / 8.0)));
    painter.fillRect(bar, gradient);
    const int labels = bar.bottom() + 2 + fm.ascent();
    painter.drawText(bar.left(), labels, QStringLiteral("0"));
    painter.drawText(bar.right() - fm.horizontalAdvance(top), labels, top);
    painter.drawText(box.left() + 8, labels + line + 2, since);
    painter.restore();
}
