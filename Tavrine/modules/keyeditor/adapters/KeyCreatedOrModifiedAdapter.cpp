/*
 * Keeps the state of a filter form, turns it into rows for a sectioned panel and packs it into a
 * criteria payload. Project and member data arrive through an rx pipeline and rebuild the row
 * lists, while user actions change the form; both sides work under the same lock and announce
 * changes through relays after their locked block ends. Saved criteria go the other way: their
 * members and languages are first held as ids and become selections when matching rows are built.
 * Choices are therefore stored twice, as form entries and as flags on the rows, and each change
 * must update both.
 */
#include "Tavrine/modules/keyeditor/adapters/KeyCreatedOrModifiedAdapter.h"

#include <algorithm>

#include "Tavrine/shared/DateFormatting.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using MS = KeyCreatedOrModifiedSection;
using P = KeyModifiedViewPurpose;
using platform::docdb::Timestamp;
using platform::strings::localized;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Splits the four purposes into created and modified. Titles and the target of each method row
// depend on this split combined with isTranslationPurpose().
bool isCreation(P p) { return p == P::keyCreated || p == P::translationCreated; }

// The three parts of every purpose's group.
struct Parts {
  DateFilteringSubject date;
  MemberFilteringSubject by;
  LanguageFilteringSubject languages;
};

// Reads a stored group back into a common shape so that restoring needs no branch per purpose. The
// group type must match the purpose: a KeyModifiedFiltering given with keyCreated yields nullopt.
// Key groups carry no languages, so that part stays default constructed.
std::optional<Parts> partsOf(const platform::ui::AnyHashable& criteria, P purpose) {
  switch (purpose) {
    case P::keyCreated:
      if (auto* c = criteria.as<KeyCreationFiltering>()) return Parts{c->keyCreatedDateCriteria, c->keyCreatedByCriteria, {}};
      break;
    case P::keyModified:
      if (auto* c = criteria.as<KeyModifiedFiltering>()) return Parts{c->keyModifiedDateCriteria, c->keyModifiedByCriteria, {}};
      break;
    case P::translationCreated:
      if (auto* c = criteria.as<TranslationCreationFiltering>())
        return Parts{c->translationCreatedDateCriteria, c->translationCreatedByCriteria, c->languageFilteringCriteria};
      break;
    case P::translationModified:
      if (auto* c = criteria.as<TranslationModifiedFiltering>())
        return Parts{c->translationModifiedDateCriteria, c->translationModifiedByCriteria, c->languageFilteringCriteria};
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyModifiedViewPurpose> keyModifiedViewPurpose(int raw) {
  // The bounds mirror the enum, whose values run from 0 to 3 in declaration order, so 2 gives
  // translationCreated and 4 gives nullopt. A new purpose needs a higher bound here, or its raw
  // value is rejected.
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<P>(raw);
}

std::string localizedTitle(KeyModifiedViewPurpose purpose) {
  switch (purpose) {
    case P::keyCreated: return localized("filter_option_key_created");
    case P::keyModified: return localized("filter_option_key_modified");
    case P::translationCreated: return localized("filter_option_translation_created");
    case P::translationModified: return localized("filter_option_translation_modified");
  }
  return {};
}

std::optional<KeyCreatedOrModifiedSection> keyCreatedOrModifiedSection(int raw) {
  return filterPanelSection<MS, kKeyCreatedOrModifiedSectionCount>(raw);
}

KeyCreatedOrModifiedAdapter::KeyCreatedOrModifiedAdapter(KeyModifiedViewPurpose purpose,
                                                         rx::SchedulerPtr genericSerialScheduler,
                                                         rx::SchedulerPtr networkScheduler,
                                                         std::shared_ptr<const UserSettingsProvider> userSettingsProvider,
                                                         ProjectMembersStream projectMembers)
    : FilterPanelAdapter(std::move(genericSerialScheduler), std::move(networkScheduler), std::move(userSettingsProvider),
                         std::move(projectMembers)),
      keyModifiedViewPurpose(purpose) {
  // Member rows copy workflow() into their state when they are built, so it has to be set before
  // any member list is applied.
  setWorkflow(ViewWorkflow::filterCreation);
}

KeyCreatedOrModifiedAdapter::Form KeyCreatedOrModifiedAdapter::form() const {
  // Returns a copy made under the lock, so the caller can read it at leisure while other threads
  // go on changing the form.
  Lock l(mutex_);
  return form_;
}

bool KeyCreatedOrModifiedAdapter::isTranslationPurpose() const {
  return keyModifiedViewPurpose == P::translationCreated || keyModifiedViewPurpose == P::translationModified;
}

// ---- criteria

EntityPayload KeyCreatedOrModifiedAdapter::currentSelections() const {
  // Held until the payload is built, so date, members and languages all come from the same moment
  // of the form.
  Lock l(mutex_);
  const Form& f = form_;
  // A method without a date would filter on nothing, so it is reported as none while the form
  // keeps the chosen one. With "before" picked and no date, the payload says none; once a date is
  // set it says "before".
  DateFilteringSubject date{f.selectedDate, f.selectedDate ? f.dateFilteringMethod : FilteringMethod::none};
  // Same rule as for the date: the method counts only when at least one member is selected. The
  // language part below is passed on as it stands, even with an empty list.
  MemberFilteringSubject by{f.selectedMembers, f.selectedMembers.empty() ? FilteringMethod::none : f.byFilteringMethod};
  LanguageFilteringSubject languages{f.selectedLanguages, f.languageFilteringMethod};
  EntityPayload payload;
  payload.entityType = isTranslationPurpose() ? EntityType::translationValue : EntityType::translationKey;
  payload.transactionMode = TransactionMode::createOrUpdate;
  // Each group type pairs with the same purpose as in partsOf, so a payload built here can be
  // handed to restoreSelections of an adapter with that purpose.
  switch (keyModifiedViewPurpose) {
    case P::keyCreated: payload.data = {platform::ui::AnyHashable(KeyCreationFiltering{date, by})}; break;
    case P::keyModified: payload.data = {platform::ui::AnyHashable(KeyModifiedFiltering{date, by})}; break;
    case P::translationCreated:
      payload.data = {platform::ui::AnyHashable(TranslationCreationFiltering{date, by, languages})};
      break;
    case P::translationModified:
      payload.data = {platform::ui::AnyHashable(TranslationModifiedFiltering{date, by, languages})};
      break;
  }
  return payload;
}

void KeyCreatedOrModifiedAdapter::restoreSelections(const platform::ui::AnyHashable& criteria) {
  auto parts = partsOf(criteria, keyModifiedViewPurpose);
  // A group of another type leaves the form exactly as it was, because nothing has been changed
  // yet.
  if (!parts) return;
  Lock l(mutex_);
  form_.selectedDate = parts->date.selectedDate;
  form_.dateFilteringMethod = parts->date.filteringMethod;
  form_.byFilteringMethod = parts->by.filteringMethod;
  // Only the ids are kept from the saved members. The next applyProjectMembers call turns each id
  // it finds into a selection with current data and marks its row, so restoring belongs before the
  // lists arrive.
  form_.alreadySelectedMemberIds.clear();
  for (const auto& m : parts->by.selectedMembers) form_.alreadySelectedMemberIds.insert(m.userId);
  // Drops earlier choices, so that the form ends up with the restored members only and not a mix
  // of both.
  form_.selectedMembers.clear();
  form_.languageFilteringMethod = parts->languages.filteringMethod;
  form_.alreadySelectedLanguageIds.clear();
  for (const auto& language : parts->languages.selectedLanguages) form_.alreadySelectedLanguageIds.insert(language.id);
  form_.selectedLanguages.clear();
}

// ---- rows

FilteringMethod KeyCreatedOrModifiedAdapter::Form::*KeyCreatedOrModifiedAdapter::methodOf(MS section) const {
  // Gives a pointer to the form field, so that one piece of code can read or set any of the three
  // methods. The cases must stay the same as in offeredIn, since callers test or dereference one
  // result on the strength of the other.
  switch (section) {
    case MS::languageFilteringMethods: return &Form::languageFilteringMethod;
    case MS::keyCreatedDateMethods: return &Form::dateFilteringMethod;
    case MS::keyCreatedByMethods: return &Form::byFilteringMethod;
    default: return nullptr;
  }
}

const std::vector<FilteringMethod>* KeyCreatedOrModifiedAdapter::offeredIn(MS section) const {
  // The position of a method in these lists is also its row number in the section, so reordering a
  // list moves the rows and changes which method is picked by default.
  switch (section) {
    case MS::languageFilteringMethods: return &availableLanguageMethods;
    case MS::keyCreatedDateMethods: return &availableDateMethods;
    case MS::keyCreatedByMethods: return &availableByMethods;
    default: return nullptr;
  }
}

int KeyCreatedOrModifiedAdapter::numberOfItems(MS section) const {
  const bool languageSection =
      section == MS::languageScopeTitle || section == MS::languageFilteringMethods || section == MS::languageOptions;
  // For key purposes the three language sections stay in the panel but are empty. Section numbers
  // therefore mean the same thing for every purpose.
  if (languageSection && !isTranslationPurpose()) return 0;
  Lock l(mutex_);
  if (auto* offered = offeredIn(section)) return static_cast<int>(offered->size());
  if (section == MS::languageOptions) return static_cast<int>(languages_.size());
  if (section == MS::keyCreatedByMembers) return static_cast<int>(members_.size());
  // Reached by the three titles and the date query, which have one row each.
  return keyCreatedOrModifiedSection(static_cast<int>(section)) ? 1 : 0;
}

std::string_view KeyCreatedOrModifiedAdapter::reuseIdentifier(KeyCreatedOrModifiedIndexPath indexPath) const {
  // The identifier has to fit the kind of row that cellViewModel returns for the same section, for
  // example a StatefulMemberLite for "MemberLiteCell".
  switch (indexPath.section) {
    case MS::languageScopeTitle:
    case MS::keyCreatedDateTitle:
    case MS::keyCreatedByTitle: return "HeaderCCell";
    case MS::languageFilteringMethods:
    case MS::keyCreatedDateMethods:
    case MS::keyCreatedByMethods: return "RadioButtonCCell";
    case MS::languageOptions: return "LanguageCCell";
    case MS::keyCreatedDateQuery: return "DropdownCCell";
    case MS::keyCreatedByMembers: return "MemberLiteCell";
  }
  return {};
}

KeyCreatedOrModifiedRow KeyCreatedOrModifiedAdapter::cellViewModel(KeyCreatedOrModifiedIndexPath indexPath) const {
  Lock l(mutex_);
  const MS s = indexPath.section;
  const bool creation = isCreation(keyModifiedViewPurpose);
  const auto header = [&](const char* key) {
    HeaderWithTitleViewModel h;
    h.titleText = localized(key);
    // The first header on screen gets no separator. For translation purposes that is the language
    // title, so the date title has one; for key purposes the language sections are empty, the date
    // title comes first and goes without.
    h.shouldShowCellSeparator = s != MS::languageScopeTitle && (s != MS::keyCreatedDateTitle || isTranslationPurpose());
    h.sectionButtonText = localized("common_clear");
    // The section travels with the header as a number and comes back through
    // didTapOnSectionButton, which is how a clear button finds its section.
    h.referencingSection = static_cast<int>(s);
    return h;
  };
  switch (s) {
    case MS::languageScopeTitle: return header("title_languages");
    case MS::keyCreatedDateTitle: return header(creation ? "title_created_date" : "title_modified_date");
    case MS::keyCreatedByTitle: return header(creation ? "title_created_by" : "title_modified_by");
    case MS::languageFilteringMethods:
    case MS::keyCreatedDateMethods:
    case MS::keyCreatedByMethods: {
      FilterScopeSelectionViewModel row;
      // Dereferencing is fine here because the three case labels above are exactly the sections
      // for which offeredIn and methodOf return a non-null pointer.
      const auto& offered = *offeredIn(s);
      if (indexPath.item >= 0 && indexPath.item < static_cast<int>(offered.size()))
        row.filteringMethod = offered[static_cast<std::size_t>(indexPath.item)];
      row.isSelected = row.filteringMethod == form_.*methodOf(s);
      row.allowsSelection = true;
      // Section, key or translation, and created or modified together pick the target. For
      // example, keyCreatedByMethods with purpose translationModified gives translationModifiedBy.
      row.applyFilteringOn = s == MS::languageFilteringMethods ? ApplyFilteringOn::language
                             : s == MS::keyCreatedDateMethods
                                 ? (isTranslationPurpose() ? (creation ? ApplyFilteringOn::translationCreatedDate
                                                                       : ApplyFilteringOn::translationModifiedDate)
                                                           : (creation ? ApplyFilteringOn::keyCreatedDate
                                                                       : ApplyFilteringOn::keyModifiedDate))
                                 : (isTranslationPurpose() ? (creation ? ApplyFilteringOn::translationCreatedBy
                                                                       : ApplyFilteringOn::translationModifiedBy)
                                                           : (creation ? ApplyFilteringOn::keyCreatedBy
                                                                       : ApplyFilteringOn::keyModifiedBy));
      row.filteringSubjectDescriber = localized(s == MS::keyCreatedByMethods ? (creation ? "title_created_by" : "title_modified_by")
                                                                            : "title_languages");
      return row;
    }
    case MS::languageOptions:
      // The list may have been rebuilt since the caller asked for its size, so an index past the
      // end gets a default row instead of reading out of bounds.
      if (indexPath.item >= 0 && indexPath.item < static_cast<int>(languages_.size()))
        return languages_[static_cast<std::size_t>(indexPath.item)];
      return ScopedLanguageRow{};
    case MS::keyCreatedByMembers:
      if (indexPath.item >= 0 && indexPath.item < static_cast<int>(members_.size()))
        return members_[static_cast<std::size_t>(indexPath.item)];
      return StatefulMemberLite{};
    case MS::keyCreatedDateQuery:
      return filterDateRow(form_.selectedDate);
  }
  return HeaderWithTitleViewModel{};
}

// ---- members and languages

void KeyCreatedOrModifiedAdapter::loadData() {
  // The callbacks hold only a weak pointer, since the subscription lives in the adapter's own
  // disposeBag and a strong one would form a cycle. The adapter must already be owned by a
  // shared_ptr, so this cannot be called from the constructor.
  std::weak_ptr<KeyCreatedOrModifiedAdapter> weak = weak_from_this();
  auto stream = projectMembersStream_;
  auto network = networkScheduler_;
  auto generic = genericSerialScheduler_;
  userSettingsProvider_->selectedProject()
      .observeOn(network)
      .flatMapLatest([weak, stream, network, generic](const ProjectViewModel& project)
                         -> rx::Observable<std::vector<ProjectMemberViewModel>> {
        auto self = weak.lock();
        if (!self || !stream) return rx::Observable<std::vector<ProjectMemberViewModel>>::empty();
        // The project is applied on the generic scheduler, the one that also delivers the members,
        // so both lists are rebuilt there and not on the network scheduler. It is queued before
        // the member stream is requested.
        generic->schedule([weak, project] {
          if (auto s = weak.lock()) s->applyProject(project);
        });
        return stream(project.id, project.organizationId).observeOn(network);
      })
      .map([](const std::vector<ProjectMemberViewModel>& members) {
        std::vector<MemberLiteViewModel> out;
        out.reserve(members.size());
        for (const auto& m : members) out.push_back(m.lite());
        return out;
      })
      .observeOn(genericSerialScheduler_)
      .subscribe([weak](const std::vector<MemberLiteViewModel>& members) {
        if (auto self = weak.lock()) self->applyProjectMembers(members);
      })
      .disposed(disposeBag);
}

void KeyCreatedOrModifiedAdapter::applyProject(const ProjectViewModel& project) {
  // Key purposes have no language rows, so there is nothing to rebuild or to announce.
  if (!isTranslationPurpose()) return;
  std::vector<KeyCreatedOrModifiedIndexPath> restored;
  {
    Lock l(mutex_);
    languages_.clear();
    for (const auto& language : project.additionalLanguages) {
      // A language chosen earlier stays chosen when the rows are rebuilt, and the test also
      // prevents a restored id from adding it a second time.
      bool selected = std::any_of(form_.selectedLanguages.begin(), form_.selectedLanguages.end(),
                                  [&](const KnownLanguage& k) { return k.id == language.id; });
      if (!selected && form_.alreadySelectedLanguageIds.count(language.id)) {
        form_.selectedLanguages.push_back(language);
        selected = true;
      }
      // The size before the push is the index the new row will get. With saved ids {a, b} and
      // project languages c, a, the row for a lands at index 1, and that path is recorded.
      if (selected) restored.push_back({MS::languageOptions, static_cast<int>(languages_.size())});
      languages_.push_back({language, selected});
    }
    // Saved ids are used once. If they stayed, a language the user had since deselected would be
    // selected again on the next project update.
    form_.alreadySelectedLanguageIds.clear();
  }
  // The recorded paths index the new rows, so the reload goes out before the selections are
  // restored.
  reloadMainView.accept(false);
  for (const auto& path : restored) restoreInitialSelections.accept(path);
}

void KeyCreatedOrModifiedAdapter::applyProjectMembers(const std::vector<MemberLiteViewModel>& members) {
  std::vector<KeyCreatedOrModifiedIndexPath> restored;
  {
    Lock l(mutex_);
    std::vector<StatefulMemberLite> rows;
    for (const auto& member : members) {
      auto chosen = std::find_if(form_.selectedMembers.begin(), form_.selectedMembers.end(),
                                 [&](const MemberLiteViewModel& m) { return m.userId == member.userId; });
      bool selected = chosen != form_.selectedMembers.end();
      // Replaces the stored copy in place, so the payload carries current member data and the
      // order of choice does not change.
      if (selected) *chosen = member;  // same member, fresh data
      if (!selected && form_.alreadySelectedMemberIds.count(member.userId)) {
        form_.selectedMembers.push_back(member);
        // Only an id that was found is removed; the others wait for a later list that contains
        // them. Once removed, an id can no longer undo a deselection by the user.
        form_.alreadySelectedMemberIds.erase(member.userId);
        selected = true;
      }
      if (selected) restored.push_back({MS::keyCreatedByMembers, static_cast<int>(rows.size())});
      StatefulMemberLite row;
      row.id = member.userId;
      row.member = member;
      row.state = UiState{selected, workflow(), UserInteractionStatus::interactionEnabled, std::nullopt, true};
      rows.push_back(std::move(row));
    }
    members_ = std::move(rows);
  }
  reloadMainView.accept(false);
  for (const auto& path : restored) restoreInitialSelections.accept(path);
}

// ---- the user's actions

void KeyCreatedOrModifiedAdapter::didChooseMethod(FilteringMethod method, MS methodsSection) {
  auto field = methodOf(methodsSection);
  const auto* offered = offeredIn(methodsSection);
  // The null test must come first: offeredIn returns null for the same sections as methodOf, and
  // the search dereferences it. A method the section does not offer, none included, is ignored.
  if (!field || std::find(offered->begin(), offered->end(), method) == offered->end()) return;
  std::optional<KeyCreatedOrModifiedIndexPath> previous;
  {
    Lock l(mutex_);
    FilteringMethod& current = form_.*field;
    // Choosing the current method again sends no events and does not reapply the filter.
    if (current == method) return;
    auto at = std::find(offered->begin(), offered->end(), current);
    // The old method has a row only if it is in the offered list. Going from before to after
    // deselects row 0 and then selects row 2; coming from none, only the selection is sent.
    if (at != offered->end()) previous = KeyCreatedOrModifiedIndexPath{methodsSection, static_cast<int>(at - offered->begin())};
    current = method;
  }
  if (previous) cellSelectionRelay.accept({*previous, false});
  const auto chosen = std::find(offered->begin(), offered->end(), method);
  cellSelectionRelay.accept({{methodsSection, static_cast<int>(chosen - offered->begin())}, true});
  autoApplyFilter.accept(true);
}

void KeyCreatedOrModifiedAdapter::chooseMethodIfUnsetLocked(MS methodsSection,
                                                            std::vector<KeyCreatedOrModifiedIndexPath>& shown) {
  // The caller must hold the lock. It gives a section a method as soon as a value is picked, so
  // the value takes effect without a second tap, and it never replaces a method already set. The
  // new row goes into shown so that the caller can announce it after unlocking.
  FilteringMethod& current = form_.*methodOf(methodsSection);
  if (current != FilteringMethod::none) return;
  // Takes the first offered method, so a date starts with before, and members and languages start
  // with equals. The index 0 pushed below refers to that same entry.
  current = offeredIn(methodsSection)->front();
  shown.push_back({methodsSection, 0});
}

void KeyCreatedOrModifiedAdapter::didTapLanguage(int item) {
  std::vector<std::pair<KeyCreatedOrModifiedIndexPath, bool>> changes;
  {
    Lock l(mutex_);
    // A tap can refer to a row that a project change has since removed; it is dropped without any
    // event.
    if (item < 0 || item >= static_cast<int>(languages_.size())) return;
    auto& row = languages_[static_cast<std::size_t>(item)];
    row.selected = !row.selected;
    auto& chosen = form_.selectedLanguages;
    // Erasing by id before adding keeps the list free of duplicates and in order of choice. With A
    // and B chosen, tapping A twice leaves B, A.
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                [&](const KnownLanguage& k) { return k.id == row.language.id; }),
                 chosen.end());
    if (row.selected) chosen.push_back(row.language);
    changes.push_back({{MS::languageOptions, item}, row.selected});
    std::vector<KeyCreatedOrModifiedIndexPath> shown;
    chooseMethodIfUnsetLocked(MS::languageFilteringMethods, shown);
    for (auto& p : shown) changes.push_back({p, true});
  }
  // Sent after the lock is released, so subscribers do not run while this method holds it. The
  // filter is reapplied last, when form and rows already agree.
  for (auto& c : changes) cellSelectionRelay.accept(c);
  autoApplyFilter.accept(true);
}

void KeyCreatedOrModifiedAdapter::didTapMember(int item) {
  std::vector<std::pair<KeyCreatedOrModifiedIndexPath, bool>> changes;
  {
    Lock l(mutex_);
    if (item < 0 || item >= static_cast<int>(members_.size())) return;
    auto& row = members_[static_cast<std::size_t>(item)];
    row.state.selected = !row.state.selected;
    auto& chosen = form_.selectedMembers;
    // Members are compared by userId, because the stored copy may differ from the row in its other
    // fields.
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                [&](const MemberLiteViewModel& m) { return m.userId == row.member.userId; }),
                 chosen.end());
    if (row.state.selected) chosen.push_back(row.member);
    changes.push_back({{MS::keyCreatedByMembers, item}, row.state.selected});
    std::vector<KeyCreatedOrModifiedIndexPath> shown;
    chooseMethodIfUnsetLocked(MS::keyCreatedByMethods, shown);
    for (auto& p : shown) changes.push_back({p, true});
  }
  for (auto& c : changes) cellSelectionRelay.accept(c);
  autoApplyFilter.accept(true);
}

void KeyCreatedOrModifiedAdapter::didRequestToSelectEntity(const platform::ui::AnyHashable& entity, EntityType type) {
  if (type != EntityType::projectMember) return;
  const auto* row = entity.as<StatefulMemberLite>();
  if (!row) return;
  // The row handed in may be an older copy, so its current position is looked up by id. If it is
  // gone, item stays -1 and didTapMember ignores it.
  int item = -1;
  {
    Lock l(mutex_);
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (members_[i].id == row->id) item = static_cast<int>(i);
  }
  didTapMember(item);
}

void KeyCreatedOrModifiedAdapter::didTapOnDropdown(DropdownIntent intent) {
  if (intent != DropdownIntent::selectDate) return;
  // form() takes the lock for the copy only, so the date picker is asked to open without it being
  // held.
  didIndicateToSelectDate.accept(form().selectedDate);
}

void KeyCreatedOrModifiedAdapter::didClearDropdown() {
  {
    Lock l(mutex_);
    // The date method stays in the form. currentSelections reports none while there is no date,
    // and the same method applies again once a new date is chosen.
    form_.selectedDate.reset();
  }
  autoApplyFilter.accept(true);
}

void KeyCreatedOrModifiedAdapter::didChooseDate(std::optional<Timestamp> date) {
  std::vector<KeyCreatedOrModifiedIndexPath> shown;
  {
    Lock l(mutex_);
    form_.selectedDate = date;
    chooseMethodIfUnsetLocked(MS::keyCreatedDateMethods, shown);
  }
  // Holds at most one path, and none if a date method was already set, so changing the date later
  // leaves the method rows alone.
  for (auto& p : shown) cellSelectionRelay.accept({p, true});
  updateSelectedDateRelay.accept({{MS::keyCreatedDateQuery, 0}, filterDateText(date)});
  autoApplyFilter.accept(true);
}

void KeyCreatedOrModifiedAdapter::didTapSectionButton(int sectionRawValue) {
  auto section = keyCreatedOrModifiedSection(sectionRawValue);
  if (!section) return;
  std::vector<MS> reload;
  {
    Lock l(mutex_);
    // Only the three titles can be cleared. Each case resets the form and the flags on the rows
    // together, and lists the sections to redraw; the title itself does not change and is left
    // out.
    switch (*section) {
      case MS::languageScopeTitle:
        form_.languageFilteringMethod = FilteringMethod::none;
        form_.selectedLanguages.clear();
        for (auto& row : languages_) row.selected = false;
        reload = {MS::languageFilteringMethods, MS::languageOptions};
        break;
      case MS::keyCreatedDateTitle:
        form_.dateFilteringMethod = FilteringMethod::none;
        form_.selectedDate.reset();
        reload = {MS::keyCreatedDateMethods, MS::keyCreatedDateQuery};
        break;
      case MS::keyCreatedByTitle:
        form_.byFilteringMethod = FilteringMethod::none;
        form_.selectedMembers.clear();
        for (auto& row : members_) row.state.selected = false;
        reload = {MS::keyCreatedByMethods, MS::keyCreatedByMembers};
        break;
      // Leaves before the relays, so a number that belongs to a method or value section changes
      // nothing and does not reapply the filter.
      default: return;
    }
  }
  clearSectionsRelay.accept(reload);
  autoApplyFilter.accept(true);
}

}  // namespace tavrine
