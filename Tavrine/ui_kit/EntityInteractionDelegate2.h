#pragma once
// Requests of rows to the adapter that configured them; entities travel type-erased.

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

}  // namespace tavrine
