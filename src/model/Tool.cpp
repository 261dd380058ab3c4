/*
 * Holds the current tool id for the whole program, starting at selection.
 */
#include "model/CommandIds.h"

int g_currentTool = ID_TOOL_SELECT;
