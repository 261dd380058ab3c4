#pragma once

class QWidget;

// "À propos de Trafilane": the icon, the product and version, a few words about the program and
// an OK button. Waits until it is closed.
void ShowAboutBox(QWidget* parent);
