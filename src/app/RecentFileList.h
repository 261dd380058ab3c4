#pragma once

#include <QStringList>

// The most recently opened or saved circuits, newest first, at most m_capacity of them, kept in
// the settings store between runs.
class CRecentFileList {
public:
    explicit CRecentFileList(int capacity) : m_capacity(capacity) {}

    void Load();
    void Save() const;

    // Puts the file first (once), dropping the oldest beyond the capacity.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Files() const { return m_files; }
    int Capacity() const { return m_capacity; }

    // The menu text of entry `index`: "&1 name", the full path when the name alone would be
    // ambiguous with another entry.
    QString MenuText(int index) const;

private:
    int m_capacity;
    QStringList m_files;
};
