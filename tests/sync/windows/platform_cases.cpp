#include "tests/sync/platform_cases.h"

#include <windows.h>

namespace tarvelo::testing {

std::vector<ErrorCase> platform_file_errors(const TempDir& dir) {
  // Windows finds no path below a file, where Linux finds a file that is no folder.
  return {
      {"not a folder", dir.write("plain", "x") / "MFD.txt",
       "Cannot open file \"" + (dir.path() / "plain" / "MFD.txt").string() +
           "\". No such file or directory"},
  };
}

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
