// Turns the bytes of a single-byte code page into UTF-8, one character for every byte. The
// table of characters is asked of the system once, at construction; the decoder holds no handle
// afterwards and may be copied freely.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sync/codepage_system.h"

namespace tarvelo {

class CodepageDecoder {
 public:
  // Throws std::runtime_error when the system does not know the code page or it is not
  // single-byte.
  explicit CodepageDecoder(const std::string& codepage = ansi_codepage());

  // Appends the UTF-8 form of bytes to out. Bytes the code page leaves undefined become the
  // character of the same number, so that every byte stays one column.
  void append_utf8(std::string_view bytes, std::string& out) const;
  std::string to_utf8(std::string_view bytes) const;

 private:
  struct Utf8Character {
    char bytes[4];
    unsigned char size;
  };

  std::array<Utf8Character, 256> table_{};  // UTF-8 of each byte, as the system converted it
  bool ascii_unchanged_ = false;            // bytes below 128 stand for themselves
};

}  // namespace tarvelo
