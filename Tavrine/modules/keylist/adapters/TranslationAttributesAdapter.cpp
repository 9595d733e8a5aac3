/*
 * Backs a filter form made of numbered sections: it tells the view which rows, cells and layout to
 * show, takes the user's edits, and turns the form into a filtering payload. A caller first
 * prefills it with one of the configure methods, then calls load(), which streams languages,
 * statuses and members and matches them against the prefilled ids. Edits write to the form fields
 * or to the selected flags in the option lists, and most are announced through relays for the view
 * to redraw and for the filter to be applied again. The same form serves translations and base
 * values; attributesViewPurpose decides which sections have rows and which payload type is built.
 */
#include "Tavrine/modules/keylist/adapters/TranslationAttributesAdapter.h"

#include <algorithm>

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/images/ImageCodec.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using S = TranslationAttributesSection;
using platform::strings::localized;

namespace {

// The lambda takes unsigned char because std::tolower has undefined behaviour for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string lowered(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Decides which sections get a header cell and which may be cleared through a section button. A
// title added to the enum has to be listed here, and also in rowViewModel(), whose inner switch
// would otherwise give it the modified date heading.
bool isTitle(S s) {
  switch (s) {
    case S::languageScopeTitle: case S::searchTitle: case S::statusTitle: case S::blankTitle:
    case S::placeholderTitle: case S::autoTranslateTitle: case S::issuesTitle: case S::modifiedByTitle:
    case S::modifiedDateTitle:
      return true;
    default:
      return false;
  }
}

FilteringMethod firstOr(const std::vector<FilteringMethod>& methods, FilteringMethod fallback) {
  return methods.empty() ? fallback : methods.front();
}

// Joins the two parts of the timestamp into fractional seconds before formatting: 10 seconds and
// 500000000 nanoseconds become 10.5. No date gives an empty string, which the date dropdown shows
// as its text.
std::string dateText(const std::optional<platform::docdb::Timestamp>& date) {
  if (!date) return "";
  return localizedString(static_cast<Date>(date->seconds()) + date->nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

// Issues are enum values without an id of their own, so the raw value written in decimal serves as
// the key in alreadySelectedIssueIds.
std::string issueId(TranslationIssue issue) { return std::to_string(toRaw(issue)); }

}  // namespace

// Guards the cast from a raw section number, as index paths and headers carry plain ints. It
// accepts 0 up to kTranslationAttributesSectionCount - 1, so the enumerators have to stay
// contiguous from zero and the count has to grow with them. Callers that need a section regardless
// fall back to searchTitle.
std::optional<TranslationAttributesSection> translationAttributesSection(int raw) {
  if (raw < 0 || raw >= kTranslationAttributesSectionCount) return std::nullopt;
  return static_cast<S>(raw);
}

// The returned views point at string literals, so they stay valid for the whole run. The switch
// has no default, which lets a compiler warn when a new cell type is left out; a value outside the
// enum yields an empty view.
std::string_view reuseIdentifier(TranslationAttributesCell cell) {
  using C = TranslationAttributesCell;
  switch (cell) {
    case C::HeaderCCell: return "HeaderCCell";
    case C::RadioButtonCCell: return "RadioButtonCCell";
    case C::MultiSelectReminderCell: return "MultiSelectReminderCell";
    case C::LanguageCCell: return "LanguageCCell";
    case C::EntityNameCCell: return "EntityNameCCell";
    case C::StatusCell: return "StatusCell";
    case C::TranslationIssueCell: return "TranslationIssueCell";
    case C::MemberLiteCell: return "MemberLiteCell";
    case C::DropdownCCell: return "DropdownCCell";
  }
  return {};
}


// The one table tying a radio button section to its list of methods, the form field holding the
// choice, the attribute it filters on, whether a reminder row follows, and the key of the noun in
// its labels. A null noun key means rowViewModel() builds the label from the form values instead.
// The methods pointer refers to this adapter's own vector, so an entry must not outlive the
// adapter. The form field is a member pointer, so this const lookup can serve both reading and
// writing callers.
std::optional<TranslationAttributesAdapter::MethodSection> TranslationAttributesAdapter::methodSection(S section) const {
  using A = TranslationAttributesAdapter;
  using On = ApplyFilteringOn;
  switch (section) {
    case S::languageFilteringMethods:
      return MethodSection{section, &availableLanguageScopeMethods, &A::formLanguageFilteringMethod, On::language, true, "title_language"};
    case S::searchFilteringMethods:
      return MethodSection{section, &availableTranslationSearchMethods, &A::formTranslationValueFilteringMethod, On::translationValue, false, nullptr};
    case S::statusFilteringMethods:
      return MethodSection{section, &availableStatusMethods, &A::formStatusFilteringMethod, On::status, true, "title_status"};
    case S::blankMethods:
      return MethodSection{section, &availableBlankMethods, &A::formBlankFilteringMethod, On::blank, false, nullptr};
    case S::placeholderMethods:
      return MethodSection{section, &availablePlaceholderMethods, &A::formPlaceholderFilteringMethod, On::placeholder, false, nullptr};
    case S::autoTranslateMethods:
      return MethodSection{section, &availableATMethods, &A::formATFilteringMethod, On::autoTranslated, false, nullptr};
    case S::issueMethods:
      return MethodSection{section, &availableIssueMethods, &A::formIssueFilteringMethod, On::translationIssue, true, "title_translation_issue"};
    case S::modifiedByMethods:
      return MethodSection{section, &availableModifiedByMethods, &A::formModifiedByFilteringMethod, On::translationModifiedBy, false, "title_modified_by"};
    case S::modifiedDateMethods:
      return MethodSection{section, &availableModifiedDateMethods, &A::formModifiedDateFilteringMethod, On::translationModifiedDate, false, nullptr};
    default:
      return std::nullopt;
  }
}

// Reverse lookup, from the filtered attribute to its section, done by trying each method section
// in turn. A new method section has to be added to this list as well as to the table above, or
// didSelectScope() will ignore clicks on it.
std::optional<TranslationAttributesAdapter::MethodSection> TranslationAttributesAdapter::methodSection(ApplyFilteringOn on) const {
  for (S s : {S::languageFilteringMethods, S::searchFilteringMethods, S::statusFilteringMethods, S::blankMethods,
              S::placeholderMethods, S::autoTranslateMethods, S::issueMethods, S::modifiedByMethods,
              S::modifiedDateMethods}) {
    auto entry = methodSection(s);
    // The dereference needs no check because each section in the list has its own case in the
    // table, so an entry is present.
    if (entry->on == on) return entry;
  }
  return std::nullopt;
}

TranslationAttributesAdapter::TranslationAttributesAdapter(rx::SchedulerPtr stateScheduler,
                                                           std::shared_ptr<TranslationAttributesSources> sources)
    : stateScheduler_(std::move(stateScheduler)), sources_(std::move(sources)) {}

// --- rows -------------------------------------------------------------------

int TranslationAttributesAdapter::numberOfItems(S section) const {
  const bool translation = attributesViewPurpose == TranslationAttributesViewPurpose::translation;
  switch (section) {
    case S::languageScopeTitle: return translation ? 1 : 0;
    // The extra row is the multi-select reminder placed after the radio buttons. It has to agree
    // with the reminder flag in methodSection(): with 3 methods there are 4 rows, 0 to 2 being
    // radio buttons and row 3 the reminder. The status section below does the same.
    case S::languageFilteringMethods: return translation ? static_cast<int>(availableLanguageScopeMethods.size()) + 1 : 0;
    case S::languageOptions: return translation ? static_cast<int>(availableLanguages.size()) : 0;
    case S::searchTitle: case S::statusTitle: case S::blankTitle: case S::placeholderTitle: case S::modifiedByTitle:
    case S::modifiedDateTitle: case S::searchQuery: case S::modifiedDateQuery:
      return 1;
    case S::searchFilteringMethods: return static_cast<int>(availableTranslationSearchMethods.size());
    case S::statusFilteringMethods: return static_cast<int>(availableStatusMethods.size()) + 1;
    case S::statusOptions: return static_cast<int>(availableTranslationStatus.size());
    case S::blankMethods: return static_cast<int>(availableBlankMethods.size());
    case S::placeholderMethods: return static_cast<int>(availablePlaceholderMethods.size());
    case S::autoTranslateTitle: case S::autoTranslateMethods: case S::issuesTitle: case S::issueMethods:
    case S::issueOptions:
      return 0;  // machine translation and issues are not offered here
    case S::modifiedByMethods: return static_cast<int>(availableModifiedByMethods.size());
    case S::modifiedByOptions: return static_cast<int>(projectMembers.size());
    case S::modifiedDateMethods: return static_cast<int>(availableModifiedDateMethods.size());
  }
  return 0;
}

// Picks the cell class for a row, and has to agree with the type of view model rowViewModel()
// returns for the same path. Both test titles first, then method sections, then the rest, and both
// read an unknown section number as searchTitle.
TranslationAttributesCell TranslationAttributesAdapter::cellFor(AttributesIndexPath indexPath) const {
  using C = TranslationAttributesCell;
  const auto section = translationAttributesSection(indexPath.section).value_or(S::searchTitle);
  if (isTitle(section)) return C::HeaderCCell;
  // A row past the end of the methods is the reminder in sections that have one. In the others,
  // the row stays a radio button cell whatever its index.
  if (const auto entry = methodSection(section))
    return entry->reminder && indexPath.item >= static_cast<int>(entry->methods->size()) ? C::MultiSelectReminderCell
                                                                                        : C::RadioButtonCCell;
  switch (section) {
    case S::languageOptions: return C::LanguageCCell;
    case S::searchQuery: return C::EntityNameCCell;
    case S::statusOptions: return C::StatusCell;
    case S::issueOptions: return C::TranslationIssueCell;
    case S::modifiedByOptions: return C::MemberLiteCell;
    default: return C::DropdownCCell;
  }
}

// Builds the content for one row from the current form fields, so a reload of a section is enough
// to show a change. For the option sections it returns a copy of the list element, including its
// selected state, and at() throws for an index the list does not have.
TranslationAttributesRow TranslationAttributesAdapter::rowViewModel(AttributesIndexPath indexPath) const {
  const auto section = translationAttributesSection(indexPath.section).value_or(S::searchTitle);
  const bool translation = attributesViewPurpose == TranslationAttributesViewPurpose::translation;
  // A negative item turns into a very large unsigned number here, so the upper bound checks below
  // catch it too.
  const auto item = static_cast<std::size_t>(indexPath.item);
  if (isTitle(section)) {
    HeaderWithTitleViewModel header;
    header.sectionButtonText = localized("common_clear");
    // The header carries its own section number so that its clear button can hand it back to
    // didTapSectionButton().
    header.referencingSection = indexPath.section;
    header.shouldShowCellSeparator = true;
    switch (section) {
      case S::languageScopeTitle:
        header.titleText = localized("title_languages");
        header.infoButtonText = localized("language_scope_explanation");
        header.shouldShowCellSeparator = false;
        break;
      case S::searchTitle:
        header.titleText = localized(translation ? "title_translation" : "base_value");
        // For base values the language sections have no rows, so this is the first header on
        // screen and has no separator above it, just as the language header has none for
        // translations.
        header.shouldShowCellSeparator = translation;
        break;
      case S::statusTitle: header.titleText = localized("title_status"); break;
      case S::blankTitle: header.titleText = localized("title_blank"); break;
      case S::placeholderTitle: header.titleText = localized("title_placeholder"); break;
      case S::autoTranslateTitle: header.titleText = localized("title_auto_translation"); break;
      case S::issuesTitle: header.titleText = localized("title_translation_issue"); break;
      case S::modifiedByTitle: header.titleText = localized("title_modified_by"); break;
      // Of the sections isTitle() accepts, modifiedDateTitle is the one left for this branch.
      default: header.titleText = localized("title_modified_date"); break;
    }
    return header;
  }
  if (const auto entry = methodSection(section)) {
    // The reminder row has no data of its own, yet a row value still has to be returned, so it
    // gets a placeholder model.
    if (item >= entry->methods->size()) return EmptyViewModel{"this is a dummy view model"};
    FilterScopeSelectionViewModel row;
    row.filteringMethod = (*entry->methods)[item];
    row.isSelected = row.filteringMethod == this->*(entry->formMethod);
    row.applyFilteringOn = entry->on;
    if (entry->nounKey) {
      row.filteringSubjectDescriber = lowered(localized(entry->nounKey));
    } else if (section == S::searchFilteringMethods) {
      row.filteringSubjectDescriber = StringFilteringSubject{formTranslationValueSearchQuery, formTranslationValueFilteringMethod}.filterDescriber();
    } else if (section == S::modifiedDateMethods) {
      // With no date chosen, the labels use today's date as a sample. The form field stays empty,
      // so the sample does not reach the resulting filter.
      row.filteringSubjectDescriber = dateText(formSelectedDate.value_or(platform::docdb::Timestamp::now()));
    } else if (section == S::blankMethods) {
      row.filteringSubjectDescriber = BlankFilteringSubject{formBlankFilteringMethod}.filterDescriber();
    } else if (section == S::placeholderMethods) {
      row.filteringSubjectDescriber = PlaceholderFilteringSubject{formPlaceholderFilteringMethod}.filterDescriber();
    } else {
      // Among the method sections without a noun key, autoTranslateMethods is the one that remains
      // at this point.
      row.filteringSubjectDescriber = AutoTranslateFilteringSubject{formATFilteringMethod}.filterDescriber();
    }
    return row;
  }
  switch (section) {
    case S::languageOptions: return availableLanguages.at(item);
    case S::searchQuery:
      return EntityNameViewModel{formTranslationValueSearchQuery, localized("search_query"),
                                 TextFieldPurpose::translationSearchQuery, UserInteractionStatus::interactionEnabled};
    case S::statusOptions: return availableTranslationStatus.at(item);
    case S::issueOptions: return availableTranslationIssues.at(item);
    case S::modifiedByOptions: return projectMembers.at(item);
    // What is left here is modifiedDateQuery, the dropdown that opens the date picker.
    default:
      return DropdownViewModel{localized("title_select_date"), dateText(formSelectedDate), DropdownIntent::selectDate,
                               UserInteractionStatus::interactionEnabled, true};
  }
}

// --- prefill and result -----------------------------------------------------

void TranslationAttributesAdapter::configureForTranslation(const std::optional<TranslationAttributesFiltering>& f) {
  attributesViewPurpose = TranslationAttributesViewPurpose::translation;
  if (!f) return;
  formTranslationValueSearchQuery = f->valueSearchCriteria.searchQuery;
  formTranslationValueFilteringMethod = f->valueSearchCriteria.filteringMethod;
  formStatusFilteringMethod = f->statusCriteria.filteringMethod;
  alreadySelectedStatusIds.clear();
  for (const auto& s : f->statusCriteria.selectedStatus) alreadySelectedStatusIds.insert(s.id);
  formBlankFilteringMethod = f->isBlankCriteria.filteringMethod;
  formPlaceholderFilteringMethod = f->hasPlaceholdersCriteria.filteringMethod;
  formATFilteringMethod = f->autoTranslationCriteria.filteringMethod;
  formIssueFilteringMethod = f->issueFilteringCriteria.filteringMethod;
  alreadySelectedIssueIds.clear();
  for (auto issue : f->issueFilteringCriteria.selectedIssues) alreadySelectedIssueIds.insert(issueId(issue));
  formLanguageFilteringMethod = f->languageFilteringCriteria.filteringMethod;
  alreadySelectedLanguageIds.clear();
  for (const auto& l : f->languageFilteringCriteria.selectedLanguages) alreadySelectedLanguageIds.insert(l.id);
  formModifiedByFilteringMethod = f->modifiedByCriteria.filteringMethod;
  alreadySelectedMemberIds.clear();
  for (const auto& m : f->modifiedByCriteria.selectedMembers) alreadySelectedMemberIds.insert(m.userId);
  formModifiedDateFilteringMethod = f->modifiedDateCriteria.filteringMethod;
  formSelectedDate = f->modifiedDateCriteria.selectedDate;
}

// Reuses configureForTranslation() by copying the shared criteria into a translation filter. The
// criteria a base value does not have are left at their defaults there, so they need separate
// treatment afterwards.
void TranslationAttributesAdapter::configureForBaseValue(const std::optional<BaseValueAttributesFiltering>& f) {
  attributesViewPurpose = TranslationAttributesViewPurpose::baseValue;
  if (!f) return;
  TranslationAttributesFiltering as;
  as.valueSearchCriteria = f->valueSearchCriteria;
  as.statusCriteria = f->statusCriteria;
  as.isBlankCriteria = f->isBlankCriteria;
  as.hasPlaceholdersCriteria = f->hasPlaceholdersCriteria;
  as.modifiedByCriteria = f->modifiedByCriteria;
  as.modifiedDateCriteria = f->modifiedDateCriteria;
  // The language choice is saved first because the call below would overwrite it with the defaults
  // of the temporary filter. It is put back afterwards, so prefilling a base value leaves the
  // language part of the form untouched.
  const auto languageMethod = formLanguageFilteringMethod;
  const auto languages = alreadySelectedLanguageIds;
  configureForTranslation(as);
  // Must come after the call above, which sets the purpose to translation.
  attributesViewPurpose = TranslationAttributesViewPurpose::baseValue;
  formLanguageFilteringMethod = languageMethod;
  alreadySelectedLanguageIds = languages;
  formATFilteringMethod = FilteringMethod::none;
  formIssueFilteringMethod = FilteringMethod::none;
  alreadySelectedIssueIds.clear();
}

// Reads the form into a filter. Selected options come from the flags in the loaded lists, not from
// the prefilled id sets. Search, modified by and modified date drop their method when they have no
// value to compare with, while status, issue and language pass their method on even when nothing
// is selected.
TranslationAttributesFiltering TranslationAttributesAdapter::makeTranslationAttributesFiltering() const {
  TranslationAttributesFiltering f;
  // An empty query switches the criterion off without touching the form: "equals" with an empty
  // text gives none, and with "abc" it gives equals. The radio button can therefore stay selected
  // while the user empties the field.
  f.valueSearchCriteria = {formTranslationValueSearchQuery,
                           formTranslationValueSearchQuery.empty() ? FilteringMethod::none
                                                                   : formTranslationValueFilteringMethod};
  for (const auto& s : availableTranslationStatus)
    if (s.state.selected) f.statusCriteria.selectedStatus.push_back(s.translationStatus);
  f.statusCriteria.filteringMethod = formStatusFilteringMethod;
  f.isBlankCriteria.filteringMethod = formBlankFilteringMethod;
  f.hasPlaceholdersCriteria.filteringMethod = formPlaceholderFilteringMethod;
  f.autoTranslationCriteria.filteringMethod = formATFilteringMethod;
  for (const auto& i : availableTranslationIssues)
    if (i.state.selected) f.issueFilteringCriteria.selectedIssues.push_back(i.issue);
  f.issueFilteringCriteria.filteringMethod = formIssueFilteringMethod;
  for (const auto& l : availableLanguages)
    if (l.state.selected) f.languageFilteringCriteria.selectedLanguages.push_back(l.language);
  f.languageFilteringCriteria.filteringMethod = formLanguageFilteringMethod;
  for (const auto& m : projectMembers)
    if (m.state.selected) f.modifiedByCriteria.selectedMembers.push_back(m.member);
  // A method without any selected member would have nothing to match, so it is sent as none. The
  // date criterion below follows the same rule when no date is set.
  f.modifiedByCriteria.filteringMethod =
      f.modifiedByCriteria.selectedMembers.empty() ? FilteringMethod::none : formModifiedByFilteringMethod;
  f.modifiedDateCriteria.selectedDate = formSelectedDate;
  f.modifiedDateCriteria.filteringMethod = formSelectedDate ? formModifiedDateFilteringMethod : FilteringMethod::none;
  return f;
}

// Derived from the translation filter so that both share the rules for empty values. Language,
// issue and machine translation criteria are left out, as the base value type gets just the six
// copied here.
BaseValueAttributesFiltering TranslationAttributesAdapter::makeBaseValueAttributesFiltering() const {
  const auto t = makeTranslationAttributesFiltering();
  BaseValueAttributesFiltering f;
  f.valueSearchCriteria = t.valueSearchCriteria;
  f.statusCriteria = t.statusCriteria;
  f.isBlankCriteria = t.isBlankCriteria;
  f.hasPlaceholdersCriteria = t.hasPlaceholdersCriteria;
  f.modifiedByCriteria = t.modifiedByCriteria;
  f.modifiedDateCriteria = t.modifiedDateCriteria;
  return f;
}

// The entity type is translationValue for both purposes, so a receiver has to look at the type
// held in data to tell a base value filter from a translation one.
EntityPayload TranslationAttributesAdapter::currentSelectionPayload() const {
  EntityPayload payload;
  if (attributesViewPurpose == TranslationAttributesViewPurpose::translation)
    payload.data = {makeTranslationAttributesFiltering()};
  else
    payload.data = {makeBaseValueAttributesFiltering()};
  payload.entityType = EntityType::translationValue;
  payload.transactionMode = TransactionMode::createOrUpdate;
  return payload;
}

// --- options ----------------------------------------------------------------

UiState TranslationAttributesAdapter::freshState(bool selected) const {
  UiState state;
  state.selected = selected;
  state.workflow = workflow;
  state.userInteractionStatus = UserInteractionStatus::interactionEnabled;
  state.displayTagColor = true;
  return state;
}

// Replaces the language list and notes the rows that match the prefilled ids. The paths are not
// emitted here: they wait until applyMembersAndStatuses() has reloaded the view, since before that
// the rows may not exist on screen.
void TranslationAttributesAdapter::buildLanguageOptions(const ProjectViewModel& project) {
  std::vector<StatefulLanguage> languages;
  for (std::size_t i = 0; i < project.additionalLanguages.size(); ++i) {
    const auto& language = project.additionalLanguages[i];
    const bool selected = alreadySelectedLanguageIds.count(language.id) != 0;
    if (selected) initiallySelectedIndexPaths.push_back({static_cast<int>(S::languageOptions), static_cast<int>(i)});
    languages.push_back(StatefulLanguage{language.id, language, freshState(selected)});
  }
  availableLanguages = std::move(languages);
}

// Installs a new set of members and statuses, then tells the view. Each list is built aside and
// moved in at the end, because the old member list is still searched while the new one is being
// filled.
void TranslationAttributesAdapter::applyMembersAndStatuses(const MembersAndStatuses& value) {
  std::vector<StatefulMemberLite> members;
  for (std::size_t i = 0; i < value.members.size(); ++i) {
    const auto& member = value.members[i];
    auto kept = std::find_if(projectMembers.begin(), projectMembers.end(),
                             [&](const StatefulMemberLite& m) { return m.id == member.userId; });
    // A member already in the list keeps its state, so fresh profile data does not undo the user's
    // choice. Its row is not queued for restoring either; that is done just for members seen for
    // the first time.
    if (kept != projectMembers.end()) {
      members.push_back(StatefulMemberLite{member.userId, member, kept->state});
    } else {
      const bool selected = alreadySelectedMemberIds.count(member.userId) != 0;
      if (selected) initiallySelectedIndexPaths.push_back({static_cast<int>(S::modifiedByOptions), static_cast<int>(i)});
      members.push_back(StatefulMemberLite{member.userId, member, freshState(selected)});
    }
  }
  projectMembers = std::move(members);
  std::vector<StatefulTranslationStatus> statuses;
  for (std::size_t i = 0; i < value.statuses.size(); ++i) {
    const auto& status = value.statuses[i];
    const bool selected = alreadySelectedStatusIds.count(status.id) != 0;
    if (selected) initiallySelectedIndexPaths.push_back({static_cast<int>(S::statusOptions), static_cast<int>(i)});
    statuses.push_back(StatefulTranslationStatus{status.id, status, freshState(selected)});
  }
  availableTranslationStatus = std::move(statuses);
  // The reload has to go out before the selections, because the restored paths refer to rows of
  // the lists installed above.
  reloadMainView.accept(true);
  emitInitialSelections();
}

// Starts the stream that fills the option lists: the selected project gives the languages at once,
// then its statuses and members. The adapter must already be owned by a shared_ptr, otherwise
// weak_from_this() yields an empty pointer and the results are dropped.
void TranslationAttributesAdapter::load() {
  // The callbacks hold a weak pointer because the subscription is kept in the adapter's own
  // disposeBag; a strong one would form a cycle and keep the adapter alive. The sources are
  // captured separately, so the inner streams can be created without reaching through the adapter.
  std::weak_ptr<TranslationAttributesAdapter> weak = weak_from_this();
  auto scheduler = stateScheduler_;
  auto sources = sources_;
  sources_->selectedProject()
      .observeOn(scheduler)
      .doOnNext([weak](const ProjectViewModel& project) {
        if (auto self = weak.lock()) self->buildLanguageOptions(project);
      })
      .flatMapLatest([sources](const ProjectViewModel& project) {
        // A change of project drops the previous project's streams, so late results for it cannot
        // overwrite the new lists. combineLatest waits for both inputs, so nothing is applied
        // until statuses and members have each arrived once.
        return rx::combineLatest(sources->statuses(project.id), sources->members(project.id, project.organizationId));
      })
      .map([](const std::tuple<std::vector<StatusViewModel>, std::vector<ProjectMemberViewModel>>& pair) {
        MembersAndStatuses value;
        value.statuses = std::get<0>(pair);
        for (const auto& m : std::get<1>(pair)) {
          MemberLiteViewModel lite;
          lite.memberId = m.id;
          lite.userId = m.userId;
          lite.firstName = m.firstName;
          lite.lastName = m.lastName;
          // Avatar bytes are passed on when they are recognised as an image format. Empty or
          // unknown data leaves the avatar unset, so no undecodable bytes reach the cell.
          if (!m.avatar.empty() && platform::images::sniffImageFormat(m.avatar) != platform::images::ImageFormat::unknown)
            lite.avatar = std::string(m.avatar.begin(), m.avatar.end());
          lite.isSignedInUser = m.isSignedInUser;
          lite.isExMember = m.isDeleted;
          value.members.push_back(std::move(lite));
        }
        return value;
      })
      .distinctUntilChanged()
      .observeOn(scheduler)
      .subscribe([weak](const MembersAndStatuses& value) {
        if (auto self = weak.lock()) self->applyMembersAndStatuses(value);
      })
      .disposed(disposeBag);
}

// Emits the queued rows once and then forgets the prefilled ids, so that a later load does not
// restore them over the user's edits. When nothing matched, it returns early and keeps the ids,
// leaving them for a later value to match.
void TranslationAttributesAdapter::emitInitialSelections() {
  if (initiallySelectedIndexPaths.empty()) return;
  // The queue is emptied before anything is emitted, so a listener that causes new paths to be
  // queued does not alter the vector being walked. The explicit clear() is needed because a
  // moved-from vector has no guaranteed content.
  const auto paths = std::move(initiallySelectedIndexPaths);
  initiallySelectedIndexPaths.clear();
  for (const auto& path : paths) restoreInitialSelections.accept(path);
  alreadySelectedMemberIds.clear();
  alreadySelectedStatusIds.clear();
  alreadySelectedIssueIds.clear();
  alreadySelectedLanguageIds.clear();
}

// The single place where one option's flag is changed and announced. It does nothing outside the
// two workflows that allow selection, and nothing for a path without an option behind it, so
// callers need not check either. The event is sent even if the flag already had that value.
void TranslationAttributesAdapter::setOptionSelected(bool selected, AttributesIndexPath indexPath) {
  if (workflow != ViewWorkflow::selectEntity && workflow != ViewWorkflow::filterCreation) return;
  const auto item = static_cast<std::size_t>(indexPath.item);
  auto set = [&](auto& list) {
    // Covers negative items as well: -1 cast to size_t is larger than any list.
    if (item >= list.size()) return false;
    list[item].state.selected = selected;
    return true;
  };
  bool done = false;
  switch (translationAttributesSection(indexPath.section).value_or(S::searchTitle)) {
    case S::languageOptions: done = set(availableLanguages); break;
    case S::statusOptions: done = set(availableTranslationStatus); break;
    case S::issueOptions: done = set(availableTranslationIssues); break;
    case S::modifiedByOptions: done = set(projectMembers); break;
    default: break;
  }
  if (done) cellSelectionRelay.accept({indexPath, selected});
}

// Goes through setOptionSelected() for each row, so the workflow check applies and the view hears
// of each row. clearSection() instead writes the flags directly and asks for whole sections to be
// reloaded.
void TranslationAttributesAdapter::deselectAllOptions(S section) {
  std::size_t count = 0;
  switch (section) {
    case S::languageOptions: count = availableLanguages.size(); break;
    case S::statusOptions: count = availableTranslationStatus.size(); break;
    case S::issueOptions: count = availableTranslationIssues.size(); break;
    case S::modifiedByOptions: count = projectMembers.size(); break;
    default: return;
  }
  for (std::size_t i = 0; i < count; ++i) setOptionSelected(false, {static_cast<int>(section), static_cast<int>(i)});
}

// Resets the criterion under a title section and sends one reload event naming the sections whose
// rows changed. Passing a section that is not a title changes nothing and emits nothing. It does
// not ask for the filter to be applied; didTapSectionButton() does that afterwards.
void TranslationAttributesAdapter::clearSection(S section) {
  auto unselect = [](auto& list) {
    for (auto& option : list) option.state.selected = false;
  };
  std::vector<S> reload;
  switch (section) {
    case S::languageScopeTitle:
      formLanguageFilteringMethod = FilteringMethod::none;
      unselect(availableLanguages);
      reload = {S::languageFilteringMethods, S::languageOptions};
      break;
    case S::searchTitle:
      formTranslationValueSearchQuery.clear();
      formTranslationValueFilteringMethod = FilteringMethod::none;
      reload = {S::searchFilteringMethods, S::searchQuery};
      break;
    case S::statusTitle:
      formStatusFilteringMethod = FilteringMethod::none;
      unselect(availableTranslationStatus);
      reload = {S::statusFilteringMethods, S::statusOptions};
      break;
    case S::blankTitle:
      formBlankFilteringMethod = FilteringMethod::none;
      reload = {S::blankMethods};
      break;
    case S::placeholderTitle:
      formPlaceholderFilteringMethod = FilteringMethod::none;
      reload = {S::placeholderMethods};
      break;
    case S::autoTranslateTitle:
      formATFilteringMethod = FilteringMethod::none;
      reload = {S::autoTranslateMethods};
      break;
    case S::issuesTitle:
      formIssueFilteringMethod = FilteringMethod::none;
      unselect(availableTranslationIssues);
      reload = {S::issueMethods, S::issueOptions};
      break;
    case S::modifiedByTitle:
      formModifiedByFilteringMethod = FilteringMethod::none;
      unselect(projectMembers);
      reload = {S::modifiedByMethods, S::modifiedByOptions};
      break;
    case S::modifiedDateTitle:
      formSelectedDate.reset();
      formModifiedDateFilteringMethod = FilteringMethod::none;
      reload = {S::modifiedDateMethods, S::modifiedDateQuery};
      break;
    default:
      return;
  }
  clearSectionsRelay.accept(reload);
}

// Finds the radio button row of a method. It returns nothing when the section does not offer that
// method, so callers can skip the cell event in that case.
std::optional<AttributesIndexPath> TranslationAttributesAdapter::indexPathForMethod(FilteringMethod method,
                                                                                    ApplyFilteringOn on) const {
  const auto entry = methodSection(on);
  if (!entry) return std::nullopt;
  auto it = std::find(entry->methods->begin(), entry->methods->end(), method);
  if (it == entry->methods->end()) return std::nullopt;
  return AttributesIndexPath{static_cast<int>(entry->section), static_cast<int>(it - entry->methods->begin())};
}

// Works out the rows a shift-click adds. The anchor is the last selected option other than the
// clicked one. With row 1 selected and row 4 clicked, the result is 1, 2, 3, and didInteract()
// adds row 4 itself. With row 5 selected and row 2 clicked, it is 2, 3, 4, as row 5 is already
// selected. Without an anchor the range starts at row 0. An unknown id or another entity type
// gives an empty list.
std::vector<AttributesIndexPath> TranslationAttributesAdapter::rangeSelectionIndexPaths(const std::string& clickedId,
                                                                                        EntityType type) const {
  std::vector<std::pair<std::string, bool>> options;  // id, selected
  S section;
  switch (type) {
    case EntityType::translationStatus:
      section = S::statusOptions;
      for (const auto& o : availableTranslationStatus) options.emplace_back(o.id, o.state.selected);
      break;
    case EntityType::translationIssue:
      section = S::issueOptions;
      for (const auto& o : availableTranslationIssues) options.emplace_back(o.id, o.state.selected);
      break;
    case EntityType::language:
      section = S::languageOptions;
      for (const auto& o : availableLanguages) options.emplace_back(o.id, o.state.selected);
      break;
    default:
      return {};
  }
  // Looks the state up by id and takes the first match, so options that share an id are all judged
  // by the first of them.
  auto firstSelected = [&](const std::string& id) {
    for (const auto& o : options)
      if (o.first == id) return o.second;
    return false;
  };
  // t is the clicked row and a the anchor. The loop does not stop early, so the highest matching
  // index wins: with rows 1 and 3 selected and row 6 clicked, a is 3 and the range is 3, 4, 5.
  std::optional<int> t, a;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].first == clickedId)
      t = static_cast<int>(i);
    else if (firstSelected(options[i].first))
      a = static_cast<int>(i);
  }
  if (!t) return {};
  int from = 0, to = *t;  // [from, to)
  if (a && *a > *t) {
    from = *t;
    to = *a;
  } else if (a) {
    from = *a;
  }
  std::vector<AttributesIndexPath> out;
  for (int i = from; i < to; ++i) out.push_back({static_cast<int>(section), i});
  return out;
}

// --- editing ----------------------------------------------------------------

void TranslationAttributesAdapter::finishOptionClick(S methodSectionId, const std::vector<FilteringMethod>& methods,
                                                     FilteringMethod& formMethod) {
  if (workflow != ViewWorkflow::filterCreation) return;
  if (formMethod == FilteringMethod::none) {
    formMethod = firstOr(methods, FilteringMethod::equals);
    cellSelectionRelay.accept({{static_cast<int>(methodSectionId), 0}, true});
  }
  autoApplyFilter.accept(true);
}

// Handles a click on an option. Members are single choice: the others are cleared and the clicked
// one is selected, so clicking a selected member keeps it. Statuses, issues and languages allow
// several, steered by the modifier: none replaces the selection, shift extends it, and command or
// no modifier toggles the clicked option.
void TranslationAttributesAdapter::didInteract(const TranslationAttributesRow& option, EntityType type,
                                               std::optional<SelectionModifier> modifier) {
  // The row of the first option that is the clicked one: equal in every field but
  // the on-screen state, which the cell shares with the list. A copy from an
  // earlier build of the list differs and finds no row.
  auto rowOf = [&](const auto& list, auto clicked) -> std::optional<int> {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The clicked option is taken by value, so its state can be overwritten with the list's
      // before comparing, leaving the other fields to decide the match.
      clicked.state = list[i].state;
      if (list[i] == clicked) return static_cast<int>(i);
    }
    return std::nullopt;
  };
  if (type == EntityType::projectMember) {
    const auto* clicked = std::get_if<StatefulMemberLite>(&option);
    deselectAllOptions(S::modifiedByOptions);
    if (clicked)
      if (auto row = rowOf(projectMembers, *clicked)) setOptionSelected(true, {static_cast<int>(S::modifiedByOptions), *row});
    finishOptionClick(S::modifiedByMethods, availableModifiedByMethods, formModifiedByFilteringMethod);
    return;
  }
  auto handle = [&](auto& list, const auto* clicked, S optionSection, S methodSectionId,
                    const std::vector<FilteringMethod>& methods, FilteringMethod& formMethod) {
    // A missing modifier counts as command, as on devices without a keyboard. This is why the
    // tests below also check that a modifier was given.
    const SelectionModifier m = modifier.value_or(SelectionModifier::command);
    std::vector<AttributesIndexPath> range;
    // Clearing has to happen before the selected flag is read below. The clicked option then
    // counts as unselected and gets selected, even if it was selected before the click.
    if (modifier && m == SelectionModifier::none) deselectAllOptions(optionSection);
    if (modifier && m == SelectionModifier::shift && clicked) range = rangeSelectionIndexPaths(clicked->id, type);
    if (clicked) {
      // The id tells whether the option is selected, while rowOf() demands full equality to name
      // the row to change. A click on a selected option removes just that option, so any shift
      // range is ignored in that case.
      auto match = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.id == clicked->id; });
      const auto row = rowOf(list, *clicked);
      if (match != list.end() && match->state.selected) {
        if (row) setOptionSelected(false, {static_cast<int>(optionSection), *row});
      } else {
        if (row) range.push_back({static_cast<int>(optionSection), *row});
        for (const auto& path : range) setOptionSelected(true, path);
      }
    }
    finishOptionClick(methodSectionId, methods, formMethod);
  };
  switch (type) {
    case EntityType::translationStatus:
      handle(availableTranslationStatus, std::get_if<StatefulTranslationStatus>(&option), S::statusOptions,
             S::statusFilteringMethods, availableStatusMethods, formStatusFilteringMethod);
      break;
    case EntityType::translationIssue:
      handle(availableTranslationIssues, std::get_if<StatefulTranslationIssue>(&option), S::issueOptions,
             S::issueMethods, availableIssueMethods, formIssueFilteringMethod);
      break;
    case EntityType::language:
      handle(availableLanguages, std::get_if<StatefulLanguage>(&option), S::languageOptions,
             S::languageFilteringMethods, availableLanguageScopeMethods, formLanguageFilteringMethod);
      break;
    default:
      break;
  }
}

// Switches the method of one criterion after a radio button click. The view is told to deselect
// the old button; no event is sent for the new one.
void TranslationAttributesAdapter::didSelectScope(FilteringMethod method, ApplyFilteringOn on) {
  const auto entry = methodSection(on);
  if (!entry) return;
  FilteringMethod& formMethod = this->*(entry->formMethod);
  if (formMethod == method) return;
  // Has to run before the assignment below: formMethod refers to the form field itself, so
  // afterwards the old method would be lost and its row could not be found.
  if (auto previous = indexPathForMethod(formMethod, on)) cellSelectionRelay.accept({*previous, false});
  formMethod = method;
  autoApplyFilter.accept(true);
}

// Stores the search text as it is typed. The first edit also picks a method if there is none,
// since a query without one would not filter. If the text is emptied later, the method stays and
// makeTranslationAttributesFiltering() sends none for it.
void TranslationAttributesAdapter::didChangeEntityName(const std::string& text, TextFieldPurpose purpose) {
  if (purpose != TextFieldPurpose::translationSearchQuery) return;
  formTranslationValueSearchQuery = text;
  if (formTranslationValueFilteringMethod == FilteringMethod::none) {
    formTranslationValueFilteringMethod = firstOr(availableTranslationSearchMethods, FilteringMethod::equals);
    cellSelectionRelay.accept({{static_cast<int>(S::searchFilteringMethods), 0}, true});
  }
  autoApplyFilter.accept(true);
}

void TranslationAttributesAdapter::didTapDropdown(DropdownIntent intent) {
  if (intent == DropdownIntent::selectDate) didIndicateToSelectDate.accept(formSelectedDate);
}

void TranslationAttributesAdapter::didTapClear() { formSelectedDate.reset(); }

// Takes the picker's result; no date empties the field. If no method was chosen yet, the first one
// offered becomes active and its radio button is marked, provided the list contains it.
void TranslationAttributesAdapter::didSelectDate(std::optional<platform::docdb::Timestamp> date) {
  formSelectedDate = date;
  const std::string text = dateText(date);
  if (formModifiedDateFilteringMethod == FilteringMethod::none) {
    formModifiedDateFilteringMethod = firstOr(availableModifiedDateMethods, FilteringMethod::before);
    if (auto row = indexPathForMethod(formModifiedDateFilteringMethod, ApplyFilteringOn::translationModifiedDate))
      cellSelectionRelay.accept({*row, true});
  }
  // Sends the new text for the single dropdown row directly, so that section needs no reload.
  updateSelectedDateRelay.accept({{static_cast<int>(S::modifiedDateQuery), 0}, text});
  autoApplyFilter.accept(true);
}

void TranslationAttributesAdapter::didTapInfoButton(const HeaderWithTitleViewModel& header) {
  infoAlert.accept(InfoAlert{header.titleText, header.infoButtonText.value_or(""), std::nullopt});
}

// Receives the number a header was given in rowViewModel(). Numbers outside the enum or of other
// sections are ignored. The form is cleared before autoApplyFilter fires, so a listener that reads
// the selection sees the emptied criterion.
void TranslationAttributesAdapter::didTapSectionButton(int referencingSection) {
  const auto section = translationAttributesSection(referencingSection);
  if (!section || !isTitle(*section)) return;
  clearSection(*section);
  autoApplyFilter.accept(true);
}

// Gives the geometry of each section, with narrow and wide screens differing just in the two input
// rows. Spacing between groups comes from the top inset, as the side and bottom insets are the
// same for all sections.
platform::ui::SectionLayout TranslationAttributesAdapter::sectionLayout(S section, bool horizontallyRegular) {
  using platform::ui::SectionLayout;
  SectionLayout layout;
  int top = 0;
  switch (section) {
    case S::languageScopeTitle:
    case S::searchTitle:
    case S::statusTitle:
    case S::blankTitle:
    case S::placeholderTitle:
    case S::autoTranslateTitle:
    case S::issuesTitle:
    case S::modifiedByTitle:
    case S::modifiedDateTitle:
      layout = SectionLayout::list(scaledPoints(45));
      // The language title opens the form and needs no gap. The search title gets 15, and later
      // titles get 45 to set each group apart from the one before.
      top = section == S::languageScopeTitle ? 0 : section == S::searchTitle ? 15 : 45;
      break;
    case S::languageFilteringMethods:
    case S::searchFilteringMethods:
    case S::statusFilteringMethods:
    case S::modifiedByMethods:
    case S::modifiedDateMethods:
      layout = SectionLayout::tiles(scaledPoints(150), scaledPoints(45), 15);
      // Set after tiles() has built the layout, so that it replaces whatever line spacing the
      // layout came with.
      layout.lineSpacing = 0;
      break;
    case S::blankMethods:
    case S::placeholderMethods:
    case S::autoTranslateMethods:
    case S::issueMethods: layout = SectionLayout::tiles(scaledPoints(150), scaledPoints(45), 0); break;
    case S::languageOptions: layout = SectionLayout::tiles(scaledPoints(110), scaledPoints(50), 10); break;
    case S::statusOptions: layout = SectionLayout::tiles(scaledPoints(120), scaledPoints(55), 10); break;
    case S::issueOptions: layout = SectionLayout::tiles(scaledPoints(120), scaledPoints(60), 10); break;
    case S::modifiedByOptions:
      layout = SectionLayout::tiles(scaledPoints(240), scaledPoints(60), 15);
      layout.lineSpacing = 0;
      top = 10;
      break;
    case S::searchQuery:
    case S::modifiedDateQuery:
      // When the width is regular, the field takes one of two columns instead of stretching across
      // the whole row.
      layout = horizontallyRegular ? SectionLayout::columns(2, scaledPoints(45), 0) : SectionLayout::list(scaledPoints(45));
      top = 10;
      break;
  }
  layout.contentInsets = {top, 15, 0, 15};
  return layout;
}

}  // namespace tavrine
