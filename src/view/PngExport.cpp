/*
 * Exports part of a view's picture as a PNG without holding it all in memory. The size is checked
 * first, then a CPngWriter is opened, and the rows are rendered into one reused band image that is
 * handed to the writer band by band before Finish. Any writer failure copies its text into `error`
 * and returns false. A progress callback that returns false cancels the writer and returns false
 * with `error` left empty.
 */
#include "view/PngExport.h"

#include "view/GraphView.h"
#include "view/PngWriter.h"

#include <QCoreApplication>
#include <QImage>
#include <algorithm>

namespace {

// About 16 MB of picture drawn at a time.
constexpr qsizetype BandBytes = qsizetype{16} << 20;
constexpr int MaxBandRows = 512;

} // namespace

QString ExportSizeProblem(QSize size) {
    if (size.width() <= MaxExportSide && size.height() <= MaxExportSide)
        return {};
    return QCoreApplication::translate(
               "CGraphView", "L'image ferait %1 x %2 pixels ; elle ne peut dépasser %3 pixels de "
                             "côté. Choisissez un zoom plus petit, ou n'exportez que la partie "
                             "visible.")
        .arg(size.width())
        .arg(size.height())
        .arg(MaxExportSide);
}

bool ExportPicture(CGraphView& view, const QRect& area, const QString& path, QString& error,
                   const ExportProgress& progress) {
    error = ExportSizeProblem(area.size());
    if (!error.isEmpty())
        return false;
    CPngWriter writer;
    if (!writer.Open(path, area.width(), area.height())) {
        error = writer.ErrorText();
        return false;
    }
    // Rows per band come from the byte budget at 4 bytes a pixel. A width of 4000 gives 16777216 /
    // 16000 = 1048, capped to 512. The widest picture, 32767, gives 128.
    const int bandRows = static_cast<int>(std::clamp<qsizetype>(
        BandBytes / (qsizetype{4} * area.width()), 1, MaxBandRows));
    QImage band;
    for (int top = 0; top < area.height(); top += bandRows) {
        const int rows = std::min(bandRows, area.height() - top);
        view.RenderPicture(band, QRect(area.left(), area.top() + top, area.width(), rows));
        if (!writer.WriteRows(band, rows)) {
            error = writer.ErrorText();
            return false;
        }
        if (progress && !progress(top + rows, area.height())) {
            writer.Cancel();
            return false;
        }
    }
    if (!writer.Finish()) {
        error = writer.ErrorText();
        return false;
    }
    return true;
}
