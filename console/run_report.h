// What a console run tells the people who schedule it: the summary at the end of standard error
// and the report file (--report), one JSON object with the same figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/short_read.h"
#include "console/texts.h"
#include "sync/run_counts.h"

namespace tarvelo {

// What the summary and the report of a run, or of a reconcile, tell of it besides its figures: how
// it ended, the file, the database, the times.
struct RunFacts {
  std::string outcome{};
  int exit_status = 0;
  std::string failure{};  // the message a failure showed; empty for none
  std::filesystem::path file{};
  std::optional<std::uintmax_t> file_size{};  // none when the file could not be read
  std::string file_sha256{};
  std::string server{};
  int port = 0;
  std::string database{};
  std::chrono::system_clock::time_point started{};
  std::chrono::system_clock::time_point ended{};
  std::chrono::duration<double> elapsed{0};     // by the steady clock
  std::optional<std::int64_t> lines_counted{};  // none when the count did not end
};

// A run as its report gives it; its outcome "concluded", "company missing", "failed" or
// "interrupted".
struct RunRecord {
  RunFacts run{};
  bool dry_run = false;
  RunCounts counts{};
  std::vector<ShortRead> short_reads{};
};

// "2026-12-19T00:12:03.250Z"
std::string iso8601(std::chrono::system_clock::time_point time);

// The summary's lines in the language of texts, each ending in a newline: first the run's start
// (`started`, the local date and time), then its figures and the warnings of a file read short.
std::string summary_text(const RunRecord& record, const std::string& started,
                         const ConsoleTexts& texts);
// Of every summary: its first line, the start (`started`, the local date and time), and its line
// of the time taken and of `lines` a second, each ending in a newline.
std::string summary_started(const std::string& started, const ConsoleTexts& texts);
std::string summary_time(const RunFacts& facts, std::int64_t lines, const ConsoleTexts& texts);

// The report as indented JSON; texts that are not UTF-8 have their bad bytes replaced.
std::string report_text(const RunRecord& record);

// Writes text to path through a temporary file beside it renamed into place, so that a reader
// sees the old file or the new one, never part of one. Throws std::runtime_error, in the language
// of texts, with `cannot_write` ({1} the file, {2} why) naming the file as what it is.
void write_atomically(const std::filesystem::path& path, const std::string& text,
                      const ConsoleTexts& texts, Text cannot_write = Text::kReportNotWritten);

}  // namespace tarvelo
