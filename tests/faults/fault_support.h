// What only the fault tests share: the search for a leaked password, the cut of a file, what a
// failing run's end looks like, and a table held locked by another session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/test_server.h"

namespace tarvelo::testing {

// A password that no message, log line or file may ever show. Its pieces are searched for
// too, in case a connection string was cut at a blank or a quote.
inline constexpr std::string_view kSecret = "Zq7 p@ss'w0rd\"; =\\sigilo";
inline const std::vector<std::string> kSecretPieces = {std::string(kSecret), "Zq7", "p@ss", "w0rd",
                                                       "sigilo"};

// Whether text holds that password or a piece of it, or the shared server's password.
bool shows_secret(std::string_view text);

// The files of a folder and below, with their bytes, for the leak search.
std::string every_file_in(const std::filesystem::path& folder);

// The first n lines of bytes, each with its LF (all of it when it has fewer lines).
std::string first_lines(std::string_view bytes, std::int64_t n);

// Whether a failure message is one of a server lost during a run: the link broke in a
// statement, or it broke between two and the next statement's log-in found no server or one
// going down.
bool ends_as_a_lost_server(const std::string& message);

// The product code of the last item line in a run's log ("" when there was none), as
// the closing "cod. produto: " message must show it.
std::string last_product_code(const std::vector<std::string>& log);

// Whether the record of the run's last log line, whose statement failed, is stored all the
// same: its insert was committed and only the answer was lost.
bool failing_record_stored(const TestDatabase& db, const std::vector<std::string>& log);

// Another session that holds sys_cupom_doc in share mode (inserts wait, look-ups go on), or in
// access exclusive mode (every statement on it waits), for about as long as it says, from
// construction, which returns once the lock is granted; joined on destruction.
class TableLocker {
 public:
  enum class Mode { kShare, kAccessExclusive };
  TableLocker(const TestDatabase& db, double seconds, Mode mode = Mode::kShare);
  ~TableLocker() { thread_.join(); }
  TableLocker(const TableLocker&) = delete;
  TableLocker& operator=(const TableLocker&) = delete;

 private:
  std::thread thread_;
};

// Whether a statement of a session other than the test's own waits for a lock in db.
bool a_statement_waits_for_a_lock(const TestDatabase& db);

}  // namespace tarvelo::testing
