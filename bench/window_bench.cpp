// One synchronisation run through the real window: Form1 shown (on whatever platform Qt is
// given, offscreen for benchmarks), the server, password and company typed into its boxes, the
// connect action, then the run action over MFD.txt in the given folder. Every dialog is closed
// at once. Prints how long the connect action and the run took.
//
//   bench_window --folder DIR --server HOST --password PW --port N --database NAME
//                [--empresa E] [--hide NAME,...] [--unshown] [--no-undo] [--paint-ms N [--whole]
//                [--batch]]
// To find out where the window's time goes: --hide hides controls (by object name), --unshown
// leaves the whole window unshown, --no-undo turns off the memo's undo history, --paint-ms N
// lets the memo (--whole: the whole window) repaint at most every N ms while messages are
// still processed after every line, and --batch with it hands the log lines to the memo in
// one piece at those moments (and before every dialog).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/settings.h"
#include "ui/UPrincipal.h"
#include "ui/dialogs.h"

namespace {

// Closes every dialog as soon as it opens, remembering the last text of each kind.
class ClosingDialogs : public tarvelo::Dialogs {
 public:
  void message(const QString& text) override { last_message = text; }
  void information(const QString& text) override { last_information = text; }
  void error(const QString& text) override { last_error = text; }

  QString last_message, last_information, last_error;
};

// How the window is changed to find out where its time goes; all off by default.
struct Trial {
  int paint_ms = 0;    // repaint at most every paint_ms while messages are processed
  bool whole = false;  // ... the whole window rather than the memo alone
  bool batch = false;  // hand the memo its lines in one piece at those moments
};

struct Arguments {
  std::string folder, company_code = "1";
  tarvelo::Settings settings;  // the defaults, with the server's options in their place
  QStringList hidden;
  bool shown = true;
  bool undo = true;
  Trial trial;
};

// Form1, changed as the trial says; with no trial it is Form1 as it stands.
class TrialForm : public tarvelo::TForm1 {
 public:
  TrialForm(tarvelo::FormSettings form, tarvelo::Dialogs& dialogs, Trial trial)
      : TForm1(std::move(form), dialogs), trial_(trial) {}

  void run() {
    if (trial_.paint_ms > 0) painted()->setUpdatesEnabled(false);
    Button3Click();
    flush();
    painted()->setUpdatesEnabled(true);
  }

  void append_log(const std::vector<std::string>& lines) override {
    if (!trial_.batch) return TForm1::append_log(lines);
    for (const std::string& line : lines) {
      if (!pending_.empty()) pending_ += '\n';
      pending_ += line;
    }
  }
  void show_information(const std::string& text) override {
    flush();
    TForm1::show_information(text);
  }
  void show_message(const std::string& text) override {
    flush();
    TForm1::show_message(text);
  }

  void process_pending_messages() override {
    const auto now = std::chrono::steady_clock::now();
    if (trial_.paint_ms == 0 || now - last_paint_ < std::chrono::milliseconds(trial_.paint_ms)) {
      TForm1::process_pending_messages();
      return;
    }
    last_paint_ = now;
    flush();
    painted()->setUpdatesEnabled(true);
    TForm1::process_pending_messages();
    painted()->setUpdatesEnabled(false);
  }

 private:
  QWidget* painted() {
    return trial_.whole ? static_cast<QWidget*>(this) : findChild<QPlainTextEdit*>("Memo1");
  }
  void flush() {
    if (pending_.empty()) return;
    TForm1::append_log({pending_});
    pending_.clear();
  }

  Trial trial_;
  std::string pending_;
  std::chrono::steady_clock::time_point last_paint_{};
};

Arguments parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--unshown") {
      args.shown = false;
    } else if (name == "--no-undo") {
      args.undo = false;
    } else if (name == "--whole") {
      args.trial.whole = true;
    } else if (name == "--batch") {
      args.trial.batch = true;
    } else if (i + 1 >= argc) {
      throw std::invalid_argument("missing value after " + std::string(name));
    } else {
      const std::string value = argv[++i];
      if (name == "--folder")
        args.folder = value;
      else if (name == "--server")
        args.settings.server = value;
      else if (name == "--password")
        args.settings.password = value;
      else if (name == "--port")
        args.settings.connection.port = std::stoi(value);
      else if (name == "--database")
        args.settings.connection.database = value;
      else if (name == "--empresa")
        args.company_code = value;
      else if (name == "--paint-ms")
        args.trial.paint_ms = std::stoi(value);
      else if (name == "--hide")
        args.hidden = QString::fromStdString(value).split(',');
      else
        throw std::invalid_argument("unknown option " + std::string(name));
    }
  }
  if (args.folder.empty()) throw std::invalid_argument("--folder is needed");
  return args;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  try {
    const Arguments args = parse(argc, argv);
    ClosingDialogs dialogs;
    TrialForm form(tarvelo::FormSettings{args.settings, args.folder, {}}, dialogs, args.trial);
    form.findChild<QPlainTextEdit*>("Memo1")->setUndoRedoEnabled(args.undo);
    for (const QString& name : args.hidden) {
      if (auto* control = form.findChild<QWidget*>(name)) control->hide();
    }
    if (args.shown) form.show();
    QApplication::processEvents();
    form.findChild<QLineEdit*>("edt_empresa")->setText(QString::fromStdString(args.company_code));

    const auto connecting = std::chrono::steady_clock::now();
    form.Button1Click();
    const double connect_seconds = seconds_since(connecting);
    const auto running = std::chrono::steady_clock::now();
    form.run();
    const double run_seconds = seconds_since(running);

    const QString count = form.findChild<QLabel*>("LCupons")->text().trimmed();
    // A block of the memo holds several lines.
    const auto memo_lines =
        form.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split(QLatin1Char('\n')).size();
    std::printf(
        "connect_seconds=%.4f run_seconds=%.4f inserted=%s memo_lines=%lld outcome=\"%s\"\n",
        connect_seconds, run_seconds, qPrintable(count), static_cast<long long>(memo_lines),
        qPrintable(dialogs.last_information));
    return dialogs.last_information == QStringLiteral("Sincronização concluída !") ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_window: %s\n", error.what());
    return 1;
  }
}
