#include "backoffice/connection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "backoffice/database_error.h"
#include "backoffice/interrupted.h"
#include "backoffice/libpq_text.h"
#include "backoffice/server_address.h"
#include "backoffice/socket_error.h"
#include "backoffice/sockets.h"

namespace tarvelo {
namespace {

// A TCP connect that failed: another address of the same server may still take one.
class TcpConnectFailure : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

void ignore_notice(void*, const char*) {}

// How long a wait goes on between two calls of ConnectionSettings::while_waiting: a window that
// takes its messages this often answers as if nothing waited.
constexpr std::chrono::milliseconds kWaitSlice{20};

// The SQLSTATE of a failed result; a server that gave none (no PostgreSQL does) gets
// internal_error's.
std::string_view sqlstate_of(const PGresult* result) {
  const char* sqlstate = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  if (sqlstate == nullptr || std::string_view(sqlstate).size() != 5) return "XX000";
  return sqlstate;
}

// The server's message, with its hint after it when it gave one ("out of shared memory. You
// might need to increase max_locks_per_transaction."). The server's messages end in no full
// stop and its hints in one, so the message gets its own before the hint; the window's boxes
// then add none after the hint.
std::string message_of(const PGresult* result, const char* primary) {
  std::string message = primary;
  const char* hint = PQresultErrorField(result, PG_DIAG_MESSAGE_HINT);
  if (hint == nullptr || *hint == '\0') return message;
  if (!message.empty() && std::string_view(".!?").find(message.back()) == std::string_view::npos) {
    message += '.';
  }
  return message + " " + hint;
}

pg_conn* start_connect(const std::string& server, const std::string& address,
                       const ConnectionSettings& settings, const std::string& password) {
  const std::string port = std::to_string(settings.port);
  // The name is what a server's certificate and the lines of ~/.pgpass are matched against;
  // the address is where libpq connects, without resolving the name again.
  const std::string host = host_name(server);
  const LinkWatch& link = settings.link;
  const std::string idle = std::to_string(link.keepalives_idle_s);
  const std::string interval = std::to_string(link.keepalives_interval_s);
  const std::string count = std::to_string(link.keepalives_count);
  const std::string user_timeout = std::to_string(link.tcp_user_timeout_ms);
  // Our texts are UTF-8; without client_encoding the server would read them in its own.
  // libpq takes an empty value as none given, so its own defaults and variables stand.
  const char* const keys[] = {"host",
                              "hostaddr",
                              "port",
                              "dbname",
                              "user",
                              "password",
                              "client_encoding",
                              "sslmode",
                              "sslrootcert",
                              "keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              nullptr};
  const char* const values[] = {host.c_str(),
                                address.c_str(),
                                port.c_str(),
                                settings.database.c_str(),
                                settings.user.c_str(),
                                password.c_str(),
                                "UTF8",
                                settings.sslmode.c_str(),
                                settings.sslrootcert.c_str(),
                                "1",
                                idle.c_str(),
                                interval.c_str(),
                                count.c_str(),
                                user_timeout.c_str(),
                                nullptr};
  pg_conn* conn = PQconnectStartParams(keys, values, 0);
  if (conn == nullptr) throw DatabaseError("out of memory");
  return conn;
}

}  // namespace

void Connection::Finish::operator()(pg_conn* conn) const { PQfinish(conn); }

Connection::Connection(std::unique_ptr<pg_conn, Finish> started, const ConnectionSettings& settings)
    : conn_(std::move(started)),
      answer_timeout_(settings.answer_timeout),
      cancel_wait_(settings.answer_timeout),
      statement_bound_(settings.statement_timeout.count() > 0),
      interrupt_(settings.interrupt),
      while_waiting_(settings.while_waiting.call) {}

void Connection::set_up_session(const ConnectionSettings& settings) {
  const int version = PQserverVersion(conn_.get());
  const Statement& statement = version >= 140000   ? kSessionSettings14
                               : version >= 120000 ? kSessionSettings12
                                                   : kSessionSettings;
  const LinkWatch& link = settings.link;
  const int told_pid = PQbackendPID(conn_.get());
  told_backend_pid_ = std::to_string(told_pid);
  told_of_no_server_process_ = told_pid < 1 || told_pid > (1 << 22);
  set_up_ =
      SetUp{&statement,
            {told_backend_pid_, std::to_string(settings.statement_timeout.count()),
             std::to_string(link.keepalives_idle_s), std::to_string(link.keepalives_interval_s),
             std::to_string(link.keepalives_count), std::to_string(link.tcp_user_timeout_ms),
             std::to_string(link.client_check_interval_ms)}};
}

Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::open(const std::string& server,
                                             const std::vector<std::string>& addresses,
                                             const ConnectionSettings& settings,
                                             const std::string& password) {
  std::optional<TcpConnectFailure> last_failure;
  for (const auto& address : addresses) {
    std::unique_ptr<pg_conn, Finish> started(start_connect(server, address, settings, password));
    std::unique_ptr<Connection> connection(new Connection(std::move(started), settings));
    try {
      connection->log_in();
      connection->set_up_session(settings);
      return connection;
    } catch (const TcpConnectFailure& failure) {
      last_failure = failure;
    }
  }
  if (!last_failure) throw socket_error(SocketStep::kConnect, kWsaHostNotFound);
  throw *last_failure;
}

bool Connection::is_open() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

void Connection::log_in() {
  pg_conn* conn = conn_.get();
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  PQsetNoticeProcessor(conn, ignore_notice, nullptr);
  bool tcp_connected = false;
  auto polled = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (polled != PGRES_POLLING_OK) {
    if (polled == PGRES_POLLING_FAILED) {
      settle(tcp_connected ? Stage::kLogIn : Stage::kConnect, Result{});  // throws
    }
    const int socket = PQsocket(conn);
    if (PQstatus(conn) == CONNECTION_STARTED) {
      // The TCP connect itself: its error is read from the socket, as libpq would only
      // describe it in words.
      wait(socket, Direction::kWrite, Stage::kConnect);
      if (const int error = pending_socket_error(socket); error != 0) {
        throw TcpConnectFailure(socket_error_message(SocketStep::kConnect, error));
      }
      tcp_connected = true;
    } else {
      const bool reading = polled == PGRES_POLLING_READING;
      wait(socket, reading ? Direction::kRead : Direction::kWrite,
           reading ? Stage::kAnswer : Stage::kSend);
    }
    polled = PQconnectPoll(conn);
  }
  // Sending must not block either: a full socket buffer is waited for like an answer.
  if (PQsetnonblocking(conn, 1) != 0) settle(Stage::kLogIn, Result{});  // throws
}

Connection::Call Connection::settings_call() const {
  const Statement& statement = *set_up_->statement;
  return {statement, std::span(set_up_->values).first(statement.parameters.size())};
}

void Connection::settings_answered(const Result& answer) {
  if (session_ == Session::kUnknown) {
    session_ = answer.rows() > 0 && answer.text(0, 0) == "t" ? Session::kOwn : Session::kPooled;
  }
  // They stand for a session of its own; a pooler's has them again with every transaction.
  if (session_ == Session::kOwn) set_up_.reset();
  // Logged in and answered: from here on only a dead link ends a wait.
  answer_timeout_.reset();
}

void Connection::send_settings() {
  if (!set_up_ || session_ == Session::kPooled) return;
  const Call call = settings_call();
  try {
    settings_answered(execute_unprepared(call.statement, call.values));
  } catch (...) {
    // A session without them is not the one asked for.
    conn_.reset();
    throw;
  }
}

Result Connection::execute(const Statement& statement, std::span<const std::string> values) {
  const int count = static_cast<int>(statement.parameters.size());
  assert(values.size() == statement.parameters.size());
  assert(values.size() <= kMaxParameters);
  nothing_in_flight();
  if (set_up_) {
    // The session's settings go ahead of it, in the same round trip.
    const std::array calls{Call{statement, values}};
    return std::move(execute_all(calls).front());
  }
  if (statement.sending == Sending::kUnprepared || session_ != Session::kOwn) {
    return execute_unprepared(statement, values);
  }
  std::array<const char*, kMaxParameters> texts{};
  for (std::size_t i = 0; i < values.size(); ++i) texts[i] = values[i].c_str();
  // As a view the name is measured once, not at every comparison of the look-up.
  if (const std::string_view name = statement.name; !prepared_.contains(name)) {
    // Prepared and run in one round trip.
    const std::array calls{Call{statement, values}};
    return std::move(execute_all(calls).front());
  }
  return exchange([&](pg_conn* conn) {
    return PQsendQueryPrepared(conn, statement.name, count, texts.data(), nullptr, nullptr, 0);
  });
}

Result Connection::execute_unprepared(const Statement& statement,
                                      std::span<const std::string> values) {
  std::array<const char*, kMaxParameters> texts{};
  for (std::size_t i = 0; i < values.size(); ++i) texts[i] = values[i].c_str();
  const int count = static_cast<int>(values.size());
  return exchange([&](pg_conn* conn) {
    return PQsendQueryParams(conn, statement.text, count, nullptr, texts.data(), nullptr, nullptr,
                             0);
  });
}

template <typename Send>
Result Connection::exchange(Send send) {
  if (send(conn_.get()) == 0) return settle(Stage::kSend, Result{});
  flush();
  Result result = settle(Stage::kAnswer, answer());
  // Done, even if interrupted after all: the caller's own look at the interruption stops it.
  cancelled_until_.reset();
  return result;
}

void Connection::flush() {
  pg_conn* conn = conn_.get();
  for (int pending = PQflush(conn); pending != 0; pending = PQflush(conn)) {
    if (pending < 0) settle(Stage::kSend, Result{});  // throws
    wait(PQsocket(conn), Direction::kEither, Stage::kSend);
    // The server may speak while we send; a failure here shows at the next flush.
    PQconsumeInput(conn);
  }
}

Result Connection::answer() {
  Result first;
  for (;;) {
    Result next = next_result();
    if (!next) return first;
    if (!first) first = std::move(next);
  }
}

// The next result libpq holds, waiting for the server as long as the answer time-out lets it;
// null at the end of a statement's results or when the link failed.
Result Connection::next_result() {
  pg_conn* conn = conn_.get();
  while (PQstatus(conn) == CONNECTION_OK && PQisBusy(conn)) {
    wait(PQsocket(conn), Direction::kRead, Stage::kAnswer);
    if (PQconsumeInput(conn) == 0) break;  // the link failed: PQgetResult reports it
  }
  Result result(PQgetResult(conn));
  if (result && PQresultStatus(result.get()) == PGRES_FATAL_ERROR) {
    // A pooler may give the severity only as the localised one.
    const char* severity = PQresultErrorField(result.get(), PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity == nullptr) severity = PQresultErrorField(result.get(), PG_DIAG_SEVERITY);
    const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
    if (severity != nullptr && primary != nullptr &&
        (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC")) {
      farewell_ = primary;
    }
  }
  return result;
}

std::vector<Result> Connection::execute_all(std::span<const Call> calls) {
  nothing_in_flight();
  return receive_all(send_all(calls));
}

void Connection::nothing_in_flight() const {
  if (in_flight() != 0) throw std::logic_error("statements on their way are not yet answered");
}

template <typename Step>
void Connection::in_pipeline(Step step) {
  try {
    step();
  } catch (const LinkLost&) {
    conn_.reset();
    throw;
  } catch (const DatabaseError& error) {
    conn_.reset();
    throw LinkLost(error.what());
  } catch (...) {
    conn_.reset();
    throw;
  }
}

Connection::Sent Connection::send_all(std::span<const Call> calls) {
  Sent sent;
  in_pipeline([&] {
    if (in_flight() == 0 && PQenterPipelineMode(conn_.get()) == 0) {
      settle(Stage::kSend, Result{});  // throws
    }
    // The session's settings ride ahead of the calls, in their transaction, unless they are on
    // their way already to stand for a session of its own. Their answer is asked for at once,
    // so that its bound does not cover the calls behind them.
    sent.settings = set_up_.has_value() && (session_ != Session::kOwn || settings_in_flight_ == 0);
    std::vector<std::string_view> settings_run;
    if (sent.settings) {
      send_call(settings_call(), settings_run);
      if (PQsendFlushRequest(conn_.get()) == 0) settle(Stage::kSend, Result{});  // throws
    }
    for (const Call& call : calls) send_call(call, sent.preparing);
    // One synchronisation point, so that it all goes in one write.
    if (PQpipelineSync(conn_.get()) == 0) settle(Stage::kSend, Result{});  // throws
    flush();
  });
  sent.number = ++sent_;
  if (sent.settings) ++settings_in_flight_;
  return sent;
}

std::vector<Result> Connection::receive_all(const Sent& sent) {
  if (sent.number != received_ + 1) throw std::logic_error("not the oldest send on its way");
  ++received_;
  if (sent.settings) --settings_in_flight_;
  Result failure;
  bool settings_refused = false;
  std::vector<Result> results;
  Result settings;
  in_pipeline([&] {
    if (sent.settings) {
      settings = settings_answer();
      settings_refused = PQresultStatus(settings.get()) != PGRES_TUPLES_OK;
      if (settings_refused) failure = std::move(settings);
      // Logged in and answered: from here on only a dead link ends a wait.
      answer_timeout_.reset();
    }
    results = pipeline_answers(sent.preparing, failure);
  });
  if (in_flight() == 0) PQexitPipelineMode(conn_.get());
  if (settings_refused) {
    // A session without them is not the one asked for.
    try {
      settle(Stage::kAnswer, std::move(failure));  // throws
    } catch (...) {
      conn_.reset();
      throw;
    }
  }
  // After an interruption, what was sent behind a statement that failed may still be carried
  // out: the session stays, for the caller to read what it did.
  if (failure && cancelled_until_ && in_flight() != 0) throw Interrupted{};
  // The settings stand once the calls' transaction committed; undone with it, they go again with
  // the next statement.
  if (failure) settle(Stage::kAnswer, std::move(failure));  // throws
  if (sent.settings) settings_answered(settings);
  // Done, even if interrupted after all: the caller's own look at the interruption stops it.
  cancelled_until_.reset();
  return results;
}

int Connection::server_version() const { return PQserverVersion(conn_.get()); }

void Connection::send_call(const Call& call, std::vector<std::string_view>& preparing) {
  const Statement& statement = call.statement;
  const int count = static_cast<int>(statement.parameters.size());
  assert(call.values.size() == statement.parameters.size());
  assert(call.values.size() <= kMaxParameters);
  pg_conn* conn = conn_.get();
  std::array<const char*, kMaxParameters> texts{};
  for (std::size_t i = 0; i < call.values.size(); ++i) texts[i] = call.values[i].c_str();
  if (statement.sending == Sending::kUnprepared || session_ != Session::kOwn) {
    if (PQsendQueryParams(conn, statement.text, count, nullptr, texts.data(), nullptr, nullptr,
                          0) == 0) {
      settle(Stage::kSend, Result{});  // throws
    }
    preparing.emplace_back();
    return;
  }
  if (const std::string_view name = statement.name; !prepared_.contains(name)) {
    // No parameter types: each takes the type of what it is compared with or stored in.
    if (PQsendPrepare(conn, statement.name, statement.text, count, nullptr) == 0) {
      settle(Stage::kSend, Result{});  // throws
    }
    prepared_.emplace(name);
    preparing.push_back(*prepared_.find(name));
  }
  if (PQsendQueryPrepared(conn, statement.name, count, texts.data(), nullptr, nullptr, 0) == 0) {
    settle(Stage::kSend, Result{});  // throws
  }
  preparing.emplace_back();
}

Result Connection::settings_answer() {
  Result first;
  {
    statements_follow_settings_ = true;
    // Cleared however the wait ends.
    struct Following {
      bool& flag;
      ~Following() { flag = false; }
    } following{statements_follow_settings_};
    first = next_result();
  }
  if (!first) settle(Stage::kAnswer, Result{});  // the link failed: throws
  while (next_result()) {
  }
  return first;
}

// Reads every command's results up to the synchronisation point, so that the session is ready
// for the next statement even after a failure; the first failure goes to `failure`.
std::vector<Result> Connection::pipeline_answers(const std::vector<std::string_view>& preparing,
                                                 Result& failure) {
  std::vector<Result> results;
  for (const std::string_view name : preparing) {
    Result first = next_result();
    if (!first) settle(Stage::kAnswer, Result{});  // the link failed: throws
    while (next_result()) {
    }
    const auto status = PQresultStatus(first.get());
    const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (name.empty()) {
      results.push_back(done ? std::move(first) : Result{});
    } else if (!done) {
      prepared_.erase(prepared_.find(name));  // a preparation the server skipped or refused
    }
    if (!done && !failure) failure = std::move(first);
  }
  if (Result sync = next_result(); !sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) {
    settle(Stage::kAnswer, std::move(sync));  // throws
  }
  return results;
}

void Connection::wait(int socket, Direction direction, Stage stage) {
  if (cancelled_until_) {
    // The interruption is no longer watched: it has been seen, and is still there for the caller.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*cancelled_until_ - Clock::now());
    if (wait_for(socket, direction, std::max(left, std::chrono::milliseconds(0)), -1) ==
        Waited::kReady) {
      return;
    }
    // Given up on: what is under way must not be carried out once the session is gone.
    if (PQstatus(conn_.get()) == CONNECTION_OK) cancel_statement();
    end_interrupted();
  }
  // The TCP connect is bounded by the system alone.
  const auto timeout = stage == Stage::kConnect ? std::nullopt : answer_timeout_;
  switch (wait_for(socket, direction, timeout, interrupt_)) {
    case Waited::kReady:
      return;
    case Waited::kTimedOut:
      time_out(stage);
    case Waited::kInterrupted:
      // Statements on their way while more is sent may be carried out all the same: the send
      // goes on, as a wait for an answer does.
      if ((stage == Stage::kAnswer && (!answer_timeout_ || statements_follow_settings_)) ||
          (stage == Stage::kSend && in_flight() != 0)) {
        // The statement may be done before the cancel reaches it, a batch committed: its answer
        // says whether it was, lest the caller hear of nothing done where rows are committed.
        cancel_statement();
        cancelled_until_ = Clock::now() + cancel_wait_;
        return;
      }
      if (PQstatus(conn_.get()) == CONNECTION_OK) cancel_statement();
      end_interrupted();
  }
}

Waited Connection::wait_for(int socket, Direction direction,
                            std::optional<std::chrono::milliseconds> timeout, int interrupt) {
  if (!while_waiting_) return wait_for_socket(socket, direction, timeout, interrupt);
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  for (;;) {
    auto slice = kWaitSlice;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      slice = std::clamp(left, std::chrono::milliseconds(0), kWaitSlice);
    }
    const Waited waited = wait_for_socket(socket, direction, slice, interrupt);
    if (waited != Waited::kTimedOut || (deadline && Clock::now() >= *deadline)) return waited;
    try {
      while_waiting_();
    } catch (...) {
      // The exchange was cut short: this session cannot be trusted any more.
      conn_.reset();
      throw;
    }
  }
}

void Connection::end_interrupted() {
  cancelled_until_.reset();
  conn_.reset();
  throw Interrupted{};
}

void Connection::time_out(Stage stage) {
  // A statement given up on must not be carried out later: the server is asked to cancel it.
  if (PQstatus(conn_.get()) == CONNECTION_OK) cancel_statement();
  // The answer may still come later: this session cannot be trusted any more.
  conn_.reset();
  throw link_lost(stage == Stage::kSend ? SocketStep::kWrite : SocketStep::kRead, kWsaTimedOut);
}

void Connection::cancel_statement() noexcept {
  const std::shared_ptr<PGcancel> cancel(PQgetCancel(conn_.get()), &PQfreeCancel);
  if (!cancel) return;
  try {
    // PQcancel waits for the server to close the request's connection, and a server that does
    // not answer would keep it waiting: it gets one answer time-out, then is left to itself.
    auto sent = std::make_shared<std::promise<void>>();
    std::future<void> done = sent->get_future();
    std::thread([cancel, sent] {
      std::array<char, 256> error{};
      PQcancel(cancel.get(), error.data(), static_cast<int>(error.size()));
      sent->set_value();
    }).detach();
    // A window takes its messages meanwhile, a slice of the wait at a time.
    const auto slice = while_waiting_ ? std::min(kWaitSlice, cancel_wait_) : cancel_wait_;
    for (const auto until = Clock::now() + cancel_wait_;
         done.wait_for(slice) != std::future_status::ready && Clock::now() < until;) {
      if (while_waiting_) while_waiting_();
    }
  } catch (...) {
    // No thread to send it, or while_waiting failed: the session is closed all the same.
  }
}

Result Connection::settle(Stage stage, Result result) {
  if (result) {
    const auto status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  }
  // Whatever failed after an interruption, cancelled or not, ends as the interruption.
  if (cancelled_until_) end_interrupted();
  const std::string libpq_text = PQerrorMessage(conn_.get());
  switch (stage) {
    case Stage::kConnect:
      // libpq met the error before its socket could be asked: only its words are left.
      if (const int error = socket_error_named_in(libpq_text); error != 0) {
        throw TcpConnectFailure(socket_error_message(SocketStep::kConnect, error));
      }
      throw DatabaseError(libpq_message_alone(libpq_text));
    case Stage::kLogIn:
      if (auto message = server_message_in(libpq_text)) throw DatabaseError(*message);
      if (names_unsupported_log_in(libpq_text)) throw DatabaseError("Unknown auth method");
      if (names_closed_connection(libpq_text)) {
        throw socket_error(SocketStep::kRead, kWsaConnectionReset);
      }
      throw DatabaseError(libpq_message_alone(libpq_text));
    case Stage::kSend:
    case Stage::kAnswer:
      break;
  }
  if (PQstatus(conn_.get()) == CONNECTION_BAD) {
    const int error = socket_error_named_in(libpq_text);
    const bool sending = stage == Stage::kSend || names_send_failure(libpq_text);
    conn_.reset();
    throw link_lost(sending ? SocketStep::kWrite : SocketStep::kRead,
                    error != 0 ? error : kWsaConnectionReset);
  }
  if (result) {
    if (const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY)) {
      const std::string_view sqlstate = sqlstate_of(result.get());
      const std::string message = message_of(result.get(), primary);
      // Cancelled, and not by us: an interruption's cancel ended above.
      if (sqlstate == kQueryCanceled && statement_bound_) {
        throw StatementTimedOut(message, sqlstate);
      }
      throw StatementRefused(message, sqlstate);
    }
  }
  const std::string own = result ? PQresultErrorMessage(result.get()) : libpq_text;
  throw DatabaseError(own.empty() ? "The server gave no answer" : libpq_message_alone(own));
}

}  // namespace tarvelo
