// The statements of a batched run and of a dry run: a batch's look-ups in one round trip, its
// inserts in one round trip and one transaction, the checks of its values, and the same in
// halves, sent to be answered later through the ledger (ledger.h), so that a batch's statements
// can be on their way while the answers of those before are. The statements are built from the
// catalog at the session's first batch (batch_statements.h); every value travels in an array, bound
// and checked as the one-row statements bind it (row_statements.h). A closed session is opened
// first. Views the back office's session; lives no longer than it.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backoffice/batch_keys.h"
#include "backoffice/ledger.h"
#include "mfd/records.h"

namespace tarvelo {

class Session;

class Batches {
 public:
  explicit Batches(Session& session) : session_(session) {}
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;

  // A batch's look-ups in one round trip, the answers in the keys' order.
  BatchFound look_up_batch(std::span<const CouponKey> coupons, std::span<const ItemKey> items);
  // Throws what look_up_batch throws for an item of this number when the number is refused
  // before anything is sent; sends nothing but, once a session, what it needs to know of the
  // columns.
  void check_item_number(std::string_view num_item);
  // In one round trip and one transaction: `coupons` as insere_cupom_doc inserts them, in their
  // order, then each of `items` under the coupon key `open_keys` gives it (the dcf_numero of its
  // coupon's one open row) or, where `open_keys` gives none (it is empty or shorter, or the key
  // is empty), under the key of the one open coupon of its coo_doc and serie; unless that
  // coupon has an item of its number already. Returns the items inserted. When it throws,
  // nothing of it is committed.
  long insert_batch(std::span<const Cupom* const> coupons, const std::string& company_code,
                    const std::string& user_code, std::span<const ItemCupom* const> items,
                    std::span<const std::string_view> open_keys = {});
  // Whether insert_batch would take every value of the same batch, foreseen without storing,
  // locking or taking a sequence value, with rights to read only: the values are checked and
  // bound as there, and the server makes each what its column would store, in one round trip.
  // Throws, for the first value refused in the order of the one-row inserts (coupons, then
  // items), what insere_cupom_doc or insere_item would throw for it. It asks
  // nothing of the tables: the values of every record are checked, also of an item that
  // insert_batch would leave out, its coupon missing or its number stored already.
  void check_batch(std::span<const Cupom* const> coupons, const std::string& company_code,
                   const std::string& user_code, std::span<const ItemCupom* const> items);

  // look_up_batch and insert_batch in halves, so that a batch's statements can be on their way
  // while the answers of those before are: each send_ queues its statements behind those sent
  // before (the server runs them in that order), as a transaction of their own, and gives the
  // id under which the ledger (ledger.h) keeps it and gives its answer, or the failure the
  // whole operation throws. A refused one leaves those after it to run.
  //
  // A look-up whose key is refused before anything is sent goes to the ledger refused.
  LookUpId send_look_up(std::span<const CouponKey> coupons, std::span<const ItemKey> items);
  // An insert is built first, its values bound and checked, copied, for the session it was
  // built in, so that it can be built while the server works, then sent.
  class PreparedInsert {
   public:
    PreparedInsert();
    PreparedInsert(PreparedInsert&&) noexcept;
    PreparedInsert& operator=(PreparedInsert&&) noexcept;
    ~PreparedInsert();

   private:
    friend class Batches;
    struct Parts;
    std::unique_ptr<Parts> parts_;
  };
  // Throws what insert_batch throws before anything is sent; sends nothing.
  PreparedInsert prepare_insert(std::span<const Cupom* const> coupons,
                                const std::string& company_code, const std::string& user_code,
                                std::span<const ItemCupom* const> items,
                                std::span<const std::string_view> open_keys = {});
  // One sent `after` an insert, which must be the last one sent, inserts nothing unless that one
  // was committed: it can go before that one's answer is in, and is refused with it. REQUIRES for
  // that: chains_inserts(). Throws what sending throws (a lost link), nothing sent.
  InsertId send_insert(PreparedInsert insert, std::optional<InsertId> after = std::nullopt);
  // Whether an insert may be sent after the one before: only a session known to be the
  // program's own keeps from one transaction for the next what that needs. Asks nothing.
  bool chains_inserts() const;

 private:
  Session& session_;
};

}  // namespace tarvelo
