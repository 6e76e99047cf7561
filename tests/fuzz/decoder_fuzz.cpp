// Decodes arbitrary bytes as coupon and item lines, both as they come and after the code-page
// conversion the line pass applies: nothing may crash, and every log line keeps its labels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mfd/decoder.h"
#include "sync/codepage.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void decode(std::string_view line) {
  const std::string_view type = tarvelo::record_type(line);
  require(type.size() <= line.size() && line.substr(0, type.size()) == type);
  const std::string serie = tarvelo::serie_ecf(line);

  const tarvelo::Cupom cupom = tarvelo::decodifica_cupom(line);
  require(cupom.serie == serie);
  require(cupom.IndCanc.empty() || cupom.IndCanc == "S");
  const std::string cupom_log = tarvelo::texto_log(cupom);
  require(starts_with(cupom_log, "serie: "));
  require(cupom_log.find(" IndCanc: ") != std::string::npos);

  const tarvelo::ItemCupom item = tarvelo::decodifica_item(line);
  require(item.serie == serie);
  const std::string item_log = tarvelo::texto_log(item);
  require(starts_with(item_log, "serie: "));
  require(item_log.find(" cancelado: ") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarvelo::CodepageDecoder codepage("WINDOWS-1252");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  decode(bytes);
  decode(codepage.to_utf8(bytes));
  return 0;
}
