#pragma once
// The listener-based provider of the "users" collection: live lists of users
// by document ids (one listener per batch of ten ids, cached under the
// batch's key until the sign-out clean-up), the live record of one
// identity-service account, one-time look-ups by e-mail or phone, whole
// writes and the anonymising delete. Create with std::make_shared.
//
// Threads: snapshot callbacks are handled on networkQueue; the combined lists
// are delivered on networkScheduler. The caches and the account listener are
// guarded; safe from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/ArrayOfArraysCreator.h"
#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class TavrineDataReference;

using UserBatchCreator = ArrayOfArraysCreator<std::string, UserViewModel>;

class UserProvider : public BaseProvider<UserViewModel>, public std::enable_shared_from_this<UserProvider> {
 public:
  UserProvider(std::shared_ptr<const TavrineDataReference> reference,
               std::shared_ptr<platform::rx::DispatchQueue> networkQueue, platform::rx::SchedulerPtr networkScheduler,
               std::shared_ptr<UserBatchCreator> arrayOfArraysCreator);

  // The users with these document ids, batch by batch in ascending id order,
  // each batch oldest first; deleted users left out. Emits again whenever a
  // document changes; a listener error ends it with cannotDownloadUsers.
  // No ids: one empty list, then completion.
  platform::rx::Observable<std::vector<UserViewModel>> observeUsers(const std::vector<std::string>& ids);

  // The live record of the account (none when there is none or it is
  // deleted). The first call attaches the one listener and fixes its id until
  // cleanUpAfterSignOut(); a later subscriber gets the latest record at once.
  platform::rx::Observable<std::optional<UserViewModel>> observeUserByFirebaseUserId(const std::string& firebaseUserId);

  // By e-mail when one is given, else by phone number (stored form); none
  // for two empty texts. Values are compared as given.
  virtual platform::rx::Single<std::optional<UserViewModel>> findUser(const std::string& email,
                                                                      const std::string& phoneNumber);
  // The record an inviter wrote for this address or number before it had an
  // account (isInvitedPlaceholder), passing over the account's own record
  // that the same search finds.
  virtual platform::rx::Single<std::optional<UserViewModel>> findInvitedPlaceholder(const std::string& email,
                                                                                    const std::string& phoneNumber);
  // The account's own record that the search by address or number finds,
  // else the record an inviter wrote for it; never another account's.
  virtual platform::rx::Single<std::optional<UserViewModel>> findOwnOrInvitedRecord(const std::string& email,
                                                                                    const std::string& phoneNumber,
                                                                                    const std::string& firebaseUserId);

  // Replaces the whole document `user.id`; cannotCreateOrUpdateUser on failure.
  virtual platform::rx::Single<UserViewModel> writeNewUser(const UserViewModel& user);
  // The user's own writes (sign-up, profile): merged into the document, and
  // never the staff or test flags, which keep their stored values.
  virtual platform::rx::Single<UserViewModel> saveOwnRecord(const UserViewModel& user);
  platform::rx::Single<UserViewModel> save(const UserViewModel& user) override { return writeNewUser(user); }
  // Anonymises the document in place; succeeds with the user as given.
  platform::rx::Single<UserViewModel> deleteRecord(const UserViewModel& user) override;

  // Removes the account listener first, then every batch listener.
  void cleanUpAfterSignOut();

  const std::shared_ptr<const TavrineDataReference> reference;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<UserBatchCreator> arrayOfArraysCreator;

 private:
  // The first live record found by address or number that `accept` takes (any, when null);
  // one that `prefer` takes too comes before the others. Deleted records are passed over.
  platform::rx::Single<std::optional<UserViewModel>> findMatchingUser(
      const std::string& email, const std::string& phoneNumber, std::function<bool(const UserViewModel&)> accept,
      std::function<bool(const UserViewModel&)> prefer = {});
  platform::rx::Observable<std::vector<UserViewModel>> batchObservable(const std::vector<std::string>& batch);

  struct AccountFeed;
  std::shared_ptr<AccountFeed> accountFeed_;  // guarded by mutex_
};

// The id of a user document read as a record ("id" set to the document id).
UserViewModel userFromDocument(const std::string& documentId, platform::docdb::Map data);

// The merge write of saveOwnRecord; succeeds with the user once stored,
// cannotCreateOrUpdateUser otherwise.
platform::rx::Single<UserViewModel> writeOwnUserRecord(std::shared_ptr<const TavrineDataReference> reference,
                                                       const UserViewModel& user);

// The fields that anonymise a deleted account's user record (merged into it),
// stamped by the account itself; both provider generations write these.
platform::docdb::Map anonymisedUserFields(const std::string& userId);

// A record written for an invited person before they had an account.
inline bool isInvitedPlaceholder(const UserViewModel& user) { return user.firebaseUserId.empty() && !user.isDeleted; }

}  // namespace tavrine
