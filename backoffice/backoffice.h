// The back-office database: the one connection POSTGRES and the statements run on it. It only
// reads and inserts; every statement commits on its own (no transactions). Every operation on a
// closed connection opens it first with the server and password of the last conecta.
// Every failure is thrown as DatabaseError. Not thread-safe: one caller, one statement at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/connection_settings.h"
#include "mfd/records.h"

namespace tarvelo {

// What consulta_doc_aberto found: the row count and, when there is a row, the dcf_numero of the
// first one in its decimal text form.
struct DocAberto {
  long rows = 0;
  std::string dcf_numero;
};

// The keys of a batch's look-ups, viewing the texts of its records.
struct CouponKey {
  std::string_view numero;
  std::string_view serie;
};
struct ItemKey {
  std::string_view numero;  // the coupon's number and series
  std::string_view serie;
  std::string_view num_item;
};

// What the tables hold for one coupon key of a batch.
struct CouponFound {
  std::size_t same_as = 0;  // position of the batch's first key that the server holds equal
  bool keeps_form = true;   // the key stored is found by itself (no rounding, no cut)
  long rows = 0;            // as consulta_doc counts them
  long open_rows = 0;       // as consulta_doc_aberto counts them
  std::string open_key;     // dcf_numero of an open row, when there is one
};
// What the tables hold for one item key of a batch.
struct ItemFound {
  std::size_t same_as = 0;  // position of the batch's first item number the server holds equal
  bool keeps_form = true;
  long rows = 0;  // as consulta_cp_pro counts them under the coupon's one open row; else 0
};
struct BatchFound {
  std::vector<CouponFound> coupons;
  std::vector<ItemFound> items;
};

class BackOffice {
 public:
  explicit BackOffice(ConnectionSettings settings = {});
  ~BackOffice();
  BackOffice(const BackOffice&) = delete;
  BackOffice& operator=(const BackOffice&) = delete;

  // Stores server and password (a change closes an open connection), then connects unless open.
  // Returns whether the connection is open; a failed attempt throws instead.
  bool conecta(const std::string& server, const std::string& password);
  bool connected() const;

  void consulta_ult_cupom_serv();
  long consulta_doc(const std::string& cupom, const std::string& serie);
  void insere_cupom_doc(const Cupom& cupom, const std::string& empresa, const std::string& usuario);
  DocAberto consulta_doc_aberto(const std::string& coo_doc, const std::string& serie);
  long consulta_cp_pro(const std::string& chave, const std::string& num_item);
  void insere_item(const std::string& chave, const ItemCupom& item);

  // A batch's look-ups in one round trip, the answers in the keys' order. Numbers are checked
  // and bound as the operations above bind them.
  BatchFound consulta_lote(std::span<const CouponKey> coupons, std::span<const ItemKey> items);
  // In one round trip and one transaction: `coupons` as insere_cupom_doc inserts them, in their
  // order, then each of `items` under the key of the one open coupon of its coo_doc and serie,
  // unless that coupon has an item of its number already. Returns the items stored. When it
  // throws, nothing of it is stored.
  long insere_lote(std::span<const Cupom* const> coupons, const std::string& empresa,
                   const std::string& usuario, std::span<const ItemCupom* const> items);

  // The run lock (kRunLockKey): one try, true once this session holds it. Opens a closed
  // connection first, like every statement.
  bool try_run_lock();
  // Gives the lock back; when that cannot be done the session is closed, which frees it too.
  void release_run_lock() noexcept;
  // The server, port and database in force, for messages: "server HOST port N, database D".
  std::string where() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
