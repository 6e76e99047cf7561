// A stream buffer that hands what is written to it, UTF-8, on as UTF-16: to `write`, a console's
// WriteConsoleW in the program. A character whose bytes come in two writes is kept until its last
// byte comes; each hand-over holds whole characters only, and at most kMostUnits UTF-16 units,
// since consoles before Windows 8 refuse one much larger. `write` says whether it took the text;
// once it has not, the stream is bad.
#pragma once

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace tarvelo {

class Utf16Buffer : public std::streambuf {
 public:
  using Writer = std::function<bool(std::wstring_view)>;
  static constexpr std::size_t kMostUnits = 8192;

  explicit Utf16Buffer(Writer write) : write_(std::move(write)) {}
  // Hands over what is left, a character cut short included.
  ~Utf16Buffer() override;
  Utf16Buffer(const Utf16Buffer&) = delete;
  Utf16Buffer& operator=(const Utf16Buffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override;

 private:
  // Hands over the pending bytes up to the last whole character, or all of them.
  bool hand_over(bool all);

  Writer write_;
  std::string pending_;  // UTF-8 not yet handed over
};

}  // namespace tarvelo
