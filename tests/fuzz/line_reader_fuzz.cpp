// Reads arbitrary bytes with the line pass's reader and holds its lines against the reading
// rules: a line ends at LF (a CR LF counts as LF), every other CR is dropped, a final
// terminator starts no further line, and Ctrl-Z ends the line and, at the start of a line, the
// file. What follows a Ctrl-Z inside a line is the reader's choice, so only the lines before
// it are compared exactly. The series of the coupon and item lines it reads are those that the
// line count's scan finds in the same bytes, however they come in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mfd/decoder.h"
#include "sync/codepage.h"
#include "sync/line_reader.h"
#include "sync/series_scan.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

constexpr char kCtrlZ = 26;

void require(bool condition) {
  if (!condition) std::abort();
}

// The lines the rules give for bytes up to the first Ctrl-Z, with a flag telling whether that
// Ctrl-Z stands inside a line (its part before the Ctrl-Z is then the last line given).
struct Expected {
  std::vector<std::string> lines;
  bool ctrl_z_inside_line = false;
};

Expected expected_lines(std::string_view bytes, const tarvelo::CodepageDecoder& codepage) {
  Expected expected;
  std::string line;
  bool open = false;  // a line has begun and not ended
  for (const char byte : bytes) {
    if (byte == kCtrlZ) {
      // after dropped CRs alone, whether the Ctrl-Z still starts the line is the reader's call
      if (open && !line.empty()) expected.lines.push_back(codepage.to_utf8(line));
      expected.ctrl_z_inside_line = open;
      return expected;
    }
    if (byte == '\n') {
      expected.lines.push_back(codepage.to_utf8(line));
      line.clear();
      open = false;
    } else {
      if (byte != '\r') line += byte;
      open = true;
    }
  }
  if (open) expected.lines.push_back(codepage.to_utf8(line));
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarvelo::CodepageDecoder codepage("WINDOWS-1252");
  static const tarvelo::fuzzing::FuzzFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> lines;
  {
    tarvelo::LineReader reader(file.write(data, size), codepage);
    std::string line;
    while (reader.next(line)) {
      require(line.find_first_of(std::string_view("\r\n\x1a", 3)) == std::string::npos);
      lines.push_back(line);
    }
  }

  const Expected expected = expected_lines(bytes, codepage);
  require(lines.size() >= expected.lines.size());
  for (std::size_t i = 0; i < expected.lines.size(); ++i) require(lines[i] == expected.lines[i]);
  const bool has_ctrl_z = bytes.find(kCtrlZ) != std::string_view::npos;
  if (!has_ctrl_z || !expected.ctrl_z_inside_line) require(lines.size() == expected.lines.size());

  std::set<std::string> read_series;
  for (const std::string& line : lines) {
    const std::string_view type = tarvelo::record_type(line);
    if (type == "E14" || type == "E15") read_series.insert(tarvelo::serie_ecf(line));
  }
  std::set<std::string> scanned;
  tarvelo::SeriesScan scan(codepage,
                           [&scanned](const std::string& found) { scanned.insert(found); });
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 31;
  for (std::size_t i = 0; i < size; i += piece) scan.add(bytes.substr(i, piece));
  scan.finish();
  require(scanned == read_series);
  return 0;
}
