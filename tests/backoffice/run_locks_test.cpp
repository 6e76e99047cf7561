// The run's locks: one try takes them all or none, beside any other run's locks but those of a
// series they share and the older copies' exclusive run lock; the first contact tries them in
// the same round trip as its statement, and takes none when that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/backoffice/helpers.h"

namespace tarvelo::testing {
namespace {

// The advisory locks held in the database, each as its keys, its mode and its session.
std::set<std::string> advisory_locks(const TestDatabase& db) {
  std::set<std::string> locks;
  for (const Row& row :
       db.query("SELECT classid || ' ' || objid || ' ' || objsubid || ' ' || mode || ' ' || pid "
                "FROM pg_locks "
                "WHERE locktype = 'advisory' AND granted AND database = "
                "(SELECT oid FROM pg_database WHERE datname = current_database())")) {
    locks.insert(row[0].value_or("NULL"));
  }
  return locks;
}

std::set<std::string> minus(const std::set<std::string>& all, const std::set<std::string>& some) {
  std::set<std::string> rest;
  std::set_difference(all.begin(), all.end(), some.begin(), some.end(),
                      std::inserter(rest, rest.end()));
  return rest;
}

TEST(RunLocks, AllOrNoneBesideOtherRunsUnlessTheyShareASeries) {
  TestDatabase db;
  const struct {
    std::string name;
    std::function<bool(BackOffice& other)> hold;  // what another session holds
    std::set<std::string> series;
    bool taken;
    std::size_t locks;  // this session's, once taken
  } cases[] = {
      {"nothing held", [](BackOffice&) { return true; }, {"A", "B"}, true, 3},
      {"another run of other series",
       [](BackOffice& other) {
         return other.locks().try_run_locks({"C", "D"});
       },
       {"A", "B"},
       true,
       3},
      {"another run without records",
       [](BackOffice& other) { return other.locks().try_run_locks({}); },
       {"A"},
       true,
       2},
      {"another run of one of them",
       [](BackOffice& other) { return other.locks().try_run_locks({"B"}); },
       {"A", "B"},
       false,
       0},
      {"the same series, blanks around it",
       [](BackOffice& other) { return other.locks().try_run_locks({" A\t "}); },
       {"A"},
       false,
       0},
      {"an older copy's run",
       [](BackOffice& other) { return other.locks().try_run_lock(); },
       {"A"},
       false,
       0},
      {"an older copy's run, no series to lock",
       [](BackOffice& other) { return other.locks().try_run_lock(); },
       {},
       false,
       0},
      {"two series of one key", [](BackOffice&) { return true; }, {"A", " A"}, true, 2},
  };
  for (const auto& c : cases) {
    BackOffice other(db.settings());
    ASSERT_TRUE(other.conecta(db.server().host, db.server().password)) << c.name;
    ASSERT_TRUE(c.hold(other)) << c.name;
    const std::set<std::string> before = advisory_locks(db);
    BackOffice back_office(db.settings());
    back_office.conecta(db.server().host, db.server().password);
    EXPECT_EQ(back_office.locks().try_run_locks(c.series), c.taken) << c.name;
    EXPECT_EQ(minus(advisory_locks(db), before).size(), c.locks) << c.name;
    back_office.locks().release_run_locks();
    EXPECT_EQ(advisory_locks(db), before) << c.name;
    // Taken once the other session lets go.
    other.locks().release_run_locks();
    other.locks().release_run_lock();
    EXPECT_TRUE(back_office.locks().try_run_locks(c.series)) << c.name;
  }
}

TEST(RunLocks, FirstContactTriesThemWithItsStatement) {
  TestDatabase db;
  BackOffice other(db.settings());
  other.conecta(db.server().host, db.server().password);
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  EXPECT_TRUE(back_office.first_contact({"A"}).locks_held);
  EXPECT_FALSE(other.first_contact({"A"}).locks_held);
  EXPECT_TRUE(other.first_contact({"B"}).locks_held);
  EXPECT_EQ(advisory_locks(db).size(), 4u);  // the run lock shared twice, and two series
  back_office.locks().release_run_locks();
  other.locks().release_run_locks();
  EXPECT_TRUE(advisory_locks(db).empty());
}

// Without the table the first statement fails, and nothing is locked.
TEST(RunLocks, FirstContactThatFailsTakesNone) {
  TestDatabase db(shared_server(), "template1");
  BackOffice back_office(db.settings());
  back_office.conecta(db.server().host, db.server().password);
  EXPECT_EQ(failure_of([&] { back_office.first_contact({"A"}); }),
            "relation \"sys_cupom_doc\" does not exist");
  EXPECT_TRUE(back_office.connected());
  EXPECT_TRUE(advisory_locks(db).empty());
}

}  // namespace
}  // namespace tarvelo::testing
