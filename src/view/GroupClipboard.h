#pragma once

#include "model/NodeGroup.h"

#include <QString>

// The system clipboard's side of copy and paste: a group of nodes travels as a circuit in the
// program's own file format, under its own MIME type, so that it pastes into another window or
// another instance of the program.
inline constexpr const char* CircuitMimeType = "application/x-trafilane";

void PutGroupOnClipboard(const NodeGroup& group);
// The group on the clipboard; false with a French message for the status bar when there is
// none or it cannot be read.
bool TakeGroupFromClipboard(NodeGroup& group, QString& message);
