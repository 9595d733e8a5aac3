// The sections builder, the snapshots with their index-path map and drop
// targets, and what the update-key form's rows are drawn with.
#include <cstdlib>
#include <iostream>

#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/translations/keytext/TextCapitalizer.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;
using platform::ui::AnyHashable;
using platform::ui::IndexPath;
using S = UpdateTranslationSection;

namespace {

// The raw enum value doubles as the section part of an IndexPath. reloadSections also subtracts
// one from it to find the section before, so neighbouring sections need consecutive values in
// display order.
int sectionNumber(S section) { return static_cast<int>(section); }

// Every element gets its own AnyHashable, which lets one section mix row types, such as tag rows
// followed by an add row.
template <typename T>
void appendAll(std::vector<AnyHashable>& out, const std::vector<T>& list) {
  for (const auto& item : list) out.emplace_back(item);
}

// The title is a string key, not display text; it is localized here, so callers pass keys such as
// "add_tags".
CreateNewViewModel createNew(const char* title, EntityType type) {
  CreateNewViewModel row;
  row.addNewEntityTitle = localized(title);
  row.addNewEntityIconName = "icon_add_another";
  row.addNewEntityDescription = "";
  row.entityType = type;
  return row;
}

// An add-another row after a non-empty list, else a create-new row with the section's title.
AnyHashable addRow(bool listIsEmpty, const char* creationTitle, EntityType type) {
  // The add row sits right after the records: at item 0 for an empty list, at item 3 after three
  // tags. reuseIdentifier counts on that position when it compares path.item with the list's size.
  if (listIsEmpty) return AnyHashable(createNew(creationTitle, type));
  return AnyHashable(AddAnotherViewModel::forEntity(type));
}

}  // namespace

HeaderWithTitleViewModel UpdateTranslationKeyAdapter::header(const char* title, const char* info, bool separator) const {
  HeaderWithTitleViewModel h;
  h.titleText = localized(title);
  // With a null info key, infoButtonText keeps its default value, as for the translations and
  // plural titles.
  if (info) h.infoButtonText = localized(info);
  h.shouldShowCellSeparator = separator;
  h.referencingSection = -1;
  return h;
}

// Two statuses are merged in order of priority. The key's own status wins whenever it is not
// enabled; after that the lock status counts, but only as pendingTranslation or pendingTask. An
// enabled key locked as pendingTask gives pendingTask, while any other lock value still gives
// interactionEnabled. The plural and character limit rows use this; the capitalization rows read
// keyInteractionStatus directly.
UserInteractionStatus UpdateTranslationKeyAdapter::effectiveSettingsStatus() const {
  if (state_.keyInteractionStatus != UserInteractionStatus::interactionEnabled) return state_.keyInteractionStatus;
  if (state_.keyLockedStatus == UserInteractionStatus::pendingTranslation ||
      state_.keyLockedStatus == UserInteractionStatus::pendingTask)
    return state_.keyLockedStatus;
  return UserInteractionStatus::interactionEnabled;
}

std::vector<StatefulCapitalizationOption> UpdateTranslationKeyAdapter::capitalizationOptionRows(
    const std::vector<CapitalizationOption>& options) const {
  // items() calls this while it already holds mutex_, and the snapshot methods call items() the
  // same way, so one thread must be able to take this lock again.
  Lock l(mutex_);
  std::vector<StatefulCapitalizationOption> rows;
  for (CapitalizationOption option : options) {
    // The first UiState field is true just for the option that equals the form's, so a changed
    // choice alters two rows: the one left and the one picked.
    rows.push_back({capitalizationOptionId(option), option,
                    UiState{option == state_.form.formCapitalizationOption, workflow(), state_.keyInteractionStatus,
                            std::nullopt, true}});
  }
  return rows;
}

// Builds one section's rows from the current state without changing it. A section that does not
// belong to the open page, key type or status yields an empty list instead of being dropped. On
// the tags page, for instance, description returns no rows, yet the section itself stays in the
// snapshot and the numbers of later sections do not shift.
std::vector<AnyHashable> UpdateTranslationKeyAdapter::items(S section) const {
  Lock l(mutex_);
  const KeyFormFields& f = state_.form;
  const UpdateKeyPage page = state_.keySegment;
  const bool text = f.projectSettings.keyType == ProjectKeyType::editableText;
  const bool assets = f.projectSettings.keyType == ProjectKeyType::localizableAssets;
  const bool editable = state_.keyInteractionStatus == UserInteractionStatus::interactionEnabled;
  const bool basics = page == UpdateKeyPage::basics, tags = page == UpdateKeyPage::tags,
             advanced = page == UpdateKeyPage::advanced;
  std::vector<AnyHashable> out;
  // The raw values are wrapped together with their state. recordItem, valueRowLeadsItsVariant and
  // the map comparison look for TranslationAndItsState, so value rows should go through this
  // helper.
  auto values = [&](const std::vector<TranslationValueViewModel>& list) { appendAll(out, translationsAndTheirState(list)); };

  switch (section) {
    case S::translationKey:
      if (basics) out.emplace_back(f.formTranslationKeyName);
      break;
    case S::baseTranslations:
      if (basics && text) values(f.formBaseTranslations);
      break;
    // Documents come from the same form list as the base translations. They get a section of their
    // own because reuseIdentifier picks the cell by section, and an asset needs a different cell
    // from a text.
    case S::baseDocument:
      if (basics && assets) values(f.formBaseTranslations);
      break;
    case S::translationsTitle:
      if (basics) out.emplace_back(header(assets ? "title_localized_variants" : "title_translations", nullptr, true));
      break;
    case S::addtnlTranslations:
      if (basics && text) values(f.formAddtnlTranslations);
      break;
    case S::addtnlDocuments:
      if (basics && assets) values(f.formAddtnlTranslations);
      break;
    case S::separatorA:
      // The string differs from the one in customAttributesHeader, so the two empty rows do not
      // carry the same content.
      if (basics) out.emplace_back(EmptyViewModel{"vnfjieow3ujr"});
      break;
    case S::autoTranslate:
      if (basics && text && editable) {
        // Both a missing preferences service and a preference that was never set end up as
        // nullopt, and the row then shows google.
        const auto preferred = services.preferences ? services.preferences->preferredMachineTranslationProvider()
                                                    : std::nullopt;
        out.emplace_back(preferred.value_or(MachineTranslationProvider::google));
      }
      break;
    case S::descriptionTitle:
      if (basics) out.emplace_back(header("title_description", "description_footnote", true));
      break;
    case S::description:
      if (basics) out.emplace_back(TranslationDescriptionViewModel(f.formDescription, state_.keyInteractionStatus));
      break;
    case S::platformTitle:
      if (tags) out.emplace_back(header("title_platforms", "platforms_footnote", false));
      break;
    case S::platforms:
      if (tags) {
        appendAll(out, f.formPlatforms);
        // Without edit rights the list holds records only, so no path points past the last
        // platform.
        if (editable) out.push_back(addRow(f.formPlatforms.empty(), "add_platforms", EntityType::platform));
      }
      break;
    case S::tagsTitle:
      if (tags) out.emplace_back(header("title_tags", "create_a_new_tag_body", true));
      break;
    case S::tags:
      if (tags) {
        appendAll(out, f.formTags);
        // Tags follow their own status, not the key's: a tag can be added while the key is not
        // editable, and the other way round.
        if (state_.tagInteractionStatus == UserInteractionStatus::interactionEnabled)
          out.push_back(addRow(f.formTags.empty(), "add_tags", EntityType::tag));
      }
      break;
    case S::featuresTitle:
      if (tags) out.emplace_back(header("title_translatability", "features_footnote", true));
      break;
    case S::features:
      if (tags) {
        appendAll(out, f.formFeatures);
        if (editable) out.push_back(addRow(f.formFeatures.empty(), "add_features", EntityType::feature));
      }
      break;
    case S::featuresResultFooter:
      if (tags) out.emplace_back(state_.translatabilityExplanation);
      break;
    case S::milestoneTitle:
      if (tags) out.emplace_back(header("title_milestones", "milestones_footnote", true));
      break;
    case S::milestone:
      if (tags) {
        appendAll(out, f.formMilestones);
        if (editable) {
          // The list must be checked before front() is read below. With no milestone there is
          // nothing to replace, so a create-new row is shown.
          if (f.formMilestones.empty()) {
            out.emplace_back(createNew("add_a_milestone", EntityType::milestone));
          } else {
            // Picking a milestone replaces the one that is set.
            ReplaceEntityViewModel replace;
            replace.addNewEntityTitle = localized("common_replace");
            replace.addNewEntityIconName = "icon_replace_entity";
            // Heard as what it replaces: "Replace" alone tells nothing of the milestone set.
            replace.accessibleName = localizedFormat("replace_milestone_named", {f.formMilestones.front().displayName()});
            replace.entityType = EntityType::milestone;
            out.emplace_back(replace);
          }
        }
      }
      break;
    case S::pluralTitle:
      if (advanced && text) out.emplace_back(header("title_plural", nullptr, false));
      break;
    case S::plural:
      if (advanced && text)
        out.emplace_back(PluralSettingsViewModel{localized("plural_description"), f.formIsPlural, effectiveSettingsStatus()});
      break;
    case S::characterLimitTitle:
      if (advanced && text) out.emplace_back(header("title_character_limit", "character_limit_footnote", true));
      break;
    case S::characterLimit:
      if (advanced && text)
        out.emplace_back(CharacterLimitViewModel{f.formCharacterLimit, state_.canAbbreviate,
                                                 localized("use_abbreviated_words"), effectiveSettingsStatus()});
      break;
    case S::capitalizationTitle:
      if (advanced && text) out.emplace_back(header("title_capitalization", "capitalization_footnote", true));
      break;
    case S::capitalizationOptions:
      // The order of this list is the order of the radio buttons on screen.
      if (advanced && text)
        appendAll(out, capitalizationOptionRows({CapitalizationOption::original, CapitalizationOption::lowerCase,
                                                 CapitalizationOption::upperCase,
                                                 CapitalizationOption::capitalizeEachWord}));
      break;
    case S::capitalizationExample:
      if (advanced && text) {
        FooterViewModel example;
        // The example is computed when the section is built, from the base phrase, its locale and
        // the chosen option. A change to one of these shows only after this section is built
        // again.
        example.callout = services.textCapitalizer->capitalize(basePhraseText(), f.projectSettings.baseLanguage.locale,
                                                               f.formCapitalizationOption);
        example.textHighlighter = services.textHighlighter;
        example.shouldShowCopyButton = true;
        example.shouldIncludeTopAndBottomPadding = true;
        example.ignoreWidthToTakeAllAvailableSpace = true;
        example.viewAlignment = ViewAlignment(2);
        out.emplace_back(example);
      }
      break;
    case S::customAttributesTitle:
      // The separator depends on the key type. For a key that is not text, the plural, character
      // limit and capitalization sections are empty, so this title is the first row of the page
      // and has nothing above to be separated from.
      if (advanced) out.emplace_back(header("title_custom_attributes", "custom_attributes_footnote", text));
      break;
    case S::customAttributesHeader:
      if (advanced && !f.formCustomAttributes.empty()) out.emplace_back(EmptyViewModel{"dskjhsdkhoe9329uej"});
      break;
    case S::customAttributes:
      if (advanced) appendAll(out, f.formCustomAttributes);
      break;
    case S::customAttributeAddAnother:
      // Unlike platforms or tags, the add row lives in its own section. Item numbers in
      // customAttributes therefore match positions in formCustomAttributes exactly.
      if (advanced && editable)
        out.push_back(addRow(f.formCustomAttributes.empty(), "add_a_custom_attribute", EntityType::customAttribute));
      break;
    case S::deleteTranslationKey:
      if (basics && editable) out.emplace_back(EntityDeleteViewModel::standard());
      break;
  }
  return out;
}

// ---- snapshots

void UpdateTranslationKeyAdapter::setDataSource(std::shared_ptr<platform::ui::DiffableDataSource> source) {
  Lock l(mutex_);
  state_.dataSource = std::move(source);
}

// Writes paths 0 to n-1 and removes nothing. A list that went from three rows to two would leave
// the entry for item 2 behind, which is why applySnapshot and reloadSections erase old entries
// first.
void UpdateTranslationKeyAdapter::recordItems(S section, const std::vector<AnyHashable>& list) {
  const int k = sectionNumber(section);
  for (std::size_t i = 0; i < list.size(); ++i) recordItem(IndexPath{k, static_cast<int>(i)}, list[i]);
}

void UpdateTranslationKeyAdapter::recordItem(IndexPath path, const AnyHashable& item) {
  state_.indexPathToDataMapper[path] = item;
  // An unknown section number gives an empty optional, which differs from both document sections,
  // so the method returns after recording the row and adds no drop target.
  const auto section = updateTranslationSectionFromRaw(path.section);
  if (section != S::baseDocument && section != S::addtnlDocuments) return;
  // One drop target per locale and plural form, reused across reloads.
  if (const auto* value = item.as<TranslationAndItsState>()) state_.dropTargets.insert(value->translation.id());
}

// Rebuilds everything: all sections, then their rows, then the map, under one lock so that the map
// and the snapshot come from the same state. Without a data source it does nothing, and a pending
// attributeToFocus stays for the next call.
void UpdateTranslationKeyAdapter::applySnapshot(bool animated) {
  Lock l(mutex_);
  if (!state_.dataSource) return;
  platform::ui::DiffableSnapshot snapshot;
  std::vector<AnyHashable> sections;
  // Sections are added before rows because appendItems names the section it fills. Empty ones are
  // added too, which keeps positions steady between pages.
  for (S s : ViewSectionTraits<S>::allCases()) sections.emplace_back(s);
  snapshot.appendSections(sections);
  state_.indexPathToDataMapper.clear();
  for (S s : ViewSectionTraits<S>::allCases()) {
    auto list = items(s);
    recordItems(s, list);
    snapshot.appendItems(list, AnyHashable(s));
  }
  // The completion may run after the adapter is gone, so it holds a weak pointer. The focus
  // request is moved out of the state below, so a later snapshot does not pull the focus back to
  // the same field.
  std::weak_ptr<UpdateTranslationKeyAdapter> weak = weak_from_this();
  // This snapshot holds the row just added: once it is shown, the row's field takes the focus.
  auto focus = std::exchange(state_.attributeToFocus, std::nullopt);
  state_.dataSource->apply(std::move(snapshot), animated, [weak, focus] {
    auto self = weak.lock();
    if (!self) return;
    self->needsNewLayout.accept(true);
    if (focus) self->focusCustomAttributeRelay.accept(*focus);
  });
}

// Takes the listed sections out of the current snapshot and puts them back with fresh rows.
// Neighbouring sections must be listed in ascending order: each looks for its predecessor, and if
// that one is also listed but not yet back, the section is appended at the end instead.
void UpdateTranslationKeyAdapter::reloadSections(const std::vector<S>& sections, bool animated) {
  Lock l(mutex_);
  if (!state_.dataSource) return;
  auto snapshot = state_.dataSource->snapshot();
  // Old map entries go first, since a section that lost rows would otherwise keep entries past its
  // new end.
  for (S s : sections) {
    const int k = sectionNumber(s);
    std::erase_if(state_.indexPathToDataMapper, [k](const auto& entry) { return entry.first.section == k; });
  }
  // Only sections the snapshot holds are deleted; one that is absent is simply inserted below.
  std::vector<AnyHashable> ids;
  for (S s : sections)
    if (snapshot.indexOfSection(AnyHashable(s))) ids.emplace_back(s);
  snapshot.deleteSections(ids);
  for (S s : sections) {
    // Each section goes back right after the one before it; the first one before its successor.
    if (s == S::translationKey) {
      if (snapshot.indexOfSection(AnyHashable(S::baseTranslations)))
        snapshot.insertSectionsBefore({AnyHashable(s)}, AnyHashable(S::baseTranslations));
      else
        snapshot.appendSections({AnyHashable(s)});
    } else {
      const S previous = static_cast<S>(sectionNumber(s) - 1);
      if (snapshot.indexOfSection(AnyHashable(previous)))
        snapshot.insertSectionsAfter({AnyHashable(s)}, AnyHashable(previous));
      else
        snapshot.appendSections({AnyHashable(s)});
    }
    auto list = items(s);
    recordItems(s, list);
    snapshot.appendItems(list, AnyHashable(s));
  }
  // The completion is empty: this path asks for no new layout and leaves attributeToFocus for the
  // next applySnapshot.
  state_.dataSource->apply(std::move(snapshot), animated, {});
}

// Swaps a single row. The whole section is built again to get it, but only the row at this path is
// recorded and replaced; the early returns leave both the map and the snapshot as they were.
void UpdateTranslationKeyAdapter::reloadItem(IndexPath path, bool animated) {
  Lock l(mutex_);
  if (!state_.dataSource) return;
  auto snapshot = state_.dataSource->snapshot();
  const auto section = updateTranslationSectionFromRaw(path.section);
  if (!section) return;
  const auto old = snapshot.itemAt(path);
  if (!old) return;
  const auto list = items(*section);
  // The builder now has fewer rows than the snapshot: leave the row to the next reload.
  if (path.item < 0 || static_cast<std::size_t>(path.item) >= list.size()) return;
  const AnyHashable& fresh = list[static_cast<std::size_t>(path.item)];
  // An equal row needs no update, and inserting it would put the same item into the snapshot
  // twice.
  if (fresh == *old) return;
  recordItem(path, fresh);
  // The new row is placed relative to the old one, so the old one can be deleted only afterwards.
  snapshot.insertItemsAfter({fresh}, *old);
  snapshot.deleteItems({*old});
  state_.dataSource->apply(std::move(snapshot), animated, {});
}

// updateIndexPathMapping aborts on the main thread, so code running there goes through this
// method, and onGeneric has to run the work on another thread.
void UpdateTranslationKeyAdapter::scheduleIndexPathMappingUpdate(S section) {
  onGeneric([section](UpdateTranslationKeyAdapter& self) { self.updateIndexPathMapping(section); });
}

// Refreshes the map without sending a snapshot. Edited values thus reach cellItem while the drawn
// rows stay in place. A call on the main thread ends the process.
void UpdateTranslationKeyAdapter::updateIndexPathMapping(S section) {
  if (platform::rx::MainScheduler::isMainThread()) {
    std::cerr << "updateIndexPathMapping cannot run on the main thread" << std::endl;
    std::abort();
  }
  Lock l(mutex_);
  recordItems(section, items(section));
}

// ---- cells

std::string UpdateTranslationKeyAdapter::reuseIdentifier(IndexPath path) const {
  Lock l(mutex_);
  const auto section = updateTranslationSectionFromRaw(path.section);
  if (!section) return {};
  const KeyFormFields& f = state_.form;
  auto entityOrAdd = [&](std::size_t count, const char* cell) -> std::string {
    // With two tags, items 0 and 1 get TagCell and item 2 gets the add cell. The count comes from
    // the form as it is now, which may differ from what is drawn; the overload taking the drawn
    // item corrects for that.
    return static_cast<std::size_t>(path.item) < count ? cell : "MiniAddAnotherCell";
  };
  switch (*section) {
    case S::translationKey: return "TranslationKeyNameCell";
    case S::baseTranslations: case S::addtnlTranslations: return "TranslationValueCell";
    case S::baseDocument: case S::addtnlDocuments: return "LocalizableAssetCell";
    case S::separatorA: return "SeparatorCCell";
    case S::autoTranslate: return "AutoTranslateCell";
    case S::description: return "TranslationDescriptionCell";
    case S::platforms: return entityOrAdd(f.formPlatforms.size(), "PlatformCell");
    case S::tags: return entityOrAdd(f.formTags.size(), "TagCell");
    case S::features: return entityOrAdd(f.formFeatures.size(), "FeatureCell");
    case S::milestone: return entityOrAdd(f.formMilestones.size(), "MilestoneCell");
    case S::customAttributeAddAnother: return "MiniAddAnotherCell";
    case S::featuresResultFooter: case S::capitalizationExample: return "FooterCCell";
    case S::pluralTitle: case S::characterLimitTitle: case S::capitalizationTitle: case S::customAttributesTitle:
      return "PaddedHeaderCCell";
    case S::plural: return "PluralSettingCell";
    case S::characterLimit: return "CharacterLimitCell";
    case S::capitalizationOptions: return "RadioButtonCCell";
    case S::customAttributesHeader: return "CustomAttributesHeaderCell";
    case S::customAttributes: return "CustomAttributesCell";
    case S::deleteTranslationKey: return "EntityDeleteCCell";
    case S::translationsTitle: case S::descriptionTitle: case S::platformTitle: case S::tagsTitle:
    case S::featuresTitle: case S::milestoneTitle:
      return "HeaderCCell";
  }
  return {};
}

namespace {

// The map is recorded when a snapshot is sent and follows the typing, so it runs
// ahead of the snapshot the view draws (the empty form's rows, then the key's): its
// entry at a path stands for the drawn row only as a newer version of that row.
bool updateKeyMapEntryIsTheRow(const AnyHashable& drawn, const AnyHashable& mapped) {
  // This check must come first: the comparisons below dereference the mapped item as the drawn
  // item's type.
  if (drawn.type() != mapped.type()) return false;
  // Only the id is compared, so a value whose text was edited still counts as the same row.
  if (const auto* value = drawn.as<TranslationAndItsState>())
    return value->translation.id() == mapped.as<TranslationAndItsState>()->translation.id();
  if (const auto* attribute = drawn.as<CustomAttributesViewModel>())
    return attribute->id == mapped.as<CustomAttributesViewModel>()->id;
  // Rows of their own kind: the key's name and its description.
  return drawn.is<TranslationKeyIdViewModel>() || drawn.is<TranslationDescriptionViewModel>() || drawn == mapped;
}

// Covers the three row types that items() places after records. A further type of add row has to
// be listed here too, or the choice of its cell falls back to the form's counts.
bool updateKeyIsAddRow(const AnyHashable& item) {
  return item.is<AddAnotherViewModel>() || item.is<CreateNewViewModel>() || item.is<ReplaceEntityViewModel>();
}

}  // namespace

std::string UpdateTranslationKeyAdapter::reuseIdentifier(IndexPath path, const AnyHashable& dataSourceItem) const {
  // The drawn row decides between a record and the add row after the records.
  if (updateKeyIsAddRow(dataSourceItem)) return "MiniAddAnotherCell";
  std::string id = reuseIdentifier(path);
  // This is the opposite case: the form has shrunk but the view still draws the record. With two
  // tags in the form and a third still drawn at item 2, the count says add row, while the drawn
  // TagViewModel makes it TagCell.
  if (id == "MiniAddAnotherCell" && dataSourceItem.hasValue()) {
    if (dataSourceItem.is<PlatformViewModel>()) return "PlatformCell";
    if (dataSourceItem.is<TagViewModel>()) return "TagCell";
    if (dataSourceItem.is<FeatureViewModel>()) return "FeatureCell";
    if (dataSourceItem.is<MilestoneViewModel>()) return "MilestoneCell";
  }
  return id;
}

// True for the first row of each run with the same locale and variant. For three rows where the
// first two share both and the third has another locale, the results are true, false, true. No row
// above, or one of another kind, also gives true.
bool UpdateTranslationKeyAdapter::valueRowLeadsItsVariant(const TranslationValueViewModel& value,
                                                          const std::optional<AnyHashable>& rowAbove) {
  const auto* above = rowAbove ? rowAbove->as<TranslationAndItsState>() : nullptr;
  return !above || above->translation.localeId != value.localeId || above->translation.variant != value.variant;
}

// Picks between the drawn item and the map's entry. The map wins if it holds a newer version of
// the same row, or if no drawn item was passed; a mapped row that is a different record is
// ignored, so a cell is not filled with another row's data.
AnyHashable UpdateTranslationKeyAdapter::cellItem(IndexPath path, const AnyHashable& dataSourceItem) const {
  Lock l(mutex_);
  const auto it = state_.indexPathToDataMapper.find(path);
  if (it == state_.indexPathToDataMapper.end()) return dataSourceItem;
  if (!dataSourceItem.hasValue() || updateKeyMapEntryIsTheRow(dataSourceItem, it->second)) return it->second;
  return dataSourceItem;
}

UpdateKeyRowState UpdateTranslationKeyAdapter::rowState(const AnyHashable& item) const {
  Lock l(mutex_);
  // Tags differ from other records in two ways: they take the tag status, matching the condition
  // for their add row in items(), and their colour flag comes from the organisation, while for
  // other items it is true.
  const bool tag = item.is<TagViewModel>();
  UpdateKeyRowState row;
  row.keyId = state_.form.formTranslationKeyId;
  row.isPlural = state_.form.formIsPlural;
  row.keyStatus = state_.keyInteractionStatus;
  row.cardState = UiState{false, ViewWorkflow::createLinkedEntity,
                          tag ? state_.tagInteractionStatus : state_.keyInteractionStatus, std::nullopt,
                          tag ? state_.currentOrg.tagsHaveColors : true};
  return row;
}

}  // namespace tavrine
