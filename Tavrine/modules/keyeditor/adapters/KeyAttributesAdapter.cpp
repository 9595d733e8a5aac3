/*
 * Keeps the form behind a panel that filters translation keys by their attributes, and turns it
 * into rows, criteria and screen events. Small lookup tables tie each section to its form fields,
 * and the rows, the user's actions and the restoring of choices all go through them or must agree
 * with them. An action changes the form under mutex_, then tells the screen which rows changed
 * and, where the filter should run again, sends autoApplyFilter. Saved criteria must be restored
 * before the first member list arrives, because saved member ids are matched only when a member's
 * row is first made.
 */
#include "Tavrine/modules/keyeditor/adapters/KeyAttributesAdapter.h"

#include <algorithm>

#include "Tavrine/shared/DateFormatting.h"
#include "platform/images/ImageCodec.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using S = KeyAttributesSection;
using On = ApplyFilteringOn;
using platform::docdb::Timestamp;
using platform::strings::localized;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

bool sameMethod(FilteringMethod a, FilteringMethod b) { return static_cast<int>(a) == static_cast<int>(b); }

// Doubles as the test for a title section: nullptr means the section is not one, and
// cellViewModel, reuseIdentifier and didTapSectionButton all rely on that.
const char* titleKey(S section) {
  switch (section) {
    case S::keySearchTitle: return "title_key";
    case S::descriptionTitle: return "title_description";
    case S::descriptionSearchTitle: return "title_description_text";
    case S::screenshotTitle: return "title_screenshot";
    case S::pluralTitle: return "title_plural";
    case S::charLimitTitle: return "title_character_limit";
    case S::customAttributesSearchTitle: return "title_custom_attributes";
    case S::modifiedByTitle: return "title_modified_by";
    case S::modifiedDateTitle: return "title_modified_date";
    default: return nullptr;
  }
}

// The search fields: purpose, text and method fields, offered list, methods section.
struct SearchField {
  TextFieldPurpose purpose;
  // Pointers to members let one description serve whichever Form is at hand, as in
  // f.*(field->text), for reading and for writing.
  std::string KeyAttributesAdapter::Form::*text;
  FilteringMethod KeyAttributesAdapter::Form::*method;
  S methodsSection;
};

// A purpose with no search field here gives nullopt, which makes didChangeQuery ignore the text.
std::optional<SearchField> searchField(TextFieldPurpose purpose) {
  using F = KeyAttributesAdapter::Form;
  switch (purpose) {
    case TextFieldPurpose::keySearchQuery:
      return SearchField{purpose, &F::keySearchQuery, &F::keyFilteringMethod, S::keySearchMethods};
    case TextFieldPurpose::descriptionSearchQuery:
      return SearchField{purpose, &F::descriptionSearchQuery, &F::descriptionSearchFilteringMethod,
                         S::descriptionSearchMethods};
    case TextFieldPurpose::customAttributesSearchQuery:
      return SearchField{purpose, &F::customAttributesSearchQuery, &F::customAttributesFilteringMethod,
                         S::customAttributesSearchMethods};
    default:
      return std::nullopt;
  }
}

// Goes through the purpose, so a field's section and its purpose lead to the same text and method.
std::optional<SearchField> searchFieldOfSection(S section) {
  switch (section) {
    case S::keySearchQuery: return searchField(TextFieldPurpose::keySearchQuery);
    case S::descriptionSearchQuery: return searchField(TextFieldPurpose::descriptionSearchQuery);
    case S::customAttributesSearchQuery: return searchField(TextFieldPurpose::customAttributesSearchQuery);
    default: return std::nullopt;
  }
}

// A method without text would have nothing to match, so it is reported as none. Only the criteria
// are affected: the form keeps the chosen method, and it counts again once text is typed.
StringFilteringSubject searchSubject(const std::string& text, FilteringMethod method) {
  return StringFilteringSubject{text, text.empty() ? FilteringMethod::none : method};
}

// Reduces a project member to what a row shows. loadData compares these reduced members, so a
// field left out here cannot cause a reload.
MemberLiteViewModel liteMember(const ProjectMemberViewModel& m) {
  MemberLiteViewModel lite;
  lite.memberId = m.id;
  lite.userId = m.userId;
  lite.firstName = m.firstName;
  lite.lastName = m.lastName;
  // An avatar that is no readable image shows no avatar.
  if (!m.avatar.empty() && platform::images::sniffImageFormat(m.avatar) != platform::images::ImageFormat::unknown)
    lite.avatar = std::string(m.avatar.begin(), m.avatar.end());
  lite.isSignedInUser = m.isSignedInUser;
  lite.isExMember = m.isDeleted;
  return lite;
}

// Compares whole members with operator==, not just user ids. applyProjectMembers therefore
// refreshes chosen members when their data changes.
bool contains(const std::vector<MemberLiteViewModel>& members, const MemberLiteViewModel& member) {
  return std::find(members.begin(), members.end(), member) != members.end();
}

}  // namespace

// Raw values below 0 or from kKeyAttributesSectionCount upwards give nullopt.
std::optional<KeyAttributesSection> keyAttributesSection(int raw) {
  return filterPanelSection<S, kKeyAttributesSectionCount>(raw);
}

KeyAttributesAdapter::KeyAttributesAdapter(rx::SchedulerPtr genericSerialScheduler, rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<const UserSettingsProvider> userSettingsProvider,
                                           ProjectMembersStream projectMembers)
    : FilterPanelAdapter(std::move(genericSerialScheduler), std::move(networkScheduler), std::move(userSettingsProvider),
                         std::move(projectMembers)) {
  // Under this workflow taps on members select nothing. Member selection works only after the
  // workflow is set to selectEntity or filterCreation.
  setWorkflow(ViewWorkflow::manageEntity);
}

// Returns a copy made under the lock, so the caller can read it while other threads change the
// form.
KeyAttributesAdapter::Form KeyAttributesAdapter::form() const {
  Lock l(mutex_);
  return form_;
}

std::vector<StatefulMemberLite> KeyAttributesAdapter::projectMembers() const {
  Lock l(mutex_);
  return projectMembers_;
}

// The central table of the filter subjects: for each one, the form field holding its method, the
// list of methods offered and the section showing them. A new subject needs a case here and an
// entry in the list of attributeOfMethodsSection.
std::optional<KeyAttributesAdapter::Attribute> KeyAttributesAdapter::attribute(ApplyFilteringOn on) const {
  switch (on) {
    case On::translationKey:
      return Attribute{on, &Form::keyFilteringMethod, &availableKeySearchMethods, S::keySearchMethods};
    case On::description:
      return Attribute{on, &Form::descriptionFilteringMethod, &availableDescriptionMethods, S::descriptionMethods};
    case On::descriptionText:
      return Attribute{on, &Form::descriptionSearchFilteringMethod, &availableDescriptionSearchMethods,
                       S::descriptionSearchMethods};
    case On::screenshot:
      return Attribute{on, &Form::screenshotFilteringMethod, &availableScreenshotMethods, S::screenshotMethods};
    case On::pluralSetting:
      return Attribute{on, &Form::pluralFilteringMethod, &availablePluralMethods, S::pluralMethods};
    case On::characterLimit:
      return Attribute{on, &Form::charLimitFilteringMethod, &availableCharLimitMethods, S::charLimitMethods};
    case On::customAttributes:
      return Attribute{on, &Form::customAttributesFilteringMethod, &availableCustomAttributeSearchMethods,
                       S::customAttributesSearchMethods};
    case On::keyModifiedBy:
      return Attribute{on, &Form::modifiedByFilteringMethod, &availableModifiedByMethods, S::modifiedByMethods};
    case On::keyModifiedDate:
      return Attribute{on, &Form::modifiedDateFilteringMethod, &availableModifiedDateMethods, S::modifiedDateMethods};
    default:
      return std::nullopt;
  }
}

// The reverse lookup, by scanning the subjects.
std::optional<KeyAttributesAdapter::Attribute> KeyAttributesAdapter::attributeOfMethodsSection(S section) const {
  for (On on : {On::translationKey, On::description, On::descriptionText, On::screenshot, On::pluralSetting,
                On::characterLimit, On::customAttributes, On::keyModifiedBy, On::keyModifiedDate}) {
    // The result is dereferenced without a check, so each subject in the list above must have a
    // case in attribute().
    auto a = attribute(on);
    if (a->methodsSection == section) return a;
  }
  return std::nullopt;
}

// ---- criteria

KeyAttributesFiltering KeyAttributesAdapter::currentSelections() const {
  Lock l(mutex_);
  const Form& f = form_;
  KeyAttributesFiltering out;
  out.keySearchCriteria = searchSubject(f.keySearchQuery, f.keyFilteringMethod);
  out.descriptionCriteria.filteringMethod = f.descriptionFilteringMethod;
  out.descriptionSearchCriteria = searchSubject(f.descriptionSearchQuery, f.descriptionSearchFilteringMethod);
  out.isPlural.filteringMethod = f.pluralFilteringMethod;
  out.hasScreenshots.filteringMethod = f.screenshotFilteringMethod;
  out.hasCharacterLimit.filteringMethod = f.charLimitFilteringMethod;
  out.modifiedByCriteria.selectedMembers = f.selectedMembers;
  // With a method chosen but no member picked the criteria say none, so a half-filled section does
  // not filter.
  out.modifiedByCriteria.filteringMethod = f.selectedMembers.empty() ? FilteringMethod::none : f.modifiedByFilteringMethod;
  out.modifiedDateCriteria.selectedDate = f.selectedDate;
  out.modifiedDateCriteria.filteringMethod = f.selectedDate ? f.modifiedDateFilteringMethod : FilteringMethod::none;
  out.customAttributesCriteria = searchSubject(f.customAttributesSearchQuery, f.customAttributesFilteringMethod);
  return out;
}

// Without criteria the form stays as it is. Nothing is sent to the screen from here; restored
// member rows are announced later by applyProjectMembers.
void KeyAttributesAdapter::restoreSelections(const std::optional<KeyAttributesFiltering>& criteria) {
  if (!criteria) return;
  Lock l(mutex_);
  Form& f = form_;
  f.keySearchQuery = criteria->keySearchCriteria.searchQuery;
  f.keyFilteringMethod = criteria->keySearchCriteria.filteringMethod;
  f.descriptionFilteringMethod = criteria->descriptionCriteria.filteringMethod;
  f.descriptionSearchQuery = criteria->descriptionSearchCriteria.searchQuery;
  f.descriptionSearchFilteringMethod = criteria->descriptionSearchCriteria.filteringMethod;
  f.pluralFilteringMethod = criteria->isPlural.filteringMethod;
  f.screenshotFilteringMethod = criteria->hasScreenshots.filteringMethod;
  f.charLimitFilteringMethod = criteria->hasCharacterLimit.filteringMethod;
  f.selectedDate = criteria->modifiedDateCriteria.selectedDate;
  f.modifiedDateFilteringMethod = criteria->modifiedDateCriteria.filteringMethod;
  // Ids left from an earlier restore would otherwise select members that the new criteria do not
  // name.
  f.alreadySelectedMemberIds.clear();
  // Only the ids are kept, since the rows may not exist yet. makeStatefulMember looks them up and
  // fills selectedMembers with the current data of those members.
  for (const auto& member : criteria->modifiedByCriteria.selectedMembers) f.alreadySelectedMemberIds.insert(member.userId);
  f.modifiedByFilteringMethod = criteria->modifiedByCriteria.filteringMethod;
  f.customAttributesSearchQuery = criteria->customAttributesCriteria.searchQuery;
  f.customAttributesFilteringMethod = criteria->customAttributesCriteria.filteringMethod;
}

// ---- rows

int KeyAttributesAdapter::numberOfItems(S section) const {
  if (auto a = attributeOfMethodsSection(section)) return static_cast<int>(a->offered->size());
  if (section == S::modifiedByOptions) {
    Lock l(mutex_);
    return static_cast<int>(projectMembers_.size());
  }
  return keyAttributesSection(static_cast<int>(section)) ? 1 : 0;
}

// Tests the sections in the same order as cellViewModel. Keep the two in step, or a cell would be
// given a row model of another kind.
std::string_view KeyAttributesAdapter::reuseIdentifier(KeyAttributesIndexPath indexPath) const {
  const S s = indexPath.section;
  if (titleKey(s)) return "HeaderCCell";
  if (attributeOfMethodsSection(s)) return "RadioButtonCCell";
  if (searchFieldOfSection(s)) return "EntityNameCCell";
  if (s == S::modifiedByOptions) return "MemberLiteCell";
  if (s == S::modifiedDateQuery) return "DropdownCCell";
  return {};
}

// Holds the lock throughout, so a row's value, selection and description come from the same state
// of the form.
KeyAttributesRow KeyAttributesAdapter::cellViewModel(KeyAttributesIndexPath indexPath) const {
  Lock l(mutex_);
  const S s = indexPath.section;
  const Form& f = form_;
  if (const char* key = titleKey(s)) {
    HeaderWithTitleViewModel header;
    header.titleText = localized(key);
    // The first title of the panel has nothing above it to be separated from.
    header.shouldShowCellSeparator = s != S::keySearchTitle;
    header.sectionButtonText = localized("common_clear");
    // The raw value identifies the title whose section is to be cleared; didTapSectionButton takes
    // the same number.
    header.referencingSection = static_cast<int>(s);
    return header;
  }
  if (auto a = attributeOfMethodsSection(s)) {
    FilterScopeSelectionViewModel row;
    const auto& offered = *a->offered;
    // An item outside the list leaves the row with its default method instead of reading past the
    // end.
    if (indexPath.item >= 0 && indexPath.item < static_cast<int>(offered.size()))
      row.filteringMethod = offered[static_cast<std::size_t>(indexPath.item)];
    // Selection is worked out from the form each time, so a row built again after a reload shows
    // the current choice.
    row.isSelected = sameMethod(row.filteringMethod, f.*(a->method));
    row.applyFilteringOn = a->on;
    row.shouldShowCellSeparator = false;
    row.allowsSelection = true;
    // The description comes from a temporary subject holding the form's own method. searchSubject
    // is not used here, so a method chosen before any text is typed is still described.
    switch (a->on) {
      case On::translationKey: row.filteringSubjectDescriber = StringFilteringSubject{f.keySearchQuery, f.keyFilteringMethod}.filterDescriber(); break;
      case On::description: row.filteringSubjectDescriber = DescriptionFilteringSubject{f.descriptionFilteringMethod}.filterDescriber(); break;
      case On::descriptionText:
        row.filteringSubjectDescriber =
            StringFilteringSubject{f.descriptionSearchQuery, f.descriptionSearchFilteringMethod}.filterDescriber();
        break;
      case On::screenshot: row.filteringSubjectDescriber = ScreenshotFilteringSubject{f.screenshotFilteringMethod}.filterDescriber(); break;
      case On::pluralSetting: row.filteringSubjectDescriber = PluralFilteringSubject{f.pluralFilteringMethod}.filterDescriber(); break;
      case On::characterLimit: row.filteringSubjectDescriber = CharLimitFilteringSubject{f.charLimitFilteringMethod}.filterDescriber(); break;
      case On::customAttributes:
        row.filteringSubjectDescriber =
            StringFilteringSubject{f.customAttributesSearchQuery, f.customAttributesFilteringMethod}.filterDescriber();
        break;
      case On::keyModifiedBy: row.filteringSubjectDescriber = localized("title_modified_by"); break;
      case On::keyModifiedDate:
        // While no date is set the rows read with today's date.
        row.filteringSubjectDescriber =
            DateFilteringSubject{f.selectedDate.value_or(Timestamp::now()), f.modifiedDateFilteringMethod}.filterDescriber();
        break;
      default: break;
    }
    return row;
  }
  if (auto field = searchFieldOfSection(s)) {
    EntityNameViewModel row;
    row.name = f.*(field->text);
    row.namePlaceholder = localized("search_query");
    row.purpose = field->purpose;
    row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
    return row;
  }
  if (s == S::modifiedByOptions) {
    // The member list can be replaced between the count and this request, so an index that no
    // longer fits gives an empty row.
    if (indexPath.item >= 0 && indexPath.item < static_cast<int>(projectMembers_.size()))
      return projectMembers_[static_cast<std::size_t>(indexPath.item)];
    return StatefulMemberLite{};
  }
  // The date row is what remains after the other kinds, so a new kind of section must be handled
  // above this line.
  return filterDateRow(f.selectedDate);
}

// ---- members

void KeyAttributesAdapter::loadData() {
  // The subscription lives in this object's own disposeBag, so a strong reference in it would keep
  // the adapter alive for ever. The adapter must already be owned by a shared_ptr, or this pointer
  // is empty and no members are applied.
  std::weak_ptr<KeyAttributesAdapter> weak = weak_from_this();
  // Copied so that the callbacks need not touch the adapter, which may be gone when they run.
  auto stream = projectMembersStream_;
  auto network = networkScheduler_;
  userSettingsProvider_->selectedProject()
      .observeOn(network)
      .flatMapLatest([weak, stream, network](const ProjectViewModel& project)
                         -> rx::Observable<std::vector<ProjectMemberViewModel>> {
        if (weak.expired() || !stream) return rx::Observable<std::vector<ProjectMemberViewModel>>::empty();
        // Brings the members back to the network scheduler whatever thread their stream uses, so
        // the conversion with its avatar check runs there.
        return stream(project.id, project.organizationId).observeOn(network);
      })
      .map([](const std::vector<ProjectMemberViewModel>& members) {
        std::vector<MemberLiteViewModel> out;
        out.reserve(members.size());
        for (const auto& m : members) out.push_back(liteMember(m));
        return out;
      })
      .distinctUntilChanged()
      .observeOn(genericSerialScheduler_)
      .subscribe([weak](const std::vector<MemberLiteViewModel>& members) {
        if (auto self = weak.lock()) self->applyProjectMembers(members);
      })
      .disposed(disposeBag);
}

// The caller holds mutex_, and projectMembers_ must still be the old list, since a member already
// shown is recognised there by user id.
StatefulMemberLite KeyAttributesAdapter::makeStatefulMember(const MemberLiteViewModel& member, int position) {
  StatefulMemberLite row;
  row.id = member.userId;
  row.member = member;
  auto known = std::find_if(projectMembers_.begin(), projectMembers_.end(),
                            [&](const StatefulMemberLite& r) { return r.id == row.id; });
  if (known != projectMembers_.end()) {
    // A known row keeps its state, so a refresh of the members does not bring back the saved
    // selection over what the user has done since.
    row.state = known->state;
    return row;
  }
  // Only a member seen for the first time is matched with the saved ids. If "u2" was saved and
  // arrives at position 1, item 1 of modifiedByOptions is queued for restoring and the member
  // joins selectedMembers.
  const bool selected = form_.alreadySelectedMemberIds.count(member.userId) > 0;
  if (selected) {
    initiallySelectedIndexPaths_.push_back({S::modifiedByOptions, position});
    // The member may be chosen already, for instance when its row vanished and came back; it must
    // not be listed twice.
    if (!contains(form_.selectedMembers, member)) form_.selectedMembers.push_back(member);
  }
  row.state = UiState{selected, workflow(), UserInteractionStatus::interactionEnabled, std::nullopt, true};
  return row;
}

void KeyAttributesAdapter::applyProjectMembers(const std::vector<MemberLiteViewModel>& members) {
  std::vector<KeyAttributesIndexPath> restored;
  {
    Lock l(mutex_);
    std::vector<StatefulMemberLite> rows;
    rows.reserve(members.size());
    int position = 0;
    // The rows are built before projectMembers_ is replaced below, because makeStatefulMember
    // takes the earlier states from it.
    for (const auto& member : members) rows.push_back(makeStatefulMember(member, position++));
    // A chosen member whose data changed is the same member: keep one entry, with the new data, so a
    // later tap on the row still finds and replaces it.
    for (auto& chosen : form_.selectedMembers) {
      auto fresh = std::find_if(members.begin(), members.end(),
                                [&](const MemberLiteViewModel& m) { return m.userId == chosen.userId; });
      // A chosen member missing from the new list stays chosen with its old data.
      if (fresh != members.end()) chosen = *fresh;
    }
    projectMembers_ = std::move(rows);
    restored = std::move(initiallySelectedIndexPaths_);
    // A moved-from vector has no specified content, so it is emptied explicitly; otherwise old
    // paths could be restored again with the next list.
    initiallySelectedIndexPaths_.clear();
  }
  // Sent after the lock is released, and before the restored paths, because a path means something
  // to the screen only once the new rows are loaded.
  reloadMainView.accept(false);
  for (const auto& path : restored) restoreInitialSelections.accept(path);
}

// ---- the user's actions

std::optional<KeyAttributesIndexPath> KeyAttributesAdapter::indexPathLocked(FilteringMethod method,
                                                                            ApplyFilteringOn subject) const {
  auto a = attribute(subject);
  if (!a) return std::nullopt;
  const auto& offered = *a->offered;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    // The item number is the method's place in the offered list: the third method gives item 2.
    if (sameMethod(offered[i], method)) return KeyAttributesIndexPath{a->methodsSection, static_cast<int>(i)};
  }
  // Reached when the list does not offer the method. Callers then send no selection event for it.
  return std::nullopt;
}

std::optional<KeyAttributesIndexPath> KeyAttributesAdapter::indexPathOfChosenMethod(FilteringMethod method,
                                                                                    ApplyFilteringOn subject) const {
  // Needs no lock, because the lookup reads the offered list and its arguments but not the form.
  return indexPathLocked(method, subject);
}

// Replaces the method of one subject and has the screen deselect the row of the former one.
void KeyAttributesAdapter::didChooseMethod(FilteringMethod method, ApplyFilteringOn subject) {
  auto a = attribute(subject);
  if (!a) return;
  std::optional<KeyAttributesIndexPath> previous;
  {
    Lock l(mutex_);
    FilteringMethod& current = form_.*(a->method);
    // Choosing the current method again changes nothing, so the filter is not applied a second
    // time.
    if (sameMethod(method, current)) return;
    // Must come before the assignment: current is a reference into the form, and afterwards the
    // old method would be lost.
    previous = indexPathLocked(current, subject);
    current = method;
  }
  // The new row has shown itself selected already.
  if (previous) cellSelectionRelay.accept({*previous, false});
  autoApplyFilter.accept(true);
}

// Stores each change of the text and applies the filter again, when the text becomes empty too.
void KeyAttributesAdapter::didChangeQuery(const std::string& text, TextFieldPurpose purpose) {
  auto field = searchField(purpose);
  if (!field) return;
  bool chose = false;
  {
    Lock l(mutex_);
    form_.*(field->text) = text;
    FilteringMethod& method = form_.*(field->method);
    // Text without a method could not filter, so the first offered method is chosen for the user.
    // The list must not be empty, as front() is called on it.
    if (method == FilteringMethod::none) {
      method = attributeOfMethodsSection(field->methodsSection)->offered->front();
      chose = true;
    }
  }
  // Item 0 is the row of the method taken with front().
  if (chose) cellSelectionRelay.accept({{field->methodsSection, 0}, true});
  autoApplyFilter.accept(true);
}

// The caller holds mutex_. It walks the rows, not the chosen members, because each event needs the
// row's position; a chosen member without a row therefore stays chosen.
void KeyAttributesAdapter::deselectAllMembersLocked() {
  const ViewWorkflow w = workflow();
  if (w != ViewWorkflow::selectEntity && w != ViewWorkflow::filterCreation) return;
  for (std::size_t i = 0; i < projectMembers_.size(); ++i) {
    auto& selected = form_.selectedMembers;
    auto it = std::find(selected.begin(), selected.end(), projectMembers_[i].member);
    if (it == selected.end()) continue;
    selected.erase(it);
    // Sent while the lock is held. The mutex is recursive, so a subscriber calling back into the
    // adapter on the same thread does not block itself.
    cellSelectionRelay.accept({{S::modifiedByOptions, static_cast<int>(i)}, false});
  }
}

void KeyAttributesAdapter::deselectAllMembers(S section) {
  if (section != S::modifiedByOptions) return;
  Lock l(mutex_);
  deselectAllMembersLocked();
}

// Keeps one member chosen at a time by clearing the others before adding the tapped one. Tapping
// the chosen member again leaves it chosen: it is removed with a false event, then added back with
// a true one.
void KeyAttributesAdapter::didTapMember(const StatefulMemberLite& row, EntityType type) {
  if (type != EntityType::projectMember) return;
  bool apply = false;
  bool choseMethod = false;
  {
    Lock l(mutex_);
    deselectAllMembersLocked();
    const ViewWorkflow w = workflow();
    // A row that no longer equals one in the current list adds no member.
    auto it = std::find(projectMembers_.begin(), projectMembers_.end(), row);
    if (it != projectMembers_.end() && (w == ViewWorkflow::selectEntity || w == ViewWorkflow::filterCreation) &&
        !contains(form_.selectedMembers, row.member)) {
      form_.selectedMembers.push_back(row.member);
      cellSelectionRelay.accept({{S::modifiedByOptions, static_cast<int>(it - projectMembers_.begin())}, true});
    }
    // Only while a filter is being created does a tap choose a missing method and apply the
    // filter; selectEntity just changes the selection.
    if (w == ViewWorkflow::filterCreation) {
      apply = true;
      if (form_.modifiedByFilteringMethod == FilteringMethod::none) {
        form_.modifiedByFilteringMethod = availableModifiedByMethods.front();
        choseMethod = true;
      }
    }
  }
  if (choseMethod) cellSelectionRelay.accept({{S::modifiedByMethods, 0}, true});
  if (apply) autoApplyFilter.accept(true);
}

// An entity of another type gives a null pointer here and is ignored.
void KeyAttributesAdapter::didRequestToSelectEntity(const platform::ui::AnyHashable& entity, EntityType type) {
  if (const auto* row = entity.as<StatefulMemberLite>()) didTapMember(*row, type);
}

void KeyAttributesAdapter::didTapOnDropdown(DropdownIntent intent) {
  if (intent != DropdownIntent::selectDate) return;
  // The current date goes along, or nullopt when none is set, so the picker can open on it.
  didIndicateToSelectDate.accept(form().selectedDate);
}

void KeyAttributesAdapter::didClearDropdown() {
  Lock l(mutex_);
  // The method stays in the form, but currentSelections reports none for it as long as there is no
  // date.
  form_.selectedDate.reset();
}

// Stores the date, then sends the events after unlocking: the method row if one was chosen here,
// the date text, and last the request to apply.
void KeyAttributesAdapter::didChooseDate(std::optional<Timestamp> date) {
  std::optional<KeyAttributesIndexPath> methodRow;
  {
    Lock l(mutex_);
    form_.selectedDate = date;
    // A date needs a method to filter by, so the first offered one is taken if the user has chosen
    // none. A method already chosen is kept.
    if (form_.modifiedDateFilteringMethod == FilteringMethod::none) {
      form_.modifiedDateFilteringMethod = availableModifiedDateMethods.front();
      methodRow = indexPathLocked(form_.modifiedDateFilteringMethod, On::keyModifiedDate);
    }
  }
  if (methodRow) cellSelectionRelay.accept({*methodRow, true});
  updateSelectedDateRelay.accept({{S::modifiedDateQuery, 0}, filterDateText(date)});
  autoApplyFilter.accept(true);
}

void KeyAttributesAdapter::didTapSectionButton(int sectionRawValue) {
  auto section = keyAttributesSection(sectionRawValue);
  // Only title rows carry a clear button, so other sections and unknown raw values neither clear
  // nor apply anything.
  if (!section || !titleKey(*section)) return;
  clearSection(*section);
  autoApplyFilter.accept(true);
}

// The caller holds mutex_. Each title resets its form fields and lists the sections whose rows
// display them; a field added to a section must be reset here as well.
void KeyAttributesAdapter::clearSectionLocked(S section) {
  Form& f = form_;
  std::vector<S> reload;
  switch (section) {
    case S::keySearchTitle:
      f.keySearchQuery.clear();
      f.keyFilteringMethod = FilteringMethod::none;
      reload = {S::keySearchMethods, S::keySearchQuery};
      break;
    case S::descriptionTitle:
      f.descriptionFilteringMethod = FilteringMethod::none;
      reload = {S::descriptionMethods};
      break;
    case S::descriptionSearchTitle:
      f.descriptionSearchQuery.clear();
      f.descriptionSearchFilteringMethod = FilteringMethod::none;
      reload = {S::descriptionSearchMethods, S::descriptionSearchQuery};
      break;
    case S::screenshotTitle:
      f.screenshotFilteringMethod = FilteringMethod::none;
      reload = {S::screenshotMethods};
      break;
    case S::pluralTitle:
      f.pluralFilteringMethod = FilteringMethod::none;
      reload = {S::pluralMethods};
      break;
    case S::charLimitTitle:
      f.charLimitFilteringMethod = FilteringMethod::none;
      reload = {S::charLimitMethods};
      break;
    case S::customAttributesSearchTitle:
      f.customAttributesSearchQuery.clear();
      f.customAttributesFilteringMethod = FilteringMethod::none;
      reload = {S::customAttributesSearchMethods, S::customAttributesSearchQuery};
      break;
    case S::modifiedByTitle:
      f.modifiedByFilteringMethod = FilteringMethod::none;
      f.selectedMembers.clear();
      // The rows carry their own selected flag, and makeStatefulMember copies it into the next
      // member list, so clearing selectedMembers alone would leave it set.
      for (auto& row : projectMembers_) row.state.selected = false;
      reload = {S::modifiedByMethods, S::modifiedByOptions};
      break;
    case S::modifiedDateTitle:
      f.selectedDate.reset();
      f.modifiedDateFilteringMethod = FilteringMethod::none;
      reload = {S::modifiedDateMethods, S::modifiedDateQuery};
      break;
    default:
      // A section that is not a title has nothing to clear, and no event is sent for it.
      return;
  }
  clearSectionsRelay.accept(reload);
}

// Clears without applying the filter; didTapSectionButton adds that step for a tap by the user.
void KeyAttributesAdapter::clearSection(S section) {
  Lock l(mutex_);
  clearSectionLocked(section);
}

}  // namespace tavrine
