#pragma once
// What card and row cells report about the record they show: select, edit, select as
// a view model, delete, open its actions, remove it from what the screen builds. The
// record travels type-erased with its kind; every request defaults to nothing, so an
// adopter implements only what it needs.

#include "Tavrine/shared/coded/EntityType.h"
#include "platform/ui/AnyHashable.h"

class QWidget;

namespace tavrine {

class EntityInteractionDelegate2 {
 public:
  virtual ~EntityInteractionDelegate2() = default;
  virtual void didSelectEntity(const platform::ui::AnyHashable& /*entity*/, EntityType /*type*/) {}
  virtual void didRequestToEditEntity(const platform::ui::AnyHashable& /*entity*/, EntityType /*type*/) {}
  virtual void didSelectViewModel(const platform::ui::AnyHashable& /*viewModel*/) {}
  virtual void didRequestToDeleteEntity(const platform::ui::AnyHashable& /*entity*/, EntityType /*type*/) {}
  virtual void didRequestActionsOnEntity(const platform::ui::AnyHashable& /*entity*/, EntityType /*type*/,
                                         QWidget* /*view*/) {}
  virtual void didRequestToRemoveEntity(const platform::ui::AnyHashable& /*entity*/, EntityType /*type*/) {}
};

}  // namespace tavrine
