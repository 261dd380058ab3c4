/*
 * Keeps the recent files list in memory and reads and writes it through CAppSettings. Add stores
 * absolute paths, so a file reached by two relative paths is listed once.
 */
#include "app/RecentFileList.h"

#include "app/AppSettings.h"

#include <QDir>
#include <QFileInfo>

void CRecentFileList::Load() {
    m_files = CAppSettings::ReadRecentFiles(m_capacity);
    m_files.removeDuplicates();
}

void CRecentFileList::Save() const { CAppSettings::WriteRecentFiles(m_files); }

void CRecentFileList::Add(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    m_files.removeAll(full);
    m_files.prepend(full);
    while (m_files.size() > m_capacity)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
}

// Precondition: index is in range. If another entry has the same file name, both show their full
// native paths; a unique name gives, for example, "&2 y.tfl". Any '&' in the text is doubled so
// the menu shows it instead of taking it as a mnemonic.
QString CRecentFileList::MenuText(int index) const {
    const QString& file = m_files.at(index);
    const QString name = QFileInfo(file).fileName();
    bool ambiguous = false;
    for (int i = 0; i < m_files.size(); ++i)
        ambiguous = ambiguous || (i != index && QFileInfo(m_files[i]).fileName() == name);
    QString shown = ambiguous ? QDir::toNativeSeparators(file) : name;
    shown.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
