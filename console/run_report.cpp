#include "console/run_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <system_error>

#include "console/file_writing.h"
#include "sync/file_system.h"

namespace tarvelo {
namespace {

double per_second(std::int64_t lines, std::chrono::duration<double> elapsed) {
  return elapsed.count() > 0 ? static_cast<double>(lines) / elapsed.count() : 0.0;
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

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

}  // namespace

std::string iso8601(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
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

std::string summary_text(const RunCounts& c, std::chrono::duration<double> elapsed, bool dry_run) {
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "%s"
      "Lines read: %lld\n"
      "Coupons read: %lld (already stored %lld, inserted %lld)\n"
      "Items read: %lld (already stored %lld, inserted %lld, left out %lld: item cancelled %lld, "
      "coupon cancelled %lld, coupon not stored %lld, coupon stored more than once %lld)\n"
      "Time: %.3f s, %.0f lines/s\n"
      "%s",
      dry_run ? "Dry run: nothing was written; the figures are those the run would give now.\n"
              : "",
      static_cast<long long>(c.lines), static_cast<long long>(c.coupons_read()),
      static_cast<long long>(c.coupons_stored), static_cast<long long>(c.coupons_inserted),
      static_cast<long long>(c.items_read()), static_cast<long long>(c.items_stored),
      static_cast<long long>(c.items_inserted), static_cast<long long>(c.items_left_out()),
      static_cast<long long>(c.items_cancelled), static_cast<long long>(c.items_coupon_cancelled),
      static_cast<long long>(c.items_coupon_not_stored),
      static_cast<long long>(c.items_coupon_stored_twice), elapsed.count(),
      per_second(c.lines, elapsed),
      c.foreseen_exactly ? ""
                         : "Some keys would be stored in another form than they are looked up "
                           "in: the real run's figures may differ.\n");
  std::string summary = text;
  if (c.coupons_dropped > 0 || c.items_dropped > 0) {
    summary += "Dropped by the back office (its trigger or rule kept no row): " +
               std::to_string(c.coupons_dropped) + " coupons, " + std::to_string(c.items_dropped) +
               " items\n";
  }
  if (c.inserts_rewritten) {
    summary +=
        "The tables have triggers or rules on insert, which a dry run cannot foresee: the real "
        "run's figures may differ.\n";
  }
  return summary;
}

std::string report_text(const RunRecord& r) {
  nlohmann::ordered_json report = {
      {"program", "tarvelo-sync"},
      {"outcome", r.outcome},
      {"exit_status", r.exit_status},
      {"failure",
       r.failure.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.failure)},
      {"dry_run", r.dry_run},
      {"file",
       {{"name", utf8(r.file)},
        {"size",
         r.file_size ? nlohmann::ordered_json(*r.file_size) : nlohmann::ordered_json(nullptr)},
        {"sha256",
         r.file_size ? nlohmann::ordered_json(r.file_sha256) : nlohmann::ordered_json(nullptr)}}},
      {"database", {{"server", r.server}, {"port", r.port}, {"name", r.database}}},
      {"started", iso8601(r.started)},
      {"ended", iso8601(r.ended)},
      {"seconds", r.elapsed.count()},
      {"lines_per_second", per_second(r.counts.lines, r.elapsed)},
  };
  report.update(figures(r.counts));
  if (r.dry_run) {
    report["foreseen_exactly"] = r.counts.foreseen_exactly && !r.counts.inserts_rewritten;
    report["inserts_rewritten"] = r.counts.inserts_rewritten;
  }
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void write_atomically(const std::filesystem::path& path, const std::string& text,
                      const std::string& what) {
  std::random_device random;
  std::filesystem::path temporary = path;
  temporary += ".tmp" + std::to_string(random());
  auto failure = [&](const std::string& why) {
    return std::runtime_error("cannot write " + what + " " + path.string() + ": " + why);
  };
  const FileWriteFailure written = write_new_file(temporary, text);
  if (written.step == FileWriteFailure::Step::kCreating) {
    throw failure("cannot create " + temporary.filename().string() + ": " +
                  system_text(written.error_code));
  }
  // The temporary file is ours from here (a name another file had was never opened).
  auto fail = [&](const std::string& why) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return failure(why);
  };
  if (written.step == FileWriteFailure::Step::kWriting) {
    throw fail("write failed: " + system_text(written.error_code));
  }
  if (const int error = replace_file(temporary, path); error != 0) throw fail(system_text(error));
}

}  // namespace tarvelo
