// The check of a batch, on both schemas: it refuses what the inserts would refuse, with their
// message, takes what they would take, and leaves the tables and the key sequence as they were.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/backoffice/helpers.h"
#include "tests/support/other_schema.h"

namespace tarvelo::testing {
namespace {

const std::string kTaken = "(none)";
const std::string kOverflow = "numeric field overflow";

// A record of a batch and what the one-row insert says of it on db/schema.sql and on
// kOtherSchema.
struct Case {
  std::string name;
  std::optional<Cupom> cupom;
  std::optional<ItemCupom> item;
  std::string own;
  std::string other;
  std::string company_code = "1";
  std::string user_code = "1";
};

std::vector<Case> cases() {
  const std::string long_serie(21, 'C');
  return {
      {"coupon taken", make_cupom("301"), {}, kTaken, kTaken},
      {"cancelled coupon taken", make_cupom("302", "ECF-IF 000123", "S"), {}, kTaken, kTaken},
      // Blanks past the width are cut, by a varchar as by a char.
      {"series blanks past the width",
       make_cupom("303", std::string(20, 'B') + "  "),
       {},
       kTaken,
       kTaken},
      {"day out of range",
       cupom_with(&Cupom::data, "2024-02-30"),
       {},
       "date/time field value out of range: \"2024-02-30\"",
       "date/time field value out of range: \"2024-02-30\""},
      {"coupon number too large",
       cupom_with(&Cupom::cupom, "99999999999"),
       {},
       "value \"99999999999\" is out of range for type integer",
       kOverflow},
      {"amount too large", cupom_with(&Cupom::liquido, "12345678901234"), {}, kOverflow, kOverflow},
      {"series too long",
       cupom_with(&Cupom::serie, long_serie),
       {},
       "value too long for type character varying(20)",
       "value too long for type character(20)"},
      {"cancelled coupon's series too long",
       cupom_with(&Cupom::serie, long_serie, "S"),
       {},
       "value too long for type character varying(20)",
       "value too long for type character(20)"},
      // dcf_cod_vendedor: integer, or the numeric(6) domain.
      {"user code too large", make_cupom("304"), {}, kTaken, kOverflow, "1", "1234567"},
      {"company not a number",
       make_cupom("305"),
       {},
       "\"x\" is not a valid number for dcf_empresa",
       "\"x\" is not a valid number for dcf_empresa",
       "x"},
      {"item taken", {}, make_item("10"), kTaken, kTaken},
      {"rate code too long",
       {},
       item_with("11", &ItemCupom::Aliq, "T1800000000"),
       "value too long for type character varying(10)",
       kTaken},
      {"product code too large",
       {},
       item_with("12", &ItemCupom::cod_produto, "99999999999999999999"),
       "value \"99999999999999999999\" is out of range for type bigint",
       kOverflow},
      {"quantity too large",
       {},
       item_with("13", &ItemCupom::quantidade, "12345678901234.000"),
       kOverflow,
       kOverflow},
      {"item total too large",
       {},
       item_with("14", &ItemCupom::TotalLiquido, "10000000000000.00"),
       kOverflow,
       kOverflow},
      {"item number too large",
       {},
       item_with("15", &ItemCupom::num_item, "1000"),
       kTaken,
       kOverflow},
  };
}

class BatchCheck : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (other_schema()) db.exec(kOtherSchema);
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
    back_office.rows().insere_cupom_doc(make_cupom("123"), "1", "1");
    open_key = back_office.rows().consulta_doc_aberto("123", "ECF-IF 000123").dcf_numero;
  }
  bool other_schema() const { return GetParam(); }
  // Both tables' rows and the key sequence.
  std::vector<Row> state() const {
    return db.query(
        "SELECT (SELECT count(*) FROM sys_cupom_doc), (SELECT count(*) FROM sys_cupom_pro), "
        "last_value, is_called FROM sys_cupom_doc_dcf_numero_seq");
  }

  TestDatabase db;
  BackOffice back_office{db.settings()};
  std::string open_key;  // of the one open coupon, 123
};

TEST_P(BatchCheck, RefusesWhatTheInsertsRefuseWithTheirMessageAndWritesNothing) {
  const Cupom good_coupon = make_cupom("200");
  const ItemCupom good_item = make_item("1");
  for (const Case& c : cases()) {
    const std::string& expected = other_schema() ? c.other : c.own;
    // A good coupon and item before the case's record, which hide nothing.
    std::vector<const Cupom*> coupons = {&good_coupon};
    std::vector<const ItemCupom*> items = {&good_item};
    if (c.cupom) coupons.push_back(&*c.cupom);
    if (c.item) items.push_back(&*c.item);

    const std::vector<Row> before = state();
    EXPECT_EQ(failure_of([&] {
                back_office.batches().check_batch(coupons, c.company_code, c.user_code, items);
              }),
              expected)
        << c.name;
    EXPECT_EQ(state(), before) << c.name;

    const std::string one_row = failure_of([&] {
      if (c.cupom) back_office.rows().insere_cupom_doc(*c.cupom, c.company_code, c.user_code);
      if (c.item) back_office.rows().insere_item(open_key, *c.item);
    });
    EXPECT_EQ(one_row, expected) << c.name;
    if (expected != kTaken) {
      EXPECT_EQ(failure_of([&] {
                  back_office.batches().insert_batch(coupons, c.company_code, c.user_code, items);
                }),
                expected)
          << c.name;
    }
  }
  EXPECT_TRUE(back_office.connected());
}

// The first value refused is the one the one-row inserts meet first: coupons in order, then
// items. The batch insert refuses the batch too, with whichever value it reads first, since it
// reads every array before it stores a row.
TEST_P(BatchCheck, TheFirstRefusalInTheInsertsOrderIsTheOneSaid) {
  const Cupom bad_date = cupom_with(&Cupom::data, "2024-13-01");
  const Cupom bad_serie = cupom_with(&Cupom::serie, std::string(30, 'S'), "S");
  const ItemCupom bad_item = item_with("2", &ItemCupom::quantidade, "12345678901234.000");
  const std::vector<const Cupom*> coupons = {&bad_serie, &bad_date};
  const std::vector<const ItemCupom*> items = {&bad_item};
  const std::vector<Row> before = state();
  EXPECT_NE(failure_of([&] { back_office.batches().insert_batch(coupons, "1", "1", items); }),
            kTaken);
  EXPECT_EQ(state()[0][0], before[0][0]) << "a coupon of the refused batch stayed";
  const std::string expected =
      failure_of([&] { back_office.rows().insere_cupom_doc(bad_serie, "1", "1"); });
  EXPECT_NE(expected.find("too long"), std::string::npos) << expected;
  EXPECT_EQ(failure_of([&] { back_office.batches().check_batch(coupons, "1", "1", items); }),
            expected);
  const std::vector<const Cupom*> dates = {&bad_date};
  EXPECT_EQ(failure_of([&] { back_office.batches().check_batch(dates, "1", "1", items); }),
            "date/time field value out of range: \"2024-13-01\". Perhaps you need a different "
            "\"datestyle\" setting.");
  EXPECT_EQ(failure_of([&] { back_office.batches().check_batch({}, "1", "1", items); }), kOverflow);
  EXPECT_EQ(failure_of([&] { back_office.batches().check_batch({}, "1", "1", {}); }), kTaken);
}

// A user who may only read the tables can check a batch.
TEST_P(BatchCheck, NeedsNoRightButToRead) {
  const std::string reader = db.name() + "_reader";
  db.exec("CREATE ROLE " + reader + " LOGIN PASSWORD '" + db.server().password +
          "'; GRANT SELECT ON sys_cupom_doc, sys_cupom_pro TO " + reader);
  {
    ConnectionSettings settings = db.settings();
    settings.user = reader;
    BackOffice checker(settings);
    EXPECT_TRUE(checker.conecta(db.server().host, db.server().password));
    const Cupom good = make_cupom("400", "A", "S");
    const Cupom bad = cupom_with(&Cupom::data, "2023-02-29");
    const ItemCupom item = make_item("5");
    const std::vector<const Cupom*> coupons = {&good};
    const std::vector<const ItemCupom*> items = {&item};
    EXPECT_EQ(failure_of([&] { checker.batches().check_batch(coupons, "1", "1", items); }), kTaken);
    const std::vector<const Cupom*> refused = {&good, &bad};
    EXPECT_EQ(failure_of([&] { checker.batches().check_batch(refused, "1", "1", items); }),
              "date/time field value out of range: \"2023-02-29\"");
  }
  // The role is seen to be one that cannot write.
  {
    ConnectionSettings settings = db.settings();
    settings.user = reader;
    BackOffice writer(settings);
    const Cupom cupom = make_cupom("401");
    const std::vector<const Cupom*> coupons = {&cupom};
    const std::string refused = failure_of([&] {
      writer.conecta(db.server().host, db.server().password);
      writer.batches().insert_batch(coupons, "1", "1", {});
    });
    EXPECT_NE(refused.find("permission denied"), std::string::npos) << refused;
  }
  db.exec("DROP OWNED BY " + reader + "; DROP ROLE " + reader);
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, BatchCheck, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "other" : "own"; });

}  // namespace
}  // namespace tarvelo::testing
