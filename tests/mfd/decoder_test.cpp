#include "mfd/decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/mfd_lines.h"

namespace tarvelo {

// Failures print the record as its log line, which shows every field.
void PrintTo(const Cupom& cupom, std::ostream* out) { *out << '"' << texto_log(cupom) << '"'; }
// GoogleTest finds these printers by argument-dependent lookup, so they stand in the namespace of
// the records; inside the unnamed namespace below they would not be found. The quotes make a
// trailing blank visible.
void PrintTo(const ItemCupom& item, std::ostream* out) { *out << '"' << texto_log(item) << '"'; }

namespace {

using testing::RecordLine;

// A coupon line that fills every field the decoder takes, its series in the short form ("DR" in
// columns 4 and 5), before column 123.
RecordLine cupom_completo_sem_indcanc() {
  // The last amount fills columns 109 to 122, so the line stops just before column 123 and a case
  // can put its own character there or leave it missing. The amount at 81 has 13 digits, the other
  // two have 14.
  return RecordLine("E14")
      .at(4, "DRABCDEFGHIJKLMNOPQR")
      .at(53, "000123")
      .at(59, "20150821")
      .at(67, "00000000012345")
      .at(81, "0000000000150")
      .at(109, "00000000012195");
}

RecordLine cupom_completo() { return cupom_completo_sem_indcanc().at(123, "N"); }

// The values go by position, in the order of the fields. The series is "000" plus columns 12 to 23
// (G to R), amounts get a point before their last two digits, and IndCanc is empty because column
// 123 holds "N".
const Cupom kCupomCompleto{
    "000GHIJKLMNOPQR", "000123", "2015-08-21", "000000000123.45", "00000000001.50",
    "000000000121.95", ""};

// Both arguments are strings, so swapping them still compiles: series first, then IndCanc.
Cupom completo_com(std::string serie, std::string indcanc) {
  Cupom cupom = kCupomCompleto;
  cupom.serie = std::move(serie);
  cupom.IndCanc = std::move(indcanc);
  return cupom;
}

// An item line of that coupon that fills every field the decoder takes, 231 columns.
RecordLine item_completo() {
  // Column 266 lies past the end of this line, so its quantity is split by the default rule,
  // 0001500 to 0001.500. Cases about decimals write that column themselves.
  return RecordLine("E15")
      .at(4, "DRABCDEFGHIJKLMNOPQR")
      .at(47, "000123")
      .at(59, "001")
      .at(62, "00000000007891")
      .at(176, "0001500")
      .at(210, "00000000001990")
      .at(224, "01T1800")
      .at(231, "N");
}

// Aliq is "1800", the four characters after the T of "01T1800"; cancelado is the character of
// column 231 as it stands.
const ItemCupom kItemCompleto{"000GHIJKLMNOPQR", "000123",          "001",  "00000000007891",
                              "0001.500",        "000000000019.90", "1800", "N"};

ItemCupom item_com_aliq(std::string aliq) {
  ItemCupom item = kItemCompleto;
  item.Aliq = std::move(aliq);
  return item;
}

ItemCupom item_com_quantidade(std::string quantidade) {
  ItemCupom item = kItemCompleto;
  item.quantidade = std::move(quantidade);
  return item;
}

struct CupomCase {
  std::string line;
  Cupom expected;
};

TEST(DecodificaCupom, FieldsFromColumns) {
  // Blanks inside the line count as content: a line that reaches column 57 or 59 gives a series of
  // twenty blanks, while the bare "E14" gives an empty one.
  const std::string vinte_brancos(20, ' ');
  const std::vector<CupomCase> cases = {
      {cupom_completo().str(), kCupomCompleto},
      {"E14", {"", "", "--", ".", ".", ".", "S"}},
      // The line ends inside the date: the pieces that exist, both hyphens.
      {RecordLine("E14").at(59, "20150").str(),
       {vinte_brancos, "      ", "2015-0-", ".", ".", ".", "S"}},
      {RecordLine("E14").at(57, "12").str(), {vinte_brancos, "    12", "--", ".", ".", ".", "S"}},
      // Column 123: only "N" marks a coupon that is not cancelled.
      {cupom_completo_sem_indcanc().at(123, "n").str(), completo_com("000GHIJKLMNOPQR", "S")},
      {cupom_completo_sem_indcanc().at(123, " ").str(), completo_com("000GHIJKLMNOPQR", "S")},
      {cupom_completo_sem_indcanc().at(123, "S").str(), completo_com("000GHIJKLMNOPQR", "S")},
      {cupom_completo_sem_indcanc().width(122).str(), completo_com("000GHIJKLMNOPQR", "S")},
      {cupom_completo().at(124, "XYZ").str(), kCupomCompleto},
      // "DR" is compared exactly; anything else takes the 20 columns from column 4.
      {cupom_completo().at(4, "dr").str(), completo_com("drABCDEFGHIJKLMNOPQR", "")},
      {cupom_completo().at(4, "D ").str(), completo_com("D ABCDEFGHIJKLMNOPQR", "")},
      {cupom_completo().at(4, " DR").str(), completo_com(" DRBCDEFGHIJKLMNOPQR", "")},
      {cupom_completo().at(4, "ABC                 ").str(),
       completo_com("ABC                 ", "")},
      // A character decoded from one byte of a code page is one column.
      {cupom_completo().at(4, "SÉRIE ÇÃO").str(), completo_com("SÉRIE ÇÃOHIJKLMNOPQR", "")},
      {cupom_completo().at(12, "ç").str(), completo_com("000çHIJKLMNOPQR", "")},
      {cupom_completo().at(53, "00012é").str(),
       [] {
         // The number fills columns 53 to 58; its accented last character takes two bytes but one
         // column, so the date after it must not shift.
         Cupom cupom = kCupomCompleto;
         cupom.cupom = "00012é";
         return cupom;
       }()},
  };
  for (const CupomCase& c : cases) {
    EXPECT_EQ(decodifica_cupom(c.line), c.expected) << c.line;
  }
}

struct ItemCase {
  std::string line;
  ItemCupom expected;
};

// A field past the end of the line comes out empty, and a split one keeps its point. Cut at width
// 179, the quantity has columns 176 to 179 and gives "0001."; at 178 it gives "000.".
TEST(DecodificaItem, FieldsFromColumns) {
  const std::vector<ItemCase> cases = {
      {item_completo().str(), kItemCompleto},
      {"E15", {"", "", "", "", ".", ".", "", ""}},
      {item_completo().at(231, "S").str(),
       [] {
         ItemCupom item = kItemCompleto;
         item.cancelado = "S";
         return item;
       }()},
      {item_completo().width(230).str(),
       [] {
         // Unlike a coupon, where a missing column 123 reads as "S", an item without column 231
         // has an empty mark.
         ItemCupom item = kItemCompleto;
         item.cancelado = "";
         return item;
       }()},
      {item_completo().width(179).str(),
       {"000GHIJKLMNOPQR", "000123", "001", "00000000007891", "0001.", ".", "", ""}},
      {item_completo().width(178).str(),
       {"000GHIJKLMNOPQR", "000123", "001", "00000000007891", "000.", ".", "", ""}},
      {item_completo().at(4, "ABCD").at(20, "ã").str(),
       [] {
         ItemCupom item = kItemCompleto;
         item.serie = "ABCDCDEFGHIJKLMNãPQR";
         return item;
       }()},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(decodifica_item(c.line), c.expected) << c.line;
  }
}

// Columns 224 to 230 are read by shape: I, F or N followed by 1 gives the doubled letter, even
// with a T in third place; otherwise a T in third place gives the four characters after it;
// anything else stays whole, blanks and lower case included.
TEST(DecodificaItem, Aliq) {
  const std::vector<ItemCase> cases = {
      {item_completo().at(224, "01T1800").str(), item_com_aliq("1800")},
      {item_completo().at(224, "I1     ").str(), item_com_aliq("II")},
      {item_completo().at(224, "F1     ").str(), item_com_aliq("FF")},
      {item_completo().at(224, "N1     ").str(), item_com_aliq("NN")},
      {item_completo().at(224, "I1T    ").str(), item_com_aliq("II")},
      {item_completo().at(224, "F1T0700").str(), item_com_aliq("FF")},
      {item_completo().at(224, "01S0500").str(), item_com_aliq("01S0500")},
      {item_completo().at(224, "i1     ").str(), item_com_aliq("i1     ")},
      {item_completo().at(224, "       ").str(), item_com_aliq("       ")},
      {item_completo().at(224, "ÇÃT1200").str(), item_com_aliq("1200")},
      {item_completo().width(226).str(),
       [] {
         // The line ends right after the T, so nothing is left to take and the result is empty
         // rather than "01T".
         ItemCupom item = item_com_aliq("");
         item.cancelado = "";
         return item;
       }()},
      {item_completo().width(223).str(),
       [] {
         ItemCupom item = item_com_aliq("");
         item.cancelado = "";
         return item;
       }()},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(decodifica_item(c.line), c.expected) << c.line;
  }
}

// Column 266 holds the number of decimals of the quantity 0001500.
TEST(DecodificaItem, DecimalsOfQuantityFromColumn266) {
  // A digit d from 1 to 3 puts the point after 7 - d characters: 2 turns 0001500 into 00015.00,
  // and 0 leaves it without a point. The split goes by position and does not parse the number, so
  // "1,5" padded to seven columns becomes "1,5  .  ".
  const std::vector<ItemCase> cases = {
      {item_completo().at(266, "0").str(), item_com_quantidade("0001500")},
      {item_completo().at(266, "1").str(), item_com_quantidade("000150.0")},
      {item_completo().at(266, "2").str(), item_com_quantidade("00015.00")},
      {item_completo().at(266, "3").str(), item_com_quantidade("0001.500")},
      {item_completo().at(266, "2").at(267, "3").str(), item_com_quantidade("00015.00")},
      // No digit 0 to 3 there: the point after four characters.
      {item_completo().at(266, "4").str(), item_com_quantidade("0001.500")},
      {item_completo().at(266, " ").str(), item_com_quantidade("0001.500")},
      {item_completo().at(266, "x").str(), item_com_quantidade("0001.500")},
      {item_completo().at(266, "²").str(), item_com_quantidade("0001.500")},
      {item_completo().width(265).str(), item_com_quantidade("0001.500")},
      {item_completo().at(176, "1,5    ").at(266, "2").str(), item_com_quantidade("1,5  .  ")},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(decodifica_item(c.line), c.expected) << c.line;
  }
}

struct TextCase {
  std::string line;
  std::string expected;
};

TEST(SerieEcf, DrRuleAndNearMisses) {
  // With "DR" the result is "000" and at most twelve characters from column 12, so XYZ at column
  // 24 is dropped and a bare "E14DR" gives just "000". Without it, a short line gives what it has
  // from column 4.
  const std::vector<TextCase> cases = {
      {RecordLine("E14DR").at(12, "123456789012").str(), "000123456789012"},
      {RecordLine("E15DR").at(12, "123456789012XYZ").str(), "000123456789012"},
      {"E14DR", "000"},
      {RecordLine("E14DRABCDEFGHIJKL").str(), "000GHIJKL"},
      {"E14dr123456789012345678", "dr123456789012345678"},
      {"E14Dr123456789012345678", "Dr123456789012345678"},
      {"E14D 123456789012345678", "D 123456789012345678"},
      {"E14D", "D"},
      {"E14", ""},
      {"", ""},
      {"E14ZELMORIQ", "ZELMORIQ"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(serie_ecf(c.line), c.expected) << c.line;
  }
}

TEST(TipoRegistro, FirstThreeCharacters) {
  const std::vector<TextCase> cases = {
      {"E14DR", "E14"}, {"E15", "E15"}, {"e14", "e14"},  {" E14", " E1"},
      {"E1", "E1"},     {"", ""},       {"ÉÇ4x", "ÉÇ4"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(record_type(c.line), c.expected) << c.line;
  }
}

TEST(TextoLog, CupomByteForByte) {
  // Empty fields keep their labels and separators, hence two blanks in a row. In the last case the
  // series itself ends in a blank, which is kept before the separator.
  const std::vector<TextCase> cases = {
      {cupom_completo().str(),
       "serie: 000GHIJKLMNOPQR cupom: 000123 data: 2015-08-21 subtotal: 000000000123.45 desc: "
       "00000000001.50 liquido: 000000000121.95 IndCanc: "},
      {"E14", "serie:  cupom:  data: -- subtotal: . desc: . liquido: . IndCanc: S"},
      {cupom_completo().at(4, "AB ").at(23, " ").str(),
       "serie: AB BCDEFGHIJKLMNOPQ  cupom: 000123 data: 2015-08-21 subtotal: 000000000123.45 "
       "desc: 00000000001.50 liquido: 000000000121.95 IndCanc: "},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(texto_log(decodifica_cupom(c.line)), c.expected) << c.line;
  }
}

TEST(TextoLog, ItemByteForByte) {
  // The last case ends in two blanks, one after the label and one from column 231; trimming the
  // log line would break it.
  const std::vector<TextCase> cases = {
      {item_completo().str(),
       "serie: 000GHIJKLMNOPQR coo_doc: 000123 num_item: 001 cod_produto: 00000000007891 "
       "quantidade: 0001.500 TotalLiquido: 000000000019.90 Aliq: 1800 cancelado: N"},
      {"E15",
       "serie:  coo_doc:  num_item:  cod_produto:  quantidade: . TotalLiquido: . Aliq:  "
       "cancelado: "},
      {item_completo().at(224, "I1     ").at(231, " ").str(),
       "serie: 000GHIJKLMNOPQR coo_doc: 000123 num_item: 001 cod_produto: 00000000007891 "
       "quantidade: 0001.500 TotalLiquido: 000000000019.90 Aliq: II cancelado:  "},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(texto_log(decodifica_item(c.line)), c.expected) << c.line;
  }
}

}  // namespace
}  // namespace tarvelo
