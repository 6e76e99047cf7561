// Realistic MFD record lines for the benchmarks, as the line pass hands them on (UTF-8):
// full-width E14 and E15 records with their fields at the columns an ECF writes them, product
// names with accented letters, and some of the other record types of a detail-memory export.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::bench {

// A coupon line (191 characters); dr gives a series that starts with "DR".
std::string coupon_line(int coo, bool dr, bool cancelled);

// An item line (268 characters) of coupon coo; a third of them hold accented letters.
std::string item_line(int coo, int item, bool dr, bool cancelled);

// A line of a record type the run passes over (E01, E02, E16, E21, ...), 80 to 170 characters.
std::string other_line(int n);

// A file's worth of lines: per coupon, its E14 line, items_per_coupon E15 lines and
// others_per_coupon lines of other types, for coupons coupons.
std::vector<std::string> sample_file_lines(int coupons, int items_per_coupon,
                                           int others_per_coupon);

}  // namespace tarvelo::bench
