#pragma once

#include <string_view>

// The language of the texts a user reads. French is the program's own; the choice is passed to
// whatever writes a message, never kept in a global, so that threads can use either.
enum class Language { French, English };

// "fr" or "en" (any case); anything else is not a language the program speaks.
inline bool LanguageFromCode(std::string_view code, Language& language) {
    const auto is = [&code](std::string_view want) {
        if (code.size() != want.size())
            return false;
        for (std::size_t i = 0; i < code.size(); ++i)
            if ((code[i] | 0x20) != want[i])
                return false;
        return true;
    };
    if (is("fr"))
        language = Language::French;
    else if (is("en"))
        language = Language::English;
    else
        return false;
    return true;
}

// Picks the text of `language` out of a French and English pair.
constexpr const char* InLanguage(Language language, const char* french, const char* english) {
    return language == Language::English ? english : french;
}
