#include "backoffice/pooled_run_lock.h"

#include <utility>
#include <vector>

#include "backoffice/statements.h"

namespace tarvelo {
namespace {

// What pgbouncer says as it ends a session that opened a transaction in statement mode; no
// other words tell that mode.
constexpr std::string_view kStatementPoolingRefusal = "statement pooling mode";

// The SQLSTATE of an unknown setting, which kCheckRunLocks asks for when it fails.
constexpr std::string_view kUndefinedObject = "42704";

}  // namespace

bool is_lost_run_lock(const StatementRefused& refused) {
  return refused.sqlstate() == kUndefinedObject &&
         std::string_view(refused.what()).find(kRunLockLostSetting) != std::string_view::npos;
}

PooledRunLock::PooledRunLock(std::unique_ptr<Connection> session) : session_(std::move(session)) {}

PooledRunLock::~PooledRunLock() = default;

bool PooledRunLock::try_take(const std::array<std::string, 3>& run_lock_values) {
  std::vector<Connection::Call> calls{{kBeginTransaction, {}}};
  if (session_->server_version() >= 90600) calls.push_back({kKeepIdleTransaction, {}});
  calls.push_back({kTryRunXactLocks, run_lock_values});
  std::vector<Result> results;
  try {
    results = session_->execute_all(calls);
  } catch (const DatabaseError&) {
    if (session_->farewell().find(kStatementPoolingRefusal) != std::string::npos) {
      throw DatabaseError(std::string(kStatementPooling));
    }
    throw;
  }
  const Result& tries = results.back();
  if (tries.text(0, 0) != "t") {
    // Nothing is held while the run waits, so that two runs never hold a part of what the
    // other needs.
    session_->execute(kRollback, {});
    return false;
  }
  write_keys_ = {std::to_string(kWriteKeyClass), run_lock_values[2]};
  session_->execute(kWaitWriteKeys, write_keys_);
  check_ = {tries.text(0, 1), run_lock_values[0], run_lock_values[1], run_lock_values[2]};
  held_ = true;
  return true;
}

std::array<Connection::Call, 2> PooledRunLock::guard_calls() const {
  return {Connection::Call{kTakeWriteKeys, write_keys_}, Connection::Call{kCheckRunLocks, check_}};
}

void PooledRunLock::release() noexcept {
  try {
    if (held_ && session_ && session_->is_open()) session_->execute(kRollback, {});
  } catch (...) {
    // Ending the session ends the transaction all the same.
  }
  held_ = false;
  session_.reset();
}

}  // namespace tarvelo
