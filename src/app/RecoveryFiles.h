#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class CDoc;
class CDocTemplate;
class QLockFile;

// A copy of a modified circuit left behind by a program that did not end normally.
struct RecoveredCircuit {
    QString file;         // the copy, a circuit file
    QString originalPath; // empty for a circuit never saved
    QString title;
    QDateTime written;
};

// Copies of the modified circuits, written every two minutes into a folder beside the settings,
// so that a crash or a kill loses at most that much work. The user's own files are never
// written. Each running program keeps its copies in a folder of its own, locked while it runs:
// a folder whose lock is stale belongs to a program that died, and its copies are offered at
// the next start.
class CRecoveryFiles : public QObject {
public:
    static constexpr int DefaultIntervalMs = 2 * 60 * 1000;

    explicit CRecoveryFiles(CDocTemplate& docs);
    // A normal end: the copies and their folder go.
    ~CRecoveryFiles() override;
    CRecoveryFiles(const CRecoveryFiles&) = delete;
    CRecoveryFiles& operator=(const CRecoveryFiles&) = delete;

    void SetInterval(int ms);
    // Writes a copy of every modified circuit changed since its last copy, and drops the copies
    // of circuits no longer modified.
    void WriteNow();
    // The circuit was saved or closed: its copy goes.
    void Forget(const CDoc* doc);
    const QString& Folder() const { return m_folder; }

    // The folder beside the settings that holds every program's copies.
    static QString Root();
    // Copies left by programs that died, oldest first.
    static std::vector<RecoveredCircuit> FindOrphans();
    // Deletes the copy, and its folder once empty.
    static void Discard(const RecoveredCircuit& circuit);

private:
    struct Entry {
        QString base; // path without extension
        bool dirty = true;
    };
    bool Write(const CDoc& doc, const QString& base);
    static void RemoveCopy(const QString& base);

    CDocTemplate& m_docs;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QTimer m_timer;
    std::map<const CDoc*, Entry> m_entries;
    int m_lastNumber = 0;
};
