/*
 * Builds user records as plain values: each function fills or copies a UserViewModel, stamps it
 * with the time it was handed and returns it, leaving its arguments untouched and saving nothing.
 */
#include "Tavrine/modules/auth/AccountRecords.h"

#include "Tavrine/shared/BlankText.h"

namespace tavrine {

UserViewModel newAccountRecord(const std::string& id, const std::string& firebaseUserId, platform::docdb::Timestamp now) {
  UserViewModel user;
  user.id = id;
  user.firebaseUserId = firebaseUserId;
  user.tosAcceptDate = now;
  user.modifiedDate = now;
  user.creationDate = now;
  user.createdBy = id;
  user.modifiedBy = id;
  return user;
}

UserViewModel adoptedPlaceholder(const UserViewModel& placeholder, const std::string& firebaseUserId,
                                 const UserViewModel& from, platform::docdb::Timestamp now) {
  UserViewModel user = placeholder;
  user.firebaseUserId = firebaseUserId;
  // The pairs hold pointers, so a write through `target` lands in the copy `user`. With a blank
  // from.lastName and from.firstName "Ada", only the first name changes.
  for (auto [target, source] : {std::pair{&user.firstName, &from.firstName}, std::pair{&user.lastName, &from.lastName},
                                std::pair{&user.email, &from.email}, std::pair{&user.phoneNumber, &from.phoneNumber}}) {
    if (!isBlank(*source)) *target = *source;
  }
  if (from.tosAcceptDate) user.tosAcceptDate = from.tosAcceptDate;
  user.isAnonymous = false;
  user.isDeleted = false;
  user.modifiedDate = now;
  // `user.id` is still the placeholder's id here, not that of `from`: the adopted record keeps its
  // identity.
  user.modifiedBy = user.id;
  return user;
}

UserViewModel retiredRecord(const UserViewModel& own, platform::docdb::Timestamp now) {
  UserViewModel user = own;
  // Only the binding goes; names, address and creation data stay as copied.
  user.firebaseUserId.clear();
  user.isDeleted = true;
  user.modifiedDate = now;
  user.modifiedBy = own.id;
  return user;
}

}  // namespace tavrine
