#pragma once

#include "model/NodeProps.h"
#include "view/CommandIds.h"

// What every circuit window of the program shares while editing: the current tool (a command
// id from ID_TOOL_HAND to ID_TOOL_STRAIGHT) and the properties new nodes receive. The
// application owns one and hands it to each view and each document's commands.
struct CEditTools {
    int currentTool = ID_TOOL_SELECT;
    NodeProps defaultProps = BuiltInDefaultProps;
};
