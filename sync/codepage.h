// Turns the bytes of a single-byte code page into UTF-8, one character for every byte. The
// table of characters is asked of iconv once, at construction; the decoder holds no handle
// afterwards and may be copied freely.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvelo {

// The code page of MFD.txt when the settings name none.
inline constexpr const char* kDefaultCodepage = "WINDOWS-1252";

class CodepageDecoder {
 public:
  // Throws std::runtime_error when iconv does not know the code page or it is not single-byte.
  explicit CodepageDecoder(const std::string& codepage = kDefaultCodepage);

  // Appends the UTF-8 form of bytes to out. Bytes the code page leaves undefined become the
  // character of the same number, so that every byte stays one column.
  void append_utf8(std::string_view bytes, std::string& out) const;
  std::string to_utf8(std::string_view bytes) const;

 private:
  struct Utf8Character {
    char bytes[4];
    unsigned char size;
  };

  std::array<Utf8Character, 256> table_{};  // UTF-8 of each byte, as iconv converted it
  bool ascii_unchanged_ = false;            // bytes below 128 stand for themselves
};

}  // namespace tarvelo
