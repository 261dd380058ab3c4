/*
 * Turns a "T:C,T:C" text into a map from simulation time to the number of obstacle cars to ask
 * for, and asks for them when the simulation reaches that time. Parse totals the items in a local
 * map first and merges it into the member map only once every item has passed, so a text that
 * fails leaves the schedule as it was. Apply reads the simulation's current time and, when that
 * time is a key, asks for that many pending obstacles.
 */
#include "cli/ObstacleSchedule.h"

#include "cli/CliText.h"
#include "sim/Simulation.h"

#include <charconv>
#include <climits>
#include <string_view>

namespace {

constexpr int MaxObstaclesPerTime = 1'000'000;

// The whole text must be the number: "" and "12x" fail because the end pointer must reach the end,
// and a value outside int fails through the error code.
bool ParseInt(std::string_view text, int& value) {
    if (text.empty())
        return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc{} && res.ptr == text.data() + text.size();
}

} // namespace

bool CObstacleSchedule::Parse(const std::string& text, std::string& error, Language language) {
    std::map<int, int> requests;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t colon = item.find(':');
        int time = 0;
        int count = 0;
        if (colon == std::string_view::npos || !ParseInt(item.substr(0, colon), time) ||
            !ParseInt(item.substr(colon + 1), count) || time < 0 || count < 1 ||
            count > MaxObstaclesPerTime) {
            error = CliText(language, CliMsg::NotObstacleForm,
                            {item, std::to_string(MaxObstaclesPerTime)});
            return false;
        }
        // The first use of a time inserts a zero total, so repeated times add up: "5:2,5:3" gives
        // 5 -> 5.
        int& total = requests[time];
        // Checked before adding, so the running total never overflows int.
        if (total > INT_MAX - count) {
            error = CliText(language, CliMsg::TooManyObstacles, {std::to_string(time)});
            return false;
        }
        total += count;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // When merging into an earlier schedule, the totals stop at INT_MAX rather than failing.
    for (const auto& [time, count] : requests) {
        int& total = m_requests[time];
        total = total > INT_MAX - count ? INT_MAX : total + count;
    }
    return true;
}

void CObstacleSchedule::Apply(CSimulation& sim) const {
    const std::int64_t now = sim.Stats().time;
    // Times beyond int cannot be keys, and this also keeps the cast below in range.
    if (now > INT_MAX)
        return;
    const auto it = m_requests.find(static_cast<int>(now));
    if (it == m_requests.end())
        return;
    for (int i = 0; i < it->second; ++i)
        sim.AddPendingObstacle();
}
