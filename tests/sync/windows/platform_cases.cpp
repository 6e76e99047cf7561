#include "tests/sync/platform_cases.h"

#include <windows.h>

namespace tarvelo::testing {
namespace {

// Asked of the system here, since its words are in the language wine or Windows runs in.
std::string words(DWORD code) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text / sizeof *text, nullptr);
  while (length > 0 &&
         (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ')) {
    --length;
  }
  char utf8[2048];
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8,
                                       sizeof utf8, nullptr, nullptr);
  return std::string(utf8, static_cast<std::size_t>(size));
}

}  // namespace

std::vector<ErrorCase> platform_file_errors(const TempDir& dir) {
  // Windows finds no path below a file, where Linux finds a file that is no folder.
  return {
      {"not a folder", dir.write("plain", "x") / "MFD.txt",
       "Cannot open file \"" + (dir.path() / "plain" / "MFD.txt").string() + "\". " +
           words(ERROR_PATH_NOT_FOUND)},
  };
}

std::string missing_file_words() { return words(ERROR_FILE_NOT_FOUND); }

SystemFailure access_denied() { return {ERROR_ACCESS_DENIED, words(ERROR_ACCESS_DENIED)}; }

std::vector<DecodeCase> platform_codepages() {
  return {
      {"1252", "\xe7", "ç"},
      {"windows-1252", "\x80", "€"},
      {"28605", "\xa4", "€"},
      // The system's ANSI code page reads the letters of the ASCII range as they are.
      {"CP" + std::to_string(GetACP()), "E14", "E14"},
  };
}

std::vector<std::string> platform_multibyte_codepages() { return {"65001", "CP932"}; }

}  // namespace tarvelo::testing
