// The window design's rules that each view applies with its own widgets: the focus order, the
// narrowing of a label too wide for its place, and the application title.
#include "ui/behaviour/form_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace tarvelo::design {

void PrintTo(const LabelFont& font, std::ostream* out) {
  *out << font.percent << "% " << font.points << " pt";
}

namespace {

TEST(FormDesign, FocusOrder) {
  std::vector<std::string> names;
  for (const Control& control : focus_order()) names.emplace_back(control.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Memo1", "Button1", "edt_ip", "edt_senha", "Button3",
                                             "edt_usuario", "edt_empresa"}));
}

struct NarrowingCase {
  const char* what;
  int text_width;  // at 100 % and 8 points
  int width;
  int overhang;  // pixels that do not narrow with the font
  LabelFont expected;
};

TEST(FormDesign, LabelNarrowedToItsWidth) {
  // A font whose text width goes with its width and its size, rounded up, and an overhang.
  const std::vector<NarrowingCase> cases = {
      {"a little too wide", 110, 100, 0, {90, 8}},
      {"the first guess too wide", 110, 100, 2, {89, 8}},
      {"at the narrowest", 100, 70, 0, {70, 8}},
      {"narrower than the narrowest: smaller", 100, 69, 0, {70, 7.5}},
      {"half as wide", 200, 100, 0, {70, 5.5}},
      {"one point is the least", 1000, 10, 0, {70, 1}},
  };
  for (const NarrowingCase& c : cases) {
    std::vector<LabelFont> tried;
    const LabelFont font = narrowed_label_font(8, c.text_width, c.width, [&](const LabelFont& f) {
      tried.push_back(f);
      return static_cast<int>(std::ceil(c.text_width * f.percent / 100.0 * f.points / 8)) +
             c.overhang;
    });
    EXPECT_EQ(font, c.expected) << c.what;
    ASSERT_FALSE(tried.empty()) << c.what;
    EXPECT_EQ(tried.back(), c.expected) << c.what << ": the last font measured is the one given";
  }
}

struct TitleCase {
  std::u16string file_name;
  std::u16string title;
};

TEST(FormDesign, ApplicationTitle) {
  const auto ascii_lower = [](std::u16string text) {
    for (char16_t& c : text) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
  };
  const std::vector<TitleCase> cases = {
      {u"TarveloMFD.exe", u"Tarvelomfd"},
      {u"Abc.Def.exe", u"Abc"},
      {u"ABCTOOL", u"Abctool"},
      {u"tarvelo-sync", u"tarvelo-sync"},
      {u"X", u"X"},
      {u".hidden", u""},
      {u"", u""},
  };
  for (const TitleCase& c : cases) {
    EXPECT_EQ(application_title(c.file_name, ascii_lower), c.title)
        << std::string(c.file_name.begin(), c.file_name.end());
  }
}

}  // namespace
}  // namespace tarvelo::design
