// The line pass over the input file: read-only, line by line, decoded from a single-byte code page.
// A line ends at LF or CR LF; a CR not followed by LF is dropped; byte 26 (Ctrl-Z) ends the line
// and, at the start of a line, the file. After a Ctrl-Z inside a line the rest of that line, up to
// its LF, is passed over and reading goes on with the next line. No byte-order mark is looked for.
// Lines have no length limit; a reader may be told to keep only the first characters of each.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sync/codepage.h"
#include "sync/input_file.h"

namespace tarvelo {

// Owns the open file until destroyed; memory is one block of the file and the line.
class LineReader {
 public:
  // Throws FileError when the file cannot be opened. The decoder must outlive the reader.
  // Characters of a line past the first `kept` are passed over, not kept, so that memory stays
  // flat whatever the lines' length.
  LineReader(const std::filesystem::path& path, const CodepageDecoder& decoder,
             std::size_t kept = std::numeric_limits<std::size_t>::max());
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next line into line (UTF-8, without terminator). Returns false at the end of the
  // file. Throws FileError when reading fails.
  bool next(std::string& line);

  // Hands every byte read from the file to `watch`, in order, from the next read on.
  void watch_bytes(std::function<void(std::string_view)> watch) { watch_ = std::move(watch); }
  // Reads what is left of the file past the point where the lines ended (a Ctrl-Z), so that
  // the watch has seen every byte. Throws FileError when reading fails.
  void read_rest();

 private:
  bool fill();  // false when no byte is left
  void skip_rest_of_line();

  InputFile file_;
  std::function<void(std::string_view)> watch_;
  const CodepageDecoder& decoder_;
  std::size_t kept_;
  std::vector<char> buffer_;  // bytes read and not yet handed out are [pos_, end_)
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool ended_ = false;  // a Ctrl-Z at the start of a line ended the file
};

}  // namespace tarvelo
