#include "tests/faults/fault_support.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tarvelo::testing {
namespace {

std::string between(const std::string& line, std::string_view from, std::string_view to) {
  const std::size_t begin = line.find(from);
  if (begin == std::string::npos) return {};
  const std::size_t start = begin + from.size();
  return line.substr(start, line.find(to, start) - start);
}

std::string quoted(const std::string& text) {
  std::string literal = "'";
  for (const char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
  return literal + "'";
}

}  // namespace

bool shows_secret(std::string_view text) {
  const std::string shared_password = shared_server().password;
  return text.find(shared_password) != std::string_view::npos ||
         std::any_of(kSecretPieces.begin(), kSecretPieces.end(), [&](const std::string& piece) {
           return text.find(piece) != std::string_view::npos;
         });
}

std::string every_file_in(const std::filesystem::path& folder) {
  std::string text;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) text += entry.path().string() + '\n' + read_bytes(entry.path());
  }
  return text;
}

std::string first_lines(std::string_view bytes, std::int64_t n) {
  std::size_t end = 0;
  for (std::int64_t line = 0; line < n && end < bytes.size(); ++line) {
    const std::size_t lf = bytes.find('\n', end);
    end = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  return std::string(bytes.substr(0, end));
}

bool ends_as_a_lost_server(const std::string& message) {
  return message.rfind("Socket error on ", 0) == 0 ||
         message == "the database system is shutting down";
}

std::string last_product_code(const std::vector<std::string>& log) {
  constexpr std::string_view kLabel = " cod_produto: ";
  for (auto line = log.rbegin(); line != log.rend(); ++line) {
    const std::size_t at = line->find(kLabel);
    if (at == std::string::npos) continue;
    const std::size_t begin = at + kLabel.size();
    return line->substr(begin, line->find(" quantidade: ", begin) - begin);
  }
  return {};
}

bool failing_record_stored(const TestDatabase& db, const std::vector<std::string>& log) {
  if (log.empty()) return false;
  const std::string& line = log.back();
  const std::string serie = quoted(between(line, "serie: ", " c"));
  const bool item = line.find(" coo_doc: ") != std::string::npos;
  const std::string cupom =
      item ? between(line, " coo_doc: ", " ") : between(line, " cupom: ", " ");
  std::string sql = "SELECT count(*) FROM sys_cupom_doc d ";
  if (item) sql += "JOIN sys_cupom_pro p ON p.pcf_numero = d.dcf_numero ";
  sql += "WHERE d.dcf_serie_ecf = " + serie + " AND d.dcf_numero_cupom = " + quoted(cupom);
  if (item) sql += " AND p.pcf_item = " + quoted(between(line, " num_item: ", " "));
  return db.scalar(sql) != "0";
}

TableLocker::TableLocker(const TestDatabase& db, double seconds, Mode mode)
    : thread_([&db, seconds, mode] {
        db.exec(std::string("BEGIN; LOCK TABLE sys_cupom_doc IN ") +
                (mode == Mode::kShare ? "SHARE" : "ACCESS EXCLUSIVE") + " MODE; SELECT pg_sleep(" +
                std::to_string(seconds) + "); COMMIT");
      }) {
  const std::string held = mode == Mode::kShare ? "ShareLock" : "AccessExclusiveLock";
  for (int tries = 0; tries < 500; ++tries) {
    // Copies of one template share the table's oid: the database tells them apart.
    if (db.scalar("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                  "WHERE d.datname = current_database() AND l.granted AND "
                  "l.relation = 'sys_cupom_doc'::regclass AND l.mode = '" +
                  held + "'") == "1") {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  thread_.join();
  throw std::runtime_error("the table was never locked");
}

bool a_statement_waits_for_a_lock(const TestDatabase& db) {
  return db.scalar(
             "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
             "AND wait_event_type = 'Lock'") != "0";
}

}  // namespace tarvelo::testing
