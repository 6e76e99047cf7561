// Another session that holds a table of the back office locked, by default sys_cupom_doc in
// share mode (inserts wait, look-ups go on), from construction, which returns once the lock is
// granted, until release(), release_after() or the object's end.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_server.h"

struct pg_conn;

namespace tarvelo::testing {

class TableLock {
 public:
  explicit TableLock(const TestDatabase& db, const std::string& table = "sys_cupom_doc",
                     const std::string& mode = "SHARE");
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // Ends the lock's transaction; once is enough, again does nothing.
  void release();
  // Ends it about `seconds` from now, from a thread of its own that the object's end waits for.
  void release_after(double seconds);

 private:
  struct Finish {
    void operator()(pg_conn* conn) const;
  };
  std::unique_ptr<pg_conn, Finish> conn_;
  bool held_ = false;
  std::thread releasing_;
};

// Whether a session of db waits for a lock now.
bool a_session_waits_for_a_lock(const TestDatabase& db);

// The statements of db's sessions that wait for a lock now.
std::vector<std::string> statements_waiting_for_a_lock(const TestDatabase& db);

}  // namespace tarvelo::testing
