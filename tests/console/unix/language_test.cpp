// The language the console speaks on Linux: the locale's LC_MESSAGES as the C library takes it,
// LC_ALL before LC_MESSAGES before LANG, the first that is set and not empty.
#include "console/language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>

namespace tarvelo::testing {
namespace {

// The three variables as a case sets them (none: unset), and as they were put back.
class LocaleVariables {
 public:
  LocaleVariables() {
    for (std::size_t i = 0; i < 3; ++i) {
      if (const char* value = ::getenv(kNames[i])) before_[i] = value;
    }
  }
  ~LocaleVariables() { set(before_); }

  void set(const std::array<std::optional<std::string>, 3>& values) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (values[i]) {
        ::setenv(kNames[i], values[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::array<std::optional<std::string>, 3> before_;
};

TEST(SystemLanguage, IsTheFirstOfLcAllLcMessagesAndLangThatIsSet) {
  const std::nullopt_t unset = std::nullopt;
  const Language en = Language::kEnglish, pt = Language::kPortuguese;
  const struct {
    std::array<std::optional<std::string>, 3> variables;  // LC_ALL, LC_MESSAGES, LANG
    Language language;
  } cases[] = {
      {{unset, unset, "pt_BR.UTF-8"}, pt},  {{unset, unset, "C"}, en},
      {{unset, unset, unset}, en},          {{unset, "pt_BR.UTF-8", "C"}, pt},
      {{unset, "C", "pt_BR.UTF-8"}, en},    {{"C", "pt_BR.UTF-8", "pt_BR.UTF-8"}, en},
      {{"pt_BR.UTF-8", "C", "C"}, pt},      {{"", "", "pt_BR.UTF-8"}, pt},
      {{"", "C.UTF-8", "pt_BR.UTF-8"}, en},
  };
  LocaleVariables variables;
  for (const auto& c : cases) {
    variables.set(c.variables);
    EXPECT_EQ(system_language(), c.language)
        << c.variables[0].value_or("-") << " " << c.variables[1].value_or("-") << " "
        << c.variables[2].value_or("-");
  }
}

}  // namespace
}  // namespace tarvelo::testing
