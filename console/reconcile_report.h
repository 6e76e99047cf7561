// What a reconcile tells: a line a difference on standard output, in a form both a person and
// grep read (the kind first, then name=value fields); its summary on standard error, in the
// console's language; the report (--report) as JSON with every difference; the CSV (--csv) as a
// Brazilian office's spreadsheet opens it by a double click: UTF-8 with its byte-order mark,
// fields separated by ';', a decimal comma, lines ended by CR LF.
#pragma once

#include <string>

#include "console/run_report.h"
#include "console/texts.h"
#include "sync/difference.h"

namespace tarvelo {

inline constexpr int kReconcileReportVersion = 1;

// A reconcile as its summary and report give it; its outcome "agree", "differences found",
// "company missing", "failed" or "interrupted".
struct ReconcileRecord {
  RunFacts run{};
  ReconcileCounts counts{};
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
