/*
 * Turns a menu action into display text by choosing a string-table key in a switch and looking it
 * up once at the end.
 */
#include "Tavrine/shared/coded/FrequentAction.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string localizedTitle(FrequentAction action) {
  // Set before the switch, which has no default, so a value outside the enumerators still hands
  // localized a valid pointer.
  const char* key = "";
  switch (action) {
    case FrequentAction::manageTranslations: key = "manage_translations_action"; break;
    case FrequentAction::manageLocalizableContent: key = "title_localizable_content"; break;
    case FrequentAction::manageTags: key = "title_tags"; break;
    case FrequentAction::managePlatforms: key = "title_platforms"; break;
    case FrequentAction::manageFeatures: key = "title_features"; break;
    case FrequentAction::manageMilestones: key = "title_milestones"; break;
    case FrequentAction::manageStatuses: key = "manage_statuses_action"; break;
    case FrequentAction::manageFilters: key = "manage_filters_action"; break;
    case FrequentAction::manageTerms: key = "manage_terms_action"; break;
  }
  return platform::strings::localized(key);
}

}  // namespace tavrine
