#include "sync/codepage_system.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <type_traits>

namespace tarvelo {
namespace {

struct IconvCloser {
  void operator()(iconv_t handle) const noexcept { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle open_converter(const std::string& codepage) {
  // iconv takes the empty name for the locale's own code page, which is not ours to follow.
  if (codepage.empty()) throw unknown_codepage(codepage);
  iconv_t handle = iconv_open("UTF-8", codepage.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    const int error = errno;
    if (error == EINVAL) throw unknown_codepage(codepage);
    throw std::runtime_error("Cannot use code page \"" + codepage +
                             "\": " + std::generic_category().message(error));
  }
  return IconvHandle(handle);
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

std::string ansi_codepage() { return "WINDOWS-1252"; }

std::array<std::optional<std::string>, 256> codepage_characters(const std::string& codepage) {
  const IconvHandle handle = open_converter(codepage);
  std::array<std::optional<std::string>, 256> characters;
  for (unsigned byte = 0; byte < 256; ++byte) {
    characters[byte] = convert_byte(handle.get(), byte, codepage);
  }
  return characters;
}

}  // namespace tarvelo
