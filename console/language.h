// The language of the texts the console writes of its own (console/texts.h): Portuguese on a
// Portuguese system, English on any other. Asked once, as the program starts. One implementation
// per platform: console/unix/ takes the locale's LC_MESSAGES as the C library does (LC_ALL, else
// LC_MESSAGES, else LANG, the first that is set and not empty), console/windows/ the user's
// interface language (GetUserDefaultUILanguage).
#pragma once

#include <string_view>

namespace tarvelo {

enum class Language { kEnglish, kPortuguese };

Language system_language();

// The language of a locale's name: Portuguese for "pt" and "pt_" names ("pt_BR.UTF-8", "pt_PT"),
// English for any other ("C", "POSIX", "en_US.UTF-8", "").
Language language_of_locale(std::string_view name);

}  // namespace tarvelo
