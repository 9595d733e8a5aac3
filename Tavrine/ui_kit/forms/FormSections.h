/*
 * Generates, from one list of names per form, a scoped enumeration and the ViewSectionTraits
 * specialization that generic form code can query at compile time. The same list is used twice, as
 * enumerators and as text whose commas are counted, so the count follows the list without being
 * written by hand. Reordering or inserting a name renumbers the sections after it. The rowLayout
 * overloads turn a section into its layout and have to be kept in step with their enumerations.
 */
#pragma once
// The section enumerations of the create and edit forms, in display order: a case's
// raw value is its section number. Forms pick rows in their first section and have no
// second selectable section.

#include <array>
#include <cstddef>
#include <string_view>

#include "Tavrine/ui_kit/ViewSection.h"

namespace tavrine {

namespace detail {
// Counts names as commas plus one: "label, country" has one comma and gives 2. A trailing comma
// would therefore add a case that does not exist, and an empty text would still give 1. It is
// constexpr because the result sizes the array in allCases.
constexpr std::size_t caseCount(std::string_view cases) {
  std::size_t n = 1;
  for (char c : cases) n += c == ',';
  return n;
}
}  // namespace detail

// Names must be plain, without "= value": allCases casts 0 to count - 1 back to the enumeration,
// which is right only while raw values run from 0 without gaps. The # operator takes the list as
// written, unexpanded, so a macro standing for several names would be miscounted. The secondary
// section is -1, which no sectionIndex equals. Use it inside namespace tavrine, where the traits
// template is specialized; the caller writes the closing semicolon.
#define TAVRINE_FORM_SECTION(Name, ...)                                                         \
  enum class Name : int { __VA_ARGS__ };                                                        \
  template <>                                                                                   \
  struct ViewSectionTraits<Name> {                                                              \
    static constexpr std::size_t count = detail::caseCount(#__VA_ARGS__);                       \
    static constexpr int primarySelectableSection = 0;                                          \
    static constexpr int secondarySelectableSection = -1;                                       \
    static constexpr std::array<Name, count> allCases() {                                       \
      std::array<Name, count> all{};                                                            \
      for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<Name>(static_cast<int>(i)); \
      return all;                                                                               \
    }                                                                                           \
    static constexpr int sectionIndex(Name s) { return static_cast<int>(s); }                   \
  }

// The underscore in delete_ is needed because delete is a keyword.
TAVRINE_FORM_SECTION(CreateAddressSection, label, country, addressForm, invoiceEmail, saveAddress, delete_);
// rowLayout switches over these cases, and the layout test indexes its expected heights by raw
// value, from apiKeyName at 0 to deleteSection at 8. A change here needs both updated.
TAVRINE_FORM_SECTION(CreateApiKeySection, apiKeyName, separator1, apiKeyPrefix, apiKeyPrefixDescription,
                     selectScopeTitle, selectApiScope, apiKeyUsageDescription, saveApiKey, deleteSection);
TAVRINE_FORM_SECTION(CreateFeatureSection, featureId, featureName, availabilitySegment, availabilityExplanation,
                     selectedCountries, addAnotherCountrySection, saveFeature, deleteSection);
// The enumerator platform does not clash with the namespace of that name, since enum class keeps
// its names in its own scope.
TAVRINE_FORM_SECTION(CreateFilterSection, filterName, platform, tag, milestone, feature, keyAttributes, keyCreation,
                     baseValueAttributes, translationAttributes, filterSummary, howToSaveFilter, saveAndApplyFilter,
                     deleteFilter);
TAVRINE_FORM_SECTION(CreateKeySection, translationKey, baseTranslation, baseLocalizableAsset, createKeyFootNote,
                     requiredAttributesTitle, requiredAttributesHeader, requiredAttributes, keyCreationError,
                     saveTranslationKey);
TAVRINE_FORM_SECTION(CreateMemberSection, memberDetailsTitle, memberDetails, inviteOrReplaceMember, pendingInvite,
                     memberRoleTitle, availableRoles, memberRoleDescription, allLanguagesTitle, allLanguages,
                     availableLanguages, allProjectsTitle, allProjects, availableProjects, saveMember, removeMember,
                     signedInUserNotice);
TAVRINE_FORM_SECTION(CreateMilestoneSection, milestoneId, milestoneNameLegacy, milestoneNameStyleChoice,
                     freeFormStyleName, semanticStyleName, namingStyleDescription, releaseDateTitle, releaseDate,
                     milestoneDesignation, milestoneDesignationDescription, saveMilestone, deleteMilestone);
// With one name there is no comma, so the count is 1 and allCases holds just section 0.
TAVRINE_FORM_SECTION(CreateOrderSection, createOrderProcess);
TAVRINE_FORM_SECTION(CreateOrgSection, orgNameTitle, orgNameTextField, createOrgExplanation, saveOrg,
                     cannotDeleteOrgFooter);
TAVRINE_FORM_SECTION(CreatePlatformSection, platformId, platformName, platformIcon, dragAndDropArea,
                     orPickExistingPlatform, prebuiltPlatforms, savePlatform, deletePlatform);
TAVRINE_FORM_SECTION(CreateProjectSection, basicsTitle, nameDescriptionAndBaseLanguage, projectIcon, dragAndDropArea,
                     separator1, fileType, fileTypeDescription, projectBriefTitle, projectBrief, languagesTitle,
                     languages, countriesTitle, countries, requiredAttributesTitle, requiredAttributes,
                     requiredAttributeAddAnother, requiredAttributesFootNote, saveProject, deleteProject);
// The seven positions match those of CreateTagSection, for example the colour picker at 4 in both,
// but the types stay distinct, so a section of one form cannot be passed for the other's without a
// cast.
TAVRINE_FORM_SECTION(CreateStatusSection, statusId, translationStatusName, hexTranslationStatusColor,
                     pickFromPaletteFooter, colorPicker, saveStatus, deleteTranslationStatus);
TAVRINE_FORM_SECTION(CreateTagSection, tagId, tagName, hexTagColor, pickFromPaletteFooter, colorPicker, saveTag,
                     deleteTag);
TAVRINE_FORM_SECTION(CreateTaskSection, createTaskProcess);
TAVRINE_FORM_SECTION(CreateTemplateSection, createTemplateProcess);
TAVRINE_FORM_SECTION(CreateTermSection, termId, termName, termDescriptionHeader, termDescription, translatable,
                     separator, translations, saveTerm, deleteTerm);
TAVRINE_FORM_SECTION(CreateThreadSection, subject, initialMessage, sendMessage);
TAVRINE_FORM_SECTION(ExportFileDeliverySection, spacer1, fileDeliveryOptions, fileDeliveryOptionsDescription,
                     dynamicFilePathTitle, dynamicFilePath, dynamicFilePathDescription, spacer2,
                     differentDynamicFilePathForBaseLanguageSwitch, baseDynamicFilePath, spacer3);
TAVRINE_FORM_SECTION(ExportOptionsSection, versionTitle, versionOptions, tableNameTitle, tableName, headerRowTitle,
                     headerRow, delimiterTitle, delimiter, optionalEscapeCharacterTitle, optionalEscapeCharacter,
                     fileEncodingTitle, fileEncoding, indentationTitle, indentationOptions, pluralHandlingTitle,
                     pluralHandling, pluralHandlingDescription, placeholderPatternTitle, placeholderPattern,
                     placeholderPatternDescription, newLineTitle, newLine);
// Shares many names with ExportOptionsSection but not their numbers: fileEncodingTitle is 13 here
// and 10 there, because of the three extra sections before it. Raw section numbers must not be
// carried from one form to the other.
TAVRINE_FORM_SECTION(ImportOptionsSection, fileVersionTitle, fileVersion, tableNameTitle, tableName, headerRowTitle,
                     headerRow, delimiterTitle, delimiter, optionalEscapeCharacterTitle, optionalEscapeCharacter,
                     unrealCollapseModeTitle, unrealCollapseMode, unrealCollapseModeDescription, fileEncodingTitle,
                     fileEncoding, pluralHandlingTitle, pluralHandling, pluralHandlingDescription,
                     placeholderPatternTitle, placeholderPattern, placeholderPatternDescription, newLineTitle, newLine);
TAVRINE_FORM_SECTION(LangAssignmentSection, assignments);
TAVRINE_FORM_SECTION(MemberSelectionSection, membersNotInCurrentProject, membersInCurrentProject);
TAVRINE_FORM_SECTION(PendingInvitationSection, pendingInviteTitle, invitationList, additionalInfo, saveInvites);
TAVRINE_FORM_SECTION(ReviewTaskSection, taskName, taskScope, assignmentsTitle, taskAssignees, dueDate,
                     overallCompletion, createdBy, createdOn, taskStatus, taskStatusDate, closeTask);
TAVRINE_FORM_SECTION(SignInUserSection, viewContainer);
TAVRINE_FORM_SECTION(SignUpUserSection, viewContainer);
TAVRINE_FORM_SECTION(UpdateOrgSection, orgName, stripeCustomerId, allowTaggingWithColors, automaticallyAddCountries,
                     saveOrg);
// Enumerators must be unique, so the separators are numbered. That number is not the section's:
// separator1 is section 3 and separator6 is section 16.
TAVRINE_FORM_SECTION(UpdateUserSection, pageSelector, instructions, userFirstName, separator1, userLastName,
                     currentPassword, separator2, newPassword, separator3, confirmNewPassword, currentEmail,
                     currentPhoneNumber, separator4, newEmail, separator5, currentPasswordForEmail, separator6,
                     profileActionResult, save);
TAVRINE_FORM_SECTION(WelcomeUserSection, viewContainer);
// rowLayout tests for entityName and treats any other value as the footer, so a third case would
// silently get the footer's layout.
TAVRINE_FORM_SECTION(NameEntitySection, entityName, entityNameFooter);

#undef TAVRINE_FORM_SECTION

// How the API-key form lays out each section: full width, fixed or estimated height;
// heights scaled for the desktop idiom except the separator's.
platform::ui::SectionLayout rowLayout(CreateApiKeySection section);
// The name-entry form's two sections: centred rows at most 360 points wide.
platform::ui::SectionLayout rowLayout(NameEntitySection section);

}  // namespace tavrine
