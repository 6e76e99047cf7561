#include "console/terminal_text.h"

namespace tarvelo {
namespace {

void append_escaped(unsigned char byte, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      append_escaped(byte, out);
      append_escaped(static_cast<unsigned char>(text[++i]), out);
    } else if ((byte < 32 && byte != '\n') || byte == 127) {
      append_escaped(byte, out);
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tarvelo
