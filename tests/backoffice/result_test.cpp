// The numbers read from a server's answer: a text that is no whole number fails as the back
// office's own failure, naming it, not as a conversion error of the standard library.
#include "backoffice/result.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <limits>
#include <string>

#include "backoffice/database_error.h"

namespace tarvelo::testing {
namespace {

// An answer of one text column and one row holding `text`, as libpq hands one over.
Result answer_holding(const std::string& text) {
  PGresult* result = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
  PGresAttDesc column{};
  column.name = const_cast<char*>("n");
  column.typid = 25;  // text
  column.typlen = -1;
  column.atttypmod = -1;
  PQsetResultAttrs(result, 1, &column);
  PQsetvalue(result, 0, 0, const_cast<char*>(text.c_str()), static_cast<int>(text.size()));
  return Result(result);
}

TEST(ResultNumber, WholeNumbersOnly) {
  const struct {
    std::string text;
    std::string read;  // the number, or the message of the failure
  } cases[] = {
      {"0", "0"},
      {"12", "12"},
      {"-3", "-3"},
      // The largest a long holds: 64 bits on Linux, 32 on Windows.
      {std::to_string(std::numeric_limits<long>::max()),
       std::to_string(std::numeric_limits<long>::max())},
      {"12x", "the server gave \"12x\" where a number belongs"},
      {"", "the server gave \"\" where a number belongs"},
      {" 1", "the server gave \" 1\" where a number belongs"},
      {"1.5", "the server gave \"1.5\" where a number belongs"},
      {"99999999999999999999", "the server gave \"99999999999999999999\" where a number belongs"},
  };
  for (const auto& c : cases) {
    const Result result = answer_holding(c.text);
    std::string read;
    try {
      read = std::to_string(result.number(0, 0));
    } catch (const DatabaseError& error) {
      read = error.what();
    }
    EXPECT_EQ(read, c.read) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tarvelo::testing
