#include "console/short_read.h"

#include <string>

#include "mfd/byte_scan.h"
#include "mfd/decoder.h"

namespace tarvelo {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// A UTF-8 mark and the record type after it.
constexpr std::size_t kStartBytes = 6;

}  // namespace

std::string_view cause_name(ShortReadCause cause) {
  switch (cause) {
    case ShortReadCause::kFileChanged:
      return "file_changed";
    case ShortReadCause::kUtf16Mark:
      return "utf16_mark";
    case ShortReadCause::kUtf8Mark:
      return "utf8_mark";
    case ShortReadCause::kCtrlZ:
      return "ctrl_z";
    case ShortReadCause::kLoneCr:
      break;
  }
  return "lone_cr";
}

void ReadClues::look_at_start() {
  const std::string_view start = start_;
  utf16_mark_ = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
  if (start.size() < kStartBytes || !start.starts_with(kUtf8Mark)) return;
  const std::string_view type = record_type(start.substr(kUtf8Mark.size()));
  utf8_mark_record_ = type == "E14" || type == "E15";
}

void ReadClues::add(std::string_view bytes) {
  if (start_.size() < kStartBytes) {
    start_.append(bytes.substr(0, kStartBytes - start_.size()));
    look_at_start();
  }
  bytes_ += bytes.size();
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // LF, CR and Ctrl-Z are all below 27: runs of other bytes go by a word at a time.
  while (p != end && !ctrl_z_before_more_) {
    const char* const stop = find_byte_below(p, end, kCtrlZ + 1);
    const bool special = stop != end && (*stop == '\n' || *stop == '\r' || *stop == kCtrlZ);
    if (stop != p || (stop != end && !special)) {
      // Text: it joins a line a CR alone ended for the count, and is more after a Ctrl-Z.
      cr_between_texts_ = cr_between_texts_ || (after_cr_ && !after_ctrl_z_);
      ctrl_z_before_more_ = after_ctrl_z_;
      line_start_ = after_cr_ = false;
    }
    if (stop == end) break;
    if (*stop == '\n') {
      line_start_ = true;
      after_cr_ = false;
    } else if (*stop == '\r') {
      line_start_ = false;
      after_cr_ = true;
    } else if (*stop == kCtrlZ) {
      after_ctrl_z_ = after_ctrl_z_ || line_start_;
      line_start_ = after_cr_ = false;
    }
    p = stop + 1;
  }
}

std::vector<ShortRead> short_reads(std::int64_t lines_counted, std::int64_t lines_read,
                                   const ReadClues& clues, const FileState& before,
                                   const FileState& after) {
  std::vector<ShortRead> found;
  const auto add = [&](ShortReadCause cause, std::int64_t line = 0) {
    found.push_back({cause, lines_counted, lines_read, line});
  };
  const bool fewer_lines = lines_read < lines_counted;
  const bool cut = before.size && clues.bytes() < *before.size;
  const bool replaced = before.identity && after.identity != before.identity && fewer_lines;
  if (cut || replaced) add(ShortReadCause::kFileChanged);
  // What else the bytes of a UTF-16 file show means nothing in it.
  if (clues.utf16_mark()) {
    add(ShortReadCause::kUtf16Mark);
    return found;
  }
  if (clues.utf8_mark_before_a_record()) add(ShortReadCause::kUtf8Mark);
  if (clues.ctrl_z_before_more() && fewer_lines) add(ShortReadCause::kCtrlZ, lines_read + 1);
  if (clues.cr_between_texts() && fewer_lines) add(ShortReadCause::kLoneCr);
  return found;
}

}  // namespace tarvelo
