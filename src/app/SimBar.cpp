/*
 * Builds the simulation bar's two sliders and its period label, and converts between slider
 * positions and the active view's timer interval and steps per tick on logarithmic scales. A view
 * pushes its values in through SetInterval and SetPeriod. A user's move reaches OnHScroll, which
 * reads both slider positions back through the inverse scales and writes them into the active
 * view. InitSliders sets the ranges 1 to 40 and 0 to 160, and the scales are built for those
 * ranges.
 */
#include "app/SimBar.h"

#include "app/App.h"
#include "view/GraphView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <climits>
#include <cmath>

CSimBar* g_simBar = nullptr;

namespace {

// Horizontal dialog units of the bar's layout, turned into pixels with the font's mean width.
int DialogUnits(const QWidget* w, int units) {
    // Example: with a mean character width of 8 pixels, 129 units give 129 * 8 / 4 = 258 pixels.
    return units * w->fontMetrics().averageCharWidth() / 4;
}

// A double out of int's range (the logarithm of 0 is minus infinity) saturates instead of being
// undefined.
int TruncToInt(double v) {
    // NaN, for instance the logarithm of a negative number, gives 0.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

CSimBar::CSimBar(QWidget* parent) : QWidget(parent) {
    auto* speedLabel = new QLabel(tr("Vitesse"), this);
    auto* periodLabel = new QLabel(tr("Période"), this);
    m_speed = new QSlider(Qt::Horizontal, this);
    m_period = new QSlider(Qt::Horizontal, this);
    m_periodValue = new QLabel(QStringLiteral("0"), this);
    m_periodValue->setTextFormat(Qt::PlainText);
    m_periodValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QSlider* s : {m_speed, m_period}) {
        s->setTickPosition(QSlider::NoTicks);
        s->setFocusPolicy(Qt::StrongFocus);
    }
    m_speed->setFixedWidth(DialogUnits(this, 129));
    m_period->setFixedWidth(DialogUnits(this, 132));
    m_periodValue->setMinimumWidth(DialogUnits(this, 43));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(DialogUnits(this, 2), 0, 0, 0);
    layout->setSpacing(DialogUnits(this, 3));
    layout->addWidget(speedLabel);
    layout->addWidget(m_speed);
    layout->addSpacing(DialogUnits(this, 10));
    layout->addWidget(periodLabel);
    layout->addWidget(m_period);
    layout->addSpacing(DialogUnits(this, 3));
    layout->addWidget(m_periodValue);
    layout->addStretch(1);

    // Every user action, also one that changes nothing (an arrow key at the end of the range),
    // and the end of a drag.
    for (QSlider* s : {m_speed, m_period}) {
        // Qt emits actionTriggered after sliderPosition has moved but before the value changes.
        // That is why the getters read sliderPosition rather than value.
        connect(s, &QAbstractSlider::actionTriggered, this, [this] { OnHScroll(); });
        connect(s, &QAbstractSlider::sliderReleased, this, [this] { OnHScroll(); });
    }
}

CSimBar::~CSimBar() {
    if (g_simBar == this)
        g_simBar = nullptr;
}

void CSimBar::InitSliders() {
    m_speed->setRange(1, 40);
    m_period->setRange(0, 160);
    m_speed->setValue(1);
    m_period->setValue(0);
}

int CSimBar::IntervalToPosition(int interval) {
    // Example: 100 ms gives ln(100) * 5 = 23.03, truncated to 23, so position 18. 0 ms gives minus
    // infinity, so INT_MAX, which setValue clamps to 40.
    return TruncToInt(41.0 - std::trunc(std::log(static_cast<double>(interval)) * 5.0));
}

int CSimBar::PositionToInterval(int position) {
    // Example: position 18 gives exp(4.6) = 99.48, truncated to 99 ms, so a round trip need not
    // give back the same interval. Position 40 gives 1 ms and position 1 gives 2980 ms.
    return TruncToInt(std::exp((41 - position) * 0.2));
}

int CSimBar::PeriodToPosition(int steps) {
    // Example: 10 steps give 40 and 100 steps give 80. 0 steps gives minus infinity, so INT_MIN,
    // which setValue clamps to 0.
    return TruncToInt(std::floor(std::log10(static_cast<double>(steps)) * 40.0 + 0.5));
}

int CSimBar::PositionToPeriod(int position) {
    // Rounded to the nearest integer: position 0 gives 1 step, 40 gives 10 and 160 gives 10000.
    return TruncToInt(std::floor(std::pow(10.0, position * 0.025) + 0.5));
}

void CSimBar::SetInterval(int interval) {
    m_speed->setEnabled(interval >= 0);
    if (interval >= 0)
        m_speed->setValue(IntervalToPosition(interval));
}

void CSimBar::SetPeriod(int steps) {
    m_period->setEnabled(steps >= 0);
    if (steps >= 0)
        m_period->setValue(PeriodToPosition(steps));
    // This runs even when steps is -1 and the slider is disabled, so the label shows the period at
    // wherever the slider stands.
    ShowPeriodValue();
}

int CSimBar::GetSliderInterval() const { return PositionToInterval(m_speed->sliderPosition()); }

int CSimBar::GetSliderPeriod() const { return PositionToPeriod(m_period->sliderPosition()); }

void CSimBar::ShowPeriodValue() { m_periodValue->setText(QString::number(GetSliderPeriod())); }

void CSimBar::OnHScroll() {
    CGraphView* view = theApp != nullptr ? theApp->GetActiveGraphView() : nullptr;
    if (view == nullptr)
        return;
    view->Sim().SetTimerInterval(GetSliderInterval());
    view->Sim().m_stepsPerTick = GetSliderPeriod();
    ShowPeriodValue();
}
