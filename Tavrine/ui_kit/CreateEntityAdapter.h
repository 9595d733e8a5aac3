#pragma once
// The face of form adapters (create and edit screens) the base screen uses.

#include <optional>
#include <string>
#include "Tavrine/ui_kit/ValidForm.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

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
  // Whether the form's values differ from those it opened with; none where the form keeps no
  // such record and its screen judges by its fields.
  virtual std::optional<bool> changedSinceOpened() const { return std::nullopt; }
};

}  // namespace tavrine
