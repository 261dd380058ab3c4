#pragma once

#include <QWidget>

class QLabel;
class QSlider;

// The simulation control bar: "Vitesse" sets the active view's timer interval, "Période" its
// steps per tick, both on logarithmic scales. A view loads its values when it is activated; the
// user's moves are written back into the active view.
class CSimBar : public QWidget {
    Q_OBJECT
public:
    explicit CSimBar(QWidget* parent = nullptr);
    ~CSimBar() override;

    void InitSliders();
    // -1 disables the slider (no active view); other values move it without counting as a move
    // by the user.
    void SetInterval(int interval);
    void SetPeriod(int steps);
    int GetSliderInterval() const;
    int GetSliderPeriod() const;
    void ShowPeriodValue();
    // A move of either slider by the user.
    void OnHScroll();

    // The scales, unclamped: 41 - trunc(ln(ms) * 5), trunc(exp((41 - p) * 0.2)),
    // floor(log10(steps) * 40 + 0.5), floor(10 ^ (p * 0.025) + 0.5).
    static int IntervalToPosition(int interval);
    static int PositionToInterval(int position);
    static int PeriodToPosition(int steps);
    static int PositionToPeriod(int position);

    QSlider* m_speed = nullptr;
    QSlider* m_period = nullptr;
    QLabel* m_periodValue = nullptr;
};

// The one control bar, created with the main frame.
extern CSimBar* g_simBar;
