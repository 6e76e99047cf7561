// What the run asks of the back office's catalog: how the tables compare their keys, which
// tells the batched run when a look-up's answer can be corrected for the inserts sent after it,
// and whether they rewrite inserts, which a dry run cannot foresee. Each is asked of the catalog
// once a session (with the batch statements' questions, at the first contact or the first
// batch); a closed session is opened first. Views the back office's session; lives no longer
// than it.
#pragma once

namespace tarvelo {

class Session;

class Catalog {
 public:
  explicit Catalog(Session& session) : session_(session) {}
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // Whether the tables have triggers or rules on insert (kInsertsRewritten), which may keep or
  // change rows otherwise than they are inserted: what a dry run cannot foresee. Asked anew.
  bool inserts_rewritten();
  // Whether the item number column is compared as a number, so that item numbers of equal value
  // (as canonical texts) are one.
  bool items_compared_as_numbers();
  // Whether two coupon keys are equal exactly when the compared texts of their look-ups are, so
  // that they tell the coupons of different batches apart as the server does.
  bool coupon_keys_compared_as_texts();
  // Whether the session's commits wait for a standby to have their record, each taking the
  // link to it: then fewer, larger transactions are worth more than small ones.
  bool commits_wait_for_standby();

 private:
  Session& session_;
};

}  // namespace tarvelo
