#pragma once

#include <QCoreApplication>
#include <QKeySequence>
#include <QString>
#include <span>

// What the shell shows for one command: its menu text (with the key hint after a tab), its
// status-bar prompt and tool tip (the command's string, split at the line break), its key and
// its toolbar picture.
struct CommandInfo {
    int id = 0;
    const char* menuText = "";
    // The command's string: prompt, line break, tool tip. Without a line break there is no tool
    // tip and the whole string is the prompt.
    const char* prompt = "";
    QKeyCombination key{};
    const char* icon = nullptr; // res/icons/<icon>.svg
    QKeyCombination altKey{};   // a second key for the same command
};

// Every command of the menus, keys and toolbar, in menu order.
std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(int id);

// The prompt part of a command's string (before the line break).
QString CommandPrompt(const CommandInfo& info);
// The tool-tip part (after the line break), empty when the string has none.
QString CommandToolTip(const CommandInfo& info);

// The toolbar: command ids in order, 0 for a separator.
std::span<const int> ToolbarLayout();

// One entry of a menu bar, read in order: a pop-up starts a new menu, then its items and
// separators; the items between a submenu and its end go into that submenu. An item without text
// of its own takes the command's menu text.
struct MenuEntry {
    enum Kind {
        Popup,
        Item,
        Separator,
        RecentFiles,
        WindowList,
        Submenu,
        EndSubmenu,
        LanguageMenu
    } kind;
    int id = 0;
    const char* text = nullptr;
};
// Menu 128, while no circuit window is active.
std::span<const MenuEntry> MainFrameMenu();
// Menu 129, while a circuit window is active.
std::span<const MenuEntry> CircuitMenu();

// A text of the shell in the interface's language (French texts are the source).
QString TrText(const char* text);

// The document template's string: fields separated by line breaks.
inline constexpr const char* DocTemplateString =
    QT_TRANSLATE_NOOP("Trafilane", "\nTrafilane\nTrafilane\nCircuits Trafilane "
                                   "(*.tfl)\n.tfl\nTrafilane.Document\nCircuit Trafilane");
enum DocStringIndex {
    DocWindowTitle = 0,
    DocBaseName = 1,
    DocNewName = 2,
    DocFilterName = 3,
    DocFilterExt = 4,
    DocRegFileTypeId = 5,
    DocRegFileTypeName = 6,
};
QString GetDocString(DocStringIndex index);

// Strings of the shell that belong to no command.
inline constexpr const char* AppTitle = "Trafilane";
inline constexpr const char* IdleText = QT_TRANSLATE_NOOP("Trafilane", "Prêt");
inline constexpr const char* RecentFilePlaceholder =
    QT_TRANSLATE_NOOP("Trafilane", "Fichier récent");
inline constexpr const char* RecentFilePrompt =
    QT_TRANSLATE_NOOP("Trafilane", "Ouvrir ce document");
