#include "tests/support/table_lock.h"

#include <libpq-fe.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace tarvelo::testing {
namespace {

void run(pg_conn* conn, const char* sql) {
  const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql), &PQclear);
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    throw std::runtime_error(std::string(sql) + ": " + PQerrorMessage(conn));
  }
}

}  // namespace

void TableLock::Finish::operator()(pg_conn* conn) const { PQfinish(conn); }

TableLock::TableLock(const TestDatabase& db, const std::string& table, const std::string& mode) {
  const std::string port = std::to_string(db.server().port);
  const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
  const char* values[] = {db.server().host.c_str(),     port.c_str(),      "postgres",
                          db.server().password.c_str(), db.name().c_str(), nullptr};
  conn_.reset(PQconnectdbParams(keys, values, 0));
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    throw std::runtime_error("lock session: " + std::string(PQerrorMessage(conn_.get())));
  }
  run(conn_.get(), "BEGIN");
  run(conn_.get(), ("LOCK TABLE " + table + " IN " + mode + " MODE").c_str());
  held_ = true;
}

TableLock::~TableLock() {
  if (releasing_.joinable()) releasing_.join();
  try {
    release();
  } catch (const std::exception&) {
    // the session ends with the object, and the lock with it
  }
}

void TableLock::release() {
  if (!held_) return;
  held_ = false;
  run(conn_.get(), "COMMIT");
}

void TableLock::release_after(double seconds) {
  releasing_ = std::thread([this, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    release();
  });
}

std::vector<std::string> statements_waiting_for_a_lock(const TestDatabase& db) {
  std::vector<std::string> statements;
  for (const Row& row : db.query("SELECT query FROM pg_stat_activity WHERE datname = "
                                 "current_database() AND wait_event_type = 'Lock'")) {
    statements.push_back(row[0].value_or(""));
  }
  return statements;
}

bool a_session_waits_for_a_lock(const TestDatabase& db) {
  return db.scalar(
             "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
             "AND wait_event_type = 'Lock'") != "0";
}

}  // namespace tarvelo::testing
