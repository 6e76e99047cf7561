#include "console/reconcile_report.h"

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "console/report_json.h"

namespace tarvelo {
namespace {

using Json = nlohmann::ordered_json;

std::string dump(const Json& json, int indent = -1) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A value as one field of the line: as it stands when that leaves no doubt where it ends,
// otherwise in double quotes, with \" and \\ and a control byte as \xNN.
std::string field(std::string_view value) {
  bool plain = !value.empty();
  for (const char c : value) {
    if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == '\\' || c == 127) plain = false;
  }
  if (plain) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 32 || byte == 127) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string keys_text(const Difference& d) {
  std::string text;
  for (const std::string& key : d.keys) text += (text.empty() ? "" : ",") + key;
  return text;
}

bool is_item(DifferenceKind kind);

// The stored keys by their columns' names, which no spreadsheet takes for a number or a date
// ("9,2479" would be one number, "5/3" a date).
std::string csv_keys(const Difference& d) {
  std::string text;
  for (const std::string& key : d.keys) {
    if (!text.empty()) text += " ";
    const std::size_t slash = key.find('/');
    text += is_item(d.kind) && slash != std::string::npos
                ? "pcf_numero=" + key.substr(0, slash) + " pcf_item=" + key.substr(slash + 1)
                : "dcf_numero=" + key;
  }
  return text;
}

bool is_item(DifferenceKind kind) {
  return kind == DifferenceKind::kItemMissing || kind == DifferenceKind::kItemDiffers ||
         kind == DifferenceKind::kItemNotInFile || kind == DifferenceKind::kItemStoredTwice;
}

// A key's number as a JSON number when it is a whole one.
Json number_or_text(const std::string& text) {
  long long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return n;
  return text;
}

Json stored_key(const Difference& d) {
  Json keys = Json::array();
  for (const std::string& key : d.keys) {
    if (!is_item(d.kind)) {
      keys.push_back({{"dcf_numero", number_or_text(key)}});
      continue;
    }
    const std::size_t slash = key.find('/');
    keys.push_back({{"pcf_numero", number_or_text(key.substr(0, slash))},
                    {"pcf_item", number_or_text(key.substr(slash + 1))}});
  }
  return keys;
}

Json or_null(const std::string& text, bool given) { return given ? Json(text) : Json(nullptr); }

// A number with a decimal point, as a spreadsheet of a Brazilian office reads one.
std::string decimal_comma(const std::string& value) {
  std::size_t i = value.starts_with('-') ? 1 : 0;
  const std::size_t point = value.find('.');
  if (point == std::string::npos || point == i || point + 1 == value.size()) return value;
  for (; i < value.size(); ++i) {
    if (i != point && (value[i] < '0' || value[i] > '9')) return value;
  }
  std::string text = value;
  text[point] = ',';
  return text;
}

std::string csv_field(const std::string& value) {
  const bool quoted = value.find_first_of(";\"\r\n") != std::string::npos ||
                      (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quoted) return value;
  std::string text = "\"";
  for (const char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

Text kind_text(DifferenceKind kind) {
  return static_cast<Text>(static_cast<std::size_t>(Text::kKindCouponMissing) +
                           static_cast<std::size_t>(kind));
}

}  // namespace

std::string difference_line(const Difference& d) {
  std::string line(name_of(d.kind));
  if (d.line > 0) line += " line=" + std::to_string(d.line);
  line += " serie=" + field(d.serie) + " cupom=" + field(d.cupom);
  if (is_item(d.kind)) line += " item=" + field(d.item);
  if (!d.column.empty()) {
    line += " column=" + d.column + " file=" + field(d.in_file) + " stored=" + field(d.stored);
  }
  if (d.reason != MissingItemReason::kNone) line += " reason=" + std::string(name_of(d.reason));
  if (!d.keys.empty()) line += " key=" + keys_text(d);
  for (const auto& [column, value] : d.values) line += " " + column + "=" + field(value);
  return line;
}

std::string difference_json(const Difference& d) {
  Json values = nullptr;
  if (!d.values.empty()) {
    values = Json::object();
    for (const auto& [column, value] : d.values) values[column] = value;
  }
  const bool value = !d.column.empty();
  const Json element = {
      {"kind", name_of(d.kind)},
      {"line", d.line > 0 ? Json(d.line) : Json(nullptr)},
      {"serie", d.serie},
      {"cupom", d.cupom},
      {"item", or_null(d.item, is_item(d.kind))},
      {"column", or_null(d.column, value)},
      {"file", or_null(d.in_file, value)},
      {"stored", or_null(d.stored, value)},
      {"reason", d.reason != MissingItemReason::kNone ? Json(name_of(d.reason)) : Json(nullptr)},
      {"stored_key", stored_key(d)},
      {"stored_values", values},
  };
  return dump(element);
}

std::string csv_head(const ConsoleTexts& texts) {
  return "\xEF\xBB\xBF" + texts(Text::kCsvHeader) + "\r\n";
}

std::string difference_csv(const Difference& d, const ConsoleTexts& texts) {
  std::string in_file = decimal_comma(d.in_file);
  std::string stored = decimal_comma(d.stored);
  // A stored row the file does not hold gives its values in the stored column, by name.
  for (const auto& [column, value] : d.values) {
    stored += (stored.empty() ? "" : " ") + column + "=" + decimal_comma(value);
  }
  const std::string fields[] = {std::string(name_of(d.kind)),
                                texts(kind_text(d.kind)),
                                d.line > 0 ? std::to_string(d.line) : "",
                                d.serie,
                                d.cupom,
                                d.item,
                                d.column,
                                in_file,
                                stored,
                                csv_keys(d),
                                std::string(name_of(d.reason))};
  std::string row;
  for (const std::string& f : fields) row += (row.empty() ? "" : ";") + csv_field(f);
  return row + "\r\n";
}

std::string reconcile_summary(const ReconcileRecord& r, const std::string& started,
                              const ConsoleTexts& texts) {
  const ReconcileCounts& c = r.counts;
  const auto n = [](std::int64_t figure) { return std::to_string(figure); };
  std::string text = summary_started(started, texts);
  text += texts(Text::kSummaryReconcile) + "\n";
  text += texts(Text::kSummaryLines, {n(c.lines)}) + "\n";
  text += texts(Text::kSummaryRecordsRead, {n(c.coupons), n(c.items)}) + "\n";
  if (c.differences() == 0) {
    text += texts(Text::kSummaryAgree) + "\n";
  } else {
    std::string kinds;
    for (std::size_t k = 0; k < kDifferenceKinds; ++k) {
      kinds += (k > 0 ? ", " : "") + texts(kind_text(static_cast<DifferenceKind>(k))) + " " +
               n(c.by_kind[k]);
    }
    text += texts(Text::kSummaryDifferences, {n(c.differences()), kinds}) + "\n";
  }
  if (!c.columns.empty()) {
    std::string columns;
    for (const auto& [column, count] : c.columns) {
      columns += (columns.empty() ? "" : ", ") + column + " " + n(count);
    }
    text += texts(Text::kSummaryColumns, {columns}) + "\n";
  }
  text += summary_time(r.run, c.lines, texts);
  return text;
}

std::string reconcile_report(const ReconcileRecord& r, const std::string& differences) {
  const ReconcileCounts& c = r.counts;
  Json by_kind = Json::object();
  for (std::size_t k = 0; k < kDifferenceKinds; ++k) by_kind[kDifferenceNames[k]] = c.by_kind[k];
  Json columns = Json::object();
  for (const auto& [column, count] : c.columns) columns[column] = count;
  Json report = {{"program", "tarvelo-sync"},
                 {"report", "reconcile"},
                 {"format_version", kReconcileReportVersion}};
  add_outcome(report, r.run);
  add_file_and_times(report, r.run);
  report["lines"] = c.lines;
  report["lines_counted"] = r.run.lines_counted ? Json(*r.run.lines_counted) : Json(nullptr);
  report["coupons"] = c.coupons;
  report["items"] = c.items;
  report["differences_found"] = c.differences();
  report["by_kind"] = by_kind;
  report["values_by_column"] = columns;
  std::string text = dump(report, 2);
  // The list goes last, its elements a line each, so that a report of many stays readable.
  text.pop_back();  // the closing brace
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text + ",\n  \"differences\": [" +
         (differences.empty() ? "" : "\n" + differences + "\n  ") + "]\n}\n";
}

}  // namespace tarvelo
