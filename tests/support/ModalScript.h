#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// Handles the modal dialogs that a command opens, in order, each with its own action; a dialog
// shown twice gets two actions.
class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;
    explicit ModalScript(std::deque<Action> actions) : m_actions(std::move(actions)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr || w == m_last || m_actions.empty() || !w->isVisible())
                return;
            m_last = w;
            w->installEventFilter(this);
            Action a = std::move(m_actions.front());
            m_actions.pop_front();
            a(w);
        });
        m_timer.start(10);
    }
    bool Done() const { return m_actions.empty(); }

    // A dialog shown again counts anew once it was hidden.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == m_last)
            m_last = nullptr;
        return false;
    }

private:
    QTimer m_timer;
    std::deque<Action> m_actions;
    QPointer<QWidget> m_last; // a dialog may reuse the address of the one before
};
