#include "view/PngWriter.h"

#include "model/SystemErrorText.h"
#include "view/ViewLanguage.h"

#include <QCoreApplication>
#include <QImage>
#include <cerrno>
#include <cstring>
#include <png.h>

// libpng reports its errors by a long jump back to the setjmp of the call that failed. Each
// function below that calls into libpng sets that point itself and keeps no object with a
// destructor between the setjmp and the calls, so the jump skips nothing that needs cleaning up.

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CGraphView", text);
}

QString WriteFailure(const QString& path, const QString& reason) {
    return Tr(QT_TRANSLATE_NOOP("CGraphView", "Impossible d'écrire l'image « %1 » : %2"))
        .arg(path, reason);
}

// Why the file failed, in the interface's language: the system's error number when the failed
// call left one, else the file's own text.
QString FileFailure(const QFileDevice& file, int err) {
    if (err != 0)
        return QString::fromStdString(SystemErrorText(err, ViewLanguage()));
    return file.errorString();
}

bool StartPng(png_structp png, png_infop info, int width, int height) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Circuit pictures are large flat areas: the fastest level compresses them nearly as well.
    png_set_compression_level(png, 2);
    png_write_info(png, info);
    // Rows come as the 32-bit pixels of the picture: drop the unused byte, in memory order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    return true;
}

bool WritePngRows(png_structp png, const uchar* first, qsizetype stride, int rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int y = 0; y < rows; ++y)
        png_write_row(png, first + static_cast<qsizetype>(y) * stride);
    return true;
}

bool EndPng(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, info);
    return true;
}

} // namespace

CPngWriter::~CPngWriter() { Cancel(); }

void CPngWriter::Destroy() {
    if (m_png != nullptr)
        png_destroy_write_struct(&m_png, m_info != nullptr ? &m_info : nullptr);
    m_png = nullptr;
    m_info = nullptr;
}

void CPngWriter::Cancel() {
    Destroy();
    if (m_file.isOpen()) {
        // A cancelled save file fails its commit and removes its temporary file.
        m_file.cancelWriting();
        (void)m_file.commit();
    }
}

bool CPngWriter::Fail(const QString& reason) {
    m_error = WriteFailure(m_file.fileName(), reason);
    Cancel();
    return false;
}

bool CPngWriter::Open(const QString& path, int width, int height) {
    Cancel();
    m_error.clear();
    m_pngMessage[0] = '\0';
    m_width = width;
    m_height = height;
    m_rowsWritten = 0;
    m_file.setFileName(path);
    if (width <= 0 || height <= 0)
        return Fail(Tr(QT_TRANSLATE_NOOP("CGraphView", "l'image est vide.")));
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly))
        return Fail(FileFailure(m_file, errno));
    m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &CPngWriter::OnPngError,
                                    &CPngWriter::OnPngWarning);
    if (m_png != nullptr)
        m_info = png_create_info_struct(m_png);
    if (m_png == nullptr || m_info == nullptr)
        return Fail(Tr(QT_TRANSLATE_NOOP("CGraphView", "mémoire insuffisante.")));
    png_set_write_fn(m_png, this, &CPngWriter::OnPngWrite, &CPngWriter::OnPngFlush);
    if (!StartPng(m_png, m_info, width, height))
        return Fail(QString::fromUtf8(m_pngMessage));
    return true;
}

bool CPngWriter::WriteRows(const QImage& band, int rows) {
    if (m_png == nullptr)
        return false;
    if (band.format() != QImage::Format_RGB32 || band.width() < m_width || rows > band.height() ||
        rows > m_height - m_rowsWritten)
        return Fail(Tr(QT_TRANSLATE_NOOP("CGraphView", "bande d'image invalide.")));
    if (!WritePngRows(m_png, band.constBits(), band.bytesPerLine(), rows))
        return Fail(QString::fromUtf8(m_pngMessage));
    m_rowsWritten += rows;
    return true;
}

bool CPngWriter::Finish() {
    if (m_png == nullptr)
        return false;
    if (m_rowsWritten != m_height)
        return Fail(Tr(QT_TRANSLATE_NOOP("CGraphView", "image incomplète.")));
    if (!EndPng(m_png, m_info))
        return Fail(QString::fromUtf8(m_pngMessage));
    Destroy();
    errno = 0;
    if (!m_file.commit()) {
        m_error = WriteFailure(m_file.fileName(), FileFailure(m_file, errno));
        return false;
    }
    return true;
}

void CPngWriter::OnPngError(png_structp png, png_const_charp message) {
    auto* self = static_cast<CPngWriter*>(png_get_error_ptr(png));
    if (self->m_pngMessage[0] == '\0')
        std::strncpy(self->m_pngMessage, message, sizeof self->m_pngMessage - 1);
    png_longjmp(png, 1);
}

void CPngWriter::OnPngWarning(png_structp, png_const_charp) {}

void CPngWriter::OnPngWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* self = static_cast<CPngWriter*>(png_get_io_ptr(png));
    errno = 0;
    if (self->m_file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) !=
        static_cast<qint64>(length)) {
        {
            // Out of scope before the jump below, which would skip its destructor.
            const QByteArray reason = FileFailure(self->m_file, errno).toUtf8();
            std::strncpy(self->m_pngMessage, reason.constData(), sizeof self->m_pngMessage - 1);
        }
        png_error(png, self->m_pngMessage);
    }
}

void CPngWriter::OnPngFlush(png_structp) {}
