/*
 * Hands out a libpq result's counts and cells from the text libpq holds, copying or parsing each
 * cell, and frees the result when its owner goes.
 */
#include "backoffice/result.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "backoffice/database_error.h"

namespace tarvelo {

Result::Result(pg_result* result) : result_(result) {}

void Result::Clear::operator()(pg_result* result) const { PQclear(result); }

// An empty Result counts as 0 rows, so a loop bounded by this never reaches text() or number(),
// which pass the pointer on unchecked.
long Result::rows() const { return result_ ? PQntuples(result_.get()) : 0; }

long Result::affected() const {
  return result_ ? std::strtol(PQcmdTuples(result_.get()), nullptr, 10) : 0;
}

std::string Result::text(int row, int column) const {
  return PQgetvalue(result_.get(), row, column);
}

long Result::number(int row, int column) const {
  const char* text = PQgetvalue(result_.get(), row, column);
  const char* end = text + std::strlen(text);
  long number = 0;
  const auto [stop, error] = std::from_chars(text, end, number);
  // The whole cell must be consumed: "12.5" stops at the point and throws, as do a NULL's empty
  // text and a value too large for long.
  if (error != std::errc() || stop != end) {
    throw DatabaseError("the server gave \"" + std::string(text) + "\" where a number belongs");
  }
  return number;
}

}  // namespace tarvelo
