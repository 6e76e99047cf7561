#include "app/ini_value.h"

#include <optional>

namespace tarvelo {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The text before its comment: a ';' at its start or after a blank.
std::string_view without_comment(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ';' && (i == 0 || blank(text[i - 1]))) return text.substr(0, i);
  }
  return text;
}

// What the double quotes around the whole text hold; nullopt when the text is not so quoted.
std::optional<std::string> between_quotes(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      value += text[++i];
    } else if (c == '"') {
      const std::string_view rest = without_blanks(text.substr(i + 1));
      if (rest.empty() || rest.front() == ';') return value;
      return std::nullopt;
    } else {
      value += c;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string ini_value(std::string_view written) {
  const std::string_view text = without_blanks(written);
  if (std::optional<std::string> quoted = between_quotes(text)) return std::move(*quoted);
  return std::string(without_blanks(without_comment(text)));
}

}  // namespace tarvelo
