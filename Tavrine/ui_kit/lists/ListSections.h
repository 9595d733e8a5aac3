/*
 * Turns one macro line per list screen into an int-backed enumeration and the ViewSectionTraits
 * specialisation that describes it. Generic list code can then ask the traits for the number of
 * sections, all cases in order, a section's index and the two selectable sections, without knowing
 * the screen. Everything is constexpr, so the tables cost no set-up at run time. The primary and
 * secondary arguments are plain positions in the name list that follows them, and the two have to
 * be kept in step by hand.
 */
#pragma once
// The section enumerations of the list screens, in display order: a case's raw
// value is its section number, and every snapshot holds every case. Each names
// the section whose rows are the filtered entities and the one whose rows are the
// secondary entities (-1: none).

#include <array>
#include <cstddef>

#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/ui_kit/forms/FormSections.h"

namespace tavrine {

// The section names are used twice: as enumerators and, stringized, as the text from which the
// count is taken. Two names give a count of 2, and allCases casts 0 and 1 back to the enumeration.
// Names must therefore be listed without explicit values, since a gap would make the casts miss a
// case. The closing semicolon comes from the line that uses the macro.
#define TAVRINE_LIST_SECTION(Name, primary, secondary, ...)                                     \
  enum class Name : int { __VA_ARGS__ };                                                        \
  template <>                                                                                   \
  struct ViewSectionTraits<Name> {                                                              \
    static constexpr std::size_t count = detail::caseCount(#__VA_ARGS__);                       \
    static constexpr int primarySelectableSection = primary;                                    \
    static constexpr int secondarySelectableSection = secondary;                                \
    static constexpr std::array<Name, count> allCases() {                                       \
      std::array<Name, count> all{};                                                            \
      for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<Name>(static_cast<int>(i)); \
      return all;                                                                               \
    }                                                                                           \
    static constexpr int sectionIndex(Name s) { return static_cast<int>(s); }                   \
  }

// Position 0 is currentOrders; a section inserted ahead of it would need the primary argument
// raised to 1.
TAVRINE_LIST_SECTION(ManageOrdersSection, 0, -1, currentOrders, createNewOrder, completedOrdersTitle, completedOrders);
TAVRINE_LIST_SECTION(ManageFeaturesSection, 0, -1, currentFeatures, createNewFeature);
TAVRINE_LIST_SECTION(ManageAddressesSection, 0, -1, currentAddresses, createNewAddress);
TAVRINE_LIST_SECTION(ManageMembersSection, 0, -1, currentProjectMembers, createNewProjectMember);
TAVRINE_LIST_SECTION(ExportTemplatesSection, 0, -1, currentExportTemplates, createNewExportTemplate, separatorLine,
                     exportOnce);
TAVRINE_LIST_SECTION(ManageKeysSection, 0, -1, allKeys, noKeysResult);
TAVRINE_LIST_SECTION(ManageTasksSection, 0, -1, currentTasks, createNewTask, completedTasksTitle, completedTasks);
TAVRINE_LIST_SECTION(IntegrationsSection, 0, -1, allGitIntegrations, createNewIntegration);
TAVRINE_LIST_SECTION(ManageTagsSection, 0, -1, currentTags, createNewTag);
TAVRINE_LIST_SECTION(KeyDiscussSection, 0, -1, messages);
TAVRINE_LIST_SECTION(ExportErrorsSection, 0, -1, keyExportErrors);
// Counting from 0, currentFilters is section 1 and prebuiltFilters is section 5, so both groups of
// filters have selectable rows.
TAVRINE_LIST_SECTION(ManageFiltersSection, 1, 5, currentFiltersTitle, currentFilters, filterScopeFooterView,
                     createNewFilter, prebuiltFiltersTitle, prebuiltFilters, separator1, createOneTimeFilter);
TAVRINE_LIST_SECTION(ManageStatusSection, 0, -1, currentStatuses, createNewStatus);
TAVRINE_LIST_SECTION(ManageTermsSection, 0, -1, currentTerms, createNewTerm);
// The languages screen selects through entries of its own.
TAVRINE_LIST_SECTION(ProjectLangsSection, 1, -1, translatableLanguagesTitle, projectLanguages,
                     languageScopeFooterView, untranslatableLanguagesTitle, unsupportedLanguages,
                     noLanguagesCanBeUsedForTranslation);
TAVRINE_LIST_SECTION(ImportSection, 0, -1, fileNameAndLanguageTitle, getStartedCallout, filesToImport,
                     dragAndDropArea, keyImportingStrategyTitle, keyImportingStrategy,
                     keyImportingStrategyDescription, importButton);
// Five filtering sections come first, 0 to 4, which puts currentMilestones at 5.
TAVRINE_LIST_SECTION(ManageMilestonesSection, 5, -1, milestoneFilteringTechnique,
                     milestoneFilteringTechniqueDescription, designationFilteringMethods, selectionFilteringMethods,
                     anchorFilteringMethods, currentMilestones, createNewMilestone);
TAVRINE_LIST_SECTION(ManagePlatformsSection, 0, -1, currentPlatforms, createNewPlatform);
// The title takes section 0 and pushes the keys themselves to 1.
TAVRINE_LIST_SECTION(ManageApiKeysSection, 1, -1, apiKeysTitle, apiKeys, createNewApiKey);
TAVRINE_LIST_SECTION(OrgSwitcherSection, 0, -1, orgList);

}  // namespace tavrine
