#include "ui/behaviour/progress_range.h"

#include <algorithm>
#include <limits>

namespace tarvelo {

BarRange bar_range(std::int64_t maximum, std::int64_t position) {
  constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
  maximum = std::max<std::int64_t>(maximum, 0);
  position = std::clamp<std::int64_t>(position, 0, maximum);
  if (maximum == 0) return {1, 0};
  // Both divided by the least step that brings the maximum within int: the same fraction.
  const std::int64_t step = (maximum - 1) / kIntMax + 1;
  return {static_cast<int>(maximum / step), static_cast<int>(position / step)};
}

}  // namespace tarvelo
