// The replay of a batch against the back office's answers: each record's decision, in file
// order, and what goes to the inserts, without a server.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sync/batch.h"

namespace tarvelo::testing {
namespace {

// An empty IndCanc stands for a coupon in force; the cases below pass "S" for a cancelled one.
Cupom coupon(std::string ind_canc = "") {
  Cupom cupom;
  cupom.IndCanc = std::move(ind_canc);
  return cupom;
}

ItemCupom item(std::string cancelado = "N") {
  ItemCupom item;
  item.cancelado = std::move(cancelado);
  return item;
}

// A batch of the given records, in order.
struct Records {
  Batch batch;
  Records& add(const Cupom& c) {
    batch.lines.push_back({Batch::Kind::kCoupon, static_cast<std::uint32_t>(batch.coupons.size())});
    batch.coupons.push_back(c);
    return *this;
  }
  Records& add(const ItemCupom& i) {
    batch.lines.push_back({Batch::Kind::kItem, static_cast<std::uint32_t>(batch.items.size())});
    batch.items.push_back(i);
    return *this;
  }
};

using D = Decision;

// The records carry no keys; found alone says which belong together. Its first list has an entry
// per record, beginning with the index of the first record that has the same coupon key; its
// second has an entry per item, beginning with the index of the first item with the same key. The
// counts that follow say how many rows the back office already holds.
TEST(BatchReplay, DecidesAsTheOneStatementRunDecides) {
  struct Case {
    std::string name;
    Records records;
    BatchFound found;
    std::vector<Decision> decisions;
    std::size_t coupons_inserted;
    std::size_t items_inserted;
  };
  std::vector<Case> cases;
  // Records 1 and 2 share key 1, which is not stored: the first of them is inserted, and the
  // repeat then counts as stored although the back office's answer was 0.
  cases.push_back({"a stored coupon, a new one and its repeat",
                   Records().add(coupon()).add(coupon()).add(coupon()),
                   {{{0, true, 1, 1, "7"}, {1, true, 0, 0, ""}, {1, true, 0, 0, ""}}, {}},
                   {D::kCouponStored, D::kCouponInserted, D::kCouponStored},
                   1,
                   0});
  // The third item points back to item 0, which this batch has just inserted, so it is taken as
  // stored and two items remain to insert.
  cases.push_back(
      {"items of a coupon the batch inserts, one number twice",
       Records().add(coupon()).add(item()).add(item()).add(item()),
       {{{0, true, 0, 0, ""}, {0, true, 0, 0, ""}, {0, true, 0, 0, ""}, {0, true, 0, 0, ""}},
        {{0, true, 0}, {1, true, 0}, {0, true, 0}}},
       {D::kCouponInserted, D::kItemInserted, D::kItemInserted, D::kItemStored},
       1,
       2});
  // The coupon is not in the batch, so nothing is inserted for it; the item counts 1 and 0 decide
  // alone.
  cases.push_back({"items of a stored coupon: one stored, one not",
                   Records().add(item()).add(item()),
                   {{{0, true, 1, 1, "7"}, {0, true, 1, 1, "7"}}, {{0, true, 1}, {1, true, 0}}},
                   {D::kItemStored, D::kItemInserted},
                   0,
                   1});
  // The cancelled item is left out although its coupon is stored. A cancelled coupon is itself
  // inserted, but its item is not. The last two items have keys with 0 and 2 stored coupons, and
  // an item needs exactly one.
  cases.push_back({"left out: cancelled item, cancelled coupon, none, two open",
                   Records().add(item("S")).add(coupon("S")).add(item()).add(item()).add(item()),
                   {{{0, true, 1, 1, "7"},
                     {1, true, 0, 0, ""},
                     {1, true, 0, 0, ""},
                     {3, true, 0, 0, ""},
                     {4, true, 2, 2, "8"}},
                    {{0, true, 0}, {1, true, 0}, {2, true, 0}}},
                   {D::kItemCancelled, D::kCouponInserted, D::kItemCouponCancelled,
                    D::kItemCouponNotStored, D::kItemCouponStoredTwice},
                   1,
                   0});
  // Both records share key 0, yet the item is decided at its own place in the file, before the
  // coupon exists; the later insert does not change that.
  cases.push_back({"an item before its coupon",
                   Records().add(item()).add(coupon()),
                   {{{0, true, 0, 0, ""}, {0, true, 0, 0, ""}}, {{0, true, 0}}},
                   {D::kItemCouponNotStored, D::kCouponInserted},
                   1,
                   0});
  for (const Case& c : cases) {
    const BatchPlan plan = replay(c.records.batch, c.found);
    EXPECT_EQ(plan.decisions, c.decisions) << c.name;
    EXPECT_EQ(plan.coupons.size(), c.coupons_inserted) << c.name;
    EXPECT_EQ(plan.items.size(), c.items_inserted) << c.name;
    EXPECT_TRUE(plan.exact) << c.name;
  }
}

// The flag after the index says whether the key is stored in the form it was given. The same false
// is tried on a coupon already stored, where it does no harm, and on one to be inserted, where it
// clears exact.
TEST(BatchReplay, AKeyStoredInAnotherFormMakesTheBatchGoOneStatementAtATime) {
  Records records;
  records.add(coupon()).add(coupon());
  const BatchFound stored = {{{0, false, 1, 1, "7"}, {1, true, 0, 0, ""}}, {}};
  EXPECT_TRUE(replay(records.batch, stored).exact);  // only a key to insert matters
  const BatchFound inserted = {{{0, true, 1, 1, "7"}, {1, false, 0, 0, ""}}, {}};
  EXPECT_FALSE(replay(records.batch, inserted).exact);
}

TEST(BatchReplay, AnswersThatDoNotFitTheBatchAreRefused) {
  Records records;
  records.add(coupon()).add(item());
  // One coupon answer for two records.
  EXPECT_THROW(replay(records.batch, {{{0, true, 0, 0, ""}}, {}}), std::runtime_error);
  // Both records have their coupon answer, but the item has no item answer.
  EXPECT_THROW(replay(records.batch, {{{0, true, 0, 0, ""}, {0, true, 0, 0, ""}}, {}}),
               std::runtime_error);
}

}  // namespace
}  // namespace tarvelo::testing
