#include "tests/support/scenarios.h"

#include <map>
#include <random>
#include <vector>

#include "sync/sincroniza.h"
#include "tests/support/mfd_generator.h"
#include "tests/support/other_schema.h"
#include "tests/support/recording_host.h"

namespace tarvelo::testing {

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(bytes.substr(start, lf + 1 - start));
  }
  return lines;
}

namespace {

// Each coupon's items right after it, as a printer that writes a coupon at a time would, so that
// a batch holds coupons and their items together.
std::vector<std::string> interleaved(const std::vector<std::string>& lines) {
  std::multimap<std::string, std::string> items;  // by coupon number
  for (const std::string& line : lines) {
    if (line.starts_with("E15")) items.emplace(line.substr(46, 6), line);
  }
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.starts_with("E15")) continue;
    out.push_back(line);
    if (!line.starts_with("E14")) continue;
    const auto [first, last] = items.equal_range(line.substr(52, 6));
    for (auto item = first; item != last; ++item) out.push_back(item->second);
    items.erase(first, last);
  }
  for (const auto& [coo, line] : items) out.push_back(line);
  return out;
}

}  // namespace

// The generated file with its coupons and items shuffled about: interleaved for even seeds;
// repeated, dropped or moved after their items; series with blanks at the end (one key in a
// char column, another in a varchar); coupon numbers of items with a blank in place of a
// leading zero.
std::string scrambled(std::uint32_t seed, std::int64_t lines) {
  std::mt19937 random(seed);
  auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  std::vector<std::string> in = split_lines(generated_mfd(seed, lines));
  if (seed % 2 == 0) in = interleaved(in);
  std::vector<std::string> out;
  std::vector<std::string> repeats;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::string line = in[i];
    const bool coupon = line.starts_with("E14");
    const bool item = line.starts_with("E15");
    if ((coupon || item) && chance(5)) line.replace(3, 20, "ZQ09101010001122    ");
    if (item && line[46] == '0' && chance(5)) line[46] = ' ';
    if (coupon && chance(3)) continue;
    if (coupon && chance(4)) repeats.push_back(line);
    if (coupon && chance(3) && i + 1 < in.size()) {
      out.push_back(in[++i]);  // its first item comes first
    }
    out.push_back(line);
    if (!repeats.empty() && chance(10)) {
      out.push_back(repeats.back());
      repeats.pop_back();
    }
  }
  std::string bytes;
  for (const std::string& line : out) bytes += line;
  return bytes;
}

// The coupon line halfway between line `after` and the last coupon line made a new coupon with
// a date that no date column takes.
std::string with_refused_date(std::string bytes, std::int64_t after) {
  std::vector<std::string> lines = split_lines(bytes);
  std::vector<std::size_t> coupons;
  for (std::size_t i = static_cast<std::size_t>(after); i < lines.size(); ++i) {
    if (lines[i].starts_with("E14")) coupons.push_back(i);
  }
  if (coupons.empty()) return bytes;
  std::string& line = lines[coupons[coupons.size() / 2]];
  line.replace(52, 6, "999999");
  line.replace(58, 8, "20240230");
  bytes.clear();
  for (const std::string& l : lines) bytes += l;
  return bytes;
}

// Tables as a back office might hold them before the run: the scenario's schema, part of the
// file brought in by an earlier run, doubled coupons and keys that differ from the file's
// only in form.
void prepare(const TestDatabase& db, bool other_schema, const std::string& bytes,
             std::int64_t earlier_lines) {
  if (other_schema) db.exec(kOtherSchema);
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  TempDir folder;
  RecordingHost host;
  const SyncRequest request{
      .company_code = "1",
      .user_code = "3",
      .input_file = folder.write("MFD.txt", first_lines(bytes, earlier_lines)),
      .batch = 1};
  sincroniza(host, back_office, request);
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
      "SELECT dcf_numero_cupom, 1, dcf_serie_ecf FROM sys_cupom_doc WHERE dcf_numero % 7 = 3");
  db.exec(
      "INSERT INTO sys_cupom_doc (dcf_numero_cupom, dcf_empresa, dcf_serie_ecf) "
      "SELECT g, 1, 'ZQ09101010001122' FROM generate_series(1, 600, 5) g");
}

std::string first_lines(std::string_view bytes, std::int64_t n) {
  std::size_t end = 0;
  for (std::int64_t line = 0; line < n && end < bytes.size(); ++line) {
    const std::size_t lf = bytes.find('\n', end);
    end = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  return std::string(bytes.substr(0, end));
}

std::string last_product_code(const std::vector<std::string>& log) {
  constexpr std::string_view kLabel = " cod_produto: ";
  for (auto line = log.rbegin(); line != log.rend(); ++line) {
    const std::size_t at = line->find(kLabel);
    if (at == std::string::npos) continue;
    const std::size_t begin = at + kLabel.size();
    return line->substr(begin, line->find(" quantidade: ", begin) - begin);
  }
  return {};
}

}  // namespace tarvelo::testing
