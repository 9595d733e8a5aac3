#pragma once
// Forms that keep what the user typed in one Fields value under a lock of its
// own (FieldsFormAdapter), and forms that also report the entity buildEntity
// makes from it (EntityFormAdapter): saved on entityModificationRelay, marked
// deleted on didIndicateToDeleteEntityRelay.

#include <memory>
#include <mutex>

#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

template <typename Entity, typename Section, typename Fields>
class FieldsFormAdapter : public BaseCreateEntityAdapter<Entity, Section> {
 public:
  using BaseCreateEntityAdapter<Entity, Section>::BaseCreateEntityAdapter;

 protected:
  template <typename F>
  auto withFields(F f) const {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }

 private:
  mutable platform::Mutex fieldsMutex_;
  mutable Fields fields_ GUARDED_BY(fieldsMutex_);
};

template <typename Entity, typename Section, typename Fields>
class EntityFormAdapter : public FieldsFormAdapter<Entity, Section, Fields> {
 public:
  using FieldsFormAdapter<Entity, Section, Fields>::FieldsFormAdapter;

  void saveEntity() override { report(this->buildEntity(false), TransactionMode::createOrUpdate); }
  void deleteEntity() override { report(this->buildEntity(true), TransactionMode::delete_); }

 private:
  void report(const Entity& entity, TransactionMode mode) {
    EntityPayload payload;
    payload.data = {platform::ui::AnyHashable(entity)};
    payload.entityType = this->entityType();
    payload.transactionMode = mode;
    (mode == TransactionMode::delete_ ? this->didIndicateToDeleteEntityRelay : this->entityModificationRelay).accept(payload);
  }
};

}  // namespace tavrine
