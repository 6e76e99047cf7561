#include "backoffice/number.h"

#include "backoffice/database_error.h"

namespace tarvelo {
namespace {

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (!is_digit(c)) return false;
  }
  return !text.empty();
}

// The value as a message can carry it: a control byte (a NUL would end the message for every
// caller that reads it as a C string) is written as \xNN.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> canonical_number(std::string_view text) {
  text = trimmed(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);

  const auto point = text.find('.');
  std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (!all_digits(whole)) return std::nullopt;
  if (point != std::string_view::npos && !all_digits(fraction)) return std::nullopt;

  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string_view::npos;

  // The whole part without its leading zeros runs on to the end of the text.
  const std::string_view digits = text.substr(static_cast<std::size_t>(whole.data() - text.data()));
  if (!negative || zero) return std::string(digits);
  std::string canonical;
  canonical.reserve(digits.size() + 1);
  canonical += '-';
  canonical += digits;
  return canonical;
}

std::string number_parameter(std::string_view text, std::string_view column) {
  auto canonical = canonical_number(text);
  if (!canonical) {
    throw StatementRefused(
        "\"" + printable(text) + "\" is not a valid number for " + std::string(column),
        kInvalidTextRepresentation);
  }
  return *std::move(canonical);
}

std::optional<std::string_view> whole_number(std::string_view canonical) {
  const auto point = canonical.find('.');
  if (point != std::string_view::npos &&
      canonical.find_first_not_of('0', point + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return canonical.substr(0, point);
}

std::string whole_number_parameter(std::string_view canonical, std::string_view column) {
  const auto whole = whole_number(canonical);
  if (!whole) {
    // The server's word for a fraction given to an integer column.
    throw StatementRefused(
        "\"" + std::string(canonical) + "\" is not a whole number for " + std::string(column),
        kInvalidTextRepresentation);
  }
  return std::string(*whole);
}

const std::string& text_parameter(const std::string& text, std::string_view column) {
  if (text.find('\0') != std::string::npos) {
    // The server's word for a NUL byte in a text.
    throw StatementRefused("\"" + printable(text) + "\" is not a valid text for " +
                               std::string(column) + ": it holds a NUL byte",
                           kCharacterNotInRepertoire);
  }
  return text;
}

}  // namespace tarvelo
