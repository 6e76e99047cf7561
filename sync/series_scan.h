// The series of the coupon and item lines (E14, E15) of the input file, found in its bytes as
// the line pass reads them (line_reader.h: lines end at LF, a CR is dropped, a Ctrl-Z ends the
// line or, at its start, the file) and decoded as it decodes them, so that each series a record
// of the pass will have is handed over, before the pass sees that record's line. Memory stays
// flat: only the first columns of the line under way are kept.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sync/codepage.h"

namespace tarvelo {

class SeriesScan {
 public:
  // Called with the series of each record line; a record of the same series as the record
  // before may not be handed over again. What it throws goes to the caller of add or finish.
  using Found = std::function<void(const std::string& series)>;

  // The decoder must outlive the scan.
  SeriesScan(const CodepageDecoder& decoder, Found found);

  // The file's next bytes, in pieces of any size, in order.
  void add(std::string_view bytes);
  // The file has ended: a last line too short for a whole series and without a terminator is
  // looked at too.
  void finish();

 private:
  // The steps of add, each from `p` to where it stopped: past the rest of a line after a
  // Ctrl-Z; past the rest of a line looked at; through the line's first columns.
  const char* skip_rest(const char* p, const char* end);
  const char* pass_rest(const char* p, const char* end);
  const char* read_head(const char* p, const char* end);
  void look_at_line();
  void start_line();

  const CodepageDecoder& decoder_;
  Found found_;
  std::string head_;        // bytes of the line's first columns read so far, CRs dropped
  std::string decoded_;     // the head in UTF-8, for the record type and the series
  std::string last_head_;   // the head of the last line looked at
  std::string last_field_;  // the head's bytes past the record type, of the last record
  bool at_start_ = true;    // no byte of the line read yet
  bool looked_at_ = false;  // the line's record type and series are known
  bool skipping_ = false;   // after a Ctrl-Z, the rest of the line up to its LF is passed over
  bool ended_ = false;      // a Ctrl-Z at the start of a line ended the file
};

}  // namespace tarvelo
