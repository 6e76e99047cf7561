// The bytes of the settings file as the UTF-8 text its reader parses, in whichever form Notepad
// saved it: "Unicode" or "Unicode big endian" (UTF-16 after its byte-order mark), "UTF-8" (with
// its mark or without one) or "ANSI", where a line that is not UTF-8 is read as the system reads
// such a line (app/ansi_text.h). And back to UTF-16, for a file written again in its own form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The form of a file's text: single bytes (UTF-8 or a code page, line by line), UTF-8 after its
// mark, UTF-16 after its mark.
enum class TextForm { kBytes, kUtf8Marked, kUtf16Le, kUtf16Be };

inline constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

struct SettingsText {
  std::string utf8;  // without the mark
  TextForm form = TextForm::kBytes;
  std::size_t kept_line = 0;  // the first line that is not UTF-8 and stays as written; 0: none
};

// The text of the file's bytes; nullopt for bytes that are no text: a NUL, or UTF-16 that ends
// in half a character or holds a lone surrogate.
std::optional<SettingsText> settings_text(std::string_view bytes);

// The bytes of UTF-8 text in a UTF-16 form, after its mark.
// REQUIRES: form is kUtf16Le or kUtf16Be, utf8 is UTF-8.
std::string utf16_bytes(std::string_view utf8, TextForm form);

}  // namespace tarvelo
