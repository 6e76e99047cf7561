// What a session knows of the back-office tables from the catalog: the columns' types, which the
// batch statements are built from at the session's first batch; the whole-number columns, which
// a number bound to them is fitted to; what an open coupon's dcf_cancelado defaults to;
// whether the coupon key's columns compare texts exactly; and whether commits wait for a standby.
// The questions go with the run's first contact (calls(), take()) or when first needed; the answers
// live as long as the session. Used inside backoffice/ only.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backoffice/batch_statements.h"
#include "backoffice/connection.h"
#include "backoffice/result.h"

namespace tarvelo {

// The back-office tables' names, as the catalog's statements take them.
const std::array<std::string, 2>& table_names();
// The columns' types in kColumnTypes's answer. Throws DatabaseError when a number in it is none.
ColumnTypes column_types_of(const Result& answer);

class SessionCatalog {
 public:
  using Columns = std::set<std::string, std::less<>>;

  // Forgets everything: the session it was of went.
  void reset();

  // The questions, for one round trip with other calls: the columns' types, the whole-number
  // columns, the cancelled default, whether the coupon keys compare exactly and whether commits
  // wait for a standby.
  std::array<Connection::Call, 5> calls() const;
  // Takes the answers to calls(), from results[first] on, kept for the first batch.
  void take(std::vector<Result>& results, std::size_t first);
  // Whether the answers were taken, or the batch statements built from them.
  bool knows() const { return batch_ || answers_; }
  // Whether the answers taken, not yet used, give q_look_up this text.
  bool gives_look_up(const std::string& text) const;
  // The columns' types, from the answers taken. Throws DatabaseError as column_types_of does.
  // REQUIRES: knows().
  const ColumnTypes& types();

  // The batch statements, once built.
  const BatchStatements* built() const { return batch_.get(); }
  // Builds them from the answers taken. REQUIRES: answers taken.
  void build(int server_version);

  // The whole-number columns, once known.
  const std::optional<Columns>& whole_number_columns() const { return whole_number_columns_; }
  // Takes kWholeNumberColumns's answer.
  void take_whole_number_columns(const Result& result);

  // Whether an open coupon's dcf_cancelado defaults to NULL, so that the look-ups find it open:
  // then its insert may name the column, as NULL, and a batch's coupons go in one statement,
  // whatever their flags. Known once the batch statements are built.
  bool open_coupons_default_null() const { return open_coupons_default_null_; }
  // Whether the session's commits wait for a standby (kCommitsWaitForStandby). Known once the
  // batch statements are built.
  bool commits_wait_for_standby() const { return commits_wait_for_standby_; }

 private:
  std::optional<Columns> whole_number_columns_;
  std::unique_ptr<BatchStatements> batch_;
  std::optional<std::array<Result, 5>> answers_;  // calls()' answers, until build()
  std::optional<ColumnTypes> types_;              // of the answers, once read
  bool open_coupons_default_null_ = false;
  bool commits_wait_for_standby_ = false;
};

}  // namespace tarvelo
