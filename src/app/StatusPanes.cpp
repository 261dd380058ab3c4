#include "app/StatusPanes.h"

#include "app/CommandTable.h"
#include "view/GraphView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

#include <cstdio>

namespace {

constexpr const char* StatsFormat =
    QT_TRANSLATE_NOOP("Trafilane", "Temps %d   Voitures %d   Débit %1.2f, %1.2f   Refusé %1.2f, "
                                   "%1.2f   Trajet %1.1f, %1.1f");
constexpr const char* CellFormat = QT_TRANSLATE_NOOP("Trafilane", "Cellule (%d,%d)    ");
constexpr const char* UnitFormat = QT_TRANSLATE_NOOP("Trafilane", "Unité (%d,%d)   ");
constexpr const char* SourceFormat = "+ %d / - %d     ";

// X11 key event states: Lock is caps lock, Mod2 is num lock on every usual keyboard map.
constexpr quint32 X11LockMask = 0x02;
constexpr quint32 X11Mod2Mask = 0x10;

// The pane strings hold two "%d"; the road-end counters may pass 32 bits.
QString FormatPair(const char* format, long long a, long long b) {
    QString text = TrText(format);
    for (const long long value : {a, b}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

} // namespace

CStatusPanes::CStatusPanes(QStatusBar* bar) {
    m_idle = new QLabel(TrText(IdleText), bar);
    bar->addWidget(m_idle, 1);
    // The statistics pane gives way to a command prompt while one is shown, so that prompts
    // are readable in a window of ordinary width; it is back as soon as the prompt goes.
    m_stats = AddPane(bar, ID_INDICATOR_STATS, false);
    m_cell = AddPane(bar, ID_INDICATOR_CELL, true);
    m_unit = AddPane(bar, ID_INDICATOR_UNIT, true);
    m_source = AddPane(bar, ID_INDICATOR_SOURCE, true);
    m_caps = AddPane(bar, ID_INDICATOR_CAPS, true);
    m_num = AddPane(bar, ID_INDICATOR_NUM, true);
}

const char* CStatusPanes::PaneFormat(int id) {
    switch (id) {
    case ID_INDICATOR_CELL: return CellFormat;
    case ID_INDICATOR_UNIT: return UnitFormat;
    case ID_INDICATOR_SOURCE: return SourceFormat;
    case ID_INDICATOR_STATS: return StatsFormat;
    case ID_INDICATOR_CAPS:
        return QT_TRANSLATE_NOOP("Trafilane", "MAJ");
    case ID_INDICATOR_NUM: return "NUM";
    default: return "";
    }
}

QLabel* CStatusPanes::AddPane(QStatusBar* bar, int id, bool permanent) {
    auto* pane = new QLabel(bar);
    pane->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    pane->setTextFormat(Qt::PlainText);
    pane->setMargin(1);
    const QString format = TrText(PaneFormat(id));
    const int width = PaneWidth(pane, format);
    pane->setFixedWidth(width);
    pane->setProperty("formatWidth", width);
    pane->setProperty("indicatorId", id);
    if (permanent)
        bar->addPermanentWidget(pane);
    else
        bar->addWidget(pane);
    return pane;
}

int CStatusPanes::PaneWidth(const QLabel* pane, const QString& text) {
    const int margins = 2 * (pane->frameWidth() + pane->margin()) + 4;
    return pane->fontMetrics().horizontalAdvance(text) + margins;
}

// A pane is as wide as its format string, or wider while its text needs more room; it keeps its
// widest until it is emptied, so that it does not flicker as numbers come and go.
void CStatusPanes::SetPaneText(QLabel* pane, const QString& text) {
    pane->setText(text);
    const int formatWidth = pane->property("formatWidth").toInt();
    if (text.isEmpty()) {
        if (pane->width() != formatWidth)
            pane->setFixedWidth(formatWidth);
        return;
    }
    const int needed = PaneWidth(pane, text);
    if (needed > pane->minimumWidth())
        pane->setFixedWidth(needed);
}

QLabel* CStatusPanes::Pane(int id) const {
    switch (id) {
    case 0: return m_idle;
    case ID_INDICATOR_CELL: return m_cell;
    case ID_INDICATOR_UNIT: return m_unit;
    case ID_INDICATOR_SOURCE: return m_source;
    case ID_INDICATOR_STATS: return m_stats;
    case ID_INDICATOR_CAPS: return m_caps;
    case ID_INDICATOR_NUM: return m_num;
    default: return nullptr;
    }
}

QString CStatusPanes::PositionText(int id, const CGraphView* view, QPoint globalCursor) {
    if (view == nullptr)
        return {};
    const Point p = view->ViewPixelFromGlobal(globalCursor);
    if (!Rect{0, 0, view->m_pixelWidth, view->m_pixelHeight}.Contains(p))
        return {};
    const int size = id == ID_INDICATOR_CELL ? view->m_cellSize : view->m_unitSize;
    if (size <= 0)
        return {};
    return FormatPair(PaneFormat(id), p.x / size, p.y / size);
}

QString CStatusPanes::SourceText(const CGraphView* view, QPoint globalCursor) {
    if (view == nullptr || !view->Sim().m_running || view->m_unitSize <= 0)
        return {};
    const Point p = view->ViewPixelFromGlobal(globalCursor);
    if (p.x < 0 || p.y < 0)
        return {};
    const CSimulation& sim = view->Sim().m_sim;
    const int ux = p.x / view->m_unitSize;
    const int uy = p.y / view->m_unitSize;
    if (!sim.IsBuilt() || ux >= sim.UnitWidth() || uy >= sim.UnitHeight())
        return {};
    const SimSource* source = sim.SourceAt(ux, uy);
    if (source == nullptr)
        return {};
    // The counts as of the last tick: the simulation itself may be stepping.
    const std::vector<SourceCounts>& counts = view->Sim().Traffic().sources;
    const auto index = static_cast<std::size_t>(source - sim.Sources().data());
    if (index >= counts.size())
        return {};
    return FormatPair(SourceFormat, counts[index].generated, counts[index].arrived);
}

QString CStatusPanes::StatsText(const CGraphView* view) {
    if (view == nullptr || !view->Sim().m_running)
        return {};
    // Same figures and order in every language: only the words change.
    return QString::fromStdString(view->Sim().StatisticsText(TrText(StatsFormat).toStdString()));
}

void CStatusPanes::Update(const CGraphView* view, QPoint globalCursor) {
    SetPaneText(m_stats, StatsText(view));
    SetPaneText(m_cell, PositionText(ID_INDICATOR_CELL, view, globalCursor));
    SetPaneText(m_unit, PositionText(ID_INDICATOR_UNIT, view, globalCursor));
    SetPaneText(m_source, SourceText(view, globalCursor));
    m_caps->setText(m_capsLock.value_or(false) ? TrText("MAJ") : QString());
    m_num->setText(m_numLock.value_or(false) ? QStringLiteral("NUM") : QString());
}

void CStatusPanes::OnKeyEvent(const QKeyEvent* event) {
    // Only X11 reports the lock states with its key events; elsewhere both panes stay empty.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const quint32 state = event->nativeModifiers();
    m_capsLock = (state & X11LockMask) != 0;
    m_numLock = (state & X11Mod2Mask) != 0;
}
