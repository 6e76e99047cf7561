#include "tests/support/mfd_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mfd/decoder.h"

namespace tarvelo::testing {
namespace {

// Text left after the last CR LF would not become a line, so it is reported as a failure here.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

std::string generated(std::uint32_t seed, std::int64_t lines, MfdSummary* summary = nullptr) {
  std::ostringstream out;
  const MfdSummary s = generate_mfd(out, seed, lines);
  if (summary != nullptr) *summary = s;
  return out.str();
}

TEST(MfdGenerator, WritesExactlyTheLinesAskedForInRecordOrder) {
  const std::map<std::string, std::size_t> widths = {{"E01", 166}, {"E02", 272}, {"E12", 101},
                                                     {"E13", 72},  {"E14", 191}, {"E15", 267},
                                                     {"E21", 106}, {"EAD", 259}};
  const std::string order = "E01E02E12E13E14E15E21EAD";
  for (const std::int64_t count : {6, 7, 15, 16, 2999, 3000, 7001}) {
    MfdSummary summary;
    const auto lines = lines_of(generated(static_cast<std::uint32_t>(count), count, &summary));
    ASSERT_EQ(static_cast<std::int64_t>(lines.size()), count) << count;
    EXPECT_EQ(summary.lines, count) << count;
    std::size_t last = 0;
    for (const std::string& line : lines) {
      const std::string type = line.substr(0, 3);
      EXPECT_EQ(line.size(), widths.at(type)) << count << " " << type;
      const std::size_t rank = order.find(type);
      EXPECT_GE(rank, last) << count << " " << type;
      last = rank;
    }
  }
}

TEST(MfdGenerator, SameSeedSameBytesOtherSeedOtherBytes) {
  EXPECT_EQ(generated(7, 500), generated(7, 500));
  EXPECT_NE(generated(7, 500), generated(8, 500));
}

TEST(MfdGenerator, CouponsTotalTheirOpenItemsAndItemsPointAtTheirCoupons) {
  MfdSummary summary;
  const auto lines = lines_of(generated(2024, 6000, &summary));
  std::map<std::string, long> open_total;  // by coupon number, in cents
  std::map<std::string, Cupom> coupons;
  std::int64_t items = 0, cancelled = 0, two_decimals = 0;
  for (const std::string& line : lines) {
    if (line.starts_with("E14")) {
      const Cupom c = decodifica_cupom(line);
      coupons[c.cupom] = c;
      if (c.IndCanc == "S") ++cancelled;
    } else if (line.starts_with("E15")) {
      const ItemCupom item = decodifica_item(line);
      ++items;
      ASSERT_TRUE(coupons.count(item.coo_doc)) << line;
      EXPECT_EQ(item.serie, coupons[item.coo_doc].serie);
      if (item.cancelado == "N") {
        std::string total = item.TotalLiquido;
        // Taking out the point turns 12.34 into 1234 cents, so the sums are compared exactly.
        total.erase(total.find('.'), 1);
        open_total[item.coo_doc] += std::stol(total);
      }
      // Index 265 is column 266, the number of decimals of the quantity.
      if (line[265] == '2') ++two_decimals;
    }
  }
  EXPECT_EQ(static_cast<std::int64_t>(coupons.size()), summary.coupons);
  EXPECT_EQ(cancelled, summary.cancelled_coupons);
  // The checks above zero make sure that this file really holds the special cases; without any,
  // the comparisons would prove little.
  EXPECT_GT(cancelled, 0);
  EXPECT_EQ(items, summary.items);
  EXPECT_GT(summary.cancelled_items, 0);
  EXPECT_GT(two_decimals, 0);
  for (const auto& [number, c] : coupons) {
    std::string subtotal = c.subtotal;
    subtotal.erase(subtotal.find('.'), 1);
    // A coupon whose items are all cancelled has no entry yet; the lookup makes one of 0, which is
    // the subtotal it should have.
    EXPECT_EQ(std::stol(subtotal), open_total[number]) << number;
  }
}

struct EcfCase {
  std::uint32_t seed;
  std::string fabricacao_start;
  std::string marca;
  std::string modelo;
  bool short_series;
};

// Made-up makers and models; a third of the seeds give series that the decoder shortens.
TEST(MfdGenerator, EcfOfMadeUpMakers) {
  // The seeds leave the remainders 0, 1 and 2 when divided by 3, and 0 selects the DR series.
  const std::vector<EcfCase> cases = {
      {3, "DR0911BR", "DRUVENTA", "DV 310 FI", true},
      {7, "ZQ0910", "ZELMORIQ", "ZQ-88 TH", false},
      {8, "ZQ0910", "ZELMORIQ", "ZQ-88 TH", false},
  };
  for (const EcfCase& c : cases) {
    const auto lines = lines_of(generated(c.seed, 40));
    const std::string& e01 = lines.at(0);
    const std::string fabricacao = e01.substr(3, 20);
    EXPECT_EQ(fabricacao.substr(0, c.fabricacao_start.size()), c.fabricacao_start) << c.seed;
    EXPECT_EQ(e01.substr(31, 20), c.marca + std::string(20 - c.marca.size(), ' ')) << c.seed;
    EXPECT_EQ(e01.substr(51, 20), c.modelo + std::string(20 - c.modelo.size(), ' ')) << c.seed;
    int records = 0;
    for (const std::string& line : lines) {
      if (!line.starts_with("E14") && !line.starts_with("E15")) continue;
      ++records;
      EXPECT_EQ(line.substr(24, 20), e01.substr(51, 20)) << c.seed << " " << line;
      // The shortened form drops the 8 characters of DR0911BR and puts 000 in front of the other
      // 12.
      EXPECT_EQ(serie_ecf(line), c.short_series ? "000" + fabricacao.substr(8) : fabricacao)
          << c.seed << " " << line;
    }
    EXPECT_GT(records, 0) << c.seed;
  }
}

TEST(MfdGenerator, RefusesTooFewLines) {
  std::ostringstream out;
  EXPECT_THROW(generate_mfd(out, 1, kMinimumMfdLines - 1), std::invalid_argument);
}

}  // namespace
}  // namespace tarvelo::testing
