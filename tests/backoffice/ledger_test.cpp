// The ledger of what is on its way: each look-up, insert and reconcile's read sent keeps its
// state and its answer until it is taken, whatever the session runs meanwhile, a read that goes
// untaken is forgotten, and an insert sent after another names the last one sent.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(back_office.conecta(db.server().host, db.server().password));
    back_office.rows().insere_cupom_doc(make_cupom("10", "A"), "1", "1");
  }

  TestDatabase db;
  BackOffice back_office{db.settings()};
  Ledger& ledger = back_office.ledger();
};

TEST_F(LedgerTest, AnAnswerWaitsToBeTakenWhateverRunsMeanwhile) {
  const std::vector<CouponKey> keys = {{"10", "A"}, {"11", "A"}};
  const struct {
    std::string name;
    std::function<void()> meanwhile;
  } cases[] = {
      {"a one-row look-up", [&] { back_office.rows().consulta_doc("10", "A"); }},
      {"a catalog question", [&] { back_office.catalog().inserts_rewritten(); }},
      {"the older copies' lock",
       [&] {
         back_office.locks().try_run_lock();
         back_office.locks().release_run_lock();
       }},
      {"another look-up, taken first",
       [&] { ledger.take(back_office.batches().send_look_up(keys, {})); }},
      {"a reconcile's reads",
       [&] {
         Reads& reads = back_office.reads();
         reads.begin();
         const Cupom cupom = make_cupom("10", "A");
         const std::vector<const Cupom*> coupons = {&cupom};
         EXPECT_EQ(reads.take_batch(reads.send_batch(coupons, {}, "1")).coupons.at(0).keys.size(),
                   1u);
         reads.end();
       }},
  };
  for (const auto& c : cases) {
    const LookUpId look_up = back_office.batches().send_look_up(keys, {});
    c.meanwhile();
    EXPECT_NE(ledger.state(look_up), Ledger::State::kGone) << c.name;
    const BatchFound found = ledger.take(look_up);
    EXPECT_EQ(ledger.state(look_up), Ledger::State::kGone) << c.name;
    ASSERT_EQ(found.coupons.size(), 2u) << c.name;
    EXPECT_EQ(found.coupons[0].open_rows, 1) << c.name;
    EXPECT_EQ(found.coupons[0].open_key,
              back_office.rows().consulta_doc_aberto("10", "A").dcf_numero)
        << c.name;
    EXPECT_EQ(found.coupons[1].rows, 0) << c.name;
  }
}

TEST_F(LedgerTest, EachSendKeepsItsStateUntilTakenOrForgotten) {
  const std::vector<CouponKey> keys = {{"10", "A"}};
  const std::vector<CouponKey> refused_key = {{"1x", "A"}};
  const Cupom cupom = make_cupom("20", "A");
  const std::vector<const Cupom*> coupons = {&cupom};
  Batches& batches = back_office.batches();
  const LookUpId look_up = batches.send_look_up(keys, {});
  const LookUpId refused = batches.send_look_up(refused_key, {});
  const InsertId insert = batches.send_insert(batches.prepare_insert(coupons, "1", "1", {}));
  EXPECT_EQ(ledger.state(look_up), Ledger::State::kSent);
  EXPECT_EQ(ledger.state(refused), Ledger::State::kRefused);  // before anything was sent
  EXPECT_EQ(ledger.state(insert), Ledger::State::kSent);
  ledger.read_look_ups();
  EXPECT_EQ(ledger.state(look_up), Ledger::State::kAnswered);
  EXPECT_EQ(ledger.state(insert), Ledger::State::kSent);  // an insert is read when taken
  EXPECT_EQ(ledger.take(insert), 0);                      // the items it inserted
  EXPECT_EQ(ledger.state(insert), Ledger::State::kGone);
  EXPECT_EQ(failure_of([&] { ledger.take(refused); }),
            "\"1x\" is not a valid number for dcf_numero_cupom");
  ledger.forget(look_up);
  EXPECT_EQ(ledger.state(look_up), Ledger::State::kGone);
  EXPECT_THROW(ledger.take(look_up), std::logic_error);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc"), "2");
}

TEST_F(LedgerTest, AReconcilesReadKeepsItsStateUntilTakenOrDropped) {
  const Cupom stored = make_cupom("10", "A");
  const Cupom missing = make_cupom("11", "A");
  const std::vector<const Cupom*> first = {&stored};
  const std::vector<const Cupom*> second = {&missing};
  Reads& reads = back_office.reads();
  reads.begin();
  std::optional<Reads::Sent> older(reads.send_batch(first, {}, "1"));
  const ReadId read = older->read();
  Reads::Sent newer = reads.send_batch(second, {}, "1");
  EXPECT_EQ(ledger.state(read), Ledger::State::kSent);
  EXPECT_EQ(ledger.state(newer.read()), Ledger::State::kSent);
  const ReadId newer_read = newer.read();
  EXPECT_TRUE(reads.take_batch(std::move(newer)).coupons.at(0).keys.empty());
  EXPECT_EQ(ledger.state(newer_read), Ledger::State::kGone);
  EXPECT_EQ(ledger.state(read), Ledger::State::kAnswered);  // read on the way, kept
  older.reset();
  EXPECT_EQ(ledger.state(read), Ledger::State::kGone);  // dropped untaken
  reads.end();
  EXPECT_THROW(reads.send_batch(first, {}, "1"), std::logic_error);  // no transaction under way
}

TEST_F(LedgerTest, AnInsertGoesAfterTheLastOneSentOnly) {
  const Cupom first = make_cupom("30", "A");
  const Cupom second = make_cupom("31", "A");
  Batches& batches = back_office.batches();
  auto prepared = [&](const Cupom& cupom) {
    const std::vector<const Cupom*> coupons = {&cupom};
    return batches.prepare_insert(coupons, "1", "1", {});
  };
  const InsertId before = batches.send_insert(prepared(first));
  const InsertId last = batches.send_insert(prepared(second), before);
  EXPECT_THROW(batches.send_insert(prepared(second), before), std::logic_error);
  EXPECT_EQ(ledger.take(before), 0);
  EXPECT_EQ(ledger.take(last), 0);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM sys_cupom_doc WHERE dcf_numero_cupom IN (30, 31)"),
            "2");
}

}  // namespace
}  // namespace tarvelo::testing
