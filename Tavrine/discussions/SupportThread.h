#pragma once
// Support threads between a user and the service's staff: the record at
// threads/{id} (twelve keys, reading never fails), the value the screens
// hold, and the provider that listens to the threads a user may see (staff:
// every thread; others: their own), writes and deletes them and records the
// last message each side has seen. One listener and one replaying stream per
// user until the sign-out clean-up; a listener error ends that user's stream
// with cannotDownloadThreads. Create with std::make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Status.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

class TavrineDataReference;
struct ThreadViewModel;

struct ThreadDbModel {
  std::string id;
  std::string subject;
  std::string lastMessageId;
  std::string lastMessage;
  platform::docdb::Timestamp lastMessageDate;
  std::string idSeenByCreator;
  std::string idSeendByKelm;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static ThreadDbModel initFromDictionary(const platform::docdb::Map& map);
  ThreadViewModel toViewModel() const;
  friend bool operator==(const ThreadDbModel&, const ThreadDbModel&) = default;
};

struct ThreadViewModel {
  std::string id;
  std::string subject;
  std::string lastMessageId;
  std::string lastMessage;
  platform::docdb::Timestamp lastMessageDate;
  std::optional<UserViewModel> createdByUser;
  std::string messageIdSeenByCreator;
  std::string messageIdSeendByKelm;
  bool isSeenByUser = false;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  ThreadDbModel toDbModel() const;
  static ThreadViewModel makeEmpty() { return {}; }
  bool isEmpty() const { return id.empty(); }
  // Copies: with the creator and the signed-in user's read state; read to the
  // last message by the creator or by the staff.
  ThreadViewModel withCreator(const UserViewModel& user, bool isSeen) const;
  ThreadViewModel markedSeenByCreator() const;
  ThreadViewModel markedSeenByKelm() const;
  friend bool operator==(const ThreadViewModel&, const ThreadViewModel&) = default;
};

class ThreadProvider : public BaseProvider<ThreadViewModel>, public std::enable_shared_from_this<ThreadProvider> {
 public:
  ThreadProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                 std::shared_ptr<const TavrineDataReference> reference)
      : BaseProvider(std::move(networkQueue)), reference(std::move(reference)) {}

  // The threads the user may see, without deleted ones, newest change first.
  platform::rx::Observable<std::vector<ThreadViewModel>> observeThreads(const UserViewModel& user);
  platform::rx::Observable<std::vector<ThreadViewModel>> observeCollection(const std::string& key,
                                                                          const ThreadViewModel& selector) override;
  // The whole document, without merging.
  platform::rx::Single<ThreadViewModel> save(const ThreadViewModel& thread) override;
  // The document only; its messages stay.
  platform::rx::Single<ThreadViewModel> deleteRecord(const ThreadViewModel& thread) override;
  // Merges only "idSeenByCreator" / "idSeendByKelm" as the copy carries it.
  platform::rx::Single<ThreadViewModel> markSeenByCreator(const ThreadViewModel& thread);
  platform::rx::Single<ThreadViewModel> markSeenByKelm(const ThreadViewModel& thread);

  // The threads of one snapshot, oldest creation first; a failed listener: none.
  static std::optional<std::vector<ThreadViewModel>> handleThreadsSnapshot(const platform::docdb::QuerySnapshot& snapshot,
                                                                           const platform::docdb::Status& status);

  const std::shared_ptr<const TavrineDataReference> reference;

 private:
  platform::rx::Single<ThreadViewModel> write(const ThreadViewModel& thread, platform::docdb::Map data, bool merge,
                                              bool deletion);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ThreadViewModel> {
  std::size_t operator()(const tavrine::ThreadViewModel& thread) const;
};
