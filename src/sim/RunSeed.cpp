#include "sim/RunSeed.h"

#include "sim/Random.h"

#include <charconv>

bool ParseRunSeed(std::string_view text, std::uint32_t& seed, std::string& error) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty()) {
        error = "la graine est vide : entrez un entier de 0 à 4294967295";
        return false;
    }
    std::uint32_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        error = "la graine « " + std::string(text) + " » dépasse 4294967295";
        return false;
    }
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) {
        error = "la graine « " + std::string(text) +
                " » n'est pas un entier de 0 à 4294967295 (chiffres seulement)";
        return false;
    }
    seed = value;
    return true;
}

std::uint32_t NewRunSeed() {
    return SeedFromClock();
}
