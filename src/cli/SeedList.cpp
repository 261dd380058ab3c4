/*
 * Expands a text of seeds and seed ranges into a list in the order given, keeping duplicates. The
 * limit on the total count is checked before each range is expanded, and the output is written
 * only when the whole text parses.
 */
#include "cli/SeedList.h"

#include "cli/CliText.h"

#include <charconv>
#include <string_view>

namespace {

bool ParseSeed(std::string_view text, std::uint32_t& value) {
    if (text.empty())
        return false;
    // Parsing into uint32 refuses a leading minus sign and any value above 4294967295.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc{} && res.ptr == text.data() + text.size();
}

} // namespace

bool ParseSeedList(const std::string& text, std::size_t maxCount, std::vector<std::uint32_t>& seeds,
                   std::string& error, Language language) {
    std::vector<std::uint32_t> parsed;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t dash = item.find('-');
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        // A single seed is parsed twice to fill both ends, so it becomes the range A-A; a reversed
        // range such as "9-3" fails.
        const bool ok = dash == std::string_view::npos
                            ? ParseSeed(item, first) && ParseSeed(item, last)
                            : ParseSeed(item.substr(0, dash), first) &&
                                  ParseSeed(item.substr(dash + 1), last) && first <= last;
        if (!ok) {
            error = CliText(language, CliMsg::NotSeedOrRange, {item});
            return false;
        }
        // The count is computed in 64 bits, so "0-4294967295" gives 4294967296 without wrapping,
        // and comparing it with the room left stops a huge range before anything is pushed.
        if (std::uint64_t{last} - first + 1 > maxCount - parsed.size()) {
            error = CliText(language, CliMsg::TooManySeeds, {std::to_string(maxCount)});
            return false;
        }
        // The counter is 64-bit so that the loop still ends when last is 4294967295.
        for (std::uint64_t s = first; s <= last; ++s)
            parsed.push_back(static_cast<std::uint32_t>(s));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    seeds = std::move(parsed);
    return true;
}
