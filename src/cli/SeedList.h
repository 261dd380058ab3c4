#pragma once

#include "model/Language.h"

#include <cstdint>
#include <string>
#include <vector>

// Parses the seeds of a sweep: "A-B" (every seed from A to B), "A,B,C", or a mix of both
// ("1-5,9"); seeds from 0 to 4294967295, in the order given. At most `maxCount` seeds. On failure
// `error` says which item is wrong, in `language`.
bool ParseSeedList(const std::string& text, std::size_t maxCount, std::vector<std::uint32_t>& seeds,
                   std::string& error, Language language = Language::French);
