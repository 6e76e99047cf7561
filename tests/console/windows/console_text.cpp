// console_text FILE: writes the text of the console it runs in, from its first line to the
// cursor's, into FILE as UTF-8, each line without its trailing blanks. scripts/wine-console-shop.sh
// reads with it what a run left in a console.
#include <windows.h>

#include <cstdio>
#include <string>

#include "console/windows/utf16.h"

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) return 2;
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &screen)) return 1;
  std::string text;
  std::wstring line(static_cast<std::size_t>(screen.dwSize.X), L' ');
  for (SHORT y = 0; y <= screen.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, line.data(), static_cast<DWORD>(line.size()), {0, y},
                                &read);
    std::wstring_view cells(line.data(), read);
    cells = cells.substr(0, cells.find_last_not_of(L' ') + 1);
    text += tarvelo::utf8_of(cells) + '\n';
  }
  CloseHandle(console);
  FILE* file = _wfopen(argv[1], L"wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
