// The progress of a run on a terminal: one line, redrawn in place at most ten times a second,
// showing lines handled of the line count, the rate and the time left. Writes only to the
// stream it is given, which must outlive it, as the texts must.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "console/terminal.h"
#include "console/texts.h"

namespace tarvelo {

// One frame: "[#######-------------]   1200/5000 lines   812 lines/s   0:04 left", in the
// language of texts. A position past the maximum shows a full bar and no time left.
std::string progress_text(std::int64_t position, std::int64_t maximum,
                          std::chrono::duration<double> elapsed, const ConsoleTexts& texts);

// What draws `frame` over a line that holds `width` characters, on a terminal that takes no
// escape sequences: a carriage return, the frame cut short of `columns` (0: of any width), then
// blanks over what is left of the line before.
std::string frame_over_line(std::string frame, std::size_t width, std::size_t columns);

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  // `line` says how the terminal redraws a line: by default as standard error's does.
  ProgressBar(std::ostream& terminal, const ConsoleTexts& texts,
              TerminalLine line = terminal_line(kStandardError))
      : terminal_(terminal), texts_(texts), line_(line) {}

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
  // Back to the start of the line, the last frame gone.
  void clear_line();

  std::ostream& terminal_;
  const ConsoleTexts& texts_;
  TerminalLine line_;
  std::size_t drawn_width_ = 0;  // of the frame on screen, blanks included
  std::int64_t maximum_ = 0;
  std::int64_t position_ = 0;
  Clock::time_point started_{};
  Clock::time_point drawn_at_{};
  bool running_ = false;
  bool on_screen_ = false;
};

}  // namespace tarvelo
