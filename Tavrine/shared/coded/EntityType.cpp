/*
 * Finds the type's table row and localizes the key in its id column; no row or no key gives empty
 * text.
 */
#include "Tavrine/shared/coded/EntityType.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string displayName(EntityType type) {
  for (const auto& c : CodedEnumTable<EntityType>::cases)
    if (c.value == type) return c.id.empty() ? std::string() : platform::strings::localized(c.id);
  return {};
}

}  // namespace tavrine
