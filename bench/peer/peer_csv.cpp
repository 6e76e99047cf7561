// The peer's cut, untimed: the coupons (E14) and items (E15) of an MFD file as two CSV files
// for the hand-written load of bench/peer/load.sql, each value as the run binds it.
//
//   bench_peer_csv [--empresa E] [--usuario U] FILE FOLDER
//
// FOLDER/coupons.csv holds a row a coupon line: its line number, then the columns of the run's
// coupon insert (kCupomDocInsert) with their values; dcf_cancelado is "S" for a cancelled
// coupon and null for the others, which the load leaves to the column's default.
// FOLDER/items.csv holds a row an item line: its line number, its coupon's number and series as
// the run looks them up, its own flag (cancelado), then the columns of the item insert
// (kItemInsert) but the coupon's key, which the load finds.
//
// The file is read as the run reads it (its reader, its code page, the first 266 characters of
// a line). Numbers go in the canonical form the run binds; one that the run would refuse stops
// the cut with the run's message, also in a record the run would pass over: the peer has only
// to match the run on files the run brings in whole.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/number.h"
#include "backoffice/statements.h"
#include "bench/peer/csv_table.h"
#include "mfd/decoder.h"
#include "sync/codepage.h"
#include "sync/line_reader.h"

namespace {

using namespace tarvelo;
using bench::CsvTable;

// The text a column's value is bound as.
std::string bound(const Parameter& parameter, std::string_view text) {
  if (parameter.kind == Kind::kNumber) return number_parameter(text, parameter.column);
  std::string value(text);
  text_parameter(value, parameter.column);
  return value;
}

std::vector<std::string_view> coupon_columns() {
  std::vector<std::string_view> columns{"line"};
  for (const auto& column : kCupomDocInsert) columns.push_back(column.parameter.column);
  return columns;
}

// The item insert's first column is the coupon's key; the load puts it in.
std::vector<std::string_view> item_columns() {
  std::vector<std::string_view> columns{"line", kCupomSerie[0].column, kCupomSerie[1].column,
                                        "cancelado"};
  for (std::size_t i = 1; i < std::size(kItemInsert); ++i)
    columns.push_back(kItemInsert[i].parameter.column);
  return columns;
}

void write_coupon(CsvTable& table, long line, const Cupom& cupom, const std::string& company_code,
                  const std::string& user_code) {
  const auto texts = texts_of(kCupomDocInsert, CupomDocValues{cupom, company_code, user_code});
  // The columns past the open coupon's insert are named only when it is cancelled.
  const bool cancelled = is_cancelled(cupom);
  table.value(std::to_string(line));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i < kCupomDocOpen.size() || cancelled) {
      table.value(bound(kCupomDocInsert[i].parameter, texts[i]));
    } else {
      table.value(std::nullopt);
    }
  }
  table.end_row();
}

void write_item(CsvTable& table, long line, const ItemCupom& item) {
  const auto texts = texts_of(kItemInsert, ItemValues{{}, item});
  table.value(std::to_string(line));
  table.value(bound(kCupomSerie[0], item.coo_doc));
  table.value(bound(kCupomSerie[1], item.serie));
  table.value(item.cancelado);
  for (std::size_t i = 1; i < texts.size(); ++i)
    table.value(bound(kItemInsert[i].parameter, texts[i]));
  table.end_row();
}

struct Arguments {
  std::string company_code = "1", user_code = "1", file, folder;
};

Arguments parse(int argc, char** argv) {
  Arguments args;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 < argc && arg == "--empresa")
      args.company_code = argv[++i];
    else if (i + 1 < argc && arg == "--usuario")
      args.user_code = argv[++i];
    else if (arg.starts_with("--"))
      throw std::runtime_error("unknown option " + std::string(arg));
    else
      positional.emplace_back(arg);
  }
  if (positional.size() != 2)
    throw std::runtime_error("usage: bench_peer_csv [--empresa E] [--usuario U] FILE FOLDER");
  args.file = positional[0];
  args.folder = positional[1];
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Arguments args = parse(argc, argv);
    const std::filesystem::path folder(args.folder);
    const auto coupon_header = coupon_columns();
    const auto item_header = item_columns();
    CsvTable coupons(folder / "coupons.csv", coupon_header);
    CsvTable items(folder / "items.csv", item_header);
    const CodepageDecoder decoder;
    LineReader reader(args.file, decoder, kLastColumnRead);
    std::string line;
    long number = 0;
    while (reader.next(line)) {
      ++number;
      const std::string_view type = record_type(line);
      if (type == "E14") {
        write_coupon(coupons, number, decodifica_cupom(line), args.company_code, args.user_code);
      } else if (type == "E15") {
        write_item(items, number, decodifica_item(line));
      }
    }
    coupons.close();
    items.close();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_peer_csv: %s\n", error.what());
    return 1;
  }
}
