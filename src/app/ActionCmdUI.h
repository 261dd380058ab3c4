#pragma once

#include "view/CmdTarget.h"

#include <QAction>

#include <vector>

// The state an update handler decides, carried over to the actions of one command: a command
// whose handler sets a check or radio mark becomes checkable; one that no stage knows is
// disabled.
class CActionCmdUI : public CCmdUI {
public:
    explicit CActionCmdUI(int id) : CCmdUI(id) {}

    void SetCheck(int check = 1) override {
        CCmdUI::SetCheck(check);
        m_checkDecided = true;
    }
    void SetRadio(bool on = true) override {
        CCmdUI::SetRadio(on);
        m_checkDecided = true;
    }
    void SetText(const std::string& text) override {
        CCmdUI::SetText(text);
        m_textDecided = true;
    }

    void ApplyTo(const std::vector<QAction*>& actions) const {
        for (QAction* a : actions) {
            a->setEnabled(m_enabled);
            if (m_checkDecided) {
                a->setCheckable(true);
                a->setChecked(m_checked);
            }
            if (m_textDecided)
                a->setText(QString::fromStdString(m_text));
        }
    }

    bool m_handled = false;
    bool m_checkDecided = false;
    bool m_textDecided = false;
};
