// A CSV file as PostgreSQL's COPY ... (FORMAT csv, HEADER) reads it: a header of column names,
// then a row a line, every value quoted (so that blanks and empty texts stay what they are) and
// a null as nothing at all. Owns the open file until destroyed.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo::bench {

class CsvTable {
 public:
  // Throws std::runtime_error when the file cannot be created.
  CsvTable(const std::filesystem::path& path, std::span<const std::string_view> columns);
  CsvTable(const CsvTable&) = delete;
  CsvTable& operator=(const CsvTable&) = delete;

  // One value of the current row; nullopt is a null.
  void value(const std::optional<std::string_view>& value);
  void end_row();

  // Flushes and closes the file. Throws std::runtime_error when writing failed.
  void close();

 private:
  std::filesystem::path path_;
  std::ofstream out_;
  bool row_begun_ = false;
};

}  // namespace tarvelo::bench
