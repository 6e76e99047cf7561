// The window's decisions, driven through FormBehaviour against a recording view and the private
// server: what reaches the widgets and dialogs, in what order, and what a click or a close
// request inside a run or a dialog does.
#include "ui/behaviour/form_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mfd/decoder.h"
#include "sync/settings.h"
#include "tests/support/mfd_lines.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_server.h"
#include "tests/ui/behaviour/recording_view.h"

namespace tarvelo::testing {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

const std::string kConnected = "message: conectado com sucesso";
const std::string kConcluded = "information: Sincronização concluída !";

std::string coupon_line(const std::string& coo) { return e14_line({.coo = coo}); }

std::string log_of(const std::string& line) { return texto_log(decodifica_cupom(line)); }

class FormBehaviourTest : public ::testing::Test {
 protected:
  // `step`: how far the clock moves each time the behaviour reads it.
  explicit FormBehaviourTest(milliseconds step = milliseconds(0),
                             std::vector<std::string> warnings = {}) {
    view.server = db.server().host;
    view.password = db.server().password;
    FormSettings settings;
    settings.settings.connection = db.settings();
    settings.executable_folder = dir.path();
    settings.warnings = std::move(warnings);
    form = std::make_unique<FormBehaviour>(view, std::move(settings), [this, step] {
      now += step;
      return now;
    });
    form->controls_created();
  }

  // Connected, with company 1 and a file of three coupons; the calls so far forgotten.
  void ready_to_run() {
    for (const char* coo : {"000101", "000102", "000103"}) lines.push_back(coupon_line(coo));
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    dir.write("MFD.txt", file);
    form->Button1Click();
    view.company_code = "1";
    view.calls.clear();
  }

  TestDatabase db;
  TempDir dir;
  RecordingView view;
  std::chrono::steady_clock::time_point now{};
  std::unique_ptr<FormBehaviour> form;
  std::vector<std::string> lines;
};

TEST_F(FormBehaviourTest, ConnectEnablesTheRunOnlyOnceItsMessageIsClosed) {
  EXPECT_EQ(view.calls, Calls{"buttons 1 0"});
  EXPECT_EQ(view.bar_maximum, 100);
  EXPECT_EQ(view.bar_position, 0);

  form->Button1Click();
  EXPECT_EQ(view.calls, (Calls{"buttons 1 0", kConnected, "buttons 1 1"}));
}

TEST_F(FormBehaviourTest, RefusedConnectGoesToTheErrorBoxAndChangesNothing) {
  view.password = "not-the-password";
  form->Button1Click();
  EXPECT_EQ(view.calls,
            (Calls{"buttons 1 0", "error: password authentication failed for user \"postgres\""}));
}

TEST_F(FormBehaviourTest, RunHandsItsLinesOverBeforeItsDialogAndEndsWithBothButtons) {
  ready_to_run();
  form->Button3Click();
  // The clock stands still: the lines reach the memo in one piece, before the count and dialog.
  EXPECT_EQ(view.calls,
            (Calls{"buttons 0 0", "clear",
                   "log " + log_of(lines[0]) + "|" + log_of(lines[1]) + "|" + log_of(lines[2]),
                   "count 3", kConcluded, "buttons 1 1"}));
  EXPECT_EQ(view.bar_maximum, 3);
  EXPECT_EQ(view.bar_position, 3);
}

class EveryFewMilliseconds : public FormBehaviourTest {
 protected:
  EveryFewMilliseconds() : FormBehaviourTest(milliseconds(41)) {}
};

TEST_F(EveryFewMilliseconds, MoreThan40msApartEveryLineIsHandedOverAtOnce) {
  ready_to_run();
  std::vector<std::int64_t> positions;
  // Rounds while a statement waits may come too, before the first line or between lines.
  view.while_processing = [&] {
    if (view.bar_position > 0 && (positions.empty() || positions.back() != view.bar_position)) {
      positions.push_back(view.bar_position);
    }
  };
  form->Button3Click();
  EXPECT_EQ(view.calls,
            (Calls{"buttons 0 0", "clear", "log " + log_of(lines[0]), "log " + log_of(lines[1]),
                   "log " + log_of(lines[2]), "count 3", kConcluded, "buttons 1 1"}));
  EXPECT_EQ(positions, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(FormBehaviourTest, ClicksInsideARunStartNothingAndACloseWaitsForItsEnd) {
  ready_to_run();
  bool close_now = true;
  view.while_processing = [&] {
    form->Button3Click();
    form->Button1Click();
    close_now = form->close_requested();
  };
  form->Button3Click();
  EXPECT_FALSE(close_now);
  EXPECT_EQ(view.calls,
            (Calls{"buttons 0 0", "clear",
                   "log " + log_of(lines[0]) + "|" + log_of(lines[1]) + "|" + log_of(lines[2]),
                   "count 3", kConcluded, "buttons 1 1", "close"}));
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "3");
  EXPECT_TRUE(form->close_requested());
}

TEST_F(FormBehaviourTest, ARunTakesTheWindowsMessagesAtMostEvery10ms) {
  ready_to_run();
  int rounds = 0;
  view.while_processing = [&] { ++rounds; };
  form->Button3Click();
  // The clock stands still: one round, the run's first.
  EXPECT_EQ(rounds, 1);
}

// While the connect waits for a server that never answers, the window takes its messages: a
// click there starts nothing and a close waits for the connect's end, after its error box.
TEST(ConnectWait, ClicksInsideItStartNothingAndACloseWaitsForItsEnd) {
  SilentListener silent;
  RecordingView view;
  view.server = "127.0.0.1";
  view.password = "x";
  FormSettings settings;
  settings.settings.connection.port = silent.port();
  settings.settings.connection.answer_timeout = milliseconds(300);
  FormBehaviour form(view, settings);
  form.controls_created();
  int rounds = 0;
  bool close_now = true;
  view.while_processing = [&] {
    ++rounds;
    form.Button1Click();
    form.Button3Click();
    close_now = form.close_requested();
  };
  form.Button1Click();
  EXPECT_GT(rounds, 0);
  EXPECT_FALSE(close_now);
  EXPECT_EQ(view.calls,
            (Calls{"buttons 1 0",
                   "error: Socket error on read. WSAGetLastError return 10060($274C)", "close"}));
  EXPECT_EQ(silent.accepted(), 1);
  EXPECT_TRUE(form.close_requested());
}

// The busy cursor shows from the click until the action's answer, its first dialog, also after
// clicks inside the action that start nothing; over every dialog and after the action it is the
// usual one.
TEST_F(FormBehaviourTest, TheBusyCursorShowsFromTheClickUntilTheAnswer) {
  SilentListener silent;
  const auto connect_to_silent_server = [&] {
    FormSettings settings;
    settings.settings.connection.port = silent.port();
    settings.settings.connection.answer_timeout = milliseconds(300);
    view.server = "127.0.0.1";
    form = std::make_unique<FormBehaviour>(view, settings);
    form->controls_created();
  };
  const struct {
    std::string name;
    std::function<void()> prepare;
    bool run;  // the click: Button3 (true) or Button1
    std::string first_dialog;
    bool takes_messages;  // before its answer
  } cases[] = {
      {"a connect", [] {}, false, kConnected, false},
      {"a run", [&] { ready_to_run(); }, true, kConcluded, true},
      {"a run without a company",
       [&] {
         ready_to_run();
         view.company_code = "";
       },
       true, "information: Empresa deve ser definida !", false},
      {"a run without its file",
       [&] {
         ready_to_run();
         std::filesystem::remove(dir.path() / "MFD.txt");
       },
       true, "error: Cannot open file", false},
      // Last: the form connects to that server from now on.
      {"a connect to a silent server", connect_to_silent_server, false,
       "error: Socket error on read. WSAGetLastError return 10060($274C)", true},
  };
  for (const auto& c : cases) {
    c.prepare();
    view.calls.clear();
    int busy_rounds = 0, dialogs = 0;
    std::vector<std::string> wrong;
    view.while_processing = [&] {
      if (dialogs > 0) return;
      busy_rounds += view.busy;
      if (!view.busy) wrong.push_back("a round before the answer without it");
      form->Button1Click();
      form->Button3Click();
      if (!view.busy) wrong.push_back("a click inside the action ended it");
    };
    view.while_dialog = [&] {
      ++dialogs;
      if (view.busy) wrong.push_back("over dialog " + view.calls.back());
    };
    if (c.run) {
      form->Button3Click();
    } else {
      form->Button1Click();
    }
    view.while_processing = nullptr;
    view.while_dialog = nullptr;
    if (view.busy) wrong.push_back("after the action");
    EXPECT_EQ(wrong, std::vector<std::string>{}) << c.name;
    const auto first = std::find_if(view.calls.begin(), view.calls.end(), [](const auto& call) {
      return call.starts_with("message") || call.starts_with("information") ||
             call.starts_with("error");
    });
    ASSERT_NE(first, view.calls.end()) << c.name;
    EXPECT_TRUE(first->starts_with(c.first_dialog)) << c.name << ": " << *first;
    if (c.takes_messages) {
      EXPECT_GT(busy_rounds, 0) << c.name;
    }
  }
}

TEST_F(FormBehaviourTest, ClicksInsideTheConnectMessageStartNothing) {
  ready_to_run();
  view.while_dialog = [&] {
    view.while_dialog = nullptr;
    form->Button1Click();
    form->Button3Click();
  };
  form->Button1Click();
  EXPECT_EQ(view.calls, (Calls{kConnected, "buttons 1 1"}));
}

TEST_F(FormBehaviourTest, FailureThatLeavesTheRunGoesToTheErrorBox) {
  form->Button1Click();
  view.calls.clear();
  form->Button3Click();
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_EQ(view.calls[1], "clear");
  const std::string path = (dir.path() / "MFD.txt").string();
  EXPECT_TRUE(view.calls[2].starts_with("error: Cannot open file \"" + path + "\". "))
      << view.calls[2];
  EXPECT_EQ(view.calls[3], "buttons 1 1");
}

class WithWarnings : public FormBehaviourTest {
 protected:
  WithWarnings() : FormBehaviourTest(milliseconds(0), {"first warning", "second warning"}) {}
};

TEST_F(WithWarnings, SettingsWarningsAreShownOnceInOneMessageWhenTheWindowOpens) {
  form->shown();
  form->shown();
  EXPECT_EQ(view.calls, (Calls{"buttons 1 0", "message: first warning\nsecond warning"}));
}

// Both windows say where the run waits in Portuguese, and then that it no longer does.
TEST_F(FormBehaviourTest, AWaitForAnotherRunIsToldInPortuguese) {
  form->host().show_waiting(DatabasePlace{"10.0.0.7", 5433, "SYS_DADOS"});
  form->host().show_waiting(std::nullopt);
  EXPECT_EQ(view.calls,
            (Calls{"buttons 1 0",
                   "waiting Aguardando o fim de outra sincronização: servidor 10.0.0.7, porta "
                   "5433, banco SYS_DADOS",
                   "waiting "}));
}

TEST_F(FormBehaviourTest, NoWarningsNoMessage) {
  form->shown();
  EXPECT_EQ(view.calls, Calls{"buttons 1 0"});
}

}  // namespace
}  // namespace tarvelo::testing
