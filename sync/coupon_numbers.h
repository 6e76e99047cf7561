// A set of a series' coupon numbers as the server compares them (their text as it gives them):
// the numbers of six digits that a printer counts in a fixed bitmap, any other in a set, so that
// its memory stays the same whatever the file's length.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/reads.h"

namespace tarvelo {

class CouponNumbers {
 public:
  static constexpr long long kCounted = 1000000;

  // Whether `number` was not in the set before.
  bool insert(std::string_view number) {
    if (const std::optional<long long> n = counted(number)) {
      if (bits_.empty()) bits_.resize(kCounted);
      if (bits_[static_cast<std::size_t>(*n)]) return false;
      bits_[static_cast<std::size_t>(*n)] = true;
      return true;
    }
    return others_.emplace(number).second;
  }
  bool contains(std::string_view number) const {
    if (const std::optional<long long> n = counted(number)) {
      return !bits_.empty() && bits_[static_cast<std::size_t>(*n)];
    }
    return others_.contains(std::string(number));
  }

  // The counted numbers as runs of consecutive ones, in order.
  std::vector<NumberRun> runs() const {
    std::vector<NumberRun> runs;
    for (long long n = 0; n < static_cast<long long>(bits_.size()); ++n) {
      if (!bits_[static_cast<std::size_t>(n)]) continue;
      if (!runs.empty() && runs.back().last == n - 1) {
        runs.back().last = n;
      } else {
        runs.push_back({n, n});
      }
    }
    return runs;
  }
  // The numbers that are not counted, as given.
  std::vector<std::string> others() const { return {others_.begin(), others_.end()}; }
  // The numbers of this set that `other` does not hold, as texts.
  std::vector<std::string> without(const CouponNumbers& other) const {
    std::vector<std::string> left;
    for (const NumberRun& run : runs()) {
      for (long long n = run.first; n <= run.last; ++n) {
        if (!other.contains(std::to_string(n))) left.push_back(std::to_string(n));
      }
    }
    for (const std::string& number : others_) {
      if (!other.contains(number)) left.push_back(number);
    }
    return left;
  }

  // A number of at most six digits, as the server writes it, without a sign or leading zero.
  static std::optional<long long> counted(std::string_view number) {
    if (number.empty() || number.size() > 6 || (number.size() > 1 && number[0] == '0')) {
      return std::nullopt;
    }
    long long n = 0;
    for (const char c : number) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    return n;
  }

 private:
  std::vector<bool> bits_;  // of the counted numbers, made at the first
  std::set<std::string, std::less<>> others_;
};

}  // namespace tarvelo
