// console_keys FILE: after a second, types the UTF-8 text of FILE and Enter into the console it
// runs in, as keys on the keyboard would, for the program that reads the console meanwhile.
// scripts/wine-console-shop.sh types a password with it.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/windows/utf16.h"

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const HANDLE console =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return 1;
  Sleep(1000);
  std::vector<INPUT_RECORD> keys;
  const auto press = [&keys](wchar_t character, WORD key) {
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = down;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.wVirtualKeyCode = key;
      record.Event.KeyEvent.uChar.UnicodeChar = character;
      keys.push_back(record);
    }
  };
  for (const wchar_t character : tarvelo::utf16_of(text)) press(character, 0);
  press(L'\r', VK_RETURN);
  DWORD written = 0;
  const bool typed =
      WriteConsoleInputW(console, keys.data(), static_cast<DWORD>(keys.size()), &written) &&
      written == keys.size();
  CloseHandle(console);
  return typed ? 0 : 1;
}
