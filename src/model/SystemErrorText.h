#pragma once

#include "model/Language.h"

#include <string>

// What a failed system call means, said in `language`: the causes a user can meet and act on
// (missing file, rights, full disk...) have texts of their own; any other error keeps the
// system's description and number so that the real cause is still named.
std::string SystemErrorText(int err, Language language);
