// The key of the lock that a run holds for a printer's series (the ECF's serial number of its
// coupon and item lines), the second of the lock's two keys after kSeriesLockClass. Two series
// that the tables could take for one (the same text but for blanks around it, as a char column
// pads it) get one key; two others may share one too, which only makes their runs wait for
// each other.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tarvelo {

// FNV-1a, 32 bits, of the series without the characters of code 32 or lower at either end.
std::int32_t series_lock_key(std::string_view series);

// The keys of these series, each once, in ascending order.
std::set<std::int32_t> series_lock_keys(const std::set<std::string>& series);

// The values of the tries of a run's locks for these series (kTryRunLocks's, but the server
// process): the run lock's key, the series locks' class and their keys as one array.
std::array<std::string, 3> run_lock_values(const std::set<std::string>& series);

}  // namespace tarvelo
