#include "sync/series_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "mfd/byte_scan.h"
#include "mfd/decoder.h"

namespace tarvelo {
namespace {

constexpr char kCtrlZ = 26;

}  // namespace

SeriesScan::SeriesScan(const CodepageDecoder& decoder, Found found)
    : decoder_(decoder), found_(std::move(found)) {}

void SeriesScan::add(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end && !ended_) {
    if (skipping_) {
      p = skip_rest(p, end);
    } else if (looked_at_) {
      p = pass_rest(p, end);
    } else {
      p = read_head(p, end);
    }
  }
}

const char* SeriesScan::skip_rest(const char* p, const char* end) {
  const void* const lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  if (lf == nullptr) return end;
  start_line();
  return static_cast<const char*>(lf) + 1;
}

const char* SeriesScan::pass_rest(const char* p, const char* end) {
  // Past the series only what ends the line matters; LF and Ctrl-Z are both below 27.
  p = find_byte_below(p, end, kCtrlZ + 1);
  if (p == end) return end;
  const char c = *p++;
  if (c == '\n') start_line();
  if (c == kCtrlZ) skipping_ = true;
  return p;
}

const char* SeriesScan::read_head(const char* p, const char* end) {
  // The line's first columns go in one piece up to a byte that ends the line, a CR or a Ctrl-Z,
  // all below 27 (with tabs and other control bytes, which take the byte at a time path below).
  const std::size_t wanted = kLastSeriesColumn - head_.size();
  const char* const run_end = p + std::min<std::size_t>(wanted, end - p);
  const char* const stop = find_byte_below(p, run_end, kCtrlZ + 1);
  if (stop != p) {
    at_start_ = false;
    head_.append(p, stop);
    if (head_.size() == kLastSeriesColumn) look_at_line();
    return stop;
  }
  const char c = *p++;
  if (at_start_ && c == kCtrlZ) {
    ended_ = true;
    return p;
  }
  at_start_ = false;
  if (c == '\n') {
    look_at_line();
    start_line();
  } else if (c == kCtrlZ) {
    look_at_line();
    skipping_ = true;
  } else if (c != '\r') {
    head_ += c;
    if (head_.size() == kLastSeriesColumn) look_at_line();
  }
  return p;
}

void SeriesScan::finish() {
  if (!ended_ && !at_start_ && !looked_at_) look_at_line();
}

void SeriesScan::look_at_line() {
  looked_at_ = true;
  // The lines of a file mostly begin alike (a record type and a printer's serial number): equal
  // bytes come to what they came to before.
  if (head_ == last_head_) return;
  last_head_ = head_;
  decoded_.clear();
  decoder_.append_utf8(head_, decoded_);
  const std::string_view type = record_type(decoded_);
  if (type != "E14" && type != "E15") return;
  // The records of a file are mostly of one printer: the series is decoded once for a run of
  // them. Equal bytes decode alike.
  const std::string_view field =
      std::string_view(head_).substr(std::min<std::size_t>(3, head_.size()));
  if (field == last_field_ && !last_field_.empty()) return;
  last_field_ = field;
  found_(serie_ecf(decoded_));
}

void SeriesScan::start_line() {
  head_.clear();
  at_start_ = true;
  looked_at_ = false;
  skipping_ = false;
}

}  // namespace tarvelo
