#pragma once
// What locking a key for a paid order needs of the order: the project, the
// confirmation code, the buyer, the key snapshots and every job's key,
// language and plural form. The orders subsystem builds it from its order.

#include <string>
#include <vector>

#include "Tavrine/translations/keys/KeySnapshot.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

struct OrderKeyLockJob {
  std::string keyId;
  std::string localeId;
  PluralForm pluralForm = PluralForm::other;
  friend bool operator==(const OrderKeyLockJob&, const OrderKeyLockJob&) = default;
};

struct OrderKeyLock {
  std::string projectId;
  std::string confirmationCode;
  std::string createdBy;
  std::vector<KeySnapshot> keySnapshots;
  std::vector<OrderKeyLockJob> jobs;
};

}  // namespace tavrine
