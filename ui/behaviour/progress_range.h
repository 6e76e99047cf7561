// What the progress bar is given for a run's maximum and position. Both windows' bars take int
// only; Qt's shows a busy indicator for the range 0 to 0 and ignores a value outside its range.
#pragma once

#include <cstdint>

namespace tarvelo {

struct BarRange {
  int maximum = 0;
  int value = 0;

  bool operator==(const BarRange&) const = default;
};

// A maximum of 0 gives an empty bar of range 0 to 1; a maximum beyond int is scaled down; the
// position is held within 0 and the maximum, so a count that passes it shows a full bar.
BarRange bar_range(std::int64_t maximum, std::int64_t position);

}  // namespace tarvelo
