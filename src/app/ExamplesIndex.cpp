/*
 * Reads the examples index into entries and finds the folder that holds one. FindExamplesFolder
 * returns the override set by SetExamplesFolder when there is one, else the first fixed candidate
 * that has an index file. ReadExamplesIndex drops every line that is malformed or names a file
 * that is not directly in the folder.
 */
#include "app/ExamplesIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// A function-local static, created on first use; an empty string means no override.
QString& FolderOverride() {
    static QString folder;
    return folder;
}

// A leading dot rejects ".", ".." and hidden files; separators and NUL reject anything that could
// name a path.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

bool HasIndex(const QString& folder) {
    return !folder.isEmpty() &&
           QFileInfo(QDir(folder).filePath(QLatin1String(ExamplesIndexName))).isFile();
}

} // namespace

std::vector<ExampleEntry> ReadExamplesIndex(const QString& folder) {
    std::vector<ExampleEntry> entries;
    QFile file(QDir(folder).filePath(QLatin1String(ExamplesIndexName)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        // Trimmed before the '#' test, so indented comment lines are skipped too.
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList fields = line.split(u'|');
        // Exactly five fields: a '|' inside a description makes six and the whole line is dropped.
        if (fields.size() != 5)
            continue;
        for (QString& f : fields)
            f = f.trimmed();
        ExampleEntry e{fields[0], fields[1], fields[2], fields[3], fields[4]};
        if (!IsPlainFileName(e.fileName) || e.titleFr.isEmpty() || e.titleEn.isEmpty())
            continue;
        // A listed file that is not present is left out of the menu rather than failing later.
        if (!QFileInfo(QDir(folder).filePath(e.fileName)).isFile())
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

QString FindExamplesFolder() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    const QDir exe(QCoreApplication::applicationDirPath());
    const QString candidates[] = {
        exe.filePath(QStringLiteral("examples")),
        exe.filePath(QStringLiteral("../share/trafilane/examples")),
        QStringLiteral(TRAFILANE_INSTALL_EXAMPLES_DIR),
    };
    // The first candidate holding index.txt wins; cleanPath folds "bin/../share" into a plain
    // path.
    for (const QString& folder : candidates)
        if (HasIndex(folder))
            return QDir::cleanPath(folder);
    return QString();
}

void SetExamplesFolder(const QString& folder) {
    FolderOverride() = folder;
}
