#include "tests/faults/fault_support.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tarvelo::testing {
namespace {

// Gives "" when `from` is absent. When `to` is absent, find returns npos and substr clamps the
// huge count, so the rest of the line comes back.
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
    // A program is left out: a run writes none, and the bytes of the build's own copy may spell
    // a short piece of the password by chance.
    const bool program = (entry.status().permissions() & std::filesystem::perms::owner_exec) !=
                         std::filesystem::perms::none;
    if (entry.is_regular_file() && !program) {
      text += entry.path().string() + '\n' + read_bytes(entry.path());
    }
  }
  return text;
}

bool ends_as_a_lost_server(const std::string& message) {
  return message.rfind("Socket error on ", 0) == 0 ||
         message == "the database system is shutting down";
}

bool failing_record_stored(const TestDatabase& db, const std::vector<std::string>& log) {
  if (log.empty()) return false;
  const std::string& line = log.back();
  // Both " coo_doc: " and " cupom: " begin with " c", so one end mark serves item and coupon
  // lines.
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

}  // namespace tarvelo::testing
