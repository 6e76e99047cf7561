// The two records of an MFD file that are brought into the back office. Every field is the text
// taken from the line (UTF-8), untrimmed and unconverted: leading zeros and blanks stay.
#pragma once

#include <string>

namespace tarvelo {

// A fiscal coupon, from a line of record type "E14".
struct Cupom {
  std::string serie;
  std::string cupom;
  std::string data;      // yyyy-mm-dd, built from the file's yyyymmdd
  std::string subtotal;  // shown in the log line only
  std::string desc;
  std::string liquido;
  std::string IndCanc;  // "" when column 123 holds "N", otherwise "S"

  bool operator==(const Cupom&) const = default;
};

// Whether a coupon is cancelled: its insert names dcf_cancelado "S". Every other coupon is stored
// open, the column left to its default.
inline bool is_cancelled(const Cupom& cupom) { return cupom.IndCanc == "S"; }

// One item of a coupon, from a line of record type "E15".
struct ItemCupom {
  std::string serie;
  std::string coo_doc;
  std::string num_item;
  std::string cod_produto;
  std::string quantidade;
  std::string TotalLiquido;
  std::string Aliq;
  std::string cancelado;  // as read; "N" for an item that is not cancelled

  bool operator==(const ItemCupom&) const = default;
};

}  // namespace tarvelo
