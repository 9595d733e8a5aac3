#pragma once
// The record provider of users on the generic provider: users by batches of
// record ids (cache first, then the server's changes), single look-ups by
// identity-service id or by e-mail or phone, and the anonymising delete.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no
// state of its own beyond the batch maker.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/ArrayOfArraysCreator.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/users/UserViewModel.h"

namespace tavrine {

class UserProvider2 : public BaseProvider2<UserDbModel, UserViewModel> {
 public:
  using BatchCreator = ArrayOfArraysCreator<std::string, UserViewModel>;

  UserProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                std::shared_ptr<BatchCreator> arrayOfArraysCreator = nullptr);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  std::optional<UserDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const UserViewModel& viewModel) const override;

  // The users of `params.batchOfUserIds` in batches of ten (ascending ids),
  // joined in batch order. Empty parameters never emit; no ids end at once.
  platform::rx::Observable<ViewModels> observeUsers(const DbQueryParams& params, bool forceRefresh);
  // As observeUsers, read again after every write through this provider.
  platform::rx::Observable<ViewModels> entityStreamByParams(const DbQueryParams& params);

  // The live (not deleted) user of the account, none when there is none;
  // cannotReadUser on a database error.
  virtual platform::rx::Single<std::optional<UserViewModel>> fetchUser(const std::string& firebaseUserId);
  // By e-mail when given, else by phone; none for two empty texts;
  // errorWhileDownloadingData on a database error.
  virtual platform::rx::Single<std::optional<UserViewModel>> findUser(const std::string& email,
                                                                      const std::string& phoneNumber);
  // As findUser, but only the record an inviter wrote for this address or
  // number before it had an account (isInvitedPlaceholder).
  virtual platform::rx::Single<std::optional<UserViewModel>> findInvitedPlaceholder(const std::string& email,
                                                                                    const std::string& phoneNumber);
  // The merge write of UserProvider::saveOwnRecord, awaited; then the
  // provider's streams read again.
  virtual platform::rx::Single<UserViewModel> saveOwnRecord(const UserViewModel& user);
  // Anonymises the document without waiting; succeeds with the user as given.
  platform::rx::Single<UserViewModel> deleteUser(const UserViewModel& user);

  const std::shared_ptr<BatchCreator> arrayOfArraysCreator;

 private:
  std::vector<DbQueryParams> batchParams(const DbQueryParams& params) const;
  platform::rx::Observable<ViewModels> joined(std::vector<platform::rx::Observable<ViewModels>> batches);
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<UserDbModel, UserViewModel>;

}  // namespace tavrine
