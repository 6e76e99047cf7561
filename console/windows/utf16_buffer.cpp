#include "console/windows/utf16_buffer.h"

#include "console/windows/utf16.h"

namespace tarvelo {
namespace {

// Bytes gathered before they are handed over unasked, so that a long log is not kept whole.
constexpr std::size_t kGathered = 16 * 1024;

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// How many bytes of `bytes` end in a whole character: a last sequence short of its length is
// left out.
std::size_t whole_characters(std::string_view bytes) {
  // A sequence is at most four bytes, so its lead byte is among the last four.
  for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

}  // namespace

Utf16Buffer::~Utf16Buffer() { hand_over(true); }

Utf16Buffer::int_type Utf16Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= kGathered && !hand_over(false)) return traits_type::eof();
  return c;
}

std::streamsize Utf16Buffer::xsputn(const char* text, std::streamsize size) {
  pending_.append(text, static_cast<std::size_t>(size));
  if (pending_.size() >= kGathered && !hand_over(false)) return 0;
  return size;
}

int Utf16Buffer::sync() { return hand_over(false) ? 0 : -1; }

bool Utf16Buffer::hand_over(bool all) {
  const std::size_t whole = all ? pending_.size() : whole_characters(pending_);
  const std::wstring text = utf16_of(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    std::size_t units = std::min(rest.size(), kMostUnits);
    // A surrogate pair goes in one piece.
    if (units < rest.size() && is_high_surrogate(rest[units - 1])) --units;
    if (!write_(rest.substr(0, units))) return false;
    rest.remove_prefix(units);
  }
  return true;
}

}  // namespace tarvelo
