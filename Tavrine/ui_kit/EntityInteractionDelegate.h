#pragma once
// The older form of the row requests, used by the older list adapter and by forms.

#include "Tavrine/shared/coded/EntityType.h"
#include "platform/ui/AnyHashable.h"

namespace tavrine {

class EntityInteractionDelegate {
 public:
  virtual ~EntityInteractionDelegate() = default;
  virtual void didRequestToSelectEntity(const platform::ui::AnyHashable& entity, EntityType type) = 0;
  virtual void didRequestToEditEntity(const platform::ui::AnyHashable& entity) = 0;
  virtual void didRequestToRemoveEntity(const platform::ui::AnyHashable& entity, EntityType type) = 0;
  virtual void didRequestToActOnEntity(const platform::ui::AnyHashable& /*entity*/) {}
};

}  // namespace tavrine
