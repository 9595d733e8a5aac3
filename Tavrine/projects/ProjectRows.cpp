/*
 * Fills the home screen's cards from a project or from the user's permission to create one, and
 * builds their localized texts. The project card copies its milestone ids and names once, when it
 * is made, and its text methods later read those copies.
 */
#include "Tavrine/projects/ProjectRows.h"

#include "Tavrine/shared/BlankText.h"
#include "platform/strings/Strings.h"

namespace tavrine {

CreateProjectViewModel CreateProjectViewModel::forPermission(bool mayCreateProjects) {
  if (mayCreateProjects) return {platform::strings::localized("create_project_to_get_started"), "icon_take_off", true, true};
  return {platform::strings::localized("cannot_create_a_project"), "icon_not_permitted", false, false};
}

ProjectOverviewViewModel ProjectOverviewViewModel::of(const ProjectViewModel& project) {
  ProjectOverviewViewModel card;
  card.project = project;
  card.unverifiedTranslationCount = project.blankCount;
  // Flags mark what was found, because an id or name may itself be empty. With current A, current
  // B and next C, the card gets A and C: B fails both branches.
  bool current = false, next = false;
  for (const auto& m : project.milestoneInfo) {
    if (!current && m.designation == MilestoneDesignation::current) {
      current = true;
      card.currentMilestoneId = m.id;
      card.currentMilestoneName = m.name;
    } else if (!next && m.designation == MilestoneDesignation::next) {
      next = true;
      card.nextMilestoneId = m.id;
      card.nextMilestoneName = m.name;
    }
  }
  return card;
}

std::string ProjectOverviewViewModel::baseLanguageText() const {
  return platform::strings::localized("base_language") + ": " + project.baseLanguage.localizedNameAndIdentifier;
}

std::string ProjectOverviewViewModel::availableCountriesText() const {
  return platform::strings::localizedFormat("number_of_available_countries",
                                            {static_cast<int>(project.softwareAvailability.size())});
}

namespace {
std::string milestoneText(const char* key, const std::string& name) {
  // A project without such a milestone leaves the name empty, so it shows the same "not available"
  // text as a milestone with a blank name.
  return platform::strings::localizedFormat(key, {isBlank(name) ? platform::strings::localized("not_available") : name});
}
}  // namespace

std::string ProjectOverviewViewModel::currentMilestoneText() const {
  return milestoneText("current_milestone_value", currentMilestoneName);
}

std::string ProjectOverviewViewModel::nextMilestoneText() const {
  return milestoneText("next_milestone_value", nextMilestoneName);
}

}  // namespace tavrine
