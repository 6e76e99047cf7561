#include "bench/sample_lines.h"

#include <cstdio>
#include <string_view>

namespace tarvelo::bench {
namespace {

// Writes text into line at 1-based column, growing the line with blanks as needed.
void put(std::string& line, std::size_t column, std::string_view text) {
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
}

std::string digits(long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
  return buffer;
}

std::string_view fabrication_number(bool dr) {
  return dr ? "DR0512BR000000123456" : "BE091010100011223344";
}

// The fields every E-record shares: type, fabrication number, additional MF, model, user.
std::string record_head(std::string_view type, bool dr, std::size_t width) {
  std::string line(width, ' ');
  put(line, 1, type);
  put(line, 4, fabrication_number(dr));
  put(line, 24, " ");
  put(line, 25, dr ? "MACH 1 FS            " : "MP-4000 TH FI        ");
  put(line, 45, "01");
  return line;
}

}  // namespace

std::string coupon_line(int coo, bool dr, bool cancelled) {
  std::string line = record_head("E14", dr, 191);
  put(line, 47, digits(coo + 100, 6));                // CCF
  put(line, 53, digits(coo, 6));                      // COO
  put(line, 59, "20240315");                          // date
  put(line, 67, digits(12345L + coo % 9000, 14));     // subtotal
  put(line, 81, digits(coo % 7 == 0 ? 150 : 0, 13));  // discount
  put(line, 94, "V");
  put(line, 95, digits(0, 13));  // surcharge
  put(line, 108, "V");
  put(line, 109, digits(12345L + coo % 9000, 14));  // net total
  put(line, 123, cancelled ? "S" : "N");
  put(line, 124, digits(0, 13));
  put(line, 137, "D");
  put(line, 138, "CONSUMIDOR FINAL");
  put(line, 178, "00000000000000");
  return line;
}

std::string item_line(int coo, int item, bool dr, bool cancelled) {
  // A third of them with accented letters, as a shop's product names have them.
  static constexpr std::string_view kDescricoes[] = {"ARROZ TIPO 1 5KG",     "PÃO FRANCÊS KG",
                                                     "REFRIGERANTE COLA 2L", "LEITE INTEGRAL 1L",
                                                     "FEIJÃO CARIOCA 1KG",   "BANANA PRATA KG"};
  static constexpr std::string_view kAliquotas[] = {"01T1800", "02T1200", "F1     ",
                                                    "I1     ", "N1     ", "03T0700"};
  std::string line = record_head("E15", dr, 268);
  put(line, 47, digits(coo, 6));        // COO
  put(line, 53, digits(coo + 100, 6));  // CCF
  put(line, 59, digits(item, 3));
  put(line, 62, digits(7891000100000L + item * 37L + coo % 50, 14));  // product code
  put(line, 76, kDescricoes[(coo + item) % std::size(kDescricoes)]);
  put(line, 176, digits(1000L * (1 + item % 3), 7));  // quantity, 3 places
  put(line, 183, "UN ");
  put(line, 186, digits(499 + item, 8));  // unit price
  put(line, 194, digits(0, 8));
  put(line, 202, digits(0, 8));
  put(line, 210, digits((499L + item) * (1 + item % 3), 14));  // net total
  put(line, 224, kAliquotas[(coo + item) % std::size(kAliquotas)]);
  put(line, 231, cancelled ? "S" : "N");
  put(line, 232, digits(0, 7));
  put(line, 239, digits(0, 13));
  put(line, 252, digits(0, 13));
  put(line, 265, "AT32");
  return line;
}

std::string other_line(int n) {
  static constexpr std::string_view kTypes[] = {"E02", "E16", "E21", "E13", "E12", "E01"};
  std::string line = record_head(kTypes[n % std::size(kTypes)], n % 5 == 0, 80 + (n * 37) % 91);
  put(line, 47, digits(n, 6));
  put(line, 53, "20240315093015");
  return line;
}

std::vector<std::string> sample_file_lines(int coupons, int items_per_coupon,
                                           int others_per_coupon) {
  std::vector<std::string> lines;
  for (int coo = 1; coo <= coupons; ++coo) {
    const bool dr = coo % 4 == 0;
    lines.push_back(coupon_line(coo, dr, coo % 50 == 0));
    for (int item = 1; item <= items_per_coupon; ++item)
      lines.push_back(item_line(coo, item, dr, item % 20 == 0));
    for (int k = 0; k < others_per_coupon; ++k) lines.push_back(other_line(coo + k));
  }
  return lines;
}

}  // namespace tarvelo::bench
