#include "backoffice/series_lock.h"

#include "backoffice/statements.h"
#include "backoffice/text_array.h"

namespace tarvelo {

std::int32_t series_lock_key(std::string_view series) {
  // The cast matters where char is signed: a byte of 128 or more would be negative and be trimmed
  // as a blank.
  while (!series.empty() && static_cast<unsigned char>(series.front()) <= 32) {
    series.remove_prefix(1);
  }
  while (!series.empty() && static_cast<unsigned char>(series.back()) <= 32) {
    series.remove_suffix(1);
  }
  std::uint32_t hash = 2166136261u;
  for (const char c : series) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::int32_t>(hash);
}

std::set<std::int32_t> series_lock_keys(const std::set<std::string>& series) {
  std::set<std::int32_t> keys;
  // Series whose hashes collide leave a single key here.
  for (const std::string& one : series) keys.insert(series_lock_key(one));
  return keys;
}

std::array<std::string, 3> run_lock_values(const std::set<std::string>& series) {
  TextArray keys;
  for (const std::int32_t key : series_lock_keys(series)) keys.add(std::to_string(key));
  return {std::to_string(kRunLockKey), std::to_string(kSeriesLockClass), keys.take()};
}

}  // namespace tarvelo
