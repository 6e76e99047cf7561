/*
 * Builds fixed-width record lines by column number, counted from 1. put works in bytes, for lines
 * in a single-byte encoding, while at and width count UTF-8 characters; the two ways agree only as
 * long as the line is plain ASCII. The E14 and E15 builders chain put over fields that follow each
 * other without gaps.
 */
#include "tests/support/mfd_lines.h"

#include <string_view>

namespace tarvelo::testing {

RecordLine& RecordLine::put(std::size_t column, std::size_t width, std::string_view text) {
  const std::size_t first = column - 1;
  if (line_.size() < first + width) line_.resize(first + width, ' ');
  const std::string_view fitted = text.substr(0, width);
  line_.replace(first, fitted.size(), fitted);
  // Blanks the rest of the field, so a shorter text leaves nothing of what stood there before.
  line_.replace(first + fitted.size(), width - fitted.size(), width - fitted.size(), ' ');
  return *this;
}

namespace {

// Counts the lead byte and the continuation bytes (10xxxxxx) after it; at must be the start of a
// character.
std::size_t character_size(std::string_view text, std::size_t at) {
  std::size_t size = 1;
  while (at + size < text.size() && (static_cast<unsigned char>(text[at + size]) & 0xC0) == 0x80) {
    ++size;
  }
  return size;
}

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += character_size(text, i)) ++count;
  return count;
}

}  // namespace

RecordLine& RecordLine::at(std::size_t column, std::string_view text) {
  const std::size_t count = characters(text);
  const std::size_t needed = column - 1 + count;
  // Padding first keeps both walks below inside the line.
  if (const std::size_t have = characters(line_); have < needed) line_.append(needed - have, ' ');
  std::size_t first = 0;
  for (std::size_t c = 1; c < column; ++c) first += character_size(line_, first);
  std::size_t last = first;
  for (std::size_t c = 0; c < count; ++c) last += character_size(line_, last);
  // Replaces as many characters as text has, though the byte length may change: "é" at column 2 of
  // "abc" gives "aéc", 4 bytes.
  line_.replace(first, last - first, text);
  return *this;
}

RecordLine& RecordLine::width(std::size_t n) {
  std::size_t end = 0;
  std::size_t characters = 0;
  while (end < line_.size() && characters < n) {
    end += character_size(line_, end);
    ++characters;
  }
  // end lies between two characters, so the cut does not split one.
  line_.resize(end);
  line_.append(n - characters, ' ');
  return *this;
}

// Drops the sign, fills with zeros and keeps the last digits when there are too many: for width 6,
// 42 gives 000042 and 1234567 gives 234567.
std::string digits(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value < 0 ? -value : value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text.substr(text.size() - width);
}

std::string e14_line(const CouponFields& f) {
  return RecordLine("E14")
      .put(4, 20, f.fabricacao)
      .put(24, 1, f.mf_adicional)
      .put(25, 20, f.modelo)
      .put(45, 2, f.usuario)
      .put(47, 6, f.ccf)
      .put(53, 6, f.coo)
      .put(59, 8, f.data)
      .put(67, 14, f.subtotal)
      .put(81, 13, f.desconto)
      .put(94, 1, f.tipo_desconto)
      .put(95, 13, f.acrescimo)
      .put(108, 1, f.tipo_acrescimo)
      .put(109, 14, f.liquido)
      .put(123, 1, f.cancelado)
      .put(124, 13, f.cancelamento_acrescimo)
      .put(137, 1, f.ordem)
      .put(138, 40, f.adquirente)
      .put(178, 14, f.cpf_cnpj)
      .str();
}

std::string e15_line(const ItemFields& f) {
  return RecordLine("E15")
      .put(4, 20, f.fabricacao)
      .put(24, 1, f.mf_adicional)
      .put(25, 20, f.modelo)
      .put(45, 2, f.usuario)
      .put(47, 6, f.coo)
      .put(53, 6, f.ccf)
      .put(59, 3, f.item)
      .put(62, 14, f.codigo)
      .put(76, 100, f.descricao)
      .put(176, 7, f.quantidade)
      .put(183, 3, f.unidade)
      .put(186, 8, f.valor_unitario)
      .put(194, 8, f.desconto)
      .put(202, 8, f.acrescimo)
      .put(210, 14, f.total)
      .put(224, 7, f.totalizador)
      .put(231, 1, f.cancelado)
      .put(232, 7, f.quantidade_cancelada)
      .put(239, 13, f.valor_cancelado)
      .put(252, 13, f.cancelamento_acrescimo)
      .put(265, 1, f.arredondamento)
      .put(266, 1, f.casas_quantidade)
      .put(267, 1, f.casas_valor_unitario)
      .str();
}

}  // namespace tarvelo::testing
