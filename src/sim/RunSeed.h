#pragma once

#include "model/Language.h"

#include <cstdint>
#include <string>
#include <string_view>

// Seeds of runs: a run seeded with S draws exactly what std::mt19937(S) gives, in the editor as
// in trafilane-sim --seed S.

// Parses a seed typed by the user: a whole number from 0 to 4294967295, blanks around it
// allowed, nothing else (no sign, no fraction, no exponent). On failure `error` says why, in
// `language`.
bool ParseRunSeed(std::string_view text, std::uint32_t& seed, std::string& error,
                  Language language = Language::French);

// A fresh seed for a run whose seed was not chosen: the clock mixed with the system's random
// device, so that two runs started in the same tick of the clock still differ.
std::uint32_t NewRunSeed();
