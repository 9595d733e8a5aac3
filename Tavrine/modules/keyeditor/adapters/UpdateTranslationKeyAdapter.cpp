/*
 * Keeps the editing state of one translation key and reconciles it with versions of that key saved
 * elsewhere. populateForm fills state_ from a key, or has resetForm empty it, and buildKey turns
 * the form back into a key; emitChangesIfModified compares that key with the baseline,
 * keyBeforeModifications, and sends a payload when they differ. When a newer version arrives,
 * rebaseEditsOnto or followStoredVersion merges the edits onto it and moves the baseline; after a
 * failed or refused save, didFailToSave or undoRefusedSave moves it back. storedVersion is tracked
 * apart from the baseline and shows which texts have not reached storage. Methods lock mutex_ and
 * then call others that lock it again, so it has to be recursive.
 */
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"

#include <algorithm>

#include "Tavrine/modules/keyeditor/KeyEditMerge.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/FunctionalComparers.h"
#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationStateGenerator.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::docdb::Timestamp;

// Starts with an empty project, so code that reads projectSettings has something to work on until
// setContext supplies the real one.
UpdateTranslationKeyAdapter::UpdateTranslationKeyAdapter(Services services) : services(std::move(services)) {
  state_.form.projectSettings = ProjectViewModel::makeEmpty();
  state_.form.formTranslationCreationDate = Timestamp::now();
  state_.statusUiState = UiState{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled,
                                 std::nullopt, true};
  setWorkflow(ViewWorkflow::manageEntity);
}

UpdateTranslationKeyAdapter::~UpdateTranslationKeyAdapter() = default;

// ---- copies

KeyFormFields UpdateTranslationKeyAdapter::formFields() const { Lock l(mutex_); return state_.form; }
// Each of these calls locks on its own and hands out a copy. Two calls in a row can therefore
// straddle a change, for example values from before a reload and states from after it.
UpdateTranslationKeyAdapter::StateMap UpdateTranslationKeyAdapter::formBaseTranslationStates() const { Lock l(mutex_); return state_.baseStates; }
UpdateTranslationKeyAdapter::StateMap UpdateTranslationKeyAdapter::formAddtnlTranslationStates() const { Lock l(mutex_); return state_.addtnlStates; }
std::vector<TermViewModel> UpdateTranslationKeyAdapter::formSavedTerms() const { Lock l(mutex_); return state_.savedTerms; }
std::vector<StatusViewModel> UpdateTranslationKeyAdapter::formStatuses() const { Lock l(mutex_); return state_.statuses; }
std::optional<TranslationKeyViewModel> UpdateTranslationKeyAdapter::keyBeforeModifications() const { Lock l(mutex_); return state_.keyBeforeModifications; }
std::optional<TranslationValueViewModel> UpdateTranslationKeyAdapter::activeTranslation() const { Lock l(mutex_); return state_.activeTranslation; }
ProjectViewModel UpdateTranslationKeyAdapter::projectSettings() const { Lock l(mutex_); return state_.form.projectSettings; }
UserViewModel UpdateTranslationKeyAdapter::signedInUser() const { Lock l(mutex_); return state_.signedInUser; }
UpdateKeyPage UpdateTranslationKeyAdapter::formKeySegment() const { Lock l(mutex_); return state_.keySegment; }
MachineTranslationProvider UpdateTranslationKeyAdapter::formSelectedMachineTranslationProvider() const { Lock l(mutex_); return state_.selectedProvider; }
UserInteractionStatus UpdateTranslationKeyAdapter::keyInteractionStatus() const { Lock l(mutex_); return state_.keyInteractionStatus; }
UserInteractionStatus UpdateTranslationKeyAdapter::tagInteractionStatus() const { Lock l(mutex_); return state_.tagInteractionStatus; }
UserInteractionStatus UpdateTranslationKeyAdapter::statusInteractionStatus() const { Lock l(mutex_); return state_.statusInteractionStatus; }
UserInteractionStatus UpdateTranslationKeyAdapter::keyLockedStatus() const { Lock l(mutex_); return state_.keyLockedStatus; }
std::map<platform::ui::IndexPath, platform::ui::AnyHashable> UpdateTranslationKeyAdapter::indexPathToDataMapper() const {
  Lock l(mutex_);
  return state_.indexPathToDataMapper;
}
std::set<std::string> UpdateTranslationKeyAdapter::dropTargetIds() const { Lock l(mutex_); return state_.dropTargets; }

// Reports at once: if a key is loaded and the flag makes the built key differ from the baseline,
// this call sends a payload, along with other edits pending in the form.
void UpdateTranslationKeyAdapter::setFormHasScreenshots(bool hasScreenshots) {
  Lock l(mutex_);
  state_.form.formHasScreenshots = hasScreenshots;
  emitChangesIfModified(false);
}

// Stores the context without recomputing anything. populateForm derives the empty values, the
// states and the highlighting from the project settings, so set the context before loading a key.
// The user id is copied into the form because buildKey passes nothing but the form on.
void UpdateTranslationKeyAdapter::setContext(const ProjectViewModel& project, const OrganizationViewModel& org,
                                             const UserViewModel& user) {
  Lock l(mutex_);
  state_.form.projectSettings = project;
  state_.currentOrg = org;
  state_.signedInUser = user;
  state_.form.signedInUserId = user.id;
}

// Stored for later reads: setStatuses and populateForm pick up the key's status when they run, so
// call this before them. Existing row states are not refreshed here.
void UpdateTranslationKeyAdapter::setInteractionStatuses(UserInteractionStatus key, UserInteractionStatus tag,
                                                         UserInteractionStatus status) {
  Lock l(mutex_);
  state_.keyInteractionStatus = key;
  state_.tagInteractionStatus = tag;
  state_.statusInteractionStatus = status;
}

// ---- logging

void UpdateTranslationKeyAdapter::logOutOfSync(const char* context) const {
  // The logger may be absent and is checked here, as are memberName and dateText where they are
  // used. Services such as translationStateGenerator are called unchecked and must be set.
  if (services.tavrineLogger)
    services.tavrineLogger->logEvent(LogEvent::translationKeyFormGotOutOfSync, nullptr, context, TAVRINE_HERE);
}

void UpdateTranslationKeyAdapter::log(const char* message) const {
  if (services.tavrineLogger) services.tavrineLogger->log(message, TAVRINE_HERE);
}

// ---- states of values

UiState UpdateTranslationKeyAdapter::fallbackState(const TranslationValueViewModel& value) const {
  // State for a value that has none in the maps. The interaction status is worked out with an
  // empty set of translatable locales and the form's current workflow, while the state itself
  // carries createLinkedEntity.
  const auto status = services.translationStateGenerator->interactionStatus(value, {}, state_.form.projectSettings,
                                                                           workflow());
  return UiState{false, ViewWorkflow::createLinkedEntity, status, std::nullopt, true};
}

// Recomputes the workflow and the interaction status and leaves the other fields of the previous
// state as they were, so a row keeps them when translatability changes. Without a previous state
// those fields take the defaults below.
UiState UpdateTranslationKeyAdapter::freshAdditionalState(const TranslationValueViewModel& value,
                                                          const std::set<std::string>& translatable,
                                                          const std::optional<UiState>& previous) const {
  UiState state = previous.value_or(UiState{false, workflow(), UserInteractionStatus::interactionEnabled,
                                            std::nullopt, false});
  state.workflow = workflow();
  state.userInteractionStatus =
      services.translationStateGenerator->interactionStatus(value, translatable, state_.form.projectSettings, workflow());
  return state;
}

// Uses the project settings held by the form, so the result is stale once either the features or
// the project change. Languages sharing a locale id collapse into one entry.
std::set<std::string> UpdateTranslationKeyAdapter::translatableLocaleIds(
    const std::vector<FeatureViewModel>& features) const {
  std::set<std::string> ids;
  for (const auto& language : services.translatability->translatableLanguages(features, state_.form.projectSettings, true))
    ids.insert(language.localeId);
  return ids;
}

// Reads the base values, saved terms and character limit from state_ as they stand at the call, so
// these must already belong to the key that keyId names.
NotificationContext UpdateTranslationKeyAdapter::notificationContext(const std::string& keyId, bool editing) const {
  return NotificationContext{keyId,         state_.form.formBaseTranslations, state_.savedTerms,
                             state_.signedInUser.id, editing, state_.form.formCharacterLimit};
}

// Picks the map by comparing the value's language with the project's base language. A miss is
// logged and answered with a fallback that is not stored, so the next lookup of the same value
// misses again.
TranslationAndItsState UpdateTranslationKeyAdapter::translationAndItsState(const TranslationValueViewModel& value) const {
  Lock l(mutex_);
  const bool base = value.language == state_.form.projectSettings.baseLanguage;
  const StateMap& map = base ? state_.baseStates : state_.addtnlStates;
  if (auto it = map.find(value.id()); it != map.end()) return {value, it->second};
  log("We are merging translations with their states but one of the translations didn't have any associated state - "
      "using default state instead.");
  return {value, fallbackState(value)};
}

// Gives one entry per input value, in the same order, even when a state is missing, so callers can
// match results to values by position.
std::vector<TranslationAndItsState> UpdateTranslationKeyAdapter::translationsAndTheirState(
    const std::vector<TranslationValueViewModel>& values) const {
  Lock l(mutex_);
  std::vector<TranslationAndItsState> result;
  // Must stay ahead of the call to front() below, which is undefined on an empty vector.
  if (values.empty()) return result;
  // The map follows the first value, so a mixed list finds no state for the others.
  const bool base = values.front().language == state_.form.projectSettings.baseLanguage;
  const StateMap& map = base ? state_.baseStates : state_.addtnlStates;
  result.reserve(values.size());
  for (const auto& value : values) {
    if (auto it = map.find(value.id()); it != map.end()) {
      result.push_back({value, it->second});
    } else {
      log("We are merging translations with their states but one of the translations didn't have any associated state.");
      result.push_back({value, fallbackState(value)});
    }
  }
  return result;
}

// ---- loading and resetting

std::vector<TranslationValueViewModel> UpdateTranslationKeyAdapter::rehighlightValues(
    const std::vector<TranslationValueViewModel>& values) const {
  Lock l(mutex_);
  std::vector<TranslationValueViewModel> result;
  result.reserve(values.size());
  for (const auto& value : values) {
    auto copy = value;
    // Passes the plain string of the phrase, so highlighting made with an earlier list of terms is
    // not carried over into the new phrase.
    copy.phrase = services.translationValueHighlighter->highlightTerms(value.phrase.string, value.isBaseValue,
                                                                       value.language.get(), state_.savedTerms);
    result.push_back(std::move(copy));
  }
  return result;
}

// Empties the form for a new key. The project settings are left alone because the empty values and
// their states below are built from them.
void UpdateTranslationKeyAdapter::resetForm() {
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  f.formTranslationKeyName = TranslationKeyIdViewModel("", true, ProjectKeyType::editableText);
  f.formTranslationCreationDate = Timestamp::now();
  f.formTranslationCreatedBy.clear();
  f.formSecondaryIdentifier.clear();
  f.formDescription = AttributedText();
  f.formIsPlural = false;
  state_.canAbbreviate = false;
  f.formHasScreenshots = false;
  f.formCharacterLimit = 0;
  f.formKeyBucket = 0;
  f.formPlatforms.clear();
  f.formTags.clear();
  f.formFeatures.clear();
  f.formMilestones.clear();
  f.formCustomAttributes.clear();

  const std::string documentId = services.entityIdGenerator->newDocumentId();

  f.formBaseTranslations = services.mergeEmptyTranslations->mergeEmptyTranslations({}, false);
  state_.baseStates =
      services.translationStateGenerator->generateStates(f.formBaseTranslations, f.projectSettings, workflow());

  const auto translatable = translatableLocaleIds({});
  f.formAddtnlTranslations = services.mergeEmptyTranslations->mergeEmptyTranslationsInScope({}, false, f.projectSettings);
  state_.addtnlStates.clear();
  for (const auto& value : f.formAddtnlTranslations)
    state_.addtnlStates[value.id()] = freshAdditionalState(value, translatable, std::nullopt);

  f.formCapitalizationOption = CapitalizationOption::original;
  reevaluateKeyLockStatusRelay.accept(true);
  // A new key has a generated id from the start while its name is still empty. For a loaded key,
  // populateForm fills both from the key's id.
  f.formTranslationKeyId = documentId;
}

// Loads a key into the form, or empties the form when there is none. It makes the loaded key the
// baseline, so a caller that passes in a merged key must set keyBeforeModifications again
// afterwards. The order matters throughout: typed texts are collected while the old values are
// still in the form, and the fields are set before the states that are derived from them.
void UpdateTranslationKeyAdapter::populateForm(const std::optional<TranslationKeyViewModel>& key, bool scrollToTop) {
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  // What the user typed in the open key and would lose with its value's row.
  std::map<std::string, TypedValue> typedBefore;
  // Applies when the open key is loaded again or the form is being emptied. When a different key
  // is loaded, nothing is collected here.
  if (state_.storedVersion && !f.formTranslationKeyId.empty() && (!key || key->id == f.formTranslationKeyId))
    for (const auto* list : {&f.formBaseTranslations, &f.formAddtnlTranslations})
      for (const auto& value : *list) {
        const std::string& now = value.phrase.string;
        // A text counts as typed when it is not empty and differs from the stored one. With "Save"
        // stored, "Save all" in the form is collected, while "Save" or an empty text is skipped. A
        // value missing from the stored version counts as typed as soon as it has text.
        auto stored = state_.storedVersion->translationValues.find(value.id());
        if (now.empty() || (stored != state_.storedVersion->translationValues.end() && stored->second.phrase.string == now))
          continue;
        const auto& language = value.language.get();
        // Records names rather than ids, since the row and its value may be gone when the text is
        // shown. A language without a localized name is given by its locale id.
        typedBefore[value.id()] = {f.formTranslationKeyName.keyId,
                                   language.localizedName.empty() ? language.localeId : language.localizedName, now};
      }
  // Emptying the form keeps the dropped texts, so typedSinceLoaded can still list them; loading a
  // different key forgets them.
  if (key && key->id != f.formTranslationKeyId) state_.droppedTexts.clear();
  // What colleagues changed in another key is no longer offered.
  if (!key || key->id != f.formTranslationKeyId) state_.colleagueChanges.clear();
  if (!key) {
    resetForm();
    f.mode = TransactionMode::create;
  } else {
    state_.keyBeforeModifications = key;
    f.formTranslationKeyName = TranslationKeyIdViewModel(key->id, false, f.projectSettings.keyType);
    f.formTranslationCreationDate = key->creationDate;
    f.formTranslationCreatedBy = key->createdBy;
    f.formIsPlural = key->isPlural;
    f.formDescription = key->description;
    f.formPlatforms = key->platforms();
    f.formTags = key->tags();
    f.formCharacterLimit = key->charLimit;
    f.formFeatures = key->features();
    f.formMilestones = key->milestones();
    f.formKeyBucket = key->bucket;

    std::vector<TranslationValueViewModel> values;
    values.reserve(key->translationValues.size());
    for (const auto& [id, value] : key->translationValues) values.push_back(value);

    f.formBaseTranslations = rehighlightValues(services.mergeEmptyTranslations->mergeEmptyTranslations(values, key->isPlural));
    const StateMap generated =
        services.translationStateGenerator->generateStates(f.formBaseTranslations, f.projectSettings, workflow());
    // The notices need the base values and the limit of the key being loaded.
    state_.baseStates.clear();
    const NotificationContext context = notificationContext(key->id, false);
    for (const auto& value : f.formBaseTranslations) {
      // The generator may return no state for a value. Starting from the fallback then gives every
      // base value in the form an entry in baseStates.
      auto it = generated.find(value.id());
      const UiState start = it != generated.end() ? it->second : fallbackState(value);
      state_.baseStates[value.id()] = services.realtimeNotification->refreshNotification({value, start}, context).first;
    }

    // Depends on formFeatures having been set from the new key above; with the previous key's
    // features the wrong languages would be open for editing.
    const auto translatable = translatableLocaleIds(f.formFeatures);
    f.formAddtnlTranslations =
        rehighlightValues(services.mergeEmptyTranslations->mergeEmptyTranslationsInScope(values, key->isPlural, f.projectSettings));
    state_.addtnlStates.clear();
    for (const auto& value : f.formAddtnlTranslations) {
      // No previous state is passed, unlike in reevaluateTranslatability: a load starts the rows
      // afresh instead of keeping what they showed before.
      const UiState start = freshAdditionalState(value, translatable, std::nullopt);
      state_.addtnlStates[value.id()] = services.realtimeNotification->refreshNotification({value, start}, context).first;
    }

    f.formCapitalizationOption = key->capitalizationPreference;
    state_.translatabilityExplanation = FooterViewModel{};
    state_.translatabilityExplanation.callout = services.translatability->explanationFooter(
        f.formFeatures, services.translatability->translatableLanguages(f.formFeatures, f.projectSettings, true),
        f.projectSettings);
    f.formCustomAttributes = services.customAttributeConverter->addMissingRequiredAttributes(
        key->customAttributes(), state_.keyInteractionStatus, f.projectSettings);
    f.formHasScreenshots = key->hasScreenshots;
    // The checks at the top compare against the id of the key that was open before, so it may be
    // overwritten only after them.
    f.formTranslationKeyId = key->id;
    f.formSecondaryIdentifier = key->secondaryId;
    f.mode = TransactionMode::update;
  }
  // Texts whose value still has a row are let go here. If the user typed in a German value and the
  // reloaded form has no row with that id, the text moves to droppedTexts, replacing an earlier
  // one for the same id.
  for (auto& [id, typed] : typedBefore) {
    bool shown = false;
    for (const auto* list : {&f.formBaseTranslations, &f.formAddtnlTranslations})
      for (const auto& value : *list) shown = shown || value.id() == id;
    if (!shown) state_.droppedTexts.insert_or_assign(id, std::move(typed));
  }
  validateForm();
  if (scrollToTop) scrollToTopRelay.accept(true);
}

// Run after the features or project settings change. It walks the values in the form, so states of
// values no longer there fall away; the base states are not touched.
void UpdateTranslationKeyAdapter::reevaluateTranslatability() {
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  const auto languages = services.translatability->translatableLanguages(f.formFeatures, f.projectSettings, true);
  std::set<std::string> translatable;
  for (const auto& language : languages) translatable.insert(language.localeId);
  // Built aside because each new state is derived from the old one, which is still looked up in
  // addtnlStates during the loop.
  StateMap states;
  for (const auto& value : f.formAddtnlTranslations) {
    std::optional<UiState> previous;
    if (auto it = state_.addtnlStates.find(value.id()); it != state_.addtnlStates.end()) previous = it->second;
    states[value.id()] = freshAdditionalState(value, translatable, previous);
  }
  state_.addtnlStates = std::move(states);
  reevaluateKeyLockStatusRelay.accept(true);
  state_.translatabilityExplanation = FooterViewModel{};
  state_.translatabilityExplanation.callout =
      services.translatability->explanationFooter(f.formFeatures, languages, f.projectSettings);
}

void UpdateTranslationKeyAdapter::setStatuses(const std::vector<StatusViewModel>& statuses) {
  Lock l(mutex_);
  state_.statusUiState = UiState{false, ViewWorkflow::selectEntity, state_.keyInteractionStatus, std::nullopt, true};
  auto sorted = statuses;
  // The stable sort keeps names that differ only in case, such as "Done" and "done", in the order
  // they came in, so the list does not shuffle between calls.
  std::stable_sort(sorted.begin(), sorted.end(), [](const StatusViewModel& a, const StatusViewModel& b) {
    return compareCaseInsensitive(a.name, b.name) < 0;
  });
  state_.statuses = std::move(sorted);
}

// The form is valid when the key has a name and the leading plural form of the base language has
// text. An empty leading phrase fails even with a name; if no leading value is in the list, the
// name alone decides.
void UpdateTranslationKeyAdapter::validateForm() {
  bool valid = false;
  {
    // This scope releases the method's own lock before the relay fires. When populateForm is the
    // caller, its outer lock is still held at that point.
    Lock l(mutex_);
    const KeyFormFields& f = state_.form;
    const auto leading = std::find_if(f.formBaseTranslations.begin(), f.formBaseTranslations.end(), [](const auto& v) {
      return v.pluralForm == leadingPluralForm(v.language.get());
    });
    if (leading != f.formBaseTranslations.end() && leading->phrase.string.empty()) {
      valid = false;
    } else {
      valid = !f.formTranslationKeyName.keyId.empty();
    }
  }
  validFormRelay.accept(valid);
}

// Built from the form alone: the baseline, open offers and refused texts do not enter the key.
// Each call passes the current time, so two builds of an untouched form can be given different
// times.
TranslationKeyViewModel UpdateTranslationKeyAdapter::buildKey(bool isDeleted) const {
  Lock l(mutex_);
  return tavrine::buildKey(state_.form, isDeleted, Timestamp::now());
}

std::string UpdateTranslationKeyAdapter::basePhraseText() const {
  Lock l(mutex_);
  return tavrine::basePhraseText(state_.form);
}

// ---- change emission

bool UpdateTranslationKeyAdapter::rebaseEditsOnto(const LastSelectedKey& selected) {
  // Returns false, with the form untouched, when there is nothing to rebase: a reset was asked
  // for, no key is loaded, another key was selected, or the workflow is display only.
  Lock l(mutex_);
  if (selected.shouldResetForm || !selected.translationKey || !state_.keyBeforeModifications) return false;
  if (selected.translationKey->id != state_.keyBeforeModifications->id) return false;
  if (workflow() == ViewWorkflow::displayOnlyFilteredItems) return false;
  // Both sides must have moved away from the baseline. If the selected version equals it, nothing
  // is newer; if the form equals it, there are no edits to carry over.
  const auto baseline = state_.keyBeforeModifications->toDbModel();
  if (!services.keyComparer->hasChanged(baseline, selected.translationKey->toDbModel())) return false;
  const TranslationKeyViewModel edited = buildKey(false);
  if (!services.keyComparer->hasChanged(baseline, edited.toDbModel())) return false;
  // A newer version of the open key, saved elsewhere, while the form holds edits: the form becomes
  // the newer version with these edits on top, and the edits are reported against it.
  const TranslationKeyViewModel merged = mergeKeyEdits(*state_.keyBeforeModifications, edited, *selected.translationKey);
  populateForm(merged, false);
  // populateForm has just made the merged key the baseline. Left so, the form would match its own
  // baseline and the edits would not be reported below.
  state_.keyBeforeModifications = selected.translationKey;
  // Comes after populateForm, which compares the form with the previous stored version to tell
  // which texts were typed.
  noteStoredVersion(*selected.translationKey);
  emitChangesIfModified(false);
  return true;
}

namespace {

// Returns a reference into the key, which must outlive it; the static empty string gives a missing
// value something lasting to refer to. A missing value and an empty phrase look the same to
// callers.
const std::string& phraseIn(const TranslationKeyViewModel& key, const std::string& valueId) {
  static const std::string none;
  auto it = key.translationValues.find(valueId);
  return it == key.translationValues.end() ? none : it->second.phrase.string;
}

// `key` with value `valueId` as `from` holds it.
void takeValue(TranslationKeyViewModel& key, const TranslationKeyViewModel& from, const std::string& valueId) {
  // If the source lacks the value, the key keeps its own: nothing is erased.
  auto it = from.translationValues.find(valueId);
  if (it != from.translationValues.end()) key.translationValues.insert_or_assign(it->first, it->second);
}

}  // namespace

// Brings in a newer version of the open key whether or not the form holds edits, and protects the
// value the cursor is in. If its text would have changed under the user, the colleague's text is
// offered beside it instead. Returns false, changing nothing, for another key, a display-only
// workflow or a version equal to the baseline.
bool UpdateTranslationKeyAdapter::followStoredVersion(const TranslationKeyViewModel& newer) {
  Lock l(mutex_);
  if (!state_.keyBeforeModifications || newer.id != state_.keyBeforeModifications->id) return false;
  if (workflow() == ViewWorkflow::displayOnlyFilteredItems) return false;
  const TranslationKeyViewModel baseline = *state_.keyBeforeModifications;
  if (!services.keyComparer->hasChanged(baseline.toDbModel(), newer.toDbModel())) return false;
  const TranslationKeyViewModel edited = buildKey(false);
  TranslationKeyViewModel shown = mergeKeyEdits(baseline, edited, newer);
  // What the user's edits are measured against from now on: the newer version.
  TranslationKeyViewModel stored = newer;
  std::optional<std::string> offered;
  if (state_.activeTranslation) {
    const std::string id = state_.activeTranslation->id();
    if (edited.translationValues.contains(id)) {
      // The value under the cursor keeps what the user has in it, typed or not.
      takeValue(shown, edited, id);
      const std::string& theirs = phraseIn(newer, id);
      // An offer needs a colleague's text that is new and differs from the user's. With "Save" as
      // baseline and "Save all" in the form, "Store" is offered; "Save" means the colleague left
      // it alone, and "Save all" leaves nothing to choose.
      if (theirs != phraseIn(edited, id) && theirs != phraseIn(baseline, id)) {
        // phraseIn gives an empty text for a missing value, so a value removed from the newer
        // version can get this far; there is nothing to offer for it then.
        auto it = newer.translationValues.find(id);
        if (it != newer.translationValues.end()) {
          state_.colleagueChanges.insert_or_assign(id, it->second);
          offered = id;
          // Until the user decides, their text of it is no edit of the colleague's.
          takeValue(stored, edited, id);
        }
      }
    }
  }
  // populateForm clears colleagueChanges when the key id changes; the same key is loaded again
  // here, so the offer just noted survives.
  populateForm(shown, false);
  state_.keyBeforeModifications = stored;
  // Takes the newer version itself, not the adjusted baseline. The user's text beside an offer is
  // thus no edit for the comparison, yet typedSinceLoaded still lists it as not stored.
  noteStoredVersion(newer);
  if (offered) {
    // Who made theirs, named once read.
    const std::string by = state_.colleagueChanges.at(*offered).modifiedBy.str();
    // Names are cached by member id, so a known member is not asked for again. Until a name
    // arrives, or if there is no id or no memberName service, the offer is shown without one.
    if (!by.empty() && !state_.colleagueNames.count(by) && services.memberName) {
      // The answer may come after the adapter is gone, so the callback holds it weakly. The result
      // is then handed to the generic scheduler instead of changing state_ on whatever thread
      // answers.
      std::weak_ptr<UpdateTranslationKeyAdapter> weak = weak_from_this();
      services.memberName(by, [weak, by, id = *offered](std::string name) {
        auto self = weak.lock();
        if (!self) return;
        self->onGeneric([by, id, name](UpdateTranslationKeyAdapter& s) {
          Lock l(s.mutex_);
          s.state_.colleagueNames.insert_or_assign(by, name);
          // The user may have decided before the name arrived; with the offer gone there is no row
          // to redraw, but the name stays cached.
          if (s.state_.colleagueChanges.count(id)) s.reconfigureValueRow(id);
        });
      });
    }
    // With an offer open, the row is redrawn and nothing is reported here; edits to other values
    // wait for the next check.
    reconfigureValueRow(*offered);
  } else {
    emitChangesIfModified(false);
  }
  return true;
}

// Takes back a report that was refused while keeping what was typed after it. If "Foo" was
// reported over a stored "Bar" and the form still says "Foo", it returns to "Bar" and "Foo" goes
// to refusedTexts; if the user has since typed "Food", that stays in the form.
bool UpdateTranslationKeyAdapter::undoRefusedSave(const TranslationKeyViewModel& stored) {
  Lock l(mutex_);
  if (!state_.keyBeforeModifications || stored.id != state_.keyBeforeModifications->id) return false;
  if (workflow() == ViewWorkflow::displayOnlyFilteredItems) return false;
  // Taken before the first populateForm below overwrites the form; afterwards the user's texts
  // could no longer be read from it.
  const TranslationKeyViewModel edited = buildKey(false);
  // What was reported and refused, unless typed over since: kept to copy should the editor close.
  for (const auto& [id, value] : state_.keyBeforeModifications->translationValues)
    if (value.phrase.string != phraseIn(stored, id) && value.phrase.string == phraseIn(edited, id) &&
        !value.phrase.string.empty())
      state_.refusedTexts.insert_or_assign(id, value.phrase.string);
  // A copy, because populateForm replaces keyBeforeModifications, and the merge needs the reported
  // version to tell later typing from what was refused.
  const TranslationKeyViewModel reported = *state_.keyBeforeModifications;
  // The stored version as the form holds it (with the empty values it gives the project's
  // languages the stored version lacks, as one the server no longer shows this member): what
  // the form would send of it is no edit, and sent, would be refused again.
  populateForm(stored, false);
  TranslationKeyViewModel baseline = buildKey(false);
  TranslationKeyViewModel shown = mergeKeyEdits(reported, edited, baseline);
  // A value with a colleague's text offered beside it keeps the user's until they choose.
  for (const auto& [id, theirs] : state_.colleagueChanges) {
    // Put into both versions, so that the value does not count as an edit against the new baseline
    // while the offer is open.
    takeValue(shown, edited, id);
    takeValue(baseline, edited, id);
  }
  populateForm(shown, false);
  state_.keyBeforeModifications = baseline;
  // Set together with the baseline, so that a later didFailToSave cannot bring back a version from
  // before the refusal.
  state_.baselineOfLastReport = baseline;
  noteStoredVersion(stored);
  // Nothing is reported here: what was typed since goes out at the next check, as typing does,
  // and a refusal of it is undone again rather than sent on and on.
  return true;
}

// Records what storage holds. A report moves keyBeforeModifications but leaves this alone, which
// is how texts that were reported and not yet confirmed can still be told apart. Refused texts
// belong to one key and are forgotten when the id changes.
void UpdateTranslationKeyAdapter::noteStoredVersion(const TranslationKeyViewModel& stored) {
  Lock l(mutex_);
  if (state_.storedVersion && state_.storedVersion->id != stored.id) state_.refusedTexts.clear();
  state_.storedVersion = stored;
}

// Lists the texts that would be lost if the editor closed: those in the form that differ from
// storage, refused ones, and those whose row has gone. One value can appear twice: with "Bar"
// stored, "Food" in the form and "Foo" refused, both "Food" and "Foo" are listed. A text the user
// emptied is not listed.
std::vector<UpdateTranslationKeyAdapter::TypedValue> UpdateTranslationKeyAdapter::typedSinceLoaded() const {
  Lock l(mutex_);
  std::vector<TypedValue> typed;
  // Without a stored version there is nothing to measure against, so the list is empty.
  if (!state_.storedVersion) return typed;
  const TranslationKeyViewModel edited = buildKey(false);
  const std::string keyName = state_.form.formTranslationKeyName.keyId;
  auto add = [&](const TranslationValueViewModel& value, const std::string& text) {
    const auto& language = value.language.get();
    typed.push_back({keyName, language.localizedName.empty() ? language.localeId : language.localizedName, text});
  };
  const KeyFormFields& f = state_.form;
  for (const auto* list : {&f.formBaseTranslations, &f.formAddtnlTranslations})
    for (const auto& value : *list) {
      const std::string id = value.id();
      const std::string& now = value.phrase.string;
      if (!now.empty() && now != phraseIn(*state_.storedVersion, id)) add(value, now);
      if (auto refused = state_.refusedTexts.find(id); refused != state_.refusedTexts.end() && refused->second != now)
        add(value, refused->second);
    }
  for (const auto& [id, dropped] : state_.droppedTexts) typed.push_back(dropped);
  return typed;
}

// Gives the offer for one value, or nothing if another key is open or the offer has been decided.
// The name stays empty until it has been read, and the date stays empty without a dateText
// service.
auto UpdateTranslationKeyAdapter::colleagueChange(const std::string& keyId, const std::string& valueId) const
    -> std::optional<ColleagueChange> {
  Lock l(mutex_);
  if (keyId != state_.form.formTranslationKeyId) return std::nullopt;
  auto it = state_.colleagueChanges.find(valueId);
  if (it == state_.colleagueChanges.end()) return std::nullopt;
  ColleagueChange change{it->second.phrase.string, {}, {}};
  if (auto name = state_.colleagueNames.find(it->second.modifiedBy.str()); name != state_.colleagueNames.end())
    change.by = name->second;
  if (services.dateText) change.at = services.dateText(it->second.modifiedDate);
  return change;
}

// The decision runs later on the generic scheduler, so the open key and the offer are looked up
// again there. If the form has moved to another key, or the same offer was already decided by an
// earlier call, nothing happens.
void UpdateTranslationKeyAdapter::resolveColleagueChange(const std::string& keyId, const std::string& valueId,
                                                         bool take) {
  onGeneric([keyId, valueId, take](UpdateTranslationKeyAdapter& s) {
    Lock l(s.mutex_);
    if (keyId != s.state_.form.formTranslationKeyId || !s.state_.keyBeforeModifications) return;
    auto it = s.state_.colleagueChanges.find(valueId);
    if (it == s.state_.colleagueChanges.end()) return;
    // Copied first because erasing invalidates the iterator. The offer must be gone before
    // emitChangesIfModified below, which otherwise keeps this value out of the report.
    const TranslationValueViewModel theirs = it->second;
    s.state_.colleagueChanges.erase(it);
    if (take) {
      // The form takes theirs; what the user's text of it may have been saved as meanwhile is
      // set back by the report.
      auto& list = theirs.isBaseValue ? s.state_.form.formBaseTranslations : s.state_.form.formAddtnlTranslations;
      replaceValueWithSameId(theirs, list);
      s.applySnapshot(false);
    } else {
      // Theirs is the stored text again: what the form holds of it is the user's edit, made now
      // (after theirs, which it answers), not when it was typed.
      s.state_.keyBeforeModifications->translationValues.insert_or_assign(InternedText(valueId), theirs);
      auto& list = theirs.isBaseValue ? s.state_.form.formBaseTranslations : s.state_.form.formAddtnlTranslations;
      for (auto& value : list)
        if (value.id() == valueId) value.modifiedDate = Timestamp::now();
    }
    s.reconfigureValueRow(valueId);
    s.emitChangesIfModified(false);
  });
}

// Redraws the rows that show one value. The mapper serves to find the paths, but the item to
// reload is taken from the snapshot itself; a path where the snapshot has no item is skipped.
// Without a data source or a matching row, nothing is applied.
void UpdateTranslationKeyAdapter::reconfigureValueRow(const std::string& valueId) {
  Lock l(mutex_);
  if (!state_.dataSource) return;
  auto snapshot = state_.dataSource->snapshot();
  std::vector<AnyHashable> rows;
  for (const auto& [path, item] : state_.indexPathToDataMapper)
    if (auto row = item.as<TranslationAndItsState>(); row && row->translation.id() == valueId) {
      if (auto drawn = snapshot.itemAt(path)) rows.push_back(*drawn);
    }
  if (rows.empty()) return;
  snapshot.reloadItems(rows);
  state_.dataSource->apply(std::move(snapshot), false, {});
}

// Works because a report moves the baseline ahead of the save's outcome. If A was the baseline and
// B was reported, the baseline is now B; on failure it returns to A, and the next check finds B
// changed again. A failure for a key that is no longer open is ignored.
void UpdateTranslationKeyAdapter::didFailToSave(const TranslationKeyViewModel& reported) {
  Lock l(mutex_);
  if (!state_.keyBeforeModifications || state_.keyBeforeModifications->id != reported.id) return;
  // Still the last reported version: the edits count as unsaved again, so the next check reports them.
  if (!services.keyComparer->hasChanged(state_.keyBeforeModifications->toDbModel(), reported.toDbModel()))
    state_.keyBeforeModifications = state_.baselineOfLastReport;
}

// Sends the form as a payload if it differs from the baseline, and returns whether it did. The
// baseline then becomes what was sent, so a second call without further typing sends nothing.
// Passing leaving or letHeldGo includes the user's text of values that still have an offer open.
bool UpdateTranslationKeyAdapter::emitChangesIfModified(bool leaving, bool letHeldGo) {
  Lock l(mutex_);
  if (workflow() == ViewWorkflow::displayOnlyFilteredItems) return false;
  if (!state_.keyBeforeModifications) return false;
  TranslationKeyViewModel edited = buildKey(false);
  // The user's text beside a colleague's newer one stays on this computer while they choose: the
  // colleague's stands on the server meanwhile.
  if (!leaving && !letHeldGo)
    for (const auto& [id, theirs] : state_.colleagueChanges) {
      // Putting the baseline's value back, or removing one the baseline lacks, makes the
      // comparison see no change in it, while other edits in the key still go out.
      if (state_.keyBeforeModifications->translationValues.contains(id))
        takeValue(edited, *state_.keyBeforeModifications, id);
      else
        edited.translationValues.erase(id);
    }
  if (!services.keyComparer->hasChanged(state_.keyBeforeModifications->toDbModel(), edited.toDbModel())) return false;
  EntityPayload payload;
  // The version the edit started from goes along: the save writes only what changed since.
  payload.data = {AnyHashable(edited), AnyHashable(*state_.keyBeforeModifications)};
  payload.entityType = EntityType::translationKey;
  payload.filteringMethod = FilteringMethod::none;
  payload.wizardStep = WizardStep::notAStep;
  payload.navigationIntent = leaving ? NavigationIntent::goBack : NavigationIntent::notApplicable;
  payload.transactionMode = TransactionMode::createOrUpdate;
  payload.isEphemeralEntity = false;
  // Both baselines are moved before onNext, so a subscriber that calls back into the adapter
  // straight away, for instance into didFailToSave, finds them matching the payload it was given.
  state_.baselineOfLastReport = state_.keyBeforeModifications;
  state_.keyBeforeModifications = edited;
  entityModificationSubject.onNext(payload);
  return true;
}

// ---- on the generic scheduler

void UpdateTranslationKeyAdapter::onGeneric(std::function<void(UpdateTranslationKeyAdapter&)> work) {
  // Needs the adapter to be owned by a shared_ptr; otherwise the weak pointer is empty and the
  // work is silently dropped, as it is once the adapter is destroyed. While the work runs, the
  // locked pointer keeps the adapter alive. The mutex is not taken here, so the work locks it
  // itself.
  std::weak_ptr<UpdateTranslationKeyAdapter> weak = weak_from_this();
  services.genericScheduler->schedule([weak, work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

}  // namespace tavrine
