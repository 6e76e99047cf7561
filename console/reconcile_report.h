// What a reconcile tells: a line a difference on standard output, in a form both a person and
// grep read (the kind first, then name=value fields); its summary on standard error, in the
// console's language; the report (--report) as JSON with every difference; the CSV (--csv) as a
// Brazilian office's spreadsheet opens it by a double click: UTF-8 with its byte-order mark,
// fields separated by ';', a decimal comma, lines ended by CR LF.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "console/texts.h"
#include "sync/difference.h"

namespace tarvelo {

inline constexpr int kReconcileReportVersion = 1;

// A reconcile as its summary and report give it.
struct ReconcileRecord {
  std::string outcome{};  // "agree", "differences found", "company missing", "failed",
                          // "interrupted"
  int exit_status = 0;
  std::string failure{};
  std::filesystem::path file{};
  std::optional<std::uintmax_t> file_size{};
  std::string file_sha256{};
  std::string server{};
  int port = 0;
  std::string database{};
  std::chrono::system_clock::time_point started{};
  std::chrono::system_clock::time_point ended{};
  std::chrono::duration<double> elapsed{0};
  ReconcileCounts counts{};
  std::optional<std::int64_t> lines_counted{};
};

// The line of standard output, without its end.
std::string difference_line(const Difference& difference);
// An element of the report's "differences", as compact JSON.
std::string difference_json(const Difference& difference);
// A row of the CSV, with its CR LF.
std::string difference_csv(const Difference& difference, const ConsoleTexts& texts);
// The CSV's first bytes: the byte-order mark and the row of names, in the language of texts.
std::string csv_head(const ConsoleTexts& texts);

// The summary's lines, each ending in a newline, `started` the local date and time.
std::string reconcile_summary(const ReconcileRecord& record, const std::string& started,
                              const ConsoleTexts& texts);
// The report: its figures, with `differences` (difference_json's elements joined by commas)
// as its list.
std::string reconcile_report(const ReconcileRecord& record, const std::string& differences);

}  // namespace tarvelo
