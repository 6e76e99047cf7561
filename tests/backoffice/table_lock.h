// Another session that holds sys_cupom_doc in share mode (inserts wait, look-ups go on) from
// construction, which returns once the lock is granted, until release() or the object's end.
#pragma once

#include <memory>

#include "tests/support/test_server.h"

struct pg_conn;

namespace tarvelo::testing {

class TableLock {
 public:
  explicit TableLock(const TestDatabase& db);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // Ends the lock's transaction; once is enough, again does nothing.
  void release();

 private:
  struct Finish {
    void operator()(pg_conn* conn) const;
  };
  std::unique_ptr<pg_conn, Finish> conn_;
  bool held_ = false;
};

// Whether a session of db waits for a lock now.
bool a_session_waits_for_a_lock(const TestDatabase& db);

}  // namespace tarvelo::testing
