#include "sync/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "mfd/byte_scan.h"

namespace tarvelo {

namespace {

struct IconvCloser {
  void operator()(iconv_t handle) const noexcept { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle open_converter(const std::string& codepage) {
  // iconv takes the empty name for the locale's own code page, which is not ours to follow.
  if (codepage.empty()) throw std::runtime_error("Unknown code page \"\"");
  iconv_t handle = iconv_open("UTF-8", codepage.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    const int error = errno;
    if (error == EINVAL) throw std::runtime_error("Unknown code page \"" + codepage + "\"");
    throw std::runtime_error("Cannot use code page \"" + codepage +
                             "\": " + std::generic_category().message(error));
  }
  return IconvHandle(handle);
}

std::runtime_error not_single_byte(const std::string& codepage) {
  return std::runtime_error("Code page \"" + codepage +
                            "\" is not a single-byte code page: every byte must be one character");
}

// The UTF-8 form of a code point below 256.
std::string utf8_of_byte(unsigned byte) {
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// What iconv makes of one byte on its own: its UTF-8, or nothing when the code page leaves the
// byte undefined. Throws when the byte only begins a longer sequence.
std::optional<std::string> convert_byte(iconv_t handle, unsigned byte,
                                        const std::string& codepage) {
  char in = static_cast<char>(byte);
  char* in_ptr = &in;
  std::size_t in_left = 1;
  char out[32];
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  iconv(handle, nullptr, nullptr, nullptr, nullptr);  // start from the initial state
  const std::size_t done = iconv(handle, &in_ptr, &in_left, &out_ptr, &out_left);
  if (done == static_cast<std::size_t>(-1)) {
    if (errno == EILSEQ) return std::nullopt;
    throw not_single_byte(codepage);
  }
  // A converter that holds a character back to combine it gives it up here.
  if (iconv(handle, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    throw not_single_byte(codepage);
  }
  return std::string(out, out_ptr);
}

}  // namespace

CodepageDecoder::CodepageDecoder(const std::string& codepage) {
  const IconvHandle handle = open_converter(codepage);
  ascii_unchanged_ = true;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::string utf8 =
        convert_byte(handle.get(), byte, codepage).value_or(utf8_of_byte(byte));
    if (count_code_points(utf8) != 1 || utf8.size() > sizeof table_[byte].bytes) {
      throw not_single_byte(codepage);
    }
    Utf8Character& entry = table_[byte];
    std::memcpy(entry.bytes, utf8.data(), utf8.size());
    entry.size = static_cast<unsigned char>(utf8.size());
    if (byte < 0x80 && !(entry.size == 1 && entry.bytes[0] == static_cast<char>(byte))) {
      ascii_unchanged_ = false;
    }
  }
}

void CodepageDecoder::append_utf8(std::string_view bytes, std::string& out) const {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (ascii_unchanged_) {
      // Runs of ASCII go over as they are.
      const auto end = static_cast<std::size_t>(
          find_non_ascii(bytes.data() + i, bytes.data() + bytes.size()) - bytes.data());
      out.append(bytes.substr(i, end - i));
      i = end;
      if (i == bytes.size()) break;
    }
    const Utf8Character& entry = table_[static_cast<unsigned char>(bytes[i])];
    out.append(entry.bytes, entry.size);
    ++i;
  }
}

std::string CodepageDecoder::to_utf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  append_utf8(bytes, out);
  return out;
}

}  // namespace tarvelo
