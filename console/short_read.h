// Why a run that concluded read its file short: the line pass's reading rules stay as they are
// (a byte-order mark is not looked for, a CR alone ends no line, a Ctrl-Z at the start of a line
// ends the file), and where they lose lines or records that the line count saw, the console's
// summary and report say so, with the cause. The cause is told from what the run knows: the
// count, the lines the pass read, the bytes it read (ReadClues) and the file before and after.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/file_identity.h"

namespace tarvelo {

enum class ShortReadCause {
  kFileChanged,  // cut short or replaced during the run
  kUtf16Mark,    // a UTF-16 file: no line holds a record as the pass reads it
  kUtf8Mark,     // the mark stands before the first line's record type
  kCtrlZ,        // at the start of a line, with more of the file after it
  kLoneCr,       // a CR alone between two texts: the pass reads them as one line
};

struct ShortRead {
  ShortReadCause cause;
  std::int64_t lines_counted = 0;
  std::int64_t lines_read = 0;
  std::int64_t line = 0;  // kCtrlZ: the line it ended the reading at, from 1

  bool operator==(const ShortRead&) const = default;
};

// The report's name of a cause: "file_changed", "utf16_mark", "utf8_mark", "ctrl_z", "lone_cr".
std::string_view cause_name(ShortReadCause cause);

// What the bytes of the line pass show, given to it in order as they are read.
class ReadClues {
 public:
  void add(std::string_view bytes);

  std::uint64_t bytes() const { return bytes_; }
  bool utf16_mark() const { return utf16_mark_; }
  // A UTF-8 mark and then a coupon's or an item's record type.
  bool utf8_mark_before_a_record() const { return utf8_mark_record_; }
  // A Ctrl-Z at the start of a line, as the pass sees lines (after an LF), and after it more
  // than line ends and Ctrl-Zs.
  bool ctrl_z_before_more() const { return ctrl_z_before_more_; }
  // A CR followed by a byte that ends no line.
  bool cr_between_texts() const { return cr_between_texts_; }

 private:
  void look_at_start();

  std::uint64_t bytes_ = 0;
  std::string start_;  // the first bytes, up to a mark and a record type
  bool utf16_mark_ = false;
  bool utf8_mark_record_ = false;
  bool ctrl_z_before_more_ = false;
  bool cr_between_texts_ = false;
  bool line_start_ = true;
  bool after_cr_ = false;
  bool after_ctrl_z_ = false;  // a Ctrl-Z at the start of a line came
};

// What the system says of the input file at a moment of the run.
struct FileState {
  std::optional<FileIdentity> identity;
  std::optional<std::uintmax_t> size;
};

// The causes of a run whose line pass read the file to its end, first the one that explains the
// most; none for a file read as counted.
std::vector<ShortRead> short_reads(std::int64_t lines_counted, std::int64_t lines_read,
                                   const ReadClues& clues, const FileState& before,
                                   const FileState& after);

}  // namespace tarvelo
