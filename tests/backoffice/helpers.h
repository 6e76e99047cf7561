// What the back-office tests share: coupons and items as the decoder gives them, and the
// message of a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backoffice/backoffice.h"
#include "backoffice/database_error.h"
#include "mfd/records.h"
#include "tests/support/environment.h"
#include "tests/support/test_server.h"

namespace tarvelo::testing {

inline Cupom make_cupom(std::string numero, std::string serie = "ECF-IF 000123",
                        std::string ind_canc = "") {
  Cupom cupom;
  cupom.serie = std::move(serie);
  cupom.cupom = std::move(numero);
  cupom.data = "2024-03-15";
  cupom.subtotal = "00000000001284";
  cupom.desc = "0000000000.50";
  cupom.liquido = "0000000012.34";
  cupom.IndCanc = std::move(ind_canc);
  return cupom;
}

inline ItemCupom make_item(std::string num_item, std::string cod_produto = "07891234567890") {
  ItemCupom item;
  item.serie = "ECF-IF 000123";
  item.coo_doc = "000123";
  item.num_item = std::move(num_item);
  item.cod_produto = std::move(cod_produto);
  item.quantidade = "0001.500";
  item.TotalLiquido = "000000003.75";
  item.Aliq = "T1800";
  item.cancelado = "N";
  return item;
}

// The message of the DatabaseError that `operation` throws; "(none)" when it succeeds.
inline std::string failure_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return "(none)";
}

// A coupon (number 300 unless given) and an item of the helpers above with one field changed.
inline Cupom cupom_with(std::string Cupom::*field, std::string value, std::string ind_canc = "",
                        std::string numero = "300") {
  Cupom cupom = make_cupom(std::move(numero), "ECF-IF 000123", std::move(ind_canc));
  cupom.*field = std::move(value);
  return cupom;
}
// Each case's item its own number, lest an insert leave it out as stored already, not looking
// at its values.
inline ItemCupom item_with(std::string num_item, std::string ItemCupom::*field, std::string value) {
  ItemCupom item = make_item(std::move(num_item));
  item.*field = std::move(value);
  return item;
}

// Expects `found`, what look_up_batch found for `coupons` and `items`, to be what the
// one-statement look-ups find for each key.
inline void expect_found_one_by_one(BackOffice& back_office, const std::vector<CouponKey>& coupons,
                                    const std::vector<ItemKey>& items, const BatchFound& found) {
  ASSERT_EQ(found.coupons.size(), coupons.size());
  ASSERT_EQ(found.items.size(), items.size());
  for (std::size_t i = 0; i < coupons.size(); ++i) {
    const std::string numero(coupons[i].number);
    const std::string serie(coupons[i].series);
    const std::string key = numero + "/'" + serie + "'";
    const OpenCoupons open = back_office.rows().consulta_doc_aberto(numero, serie);
    EXPECT_EQ(found.coupons[i].rows, back_office.rows().consulta_doc(numero, serie)) << key;
    EXPECT_EQ(found.coupons[i].open_rows, open.rows) << key;
    if (open.rows == 1) {
      EXPECT_EQ(found.coupons[i].open_key, open.dcf_numero) << key;
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const OpenCoupons open = back_office.rows().consulta_doc_aberto(std::string(items[i].number),
                                                                    std::string(items[i].series));
    const long rows = open.rows == 1 ? back_office.rows().consulta_cp_pro(
                                           open.dcf_numero, std::string(items[i].item))
                                     : 0;
    EXPECT_EQ(found.items[i].rows, rows) << i;
  }
}

// The process id of the newest session on `db` whose last statement was
// consulta_ult_cupom_serv's: the session of the code under test, once it has run that.
inline std::string session_of(const TestDatabase& db) {
  return db.scalar(
      "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
      "AND query = 'SELECT * FROM sys_cupom_doc ORDER BY dcf_numero DESC LIMIT 1' "
      "ORDER BY backend_start DESC LIMIT 1");
}

// An environment variable of this process set (or, for nullopt, removed) while the object
// lives, for libpq to read at a log-in; the value before comes back with its end.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* before = std::getenv(name_.c_str())) before_ = before;
    set(value);
  }
  ~ScopedEnvironment() { set(before_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void set(const std::optional<std::string>& value) const { set_environment(name_, value); }

  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace tarvelo::testing
