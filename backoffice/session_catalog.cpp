#include "backoffice/session_catalog.h"

#include <algorithm>
#include <span>

#include "backoffice/database_error.h"
#include "backoffice/statements.h"

namespace tarvelo {
namespace {

// The tables' names, as the catalog statements take them.
const std::array<std::string, 2> kTables{"sys_cupom_doc", "sys_cupom_pro"};

// The columns' types in kColumnTypes's answer.
ColumnTypes types_of(const Result& result) {
  ColumnTypes types;
  for (int row = 0; row < result.rows(); ++row) {
    types[result.text(row, 0)] =
        column_type_of(result.text(row, 1), result.text(row, 2), result.text(row, 3),
                       result.text(row, 4), result.text(row, 5), result.text(row, 6));
  }
  return types;
}

SessionCatalog::Columns columns_of(const Result& result) {
  SessionCatalog::Columns columns;
  for (int row = 0; row < result.rows(); ++row) columns.emplace(result.text(row, 0));
  return columns;
}

}  // namespace

void SessionCatalog::reset() {
  whole_number_columns_.reset();
  batch_.reset();
  answers_.reset();
  open_coupons_default_null_ = false;
  commits_wait_for_standby_ = false;
}

std::array<Connection::Call, 5> SessionCatalog::calls() const {
  return {Connection::Call{kColumnTypes, kTables}, Connection::Call{kWholeNumberColumns, {}},
          Connection::Call{kCancelledDefault, std::span(kTables).first(1)},
          Connection::Call{kKeysExactlyCompared, std::span(kTables).first(1)},
          Connection::Call{kCommitsWaitForStandby, {}}};
}

void SessionCatalog::take(std::vector<Result>& results, std::size_t first) {
  answers_.emplace();
  std::move(results.begin() + static_cast<long>(first),
            results.begin() + static_cast<long>(first + answers_->size()), answers_->begin());
}

bool SessionCatalog::gives_look_up(const std::string& text) const {
  if (!answers_) return false;
  try {
    return look_up_text(types_of((*answers_)[0])) == text;
  } catch (const DatabaseError&) {
    return false;  // a column missing, which the first batch then tells
  }
}

void SessionCatalog::build(int server_version) {
  const std::array<Result, 5> answers = std::move(*answers_);
  answers_.reset();
  batch_ = std::make_unique<BatchStatements>(types_of(answers[0]), server_version,
                                             answers[3].text(0, 0) == "t");
  if (!whole_number_columns_) whole_number_columns_ = columns_of(answers[1]);
  open_coupons_default_null_ = stores_null(answers[2].text(0, 0));
  commits_wait_for_standby_ = answers[4].text(0, 0) == "t";
}

void SessionCatalog::take_whole_number_columns(const Result& result) {
  whole_number_columns_ = columns_of(result);
}

}  // namespace tarvelo
