#pragma once
// The program's one database, configured (10 GB persistent cache, SSL on)
// before anything takes a reference from it, and a reference object per
// top-level collection with the path builders below it. Nothing here reads
// or writes a document. Built once at start-up; read from any thread.
//
// Ids are single path segments: the database stores a "/" inside an id
// escaped, never as a deeper path, and refuses an empty id (DocdbError).

#include <memory>
#include <string>

#include "Tavrine/data/SubCollection.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/WriteBatch.h"

namespace platform::docdb {
class Database;
}

namespace tavrine {

class TavrineDataReference {
 public:
  virtual ~TavrineDataReference() = default;
  virtual const platform::docdb::CollectionReference& mainCollection() const = 0;
  // C/id
  virtual platform::docdb::DocumentReference document(const std::string& id) const = 0;
  // C/parentId/sub
  virtual platform::docdb::CollectionReference subCollection(SubCollection sub, const std::string& parentId) const = 0;
  // C/parentId/sub/id
  virtual platform::docdb::DocumentReference subDocument(SubCollection sub, const std::string& parentId,
                                                         const std::string& id) const = 0;
  // C/parentId/sub/childId/childSub
  virtual platform::docdb::CollectionReference nestedCollection(const std::string& parentId, SubCollection sub,
                                                                const std::string& childId,
                                                                SubCollection childSub) const = 0;
  // C/parentId/sub/childId/childSub/id
  virtual platform::docdb::DocumentReference nestedDocument(const std::string& parentId, SubCollection sub,
                                                            const std::string& childId, SubCollection childSub,
                                                            const std::string& id) const = 0;
};

class BaseDataReference : public TavrineDataReference {
 public:
  BaseDataReference(platform::docdb::Database& db, const std::string& collectionName);

  const platform::docdb::CollectionReference& mainCollection() const override { return mainCollection_; }
  platform::docdb::DocumentReference document(const std::string& id) const override;
  platform::docdb::CollectionReference subCollection(SubCollection sub, const std::string& parentId) const override;
  platform::docdb::DocumentReference subDocument(SubCollection sub, const std::string& parentId,
                                                 const std::string& id) const override;
  platform::docdb::CollectionReference nestedCollection(const std::string& parentId, SubCollection sub,
                                                        const std::string& childId,
                                                        SubCollection childSub) const override;
  platform::docdb::DocumentReference nestedDocument(const std::string& parentId, SubCollection sub,
                                                    const std::string& childId, SubCollection childSub,
                                                    const std::string& id) const override;

 private:
  platform::docdb::CollectionReference mainCollection_;
};

// One class per top-level collection; they add nothing to the base.
#define TAVRINE_DATA_REFERENCE(Name)                       \
  class Name : public BaseDataReference {                 \
   public:                                                \
    using BaseDataReference::BaseDataReference;           \
  };
TAVRINE_DATA_REFERENCE(ProjectReference)
TAVRINE_DATA_REFERENCE(OrganizationReference)
TAVRINE_DATA_REFERENCE(MembershipReference)
TAVRINE_DATA_REFERENCE(UserReference)
TAVRINE_DATA_REFERENCE(ThreadReference)
TAVRINE_DATA_REFERENCE(VersionReference)
TAVRINE_DATA_REFERENCE(NotificationTokenReference)
TAVRINE_DATA_REFERENCE(ApiKeyReference)
TAVRINE_DATA_REFERENCE(OrderReference)
TAVRINE_DATA_REFERENCE(TaskReference)
#undef TAVRINE_DATA_REFERENCE

class BatchWriteProvider {
 public:
  virtual ~BatchWriteProvider() = default;
  // A new, empty batch of the shared database; the caller fills and commits it.
  virtual platform::docdb::WriteBatch writeBatch() const = 0;
};

class BatchWriteProviderImpl : public BatchWriteProvider {
 public:
  explicit BatchWriteProviderImpl(std::shared_ptr<platform::docdb::Database> db) : db_(std::move(db)) {}
  platform::docdb::WriteBatch writeBatch() const override;

 private:
  std::shared_ptr<platform::docdb::Database> db_;
};

class FirestoreReference {
 public:
  static constexpr std::int64_t persistentCacheSizeBytes = 10'000'000'000;

  // Configures `db` (by default the process's database) before first use.
  explicit FirestoreReference(std::shared_ptr<platform::docdb::Database> db = nullptr);

  const std::shared_ptr<platform::docdb::Database> firestoreDb;
  const ProjectReference projectReference;
  const OrganizationReference organizationReference;
  const MembershipReference membershipReference;
  const UserReference userReference;
  const ThreadReference threadReference;
  const VersionReference versionReference;
  const NotificationTokenReference notificationTokenReference;
  const ApiKeyReference apiKeyReference;
  const OrderReference orderReference;
  const TaskReference taskReference;
  const std::shared_ptr<BatchWriteProvider> batchWriteProvider;
};

}  // namespace tavrine
