#pragma once

#include <QRect>
#include <QString>

#include <functional>

class CGraphView;

// The largest width or height of an exported picture: beyond it many readers refuse the file.
inline constexpr int MaxExportSide = 32767;

// Why a picture of `size` pixels cannot be exported (in French), or an empty text.
QString ExportSizeProblem(QSize size);

// Told the rows written so far and the picture's height after each band; false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// Writes `area` (view pixels) of the view's picture, as the window shows it, to a PNG file,
// drawn and written a band of rows at a time. On failure `error` says why and no file of that
// name is left behind or changed.
bool ExportPicture(CGraphView& view, const QRect& area, const QString& path, QString& error,
                   const ExportProgress& progress = {});
