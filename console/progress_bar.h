// The progress of a run on a terminal: one line, redrawn in place at most ten times a second,
// showing lines handled of the line count, the rate and the time left. Writes only to the
// stream it is given, which must outlive it.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace tarvelo {

// One frame: "[#######-------------]   1200/5000 lines   812 lines/s   0:04 left".
// A position past the maximum shows a full bar and no time left.
std::string progress_text(std::int64_t position, std::int64_t maximum,
                          std::chrono::duration<double> elapsed);

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ProgressBar(std::ostream& terminal) : terminal_(terminal) {}

  // Starts the clock of the rate.
  void start(std::int64_t maximum);
  // Redraws when the last frame is older than a tenth of a second.
  void update(std::int64_t position);
  // Takes the frame off its line, so that other text can be written there.
  void erase();
  // Draws the last frame and ends its line: it stays on the terminal.
  void settle();

 private:
  void draw();

  std::ostream& terminal_;
  std::int64_t maximum_ = 0;
  std::int64_t position_ = 0;
  Clock::time_point started_{};
  Clock::time_point drawn_at_{};
  bool running_ = false;
  bool on_screen_ = false;
};

}  // namespace tarvelo
