/*
 * Holds the editing tool currently chosen; it starts at the select tool.
 */
#include "view/CommandIds.h"

int g_currentTool = ID_TOOL_SELECT;
