/*
 * Turns a section and item position into a cell kind and a row value, and keeps the user's choices
 * beside the option rows as methods, ids, text and a date. A configure call seeds those choices
 * from a filter, the option lists come from the sources object, and clicks, typing and dates enter
 * through the did... methods. Changes go out through publish relays, which keep nothing for late
 * listeners, so the panel has to subscribe before it triggers an emission. The const make...
 * methods read the choices back as filter values.
 */
#pragma once
// The logic behind the translation-attributes panel of the filter editor:
// 24 sections of header, method, option, search and date rows, the criteria
// on translation values (or on the base value) as form state, the prefill
// from a filter, the clicks, typing and dates that change it, and the
// criteria handed back as an EntityPayload.
//
// Threads: the panel calls in on the main thread; the option lists arrive
// from the providers and are applied on `stateScheduler` (the main
// scheduler in the program), so all form state has one writer thread.
// Create with std::make_shared.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/filters/FilterScopeSelection.h"
#include "Tavrine/filters/AttributeFiltering.h"
#include "Tavrine/filters/FilterTechnique.h"
#include "Tavrine/members/MemberRows.h"
#include "Tavrine/pickers/StatefulLanguage.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/shared/coded/TranslationIssue.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/TextFieldPurpose.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

enum class TranslationAttributesViewPurpose : int { baseValue = 0, translation = 1 };

// Values run from 0 in the order written and serve as section numbers: languageScopeTitle is 0,
// statusOptions is 8, modifiedDateQuery is 23. Inserting or moving a name renumbers those after
// it, so stored or hard-coded numbers would point at other sections.
enum class TranslationAttributesSection : int {
  languageScopeTitle, languageFilteringMethods, languageOptions, searchTitle, searchFilteringMethods, searchQuery,
  statusTitle, statusFilteringMethods, statusOptions, blankTitle, blankMethods, placeholderTitle, placeholderMethods,
  autoTranslateTitle, autoTranslateMethods, issuesTitle, issueMethods, issueOptions, modifiedByTitle,
  modifiedByMethods, modifiedByOptions, modifiedDateTitle, modifiedDateMethods, modifiedDateQuery,
};
// Must equal the number of names in the enum above, since numberOfSections reports it. With 24 the
// last valid section is 23; a section added without raising it would fall outside the reported
// range.
inline constexpr int kTranslationAttributesSectionCount = 24;
// The result is optional because a plain int can lie outside the enum: 23 names a section, 24 and
// -1 do not.
std::optional<TranslationAttributesSection> translationAttributesSection(int raw);

// Equality covers the state as well as the id, so the same status before and after a change of
// state compares as two different rows.
struct StatefulTranslationStatus {
  std::string id;
  StatusViewModel translationStatus;
  UiState state;
  friend bool operator==(const StatefulTranslationStatus&, const StatefulTranslationStatus&) = default;
};

struct StatefulTranslationIssue {
  std::string id;
  TranslationIssue issue = TranslationIssue::missingPlaceholder;
  UiState state;
  friend bool operator==(const StatefulTranslationIssue&, const StatefulTranslationIssue&) = default;
};

// Carries both lists in one value, so that members and statuses reach the form state in a single
// step.
struct MembersAndStatuses {
  std::vector<MemberLiteViewModel> members;
  std::vector<StatusViewModel> statuses;
  friend bool operator==(const MembersAndStatuses&, const MembersAndStatuses&) = default;
};

enum class SelectionModifier { none, command, shift };

// The cell class a row is drawn with (its reuse identifier is the class name).
enum class TranslationAttributesCell {
  // The nine kinds stand in the same order as the nine alternatives of TranslationAttributesRow.
  // cellFor and rowViewModel must agree for a given path, or a cell would be handed a row type it
  // cannot show.
  HeaderCCell, RadioButtonCCell, MultiSelectReminderCell, LanguageCCell, EntityNameCCell, StatusCell,
  TranslationIssueCell, MemberLiteCell, DropdownCCell,
};
// The view owns no text, so what it points to must outlive the call, as a string literal does.
std::string_view reuseIdentifier(TranslationAttributesCell cell);

using TranslationAttributesRow =
    std::variant<HeaderWithTitleViewModel, FilterScopeSelectionViewModel, EmptyViewModel, StatefulLanguage,
                 EntityNameViewModel, StatefulTranslationStatus, StatefulTranslationIssue, StatefulMemberLite,
                 DropdownViewModel>;

// The third row of statusOptions is {8, 2}. Both fields are plain ints filled by position in
// braces, so swapping their order would still compile and quietly exchange section and item.
struct AttributesIndexPath {
  int section = 0;
  int item = 0;
  friend bool operator==(const AttributesIndexPath&, const AttributesIndexPath&) = default;
};

// Where the option lists come from.
class TranslationAttributesSources {
 public:
  virtual ~TranslationAttributesSources() = default;
  virtual platform::rx::Observable<ProjectViewModel> selectedProject() = 0;  // replays the current one
  // Keyed by project, so a stream obtained for one project says nothing about the next one that
  // selectedProject emits.
  virtual platform::rx::Observable<std::vector<StatusViewModel>> statuses(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<ProjectMemberViewModel>> members(const std::string& projectId,
                                                                                const std::string& orgId) = 0;
};

// shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the object, and that includes
// the time inside the constructor. Work that needs a pointer to itself has to start later.
class TranslationAttributesAdapter : public std::enable_shared_from_this<TranslationAttributesAdapter> {
 public:
  TranslationAttributesAdapter(platform::rx::SchedulerPtr stateScheduler, std::shared_ptr<TranslationAttributesSources> sources);

  // A subscription kept here must not hold the adapter strongly: the adapter owns the bag and the
  // bag owns the subscription, so such a ring would keep them all alive.
  platform::rx::DisposeBag disposeBag;
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  TranslationAttributesViewPurpose attributesViewPurpose = TranslationAttributesViewPurpose::translation;

  // Out.
  const platform::rx::PublishRelay<std::vector<TranslationAttributesSection>> clearSectionsRelay;
  // The relays are const members, so none can be swapped out and leave its subscribers attached to
  // an old one.
  const platform::rx::PublishRelay<bool> reloadMainView;
  const platform::rx::PublishRelay<std::pair<AttributesIndexPath, bool>> cellSelectionRelay;
  const platform::rx::PublishRelay<AttributesIndexPath> restoreInitialSelections;
  const platform::rx::PublishRelay<bool> autoApplyFilter;
  const platform::rx::PublishRelay<std::pair<AttributesIndexPath, std::string>> updateSelectedDateRelay;
  const platform::rx::PublishRelay<std::optional<platform::docdb::Timestamp>> didIndicateToSelectDate;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;

  const std::vector<FilteringMethod> availableTranslationSearchMethods{
      FilteringMethod::equals, FilteringMethod::doesNotEqual, FilteringMethod::contains,
      FilteringMethod::doesNotContain, FilteringMethod::startsWith, FilteringMethod::endsWith};
  const std::vector<FilteringMethod> availableStatusMethods{FilteringMethod::equals, FilteringMethod::doesNotEqual};
  const std::vector<FilteringMethod> availableBlankMethods{FilteringMethod::is, FilteringMethod::isNot};
  const std::vector<FilteringMethod> availablePlaceholderMethods{FilteringMethod::doesHave, FilteringMethod::doesNotHave};
  const std::vector<FilteringMethod> availableATMethods{FilteringMethod::is, FilteringMethod::isNot};
  const std::vector<FilteringMethod> availableIssueMethods{FilteringMethod::doesHave, FilteringMethod::doesNotHave};
  const std::vector<FilteringMethod> availableLanguageScopeMethods{FilteringMethod::equals, FilteringMethod::doesNotEqual};
  const std::vector<FilteringMethod> availableModifiedDateMethods{FilteringMethod::before, FilteringMethod::on,
                                                                  FilteringMethod::after};
  const std::vector<FilteringMethod> availableModifiedByMethods{FilteringMethod::equals, FilteringMethod::doesNotEqual};

  std::vector<StatefulTranslationStatus> availableTranslationStatus;
  std::vector<StatefulTranslationIssue> availableTranslationIssues;
  std::vector<StatefulLanguage> availableLanguages;
  std::vector<StatefulMemberLite> projectMembers;

  // FilteringMethod::none appears in none of the method lists above, so it can stand for "nothing
  // chosen" without clashing with a method on offer.
  FilteringMethod formLanguageFilteringMethod = FilteringMethod::none;
  FilteringMethod formTranslationValueFilteringMethod = FilteringMethod::none;
  FilteringMethod formStatusFilteringMethod = FilteringMethod::none;
  FilteringMethod formBlankFilteringMethod = FilteringMethod::none;
  FilteringMethod formPlaceholderFilteringMethod = FilteringMethod::none;
  FilteringMethod formATFilteringMethod = FilteringMethod::none;
  FilteringMethod formIssueFilteringMethod = FilteringMethod::none;
  std::string formTranslationValueSearchQuery;
  FilteringMethod formModifiedDateFilteringMethod = FilteringMethod::none;
  FilteringMethod formModifiedByFilteringMethod = FilteringMethod::none;
  // Choices are kept as ids apart from the option rows, because a filter can be prefilled before
  // the lists arrive and there is a row to mark. A set drops duplicates and does not remember
  // click order.
  std::set<std::string> alreadySelectedMemberIds;
  std::optional<platform::docdb::Timestamp> formSelectedDate;
  std::set<std::string> alreadySelectedStatusIds;
  std::set<std::string> alreadySelectedIssueIds;
  std::set<std::string> alreadySelectedLanguageIds;
  // These are positions, not ids, so they hold only while the option lists keep their order and
  // length.
  std::vector<AttributesIndexPath> initiallySelectedIndexPaths;

  // Data source.
  int numberOfSections() const { return kTranslationAttributesSectionCount; }
  // The section count is fixed for both purposes, so a section that does not apply can disappear
  // only by having no items. That keeps the section numbers the same in either case.
  int numberOfItems(TranslationAttributesSection section) const;
  TranslationAttributesCell cellFor(AttributesIndexPath indexPath) const;
  // The tavrine:: prefix is needed: inside the class the bare name finds this member, which takes
  // an IndexPath, and hides the free function that takes a cell kind.
  std::string reuseIdentifier(platform::ui::IndexPath path) const {
    return std::string(tavrine::reuseIdentifier(cellFor({path.section, path.item})));
  }
  // Returned by value, so changing the row afterwards does not touch the form state.
  TranslationAttributesRow rowViewModel(AttributesIndexPath indexPath) const;
  // How a section lays out its rows; tile widths are estimates the screen may widen to the content.
  static platform::ui::SectionLayout sectionLayout(TranslationAttributesSection section, bool horizontallyRegular);

  void configureForTranslation(const std::optional<TranslationAttributesFiltering>& filtering);
  void configureForBaseValue(const std::optional<BaseValueAttributesFiltering>& filtering);
  void load();
  void emitInitialSelections();
  void setOptionSelected(bool selected, AttributesIndexPath indexPath);
  void deselectAllOptions(TranslationAttributesSection section);
  void clearSection(TranslationAttributesSection section);
  TranslationAttributesFiltering makeTranslationAttributesFiltering() const;
  BaseValueAttributesFiltering makeBaseValueAttributesFiltering() const;
  EntityPayload currentSelectionPayload() const;
  // The subject is needed because a method alone is ambiguous: equals is offered for language,
  // search, status and modified-by, in sections 1, 4, 7 and 19. A method outside the subject's
  // list, such as none, has no row, hence the optional.
  std::optional<AttributesIndexPath> indexPathForMethod(FilteringMethod method, ApplyFilteringOn on) const;
  // Only the clicked end of the range is passed in, so the other end has to come from state the
  // adapter already holds. Being const, it reports paths and leaves marking them to the caller.
  std::vector<AttributesIndexPath> rangeSelectionIndexPaths(const std::string& clickedId, EntityType type) const;

  // Delegate calls of the cells and the date picker.
  void didInteract(const TranslationAttributesRow& option, EntityType type, std::optional<SelectionModifier> modifier);
  void didChangeEntityName(const std::string& text, TextFieldPurpose purpose);
  void didTapDropdown(DropdownIntent intent);
  void didTapClear();
  void didSelectDate(std::optional<platform::docdb::Timestamp> date);
  void didTapInfoButton(const HeaderWithTitleViewModel& header);
  void didTapSectionButton(int referencingSection);
  void didSelectScope(FilteringMethod method, ApplyFilteringOn on);

  // Applied on the state scheduler; public for the panel's own tests.
  void buildLanguageOptions(const ProjectViewModel& project);
  void applyMembersAndStatuses(const MembersAndStatuses& value);

 private:
  // One method section: its list, its form method, what it filters, whether a reminder row follows.
  struct MethodSection {
    TranslationAttributesSection section;
    // Points into the adapter's own const lists and owns nothing, so an entry must not outlive the
    // adapter.
    const std::vector<FilteringMethod>* methods;
    // A pointer to member names the field without binding it to an object. A const lookup can
    // therefore return it, and a non-const caller can still write through this->*formMethod. For
    // status it would pair with formStatusFilteringMethod.
    FilteringMethod TranslationAttributesAdapter::*formMethod;
    ApplyFilteringOn on;
    bool reminder;
    const char* nounKey;  // for the plain subjects; null for the typed ones
  };
  // Nine of the 24 sections hold methods; a title or option section such as statusTitle has no
  // entry to return.
  std::optional<MethodSection> methodSection(TranslationAttributesSection section) const;
  std::optional<MethodSection> methodSection(ApplyFilteringOn on) const;
  UiState freshState(bool selected) const;
  // The form method comes in by non-const reference, so the call can change the field of the
  // subject whose option was clicked.
  void finishOptionClick(TranslationAttributesSection methodSectionId, const std::vector<FilteringMethod>& methods,
                         FilteringMethod& formMethod);

  platform::rx::SchedulerPtr stateScheduler_;
  std::shared_ptr<TranslationAttributesSources> sources_;
};

}  // namespace tavrine

// Rows are told apart by their id, as the language rows are.
template <>
struct std::hash<tavrine::StatefulTranslationStatus> {
  // Equal rows have equal ids and so equal hashes, as hashed containers require. Rows that share
  // an id but differ in state hash alike too, and equality then separates them.
  std::size_t operator()(const tavrine::StatefulTranslationStatus& s) const noexcept { return std::hash<std::string>()(s.id); }
};
// This must be visible before a hashed container of these rows is first used, or the unspecialised
// std::hash would be picked and fail to compile.
template <>
struct std::hash<tavrine::StatefulTranslationIssue> {
  std::size_t operator()(const tavrine::StatefulTranslationIssue& s) const noexcept { return std::hash<std::string>()(s.id); }
};
