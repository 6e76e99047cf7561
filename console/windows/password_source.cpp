#include "console/password_source.h"

#include <windows.h>

#include <iostream>
#include <string_view>

#include "console/windows/utf16.h"

namespace tarvelo {

extern const char kPasswordFileName[] = "%APPDATA%\\postgresql\\pgpass.conf";
extern const Text kProtectPasswordHelp = Text::kOptionProtectPassword;

namespace {

// The console's echo, off while the object lives.
class EchoOff {
 public:
  EchoOff(HANDLE console, DWORD mode) : console_(console), mode_(mode) {
    SetConsoleMode(console_, mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  ~EchoOff() { SetConsoleMode(console_, mode_); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  HANDLE console_;
  DWORD mode_;
};

std::string typed_on(HANDLE console, DWORD mode, std::ostream& out, const std::string& prompt) {
  out << prompt << std::flush;
  std::wstring typed;
  {
    const EchoOff echo_off(console, mode);
    wchar_t units[256];
    DWORD got = 0;
    while (typed.find_first_of(L"\r\n") == std::wstring::npos &&
           ReadConsoleW(console, units, 256, &got, nullptr) && got > 0) {
      typed.append(units, got);
    }
  }
  out << '\n';
  typed.resize(typed.find_first_of(L"\r\n") == std::wstring::npos ? typed.size()
                                                                  : typed.find_first_of(L"\r\n"));
  return utf8_of(typed);
}

// A line of standard input: UTF-8 where it is, else in the console's code page (as cmd's echo
// writes it), else in the ANSI code page.
std::string utf8_of_line(const std::string& line) {
  const int size = static_cast<int>(line.size());
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), size, nullptr, 0) > 0) {
    return line;
  }
  const UINT codepage = GetConsoleCP() != 0 ? GetConsoleCP() : CP_ACP;
  const int wide_size = MultiByteToWideChar(codepage, 0, line.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size > 0 ? wide_size : 0), L'\0');
  MultiByteToWideChar(codepage, 0, line.data(), size, wide.data(), wide_size);
  return utf8_of(wide);
}

}  // namespace

std::string read_password_to_protect(std::ostream& out, const std::string& prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    return typed_on(input, mode, out, prompt);
  }
  std::string line;
  if (!std::getline(std::cin, line) && !std::cin.eof()) {
    throw std::runtime_error("standard input cannot be read");
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line.empty() ? line : utf8_of_line(line);
}

}  // namespace tarvelo
