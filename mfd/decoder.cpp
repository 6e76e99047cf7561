#include "mfd/decoder.h"

#include <initializer_list>
#include <utility>

#include "mfd/columns.h"

namespace tarvelo {

namespace {

// A field of a record: its first column and its number of columns.
struct Field {
  std::size_t first;
  std::size_t count;
};

// A field that gets a decimal point after its first `before_point` characters.
struct Decimal {
  Field field;
  std::size_t before_point;
};

// The record layouts.
constexpr Field kRecordType{1, 3};
constexpr Field kSeriesMark{4, 2};  // "DR" here selects the short form of the series
constexpr Field kSerieDr{12, 12};
constexpr Field kSerie{4, 20};
static_assert(kSerie.first + kSerie.count - 1 == kLastSeriesColumn);
static_assert(kSerieDr.first + kSerieDr.count - 1 == kLastSeriesColumn);

// E14: a coupon.
constexpr Field kCupom{53, 6};
constexpr Field kData{59, 8};  // yyyymmdd
constexpr Decimal kSubtotal{{67, 14}, 12};
constexpr Decimal kDesc{{81, 13}, 11};
constexpr Decimal kLiquido{{109, 14}, 12};
constexpr Field kIndCanc{123, 1};

// E15: an item.
constexpr Field kCooDoc{47, 6};
constexpr Field kNumItem{59, 3};
constexpr Field kCodProduto{62, 14};
constexpr Decimal kQuantidade{{176, 7}, 4};
constexpr Decimal kTotalLiquido{{210, 14}, 12};
constexpr Field kAliq{224, 7};
constexpr Field kCancelado{231, 1};
constexpr Field kCasasQuantidade{266, 1};  // decimals of the quantity, a digit

std::string_view take(const Columns& text, Field field) {
  return text.take(field.first, field.count);
}

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

// The field text with "." after its first `before_point` characters.
std::string with_point(const Columns& field, std::size_t before_point) {
  const std::string_view head = field.take(1, before_point);
  return joined({head, ".", field.text().substr(head.size())});
}

std::string decimal(const Columns& line, Decimal decimal) {
  return with_point(line.sub(decimal.field.first, decimal.field.count), decimal.before_point);
}

std::string serie(const Columns& line) {
  if (take(line, kSeriesMark) == "DR") return joined({"000", take(line, kSerieDr)});
  return std::string(take(line, kSerie));
}

std::string data(const Columns& line) {
  const Columns field = line.sub(kData.first, kData.count);
  return joined({field.take(1, 4), "-", field.take(5, 2), "-", field.take(7, 2)});
}

// The file's own count of decimals (casas, column 266) sets the point; without a digit 0 to 3
// there the layout's fixed point stands.
std::string quantidade(const Columns& field, std::string_view casas) {
  if (casas.size() != 1 || casas[0] < '0' || casas[0] > '3') {
    return with_point(field, kQuantidade.before_point);
  }
  const std::size_t places = static_cast<std::size_t>(casas[0] - '0');
  if (places == 0) return std::string(field.text());
  return with_point(field, kQuantidade.field.count - places);
}

std::string aliq(const Columns& line) {
  const Columns value = line.sub(kAliq.first, kAliq.count);
  // Each of these gives a two-character value, which no later step changes.
  constexpr std::pair<std::string_view, std::string_view> kCodigos[] = {
      {"I1", "II"}, {"F1", "FF"}, {"N1", "NN"}};
  for (const auto& [prefixo, codigo] : kCodigos) {
    if (value.text().starts_with(prefixo)) return std::string(codigo);
  }
  if (value.take(3, 1) == "T") return std::string(value.take(4, 4));
  return std::string(value.text());
}

}  // namespace

// Three characters take at most twelve bytes; the rest of the line need not be looked at.
std::string_view record_type(std::string_view line) {
  return take(Columns(line.substr(0, 4 * kRecordType.count)), kRecordType);
}

std::string serie_ecf(std::string_view line) { return serie(Columns(line)); }

Cupom decodifica_cupom(std::string_view text) {
  const Columns line(text);
  Cupom cupom;
  cupom.serie = serie(line);
  cupom.cupom = take(line, kCupom);
  cupom.data = data(line);
  cupom.subtotal = decimal(line, kSubtotal);
  cupom.desc = decimal(line, kDesc);
  cupom.liquido = decimal(line, kLiquido);
  if (take(line, kIndCanc) != "N") cupom.IndCanc.push_back('S');  // cancelled unless "N"
  return cupom;
}

ItemCupom decodifica_item(std::string_view text) {
  const Columns line(text);
  ItemCupom item;
  item.serie = serie(line);
  item.coo_doc = take(line, kCooDoc);
  item.num_item = take(line, kNumItem);
  item.cod_produto = take(line, kCodProduto);
  // Fields in column order, so that a line with letters outside ASCII is walked only once.
  const Columns quantity = line.sub(kQuantidade.field.first, kQuantidade.field.count);
  item.TotalLiquido = decimal(line, kTotalLiquido);
  item.Aliq = aliq(line);
  item.cancelado = take(line, kCancelado);
  item.quantidade = quantidade(quantity, take(line, kCasasQuantidade));
  return item;
}

std::string texto_log(const Cupom& cupom) {
  return joined({"serie: ", cupom.serie, " cupom: ", cupom.cupom, " data: ", cupom.data,
                 " subtotal: ", cupom.subtotal, " desc: ", cupom.desc, " liquido: ", cupom.liquido,
                 " IndCanc: ", cupom.IndCanc});
}

std::string texto_log(const ItemCupom& item) {
  return joined({"serie: ", item.serie, " coo_doc: ", item.coo_doc, " num_item: ", item.num_item,
                 " cod_produto: ", item.cod_produto, " quantidade: ", item.quantidade,
                 " TotalLiquido: ", item.TotalLiquido, " Aliq: ", item.Aliq,
                 " cancelado: ", item.cancelado});
}

}  // namespace tarvelo
