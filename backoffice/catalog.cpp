#include "backoffice/catalog.h"

#include "backoffice/session.h"
#include "backoffice/statements.h"

namespace tarvelo {

bool Catalog::inserts_rewritten() { return session_.run(kInsertsRewritten).text(0, 0) == "t"; }

bool Catalog::items_compared_as_numbers() {
  return session_.batch_statements().items_compared_as_numbers();
}

bool Catalog::commits_wait_for_standby() {
  session_.batch_statements();  // the catalog's answers taken
  return session_.catalog().commits_wait_for_standby();
}

bool Catalog::coupon_keys_compared_as_texts() {
  return session_.batch_statements().coupon_keys_compared_as_texts();
}

}  // namespace tarvelo
