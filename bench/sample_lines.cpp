/*
 * Builds synthetic coupon, item and other record lines whose content depends only on the numbers
 * passed in, so equal arguments give equal files. Each line starts from a shared head, then has
 * its own fields written over it at fixed columns. The file builder numbers coupons from 1 and
 * chooses by remainders which are DR or cancelled, passing the same coupon number and DR flag to
 * the item lines so that they belong together.
 */
#include "bench/sample_lines.h"

#include <string_view>
#include <utility>

#include "tests/support/mfd_lines.h"

namespace tarvelo::bench {
namespace {

using testing::digits;
using testing::RecordLine;

// Both numbers are twenty characters long and so fill columns 4 to 23 exactly, up to the next
// field at 24.
std::string_view fabrication_number(bool dr) {
  return dr ? "DR0512BR000000123456" : "ZQ091010100011223344";
}

// The fields every E-record shares: type, fabrication number, additional MF, model, user; the
// line as wide as its record, one UTF-8 character a column.
RecordLine record_head(std::string_view type, bool dr, std::size_t width) {
  // The chain works on a temporary, so its content is moved into the returned value before that
  // temporary goes.
  return std::move(RecordLine(type)
                       .width(width)
                       .at(4, fabrication_number(dr))
                       .at(24, " ")
                       .at(25, dr ? "DV 310 FI            " : "ZQ-88 TH             ")
                       .at(45, "01"));
}

}  // namespace

std::string coupon_line(int coo, bool dr, bool cancelled) {
  RecordLine line = record_head("E14", dr, 191);
  line.at(47, digits(coo + 100, 6));                // CCF
  line.at(53, digits(coo, 6));                      // COO
  line.at(59, "20240315");                          // date
  // The remainder keeps the amount between 12345 and 21344, however many coupons are asked for.
  line.at(67, digits(12345 + coo % 9000, 14));      // subtotal
  line.at(81, digits(coo % 7 == 0 ? 150 : 0, 13));  // discount
  line.at(94, "V");
  line.at(95, digits(0, 13));  // surcharge
  line.at(108, "V");
  line.at(109, digits(12345 + coo % 9000, 14));  // net total
  line.at(123, cancelled ? "S" : "N");
  line.at(124, digits(0, 13));
  line.at(137, "D");
  line.at(138, "CONSUMIDOR FINAL");
  line.at(178, "00000000000000");
  return line.str();
}

std::string item_line(int coo, int item, bool dr, bool cancelled) {
  // A third of them with accented letters, as a shop's product names have them.
  static constexpr std::string_view kDescricoes[] = {"ARROZ TIPO 1 5KG",     "PÃO FRANCÊS KG",
                                                     "REFRIGERANTE COLA 2L", "LEITE INTEGRAL 1L",
                                                     "FEIJÃO CARIOCA 1KG",   "BANANA PRATA KG"};
  // Each entry is padded to seven characters, the room between column 224 and the flag at 231.
  static constexpr std::string_view kAliquotas[] = {"01T1800", "02T1200", "F1     ",
                                                    "I1     ", "N1     ", "03T0700"};
  RecordLine line = record_head("E15", dr, 268);
  // COO comes before CCF here, the reverse of the coupon line; both derive from the same coo,
  // which ties the item to its coupon.
  line.at(47, digits(coo, 6));        // COO
  line.at(53, digits(coo + 100, 6));  // CCF
  line.at(59, digits(item, 3));
  // The steps of 37 keep the codes distinct within a coupon; different coupons may share one.
  line.at(62, digits(7891000100000L + item * 37L + coo % 50, 14));  // product code
  line.at(76, kDescricoes[(coo + item) % std::size(kDescricoes)]);
  line.at(176, digits(1000L * (1 + item % 3), 7));  // quantity, 3 places
  line.at(183, "UN ");
  // Price, quantity and net total agree: item 2 has price 501 and quantity 3000, meaning 3.000, so
  // its net total is 501 * 3 = 1503.
  line.at(186, digits(499 + item, 8));  // unit price
  line.at(194, digits(0, 8));
  line.at(202, digits(0, 8));
  line.at(210, digits((499 + item) * (1 + item % 3), 14));  // net total
  line.at(224, kAliquotas[(coo + item) % std::size(kAliquotas)]);
  line.at(231, cancelled ? "S" : "N");
  line.at(232, digits(0, 7));
  line.at(239, digits(0, 13));
  line.at(252, digits(0, 13));
  line.at(265, "AT32");
  return line.str();
}

std::string other_line(int n) {
  static constexpr std::string_view kTypes[] = {"E02", "E16", "E21", "E13", "E12", "E01"};
  // For n from 0 up the width runs from 80 to 170: n = 1 gives an E16 line of 80 + 37 = 117
  // characters.
  RecordLine line = record_head(kTypes[n % std::size(kTypes)], n % 5 == 0, 80 + (n * 37) % 91);
  line.at(47, digits(n, 6));
  line.at(53, "20240315093015");
  return line.str();
}

std::vector<std::string> sample_file_lines(int coupons, int items_per_coupon,
                                           int others_per_coupon) {
  std::vector<std::string> lines;
  for (int coo = 1; coo <= coupons; ++coo) {
    // Coupon 4 is DR, coupon 50 is cancelled and coupon 100 is both. Item flags follow the item
    // number alone, so a cancelled coupon's items are not all marked cancelled.
    const bool dr = coo % 4 == 0;
    lines.push_back(coupon_line(coo, dr, coo % 50 == 0));
    for (int item = 1; item <= items_per_coupon; ++item)
      lines.push_back(item_line(coo, item, dr, item % 20 == 0));
    for (int k = 0; k < others_per_coupon; ++k) lines.push_back(other_line(coo + k));
  }
  return lines;
}

}  // namespace tarvelo::bench
