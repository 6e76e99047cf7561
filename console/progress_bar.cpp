#include "console/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvelo {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr const char* kEraseLine = "\r\x1b[K";

// Hours appear only from 3600 seconds on: 75 gives 1:15 and 3675 gives 1:01:15.
std::string clock_text(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string progress_text(std::int64_t position, std::int64_t maximum,
                          std::chrono::duration<double> elapsed, const ConsoleTexts& texts) {
  const double done = maximum > 0 ? std::min(1.0, static_cast<double>(position) / maximum) : 1.0;
  const int filled = static_cast<int>(done * kBarWidth);
  const double seconds = elapsed.count();
  const double rate = seconds > 0 ? position / seconds : 0;
  std::string left = "-:--";
  if (position >= maximum) {
    left = "0:00";
  } else if (rate > 0) {
    left = clock_text(static_cast<std::int64_t>(std::ceil((maximum - position) / rate)));
  }
  char per_second[32];
  std::snprintf(per_second, sizeof per_second, "%.0f", rate);
  const std::string bar =
      "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
  return texts(Text::kProgressFrame,
               {bar, std::to_string(position), std::to_string(maximum), per_second, left});
}

std::string frame_over_line(std::string frame, std::size_t width, std::size_t columns) {
  // A console that has written the last column moves on to the next line, where no carriage
  // return could bring the frame back.
  if (columns > 0 && frame.size() >= columns) frame.resize(columns - 1);
  // Only ever lengthens: a frame of 52 characters over a line of 60 gets 8 blanks, a longer frame
  // gets none.
  frame.resize(std::max(frame.size(), width), ' ');
  return '\r' + frame;
}

void ProgressBar::start(std::int64_t maximum) {
  maximum_ = maximum;
  position_ = 0;
  started_ = Clock::now();
  running_ = true;
}

void ProgressBar::update(std::int64_t position) {
  position_ = position;
  if (!running_) return;
  // Also after an erase: the log lines on the same terminal must not speed the redraws up.
  if (Clock::now() - drawn_at_ < kRedrawInterval) return;
  draw();
}

void ProgressBar::erase() {
  if (!on_screen_) return;
  clear_line();
  terminal_ << std::flush;
  on_screen_ = false;
}

void ProgressBar::settle() {
  // Once settled, further calls do nothing until the next start(), so each report can call this
  // first.
  if (!running_) return;
  if (position_ > 0) {
    draw();
    terminal_ << '\n' << std::flush;
  }
  on_screen_ = false;
  running_ = false;
}

void ProgressBar::clear_line() {
  if (line_.erased_by_escape) {
    terminal_ << kEraseLine;
  } else {
    terminal_ << '\r' << std::string(drawn_width_, ' ') << '\r';
  }
  drawn_width_ = 0;
}

void ProgressBar::draw() {
  const auto now = Clock::now();
  const std::string frame = progress_text(position_, maximum_, now - started_, texts_);
  if (line_.erased_by_escape) {
    terminal_ << kEraseLine << frame << std::flush;
  } else {
    const std::string line = frame_over_line(frame, on_screen_ ? drawn_width_ : 0, line_.columns);
    terminal_ << line << std::flush;
    drawn_width_ = line.size() - 1;
  }
  drawn_at_ = now;
  on_screen_ = true;
}

}  // namespace tarvelo
