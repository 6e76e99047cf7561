// Writes a realistic MFD file of one ECF: identification (E01, E02), the days' Z reductions
// (E12, E13), coupons (E14), their items (E15) and payments (E21), and the signature (EAD), in
// that order, each line ended by CR LF, texts in Windows-1252. Some coupons and items are
// cancelled, some quantities have 2 decimals. The same seed and line count give the same bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tarvelo::testing {

// What a generated file holds, to check a run against.
struct MfdSummary {
  std::int64_t lines = 0;
  std::int64_t coupons = 0;
  std::int64_t cancelled_coupons = 0;
  std::int64_t items = 0;
  std::int64_t cancelled_items = 0;
  // Not cancelled items of not cancelled coupons: the ones a run brings in.
  std::int64_t open_items = 0;
};

inline constexpr std::int64_t kMinimumMfdLines = 6;

// Writes exactly lines lines. Throws std::invalid_argument for fewer than kMinimumMfdLines.
MfdSummary generate_mfd(std::ostream& out, std::uint32_t seed, std::int64_t lines);
// The same file as bytes, its summary in *summary when one is given.
std::string generated_mfd(std::uint32_t seed, std::int64_t lines, MfdSummary* summary = nullptr);

}  // namespace tarvelo::testing
