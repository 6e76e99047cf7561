#include "console/texts.h"

#include <cassert>

#include "console/text_tables.h"

namespace tarvelo {

Language language_of_locale(std::string_view name) {
  const bool portuguese =
      name == "pt" || name.starts_with("pt_") || name.starts_with("pt.") || name.starts_with("pt@");
  return portuguese ? Language::kPortuguese : Language::kEnglish;
}

std::span<const TextEntry> text_table(Language language) {
  return language == Language::kPortuguese ? portuguese_texts() : english_texts();
}

ConsoleTexts::ConsoleTexts(Language language) : language_(language) {
  for (const TextEntry& entry : text_table(language)) {
    texts_[static_cast<std::size_t>(entry.key)] = entry.text;
  }
}

std::string ConsoleTexts::operator()(Text key,
                                     std::initializer_list<std::string_view> values) const {
  const std::string_view text = texts_[static_cast<std::size_t>(key)];
  assert(!text.empty());
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool place = text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' &&
                       text[i + 1] >= '1' && text[i + 1] <= '9';
    const auto value = place ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
    if (value < values.size()) {
      out += values.begin()[value];
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tarvelo
