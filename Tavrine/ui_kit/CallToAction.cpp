/*
 * Looks up a prompt's text and image name in one fixed table, indexed by the prompt's number.
 */
#include "Tavrine/ui_kit/CallToAction.h"

#include <utility>

#include "platform/strings/Strings.h"

namespace tavrine {

namespace {
// Rows must stand in the order of the enum's values, since lookups go by position alone:
// apiKeySelectionRequired is 6, so it reads the seventh row and gets icon_fire.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTable{{
    {"select_translation_key_to_proceed", "icon_translation_task"},
    {"keys_that_are_left_to_complete_the_task", "icon_project_action_tasks"},
    {"select_another_task_to_complete_the_task", "icon_project_action_tasks"},
    {"completed_all_jobs_for_in_scope_task", "icon_task_complete"},
    {"select_filter_to_proceed", "icon_moon"},
    {"wait_while_we_are_creating_the_key", "icon_uranus"},
    {"select_api_key_to_proceed", "icon_fire"},
    {"", "icon_empty"},
    {"active_translation_key_no_longer_in_filtering_scope", "icon_selection"},
    {"title_no_selection", ""},
    {"unexpected_error", "icon_engine_error"},
}};
}  // namespace

std::string message(CallToAction action) {
  // An empty key skips the localization lookup and gives an empty sentence.
  auto key = kTable[static_cast<int>(action)].first;
  return key.empty() ? std::string() : platform::strings::localized(key);
}

std::string_view iconName(CallToAction action) { return kTable[static_cast<int>(action)].second; }

}  // namespace tavrine
