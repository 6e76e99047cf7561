/*
 * Builds the table that gives each of the 256 byte values its UTF-8 text in a code page, using the
 * Windows conversion calls. The name is first resolved to a Windows number, then the system is
 * asked whether it has that page and whether its characters are one byte long. Only then is each
 * byte converted on its own, through UTF-16.
 */
#include "sync/codepage_system.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <utility>

namespace tarvelo {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The digits must fill the rest of the name: "CP850" gives 850, while "CP", "CP850X" and a number
// too large for UINT give nothing.
std::optional<UINT> number_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
  name.remove_prefix(prefix.size());
  UINT number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return number;
}

// The Windows number of a code page named as iconv names it ("WINDOWS-1252", "CP850",
// "ISO-8859-15", "KOI8-R") or by its number alone.
std::optional<UINT> codepage_number(const std::string& codepage) {
  // Multi-byte pages are listed too, so that one the system has is refused as not single-byte
  // rather than as unknown.
  static constexpr std::pair<std::string_view, UINT> kNamed[] = {
      {"UTF-8", CP_UTF8},  {"UTF8", CP_UTF8},  {"KOI8-R", 20866}, {"KOI8-U", 21866},
      {"SHIFT_JIS", 932},  {"GB18030", 54936}, {"BIG5", 950},     {"EUC-KR", 51949},
      {"US-ASCII", 20127}, {"ASCII", 20127},   {"LATIN1", 28591}, {"MACINTOSH", 10000},
  };
  const std::string name = upper(codepage);
  for (const auto& [known, number] : kNamed) {
    if (name == known) return number;
  }
  // ISO-8859-15 becomes 28605; whether the system has that page is tested later.
  if (auto iso = number_after(name, "ISO-8859-"); iso && *iso >= 1 && *iso <= 16) {
    return 28590 + *iso;
  }
  // The empty prefix lets a bare "1252" through.
  for (std::string_view prefix : {"WINDOWS-", "CP", "IBM", ""}) {
    if (auto number = number_after(name, prefix)) return number;
  }
  return std::nullopt;
}

// A UTF-16 unit needs at most 3 bytes of UTF-8, so the caller's limit of 4 units fits in 16. A
// failed conversion gives an empty string.
std::string utf8_of(const wchar_t* wide, int size) {
  char out[16];
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, size, out, sizeof out, nullptr, nullptr);
  return std::string(out, static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

std::string ansi_codepage() { return "CP" + std::to_string(GetACP()); }

std::array<std::optional<std::string>, 256> codepage_characters(const std::string& codepage) {
  const std::optional<UINT> number = codepage_number(codepage);
  CPINFO info{};
  // The test of number comes first because the calls after it dereference it.
  if (!number || !IsValidCodePage(*number) || !GetCPInfo(*number, &info)) {
    throw unknown_codepage(codepage);
  }
  if (info.MaxCharSize != 1) throw not_single_byte(codepage);
  std::array<std::optional<std::string>, 256> characters;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t wide[4];
    // MB_ERR_INVALID_CHARS makes an invalid byte return 0, which leaves its entry nullopt.
    const int size = MultiByteToWideChar(*number, MB_ERR_INVALID_CHARS, &in, 1, wide, 4);
    if (size > 0) characters[byte] = utf8_of(wide, size);
  }
  return characters;
}

}  // namespace tarvelo
