#pragma once

#include <QSaveFile>
#include <QString>

#include <csetjmp>

class QImage;
struct png_struct_def;
struct png_info_def;

// Writes an opaque picture to a PNG file a band of rows at a time, so that a picture far larger
// than memory can be written. The file takes the given name only when Finish succeeds: until then
// an existing file of that name stays as it was.
class CPngWriter {
public:
    CPngWriter() = default;
    ~CPngWriter();
    CPngWriter(const CPngWriter&) = delete;
    CPngWriter& operator=(const CPngWriter&) = delete;

    bool Open(const QString& path, int width, int height);
    // The first `rows` rows of `band` (RGB32, at least the picture's width), next in the file.
    bool WriteRows(const QImage& band, int rows);
    bool Finish();
    // Gives up: the file is not written.
    void Cancel();

    // Why the last call failed, in the interface's language.
    const QString& ErrorText() const { return m_error; }

private:
    bool Fail(const QString& reason);
    void Destroy();
    static void OnPngError(png_struct_def* png, const char* message);
    static void OnPngWarning(png_struct_def* png, const char* message);
    static void OnPngWrite(png_struct_def* png, unsigned char* data, std::size_t length);
    static void OnPngFlush(png_struct_def* png);

    QSaveFile m_file;
    png_struct_def* m_png = nullptr;
    png_info_def* m_info = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_rowsWritten = 0;
    QString m_error;
    char m_pngMessage[256] = {};
};
