// What every way of running a line pass shares: where it reports (the host and the counts), the
// parts of the back office that the ways of running use, the company and user of its inserts,
// and how a record is logged, counted and stepped past. Lives as long as the run's line pass;
// the host, the back office and the counts must outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "backoffice/backoffice.h"
#include "sync/batch.h"
#include "sync/host.h"
#include "sync/record_rules.h"
#include "sync/run_counts.h"

namespace tarvelo {

class LinePass {
 public:
  LinePass(SyncHost& host, BackOffice& back_office, std::string company_code, std::string user_code,
           RunCounts* counts)
      : host_(host),
        rows_(back_office.rows()),
        batches_(back_office.batches()),
        ledger_(back_office.ledger()),
        catalog_(back_office.catalog()),
        company_code_(std::move(company_code)),
        user_code_(std::move(user_code)),
        counts_(counts) {}

  // The statements of the run one at a time, those of batches and what of them is on its way,
  // and the catalog's answers.
  RowStatements& rows() { return rows_; }
  Batches& batches() { return batches_; }
  Ledger& ledger() { return ledger_; }
  Catalog& catalog() { return catalog_; }
  const std::string& company_code() const { return company_code_; }
  const std::string& user_code() const { return user_code_; }
  // The run's counts, or null for a front end that keeps none.
  RunCounts* counts() { return counts_; }

  // A record's log line; an item's product code becomes the last one.
  void log(const Cupom& cupom);
  void log(const ItemCupom& item);
  void log(const Batch& batch, const Batch::Line& line);
  // What a record came to.
  void count(Decision decision);
  // The progress moves on a line, and pending messages are handled (where a signal may end the
  // run).
  void line_done();

  // The log lines, counts and progress of the batch's lines before its record number `end`, as
  // `decisions` decided them.
  void show(const Batch& batch, std::span<const Decision> decisions, std::size_t end);
  // A whole batch committed, with its decisions.
  struct Committed {
    const Batch& batch;
    std::span<const Decision> decisions;
  };
  // The same as show for whole batches committed, in order: every record of them is counted
  // and every line stepped before a refused log or an interruption ends the run, so that what
  // the run tells of itself is what the tables gained; a refused log's message then says what
  // was committed. `also_committed`, when given, is asked once before either ends the run for
  // the batches that an insert on its way committed besides: they are shown as these are.
  void show_committed(std::span<const Committed> batches,
                      const std::function<std::vector<Committed>()>& also_committed = {});

  std::int64_t lines() const { return lines_; }
  std::int64_t inserted() const { return inserted_; }  // coupons
  const std::string& last_product_code() const { return last_product_code_; }

 private:
  SyncHost& host_;
  RowStatements& rows_;
  Batches& batches_;
  Ledger& ledger_;
  Catalog& catalog_;
  const std::string company_code_;
  const std::string user_code_;
  RunCounts* counts_;
  std::int64_t lines_ = 0;
  std::int64_t inserted_ = 0;
  std::string last_product_code_;
};

}  // namespace tarvelo
