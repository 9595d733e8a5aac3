#pragma once
// The three faces through which a screen holds its adapter: a form adapter, a list
// adapter and a simple adapter. Adapters live on their own serial schedulers; the
// screen only reads their relays and writes their workflow.

#include <optional>
#include <string>

#include "Tavrine/ui_kit/ValidForm.h"
#include "Tavrine/ui_kit/ViewWorkflow.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

// Form adapters (create and edit screens).
class CreateEntityAdapter {
 public:
  virtual ~CreateEntityAdapter() = default;
  virtual ViewWorkflow workflow() const = 0;
  virtual void setWorkflow(ViewWorkflow workflow) = 0;
  virtual const platform::rx::BehaviorRelay<ValidForm>& validFormRelay() const = 0;
  virtual const platform::rx::PublishRelay<bool>& isDeletableEntityRelay() const = 0;
  // Where the form's save row is, when it has one.
  virtual std::optional<platform::ui::IndexPath> saveRowIndexPath() const = 0;
  virtual void applyWithSearchQuery(const std::string& text) = 0;
  // The form's request to delete its record.
  virtual void didRequestToDeleteEntity() = 0;
};

// List adapters (see BaseViewAdapter2).
class TavrineViewAdapter2 {
 public:
  virtual ~TavrineViewAdapter2() = default;
  virtual ViewWorkflow workflow() const = 0;
  virtual void setWorkflow(ViewWorkflow workflow) = 0;
  // Ids of entities whose deletion has been written.
  virtual const platform::rx::PublishRelay<std::string>& deleteEntityProcessed() const = 0;
  virtual void applyWithSearchQuery(const std::string& text) = 0;
};

// Adapters that manage no list of records (see BaseNonSpecializedAdapter).
class NonSpecializedAdapter {
 public:
  virtual ~NonSpecializedAdapter() = default;
  virtual ViewWorkflow workflow() const = 0;
  virtual void setWorkflow(ViewWorkflow workflow) = 0;
  virtual void applyWithSearchQuery(const std::string& /*text*/) {}
};

}  // namespace tavrine
