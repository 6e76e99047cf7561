// One open session with the back-office server, owned from the log-in until the object goes or
// the link breaks. The session's settings (kSessionSettings: its statement time-out, link watch
// and commits) are sent on their own when asked (send_settings), otherwise ahead of the first
// statement in its round trip; when that statement fails, which undoes them, they go again with
// the next. Their answer says whether the session is the program's own or a pooler's (see
// kSessionSettings); until it says its own, the settings go ahead of every transaction, as the
// transaction's alone, and no statement is prepared under a name, since neither would stay with
// this client. Every wait for the server while logging in or for the first answer to the
// settings is bounded by the answer time-out of the settings, the TCP connect only by the
// system's own; the settings' answer comes ahead of the statements behind them, which are waited
// for as long as they take: only a dead link or the server's own statement time-out ends such a
// wait (see LinkWatch), or an interruption.
// While any wait goes on, ConnectionSettings::while_waiting is called every few tens of
// milliseconds.
//
// Failures come as database_error.h says: a statement the server refused as StatementRefused,
// the session staying open; a broken link, an answer not in time or a pipeline cut short as
// LinkLost, the session closed; a log-in that fails as DatabaseError, and settings the server
// refused as StatementRefused, the session closed. An interruption
// (ConnectionSettings::interrupt readable) while sending or logging in cancels what is under way,
// closes the session and throws Interrupted. One while awaiting a statement's answer cancels the
// statement and reads on, no longer watching the interruption, for at most one answer time-out:
// a statement carried out all the same (a batch committed before the cancel reached it) returns
// its results as usual, the descriptor still readable for the caller to see; on any failure, or
// no answer in that time, the session is closed and Interrupted thrown, except that a failure
// with sends still to be received keeps the session (and the wait's bound) for the caller to
// read what those did: they may be carried out all the same. One while sending with sends on
// their way cancels too and sends on. A wait that runs out cancels what is under way first.
//
// The connection moves statements and their results only: what a send is, and what became of
// it, its caller keeps (the back office's Ledger), with the token send_all hands back.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/connection_settings.h"
#include "backoffice/result.h"
#include "backoffice/sockets.h"
#include "backoffice/statements.h"

struct pg_conn;

namespace tarvelo {

class Connection {
 public:
  // Logs in at the first of `addresses` (dotted IPv4) of `server` (its name as given; empty for
  // the local machine) that takes a TCP connection, as the settings say, with `password`.
  // Throws DatabaseError when none does or the log-in fails.
  static std::unique_ptr<Connection> open(const std::string& server,
                                          const std::vector<std::string>& addresses,
                                          const ConnectionSettings& settings,
                                          const std::string& password);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // False once the link has broken or an answer did not come in time; then it stays closed.
  bool is_open() const;

  // Sends the session's settings on their own, unless they have gone already. Throws as
  // execute does, and closes the session when the server refuses them.
  void send_settings();

  // Runs `statement` with `values` as its text parameters, preparing it first when it is one
  // to prepare and this session has not yet. Throws as the header comment says.
  // REQUIRES: values.size() == statement.parameters.size() <= kMaxParameters; nothing on its
  // way (in_flight() == 0), else it throws std::logic_error.
  Result execute(const Statement& statement, std::span<const std::string> values);

  struct Call {
    const Statement& statement;
    std::span<const std::string> values;  // REQUIRES as for execute
  };
  // Runs every call in one round trip (libpq's pipeline mode, one synchronisation point), so
  // that the server runs them as one implicit transaction: when one fails, none has an effect,
  // and the failure is thrown as execute throws it. Returns the calls' results in order.
  // REQUIRES: calls is not empty; nothing on its way, as for execute.
  std::vector<Result> execute_all(std::span<const Call> calls);

  // What reading a send's results back needs, as the protocol has it: which of its commands
  // are a preparation (named) or a statement (empty), and whether the session's settings went
  // ahead of them. Kept by the caller from send_all to receive_all.
  struct Sent {
    std::uint64_t number = 0;  // of the sends on this connection, from 1
    std::vector<std::string_view> preparing;
    bool settings = false;
  };
  // execute_all in halves, so that the next calls can be on their way while the answers of
  // those before are: send_all queues the calls as one transaction of their own, behind those
  // sent before, and receive_all reads the answers of a send, throwing as execute_all throws.
  // A refused transaction leaves those after it to run.
  // REQUIRES for receive_all: `sent` is the oldest send not yet received, else it throws
  // std::logic_error.
  Sent send_all(std::span<const Call> calls);
  std::vector<Result> receive_all(const Sent& sent);
  // How many sends are on their way, their answers not yet received.
  std::size_t in_flight() const { return sent_ - received_; }

  // The server's version as libpq gives it (150004 for 15.4).
  int server_version() const;

  // What the settings' answer said of the session: the program's own, or a pooler's, whose
  // server connections serve other clients between two transactions.
  enum class Session { kUnknown, kOwn, kPooled };
  Session session() const { return session_; }
  // The server process that libpq was told of at the log-in (PQbackendPID), as text: a number
  // of the pooler's own behind one.
  const std::string& told_backend_pid() const { return told_backend_pid_; }
  // Whether the server process libpq was told of can be no server's, a number below 1 or above
  // the largest a system gives (2^22): a pooler's own, as pgbouncer gives each client. The
  // settings' answer tells for certain; this only tells early.
  bool told_of_no_server_process() const { return told_of_no_server_process_; }
  // The words of a server (or pooler) that ended the session with a fatal error, as it gave
  // them; empty when none did.
  const std::string& farewell() const { return farewell_; }

  static constexpr std::size_t kMaxParameters = 16;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Stage { kConnect, kLogIn, kSend, kAnswer };
  struct Finish {
    void operator()(pg_conn* conn) const;
  };

  // Takes a connection that libpq has started; logs nothing in.
  Connection(std::unique_ptr<pg_conn, Finish> started, const ConnectionSettings& settings);
  void log_in();
  // The statement of the session's settings that the server keeps, for the server's version,
  // to be sent with the first statement.
  void set_up_session(const ConnectionSettings& settings);
  // Asks the server, on a connection of its own, to cancel the statement under way; waits for
  // that at most one answer time-out.
  void cancel_statement() noexcept;
  Result execute_unprepared(const Statement& statement, std::span<const std::string> values);
  // Throws std::logic_error when a send is on its way.
  void nothing_in_flight() const;
  template <typename Send>
  Result exchange(Send send);
  void flush();
  Result answer();
  Result next_result();
  // The settings' statement and values, as a call.
  Call settings_call() const;
  // Takes what a successful answer to the settings says of the session.
  void settings_answered(const Result& answer);
  void send_call(const Call& call, std::vector<std::string_view>& preparing);
  // Runs `step` of a pipeline; any failure closes the session, since a pipeline cut short leaves
  // it in no state to trust, and is thrown as LinkLost (or Interrupted).
  template <typename Step>
  void in_pipeline(Step step);
  // The answer to the settings sent ahead of a pipeline's calls, a failed one when the server
  // refused them.
  Result settings_answer();
  std::vector<Result> pipeline_answers(const std::vector<std::string_view>& preparing,
                                       Result& failure);
  // Waits for the socket as the stage allows; throws on a time-out or an interruption, except for
  // one while awaiting an answer, which cancels the statement and starts cancelled_until_.
  void wait(int socket, Direction direction, Stage stage);
  // wait_for_socket, calling while_waiting_ between slices of the wait when there is one.
  Waited wait_for(int socket, Direction direction, std::optional<std::chrono::milliseconds> timeout,
                  int interrupt);
  // Closes the session and throws Interrupted.
  [[noreturn]] void end_interrupted();
  [[noreturn]] void time_out(Stage stage);
  // The one place where what libpq reports becomes a DatabaseError: returns `result` when the
  // step succeeded, otherwise throws, closing the session when the link is gone; after an
  // interruption every failure closes it and throws Interrupted.
  Result settle(Stage stage, Result result);

  // The session's settings, until they stand for the session.
  struct SetUp {
    const Statement* statement;
    std::array<std::string, std::size(kSessionSettingValues)> values;
  };

  std::unique_ptr<pg_conn, Finish> conn_;
  std::optional<SetUp> set_up_;
  Session session_ = Session::kUnknown;
  std::string told_backend_pid_;
  bool told_of_no_server_process_ = false;
  std::string farewell_;
  // While the settings' answer is awaited with statements behind it: an interruption then comes
  // as one during those statements.
  bool statements_follow_settings_ = false;
  std::optional<std::chrono::milliseconds> answer_timeout_;  // none once set up
  std::chrono::milliseconds cancel_wait_;
  // Whether the session has a statement_timeout, so that a statement the server cancelled
  // without our asking met it.
  bool statement_bound_;
  int interrupt_;  // -1: none
  std::function<void()> while_waiting_;
  // Set by an interruption while awaiting an answer, once the cancel went: until then the
  // statement's answer is still read. Cleared when the statement is done.
  std::optional<Clock::time_point> cancelled_until_;
  std::set<std::string, std::less<>> prepared_;  // looked up by the name itself, no copy
  // The sends so far and those received, and of those on their way how many carry the
  // session's settings.
  std::uint64_t sent_ = 0;
  std::uint64_t received_ = 0;
  std::size_t settings_in_flight_ = 0;
};

}  // namespace tarvelo
