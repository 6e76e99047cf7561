#include "backoffice/result.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace tarvelo {

Result::Result(pg_result* result) : result_(result) {}

void Result::Clear::operator()(pg_result* result) const { PQclear(result); }

long Result::rows() const { return result_ ? PQntuples(result_.get()) : 0; }

long Result::affected() const {
  return result_ ? std::strtol(PQcmdTuples(result_.get()), nullptr, 10) : 0;
}

std::string Result::text(int row, int column) const {
  return PQgetvalue(result_.get(), row, column);
}

}  // namespace tarvelo
