/*
 * Builds the standard rows by aggregate initialization, so the values must stay in the order in
 * which the header declares the fields.
 */
#include "Tavrine/ui_kit/RowViewModels.h"

#include "platform/strings/Strings.h"

namespace tavrine {

AddAnotherViewModel AddAnotherViewModel::forEntity(EntityType type) {
  return {platform::strings::localized("common_add_another"), "icon_add_another", "", false, type};
}

EntityDeleteViewModel EntityDeleteViewModel::standard() {
  return {platform::strings::localized("common_delete"), platform::strings::localized("delete_entity_warning"), true,
          true};
}

}  // namespace tavrine
