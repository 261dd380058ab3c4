#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

// A window's placement as the settings store keeps it: eleven little-endian int32 (length 44,
// flags, show command, minimised and maximised positions, normal rectangle left, top, right,
// bottom). Only the show command and the normal rectangle's top-left corner are used on reading.
struct WindowPlacement {
    static constexpr int ByteSize = 44;
    static constexpr std::int32_t ShowHidden = 0;
    static constexpr std::int32_t ShowNormal = 1;

    std::int32_t length = ByteSize;
    std::int32_t flags = 0;
    std::int32_t showCmd = ShowNormal;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    QByteArray ToBytes() const;
    // Nothing unless the record is exactly 44 bytes long.
    static std::optional<WindowPlacement> FromBytes(const QByteArray& bytes);
};
