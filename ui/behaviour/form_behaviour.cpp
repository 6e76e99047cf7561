#include "ui/behaviour/form_behaviour.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "sync/error_text.h"
#include "sync/sincroniza.h"

namespace tarvelo {
namespace {

// How often a run hands its log lines and the bar's position to the widgets.
constexpr std::chrono::milliseconds kShowEvery{40};
// How often a run or a connect lets the window take its messages: a round costs far more than a
// line (under wine a round trip to its server), and input taken this often feels immediate.
constexpr std::chrono::milliseconds kProcessEvery{10};

// Sets a flag for as long as it lives, however the scope is left.
class Raised {
 public:
  explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& flag_;
};

// The connection's waits for the server let the window take its messages, so that it goes on
// answering (and Windows never calls it not responding) while a server is slow or silent.
ConnectionSettings waiting_with(ConnectionSettings settings, std::function<void()> call) {
  settings.while_waiting.call = std::move(call);
  return settings;
}

}  // namespace

FormBehaviour::FormBehaviour(FormView& view, FormSettings settings, Clock clock)
    : view_(view),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      POSTGRES(
          waiting_with(settings_.settings.connection, [this] { process_pending_messages(); })) {}

void FormBehaviour::controls_created() {
  view_.enable_buttons(true, false);
  show_progress();
}

void FormBehaviour::shown() {
  if (settings_.warnings.empty()) return;
  std::string text;
  for (const std::string& warning : settings_.warnings) {
    if (!text.empty()) text += '\n';
    text += warning;
  }
  settings_.warnings.clear();
  view_.show_message(text);
}

// A click that reaches the window while a connect or a run is under way (inside a dialog or a
// round of pending messages) starts nothing: no run nests inside another, and no connect
// changes the connection under a run.
void FormBehaviour::Button1Click() {
  if (connecting_ || running_) return;
  {
    const Raised connecting(connecting_);
    struct EndBusy {
      FormBehaviour* form;
      ~EndBusy() { form->show_busy(false); }
    } end_busy_on_return{this};
    show_busy(true);
    last_processed_.reset();
    connect();
  }
  close_if_requested();
}

void FormBehaviour::connect() {
  try {
    // A failure of conecta ends the action before its message, leaving Button3 as it was.
    POSTGRES.conecta(view_.server_text(), view_.password_text());
  } catch (const std::exception& failure) {
    show_failure(failure);
    return;
  }
  show_busy(false);
  view_.show_message(POSTGRES.connected() ? "conectado com sucesso" : "Erro na conexao");
  view_.enable_buttons(true, true);
}

void FormBehaviour::Button3Click() {
  if (connecting_ || running_) return;
  running_ = true;
  view_.enable_buttons(false, false);
  show_busy(true);
  last_shown_ = clock_();
  last_processed_.reset();
  struct EndRun {
    FormBehaviour* form;
    ~EndRun() { form->end_run(); }
  } end_run_on_return{this};
  run();
}

void FormBehaviour::run() {
  // The boxes as typed when the run starts: typing during the run does not change it.
  const SyncRequest request{.company_code = view_.empresa_text(),
                            .user_code = view_.usuario_text(),
                            .input_file = settings_.executable_folder / "MFD.txt",
                            .codepage = settings_.settings.codepage,
                            .batch = settings_.settings.batch};
  try {
    sincroniza(*this, POSTGRES, request);
  } catch (const std::exception& failure) {
    // What the run leaves to the caller: the file cannot be counted, the server not reached.
    show_failure(failure);
  }
}

void FormBehaviour::end_run() {
  running_ = false;
  show_pending();
  show_busy(false);
  view_.enable_buttons(true, true);
  close_if_requested();
}

void FormBehaviour::close_if_requested() {
  if (!close_requested_) return;
  close_requested_ = false;
  view_.close_window();
}

bool FormBehaviour::close_requested() {
  if (!running_ && !connecting_) return true;
  // The run or the connect goes on to its end; the window closes when it has returned.
  close_requested_ = true;
  return false;
}

// The view hears only of changes. Every dialog ends it: the operator has the dialog to answer,
// and what an action does after its first dialog is done at once.
void FormBehaviour::show_busy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  view_.show_busy(busy);
}

// Shown here rather than thrown on: neither window's event dispatch is built for exceptions.
void FormBehaviour::show_failure(const std::exception& failure) {
  show_pending();
  show_busy(false);
  view_.show_error(error_box_text(failure));
}

void FormBehaviour::clear_log() {
  pending_log_.clear();
  view_.clear_log();
}

void FormBehaviour::append_log(const std::string& line) {
  pending_log_.push_back(line);
  if (!running_) show_pending();
}

void FormBehaviour::set_progress_maximum(std::int64_t maximum) {
  progress_maximum_ = std::max<std::int64_t>(maximum, 0);
  // Like the platforms' bars, a position beyond the new maximum becomes the maximum.
  progress_position_ = std::clamp<std::int64_t>(progress_position_, 0, progress_maximum_);
  show_progress();
}

void FormBehaviour::set_progress_position(std::int64_t position) {
  progress_position_ = position;
  if (!running_) show_progress();
}

void FormBehaviour::show_progress() {
  view_.show_progress(progress_maximum_,
                      std::clamp<std::int64_t>(progress_position_, 0, progress_maximum_));
}

// Laying out and painting the memo and the bar after every line would cost the run several times
// its own time; handed over in one piece, lines scrolled past are never laid out at all. What the
// widgets show is brought up to date before every dialog and when the run ends.
void FormBehaviour::show_pending() {
  if (!pending_log_.empty()) {
    view_.append_log(pending_log_);
    pending_log_.clear();
  }
  show_progress();
  last_shown_ = clock_();
}

void FormBehaviour::set_count_text(const std::string& text) {
  show_pending();
  view_.set_count_text(text);
}

void FormBehaviour::show_information(const std::string& text) {
  show_pending();
  show_busy(false);
  view_.show_information(text);
}

void FormBehaviour::show_message(const std::string& text) {
  show_pending();
  show_busy(false);
  view_.show_message(text);
}

void FormBehaviour::process_pending_messages() {
  const auto now = clock_();
  if (now - last_shown_ > kShowEvery) show_pending();
  if (last_processed_ && now - *last_processed_ < kProcessEvery) return;
  last_processed_ = now;
  view_.process_pending_messages();
}

void FormBehaviour::show_waiting(const std::optional<DatabasePlace>& other_run) {
  show_pending();
  if (!other_run) {
    view_.show_waiting("");
    return;
  }
  view_.show_waiting("Aguardando o fim de outra sincronização: servidor " + other_run->server +
                     ", porta " + std::to_string(other_run->port) + ", banco " +
                     other_run->database);
}

}  // namespace tarvelo
