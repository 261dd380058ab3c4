#pragma once

#include <string>

// The state a command's update handler decides: enabled, check mark, radio mark, text. The GUI
// applies it to menu items, keys and toolbar buttons; the tests read it directly.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true) { m_enabled = on; }
    virtual void SetCheck(int check = 1) { m_checked = check != 0; }
    virtual void SetRadio(bool on = true) {
        m_checked = on;
        m_radio = true;
    }
    virtual void SetText(const std::string& text) { m_text = text; }

    int m_nID;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_radio = false;
    std::string m_text;
};

// One stage of the command route (view, document, frames, application). Each answers only the
// commands of its own map; the router asks the stages in order and stops at the first that
// handles the command.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Carries out the command; false when it is not in this target's map.
    virtual bool OnCommand(int id) = 0;
    // Fills in the command's state; false when it is not in this target's map.
    virtual bool OnUpdateCommand(CCmdUI& ui) = 0;
};
