#pragma once

#include "model/NodeProps.h"

#include <QRgb>

#include <array>
#include <cstddef>

// The colours of the circuit pictures.

// One row per NodeState; the cross-hatch of road ends uses the line colour of its row.
struct NodeColourRow {
    QRgb fill;
    QRgb line;
    QRgb edge;
};

inline constexpr std::array<NodeColourRow, 4> NodeColours{{
    {qRgb(192, 192, 192), qRgb(0, 0, 0), qRgb(128, 128, 128)},   // Unselected
    {qRgb(255, 192, 192), qRgb(192, 0, 0), qRgb(255, 0, 0)},     // Selected
    {qRgb(192, 192, 255), qRgb(0, 0, 192), qRgb(0, 0, 255)},     // PreviewPlaceable
    {qRgb(64, 64, 255), qRgb(0, 0, 128), qRgb(0, 0, 192)},       // PreviewBlocked
}};

inline const NodeColourRow& NodeColoursFor(NodeState state) {
    return NodeColours[static_cast<std::size_t>(state) & 3u];
}

// Cars by id modulo 6; index 6 is the obstacle car.
inline constexpr std::array<QRgb, 7> CarColours{
    qRgb(0, 255, 255), qRgb(255, 0, 0),   qRgb(255, 255, 0), qRgb(255, 0, 255),
    qRgb(255, 255, 255), qRgb(0, 255, 0), qRgb(0, 0, 0),
};
inline constexpr std::size_t ObstacleCarColour = 6;

inline constexpr QRgb GridDotColour = qRgb(192, 192, 192);
inline constexpr QRgb ErrorColour = qRgb(255, 0, 0);
