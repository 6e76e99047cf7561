// A back office whose key and value columns are domains (kDomainSchema): the batch look-ups find
// what the one-statement look-ups find, which compare as the domains' base types, whatever the
// domains' checks say of a key; the batch insert and its check store, or refuse with the same
// message, what the one-row inserts store or refuse, the domains' checks and lengths included.
#include "tests/support/domain_schema.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

const std::string kTaken = "(none)";

TEST(DomainSchema, BatchLookUpsFindWhatTheOneStatementLookUpsFind) {
  TestDatabase db;
  db.exec(kDomainSchema);
  BackOffice back_office(db.settings());
  ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
  // 10 open with item 1, 11 cancelled.
  back_office.rows().insere_cupom_doc(make_cupom("10", "A"), "1", "1");
  back_office.rows().insere_cupom_doc(make_cupom("11", "A", "S"), "1", "1");
  back_office.rows().insere_item(back_office.rows().consulta_doc_aberto("10", "A").dcf_numero,
                                 make_item("1"));

  // Keys that a domain's check refuses, which no row can hold: below and above the number's
  // checks, a series the check refuses, an empty one, one too long.
  const std::string long_serie(25, 'B');
  const std::vector<CouponKey> coupons = {{"10", "A"},        {"0", "A"},  {"1000000", "A"},
                                          {"-5", "A"},        {"10", "a"}, {"10", ""},
                                          {"10", long_serie}, {"11", "A"}, {"12", "A"}};
  // Item numbers that the check refuses, and coupons missing or cancelled, whose key is null.
  const std::vector<ItemKey> items = {{"10", "A", "1"}, {"10", "A", "0"}, {"10", "A", "-1"},
                                      {"0", "A", "1"},  {"10", "a", "1"}, {"12", "A", "1"},
                                      {"11", "A", "1"}, {"10", "A", "2"}};
  BatchFound found;
  ASSERT_EQ(failure_of([&] { found = back_office.batches().look_up_batch(coupons, items); }),
            kTaken);
  expect_found_one_by_one(back_office, coupons, items, found);
  const std::vector<long> item_rows = {1, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(found.items[i].rows, item_rows[i]) << i;
  // The series too long is cut by its column, behind two domains.
  EXPECT_FALSE(found.coupons[6].keeps_form);
  EXPECT_TRUE(found.coupons[0].keeps_form);
}

// A record and what every insert says of it.
struct Case {
  std::string name;
  std::optional<Cupom> cupom;
  std::optional<ItemCupom> item;
  std::string expected;
  std::string user_code = "1";
};

std::vector<Case> cases() {
  const std::string long_serie(21, 'C');
  const std::string too_long = "value too long for type character varying(20)";
  return {
      {"coupon taken", make_cupom("301"), {}, kTaken},
      {"cancelled coupon taken", make_cupom("302", "ECF-IF 000123", "S"), {}, kTaken},
      {"series blanks past the width", make_cupom("303", std::string(20, 'B') + "   "), {}, kTaken},
      {"coupon number below the inner domain's check",
       make_cupom("0"),
       {},
       "value for domain numero_cupom violates check constraint \"positivo_check\""},
      {"coupon number above the outer domain's check",
       make_cupom("1000000"),
       {},
       "value for domain numero_cupom violates check constraint \"numero_cupom_check\""},
      {"series against its check",
       make_cupom("304", "a"),
       {},
       "value for domain serie_ecf violates check constraint \"serie_ecf_check\""},
      {"series too long", make_cupom("305", long_serie), {}, too_long},
      {"cancelled coupon's series too long", make_cupom("306", long_serie, "S"), {}, too_long},
      {"user code with a fraction, behind two domains",
       make_cupom("307"),
       {},
       "\"7.5\" is not a whole number for dcf_cod_vendedor",
       "7.5"},
      {"user code with a fraction of zeros", make_cupom("308"), {}, kTaken, "7.00"},
      {"user code against its check",
       make_cupom("309"),
       {},
       "value for domain vendedor violates check constraint \"vendedor_check\"",
       "-1"},
      {"user code too large", make_cupom("310"), {}, "numeric field overflow", "1234567"},
      {"day out of range",
       cupom_with(&Cupom::data, "2024-02-30", "", "311"),
       {},
       "date/time field value out of range: \"2024-02-30\""},
      {"item taken", {}, make_item("10"), kTaken},
      {"rate code too long",
       {},
       item_with("11", &ItemCupom::Aliq, "T18000"),
       "value too long for type character varying(5)"},
      {"rate code blanks past the width",
       {},
       item_with("12", &ItemCupom::Aliq, "T1800   "),
       kTaken},
      {"item number against its check",
       {},
       make_item("0"),
       "value for domain positivo violates check constraint \"positivo_check\""},
  };
}

// Both tables without the keys the database assigns; an item names its coupon by its number.
std::vector<Row> stored(const TestDatabase& db) {
  return db.query(
      "SELECT d.dcf_numero_cupom, d.dcf_empresa, d.dcf_serie_ecf, d.dcf_ddigitado, "
      "d.dcf_cod_vendedor, d.dcf_usuario, d.dcf_valor_entrada, d.dcf_cancelado, p.pcf_item, "
      "p.pcf_cod_produto, p.pcf_quantidade, p.pcf_codaliq FROM sys_cupom_doc AS d "
      "LEFT JOIN sys_cupom_pro AS p ON p.pcf_numero = d.dcf_numero ORDER BY 1, 9");
}

TEST(DomainSchema, BatchInsertAndCheckStoreOrRefuseWhatTheOneRowInsertsDo) {
  // One database filled by the one-row inserts, the other by the batch insert.
  TestDatabase one_row_db;
  TestDatabase batch_db;
  BackOffice one_row(one_row_db.settings());
  BackOffice batch(batch_db.settings());
  for (const TestDatabase* db : {&one_row_db, &batch_db}) db->exec(kDomainSchema);
  ASSERT_TRUE(one_row.conecta(one_row_db.server().host, one_row_db.server().password));
  ASSERT_TRUE(batch.conecta(batch_db.server().host, batch_db.server().password));
  one_row.rows().insere_cupom_doc(make_cupom("123"), "1", "1");
  batch.rows().insere_cupom_doc(make_cupom("123"), "1", "1");
  const std::string open_key =
      one_row.rows().consulta_doc_aberto("123", "ECF-IF 000123").dcf_numero;

  for (const Case& c : cases()) {
    std::vector<const Cupom*> coupons;
    std::vector<const ItemCupom*> items;
    if (c.cupom) coupons.push_back(&*c.cupom);
    if (c.item) items.push_back(&*c.item);

    EXPECT_EQ(failure_of([&] {
                if (c.cupom) one_row.rows().insere_cupom_doc(*c.cupom, "1", c.user_code);
                if (c.item) one_row.rows().insere_item(open_key, *c.item);
              }),
              c.expected)
        << c.name;
    EXPECT_EQ(failure_of([&] { batch.batches().check_batch(coupons, "1", c.user_code, items); }),
              c.expected)
        << c.name;
    EXPECT_EQ(failure_of([&] { batch.batches().insert_batch(coupons, "1", c.user_code, items); }),
              c.expected)
        << c.name;
  }
  EXPECT_TRUE(one_row.connected());
  EXPECT_TRUE(batch.connected());
  const std::vector<Row> by_one_row = stored(one_row_db);
  EXPECT_EQ(stored(batch_db), by_one_row);
  // The one coupon of the set-up, the records taken, nothing of those refused.
  EXPECT_EQ(by_one_row.size(), 6u);
}

}  // namespace
}  // namespace tarvelo::testing
