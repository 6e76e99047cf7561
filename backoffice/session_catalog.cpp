#include "backoffice/session_catalog.h"

#include <algorithm>
#include <span>

#include "backoffice/database_error.h"
#include "backoffice/statements.h"

namespace tarvelo {
namespace {

SessionCatalog::Columns columns_of(const Result& result) {
  SessionCatalog::Columns columns;
  for (int row = 0; row < result.rows(); ++row) columns.emplace(result.text(row, 0));
  return columns;
}

}  // namespace

const std::array<std::string, 2>& table_names() {
  static const std::array<std::string, 2> names{"sys_cupom_doc", "sys_cupom_pro"};
  return names;
}

ColumnTypes column_types_of(const Result& answer) {
  ColumnTypes types;
  for (int row = 0; row < answer.rows(); ++row) {
    types[answer.text(row, 0)] =
        column_type_of(answer.text(row, 1), answer.text(row, 2), answer.text(row, 3),
                       answer.text(row, 4), answer.text(row, 5), answer.text(row, 6));
  }
  return types;
}

void SessionCatalog::reset() {
  whole_number_columns_.reset();
  batch_.reset();
  answers_.reset();
  types_.reset();
  open_coupons_default_null_ = false;
  commits_wait_for_standby_ = false;
}

std::array<Connection::Call, 5> SessionCatalog::calls() const {
  return {Connection::Call{kColumnTypes, table_names()}, Connection::Call{kWholeNumberColumns, {}},
          Connection::Call{kCancelledDefault, std::span(table_names()).first(1)},
          Connection::Call{kKeysExactlyCompared, std::span(table_names()).first(1)},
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
    return look_up_text(column_types_of((*answers_)[0])) == text;
  } catch (const DatabaseError&) {
    return false;  // a column missing, which the first batch then tells
  }
}

const ColumnTypes& SessionCatalog::types() {
  if (!types_) types_ = column_types_of((*answers_)[0]);
  return *types_;
}

void SessionCatalog::build(int server_version) {
  const ColumnTypes& columns = types();
  const std::array<Result, 5> answers = std::move(*answers_);
  answers_.reset();
  batch_ = std::make_unique<BatchStatements>(columns, server_version, answers[3].text(0, 0) == "t");
  if (!whole_number_columns_) whole_number_columns_ = columns_of(answers[1]);
  open_coupons_default_null_ = stores_null(answers[2].text(0, 0));
  commits_wait_for_standby_ = answers[4].text(0, 0) == "t";
}

void SessionCatalog::take_whole_number_columns(const Result& result) {
  whole_number_columns_ = columns_of(result);
}

}  // namespace tarvelo
