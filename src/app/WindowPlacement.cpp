/*
 * Converts a WindowPlacement to and from its 44-byte settings record. Field i is a little-endian
 * int32 at byte 4 * i, in the order the struct declares them, so ToBytes and FromBytes must list
 * the fields in the same order.
 */
#include "app/WindowPlacement.h"

#include <QtEndian>

#include <array>

QByteArray WindowPlacement::ToBytes() const {
    const std::array<std::int32_t, 11> fields{
        length,
        flags,
        showCmd,
        minPosition.x(),
        minPosition.y(),
        maxPosition.x(),
        maxPosition.y(),
        left,
        top,
        right,
        bottom,
    };
    QByteArray bytes(ByteSize, '\0');
    for (std::size_t i = 0; i < fields.size(); ++i)
        qToLittleEndian<std::int32_t>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

std::optional<WindowPlacement> WindowPlacement::FromBytes(const QByteArray& bytes) {
    // Any other length, including empty, is refused before any field is read.
    if (bytes.size() != ByteSize)
        return std::nullopt;
    const auto at = [&bytes](int i) {
        return qFromLittleEndian<std::int32_t>(bytes.constData() + 4 * i);
    };
    WindowPlacement p;
    p.length = at(0);
    p.flags = at(1);
    p.showCmd = at(2);
    p.minPosition = QPoint(at(3), at(4));
    p.maxPosition = QPoint(at(5), at(6));
    p.left = at(7);
    p.top = at(8);
    p.right = at(9);
    p.bottom = at(10);
    return p;
}
