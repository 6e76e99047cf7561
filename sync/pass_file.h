// The input file as a run and a reconcile read it: first counted whole, which sets the progress
// maximum and gives the series of its records, which they lock; then read by their line pass, each
// block looked at before its lines are used, so that a record of a series not locked (the file
// changed after the count) ends the pass before that record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "sync/codepage.h"
#include "sync/line_reader.h"
#include "sync/series_scan.h"

namespace tarvelo {

// The file's line count, and the series of its records into `series`. With a code page the
// system lacks no series is known, and the line pass fails before its first line (PassFile
// throws). Throws what count_lines throws.
std::int64_t count_lines_and_series(const std::filesystem::path& file, const std::string& codepage,
                                    std::set<std::string>& series);

// The file opened for the line pass, its records held to the series locked; `bytes_read`, when
// set, is given every byte the pass reads, in order. Throws what opening it throws; its reader
// throws where a record of another series comes. The file is released when the object goes.
struct PassFile {
  PassFile(const std::filesystem::path& file, const std::string& codepage,
           const std::set<std::string>& series,
           std::function<void(std::string_view)> bytes_read = {});
  PassFile(const PassFile&) = delete;
  PassFile& operator=(const PassFile&) = delete;

  const CodepageDecoder decoder;
  LineReader reader;
  const std::set<std::int32_t> locked;
  SeriesScan guard;
  const std::function<void(std::string_view)> bytes_read;
};

}  // namespace tarvelo
