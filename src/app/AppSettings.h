#pragma once

#include "model/Language.h"
#include "model/NodeProps.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

// The per-user settings store: organisation "Morvane", application "Trafilane". The program
// keeps binary entries in the group "Settings" and the recent files in "Recent File List".
class CAppSettings {
public:
    static constexpr const char* Organization = "Morvane";
    static constexpr const char* Application = "Trafilane";
    static constexpr int DefaultNodeSize = 40;

    // The stored default properties: ten little-endian int32 in field order, taken as they
    // stand when the entry is exactly 40 bytes long; nothing otherwise.
    static std::optional<NodeProps> ReadDefaultNode();
    // Kept from one run to the next: written whenever the defaults change.
    static void WriteDefaultNode(const NodeProps& props);
    static std::optional<NodeProps> DecodeDefaultNode(const QByteArray& bytes);
    static QByteArray EncodeDefaultNode(const NodeProps& props);

    // The Properties window's placement record, of whatever length; nothing when none is stored.
    static std::optional<QByteArray> ReadPropPos();
    static void WritePropPos(const QByteArray& bytes);

    // The main window's docks and bars (QMainWindow::saveState), kept from one session to the
    // next; nothing when none is stored.
    static std::optional<QByteArray> ReadMainWindowState();
    static void WriteMainWindowState(const QByteArray& state);

    // The interface language chosen in the menu, applied at the next start; none when never chosen.
    static std::optional<Language> ReadLanguage();
    static void WriteLanguage(Language language);

    static QStringList ReadRecentFiles(int count);
    static void WriteRecentFiles(const QStringList& files);
};
