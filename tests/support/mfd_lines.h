// Lays out MFD record lines at their fixed columns: the one builder of record lines for the
// generator, the tests and the benchmarks. No terminator is added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::testing {

// A line of blanks that fields are written into, widened as needed. A line is laid out either
// as the file holds it, one byte a column (put), or as the line pass hands it on in UTF-8, one
// character a column (at, width); not both.
class RecordLine {
 public:
  // The line begins with start, the record type and whatever follows it.
  explicit RecordLine(std::string_view start) { put(1, start.size(), start); }

  // A field of single-byte text from column on, cut to width or filled with blanks on its
  // right. REQUIRES: column >= 1.
  RecordLine& put(std::size_t column, std::size_t width, std::string_view text);
  // UTF-8 text from column on, one character a column, in place of what stood there.
  // REQUIRES: column >= 1.
  RecordLine& at(std::size_t column, std::string_view text);
  // Cuts the line or fills it with blanks to exactly n characters (UTF-8).
  RecordLine& width(std::size_t n);
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

// value in decimal digits, with leading zeros to width (cut on the left when longer).
std::string digits(std::int64_t value, std::size_t width);

// A made-up maker's ECF.
inline constexpr std::string_view kFabricacao = "ZQ091010100011223344";
inline constexpr std::string_view kModelo = "ZQ-88 TH";

// A coupon (E14), 191 columns; the comments give the first column and the width.
struct CouponFields {
  std::string fabricacao{kFabricacao};                   // 4, 20
  std::string mf_adicional = " ";                        // 24, 1
  std::string modelo{kModelo};                           // 25, 20
  std::string usuario = "01";                            // 45, 2
  std::string ccf = "000001";                            // 47, 6
  std::string coo = "000001";                            // 53, 6
  std::string data = "20240315";                         // 59, 8: yyyymmdd
  std::string subtotal = "00000000001000";               // 67, 14: 2 decimals
  std::string desconto = "0000000000000";                // 81, 13: 2 decimals
  std::string tipo_desconto = "V";                       // 94, 1
  std::string acrescimo = "0000000000000";               // 95, 13
  std::string tipo_acrescimo = "V";                      // 108, 1
  std::string liquido = "00000000001000";                // 109, 14: 2 decimals
  std::string cancelado = "N";                           // 123, 1
  std::string cancelamento_acrescimo = "0000000000000";  // 124, 13
  std::string ordem = "D";                               // 137, 1
  std::string adquirente{};                              // 138, 40
  std::string cpf_cnpj = "00000000000000";               // 178, 14
};

// A coupon item (E15), 267 columns.
struct ItemFields {
  std::string fabricacao{kFabricacao};                   // 4, 20
  std::string mf_adicional = " ";                        // 24, 1
  std::string modelo{kModelo};                           // 25, 20
  std::string usuario = "01";                            // 45, 2
  std::string coo = "000001";                            // 47, 6
  std::string ccf = "000001";                            // 53, 6
  std::string item = "001";                              // 59, 3
  std::string codigo = "07891000100103";                 // 62, 14
  std::string descricao = "ARROZ TIPO 1 5KG";            // 76, 100
  std::string quantidade = "0001000";                    // 176, 7: decimals in column 266
  std::string unidade = "UN";                            // 183, 3
  std::string valor_unitario = "00001000";               // 186, 8: decimals in column 267
  std::string desconto = "00000000";                     // 194, 8
  std::string acrescimo = "00000000";                    // 202, 8
  std::string total = "00000000001000";                  // 210, 14: 2 decimals
  std::string totalizador = "01T1800";                   // 224, 7
  std::string cancelado = "N";                           // 231, 1
  std::string quantidade_cancelada = "0000000";          // 232, 7
  std::string valor_cancelado = "0000000000000";         // 239, 13
  std::string cancelamento_acrescimo = "0000000000000";  // 252, 13
  std::string arredondamento = "T";                      // 265, 1: A or T
  std::string casas_quantidade = "3";                    // 266, 1
  std::string casas_valor_unitario = "2";                // 267, 1
};

std::string e14_line(const CouponFields& fields);
std::string e15_line(const ItemFields& fields);

}  // namespace tarvelo::testing
