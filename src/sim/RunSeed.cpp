/*
 * Parses a run seed typed by the user into a 32-bit unsigned value, reporting errors in French or
 * English, and draws a fresh seed from the clock when none is chosen.
 */
#include "sim/RunSeed.h"

#include "sim/Random.h"

#include <charconv>

bool ParseRunSeed(std::string_view text, std::uint32_t& seed, std::string& error,
                  Language language) {
    // Only space, tab, newline and carriage return count as blanks.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty()) {
        error = InLanguage(language, "la graine est vide : entrez un entier de 0 à 4294967295",
                           "the seed is empty: enter a whole number from 0 to 4294967295");
        return false;
    }
    std::uint32_t value = 0;
    // For an unsigned type, from_chars accepts no sign or leading space, so "-1" and "+5" fail.
    // "4294967296" gives result_out_of_range.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        error = language == Language::English
                    ? "the seed \"" + std::string(text) + "\" exceeds 4294967295"
                    : "la graine « " + std::string(text) + " » dépasse 4294967295";
        return false;
    }
    // The end check rejects text that from_chars parses only partly: "12abc" stops after 12 and
    // "1.5" after 1.
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) {
        error = language == Language::English
                    ? "the seed \"" + std::string(text) +
                          "\" is not a whole number from 0 to 4294967295 (digits only)"
                    : "la graine « " + std::string(text) +
                          " » n'est pas un entier de 0 à 4294967295 (chiffres seulement)";
        return false;
    }
    // `seed` is left untouched on every failure.
    seed = value;
    return true;
}

std::uint32_t NewRunSeed() {
    return SeedFromClock();
}
