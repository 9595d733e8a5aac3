/*
 * Gives a collapse mode its display texts; description() localizes whatever key descriptionKey()
 * picks.
 */
#include "Tavrine/import/model/UnrealTextCollapseMode.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(UnrealTextCollapseMode mode) {
  switch (mode) {
    case UnrealTextCollapseMode::identicalTextIdentityAndSourceText:
      return "Identical Text Identity and Source Text";
    case UnrealTextCollapseMode::identicalNamespaceAndSourceText:
      return "Identical Namespace and Source Text";
    // Takes both fileIsNotExportedFromUnreal and notApplicable, which only their descriptions tell
    // apart. A new mode would also land here without a compiler warning.
    default:
      return platform::strings::localized("not_applicable");
  }
}

std::string_view descriptionKey(UnrealTextCollapseMode mode) {
  switch (mode) {
    case UnrealTextCollapseMode::identicalTextIdentityAndSourceText:
      return "unreal_export_text_collapse_mode_source_text_matches_identity";
    case UnrealTextCollapseMode::identicalNamespaceAndSourceText:
      return "unreal_export_text_collapse_mode_source_text_matches_namespace";
    case UnrealTextCollapseMode::fileIsNotExportedFromUnreal:
      return "file_is_not_exported_from_unreal";
    case UnrealTextCollapseMode::notApplicable:
      break;
  }
  // Also covers a number that matches no mode, so description() has a key to look up in each case.
  return "not_applicable";
}

std::string description(UnrealTextCollapseMode mode) { return platform::strings::localized(descriptionKey(mode)); }

}  // namespace tavrine
