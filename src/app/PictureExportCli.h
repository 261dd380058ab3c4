#pragma once

#include <optional>

// `trafilane --export-png OUT.png FILE.tfl [--cell-size N]`: writes the whole editing picture of
// a circuit, as a newly opened window shows it, and ends without opening a window (offscreen
// platform, no display needed). Nothing when the arguments do not ask for it; otherwise the exit
// code: 0 written, 1 the file could not be written, 2 bad arguments, unreadable circuit or a
// picture too large.
std::optional<int> RunPictureExport(int argc, char** argv);
