#include "sync/line_reader.h"

#include <algorithm>
#include <cstring>

#include "mfd/byte_scan.h"

namespace tarvelo {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr char kCtrlZ = 26;

bool is_special(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// The first LF, CR or Ctrl-Z of [begin, end), or end. All three are below 27, and other bytes
// that low (a tab now and then) are rare, so runs are scanned a word at a time.
const char* find_special(const char* begin, const char* end) {
  const char* p = find_byte_below(begin, end, kCtrlZ + 1);
  while (p != end && !is_special(*p)) p = find_byte_below(p + 1, end, kCtrlZ + 1);
  return p;
}

}  // namespace

LineReader::LineReader(const std::filesystem::path& path, const CodepageDecoder& decoder,
                       std::size_t kept)
    : file_(path), decoder_(decoder), kept_(kept), buffer_(kBlockSize) {}

bool LineReader::fill() {
  if (pos_ < end_) return true;
  if (eof_) return false;
  end_ = file_.read(buffer_.data(), buffer_.size());
  pos_ = 0;
  eof_ = end_ < buffer_.size();
  if (watch_ && end_ > 0) watch_({buffer_.data(), end_});
  return end_ > 0;
}

void LineReader::read_rest() {
  pos_ = end_;
  while (fill()) pos_ = end_;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (ended_ || !fill()) return false;
  if (buffer_[pos_] == kCtrlZ) {
    ended_ = true;
    return false;
  }
  std::size_t taken = 0;  // characters of the line so far; one byte is one character
  while (fill()) {
    const char* const begin = buffer_.data() + pos_;
    const char* const end = buffer_.data() + end_;
    const char* const stop = find_special(begin, end);
    const auto run = static_cast<std::size_t>(stop - begin);
    const std::size_t take = std::min(run, kept_ - taken);
    decoder_.append_utf8({begin, take}, line);
    taken += take;
    if (take < run) {
      // Past the characters kept: whatever ends the line, the rest up to its LF is passed over.
      pos_ += take;
      skip_rest_of_line();
      return true;
    }
    pos_ = static_cast<std::size_t>(stop - buffer_.data());
    if (stop == end) continue;
    ++pos_;
    if (*stop == '\n') return true;
    if (*stop == kCtrlZ) {
      skip_rest_of_line();
      return true;
    }
    // A CR is dropped: before LF it is part of the terminator, alone it is no character.
  }
  return true;  // the last line, without terminator
}

void LineReader::skip_rest_of_line() {
  while (fill()) {
    const char* const begin = buffer_.data() + pos_;
    const void* const lf = std::memchr(begin, '\n', end_ - pos_);
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
      return;
    }
    pos_ = end_;
  }
}

}  // namespace tarvelo
