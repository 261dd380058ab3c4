#pragma once

#include "model/Language.h"

#include <QLocale>

// The language of the interface, for the core's messages shown in a window: the shell sets the
// default locale to the language it loaded its translation for.
inline Language ViewLanguage() {
    return QLocale().language() == QLocale::English ? Language::English : Language::French;
}
