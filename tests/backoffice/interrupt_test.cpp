// An interruption while a statement's answer is awaited: the statement is cancelled, and its
// answer still read; one carried out all the same (the cancel too late for it) returns as usual,
// one cancelled or unanswered ends the session with Interrupted. The statements wait behind a
// lock that another session holds; a pipe stands for the console's signal descriptor.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backoffice/interrupted.h"
#include "tests/backoffice/helpers.h"
#include "tests/support/loopback.h"
#include "tests/support/table_lock.h"

namespace tarvelo::testing {
namespace {

using std::chrono::milliseconds;

// A pipe whose read end stands for the signal descriptor; ring() makes it readable for good.
class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
  }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  void ring() const { (void)!::write(fds_[1], "!", 1); }

 private:
  int fds_[2];
};

int connect_to_loopback(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("no connection to the server");
  }
  return socket;
}

bool pass_on(int from, int to) {
  char buffer[65536];
  const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t now =
        ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += now;
  }
  return true;
}

// A relay to the server for the session's own link only: every later connection, as a cancel
// request comes on one of its own, is closed at once, so that no cancel reaches the server.
class CancelBlockingRelay {
 public:
  explicit CancelBlockingRelay(int server_port) : server_port_(server_port) {
    listener_ = listen_on_loopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~CancelBlockingRelay() {
    stop_ = true;
    thread_.join();
    close_socket(listener_);
  }
  CancelBlockingRelay(const CancelBlockingRelay&) = delete;
  CancelBlockingRelay& operator=(const CancelBlockingRelay&) = delete;

  int port() const { return port_; }
  int refused() const { return refused_; }

 private:
  void serve() {
    int client = -1;
    int server = -1;
    bool linked = false;
    while (!stop_) {
      pollfd entries[] = {{listener_, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(entries, 3, 20) <= 0) continue;
      if (entries[0].revents != 0) {
        const int accepted = accept_client(listener_);
        if (!linked) {
          linked = true;
          client = accepted;
          server = connect_to_loopback(server_port_);
          continue;
        }
        close_socket(accepted);
        ++refused_;
      }
      const bool open = (entries[1].revents == 0 || pass_on(client, server)) &&
                        (entries[2].revents == 0 || pass_on(server, client));
      if (!open) {
        close_socket(client);
        close_socket(server);
        client = server = -1;
      }
    }
    if (client >= 0) close_socket(client);
    if (server >= 0) close_socket(server);
  }

  int server_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> refused_{0};
  std::thread thread_;
};

// Until `condition` holds, for a while; whether it did.
bool comes_true(const std::function<bool()>& condition) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

enum class Cancel {
  kReaches,     // the server cancels the statement waiting for the lock
  kTooLate,     // the cancel does not reach it; the lock goes, and the statement is done
  kUnanswered,  // the cancel does not reach it, and the lock stays past the cancel wait
};

TEST(InterruptedStatement, ReturnsWhatWasDoneAndThrowsWhatWasNot) {
  const struct {
    std::string name;
    Cancel cancel;
    bool batch;  // insert_batch, else the one-row insert, prepared already
    std::string outcome;
    std::string coupons_stored;
  } cases[] = {
      {"batch cancelled", Cancel::kReaches, true, "Interrupted", "0"},
      {"one-row insert cancelled", Cancel::kReaches, false, "Interrupted", "0"},
      {"batch done before the cancel", Cancel::kTooLate, true, "(none)", "1"},
      {"one-row insert done before the cancel", Cancel::kTooLate, false, "(none)", "1"},
      {"batch unanswered", Cancel::kUnanswered, true, "Interrupted", ""},
      {"one-row insert unanswered", Cancel::kUnanswered, false, "Interrupted", ""},
  };
  for (const auto& c : cases) {
    TestDatabase db;
    Pipe interrupt;
    std::optional<CancelBlockingRelay> relay;
    if (c.cancel != Cancel::kReaches) relay.emplace(db.server().port);
    ConnectionSettings settings = db.settings();
    settings.interrupt = interrupt.read_end();
    if (relay) settings.port = relay->port();
    // The cancel wait: long enough for the lock to go, or short when it is to pass unanswered.
    settings.answer_timeout =
        c.cancel == Cancel::kUnanswered ? milliseconds(300) : milliseconds(10000);
    BackOffice back_office(settings);
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password)) << c.name;
    // The one-row insert prepared, so that it goes as one statement; its coupon put away.
    back_office.rows().insere_cupom_doc(make_cupom("1"), "1", "1");
    db.exec("DELETE FROM sys_cupom_doc");

    const Cupom cupom = make_cupom("123");
    const ItemCupom item = make_item("1");
    const std::vector<const Cupom*> coupons = {&cupom};
    const std::vector<const ItemCupom*> items = {&item};
    TableLock lock(db);
    std::thread interrupter([&] {
      if (!comes_true([&] { return a_session_waits_for_a_lock(db); })) return;
      interrupt.ring();
      if (c.cancel == Cancel::kTooLate && comes_true([&] { return relay->refused() > 0; })) {
        lock.release();
      }
    });
    std::string outcome = "(none)";
    try {
      if (c.batch) {
        EXPECT_EQ(back_office.batches().insert_batch(coupons, "1", "1", items), 1) << c.name;
      } else {
        back_office.rows().insere_cupom_doc(cupom, "1", "1");
      }
    } catch (const Interrupted&) {
      outcome = "Interrupted";
    } catch (const DatabaseError& error) {
      outcome = error.what();
    }
    interrupter.join();
    lock.release();
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(back_office.connected(), c.outcome == "(none)") << c.name;
    if (!c.coupons_stored.empty()) {
      EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), c.coupons_stored) << c.name;
    }
    if (relay) {
      // One cancel at the interruption; a wait that runs out asks once more, for whatever runs
      // by then, before it gives up on the session.
      const int cancels = c.cancel == Cancel::kUnanswered ? 2 : 1;
      // The relay counts a cancel once it has closed its connection, which ends the wait for it.
      comes_true([&] { return relay->refused() >= cancels; });
      EXPECT_EQ(relay->refused(), cancels) << c.name;
    }
  }
}

// Interrupted while a look-up waits for a lock, with an insert sent behind it: the cancel ends
// the look-up, but the insert behind it may still be carried out, so the session stays until
// its answer says whether it was.
TEST(InterruptedStatement, AnInsertSentBehindACancelledLookUpIsAnswered) {
  TestDatabase db;
  Pipe interrupt;
  ConnectionSettings settings = db.settings();
  settings.interrupt = interrupt.read_end();
  settings.answer_timeout = milliseconds(10000);
  BackOffice back_office(settings);
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  const Cupom cupom = make_cupom("123");
  const std::vector<const Cupom*> coupons = {&cupom};
  const std::vector<CouponKey> keys = {{"500", "A"}};
  // The look-up reads the items' table; the coupon's insert does not.
  TableLock lock(db, "sys_cupom_pro", "ACCESS EXCLUSIVE");
  const LookUpId look_up = back_office.batches().send_look_up(keys, {});
  const InsertId insert = back_office.batches().send_insert(
      back_office.batches().prepare_insert(coupons, "1", "1", {}));
  std::thread interrupter([&] {
    if (comes_true([&] { return a_session_waits_for_a_lock(db); })) interrupt.ring();
  });
  EXPECT_THROW(back_office.ledger().take(look_up), Interrupted);
  interrupter.join();
  lock.release();
  EXPECT_EQ(back_office.ledger().committed_on_their_way(), std::set<InsertId>{insert});
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "1");
}

}  // namespace
}  // namespace tarvelo::testing
