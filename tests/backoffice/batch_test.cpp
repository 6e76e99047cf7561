// The batch look-ups and inserts, on both schemas: they find what the one-statement operations
// find, hold keys equal as the columns' types do, and store all of a batch or nothing.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/backoffice/helpers.h"
#include "tests/support/other_schema.h"

namespace tarvelo::testing {
namespace {

class Batch : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (other_schema()) db.exec(kOtherSchema);
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
    // 10 open, 11 cancelled, 12 twice open; 10 has item 1.
    back_office.rows().insere_cupom_doc(make_cupom("10", "A"), "1", "1");
    back_office.rows().insere_cupom_doc(make_cupom("11", "A", "S"), "1", "1");
    back_office.rows().insere_cupom_doc(make_cupom("12", "A"), "1", "1");
    back_office.rows().insere_cupom_doc(make_cupom("12", "A"), "1", "1");
    back_office.rows().insere_item(back_office.rows().consulta_doc_aberto("10", "A").dcf_numero,
                                   make_item("1"));
  }
  bool other_schema() const { return GetParam(); }
  std::string count(const std::string& table) const {
    return db.scalar("SELECT count(*) FROM " + table);
  }

  TestDatabase db;
  BackOffice back_office{db.settings()};
};

TEST_P(Batch, LookUpsFindWhatTheOneStatementOperationsFind) {
  const std::vector<CouponKey> coupons = {{"10", "A"},   {"0010", "A"}, {"11", "A"}, {"12", "A"},
                                          {"13", "A"},   {"10", "A  "}, {"10", "a"}, {"13", "A"},
                                          {"010", "A "}, {"11", "A"}};
  const std::vector<ItemKey> items = {{"10", "A", "1"}, {"10", "A", "001"}, {"10", "A", "2"},
                                      {"12", "A", "1"}, {"11", "A", "1"},   {"13", "A", "2"}};
  const BatchFound found = back_office.batches().look_up_batch(coupons, items);
  expect_found_one_by_one(back_office, coupons, items, found);
  for (std::size_t i = 0; i < coupons.size(); ++i) EXPECT_TRUE(found.coupons[i].keeps_form) << i;
  // Keys equal as the columns' types hold them: blanks at the end count in a varchar only.
  const std::size_t blanks = other_schema() ? 0 : 5;
  const std::size_t blank = other_schema() ? 0 : 8;
  const std::vector<std::size_t> same_as = {0, 0, 2, 3, 4, blanks, 6, 4, blank, 2};
  for (std::size_t i = 0; i < coupons.size(); ++i) {
    EXPECT_EQ(found.coupons[i].same_as, same_as[i]) << i;
  }
  const std::vector<std::size_t> item_same_as = {0, 0, 2, 0, 0, 2};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(found.items[i].same_as, item_same_as[i]) << i;
  }
}

TEST_P(Batch, KeysThatTheColumnWouldChangeAreSaidSo) {
  const std::string long_serie(25, 'B');
  const std::vector<CouponKey> coupons = {{"20", long_serie}};
  const BatchFound found = back_office.batches().look_up_batch(coupons, {});
  ASSERT_EQ(found.coupons.size(), 1u);
  EXPECT_FALSE(found.coupons[0].keeps_form);
}

TEST_P(Batch, NumbersAreCheckedAndBoundAsByTheOneStatementOperations) {
  for (const std::string numero : {"20.5", "2x", ""}) {
    const std::vector<CouponKey> coupons = {{"10", "A"}, {numero, "A"}};
    EXPECT_EQ(failure_of([&] { back_office.batches().look_up_batch(coupons, {}); }),
              failure_of([&] { back_office.rows().consulta_doc(numero, "A"); }))
        << numero;
  }
  const std::vector<CouponKey> whole = {{"10.00", "A"}};
  EXPECT_EQ(back_office.batches().look_up_batch(whole, {}).coupons.at(0).rows, 1);
}

TEST_P(Batch, InsertsStoreCouponsInOrderAndItemsUnderTheirOpenCoupon) {
  const Cupom first = make_cupom("30", "A");
  const Cupom cancelled = make_cupom("31", "A", "S");
  const Cupom last = make_cupom("0032", "A");
  const std::vector<const Cupom*> coupons = {&first, &cancelled, &last};
  ItemCupom new_coupon = make_item("1");
  new_coupon.coo_doc = "032";
  new_coupon.serie = "A";
  ItemCupom stored_coupon = make_item("2");
  stored_coupon.coo_doc = "10";
  stored_coupon.serie = "A";
  ItemCupom has_it = stored_coupon;
  has_it.num_item = "01";
  const std::vector<const ItemCupom*> items = {&new_coupon, &stored_coupon};

  // An item its coupon holds already refuses the whole batch: what the run told as inserted
  // would not be what the tables gained.
  const std::vector<const ItemCupom*> with_it = {&new_coupon, &stored_coupon, &has_it};
  EXPECT_THROW(back_office.batches().insert_batch(coupons, "1", "1", with_it), StatementRefused);
  EXPECT_EQ(count("sys_cupom_doc"), "4");
  EXPECT_EQ(back_office.batches().insert_batch(coupons, "1", "1", items), 2);
  const std::vector<Row> expected_coupons = {
      {"30", std::nullopt}, {"31", "S"}, {"32", std::nullopt}};
  EXPECT_EQ(db.query("SELECT dcf_numero_cupom, dcf_cancelado FROM sys_cupom_doc "
                     "WHERE dcf_numero_cupom >= 30 ORDER BY dcf_numero"),
            expected_coupons);
  const std::vector<Row> expected_items = {{"10", "1"}, {"10", "2"}, {"32", "1"}};
  EXPECT_EQ(db.query("SELECT d.dcf_numero_cupom, p.pcf_item FROM sys_cupom_pro AS p JOIN "
                     "sys_cupom_doc AS d ON d.dcf_numero = p.pcf_numero ORDER BY 1, 2"),
            expected_items);
}

// An open coupon's dcf_cancelado takes what the one-row insert gives it, whatever default the
// column or its domain has, and the coupons keep their order.
TEST(BatchDefaults, OpenCouponsTakeTheCancelledColumnsDefault) {
  const struct {
    const char* name;
    const char* schema;
    std::optional<std::string> open;
  } cases[] = {
      {"default null", "", std::nullopt},
      {"no default", "ALTER TABLE sys_cupom_doc ALTER dcf_cancelado DROP DEFAULT", std::nullopt},
      {"a default of its own", "ALTER TABLE sys_cupom_doc ALTER dcf_cancelado SET DEFAULT 'N'",
       "N"},
      {"its domain's default",
       "CREATE DOMAIN flag AS char(1) DEFAULT 'n'; CREATE DOMAIN outer_flag AS flag; "
       "ALTER TABLE sys_cupom_doc ALTER dcf_cancelado DROP DEFAULT, "
       "ALTER dcf_cancelado TYPE outer_flag",
       "n"},
  };
  for (const auto& c : cases) {
    TestDatabase db;
    if (*c.schema != '\0') db.exec(c.schema);
    BackOffice back_office(db.settings());
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
    const Cupom open = make_cupom("1", "A");
    const Cupom cancelled = make_cupom("2", "A", "S");
    const Cupom open_again = make_cupom("3", "A");
    const std::vector<const Cupom*> coupons = {&open, &cancelled, &open_again};
    back_office.batches().insert_batch(coupons, "1", "1", {});
    const std::vector<Row> expected = {{"1", c.open}, {"2", "S"}, {"3", c.open}};
    EXPECT_EQ(db.query("SELECT dcf_numero_cupom, dcf_cancelado FROM sys_cupom_doc "
                       "ORDER BY dcf_numero"),
              expected)
        << c.name;
  }
}

TEST_P(Batch, AValueRefusedStoresNothingOfTheBatchAndTheSessionGoesOn) {
  const Cupom good = make_cupom("40", "A");
  const Cupom too_long = make_cupom("41", std::string(21, 'C'));
  const std::vector<const Cupom*> coupons = {&good, &too_long};
  const std::string refused =
      failure_of([&] { back_office.batches().insert_batch(coupons, "1", "1", {}); });
  EXPECT_NE(refused.find("too long"), std::string::npos) << refused;
  const std::string not_a_number =
      failure_of([&] { back_office.batches().insert_batch(coupons, "x", "1", {}); });
  EXPECT_EQ(not_a_number, "\"x\" is not a valid number for dcf_empresa");
  EXPECT_EQ(count("sys_cupom_doc"), "4");
  EXPECT_TRUE(back_office.connected());
  const std::vector<const Cupom*> again = {&good};
  back_office.batches().insert_batch(again, "1", "1", {});
  EXPECT_EQ(count("sys_cupom_doc"), "5");
}

// Inserts sent one behind the other, each before the answer of the one before: one sent "after
// the one before" stores only when that one was stored.
TEST_P(Batch, AnInsertSentAfterTheOneBeforeStoresOnlyWhenThatOneWasStored) {
  const Cupom good = make_cupom("50", "A");
  const Cupom next = make_cupom("51", "A");
  const Cupom too_long = make_cupom("52", std::string(21, 'C'));
  const Cupom last = make_cupom("53", "A");
  std::deque<InsertId> sent;  // their answers not yet taken
  auto send = [&](const Cupom& cupom, bool after) {
    const std::vector<const Cupom*> coupons = {&cupom};
    const std::optional<InsertId> before =
        after ? std::optional(sent.back()) : std::optional<InsertId>();
    sent.push_back(back_office.batches().send_insert(
        back_office.batches().prepare_insert(coupons, "1", "1", {}), before));
  };
  auto answer = [&] {
    const InsertId oldest = sent.front();
    sent.pop_front();
    back_office.ledger().take(oldest);
  };
  send(good, false);
  send(next, true);
  send(too_long, true);
  send(last, true);
  EXPECT_NO_THROW(answer());
  EXPECT_NO_THROW(answer());
  EXPECT_NE(failure_of([&] { answer(); }).find("too long"), std::string::npos);
  EXPECT_EQ(failure_of([&] { answer(); }), "division by zero");
  EXPECT_EQ(db.scalar("SELECT string_agg(dcf_numero_cupom::text, ' ' ORDER BY dcf_numero) "
                      "FROM sys_cupom_doc WHERE dcf_numero_cupom >= 50"),
            "50 51");
  // Not sent after the one before, an insert stores whatever became of that one.
  send(too_long, false);
  send(last, false);
  EXPECT_FALSE(failure_of([&] { answer(); }).empty());
  EXPECT_NO_THROW(answer());
  EXPECT_EQ(count("sys_cupom_doc"), "7");
}

// Bool() gives false and true, named "own" and "other" in the test names.
INSTANTIATE_TEST_SUITE_P(BothSchemas, Batch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "other" : "own"; });

}  // namespace
}  // namespace tarvelo::testing
