// The console's texts: each language's table holds every key once, with a text, and the same
// places for values as the other's; the locale names that mean Portuguese.
#include "console/texts.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

const Language kLanguages[] = {Language::kEnglish, Language::kPortuguese};

const char* name_of(Language language) {
  return language == Language::kPortuguese ? "Portuguese" : "English";
}

// The places {1} to {9} a text has, each once however often it stands.
std::set<char> places_of(std::string_view text) {
  std::set<char> places;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '1' && text[i + 1] <= '9') {
      places.insert(text[i + 1]);
    }
  }
  return places;
}

TEST(ConsoleTexts, EveryKeyHasOneTextInEachLanguageWithTheSamePlaces) {
  std::array<std::array<std::vector<std::string_view>, kTextCount>, 2> found;
  for (std::size_t l = 0; l < 2; ++l) {
    for (const TextEntry& entry : text_table(kLanguages[l])) {
      ASSERT_LT(static_cast<std::size_t>(entry.key), kTextCount) << name_of(kLanguages[l]);
      found[l][static_cast<std::size_t>(entry.key)].push_back(entry.text);
    }
  }
  for (std::size_t key = 0; key < kTextCount; ++key) {
    for (std::size_t l = 0; l < 2; ++l) {
      ASSERT_EQ(found[l][key].size(), 1u) << name_of(kLanguages[l]) << ": key " << key;
      EXPECT_NE(found[l][key][0], "") << name_of(kLanguages[l]) << ": key " << key;
    }
    EXPECT_EQ(places_of(found[0][key][0]), places_of(found[1][key][0]))
        << "key " << key << ": \"" << found[0][key][0] << "\" and \"" << found[1][key][0] << "\"";
  }
}

TEST(ConsoleTexts, PutsTheValuesInTheirPlaces) {
  const ConsoleTexts english(Language::kEnglish);
  const ConsoleTexts portuguese(Language::kPortuguese);
  EXPECT_EQ(english(Text::kWaiting, {"far", "5432", "SYS_DADOS"}),
            "Waiting for another run on server far port 5432, database SYS_DADOS to end");
  EXPECT_EQ(portuguese(Text::kWaiting, {"far", "5432", "SYS_DADOS"}),
            "Aguardando o fim de outra sincronização: servidor far, porta 5432, banco SYS_DADOS");
  // A value that looks like a place stays as it is.
  EXPECT_EQ(english(Text::kInvalidPort, {"{2}"}), "invalid port \"{2}\"");
  EXPECT_EQ(english(Text::kEmpresaRequired), "--empresa is required");
}

TEST(Language, OfALocaleName) {
  const struct {
    const char* name;
    Language language;
  } cases[] = {
      {"pt_BR.UTF-8", Language::kPortuguese},
      {"pt_BR", Language::kPortuguese},
      {"pt_PT.ISO-8859-1", Language::kPortuguese},
      {"pt", Language::kPortuguese},
      {"pt.UTF-8", Language::kPortuguese},
      {"pt_BR@euro", Language::kPortuguese},
      {"C", Language::kEnglish},
      {"C.UTF-8", Language::kEnglish},
      {"POSIX", Language::kEnglish},
      {"en_US.UTF-8", Language::kEnglish},
      {"es_ES.UTF-8", Language::kEnglish},
      {"ptx", Language::kEnglish},
      {"", Language::kEnglish},
  };
  for (const auto& c : cases) EXPECT_EQ(language_of_locale(c.name), c.language) << c.name;
}

}  // namespace
}  // namespace tarvelo::testing
