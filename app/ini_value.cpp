/*
 * Turns what is written after a key's '=' into its value in two passes: the comment is cut off
 * first, then one walk over the rest resolves quotes and escapes and gathers the parts between
 * commas. Each finished part loses its unprotected trailing blanks, then its '@' marking, and the
 * parts are joined by bare commas. Both passes must treat backslashes and quotes alike, or a ';'
 * inside quotes could cut the value short.
 */
#include "app/ini_value.h"

#include <cstdint>
#include <vector>

namespace tarvelo {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A 16-bit code needs at most three bytes: 0xe7 becomes c3 a7, 0x20ac becomes e2 82 ac.
void append_utf8(std::uint16_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// The written text up to a ';' outside quotes, where its comment begins.
std::string_view without_comment(std::string_view written) {
  bool quoted = false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\\') {
      // The escaped character is stepped over, so \" opens no quote and \; begins no comment.
      ++i;
    } else if (written[i] == '"') {
      quoted = !quoted;
    } else if (written[i] == ';' && !quoted) {
      return written.substr(0, i);
    }
  }
  return written;
}

// The escape after a backslash at text[i - 1]; moves i past it.
void unescape(std::string_view text, std::size_t& i, std::string& out) {
  static constexpr char kSimple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                        {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                        {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
  const char c = text[i++];
  for (const auto& simple : kSimple) {
    if (c == simple[0]) {
      out += simple[1];
      return;
    }
  }
  // All the digits that follow are taken and the low 16 bits kept: \x41 gives 'A', but \x41b is
  // the one code 0x41b.
  std::uint16_t code = 0;
  if (c == 'x' && i < text.size() && hex_digit(text[i]) >= 0) {
    while (i < text.size() && hex_digit(text[i]) >= 0) code = code * 16 + hex_digit(text[i++]);
  } else if (c >= '0' && c <= '7') {
    code = c - '0';
    while (i < text.size() && text[i] >= '0' && text[i] <= '7') code = code * 8 + (text[i++] - '0');
  } else {
    return;  // an escaped character of no meaning is dropped
  }
  append_utf8(code, out);
}

// A part that begins with '@' names a type; only these two stand for text.
std::string plain(std::string part) {
  if (part.starts_with("@@")) return part.substr(1);
  constexpr std::string_view kBytes = "@ByteArray(";
  // kBytes ends in '(', so a part that passes both tests has at least 12 characters and the length
  // below cannot wrap under 0.
  if (part.starts_with(kBytes) && part.ends_with(')')) {
    return part.substr(kBytes.size(), part.size() - kBytes.size() - 1);
  }
  return part;
}

}  // namespace

// For example, a , "b, c" ; note gives a,b, c: the blank before the first comma goes, while the
// quoted comma and blank stay.
std::string ini_value(std::string_view written) {
  const std::string_view text = without_comment(written);
  std::vector<std::string> parts;
  std::string part;
  bool in_quotes = false;
  bool quoted = false;   // the part held a quote: its trailing blanks stay
  std::size_t keep = 0;  // trailing blanks before this position are the part's own
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && blank(text[i])) ++i;
  };
  auto chop_blanks = [&] {
    while (!quoted && part.size() > keep && blank(part.back())) part.pop_back();
  };
  skip_blanks();
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      if (++i >= text.size()) break;
      unescape(text, i, part);
      // A blank made by an escape belongs to the value; chop_blanks stops here.
      keep = part.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      in_quotes = !in_quotes;
      // chop_blanks leaves a quoted part alone, so blanks after the closing quote must be skipped
      // here.
      if (!in_quotes) skip_blanks();
    } else if (c == ',' && !in_quotes) {
      chop_blanks();
      parts.push_back(plain(std::move(part)));
      part.clear();
      quoted = false;
      keep = 0;
      ++i;
      skip_blanks();
    } else {
      part += c;
      ++i;
    }
  }
  chop_blanks();
  // The last part is pushed even when empty, so parts.front() exists for an empty text too.
  parts.push_back(plain(std::move(part)));
  std::string value = std::move(parts.front());
  for (std::size_t p = 1; p < parts.size(); ++p) value += ',' + parts[p];
  return value;
}

}  // namespace tarvelo
