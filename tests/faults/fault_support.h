// What only the fault tests share: the search for a leaked password, the cut of a file, what a
// failing run's end looks like.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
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

// The files of a folder and below but the programs, with their bytes, for the leak search.
std::string every_file_in(const std::filesystem::path& folder);

// Whether a failure message is one of a server lost during a run: the link broke in a
// statement, or it broke between two and the next statement's log-in found no server or one
// going down.
bool ends_as_a_lost_server(const std::string& message);

// Whether the record of the run's last log line, whose statement failed, is stored all the
// same: its insert was committed and only the answer was lost.
bool failing_record_stored(const TestDatabase& db, const std::vector<std::string>& log);

}  // namespace tarvelo::testing
