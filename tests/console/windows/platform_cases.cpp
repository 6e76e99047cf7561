#include "tests/console/platform_cases.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console/windows/utf16.h"

namespace tarvelo::testing {

std::vector<NotTerminal> not_terminals(const std::string& file) {
  int ends[2] = {-1, -1};
  if (::_pipe(ends, 4096, _O_BINARY) != 0) return {};
  return {
      {"file", ::_wopen(utf16_of(file).c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, 0600)},
      {"pipe's reading end", ends[0]},
      {"pipe's writing end", ends[1]},
      // A character device to the C runtime, as a console is.
      {"NUL", ::_wopen(L"NUL", _O_WRONLY | _O_BINARY)},
  };
}

void close_descriptor(int fd) { ::_close(fd); }

// Asked of the system here, since its words are in the language wine or Windows runs in.
std::string missing_folder_words() {
  wchar_t words[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     ERROR_PATH_NOT_FOUND, 0, words, sizeof words / sizeof *words, nullptr);
  std::wstring text(words, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return utf8_of(text);
}

}  // namespace tarvelo::testing
