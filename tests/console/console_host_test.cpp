#include "console/console_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "console/progress_bar.h"

namespace tarvelo::testing {
namespace {

using std::chrono::duration;

TEST(ProgressText, ShowsLinesRateAndTimeLeft) {
  struct Case {
    Language language;
    std::int64_t position, maximum;
    double seconds;
    std::string text;
  };
  const Language en = Language::kEnglish, pt = Language::kPortuguese;
  const std::vector<Case> cases = {
      {en, 0, 100, 0, "[------------------------------] 0/100 lines  0 lines/s  -:-- left"},
      {en, 50, 100, 2, "[###############---------------] 50/100 lines  25 lines/s  0:02 left"},
      {en, 1000, 400000, 1,
       "[------------------------------] 1000/400000 lines  1000 lines/s  6:39 left"},
      {en, 1, 7200, 1, "[------------------------------] 1/7200 lines  1 lines/s  1:59:59 left"},
      {en, 100, 100, 4, "[##############################] 100/100 lines  25 lines/s  0:00 left"},
      {en, 120, 100, 4, "[##############################] 120/100 lines  30 lines/s  0:00 left"},
      {en, 0, 0, 0, "[##############################] 0/0 lines  0 lines/s  0:00 left"},
      {pt, 50, 100, 2, "[###############---------------] 50/100 linhas  25 linhas/s  faltam 0:02"},
      {pt, 0, 100, 0, "[------------------------------] 0/100 linhas  0 linhas/s  faltam -:--"},
  };
  for (const Case& c : cases) {
    const ConsoleTexts texts(c.language);
    EXPECT_EQ(progress_text(c.position, c.maximum, duration<double>(c.seconds), texts), c.text)
        << c.position << "/" << c.maximum;
  }
}

struct Console {
  std::ostringstream out, err;
  const ConsoleTexts texts{Language::kEnglish};
  ConsoleHost host;

  explicit Console(bool terminal) : host(ConsoleStreams{out, err, terminal, false}, texts) {}

  void run_of_two_lines() {
    host.clear_log();
    host.set_progress_maximum(2);
    host.append_log("serie: A");
    host.set_progress_position(1);
    host.process_pending_messages();
    host.append_log("serie: B");
    host.set_progress_position(2);
    host.set_count_text("1");
    host.show_information("Sincronização concluída !");
  }
};

TEST(ConsoleHost, LogLinesAloneGoToStandardOutput) {
  Console console(false);
  console.run_of_two_lines();
  // The count and the closing message go to standard error, so redirected output holds log lines
  // and nothing else.
  EXPECT_EQ(console.out.str(), "serie: A\nserie: B\n");
  EXPECT_EQ(console.err.str(), "Qt.Cupons Inseridos: 1\nSincronização concluída !\n");
}

TEST(ConsoleHost, BarOnATerminalEndsItsLineBeforeTheMessages) {
  Console console(true);
  console.run_of_two_lines();
  // The bar is drawn on standard error, so a terminal does not change standard output.
  EXPECT_EQ(console.out.str(), "serie: A\nserie: B\n");
  const std::string err = console.err.str();
  // The first line draws at once; the second comes within a tenth of a second, so only the
  // closing frame shows it.
  EXPECT_TRUE(err.starts_with("\r\x1b[K[###############---------------] 1/2 lines")) << err;
  EXPECT_NE(err.find("\r\x1b[K[##############################] 2/2 lines"), std::string::npos)
      << err;
  EXPECT_TRUE(err.ends_with(" left\nQt.Cupons Inseridos: 1\nSincronização concluída !\n")) << err;
}

}  // namespace
}  // namespace tarvelo::testing
