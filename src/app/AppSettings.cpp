/*
 * Reads and writes the program's per-user settings through QSettings, opening a fresh store in
 * each call under CAppSettings::Organization and CAppSettings::Application. Binary entries and the
 * language live in the Settings group, and the recent files live in their own group. ReadBinary
 * tells a missing key (nullopt) apart from a value that is not bytes (an empty array). The default
 * node goes through a fixed 40-byte little-endian encoding in both directions.
 */
#include "app/AppSettings.h"

#include <QSettings>
#include <QtEndian>

namespace {

constexpr const char* SettingsGroup = "Settings";
constexpr const char* DefaultNodeKey = "DefaultNode";
constexpr const char* PropPosKey = "PropPos";
constexpr const char* MainWindowStateKey = "MainWindowState";
constexpr const char* RecentGroup = "Recent File List";

QSettings OpenStore() {
    return QSettings(QString::fromLatin1(CAppSettings::Organization),
                     QString::fromLatin1(CAppSettings::Application));
}

// Gives nullopt only when the key is absent. A value of another type becomes an empty array, which
// DecodeDefaultNode rejects because its size is not DefaultNodeSize.
std::optional<QByteArray> ReadBinary(const char* key) {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(SettingsGroup));
    const QVariant v = store.value(QString::fromLatin1(key));
    if (!v.isValid())
        return std::nullopt;
    // Anything else than bytes has a length no reader accepts.
    if (v.typeId() != QMetaType::QByteArray)
        return QByteArray();
    return v.toByteArray();
}

} // namespace

// Value i comes from bytes 4i to 4i+3, lowest byte first, so 01 00 00 00 at offset 0 gives 1 for
// the first field. Any other length, even 39 or 41, yields nullopt.
std::optional<NodeProps> CAppSettings::DecodeDefaultNode(const QByteArray& bytes) {
    if (bytes.size() != DefaultNodeSize)
        return std::nullopt;
    std::array<std::int32_t, NodeProps::FieldCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = qFromLittleEndian<std::int32_t>(bytes.constData() + 4 * i);
    return NodeProps::FromArray(values);
}

QByteArray CAppSettings::EncodeDefaultNode(const NodeProps& props) {
    // The buffer is zero-filled at DefaultNodeSize, so its length is already the one
    // DecodeDefaultNode demands.
    QByteArray bytes(DefaultNodeSize, '\0');
    const auto values = props.ToArray();
    for (std::size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<std::int32_t>(values[i], bytes.data() + 4 * i);
    return bytes;
}

std::optional<NodeProps> CAppSettings::ReadDefaultNode() {
    const std::optional<QByteArray> bytes = ReadBinary(DefaultNodeKey);
    return bytes ? DecodeDefaultNode(*bytes) : std::nullopt;
}

void CAppSettings::WriteDefaultNode(const NodeProps& props) {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(SettingsGroup));
    store.setValue(QString::fromLatin1(DefaultNodeKey), EncodeDefaultNode(props));
}

std::optional<QByteArray> CAppSettings::ReadPropPos() { return ReadBinary(PropPosKey); }

void CAppSettings::WritePropPos(const QByteArray& bytes) {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(SettingsGroup));
    store.setValue(QString::fromLatin1(PropPosKey), bytes);
}

std::optional<QByteArray> CAppSettings::ReadMainWindowState() {
    return ReadBinary(MainWindowStateKey);
}

void CAppSettings::WriteMainWindowState(const QByteArray& state) {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(SettingsGroup));
    store.setValue(QString::fromLatin1(MainWindowStateKey), state);
}

QStringList CAppSettings::ReadRecentFiles(int count) {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(RecentGroup));
    QStringList files;
    // Keys run from File1 to File<count>. Empty or missing keys are skipped, so after a gap the
    // later names move up and fewer than count can come back.
    for (int i = 1; i <= count; ++i) {
        const QString f = store.value(QStringLiteral("File%1").arg(i)).toString();
        if (!f.isEmpty())
            files.append(f);
    }
    return files;
}

void CAppSettings::WriteRecentFiles(const QStringList& files) {
    QSettings store = OpenStore();
    // Removing the group first drops keys left by a longer list: writing two files after four
    // leaves no File3 or File4.
    store.remove(QString::fromLatin1(RecentGroup));
    store.beginGroup(QString::fromLatin1(RecentGroup));
    for (qsizetype i = 0; i < files.size(); ++i)
        store.setValue(QStringLiteral("File%1").arg(i + 1), files[i]);
}

std::optional<Language> CAppSettings::ReadLanguage() {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(SettingsGroup));
    // A missing key reads as an empty string. When LanguageFromCode rejects the code the result is
    // nullopt, and this starting value is not returned.
    Language language = Language::French;
    if (!LanguageFromCode(store.value(QStringLiteral("Language")).toString().toStdString(),
                          language))
        return std::nullopt;
    return language;
}

void CAppSettings::WriteLanguage(Language language) {
    QSettings store = OpenStore();
    store.beginGroup(QString::fromLatin1(SettingsGroup));
    // Any value other than English is stored as fr.
    store.setValue(QStringLiteral("Language"),
                   language == Language::English ? QStringLiteral("en") : QStringLiteral("fr"));
}
