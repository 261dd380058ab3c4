#pragma once

#include <array>
#include <cstdint>

class CNode;

// Direction of travel of a car: the four Directions, then the diagonals towards corners 0..3.
enum Heading : int {
    HeadingUp = 0,
    HeadingRight = 1,
    HeadingDown = 2,
    HeadingLeft = 3,
    HeadingUpRight = 4,
    HeadingDownRight = 5,
    HeadingDownLeft = 6,
    HeadingUpLeft = 7,
};

// Angle of a heading in eighths of a turn, clockwise from Up, and back.
inline constexpr std::array<int, 8> HeadingAngle{0, 2, 4, 6, 1, 3, 5, 7};
inline constexpr std::array<int, 8> AngleHeading{0, 4, 1, 5, 2, 6, 3, 7};
// Heading of a one-unit move (dx, dy), indexed by (dy + 1) * 3 + (dx + 1); the centre holds 0.
inline constexpr std::array<int, 9> MoveHeading{7, 0, 4, 3, 0, 1, 6, 2, 5};

// The opposite heading, AngleHeading[(HeadingAngle[h] + 4) % 8], as a table.
inline constexpr std::array<int, 8> OppositeHeadingTable{2, 3, 0, 1, 6, 7, 4, 5};
constexpr int OppositeHeading(int h) {
    return OppositeHeadingTable[static_cast<std::size_t>(h)];
}

// A road end: births at its unit, sink beside it.
struct SimSource {
    const CNode* node = nullptr; // the road end; null once the node was deleted
    int x = 0;                   // birth unit
    int y = 0;
    int probability = 0; // percent chance of a birth per step
    int heading = 0;     // heading of new cars
    std::int64_t generatedCount = 0;
    std::int64_t arrivedCount = 0;
    int lastStatistics = 1; // the node's statistics flag as last seen; used once it is gone

    // The flag is read from the node at the moment of counting, so that switching it during a
    // run takes effect at once.
    bool CountsInStatistics() const;
};

struct SimLight {
    int x = 0; // unit where it is drawn
    int y = 0;
    int direction = 0; // side of that unit towards which the drawing is shifted
    bool green = false;
    int countdown = 0;
    int greenTime = 0;
    int redTime = 0;

    void Tick() {
        if (countdown != 0) {
            // A negative duration from a file counts down the long way round, without overflow.
            countdown = static_cast<int>(static_cast<unsigned>(countdown) - 1u);
            return;
        }
        green = !green;
        countdown = green ? greenTime : redTime;
    }
};

// One possible move of a car standing on a unit: its heading and the cumulative chance, in
// percent, of choosing it or an earlier entry of its list.
struct SimExit {
    std::int8_t heading = 0;
    std::int8_t cumulativePercent = 0;
    friend bool operator==(const SimExit&, const SimExit&) = default;
};

// The moves offered on a unit to a car arriving with one heading. An empty list means the car
// leaves the network there.
struct SimExitList {
    std::int8_t count = 0;
    std::array<SimExit, 3> entries{};
    friend bool operator==(const SimExitList&, const SimExitList&) = default;
};

struct SimCar {
    int id = 0;
    std::int64_t birthTime = 0; // 0 once the car has left the network
    const SimSource* source = nullptr; // null for a car put in by hand
    int speed = 0;
    std::int8_t maxSpeed = 100; // 1 for an obstacle car
    std::int8_t slowDownPercent = 5;
    std::int8_t heading = 0;
    std::int8_t exit = -1;
    int x = 0;
    int y = 0;
    bool canMove = false;
    std::int8_t patience = 10;
    int moveCount = 0;

    bool IsObstacle() const { return maxSpeed == 1; }
};

struct SimStats {
    std::int64_t time = 0;
    std::int64_t generated = 0;
    std::int64_t arrived = 0;
    std::int64_t refused = 0;
    // Wider than the others: a busy network sums more than 2^31 steps of trips within minutes
    // of fast running.
    std::int64_t tripTimeTotal = 0;
    std::int64_t obstaclesPresent = 0;
    std::int64_t obstaclesAdded = 0;
    float batchGenerationRate = 0;
    float batchRefusalRate = 0;
    float batchMeanTrip = 0;
};
