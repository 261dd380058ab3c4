#pragma once

// Command ids shared by menus, keys, toolbar buttons and the handlers that route them.
enum CommandId : int {
    ID_EDIT_DESELECT = 144,
    ID_VIEW_ZOOMIN = 140,
    ID_VIEW_ZOOMOUT = 141,
    ID_VIEW_ERRORS = 142,
    ID_SIM_RUN = 147,
    ID_SIM_PAUSE = 149,
    ID_GRID_SIZE = 155,
    ID_LOG_ENABLE = 157,
    ID_LOG_FILE = 158,
    ID_TOOL_HAND = 200,
    ID_TOOL_SELECT = 201,
    ID_TOOL_ROADEND = 202,
    ID_TOOL_TURN = 203,
    ID_TOOL_TJUNCTION = 204,
    ID_TOOL_CROSSROAD = 205,
    ID_TOOL_STRAIGHT = 206,
    ID_VIEW_GRID = 400,
    ID_ROTATE_LEFT = 32780,
    ID_ROTATE_RIGHT = 32781,
    ID_VIEW_PROPERTIES = 32799,
    ID_SIM_ADD_OBSTACLE = 32801,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE2 = 57617,
    ID_FILE_MRU_FILE3 = 57618,
    ID_FILE_MRU_FILE4 = 57619,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_SELECT_ALL = 57642,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// The tool that every window shares; a command id from ID_TOOL_HAND to ID_TOOL_STRAIGHT.
extern int g_currentTool;

constexpr bool IsNodeTool(int id) { return id >= ID_TOOL_ROADEND && id <= ID_TOOL_STRAIGHT; }
