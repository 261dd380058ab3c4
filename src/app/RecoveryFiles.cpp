/*
 * Keeps crash-recovery copies of modified circuits. Each program gets a folder named by a fresh
 * UUID under a root beside the settings file, guarded by a lock file next to that folder. A timer
 * calls WriteNow, which writes a .tfl circuit and a .json description for each modified document,
 * rewrites it only after its undo stack has moved, and deletes it once the document is no longer
 * modified. At start-up, FindOrphans collects copies from folders whose lock can be taken, and
 * Discard deletes one of them.
 */
#include "app/RecoveryFiles.h"

#include "app/AppSettings.h"
#include "app/DocTemplate.h"
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "view/DocCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QUuid>

#include <algorithm>

namespace {

constexpr const char* CircuitSuffix = ".tfl";
constexpr const char* InfoSuffix = ".json";

// QSaveFile writes to a temporary file and replaces the target only on commit. A short write
// therefore fails before commit and leaves any previous file whole.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The lock sits beside the folder as "<folder>.lock", not inside it. This lets rmdir remove the
// empty folder while the lock is still held.
QString LockPathOf(const QString& folder) { return folder + QStringLiteral(".lock"); }

} // namespace

CRecoveryFiles::CRecoveryFiles(CDocTemplate& docs) : m_docs(docs) {
    // A fresh UUID per program, so two running programs never share a folder.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_folder = Root() + QLatin1Char('/') + name;
    QDir().mkpath(Root());
    m_lock = std::make_unique<QLockFile>(LockPathOf(m_folder));
    // Only a dead owner makes a lock stale, never its age: programs run for days.
    m_lock->setStaleLockTime(0);
    // tryLock(0) does not wait. Without the lock, m_lock stays null and WriteNow writes nothing.
    if (!m_lock->tryLock(0))
        m_lock.reset();
    connect(&m_timer, &QTimer::timeout, this, &CRecoveryFiles::WriteNow);
    m_timer.start(DefaultIntervalMs);
}

// rmdir removes the folder only if it is empty. The lock is released last, so the folder is never
// taken for an orphan while it is being emptied.
CRecoveryFiles::~CRecoveryFiles() {
    for (const auto& [doc, entry] : m_entries)
        RemoveCopy(entry.base);
    QDir().rmdir(m_folder);
    m_lock.reset(); // unlocks and removes the lock file
}

// Derived from the settings file's path. A settings file at /home/u/.config/Org/App.conf, for
// example, gives /home/u/.config/Org/App-recovery.
QString CRecoveryFiles::Root() {
    const QSettings store(QString::fromLatin1(CAppSettings::Organization),
                          QString::fromLatin1(CAppSettings::Application));
    const QFileInfo settings(store.fileName());
    return settings.absolutePath() + QLatin1Char('/') + settings.completeBaseName() +
           QStringLiteral("-recovery");
}

// Intervals below 1 ms are raised to 1, and restarting the timer also restarts the current count.
void CRecoveryFiles::SetInterval(int ms) { m_timer.start(std::max(1, ms)); }

void CRecoveryFiles::WriteNow() {
    if (!m_lock)
        return; // without its lock the folder could be taken for a dead program's
    for (const auto& doc : m_docs.Documents()) {
        const CDoc* d = doc.get();
        auto it = m_entries.find(d);
        if (!d->IsModified()) {
            if (it != m_entries.end()) {
                RemoveCopy(it->second.base);
                m_entries.erase(it);
            }
            continue;
        }
        if (it == m_entries.end()) {
            // m_lastNumber only grows, so bases such as "<folder>/1" and "<folder>/2" are never
            // reused during a run. A new entry starts dirty, so it is written on this same pass.
            Entry entry{m_folder + QStringLiteral("/%1").arg(++m_lastNumber), true};
            it = m_entries.emplace(d, entry).first;
            if (CDocCommands* commands = m_docs.CommandsOf(d))
                connect(&commands->UndoStack(), &QUndoStack::indexChanged, this, [this, d] {
                    if (const auto e = m_entries.find(d); e != m_entries.end())
                        e->second.dirty = true;
                });
        }
        // A failed write leaves the entry dirty, so it is tried again on the next tick.
        if (it->second.dirty && Write(*d, it->second.base))
            it->second.dirty = false;
    }
}

bool CRecoveryFiles::Write(const CDoc& doc, const QString& base) {
    // Recreates the folder when it is missing.
    if (!QDir().mkpath(m_folder))
        return false;
    const std::vector<std::uint8_t> bytes = WriteCircuit(doc.ToCircuitData());
    QJsonObject info;
    info[QStringLiteral("path")] = QFile::decodeName(doc.GetPathName().c_str());
    info[QStringLiteral("title")] = QString::fromStdString(doc.GetTitle());
    info[QStringLiteral("written")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // The circuit first: a copy without its description is still found, never the reverse.
    return WriteWhole(base + QLatin1String(CircuitSuffix),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()))) &&
           WriteWhole(base + QLatin1String(InfoSuffix), QJsonDocument(info).toJson());
}

// Deletes the document's copy and drops its entry. A document with no entry is ignored.
void CRecoveryFiles::Forget(const CDoc* doc) {
    const auto it = m_entries.find(doc);
    if (it == m_entries.end())
        return;
    RemoveCopy(it->second.base);
    m_entries.erase(it);
}

// Missing files and failed removals are ignored.
void CRecoveryFiles::RemoveCopy(const QString& base) {
    QFile::remove(base + QLatin1String(CircuitSuffix));
    QFile::remove(base + QLatin1String(InfoSuffix));
}

// With a stale time of 0, a lock is taken only when its owner process is gone, and a folder with
// no lock file at all also counts as free. A missing or unreadable description leaves path and
// title empty; the title then falls back to the original file's name, and otherwise to the copy's
// file name. Copies come back oldest first, dated by file time. Their folder is not empty, so it
// stays until the copies are restored or discarded.
std::vector<RecoveredCircuit> CRecoveryFiles::FindOrphans() {
    std::vector<RecoveredCircuit> found;
    const QDir root(Root());
    for (const QFileInfo& folderInfo : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = folderInfo.absoluteFilePath();
        QLockFile lock(LockPathOf(folder));
        lock.setStaleLockTime(0);
        // Free only when its owner is gone: a running program keeps its copies.
        if (!lock.tryLock(0))
            continue;
        for (const QFileInfo& copy : QDir(folder).entryInfoList({QStringLiteral("*.tfl")}, QDir::Files)) {
            RecoveredCircuit circuit;
            circuit.file = copy.absoluteFilePath();
            circuit.written = copy.lastModified();
            QFile infoFile(folder + QLatin1Char('/') + copy.completeBaseName() + QLatin1String(InfoSuffix));
            if (infoFile.open(QIODevice::ReadOnly)) {
                const QJsonObject info = QJsonDocument::fromJson(infoFile.readAll()).object();
                circuit.originalPath = info.value(QStringLiteral("path")).toString();
                circuit.title = info.value(QStringLiteral("title")).toString();
            }
            if (circuit.title.isEmpty())
                circuit.title = circuit.originalPath.isEmpty() ? copy.fileName()
                                                               : QFileInfo(circuit.originalPath).fileName();
            found.push_back(circuit);
        }
        // A folder left empty goes now; the lock goes with `lock`.
        QDir().rmdir(folder);
    }
    std::sort(found.begin(), found.end(),
              [](const RecoveredCircuit& a, const RecoveredCircuit& b) { return a.written < b.written; });
    return found;
}

void CRecoveryFiles::Discard(const RecoveredCircuit& circuit) {
    const QFileInfo copy(circuit.file);
    // The base is rebuilt from the copy's path, so both the circuit and its description are
    // removed before the folder is tried.
    RemoveCopy(copy.absolutePath() + QLatin1Char('/') + copy.completeBaseName());
    QDir().rmdir(copy.absolutePath()); // once empty
}
