#pragma once

#include "model/Language.h"

#include <map>
#include <string>

class CSimulation;

// Obstacle cars asked for at given simulation times: time -> number of cars. They are asked for
// when the simulation time equals the key, before that step runs.
class CObstacleSchedule {
public:
    // Parses "T:C[,T:C...]" (T >= 0, C >= 1; a time given twice adds up). On failure `error`
    // says which item is wrong and the schedule is unchanged.
    bool Parse(const std::string& text, std::string& error, Language language = Language::French);
    void Apply(CSimulation& sim) const;
    // The last time asked for, or -1 when the schedule is empty.
    int LastTime() const { return m_requests.empty() ? -1 : m_requests.rbegin()->first; }
    const std::map<int, int>& Requests() const { return m_requests; }

private:
    std::map<int, int> m_requests;
};
