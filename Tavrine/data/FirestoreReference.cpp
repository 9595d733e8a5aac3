/*
 * Builds document and collection paths below each top-level collection, and prepares the database
 * those paths belong to. Each deeper path builder extends the one a level above it, so a path is
 * put together in one place per level. Constructing a FirestoreReference first settles the
 * database and its settings, then creates the collection references and the batch provider on that
 * same database.
 */
#include "Tavrine/data/FirestoreReference.h"

#include "platform/docdb/Database.h"

namespace tavrine {

using platform::docdb::CollectionReference;
using platform::docdb::Database;
using platform::docdb::DocumentReference;

BaseDataReference::BaseDataReference(Database& db, const std::string& collectionName)
    : mainCollection_(db.collection(collectionName)) {}

DocumentReference BaseDataReference::document(const std::string& id) const { return mainCollection_.document(id); }

CollectionReference BaseDataReference::subCollection(SubCollection sub, const std::string& parentId) const {
  return document(parentId).collection(sub.collectionName());
}

DocumentReference BaseDataReference::subDocument(SubCollection sub, const std::string& parentId,
                                                 const std::string& id) const {
  return subCollection(sub, parentId).document(id);
}

// For example, ("p1", translationKeys, "k1", screenshots) on the projects collection gives
// projects/p1/translationKeys/k1/screenshots.
CollectionReference BaseDataReference::nestedCollection(const std::string& parentId, SubCollection sub,
                                                        const std::string& childId, SubCollection childSub) const {
  return subDocument(sub, parentId, childId).collection(childSub.collectionName());
}

DocumentReference BaseDataReference::nestedDocument(const std::string& parentId, SubCollection sub,
                                                    const std::string& childId, SubCollection childSub,
                                                    const std::string& id) const {
  return nestedCollection(parentId, sub, childId, childSub).document(id);
}

platform::docdb::WriteBatch BatchWriteProviderImpl::writeBatch() const { return db_->batch(); }

namespace {

// Settings are accepted only until the first reference is taken, so this runs first.
std::shared_ptr<Database> configured(std::shared_ptr<Database> db) {
  // A null argument selects the process's shared database; tests pass their own.
  if (!db) db = Database::instance();
  // The current settings are read and changed, not built anew, so the fields not set here keep
  // their values.
  platform::docdb::Settings settings = db->settings();
  settings.cacheSizeBytes = FirestoreReference::persistentCacheSizeBytes;
  settings.sslEnabled = true;
  db->setSettings(settings);
  return db;
}

}  // namespace

// Members are initialized in the order the class declares them, so firestoreDb must stay declared
// first: its initializer applies the settings, and every member after it dereferences the pointer.
FirestoreReference::FirestoreReference(std::shared_ptr<Database> db)
    : firestoreDb(configured(std::move(db))),
      projectReference(*firestoreDb, "projects"),
      organizationReference(*firestoreDb, "organizations"),
      membershipReference(*firestoreDb, "membership"),
      userReference(*firestoreDb, "users"),
      threadReference(*firestoreDb, "threads"),
      versionReference(*firestoreDb, "version"),
      notificationTokenReference(*firestoreDb, "notificationTokens"),
      apiKeyReference(*firestoreDb, "apiKeys"),
      orderReference(*firestoreDb, "orders"),
      taskReference(*firestoreDb, "tasks"),
      batchWriteProvider(std::make_shared<BatchWriteProviderImpl>(firestoreDb)) {}

}  // namespace tavrine
