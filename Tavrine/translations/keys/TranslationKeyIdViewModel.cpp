/*
 * Settles the localized title and usage text once, at construction, from the project's key type.
 */
#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"

#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

TranslationKeyIdViewModel::TranslationKeyIdViewModel(std::string name, bool allowsNameChange, ProjectKeyType type)
    : keyId(std::move(name)), keyType(type), doesAllowNameChange(allowsNameChange) {
  // Asset projects get a two-part title, each half localized on its own; changing keyType later
  // would leave both texts as they were.
  if (type == ProjectKeyType::localizableAssets) {
    keyTitle = localized("title_asset_name") + " / " + localized("title_key");
    keyUsageDescription = localized("asset_name_usage_description");
  } else {
    keyTitle = localized("title_key");
    keyUsageDescription = localized("key_usage_description");
  }
}

}  // namespace tavrine
