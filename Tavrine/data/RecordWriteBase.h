#pragma once
// The single-record write of the generic record provider: the record's view
// model becomes its database model, then its document map, written into the
// document of its id in the collection the provider names for it. The write
// is handed to the database without waiting (the offline-first contract the
// screens rely on): the single succeeds at once with the record, then true
// goes out on didModifyCollectionRelay. A write the backend later refuses is
// rolled back by the database and logged here as a non-fatal error.
// The save stamps no date or author. Only API keys merge on save.

#include <memory>
#include <string>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Single.h"

namespace tavrine {

// How a list tells a saved record apart: equal creation and modification dates mean created.
template <class ViewModel>
TransactionMode modeAfterSave(const ViewModel& record) {
  return record.creationDate == record.modifiedDate ? TransactionMode::create : TransactionMode::update;
}

// Writes `map` into the document `id` of `collection` without waiting; a
// write the backend refuses (and the database rolls back) is logged as a
// non-fatal error. Throws DocdbError for an id that names no document.
inline void writeRecordDocument(const platform::docdb::CollectionReference& collection, const std::string& id,
                                platform::docdb::Map map, bool merge, const std::shared_ptr<TavrineLogger>& logger) {
  std::weak_ptr<TavrineLogger> weakLogger = logger;
  collection.document(id).setData(std::move(map), merge, [weakLogger](const platform::docdb::Status& status) {
    if (status.ok()) return;
    if (auto l = weakLogger.lock()) {
      l->logError("the database refused a saved record and rolled it back",
                  std::make_exception_ptr(platform::docdb::DocdbError(status)), __FILE__, "save(_:)", __LINE__);
    }
  });
}

// A view model that converts to a database model with a document map.
template <class ViewModel>
concept SavableViewModel = requires(const ViewModel& v) {
  { v.id } -> std::convertible_to<std::string>;
  { v.toDbModel().toDictionary() } -> std::same_as<platform::docdb::Map>;
};

template <SavableViewModel ViewModel>
class RecordWriteBase : public std::enable_shared_from_this<RecordWriteBase<ViewModel>> {
 public:
  explicit RecordWriteBase(std::shared_ptr<TavrineLogger> logger) : tavrineLogger_(std::move(logger)) {}
  virtual ~RecordWriteBase() = default;

  // Sent true after every write; starts holding true.
  const platform::rx::BehaviorRelay<bool> didModifyCollectionRelay{true};

  virtual bool mergesOnCreate() const { return false; }
  // The collection of one record's document. Every provider that saves names one.
  virtual platform::docdb::CollectionReference collectionForSingleEntity(const ViewModel& record) const = 0;

  // Cold: every subscription writes again. A provider gone by then sends nothing.
  virtual platform::rx::Single<ViewModel> save(const ViewModel& record) {
    return write(record, mergesOnCreate());
  }
  // The deletion write: the record already marked deleted, merged into its document.
  virtual platform::rx::Single<ViewModel> deleteRecord(const ViewModel& record) { return write(record, true); }

 protected:
  platform::rx::Single<ViewModel> write(const ViewModel& record, bool merge) {
    auto collection = collectionForSingleEntity(record);
    std::weak_ptr<RecordWriteBase> weak = this->weak_from_this();
    return platform::rx::Single<ViewModel>::create(
        [weak, collection, record, merge](platform::rx::SingleObserver<ViewModel> observer) {
          auto self = weak.lock();
          if (!self) return platform::rx::Disposable();
          try {
            writeRecordDocument(collection, record.id, record.toDbModel().toDictionary(), merge, self->tavrineLogger_);
          } catch (const platform::docdb::DocdbError& e) {
            // An id that names no document: nothing was written, so say so.
            const auto error = TavrineError::errorSavingEntity(e.what());
            self->tavrineLogger_->logError("a record without a valid id cannot be saved", std::make_exception_ptr(error),
                                           __FILE__, "save(_:)", __LINE__);
            observer.onError(std::make_exception_ptr(error));
            return platform::rx::Disposable();
          }
          observer.onSuccess(record);
          self->didModifyCollectionRelay.accept(true);
          return platform::rx::Disposable();
        });
  }

  std::shared_ptr<TavrineLogger> tavrineLogger_;
};

}  // namespace tavrine
