#include "console/language.h"

#include <windows.h>

namespace tarvelo {

// The language the user reads the system's own texts in, whatever the formats of the region.
Language system_language() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_PORTUGUESE ? Language::kPortuguese
                                                                      : Language::kEnglish;
}

}  // namespace tarvelo
