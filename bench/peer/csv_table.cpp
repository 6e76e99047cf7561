/*
 * Streams rows out as they come; row_begun_ tells whether a comma is due, and end_row, which also
 * finishes the header, resets it.
 */
#include "bench/peer/csv_table.h"

#include <stdexcept>

namespace tarvelo::bench {

CsvTable::CsvTable(const std::filesystem::path& path, std::span<const std::string_view> columns)
    : path_(path), out_(path, std::ios::binary) {
  if (!out_) throw std::runtime_error("cannot create " + path.string());
  for (const std::string_view column : columns) {
    if (row_begun_) out_ << ',';
    out_ << column;
    row_begun_ = true;
  }
  end_row();
}

void CsvTable::value(const std::optional<std::string_view>& value) {
  if (row_begun_) out_ << ',';
  row_begun_ = true;
  // The comma is already out: "a", null, "b" gives "a",,"b".
  if (!value) return;
  out_ << '"';
  for (const char c : *value) {
    if (c == '"') out_ << '"';
    out_ << c;
  }
  out_ << '"';
}

void CsvTable::end_row() {
  out_ << '\n';
  row_begun_ = false;
}

void CsvTable::close() {
  out_.close();
  // Checked after closing, as buffered bytes may fail only then.
  if (!out_) throw std::runtime_error("cannot write " + path_.string());
}

}  // namespace tarvelo::bench
