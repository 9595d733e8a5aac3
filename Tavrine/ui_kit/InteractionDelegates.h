#pragma once
// The interfaces through which cells and controls send requests to the adapter that
// configured them. Entities travel type-erased; a receiver ignores what is not its
// own view-model type. Cells hold these weakly.

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/ui_kit/EntityType.h"
#include "platform/ui/AnyHashable.h"

class QWidget;

namespace tavrine {

class EntityInteractionDelegate2 {
 public:
  virtual ~EntityInteractionDelegate2() = default;
  virtual void didRequestToSelectEntity(const platform::ui::AnyHashable& entity) = 0;
  virtual void didRequestToEditEntity(const platform::ui::AnyHashable& entity) = 0;
  virtual void didRequestToSelectViewModel(const platform::ui::AnyHashable& entity) = 0;
  virtual void didRequestToDeleteEntity(const platform::ui::AnyHashable& entity) = 0;
  virtual void didRequestToPresentActions(const platform::ui::AnyHashable& entity, QWidget* inView) = 0;
  virtual void didRequestToRemoveEntity(const platform::ui::AnyHashable& entity) = 0;
};

// The older form used by the older list adapter and by forms.
class EntityInteractionDelegate {
 public:
  virtual ~EntityInteractionDelegate() = default;
  virtual void didRequestToSelectEntity(const platform::ui::AnyHashable& entity, EntityType type) = 0;
  virtual void didRequestToEditEntity(const platform::ui::AnyHashable& entity) = 0;
  virtual void didRequestToRemoveEntity(const platform::ui::AnyHashable& entity, EntityType type) = 0;
  virtual void didRequestToActOnEntity(const platform::ui::AnyHashable& /*entity*/) {}
};

class CreateNewEntityDelegate {
 public:
  virtual ~CreateNewEntityDelegate() = default;
  virtual void didRequestToCreateNewEntity() = 0;
  virtual void didRequestToCreateEphemeralEntity() = 0;
};

class FilteringMethodDelegate {
 public:
  virtual ~FilteringMethodDelegate() = default;
  virtual void didChooseFilteringMethod(FilteringMethod method) = 0;
  virtual void didRequestToClearFilter() = 0;
};

enum class AllOrNoneAction : int { selectAll = 0, deselectAll = 1, clearAll = 2 };

class AllOrNoneActionDelegate {
 public:
  virtual ~AllOrNoneActionDelegate() = default;
  virtual void didChooseAllOrNoneAction(AllOrNoneAction action) = 0;
};

}  // namespace tavrine
