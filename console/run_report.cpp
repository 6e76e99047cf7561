#include "console/run_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <system_error>

#include "console/file_writing.h"
#include "console/report_json.h"
#include "sync/file_system.h"

namespace tarvelo {
namespace {

nlohmann::ordered_json figures(const RunCounts& c) {
  return {
      {"lines", c.lines},
      {"coupons",
       {{"read", c.coupons_read()},
        {"stored", c.coupons_stored},
        {"inserted", c.coupons_inserted},
        {"dropped", c.coupons_dropped}}},
      {"items",
       {{"read", c.items_read()},
        {"stored", c.items_stored},
        {"inserted", c.items_inserted},
        {"left_out",
         {{"total", c.items_left_out()},
          {"item_cancelled", c.items_cancelled},
          {"coupon_cancelled", c.items_coupon_cancelled},
          {"coupon_not_stored", c.items_coupon_not_stored},
          {"coupon_stored_twice", c.items_coupon_stored_twice},
          {"dropped", c.items_dropped}}}}},
  };
}

Text short_read_text(ShortReadCause cause) {
  switch (cause) {
    case ShortReadCause::kFileChanged:
      return Text::kShortReadFileChanged;
    case ShortReadCause::kUtf16Mark:
      return Text::kShortReadUtf16Mark;
    case ShortReadCause::kUtf8Mark:
      return Text::kShortReadUtf8Mark;
    case ShortReadCause::kCtrlZ:
      return Text::kShortReadCtrlZ;
    case ShortReadCause::kLoneCr:
      break;
  }
  return Text::kShortReadLoneCr;
}

nlohmann::ordered_json warnings(const std::vector<ShortRead>& reads) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ShortRead& read : reads) {
    nlohmann::ordered_json warning = {{"cause", cause_name(read.cause)},
                                      {"lines_counted", read.lines_counted},
                                      {"lines_read", read.lines_read}};
    if (read.cause == ShortReadCause::kCtrlZ) warning["line"] = read.line;
    list.push_back(std::move(warning));
  }
  return list;
}

}  // namespace

std::string iso8601(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day is never negative: one millisecond before
  // 1970 gives 1969-12-31 and 23:59:59.999.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<milliseconds>(time - day)};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::string summary_started(const std::string& started, const ConsoleTexts& texts) {
  return texts(Text::kSummaryStarted, {started}) + "\n";
}

std::string summary_time(const RunFacts& facts, std::int64_t lines, const ConsoleTexts& texts) {
  char seconds[32], rate[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", facts.elapsed.count());
  std::snprintf(rate, sizeof rate, "%.0f", per_second(lines, facts.elapsed));
  return texts(Text::kSummaryTime, {seconds, rate}) + "\n";
}

std::string summary_text(const RunRecord& r, const std::string& started,
                         const ConsoleTexts& texts) {
  const RunCounts& c = r.counts;
  const auto n = [](std::int64_t figure) { return std::to_string(figure); };
  std::string text = summary_started(started, texts);
  if (r.dry_run) text += texts(Text::kSummaryDryRun) + "\n";
  text += texts(Text::kSummaryLines, {n(c.lines)}) + "\n";
  text += texts(Text::kSummaryCoupons,
                {n(c.coupons_read()), n(c.coupons_stored), n(c.coupons_inserted)}) +
          "\n";
  text += texts(Text::kSummaryItems,
                {n(c.items_read()), n(c.items_stored), n(c.items_inserted), n(c.items_left_out()),
                 n(c.items_cancelled), n(c.items_coupon_cancelled), n(c.items_coupon_not_stored),
                 n(c.items_coupon_stored_twice)}) +
          "\n";
  text += summary_time(r.run, c.lines, texts);
  if (!c.foreseen_exactly) text += texts(Text::kSummaryNotForeseenExactly) + "\n";
  if (c.coupons_dropped > 0 || c.items_dropped > 0) {
    text += texts(Text::kSummaryDropped, {n(c.coupons_dropped), n(c.items_dropped)}) + "\n";
  }
  if (c.inserts_rewritten) text += texts(Text::kSummaryInsertsRewritten) + "\n";
  for (const ShortRead& read : r.short_reads) {
    text += texts(short_read_text(read.cause),
                  {n(read.lines_counted), n(read.lines_read), n(read.line)}) +
            "\n";
  }
  return text;
}

std::string report_text(const RunRecord& r) {
  nlohmann::ordered_json report = {{"program", "tarvelo-sync"}};
  add_outcome(report, r.run);
  report["dry_run"] = r.dry_run;
  add_file_and_times(report, r.run);
  report["lines_per_second"] = per_second(r.counts.lines, r.run.elapsed);
  report.update(figures(r.counts));
  report["lines_counted"] = r.run.lines_counted ? nlohmann::ordered_json(*r.run.lines_counted)
                                                : nlohmann::ordered_json(nullptr);
  report["warnings"] = warnings(r.short_reads);
  if (r.dry_run) {
    report["foreseen_exactly"] = r.counts.foreseen_exactly && !r.counts.inserts_rewritten;
    report["inserts_rewritten"] = r.counts.inserts_rewritten;
  }
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void write_atomically(const std::filesystem::path& path, const std::string& text,
                      const ConsoleTexts& texts, Text cannot_write) {
  std::random_device random;
  std::filesystem::path temporary = path;
  temporary += ".tmp" + std::to_string(random());
  auto failure = [&](const std::string& why) {
    return std::runtime_error(texts(cannot_write, {path.string(), why}));
  };
  const FileWriteFailure written = write_new_file(temporary, text);
  if (written.step == FileWriteFailure::Step::kCreating) {
    throw failure(texts(Text::kReportNotCreated,
                        {temporary.filename().string(), system_text(written.error_code)}));
  }
  // The temporary file is ours from here (a name another file had was never opened).
  auto fail = [&](const std::string& why) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return failure(why);
  };
  if (written.step == FileWriteFailure::Step::kWriting) {
    throw fail(texts(Text::kReportWriteFailed, {system_text(written.error_code)}));
  }
  if (const int error = replace_file(temporary, path); error != 0) throw fail(system_text(error));
}

}  // namespace tarvelo
