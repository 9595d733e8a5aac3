/*
 * Keeps the state of the filter form and turns it into rows, a key count and a finished filter.
 * Choices enter through applySelection, which stores them by entity type, sends the changed row to
 * the screen and starts a recount. Restored lists take the same path through applyListRestoration,
 * while the restored attribute groups are written straight into the form. buildFilter is the one
 * place where form state becomes a filter, and the count, the edit check, saving and deleting all
 * go through it. registerFilterToEdit has to run before bind, because bind reads the mode, the
 * registered filter and the in-memory flag to decide what to restore and whether to count.
 */
#include "Tavrine/filters/adapters/CreateFilterAdapter.h"

#include <algorithm>

#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using S = CreateFilterSection;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

std::string joined(const std::vector<std::string>& lines, int limit) {
  return filter_words::listSummaryWithMore(limit, lines);
}

// The full description passes -1 as the limit and the short one passes 2, so a group's row
// shortens after fewer entries than a list of records, which passes 3.
FilterOptionViewModel groupRow(const char* nameKey, const std::vector<std::string>& lines) {
  return {localized(nameKey), joined(lines, -1), joined(lines, 2)};
}

// One overload per record type lets namesOf work on each of them. A new list criterion needs its
// own overload here, or namesOf will not compile for it.
std::string nameOf(const PlatformViewModel& r) { return r.name; }
std::string nameOf(const TagViewModel& r) { return r.name; }
std::string nameOf(const FeatureViewModel& r) { return r.name; }
std::string nameOf(const MilestoneViewModel& r) { return r.displayName(); }

// Items that hold another type than Record are skipped, so the result can be shorter than the
// selection, or empty although the selection is not.
template <class Record>
std::vector<std::string> namesOf(const std::vector<ui::AnyHashable>& selections) {
  std::vector<std::string> names;
  for (const auto& item : selections)
    if (const auto* record = item.as<Record>()) names.push_back(nameOf(*record));
  return names;
}

// The row's summary when the method stands without a record: "Has tag", "Has no milestone".
std::string presencePhrase(const char* subjectKey, FilteringMethod method) {
  // Only these two methods mean something without a picked record; the others give an empty text
  // and leave the row's description blank.
  if (method != FilteringMethod::doesHave && method != FilteringMethod::doesNotHave) return {};
  return filter_words::phrase(filter_words::loweredLabel(subjectKey), method);
}

// Builds a row from the picked names, or from the method alone when there are none. A null
// subjectKey means that the criterion has no presence form: features pass null, so "has" with no
// feature picked shows a blank description, while the same choice for tags shows a phrase.
template <class Record>
FilterOptionViewModel listOption(const char* nameKey, const std::vector<ui::AnyHashable>& selections,
                                 FilteringMethod method, const char* subjectKey) {
  const auto names = namesOf<Record>(selections);
  if (names.empty()) {
    const auto presence = subjectKey ? presencePhrase(subjectKey, method) : std::string();
    return {localized(nameKey), presence, presence};
  }
  return {localized(nameKey), filter_words::phrase(joined(names, -1), method), filter_words::phrase(joined(names, 3), method)};
}

// Copies out the items of type Record in their order and drops the others. The order matters for
// milestones, where the first record becomes the anchor.
template <class Record>
std::vector<Record> recordsOf(const std::vector<ui::AnyHashable>& data) {
  std::vector<Record> out;
  for (const auto& item : data)
    if (const auto* record = item.as<Record>()) out.push_back(*record);
  return out;
}

// The opposite of recordsOf: packs typed records so that they can travel in a payload or go to
// fromSelections.
template <class Record>
std::vector<ui::AnyHashable> wrapped(const std::vector<Record>& records) {
  return std::vector<ui::AnyHashable>(records.begin(), records.end());
}

}  // namespace

// The range is checked before the cast, so the result is a declared position in the form. Both -1
// and kCreateFilterSectionCount itself give nullopt.
std::optional<CreateFilterSection> createFilterSection(int raw) {
  if (raw < 0 || raw >= kCreateFilterSectionCount) return std::nullopt;
  return static_cast<S>(raw);
}

// A criterion gets a line only when it has both a method and a value. A date with method none, or
// a method with no members, adds nothing, so the result holds zero, one or two lines with the date
// first.
std::vector<std::string> summaryPhrases(const KeyCreationFiltering& c) {
  std::vector<std::string> lines;
  if (c.keyCreatedDateCriteria.filteringMethod != FilteringMethod::none && c.keyCreatedDateCriteria.selectedDate)
    lines.push_back(localized("title_created_date") + " " +
                    filter_words::phrase(c.keyCreatedDateCriteria.filterDescriber(), c.keyCreatedDateCriteria.filteringMethod));
  if (c.keyCreatedByCriteria.filteringMethod != FilteringMethod::none && !c.keyCreatedByCriteria.selectedMembers.empty())
    lines.push_back(localized("title_created_by") + " " +
                    filter_words::phrase(filter_words::memberListSummary(3, c.keyCreatedByCriteria.selectedMembers),
                                         c.keyCreatedByCriteria.filteringMethod));
  return lines;
}

KeyCreationFiltering keyCreationFilteringOf(const FilterViewModel& filter) {
  KeyCreationFiltering out;
  if (filter.keyCreationDate) {
    out.keyCreatedDateCriteria.selectedDate = filter.keyCreationDate->date;
    out.keyCreatedDateCriteria.filteringMethod = filter.keyCreationDate->method;
  }
  if (filter.keyCreatedBy) {
    out.keyCreatedByCriteria.filteringMethod = filter.keyCreatedBy->method;
    // The stored filter has ids but no names, so each member made here has only its userId set.
    // Code that shows these members cannot count on their other fields being filled.
    for (const auto& id : filter.keyCreatedBy->ids) {
      MemberLiteViewModel member;
      member.userId = id;
      out.keyCreatedByCriteria.selectedMembers.push_back(member);
    }
  }
  return out;
}

// Clears the date first, so a group without a method or without a date removes what the filter
// held before. The creator is assigned in both branches for the same reason: method none writes
// nullopt over an older value.
void writeKeyCreation(const KeyCreationFiltering& c, FilterViewModel& filter) {
  filter.keyCreationDate.reset();
  if (c.keyCreatedDateCriteria.filteringMethod != FilteringMethod::none && c.keyCreatedDateCriteria.selectedDate)
    filter.keyCreationDate = DateBasedFilter{c.keyCreatedDateCriteria.filteringMethod, c.keyCreatedDateCriteria.selectedDate};
  filter.keyCreatedBy = c.keyCreatedByCriteria.filteringMethod == FilteringMethod::none
                            ? std::nullopt
                            : idCriterion(c.keyCreatedByCriteria);
}

// Picks the record type to look for from the entity type, so the two must agree: tag records
// passed as platforms yield no names. For keys and values the type of the first item decides which
// group the row describes, and further items are ignored.
FilterOptionViewModel FilterOptionViewModel::fromSelections(const std::vector<ui::AnyHashable>& selections,
                                                            EntityType entityType, FilteringMethod method) {
  const ui::AnyHashable* first = selections.empty() ? nullptr : &selections.front();
  switch (entityType) {
    case EntityType::platform: return listOption<PlatformViewModel>("filter_option_platform", selections, method, "common_platform");
    case EntityType::tag: return listOption<TagViewModel>("filter_option_tag", selections, method, "common_tag");
    case EntityType::feature: return listOption<FeatureViewModel>("filter_option_feature", selections, method, nullptr);
    case EntityType::milestone: {
      FilterOptionViewModel row{localized("filter_option_milestone"), "", ""};
      const auto names = namesOf<MilestoneViewModel>(selections);
      // The method decides what the row is made of. Current and next milestone need no record and
      // show the method's title; before and after name one milestone; has and has not list the
      // names, or fall back to the presence phrase.
      switch (method) {
        case FilteringMethod::currentMilestone:
        case FilteringMethod::nextMilestone: row.description = row.shortDescription = localizedTitle(method); break;
        case FilteringMethod::onOrBefore:
        case FilteringMethod::onOrAfter:
          // Only the first name is used, matching buildFilter, which anchors on the first
          // milestone. With "Beta" and "Gold" picked, the row names "Beta" alone. With none picked
          // the row stays blank, and buildFilter sets no anchor either.
          if (!names.empty())
            row.description = row.shortDescription = localizedFormat(
                method == FilteringMethod::onOrBefore ? "all_milestones_before" : "all_milestones_after", {names.front()});
          break;
        case FilteringMethod::doesHave:
        case FilteringMethod::doesNotHave:
          if (!names.empty()) {
            row.description = filter_words::phrase(joined(names, -1), method);
            row.shortDescription = filter_words::phrase(joined(names, 3), method);
          } else {
            row.description = row.shortDescription = presencePhrase("common_milestone", method);
          }
          break;
        default: break;
      }
      return row;
    }
    case EntityType::translationKey:
      if (first) {
        if (auto* k = first->as<KeyAttributesFiltering>()) return groupRow("filter_option_key", k->summaryPhrases());
        if (auto* c = first->as<KeyCreationFiltering>()) return groupRow("filter_option_key_created", summaryPhrases(*c));
      }
      return {localized("filter_option_key"), "", ""};
    case EntityType::translationValue:
      if (first) {
        if (auto* b = first->as<BaseValueAttributesFiltering>()) return groupRow("base_value", b->summaryPhrases());
        if (auto* t = first->as<TranslationAttributesFiltering>())
          return groupRow("filter_option_translation", t->summaryPhrases());
      }
      // Unlike the key case above, this row has no title either, because without a group it is not
      // known which of the two value sections is meant.
      return {};
    default:
      return {};
  }
}

CreateFilterAdapter::CreateFilterAdapter(Dependencies dependencies) : services_(std::move(dependencies)) {}

// Without a filter the form stays in create mode. With one it switches to update, which makes
// buildFilter keep the id, the creator and the creation date, and makes bind ask for the stored
// criteria back.
void CreateFilterAdapter::registerFilterToEdit(const std::optional<FilterViewModel>& filter, bool inMemory) {
  if (filter) {
    formRegisteredFilter = *filter;
    formFilterName = filter->name;
    filterTechnique = filter->technique;
    transactionMode = TransactionMode::update;
    // Key creation is not among what the restorator re-links: read it from the filter.
    if (filter->keyCreationDate || filter->keyCreatedBy) keyCreationFiltering = keyCreationFilteringOf(*filter);
  }
  inMemoryFilter = inMemory;
  validForm.accept(isFormValid());
}

// The star marks the name as required; the footer that row() builds for howToSaveFilter begins
// with the same star to explain it.
FilterOptionViewModel CreateFilterAdapter::nameRow(const std::string& name) const {
  return {localized("filter_name_placeholder") + "*", name, name};
}

// Starts from an empty map, so an attribute group that is not set has no entry, and row() then
// falls back to the bare title. The name, the technique and the four lists always get one.
void CreateFilterAdapter::rebuildActiveSelections() {
  activeFilterSelections.clear();
  activeFilterSelections[S::filterName] = nameRow(formFilterName);
  for (S list : {S::platform, S::tag, S::milestone, S::feature}) activeFilterSelections[list] = listRow(list);
  activeFilterSelections[S::filterSummary] = {localized("filter_summary"), localizedTitle(filterTechnique),
                                              localizedTitle(filterTechnique)};
  if (keyAttributesFiltering)
    activeFilterSelections[S::keyAttributes] =
        FilterOptionViewModel::fromSelections({ui::AnyHashable(*keyAttributesFiltering)}, EntityType::translationKey, FilteringMethod::none);
  if (keyCreationFiltering)
    activeFilterSelections[S::keyCreation] =
        FilterOptionViewModel::fromSelections({ui::AnyHashable(*keyCreationFiltering)}, EntityType::translationKey, FilteringMethod::none);
  if (baseValueAttributesFiltering)
    activeFilterSelections[S::baseValueAttributes] = FilterOptionViewModel::fromSelections(
        {ui::AnyHashable(*baseValueAttributesFiltering)}, EntityType::translationValue, FilteringMethod::none);
  if (translationAttributesFiltering)
    activeFilterSelections[S::translationAttributes] = FilterOptionViewModel::fromSelections(
        {ui::AnyHashable(*translationAttributesFiltering)}, EntityType::translationValue, FilteringMethod::none);
}

// Computes the row from the form's records and method each time, so a list row cannot lag behind
// the state that buildFilter reads.
FilterOptionViewModel CreateFilterAdapter::listRow(S section) const {
  switch (section) {
    case S::platform:
      return FilterOptionViewModel::fromSelections(wrapped(filteredPlatforms), EntityType::platform, platformFilteringMethod);
    case S::tag: return FilterOptionViewModel::fromSelections(wrapped(filteredTags), EntityType::tag, tagFilteringMethod);
    case S::milestone:
      return FilterOptionViewModel::fromSelections(wrapped(filteredMilestones), EntityType::milestone,
                                                   milestoneFilteringMethod);
    case S::feature:
      return FilterOptionViewModel::fromSelections(wrapped(filteredFeatures), EntityType::feature, featureFilteringMethod);
    default: return {};
  }
}

void CreateFilterAdapter::applyListRestoration(S section, const EntityPayload& restored) {
  // Restoration is asynchronous, so the user may have picked something before it arrives. That
  // choice wins and the stored list is dropped.
  if (chosenHere_.count(section)) return;
  applySelection(restored);
  // applySelection marks the section as chosen, so the mark has to be removed after the call, not
  // before. If it stayed, the next restoration of this section would be refused by the check
  // above.
  chosenHere_.erase(section);  // a restoration is not the user's choice
  // From here on buildFilter writes this list from the form's records instead of passing on the
  // stored criterion.
  restoredHere_.insert(section);
}

// Swaps the pointer and leaves the old vector untouched. A count still running holds its own
// reference to that vector and can finish on it.
void CreateFilterAdapter::takeKeys(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys) {
  allTranslationKeys = std::move(keys);
  recomputeKeysInScope();
}

// Connects the inputs, hands the callbacks to the restorator, starts the restoration and, where
// the workflow wants it, the key count. The handlers hold weak pointers, so neither the streams
// nor the restorator keep the form alive. An adapter not owned by a shared_ptr would give an empty
// weak pointer here, and its handlers would do nothing.
void CreateFilterAdapter::bind() {
  std::weak_ptr<CreateFilterAdapter> weak = weak_from_this();
  auto serial = services_.serialScheduler;
  rebuildActiveSelections();
  selectedEntitySubject.asObservable()
      .observeOn(serial)
      .subscribe([weak](const EntityPayload& payload) {
        if (auto self = weak.lock()) self->applySelection(payload);
      })
      .disposed(disposeBag_);
  filterSelectionViewDismissed.asObservable()
      .observeOn(serial)
      .subscribe([weak](bool) {
        // An empty value on this relay means that no editor is open; didSelectRow sends the
        // section to open on the same relay.
        if (auto self = weak.lock()) self->displayFilterScreenRelay.accept(std::nullopt);
      })
      .disposed(disposeBag_);
  if (auto restorator = services_.filterRestorator) {
    // Every filter needs the project's milestones (current, next, before, after); a
    // stored one also gets its lists and groups back, against the records of today.
    const bool editing = transactionMode == TransactionMode::update;
    // Set for new filters as well as edited ones. The count is repeated when the milestones
    // arrive, since an earlier one ran without them and a milestone criterion may select other
    // keys now.
    restorator->allAvailableMilestones = [weak, serial](const std::vector<MilestoneViewModel>& milestones) {
      serial->schedule([weak, milestones] {
        if (auto self = weak.lock()) {
          self->allMilestonesInProject = milestones;
          self->recomputeKeysInScope();
        }
      });
    };
    if (editing) {
      // Makes the callback for one list: it fixes the section and the entity type, and the
      // callback then takes the method and the records, moves over to the serial scheduler and
      // wraps them as a payload, in the shape an editor would send.
      auto restoreList = [weak, serial](S section, EntityType type) {
        return [weak, serial, section, type](FilteringMethod method, std::vector<ui::AnyHashable> records) {
          serial->schedule([weak, section, type, method, records = std::move(records)] {
            auto self = weak.lock();
            if (!self) return;
            EntityPayload payload;
            payload.data = records;
            payload.entityType = type;
            payload.filteringMethod = method;
            self->applyListRestoration(section, payload);
          });
        };
      };
      restorator->platformRestoration = [f = restoreList(S::platform, EntityType::platform)](const auto& r) {
        f(r.first, wrapped(r.second));
      };
      restorator->tagRestoration = [f = restoreList(S::tag, EntityType::tag)](const auto& r) { f(r.first, wrapped(r.second)); };
      restorator->featureRestoration = [f = restoreList(S::feature, EntityType::feature)](const auto& r) {
        f(r.first, wrapped(r.second));
      };
      restorator->milestoneRestoration = [f = restoreList(S::milestone, EntityType::milestone)](const auto& r) {
        f(r.first, wrapped(r.second));
      };
    }
  }
  if (auto restorator = services_.filterRestorator; restorator && transactionMode == TransactionMode::update) {
    // The groups arrive one by one on the network scheduler; the form takes them on its own.
    auto key = std::make_shared<std::optional<KeyAttributesFiltering>>();
    // The key group is kept in the shared holder as well as in the form, so that the callback for
    // the value groups can fall back on it.
    restorator->keyAttributesRestoration = [weak, serial, key](const KeyAttributesFiltering& k) {
      serial->schedule([weak, key, k] {
        *key = k;
        // Fills the group only while the form has none, so a choice made before the restoration
        // arrived is not overwritten.
        if (auto self = weak.lock(); self && !self->keyAttributesFiltering) {
          self->keyAttributesFiltering = k;
          self->rebuildActiveSelections();
          self->reloadSections.accept({S::keyAttributes});
        }
      });
    };
    restorator->baseValueAndTranslationAttributesRestoration =
        [weak, serial, key](const std::pair<BaseValueAttributesFiltering, TranslationAttributesFiltering>& values) {
          serial->schedule([weak, key, values] {
            // The form's own key group comes first, then the restored one, then an empty one. This
            // passes the user's key choice through applyRestoration, which replaces the key group
            // without checking.
            if (auto self = weak.lock())
              self->applyRestoration(self->keyAttributesFiltering.value_or(key->value_or(KeyAttributesFiltering{})), values);
          });
        };
  }
  // Comes after all callbacks are set, since a result delivered earlier would find no receiver. It
  // runs for a new filter too, because the project's milestones are needed there as well.
  if (auto restorator = services_.filterRestorator) restorator->restore(formRegisteredFilter);
  // An in-memory filter shows a fixed count of 0. Returning here leaves countsKeys_ false, so
  // later calls of recomputeKeysInScope end at once.
  if (inMemoryFilter) {
    numberOfKeysInScopeTitle.accept(localizedFormat("selected_number_of_keys_for_task", {std::string("0")}));
    return;
  }
  // These three workflows, and a form without a key stream, show no count: the title relay gets no
  // value from here and the keys are not loaded.
  if (workflow == ViewWorkflow::exportTemplateCreation || workflow == ViewWorkflow::taskCreation ||
      workflow == ViewWorkflow::orderCreation || !services_.translationKeys)
    return;
  // Set before subscribing, because takeKeys starts a count that would be skipped without it. A
  // choice made before the first delivery is counted over the empty starting vector.
  countsKeys_ = true;
  services_.translationKeys(currentProject)
      .observeOn(serial)
      .subscribe([weak](const std::vector<TranslationKeyViewModel>& keys) {
        if (auto self = weak.lock()) self->takeKeys(std::make_shared<const std::vector<TranslationKeyViewModel>>(keys));
      })
      .disposed(disposeBag_);
}

// Replaces the bag to end the subscriptions, then clears each callback that bind may have set. The
// restorator is shared and can outlive the form, so a callback added in bind has to be cleared
// here too.
void CreateFilterAdapter::unbind() {
  disposeBag_ = rx::DisposeBag();
  if (auto restorator = services_.filterRestorator) {
    restorator->keyAttributesRestoration = nullptr;
    restorator->baseValueAndTranslationAttributesRestoration = nullptr;
    restorator->allAvailableMilestones = nullptr;
    restorator->platformRestoration = nullptr;
    restorator->tagRestoration = nullptr;
    restorator->featureRestoration = nullptr;
    restorator->milestoneRestoration = nullptr;
  }
}

// Takes the three groups together, overwriting what the form holds, and records that they came
// through the restorator; buildFilter writes that method into the filter. The rows are rebuilt
// before the reload is announced, so a screen that reads them in response sees the new texts.
void CreateFilterAdapter::applyRestoration(
    const KeyAttributesFiltering& key, const std::pair<BaseValueAttributesFiltering, TranslationAttributesFiltering>& values) {
  keyAttributesFiltering = key;
  baseValueAttributesFiltering = values.first;
  translationAttributesFiltering = values.second;
  filterRestorationMethod = FilterRestorationMethod::viaFilterRestorator;
  rebuildActiveSelections();
  reloadSections.accept({S::keyAttributes, S::baseValueAttributes, S::translationAttributes});
  recomputeKeysInScope();
}

bool CreateFilterAdapter::isFormValid() const { return inMemoryFilter || isNotBlank(formFilterName); }

bool CreateFilterAdapter::isDeletable() const { return !inMemoryFilter && transactionMode == TransactionMode::update; }

// An empty variant means that the section has no row at present. The lists, the name and the
// technique are read from the form state, the attribute groups from the stored rows, with a bare
// title while nothing is chosen.
CreateFilterRow CreateFilterAdapter::row(S section) const {
  const auto active = [&](S s, const char* nameKey) -> CreateFilterRow {
    auto it = activeFilterSelections.find(s);
    if (it != activeFilterSelections.end()) return it->second;
    return FilterOptionViewModel{localized(nameKey), "", ""};
  };
  switch (section) {
    case S::filterName:
      if (inMemoryFilter) return std::monostate{};
      return nameRow(formFilterName);
    case S::platform:
    case S::tag:
    case S::milestone:
    case S::feature: return listRow(section);
    case S::filterSummary:
      return FilterOptionViewModel{localized("filter_summary"), localizedTitle(filterTechnique), localizedTitle(filterTechnique)};
    case S::keyAttributes: return active(S::keyAttributes, "filter_option_key");
    case S::keyCreation: return active(S::keyCreation, "filter_option_key_created");
    case S::baseValueAttributes: return active(S::baseValueAttributes, "base_value");
    case S::translationAttributes: return active(S::translationAttributes, "filter_option_translation");
    case S::howToSaveFilter: {
      // The hint shows only while a name is needed and missing, so typing the first visible
      // character removes it.
      if (inMemoryFilter || isNotBlank(formFilterName)) return std::monostate{};
      FooterViewModel footer;
      footer.callout = "* " + localized("provide_name_to_save_filter");
      return footer;
    }
    default:
      // Save and delete are the screen's buttons.
      return std::monostate{};
  }
}

// Only option rows open an editor. This rules out the footer, the hidden name row of an in-memory
// filter and the sections without a row.
bool CreateFilterAdapter::canSelect(S section) const {
  return std::holds_alternative<FilterOptionViewModel>(row(section));
}

void CreateFilterAdapter::didSelectRow(S section) {
  if (canSelect(section)) displayFilterScreenRelay.accept(section);
}

void CreateFilterAdapter::applySelection(const EntityPayload& payload) {
  // An editor reports its choice as it opens too: only a change is the user's work.
  const FilterViewModel before = undatedFilter();
  applyChoice(payload);
  // Compares the whole filter before and after the choice, so picking the value that is already
  // set does not count as an edit. The flag is never taken back: changing a value and then
  // changing it back still leaves holdsEdits() true.
  if (!edited_ && undatedFilter() != before) edited_ = true;
}

// buildFilter stamps the current time, so two builds of the same form would differ by their dates
// alone. The id needs no such care, because buildFilter keeps the one it made for a new filter.
FilterViewModel CreateFilterAdapter::undatedFilter() const {
  FilterViewModel filter = buildFilter(false);
  filter.modifiedDate = {};
  filter.creationDate = {};
  return filter;
}

void CreateFilterAdapter::applyChoice(const EntityPayload& payload) {
  const auto* first = payload.data.empty() ? nullptr : &payload.data.front();
  // An emptied list is a choice too (nothing chosen); the other kinds need their value.
  const bool listKind = payload.entityType == EntityType::platform || payload.entityType == EntityType::tag ||
                        payload.entityType == EntityType::feature || payload.entityType == EntityType::milestone;
  // After this check "first" can be null only for the four list kinds, and their cases below do
  // not use it. The other cases rely on it being set.
  if (!first && !listKind) return;
  // Built from the payload rather than the form, before the switch stores anything. It is used
  // only when a case sets "changed"; the name and the technique send rows of their own.
  const auto option = FilterOptionViewModel::fromSelections(payload.data, payload.entityType, payload.filteringMethod);
  std::optional<S> changed;
  bool recount = true;
  switch (payload.entityType) {
    case EntityType::platform:
      filteredPlatforms = recordsOf<PlatformViewModel>(payload.data);
      platformFilteringMethod = payload.filteringMethod;
      changed = S::platform;
      break;
    case EntityType::tag:
      filteredTags = recordsOf<TagViewModel>(payload.data);
      tagFilteringMethod = payload.filteringMethod;
      changed = S::tag;
      break;
    case EntityType::feature:
      filteredFeatures = recordsOf<FeatureViewModel>(payload.data);
      featureFilteringMethod = payload.filteringMethod;
      changed = S::feature;
      break;
    case EntityType::milestone:
      filteredMilestones = recordsOf<MilestoneViewModel>(payload.data);
      milestoneFilteringMethod = payload.filteringMethod;
      changed = S::milestone;
      break;
    case EntityType::translationKey:
      if (auto* k = first->as<KeyAttributesFiltering>()) {
        keyAttributesFiltering = *k;
        changed = S::keyAttributes;
      } else if (auto* c = first->as<KeyCreationFiltering>()) {
        keyCreationFiltering = *c;
        changed = S::keyCreation;
      }
      break;
    case EntityType::translationValue:
      if (auto* b = first->as<BaseValueAttributesFiltering>()) {
        baseValueAttributesFiltering = *b;
        changed = S::baseValueAttributes;
      } else if (auto* t = first->as<TranslationAttributesFiltering>()) {
        translationAttributesFiltering = *t;
        changed = S::translationAttributes;
      }
      break;
    // The two values that are no entity are told apart by type: a string is the filter's name, a
    // FilterTechnique says how the criteria combine.
    case EntityType::notAnEntity:
      if (auto* name = first->as<std::string>()) {
        // Has to be read before the name is overwritten. The footer is reloaded only when
        // blankness flips: going from "" to "A" reloads it, going from "A" to "AB" does not, which
        // spares a reload on each keystroke.
        const bool wasBlank = isBlank(formFilterName);
        formFilterName = *name;
        activeFilterSelections[S::filterName] = nameRow(*name);
        reconfigureCell.accept({S::filterName, nameRow(*name)});
        if (wasBlank != isBlank(*name)) reloadSections.accept({S::howToSaveFilter});
        validForm.accept(isFormValid());
        return;  // a name cannot change which keys are in scope
      }
      // Leaves "changed" empty, as the row is sent here, but does not return: another technique
      // can select other keys, so the recount below is still needed.
      if (auto* technique = first->as<FilterTechnique>()) {
        filterTechnique = *technique;
        const FilterOptionViewModel summary{localized("filter_summary"), localizedTitle(*technique),
                                            localizedTitle(*technique)};
        activeFilterSelections[S::filterSummary] = summary;
        reconfigureCell.accept({S::filterSummary, summary});
      }
      break;
    default: break;
  }
  if (changed) {
    // The mark is set for the attribute groups too, but it is only looked up for the four lists,
    // where it makes buildFilter prefer the form's records over the stored criterion.
    chosenHere_.insert(*changed);
    activeFilterSelections[*changed] = option;
    reconfigureCell.accept({*changed, option});
  }
  if (recount) recomputeKeysInScope();
}

// Starts from an empty filter and writes each part from the form, or from the registered filter
// where a list has been neither chosen nor restored. It is const, yet the first call in create
// mode makes and keeps the new id, so it belongs on the serial scheduler like the rest of the form
// state.
FilterViewModel CreateFilterAdapter::buildFilter(bool isDeleted) const {
  const auto now = platform::docdb::Timestamp::now();
  FilterViewModel f = FilterViewModel::makeEmpty();
  const bool create = transactionMode == TransactionMode::create;
  // One new id for the form's whole life: the key count builds the filter too.
  if (create && newFilterId_.empty() && services_.idGenerator) newFilterId_ = services_.idGenerator->newDocumentId();
  f.id = create ? newFilterId_ : formRegisteredFilter.id;
  f.projectId = currentProject.id;
  f.name = formFilterName.empty() ? localized("unnamed_filter") : formFilterName;
  f.technique = filterTechnique;
  f.restorationMethod = filterRestorationMethod;
  // Until the restorator has re-linked them, the lists are the edited filter's own ids.
  const auto listOr = [&](S section, const auto& records, FilteringMethod method, const std::optional<IdBasedFilter>& stored) {
    // Without this, an edited filter built before its lists are restored would take the form's
    // empty lists and lose the stored criteria.
    if (!create && !chosenHere_.count(section) && !restoredHere_.count(section)) return stored;
    return IdBasedFilter::fromItems(method, records);
  };
  // "Has milestone" with no milestone picked: the key lies in any milestone
  // (likewise for tags and platforms); the stored one stays unless changed here.
  const auto presence = [&](S section, FilteringMethod method, bool nonePicked,
                            const std::optional<MethodBasedFilter>& stored) -> std::optional<MethodBasedFilter> {
    if (!create && !chosenHere_.count(section) && !restoredHere_.count(section)) return stored;
    // Holds only while nothing is picked. "Has tag" with no tag sets hasTag; once a tag is picked,
    // hasTag becomes nullopt and the ids in "tag" carry the choice.
    if (nonePicked && (method == FilteringMethod::doesHave || method == FilteringMethod::doesNotHave))
      return MethodBasedFilter{method};
    return std::nullopt;
  };
  f.hasPlatform = presence(S::platform, platformFilteringMethod, filteredPlatforms.empty(), formRegisteredFilter.hasPlatform);
  f.hasTag = presence(S::tag, tagFilteringMethod, filteredTags.empty(), formRegisteredFilter.hasTag);
  f.hasMilestone = presence(S::milestone, milestoneFilteringMethod, filteredMilestones.empty(), formRegisteredFilter.hasMilestone);
  f.platform = listOr(S::platform, filteredPlatforms, platformFilteringMethod, formRegisteredFilter.platform);
  f.tag = listOr(S::tag, filteredTags, tagFilteringMethod, formRegisteredFilter.tag);
  f.feature = listOr(S::feature, filteredFeatures, featureFilteringMethod, formRegisteredFilter.feature);
  // A milestone criterion is spread over three fields, so all three are carried over together.
  // Otherwise the switch below sets at most one of them and the others stay as in the empty
  // filter, so changing from "current" to "on or before" leaves no old designation behind.
  if (!create && !chosenHere_.count(S::milestone) && !restoredHere_.count(S::milestone)) {
    f.milestone = formRegisteredFilter.milestone;
    f.milestoneAnchor = formRegisteredFilter.milestoneAnchor;
    f.milestoneDesignation = formRegisteredFilter.milestoneDesignation;
  } else {
    // Current and next store the method alone, before and after store the method with one id, has
    // and has not store the picked ids. Other methods write no milestone criterion.
    switch (milestoneFilteringMethod) {
      case FilteringMethod::currentMilestone:
      case FilteringMethod::nextMilestone: f.milestoneDesignation = MethodBasedFilter{milestoneFilteringMethod}; break;
      case FilteringMethod::onOrBefore:
      case FilteringMethod::onOrAfter:
        if (!filteredMilestones.empty())
          f.milestoneAnchor = IdBasedFilter{milestoneFilteringMethod, {filteredMilestones.front().id}};
        break;
      case FilteringMethod::doesHave:
      case FilteringMethod::doesNotHave: f.milestone = IdBasedFilter::fromItems(milestoneFilteringMethod, filteredMilestones); break;
      default: break;
    }
  }
  if (keyAttributesFiltering) keyAttributesFiltering->writeInto(f);
  if (keyCreationFiltering) writeKeyCreation(*keyCreationFiltering, f);
  if (baseValueAttributesFiltering) baseValueAttributesFiltering->writeInto(f);
  if (translationAttributesFiltering) translationAttributesFiltering->writeInto(f);
  f.modifiedDate = now;
  // Editing keeps the original creation date and creator; only the modification date and modifier
  // change with each build.
  f.creationDate = create ? now : formRegisteredFilter.creationDate;
  f.createdBy = create ? signedInUserId : formRegisteredFilter.createdBy;
  f.modifiedBy = signedInUserId;
  f.isDeleted = isDeleted;
  return f;
}

// Carries the in-memory flag along in isEphemeralEntity, so the receiver can tell a one-time
// filter from one to be stored.
EntityPayload CreateFilterAdapter::payloadOf(const FilterViewModel& filter, TransactionMode mode) const {
  EntityPayload payload;
  payload.data = {ui::AnyHashable(filter)};
  payload.entityType = EntityType::filter;
  payload.transactionMode = mode;
  payload.isEphemeralEntity = inMemoryFilter;
  return payload;
}

// Repeats the validity check, so a call with a blank name does nothing. The mode is createOrUpdate
// for new and edited filters alike; which one it is shows in the id that buildFilter chose.
void CreateFilterAdapter::save() {
  if (!isFormValid()) return;
  saveAndCloseView.accept({SaveAndClose::saveAndClose, payloadOf(buildFilter(false), TransactionMode::createOrUpdate)});
}

// Sends the complete filter with isDeleted set, not just its id. This only asks for the deletion:
// the form stays as it is, and the relay's subscriber carries the request out.
void CreateFilterAdapter::requestDelete() {
  if (!isDeletable()) return;
  didRequestToDeleteFilter.accept(payloadOf(buildFilter(true), TransactionMode::delete_));
}

void CreateFilterAdapter::recomputeKeysInScope() {
  if (!countsKeys_) return;
  // Each count gets the next number. If count 4 finishes after count 5 was started, its 4 no
  // longer equals countGeneration_ and its result is dropped, whichever of the two ends first.
  const int generation = ++countGeneration_;
  // The filter, the milestones and the project are copied here on the serial scheduler, so the
  // computation never reads form state that a new choice may be changing meanwhile.
  auto filter = buildFilter(false);
  auto keys = allTranslationKeys;  // shared, not copied
  auto milestones = allMilestonesInProject;
  auto project = currentProject;
  auto applicator = services_.filterApplicator;
  auto serial = services_.serialScheduler;
  std::weak_ptr<CreateFilterAdapter> weak = weak_from_this();
  // The lambda uses only the local copies, so it does not capture the adapter itself. Using a
  // member in here would bring in "this" and touch it off its scheduler, without keeping it alive.
  services_.computationScheduler->schedule([=] {
    std::vector<std::string> ids;
    // The matches are pointers to keys, and the captured "keys" pointer keeps the vector alive
    // while they are read. Only the ids are copied out, so nothing that goes back to the form
    // refers to that vector.
    for (const auto* key : applicator->keysMatchingFilter(*keys, filter, milestones, project)) ids.push_back(key->id);
    // The lambda is mutable so that the ids can be moved on into the form instead of being copied
    // a second time.
    serial->schedule([weak, generation, ids = std::move(ids)]() mutable {
      auto self = weak.lock();
      // An older count that finishes late is not shown over a newer one.
      if (!self || generation != self->countGeneration_) return;
      // The ids are stored before the title is sent, so a subscriber that reads inScopeKeyIds in
      // response finds the list that belongs to the number shown.
      self->inScopeKeyIds = std::move(ids);
      self->numberOfKeysInScopeTitle.accept(
          localizedFormat("selected_number_of_keys_for_task", {std::to_string(self->inScopeKeyIds.size())}));
    });
  });
}

}  // namespace tavrine
