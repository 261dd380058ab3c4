#pragma once

#include <QString>

class CDoc;
class QAction;
class QMenu;
struct ExampleEntry;

// "Fichier > Exemples": one entry per circuit of the examples index, its description as prompt
// and tool tip. Choosing one opens a copy of the circuit as a new untitled document, so the
// bundled file is never written to.

// Adds the submenu to `fileMenu` right after `after` (at the end when it is not there), built
// from the examples folder found now. Returns the submenu, owned by `fileMenu`.
QMenu* AddExamplesMenu(QMenu* fileMenu, QAction* after);

// Opens a copy of the circuit of `entry` in `folder`. A file that cannot be read is reported and
// nothing is opened (null is returned).
CDoc* OpenExampleCopy(const QString& folder, const ExampleEntry& entry);

// The titles and descriptions of the index are shown in English when the interface is.
bool ExamplesInEnglish();
