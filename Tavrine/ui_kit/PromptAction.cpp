/*
 * Turns an action into the localized text and the symbol name that a prompt row shows for it.
 */
#include "Tavrine/ui_kit/PromptAction.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string localizedTitle(PromptAction action) {
  switch (action) {
    case PromptAction::editTemplate: return platform::strings::localized("edit_template");
    case PromptAction::removeTemplate: return platform::strings::localized("remove_template");
    case PromptAction::exportKeys: return platform::strings::localized("export_files");
  }
  // Only a value outside 0 to 2, cast from an integer, gets here and has an empty title.
  return {};
}

std::string symbolName(PromptAction action) {
  switch (action) {
    case PromptAction::editTemplate: return "pencil";
    case PromptAction::removeTemplate: return "trash";
    case PromptAction::exportKeys: return "square.and.arrow.up";
  }
  return {};
}

}  // namespace tavrine
