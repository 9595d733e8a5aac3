#pragma once
// Small row values screens put into their lists: a project in a picker and
// the home screen's card shown when the organisation has no project (the
// read-only id row of a record form is the ui kit's EntityIdViewModel).
// Compared as a whole by diffable lists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct ProjectSelectionViewModel {
  ProjectViewModel project;
  bool isSelected = false;  // the only field a row changes (a tap flips it)
  bool shouldShowCellSeparator = false;
  AttributedText highlightedText;
  bool allowsSelection = false;
  // No icon for the all-projects entry or a project without a local icon.
  bool showsIcon() const { return project.iconFullLocalUrl && !project.isAllProjects(); }
  friend bool operator==(const ProjectSelectionViewModel&, const ProjectSelectionViewModel&) = default;
};

struct CreateProjectViewModel {
  std::string createNewProjectExplanation;
  std::string createNewProjectImageName;
  bool shouldShowLetsGo = false;
  bool isUserInteractionAllowed = false;
  // The card for a user who may, or may not, create projects in the organisation.
  static CreateProjectViewModel forPermission(bool mayCreateProjects);
  friend bool operator==(const CreateProjectViewModel&, const CreateProjectViewModel&) = default;
};

// The home screen's card of one project: the project, the count of its blank
// translations, and its current and next milestones (empty ids and names when
// it has none).
struct ProjectOverviewViewModel {
  ProjectViewModel project;
  std::int64_t unverifiedTranslationCount = 0;
  std::string currentMilestoneId, currentMilestoneName, nextMilestoneId, nextMilestoneName;

  // The card of a project: the first milestone of each designation in list
  // order, the blank count as the unverified translations.
  static ProjectOverviewViewModel of(const ProjectViewModel& project);
  const std::string& id() const { return project.id; }
  std::string baseLanguageText() const;
  std::string availableCountriesText() const;
  std::string currentMilestoneText() const;
  std::string nextMilestoneText() const;
  friend bool operator==(const ProjectOverviewViewModel&, const ProjectOverviewViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ProjectOverviewViewModel> {
  std::size_t operator()(const tavrine::ProjectOverviewViewModel& r) const {
    return tavrine::hashOf(r.project, r.unverifiedTranslationCount, r.currentMilestoneId, r.currentMilestoneName,
                           r.nextMilestoneId, r.nextMilestoneName);
  }
};
template <>
struct std::hash<tavrine::ProjectSelectionViewModel> {
  std::size_t operator()(const tavrine::ProjectSelectionViewModel& r) const {
    return tavrine::hashOf(r.project, r.isSelected, r.shouldShowCellSeparator, r.highlightedText, r.allowsSelection);
  }
};
template <>
struct std::hash<tavrine::CreateProjectViewModel> {
  std::size_t operator()(const tavrine::CreateProjectViewModel& r) const {
    return tavrine::hashOf(r.createNewProjectExplanation, r.createNewProjectImageName, r.shouldShowLetsGo,
                           r.isUserInteractionAllowed);
  }
};
