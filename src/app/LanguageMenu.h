#pragma once

class QMenu;
class QWidget;

// "Langue" with "Français" and "English": the choice is stored and applies at the next start,
// which the program says when it is made. The language names are never translated.
QMenu* CreateLanguageMenu(QWidget* parent);
