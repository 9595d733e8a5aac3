// The update-key form's answers to its cells: value edits and their notices,
// the key settings, picker selections, linked entities, custom attributes,
// documents of asset values, machine translation, save and delete.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <unordered_set>

#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"
#include "Tavrine/import/analysis/UtiText.h"
#include "Tavrine/modules/keyeditor/LocalizableContentCreator.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/translations/keys/FunctionalComparers.h"
#include "Tavrine/translations/keytext/SingularPluralSwitcher.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/tasks/TaskValues.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/fs/SafePath.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::docdb::Timestamp;
using platform::strings::localized;
using platform::strings::localizedFormat;
using platform::ui::AnyHashable;
using platform::ui::IndexPath;
using S = UpdateTranslationSection;

namespace {

// Gives the index of the first value with this id, or nullopt. Callers use the index both to write
// into the list and as the row of an index path, so list order and row order have to stay the
// same.
std::optional<std::size_t> positionOf(const std::vector<TranslationValueViewModel>& list, const std::string& id) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id() == id) return i;
  return std::nullopt;
}

// Counts the parts a notice shows, from 0 to 3. A notice with a character count and a terms error
// but no task instructions gives 2; a missing notice gives 0.
std::size_t notificationLines(const std::optional<TranslationNotificationViewModel>& n) {
  if (!n) return 0;
  return (n->characterCountInfo ? 1 : 0) + (n->termsErrorInfo ? 1 : 0) + (n->completeTaskInstructions ? 1 : 0);
}

// Words the alert for a locked value. Just two statuses have a text of their own; the others yield
// an empty title and message, which the caller passes on as they are.
InfoAlert lockExplanation(const TranslationValueViewModel& value, UserInteractionStatus status) {
  switch (status) {
    case UserInteractionStatus::pendingTranslation:
      return {localized("translations_are_locked"),
              localizedFormat("selected_translation_included_in_order",
                              {value.associatedConfirmationCode.value_or(localized("not_available"))}),
              std::nullopt};
    case UserInteractionStatus::featureUnavailability:
      return {localized("translations_are_locked"),
              localizedFormat("selected_features_explanation_for_a_language", {value.language->localizedNameAndCountry}),
              std::nullopt};
    default:
      return {"", "", std::nullopt};
  }
}

// The file type of an asset by its extension, unsupported when none fits.
SupportedFileUti fileUtiOfExtension(std::string extension) {
  // The cast matters: tolower is undefined for a negative char, which a byte outside ASCII can be.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  using U = SupportedFileUti;
  static const std::pair<const char*, U> table[] = {
      {"pages", U::pages}, {"doc", U::word}, {"docx", U::word}, {"ppt", U::powerPoint}, {"pptx", U::powerPoint},
      {"key", U::keynote}, {"numbers", U::numbers}, {"pdf", U::pdf}, {"png", U::png}, {"jpg", U::jpeg},
      {"jpeg", U::jpeg}, {"jp2", U::jpeg2000}, {"svg", U::svg}, {"tif", U::tiff}, {"tiff", U::tiff},
      {"strings", U::appleStrings}, {"stringsdict", U::appleStringsDict}, {"xcstrings", U::xcodeStringCatalog},
      {"txt", U::plainText}, {"csv", U::commaSeperatedText}, {"tsv", U::tabSeparatedText}, {"rtf", U::rtf},
      {"xml", U::xml}, {"xliff", U::xliff}, {"xlf", U::xliff}, {"resw", U::resw}, {"json", U::json},
      {"plist", U::xmlPropertyList}, {"xlsx", U::excel}, {"po", U::portableObject}, {"mp3", U::audioFile},
      {"wav", U::audioFile}, {"m4a", U::audioFile}, {"aac", U::audioFile}, {"mp4", U::videoFile},
      {"mov", U::videoFile}, {"m4v", U::videoFile}, {"ttf", U::fontFile}, {"otf", U::fontFile},
      {"uasset", U::unrealEngineAsset}, {"asset", U::unityAssetYamlBased}, {"prefab", U::unityAssetYamlBased},
  };
  // The extension has to come without its dot and match a whole entry: DOCX is lowered to docx and
  // found as word, while .docx would end as unsupported. A new file type needs an entry in the
  // table to be accepted by fileHandle.
  for (const auto& [ext, uti] : table)
    if (extension == ext) return uti;
  return U::unsupported;
}

EntityPayload keyPayload(const TranslationKeyViewModel& key, TransactionMode mode) {
  EntityPayload payload;
  payload.data = {AnyHashable(key)};
  payload.entityType = EntityType::translationKey;
  payload.transactionMode = mode;
  return payload;
}

}  // namespace

// Overwrites the value that has the same id and returns its position, which callers turn into an
// index path. With no such value the list stays as it was and nullopt comes back; nothing is
// appended.
std::optional<std::size_t> UpdateTranslationKeyAdapter::replaceValueWithSameId(
    const TranslationValueViewModel& value, std::vector<TranslationValueViewModel>& values) {
  auto at = positionOf(values, value.id());
  if (at) values[*at] = value;
  return at;
}

// Turns the attribute rows into name and value pairs, in row order. Rows with a blank name are
// dropped. A blank value becomes an empty string, unless the name is required, in which case the
// row is left out. Rows (a, 1) and (b, blank) give both pairs, but just (a, 1) when b is required.
std::vector<std::pair<std::string, std::string>> UpdateTranslationKeyAdapter::customAttributePairs(
    const std::vector<CustomAttributesViewModel>& rows, const std::set<std::string>& requiredNames) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& row : rows) {
    if (isBlank(row.key)) continue;
    if (isNotBlank(row.value)) pairs.emplace_back(row.key, row.value);
    else if (!requiredNames.count(row.key)) pairs.emplace_back(row.key, "");
  }
  return pairs;
}

// ---- notices

void UpdateTranslationKeyAdapter::refreshTranslationNotification(const std::string& keyId,
                                                                 const TranslationValueViewModel& value,
                                                                 const UiState& state, bool editing) {
  Lock l(mutex_);
  // A report about a key the form no longer holds (a job completed, an edit
  // ended as the next key came in): its value ids are the next key's too, and
  // its notice would land on that key's row.
  if (keyId != state_.form.formTranslationKeyId) return;
  // Returns the new state and whether it differs from the old one; an unchanged notice ends the
  // method here, with nothing sent and no map touched.
  const auto [fresh, changed] =
      services.realtimeNotification->refreshNotification({value, state}, notificationContext(keyId, editing));
  if (!changed) return;
  const auto before = notificationLines(state.notification), after = notificationLines(fresh.notification);
  // The row is to be reloaded when the number of notice lines changes. Going from 0 to 1 or from 1
  // to 2 sets this; going from 1 to 1 with another text does not, and the new state is then sent
  // without a reload.
  const bool reload = (before == 0) != (after == 0) || (before && after && before != after);
  std::optional<IndexPath> path;
  // The section comes from the list that holds the value, base list first. A value found in
  // neither gets no update event, though its state is still stored below.
  if (auto at = positionOf(state_.form.formBaseTranslations, value.id()))
    path = IndexPath{static_cast<int>(S::baseTranslations), static_cast<int>(*at)};
  else if (auto at2 = positionOf(state_.form.formAddtnlTranslations, value.id()))
    path = IndexPath{static_cast<int>(S::addtnlTranslations), static_cast<int>(*at2)};
  if (path) {
    TranslationNotificationUpdatePath update;
    update.keyId = keyId;
    update.newState = fresh;
    update.section = path->section;
    update.row = path->item;
    update.shouldReloadView = reload;
    notificationUpdateRelay.accept(update);
  }
  state_.baseStates[value.id()] = fresh;
  // During editing the mapping is not rebuilt; processAfterEachKeyStroke patches the entry of the
  // edited row itself.
  if (!editing) updateIndexPathMapping(S::baseTranslations);
  state_.addtnlStates[value.id()] = fresh;
  if (!editing) updateIndexPathMapping(S::addtnlTranslations);
}

// ---- editing hooks (generic scheduler)

void UpdateTranslationKeyAdapter::beginEditing(const KeyAndEditedTranslation& edit) {
  // refreshTranslationNotification takes mutex_ again while it is held here, as do other calls in
  // this class, so the mutex has to allow the same thread to lock it more than once.
  Lock l(mutex_);
  if (edit.key != state_.form.formTranslationKeyId) {
    logOutOfSync("user started editing a translation but another key has been registered to form");
    return;
  }
  state_.activeTranslation = edit.translation;
  refreshTranslationNotification(edit.key, edit.translation, edit.uiState, true);
}

void UpdateTranslationKeyAdapter::processAfterEachKeyStroke(const KeyAndEditedTranslation& edit) {
  Lock l(mutex_);
  // Recorded ahead of the key check, so this may hold a keystroke for a key that has left the
  // form. finishEditing compares the key with the form's again before it relies on it.
  state_.lastKeystroke = edit;
  KeyFormFields& f = state_.form;
  if (edit.key != f.formTranslationKeyId) {
    logOutOfSync("user performed one key stroke but the active key has changed");
    return;
  }
  const std::string id = edit.translation.id();
  // A copy of the phrase as it was, taken before the list is overwritten; the comparison further
  // down needs the old text.
  std::optional<AttributedText> oldPhrase;
  if (auto at = positionOf(f.formBaseTranslations, id)) oldPhrase = f.formBaseTranslations[*at].phrase;
  else if (auto at2 = positionOf(f.formAddtnlTranslations, id)) oldPhrase = f.formAddtnlTranslations[*at2].phrase;
  // The value is in neither list, so there is no row to write to and the keystroke is dropped.
  if (!oldPhrase) return;

  const AttributedText highlighted = services.translationValueHighlighter->highlightTerms(
      edit.newText(), edit.translation.isBaseValue, edit.translation.language.get(), state_.savedTerms);
  // Typing makes the value human and credits the signed-in user, also when the text before it came
  // from machine translation.
  const TranslationValueViewModel edited =
      edit.translation.withPhrase(highlighted, TranslationProvidedBy::human, state_.signedInUser.id);
  // The edited value is handed over directly because the list still holds the old phrase at this
  // point.
  refreshTranslationNotification(edit.key, edited, edit.uiState, true);

  const S section = edited.isBaseValue ? S::baseTranslations : S::addtnlTranslations;
  auto& list = edited.isBaseValue ? f.formBaseTranslations : f.formAddtnlTranslations;
  const auto position = replaceValueWithSameId(edited, list);
  const bool differs = *oldPhrase != highlighted;
  if (position) {
    // A row drawn again later (a reload, a scroll) shows what was typed, not the text it was first given.
    const IndexPath path{static_cast<int>(section), static_cast<int>(*position)};
    if (auto it = state_.indexPathToDataMapper.find(path); it != state_.indexPathToDataMapper.end())
      if (auto row = it->second.as<TranslationAndItsState>(); row && row->translation.id() == id)
        it->second = AnyHashable(TranslationAndItsState{edited, row->state});
  }
  // Sent for a changed phrase alone. The cell's text and the highlighted text can differ in their
  // marks, so the cell gets the whole edited value back.
  if (position && differs)
    updateTranslationCell.accept({IndexPath{static_cast<int>(section), static_cast<int>(*position)}, edited});
  validateForm();
}

// Decides whether the end of an edit belongs to the latest keystroke. Key and translation have to
// match; newText is left out of the comparison, because didFinishEditingTranslation sends none.
void UpdateTranslationKeyAdapter::finishEditing(const KeyAndEditedTranslation& finished) {
  Lock l(mutex_);
  if (!state_.lastKeystroke) return;  // no keystroke since the bindings were made
  const KeyAndEditedTranslation& latest = *state_.lastKeystroke;
  const bool passes = finished.key == latest.key && finished.key == state_.form.formTranslationKeyId &&
                      finished.translation == latest.translation;
  if (!passes) {
    // This end of editing belongs to another value or key, or had no keystroke of its own, so just
    // its notice is refreshed. activeTranslation is kept, since the user may already be in the
    // next field.
    refreshTranslationNotification(finished.key, finished.translation, finished.uiState, false);
    return;
  }
  state_.activeTranslation.reset();
  processAfterUserFinishedEditingTranslation(finished);
}

// Brings the notices up to date once an edit has ended. finished supplies the ids; the text is
// read from the form's lists, where processAfterEachKeyStroke has put it. An additional value
// affects its own notice, the leading base value affects both sections, and another plural form of
// the base affects its own again.
void UpdateTranslationKeyAdapter::processAfterUserFinishedEditingTranslation(const KeyAndEditedTranslation& finished) {
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  const std::string id = finished.translation.id();
  const auto basePosition = positionOf(f.formBaseTranslations, id);
  if (!basePosition) {
    const auto at = positionOf(f.formAddtnlTranslations, id);
    if (!at) {
      log("user appears to have changed a translation that is no longer in context. error...");
      return;
    }
    // The mapping was left alone while the user typed, so it catches up here, before a reload is
    // requested.
    updateIndexPathMapping(S::addtnlTranslations);
    const TranslationValueViewModel stored = f.formAddtnlTranslations[*at];
    const auto [fresh, changed] = services.realtimeNotification->refreshNotification(
        translationAndItsState(stored), notificationContext(finished.key, false));
    // A changed notice reloads the section. An unchanged one redraws just this row, and that when
    // a character limit is set; with a limit of 0 nothing is redrawn.
    if (changed) {
      state_.addtnlStates[stored.id()] = fresh;
      reloadSectionRelay.accept({S::addtnlTranslations, true});
    } else if (f.formCharacterLimit > 0) {
      reloadItem(IndexPath{static_cast<int>(S::addtnlTranslations), static_cast<int>(*at)}, true);
    }
    return;
  }

  updateIndexPathMapping(S::baseTranslations);
  const TranslationValueViewModel base = f.formBaseTranslations[*basePosition];
  const NotificationContext context = notificationContext(finished.key, false);
  if (base.pluralForm == singularForm(base.language.get())) {
    // The leading base value: every other row's notice depends on it.
    auto [addtnl, addtnlChanged] =
        services.realtimeNotification->refreshNotifications(translationsAndTheirState(f.formAddtnlTranslations), context);
    // The returned map replaces the stored one whole, and just when something in it changed, so an
    // edit that leaves the notices alone causes no reload of the section.
    if (addtnlChanged) {
      state_.addtnlStates = std::move(addtnl);
      reloadSectionRelay.accept({S::addtnlTranslations, true});
    }
    auto [bases, basesChanged] =
        services.realtimeNotification->refreshNotifications(translationsAndTheirState(f.formBaseTranslations), context);
    if (basesChanged) {
      state_.baseStates = std::move(bases);
      reloadSectionRelay.accept({S::baseTranslations, true});
    } else if (f.formCharacterLimit > 0) {
      reloadItem(IndexPath{static_cast<int>(S::baseTranslations), static_cast<int>(*basePosition)}, true);
    }
    return;
  }
  // Reached for a base value that is not in the leading form. Its notice is refreshed if the
  // leading form is present in the base list; without one the method ends with the notices
  // unchanged.
  const bool hasSingular = std::any_of(f.formBaseTranslations.begin(), f.formBaseTranslations.end(), [](const auto& v) {
    return v.pluralForm == singularForm(v.language.get());
  });
  const auto again = positionOf(f.formBaseTranslations, id);
  if (!hasSingular || !again) return;
  const TranslationValueViewModel stored = f.formBaseTranslations[*again];
  const auto [fresh, changed] = services.realtimeNotification->refreshNotification(translationAndItsState(stored), context);
  if (changed) {
    state_.baseStates[stored.id()] = fresh;
    reloadSectionRelay.accept({S::baseTranslations, true});
  } else if (f.formCharacterLimit > 0) {
    reloadItem(IndexPath{static_cast<int>(S::baseTranslations), static_cast<int>(*again)}, true);
  }
}

void UpdateTranslationKeyAdapter::refreshCharacterLimit(const std::string& keyId, std::int64_t limit) {
  Lock l(mutex_);
  if (keyId != state_.form.formTranslationKeyId) {
    logOutOfSync("user edit char limit but another key has been registered to form");
    return;
  }
  // The new limit is in the form before the notices are computed again. Both sections are then
  // redrawn even if no notice changed, because the limit itself is different.
  state_.form.formCharacterLimit = limit;
  refreshAllNotifications();
  reloadSectionRelay.accept({S::baseTranslations, false});
  reloadSectionRelay.accept({S::addtnlTranslations, false});
}

// Computes the notices of both lists anew and replaces both maps, ignoring the change flags. It
// takes no lock itself: refreshCharacterLimit calls it with mutex_ held, and a new caller has to
// do the same.
void UpdateTranslationKeyAdapter::refreshAllNotifications() {
  const NotificationContext context = notificationContext(state_.form.formTranslationKeyId, false);
  state_.baseStates =
      services.realtimeNotification->refreshNotifications(translationsAndTheirState(state_.form.formBaseTranslations), context)
          .first;
  state_.addtnlStates =
      services.realtimeNotification->refreshNotifications(translationsAndTheirState(state_.form.formAddtnlTranslations), context)
          .first;
}

// ---- value cells

void UpdateTranslationKeyAdapter::didChangeTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                                       const UiState& state, const std::optional<std::string>& newText,
                                                       bool needsLayout) {
  // The layout request goes out at once on the caller's thread, while the edit itself travels
  // through the relay and is handled on the generic scheduler.
  if (needsLayout) requestNewLayout.accept(true);
  didChangeTranslationRelay.accept(KeyAndEditedTranslation{keyId, value, state, newText});
}

void UpdateTranslationKeyAdapter::didTapTermLink(const std::string&, const TranslationValueViewModel&, const UiState&,
                                                 const std::string& termId, ViewRect rect) {
  std::optional<std::string> description;
  {
    // The description is copied under the lock and sent after it is released, so subscribers do
    // not run with mutex_ held. An unknown term id sends nothing.
    Lock l(mutex_);
    for (const auto& term : state_.savedTerms)
      if (term.id == termId) {
        description = term.description;
        break;
      }
  }
  if (description) displayDescriptionRelay.accept({*description, rect});
}

void UpdateTranslationKeyAdapter::didRequestToCompleteTaskJob(const std::string& keyId,
                                                              const TranslationValueViewModel& value,
                                                              const UiState& state, const std::string& currentText) {
  // A job cannot be completed with blank text, nor without a tasks service; both end here without
  // a message.
  if (isBlank(currentText) || !services.tasks) return;
  onGeneric([keyId, value, state, currentText](UpdateTranslationKeyAdapter& self) {
    const UserViewModel user = self.signedInUser();
    // Uses the text the cell shows now, not the phrase in value, and credits it to the signed-in
    // user.
    const auto edited = value.withPlainPhrase(currentText, TranslationProvidedBy::human, user.id);
    // The subscription is kept in the adapter's own disposeBag, so the callback holds the adapter
    // weakly to avoid a cycle that would keep it alive.
    std::weak_ptr<UpdateTranslationKeyAdapter> weak = self.weak_from_this();
    self.services.tasks->completeJob(keyId, edited, user)
        .observeOn(self.services.genericScheduler)
        .subscribe(
            [weak, keyId, value, state](const std::optional<TaskJobViewModel>& job) {
              auto adapter = weak.lock();
              if (!adapter) return;
              if (job) adapter->completeTaskJobRelay.accept(*job);
              // Runs with or without a returned job. The form may hold another key by now;
              // refreshTranslationNotification compares keyId and then does nothing.
              adapter->refreshTranslationNotification(keyId, value, state, false);
            },
            [](const std::exception_ptr&) {})
        .disposed(self.disposeBag);
  });
}

void UpdateTranslationKeyAdapter::didTapLockedTranslation(const std::string&, const TranslationValueViewModel& value,
                                                          const UiState& state) {
  infoAlert.accept(lockExplanation(value, state.userInteractionStatus));
}

void UpdateTranslationKeyAdapter::didBeginEditingTranslation(const std::string& keyId,
                                                             const TranslationValueViewModel& value,
                                                             const UiState& state) {
  didBeginEditingTranslationRelay.accept(KeyAndEditedTranslation{keyId, value, state, std::nullopt});
}

void UpdateTranslationKeyAdapter::didFinishEditingTranslation(const std::string& keyId,
                                                              const TranslationValueViewModel& value,
                                                              const UiState& state) {
  // The save request is sent ahead of the finish report; the bindings handle both on the generic
  // scheduler.
  autoSaveKeyRelay.onNext(true);
  didFinishEditingTranslationRelay.accept(KeyAndEditedTranslation{keyId, value, state, std::nullopt});
}

void UpdateTranslationKeyAdapter::didRequestToChangeTranslationStatus(const std::string&,
                                                                      const TranslationValueViewModel& value) {
  bool enabled = false, hasStatuses = false;
  {
    // Both flags are read under one lock so that they fit together, and the relays are used after
    // it is released.
    Lock l(mutex_);
    enabled = state_.statusInteractionStatus == UserInteractionStatus::interactionEnabled;
    hasStatuses = !state_.statuses.empty();
  }
  // Without the right to change statuses the tap is ignored silently. The alert below is for users
  // who have the right in a project that has no statuses yet.
  if (!enabled) return;
  if (hasStatuses) didIndicateToChangeTranslationStatus.accept(value);
  else infoAlert.accept({localized("no_translations_statuses_title"), localized("no_translations_statuses_message"), std::nullopt});
}

void UpdateTranslationKeyAdapter::didSelectStatus(const TranslationValueViewModel& value,
                                                  const std::optional<StatusViewModel>& status) {
  EntityPayload payload;
  if (status) payload.data = {AnyHashable(*status)};
  payload.entityType = EntityType::translationStatus;
  // The value id travels as the requester. didSelectEntities reads it back as a string to find the
  // value, so the two places have to agree on that type.
  payload.requester = AnyHashable(value.id());
  entitySelectionSubject.onNext(payload);
}

// ---- description

void UpdateTranslationKeyAdapter::didChangeDescription(const TranslationDescriptionViewModel&, const std::string& newText,
                                                       bool needsLayout) {
  {
    Lock l(mutex_);
    state_.form.formDescription = AttributedText(newText);
  }
  if (needsLayout) requestNewLayout.accept(true);
}

void UpdateTranslationKeyAdapter::didFinishEditingDescription(const TranslationDescriptionViewModel&) {
  // The typed text is already in the form from didChangeDescription; the row mapping follows when
  // editing ends and not at each keystroke.
  scheduleIndexPathMappingUpdate(S::description);
}

// ---- key settings

void UpdateTranslationKeyAdapter::switchPlural(bool isOn) {
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  f.formIsPlural = isOn;
  auto convert = [&](const std::vector<TranslationValueViewModel>& values, StateMap& states) {
    // The pairs are gathered before states is overwritten. Values and their earlier states are the
    // input of the conversion in both directions.
    const auto pairs = translationsAndTheirState(values);
    if (!isOn) {
      auto singular = services.singularPluralSwitcher->makeSingularValues(pairs);
      states = std::move(singular.states);
      return std::move(singular.values);
    }
    std::vector<TranslationValueViewModel> list;
    StateMap map;
    // Each existing value is expanded into the plural forms of its own language: a language with
    // two forms turns one pair into two calls, one with four forms into four. Languages in one
    // form can therefore end up with different row counts.
    for (const auto& pair : pairs)
      for (PluralForm form : pluralForms(pair.translation.language.get()))
        services.singularPluralSwitcher->makePluralValues(pair, form, list, map);
    states = std::move(map);
    return list;
  };
  f.formBaseTranslations = convert(f.formBaseTranslations, state_.baseStates);
  f.formAddtnlTranslations = convert(f.formAddtnlTranslations, state_.addtnlStates);
  // Requested after both conversions, since the lock status is computed from the list that was
  // just replaced.
  reevaluateKeyLockStatusRelay.accept(true);
  reloadSectionsRelay.accept({{S::baseTranslations, S::addtnlTranslations}, true});
}

void UpdateTranslationKeyAdapter::didChangePluralSetting(bool isOn) {
  onGeneric([isOn](UpdateTranslationKeyAdapter& self) { self.switchPlural(isOn); });
}

void UpdateTranslationKeyAdapter::didClickWhileBlocked(UserInteractionStatus status) {
  if (status == UserInteractionStatus::pendingTranslation || status == UserInteractionStatus::pendingTask)
    infoAlert.accept({localized("key_settings_are_locked"), localized("selected_key_has_pending_order_or_task"), std::nullopt});
  else
    infoAlert.accept({"", "", std::nullopt});
}

// Reads the limit from typed text. The text has to be a number from start to end, otherwise the
// limit becomes 0, which the rest of this code treats as no limit: +40 gives 40, while 40a, an
// empty text and a number too large for 64 bits give 0.
void UpdateTranslationKeyAdapter::didChangeCharacterLimit(const std::string& text) {
  std::int64_t limit = 0;
  std::string_view digits = text;
  // from_chars does not accept a leading plus sign, so it is taken off first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), limit);
  // from_chars stops at the first character it cannot use without reporting an error, so the end
  // position is compared too; for 40a it has read 40 and stopped before the a.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) limit = 0;
  reevaluateTranslationNotificationsAfterCharLimitChangeRelay.accept(limit);
}

void UpdateTranslationKeyAdapter::didChangeAbbreviation(bool canAbbreviate) {
  Lock l(mutex_);
  state_.canAbbreviate = canAbbreviate;
}

void UpdateTranslationKeyAdapter::didSelectOption(const IdentifiableOptionWithName& option) {
  // The picked option is known by its id, so the candidates are compared one by one. A new
  // capitalization option has to be added to this list, or picking it does nothing.
  for (CapitalizationOption candidate : {CapitalizationOption::original, CapitalizationOption::lowerCase,
                                         CapitalizationOption::upperCase, CapitalizationOption::capitalizeEachWord})
    if (capitalizationOptionId(candidate) == option.id) return chooseCapitalizationOption(candidate);
}

void UpdateTranslationKeyAdapter::chooseCapitalizationOption(CapitalizationOption option) {
  CapitalizationOption previous;
  {
    Lock l(mutex_);
    previous = state_.form.formCapitalizationOption;
    // Picking the current option again ends here, before it would be deselected by the event
    // below.
    if (previous == option) return;
  }
  CellSelection deselect;
  // The enum value of the option serves as its row number, so the rows of this section have to
  // stay in the order of the enum.
  deselect.indexPath = IndexPath{static_cast<int>(S::capitalizationOptions), static_cast<int>(previous)};
  deselect.selected = false;
  cellSelectionSubject.accept(deselect);
  {
    Lock l(mutex_);
    state_.form.formCapitalizationOption = option;
  }
  // The options section itself is not reloaded, just the example; this is why the old row had to
  // be deselected by an event of its own.
  reloadSectionRelay.accept({S::capitalizationExample, true});
}

void UpdateTranslationKeyAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) {
  if (viewModel.infoButtonText) infoAlert.accept({viewModel.titleText, *viewModel.infoButtonText, std::nullopt});
}

void UpdateTranslationKeyAdapter::copyToClipboard(const std::string& text) {
  pasteboardText.accept(text);
  snackbarMessage.accept(localized("copied_to_clipboard"));
}

void UpdateTranslationKeyAdapter::didSelectPage(UpdateKeyPage page) {
  {
    Lock l(mutex_);
    state_.keySegment = page;
  }
  // The page is also stored outside state_, through the reference this function returns. Both are
  // set before the reload is requested.
  updateTranslationSectionCurrentPage() = page;
  reloadDataRelay.accept(true);
  // Another page starts at its top, not where the last one was scrolled to.
  scrollToTopRelay.accept(true);
}

// ---- key name, custom attributes, linked entities

void UpdateTranslationKeyAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  {
    Lock l(mutex_);
    // The name is built anew from the typed text with the project's key type. Validation follows
    // after the lock is released and works on the stored name.
    state_.form.formTranslationKeyName = TranslationKeyIdViewModel(text, false, state_.form.projectSettings.keyType);
  }
  validateForm();
}

void UpdateTranslationKeyAdapter::didRequestAdditionalInfo(TextFieldPurpose) {
  std::string usage;
  {
    Lock l(mutex_);
    usage = state_.form.formTranslationKeyName.keyUsageDescription;
  }
  infoAlert.accept({localized("key_value_cannot_be_changed"), usage, std::nullopt});
}

void UpdateTranslationKeyAdapter::didChangeCustomAttribute(const CustomAttributesViewModel& row) {
  bool replaced = false;
  {
    Lock l(mutex_);
    for (auto& existing : state_.form.formCustomAttributes)
      if (existing.id == row.id) {
        existing = row;
        replaced = true;
        break;
      }
  }
  // The cell already shows what was typed, so the mapping is brought up to date and no reload is
  // requested.
  if (replaced) scheduleIndexPathMappingUpdate(S::customAttributes);
}

void UpdateTranslationKeyAdapter::didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& row) {
  bool remain = false;
  {
    Lock l(mutex_);
    auto& rows = state_.form.formCustomAttributes;
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == row.id; });
    if (it == rows.end()) return;
    rows.erase(it);
    // Read under the lock for the choice below: with rows left the section alone is reloaded, and
    // when the last row has gone the whole form is applied again.
    remain = !rows.empty();
  }
  if (remain) reloadSectionRelay.accept({S::customAttributes, true});
  else reloadDataRelay.accept(true);
}

void UpdateTranslationKeyAdapter::didRequestRequiredAttributeTooltip() {
  showToolTipOnViewRelay.accept(localized("required_attribute_when_updating_key_tooltip_info"));
}

void UpdateTranslationKeyAdapter::didRequestToAddAnother(EntityType type) {
  // Other entity types are picked on another screen, so the request is passed on. A custom
  // attribute is created right here as an empty row.
  if (type != EntityType::customAttribute) {
    addAnotherEntityRelay.accept(type);
    return;
  }
  {
    Lock l(mutex_);
    CustomAttributesViewModel row;
    // The row gets its id now, while its name is still blank, so that later edits and removal can
    // find it. If the name stays blank, customAttributePairs leaves the row out.
    row.id = services.entityIdGenerator->newDocumentId();
    row.userInteractionStatus = state_.keyInteractionStatus;
    state_.form.formCustomAttributes.push_back(row);
    // Set before the reload is requested, so the new row's id is known when the form is drawn.
    state_.attributeToFocus = row.id;
  }
  reloadDataRelay.accept(true);
}

void UpdateTranslationKeyAdapter::didRequestToDeleteEntity(const AnyHashable& entity, EntityType type) {
  removeEntity(entity, type);
}

// Takes a linked entity out of the form. The type decides which list is searched, and entity has
// to hold the matching view model; a different type inside, or an id not in the list, leaves the
// form as it is without a reload.
void UpdateTranslationKeyAdapter::removeEntity(const AnyHashable& entity, EntityType type) {
  auto removeById = [](auto& list, const std::string& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  switch (type) {
    case EntityType::feature:
      if (auto feature = entity.as<FeatureViewModel>(); feature && removeById(f.formFeatures, feature->id)) {
        // The features of a key bear on what can be translated, so this is worked out again before
        // the form is drawn.
        reevaluateTranslatability();
        reloadDataRelay.accept(true);
      }
      break;
    case EntityType::milestone:
      // Clears the list without looking at entity, as didSelectEntities puts a single milestone in
      // the form at a time.
      f.formMilestones.clear();
      reloadDataRelay.accept(true);
      break;
    case EntityType::platform:
      if (auto platform = entity.as<PlatformViewModel>(); platform && removeById(f.formPlatforms, platform->id)) {
        // Removing a platform or a tag requests a save at once, as adding one does; features and
        // milestones just change the form here.
        autoSaveKeyRelay.onNext(true);
        reloadDataRelay.accept(true);
      }
      break;
    case EntityType::tag:
      if (auto tag = entity.as<TagViewModel>(); tag && removeById(f.formTags, tag->id)) {
        autoSaveKeyRelay.onNext(true);
        reloadDataRelay.accept(true);
      }
      break;
    default:
      break;
  }
}

// Puts picked entities into the form. Depending on the type, a pick is merged by id, replaces what
// was there or is applied to the value named by requester. Items in data of another type than the
// one announced are skipped or end the method.
void UpdateTranslationKeyAdapter::didSelectEntities(const std::vector<AnyHashable>& data, EntityType type,
                                                    const std::optional<AnyHashable>& requester) {
  Lock l(mutex_);
  KeyFormFields& f = state_.form;
  switch (type) {
    case EntityType::feature: {
      std::vector<FeatureViewModel> available, unavailable;
      for (const auto& item : data)
        if (auto feature = item.as<FeatureViewModel>())
          (feature->availability == FeatureAvailability::available ? available : unavailable).push_back(*feature);
      // Merges a pick with the form's features of the same kind, dropping those of the other kind,
      // so the form holds one kind afterwards. With available A and B and not available X in the
      // form, picking available B and C leaves A, B and C. The ids set also removes duplicates
      // within the pick.
      auto unite = [&](FeatureAvailability kind, const std::vector<FeatureViewModel>& picked) {
        std::vector<FeatureViewModel> result;
        std::unordered_set<std::string> ids;
        for (const auto& feature : f.formFeatures)
          if (feature.availability == kind && ids.insert(feature.id).second) result.push_back(feature);
        for (const auto& feature : picked)
          if (ids.insert(feature.id).second) result.push_back(feature);
        f.formFeatures = std::move(result);
      };
      // If a pick holds both kinds, the available features win and the others are ignored. An
      // empty pick leaves the list as it is.
      if (!available.empty()) unite(FeatureAvailability::available, available);
      else if (!unavailable.empty()) unite(FeatureAvailability::notAvailable, unavailable);
      reevaluateTranslatability();
      reloadDataRelay.accept(true);
      break;
    }
    case EntityType::milestone: {
      const MilestoneViewModel* picked = data.empty() ? nullptr : data.front().as<MilestoneViewModel>();
      if (!picked) return;
      const bool present = std::any_of(f.formMilestones.begin(), f.formMilestones.end(),
                                       [&](const auto& m) { return m.id == picked->id; });
      // A key keeps one milestone: a new pick replaces the old one, and picking the present one
      // again leaves the list alone.
      if (!present) f.formMilestones = {*picked};
      reloadDataRelay.accept(true);
      break;
    }
    case EntityType::platform:
    case EntityType::tag: {
      // The null pointer passed as sample is there for its type alone and is not dereferenced.
      // Entities whose id is in the list are skipped, which also covers an id that occurs twice in
      // data.
      auto append = [&](auto& list, const auto* sample) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(sample)>>;
        for (const auto& item : data)
          if (auto entity = item.as<T>())
            if (std::none_of(list.begin(), list.end(), [&](const auto& e) { return e.id == entity->id; }))
              list.push_back(*entity);
      };
      if (type == EntityType::platform) append(f.formPlatforms, static_cast<const PlatformViewModel*>(nullptr));
      else append(f.formTags, static_cast<const TagViewModel*>(nullptr));
      autoSaveKeyRelay.onNext(true);
      reloadDataRelay.accept(true);
      break;
    }
    case EntityType::translationStatus: {
      // The id of the value to change, as put there by didSelectStatus. Without it there is no
      // telling which value is meant, so nothing changes.
      const std::string* valueId = requester ? requester->as<std::string>() : nullptr;
      if (!valueId) return;
      std::optional<StatusViewModel> picked;
      if (!data.empty()) {
        const StatusViewModel* status = data.front().as<StatusViewModel>();
        if (!status) return;
        picked = *status;
      } else {
        return;
      }
      auto apply = [&](std::vector<TranslationValueViewModel>& list) {
        auto at = positionOf(list, *valueId);
        if (!at) return;
        const auto& current = list[*at];
        // Picking the status a value already has takes it away: a value with status A becomes one
        // with none, and a further pick of A sets it again.
        const bool same = current.translationStatus && *current.translationStatus == *picked;
        // current refers to the slot being written. withStatus builds a new value from it first,
        // and the slot is overwritten after that; code added below this line would see the new
        // value through current.
        list[*at] = current.withStatus(same ? std::nullopt : picked, state_.signedInUser.id);
        reloadDataRelay.accept(false);
      };
      // Both lists are tried, since the id does not say which one holds the value. The list
      // without it is left alone and requests no reload.
      apply(f.formBaseTranslations);
      apply(f.formAddtnlTranslations);
      break;
    }
    default:
      break;
  }
}

// ---- save and delete

void UpdateTranslationKeyAdapter::didRequestToCreateOrUpdate() {
  // This method shows the indicator but does not hide it; the save goes on with whoever handles
  // the payload.
  loadingRelay.accept(LoadingMessage::saving);
  entityModificationSubject.onNext(keyPayload(buildKey(false), TransactionMode::createOrUpdate));
}

void UpdateTranslationKeyAdapter::didRequestToDelete() {
  const TranslationKeyViewModel key = buildKey(true);
  // A key held by an order or a task is not offered for deletion; the user gets the reason
  // instead. Otherwise an intent is sent, and nothing is deleted in this method.
  if (key.isHeldByOrderOrTask()) {
    infoAlert.accept({localized("key_settings_are_locked"), localized("selected_key_has_pending_order_or_task"), std::nullopt});
    return;
  }
  didIndicateToDeleteKey.accept(keyPayload(key, TransactionMode::delete_));
}

// ---- documents of asset values

void UpdateTranslationKeyAdapter::didRequestToBrowseForFile(const std::string& localeId) {
  std::vector<std::string> types;
  for (const auto& entry : CodedEnumTable<SupportedFileUti>::cases) {
    if (entry.value == SupportedFileUti::unsupported) continue;
    const auto type = typeIdentifierOf(entry.value);
    // File types without a type identifier cannot be offered to the file browser and are left out.
    if (!type.empty()) types.emplace_back(type);
  }
  didIndicateToBrowseForFile.accept({types, localeId});
}

void UpdateTranslationKeyAdapter::didReceiveFile(const DroppedFileHandle& file, const std::string& localeId, bool reload) {
  // The file and the locale are captured by value, because the work may run after the caller's
  // references have ended.
  onGeneric([file, localeId, reload](UpdateTranslationKeyAdapter& self) { self.receiveLocalizableFile(file, localeId, reload); });
}

// Attaches a file to the value of its locale, then checks the form and keeps a copy of the bytes
// in the temp folder. If no value has this locale, the form's values stay unchanged but the copy
// is still written.
void UpdateTranslationKeyAdapter::receiveLocalizableFile(const DroppedFileHandle& file, const std::string& localeId,
                                                         bool reload) {
  {
    Lock l(mutex_);
    KeyFormFields& f = state_.form;
    // A file for the base locale goes to the first base value, if there is one. Any other goes to
    // the first additional value with its locale; with base en, a file for de is looked up among
    // the additional values.
    const bool base = localeId == f.projectSettings.baseLanguage.localeId && !f.formBaseTranslations.empty();
    auto& list = base ? f.formBaseTranslations : f.formAddtnlTranslations;
    const S section = base ? S::baseDocument : S::addtnlDocuments;
    std::optional<std::size_t> at;
    if (base) at = 0;
    else
      for (std::size_t i = 0; i < list.size() && !at; ++i)
        if (list[i].localeId == localeId) at = i;
    if (at) {
      const auto content = services.localizableContentCreator->createContentForDroppedFile(
          file, f.projectSettings, f.formTranslationKeyId, localeId, list[*at]);
      list[*at] = list[*at].withLocalizableContent(content);
      // Without a reload the rows still have to know the new content, so the mapping is updated
      // directly.
      if (reload) reloadSectionRelay.accept({section, true});
      else updateIndexPathMapping(section);
    }
  }
  validateForm();
  // didRequestToDownloadFile later looks for the file in this folder under the same fullName. A
  // failed write is reported, but the content stays in the form.
  if (services.fileCacher && !services.fileCacher->saveToTempFolder(FileBytes(file.dataContents.begin(), file.dataContents.end()), file.fullName))
    errorAlerts.accept(std::make_exception_ptr(TavrineError::genericFileCannotBeSavedError()));
}

void UpdateTranslationKeyAdapter::didRequestToDownloadFile(const DroppedFileHandle& file) {
  if (!services.fileCacher) return;
  // The name comes with the dropped file, so the path is held to the temp folder. A name that
  // yields no path is handled below like a file that is not there.
  const auto path = platform::fs::confinePath(services.fileCacher->tempCacheDirectory(), file.fullName);
  // With an error code, exists reports a failing disk as false instead of throwing, and the user
  // gets the alert below.
  std::error_code ec;
  if (path && std::filesystem::exists(*path, ec)) {
    didIndicateToDownloadFile.accept(path->string());
    return;
  }
  if (services.tavrineLogger)
    services.tavrineLogger->logEvent(LogEvent::fileCannotBeLocatedInCacheDirectory,
                                     std::make_exception_ptr(TavrineError::fileCannotBeRetrievedFromDisk()),
                                     "user wanted to see the file they dropped in the interface", TAVRINE_HERE);
  errorAlerts.accept(std::make_exception_ptr(TavrineError::fileCannotBeRetrievedFromDisk()));
}

void UpdateTranslationKeyAdapter::didRequestToOpenFile(const LocalizableContentViewModel& content) {
  if (!services.fileCacher) return;
  // A cached copy is opened through the same event as a dropped file. If it exists but no local
  // address can be built, the request goes on to the download.
  if (services.fileCacher->fileExists(content.relativePath)) {
    if (auto url = services.fileCacher->constructLocalUrl(content.relativePath)) {
      didIndicateToDownloadFile.accept(url->string());
      return;
    }
  }
  // Not cached: the screen downloads it through the open request.
  didIndicateToOpenFile.accept(content);
}

void UpdateTranslationKeyAdapter::didRequestToRemoveFile(const std::string& localeId,
                                                         const std::optional<DroppedFileHandle>& file,
                                                         const std::optional<LocalizableContentViewModel>& content) {
  // Hidden again further down when there is no file to delete, and when the deletion succeeds or
  // fails. A new early return has to hide it too.
  loadingRelay.accept(LoadingMessage::delayedLoading);
  onGeneric([localeId, file, content](UpdateTranslationKeyAdapter& self) {
    {
      Lock l(self.mutex_);
      KeyFormFields& f = self.state_.form;
      // The same choice of list and value as in receiveLocalizableFile, so a removal reaches the
      // value that received the file.
      const bool base = localeId == f.projectSettings.baseLanguage.localeId && !f.formBaseTranslations.empty();
      auto& list = base ? f.formBaseTranslations : f.formAddtnlTranslations;
      std::optional<std::size_t> at;
      if (base) at = 0;
      else
        for (std::size_t i = 0; i < list.size() && !at; ++i)
          if (list[i].localeId == localeId) at = i;
      if (at) {
        // The form loses the content before the disk is touched, and a failed deletion does not
        // bring it back.
        list[*at] = list[*at].withLocalizableContent(std::nullopt);
        self.validateForm();
        self.updateIndexPathMapping(base ? S::baseDocument : S::addtnlDocuments);
      }
    }
    std::optional<std::filesystem::path> target;
    // A file dropped in this form lies in the temp folder under its name; stored content is
    // deleted at its local address if it has one. When both are given, the dropped file is the one
    // deleted.
    if (file && self.services.fileCacher)
      target = platform::fs::confinePath(self.services.fileCacher->tempCacheDirectory(), file->fullName);
    else if (!file && content && content->localUrl)
      target = std::filesystem::path(*content->localUrl);
    if (!target || !self.services.fileCacher) {
      self.loadingRelay.accept(LoadingMessage::hide);
      return;
    }
    std::weak_ptr<UpdateTranslationKeyAdapter> weak = self.weak_from_this();
    self.services.fileCacher->deleteFile(*target)
        .observeOn(self.services.genericScheduler)
        .subscribe(
            [weak](bool) {
              if (auto a = weak.lock()) a->loadingRelay.accept(LoadingMessage::hide);
            },
            [weak](const std::exception_ptr&) {
              if (auto a = weak.lock()) a->loadingRelay.accept(LoadingMessage::hide);
            })
        .disposed(self.disposeBag);
  });
}

// Reads a browsed file into memory and returns it with its name and type. Callers have to expect
// exceptions: for a project of another key type, an unsupported extension, or a file that is too
// large or cannot be read.
DroppedFileHandle UpdateTranslationKeyAdapter::fileHandle(const std::string& filePath) const {
  if (projectSettings().keyType != ProjectKeyType::localizableAssets) throw TavrineError::unexpectedError("");
  const std::filesystem::path path(filePath);
  std::string extension = path.extension().string();
  // extension() keeps the dot, so .pdf becomes pdf to fit the table. A name without an extension
  // stays empty and is refused as unsupported.
  if (!extension.empty()) extension.erase(0, 1);
  const SupportedFileUti uti = fileUtiOfExtension(extension);
  if (uti == SupportedFileUti::unsupported) throw TavrineError::unsupportedLocalizableAssetFile();
  // Logs the reason with the path and then throws, so control does not come back from it. The
  // return type is there so that the checks below can be written as return statements.
  auto fail = [&](const char* context) -> DroppedFileHandle {
    if (services.tavrineLogger)
      services.tavrineLogger->logEvent(LogEvent::browsedLocalizableContentCannotBeRead,
                                       std::make_exception_ptr(TavrineError::fileCannotBeRetrievedFromDisk()),
                                       std::string(context) + path.string(), TAVRINE_HERE);
    throw TavrineError::fileCannotBeRetrievedFromDisk();
  };
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail("tavrine could not obtain permissions to access provided url: ");
  // Whole files are held in memory until stored: refuse what would not fit sensibly.
  if (size > services.maxAssetFileBytes) return fail("Could not convert the file at provided url: ");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("tavrine could not obtain permissions to access provided url: ");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // read fails if it gets fewer bytes than asked for, so a file that shrank after its size was
  // taken is refused and not padded with zero bytes. An empty file skips the read and gives an
  // empty handle.
  if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size)))
    return fail("Could not convert the file at provided url: ");
  return DroppedFileHandle{std::move(bytes), path.filename().string(), uti};
}

// ---- machine translation

void UpdateTranslationKeyAdapter::didSelectMachineTranslationProvider(MachineTranslationProvider provider) {
  Lock l(mutex_);
  state_.selectedProvider = provider;
}

void UpdateTranslationKeyAdapter::didClickOnTranslate() {
  machineTranslationRequestRelay.accept(formSelectedMachineTranslationProvider());
}

void UpdateTranslationKeyAdapter::didClickOnAutoTranslateInfo() {
  infoAlert.accept({localized("title_auto_translation"), localized("auto_translate_description"), std::nullopt});
}

// Sends a snapshot of the key and the project to the chosen service. It can differ from the form
// by the time the answer comes, which is why applyMachineTranslation compares both before it
// writes.
void UpdateTranslationKeyAdapter::requestMachineTranslation(MachineTranslationProvider provider) {
  loadingRelay.accept(LoadingMessage::autoTranslate);
  const TranslationKeyViewModel key = buildKey(false);
  const ProjectViewModel project = projectSettings();
  TranslationProvidedBy providedBy = TranslationProvidedBy::googleBot;
  std::shared_ptr<SingleKeyTranslateService> service;
  switch (provider) {
    case MachineTranslationProvider::google: service = services.googleTranslateService; break;
    case MachineTranslationProvider::deepl:
      // This service is held weakly. If it has gone, lock gives null and the request ends in the
      // same error as a service that was not supplied.
      service = services.deeplTranslateService.lock();
      providedBy = TranslationProvidedBy::deeplBot;
      break;
    case MachineTranslationProvider::chatgpt:
      service = services.chatGptTranslateService;
      providedBy = TranslationProvidedBy::chatgptBot;
      break;
  }
  // The indicator is already showing, so failing goes through failMachineTranslation, which hides
  // it before the error is sent.
  if (!service) {
    failMachineTranslation(std::make_exception_ptr(TavrineError::unexpectedError("machine translation unavailable")));
    return;
  }
  std::weak_ptr<UpdateTranslationKeyAdapter> weak = weak_from_this();
  service->translate(key, project)
      .observeOn(services.genericScheduler)
      .subscribe(
          [weak, providedBy, provider](const MachineTranslationResponse& response) {
            if (auto self = weak.lock()) self->applyMachineTranslation(response, providedBy, provider);
          },
          [weak](const std::exception_ptr& error) {
            if (auto self = weak.lock()) self->failMachineTranslation(error);
          })
      .disposed(disposeBag);
}

// Writes the machine's texts into the form, then redraws, warns and requests a save. It works on
// the additional translations alone; base values are the source and stay as they are.
void UpdateTranslationKeyAdapter::applyMachineTranslation(const MachineTranslationResponse& response,
                                                          TranslationProvidedBy providedBy,
                                                          MachineTranslationProvider provider) {
  {
    Lock l(mutex_);
    KeyFormFields& f = state_.form;
    // A response for a key no longer in the form changes nothing.
    if (response.requestingKey.id == f.formTranslationKeyId) {
      for (const auto& [sent, text] : response.translatedValues) {
        const auto at = positionOf(f.formAddtnlTranslations, sent.id());
        // The value may have left the form while the request ran, for instance when switchPlural
        // replaced the list; its text is then skipped.
        if (!at) continue;
        const TranslationValueViewModel& current = f.formAddtnlTranslations[*at];
        // Text typed while the request ran wins over the machine's.
        if (current.phrase.string != sent.phrase.string) continue;
        // Built from the value as it is now and not from the one that was sent, so a status set in
        // the meantime is kept. The text gets its term marks here as typed text does, and the
        // provider is recorded as its origin.
        auto translated = current.withPhrase(
            services.translationValueHighlighter->highlightTerms(text, current.isBaseValue, current.language.get(),
                                                                 state_.savedTerms),
            providedBy, state_.signedInUser.id);
        replaceValueWithSameId(translated, f.formAddtnlTranslations);
      }
    }
  }
  // From here on the lock is released, so subscribers do not run with mutex_ held.
  reloadDataRelay.accept(true);
  loadingRelay.accept(LoadingMessage::hideWithSuccess);
  warnAboutUnsupportedLanguages(provider, response);
  autoSaveKeyRelay.onNext(true);
}

void UpdateTranslationKeyAdapter::warnAboutUnsupportedLanguages(MachineTranslationProvider provider,
                                                                const MachineTranslationResponse& response) {
  // Each provider has its own warning, so silencing one leaves the others on. This starting value
  // is the one for Google, which is why that case does not set it.
  DoNotWarnMeAgain warning = DoNotWarnMeAgain::aboutGoogleNotSupportingSomeLanguages;
  std::vector<TranslationValueViewModel> unsupported;
  std::string name;
  switch (provider) {
    case MachineTranslationProvider::google:
      unsupported = response.valuesNotSupportedByGoogle();
      name = localized("google_translate");
      break;
    case MachineTranslationProvider::deepl:
      warning = DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages;
      unsupported = response.valuesNotSupportedByDeepl();
      name = localized("deepl_translate");
      break;
    case MachineTranslationProvider::chatgpt:
      warning = DoNotWarnMeAgain::aboutChatGptNotSupportingSomeLanguages;
      unsupported = response.valuesNotSupportedByChatGpt();
      name = "ChatGPT Translate";
      break;
  }
  // A user who has silenced this warning sees no alert, whatever languages were left out.
  if (services.preferences && services.preferences->isDoNotWarnMeAgainSet(warning)) return;
  if (unsupported.empty()) return;
  std::string list;
  // Joins the names with a comma before each one but the first: Danish and Thai give "Danish,
  // Thai".
  for (const auto& value : unsupported) list += (list.empty() ? "" : ", ") + value.language->localizedNameAndCountry;
  DoNotWarnMeAlertPayload payload;
  payload.title = localized("unsupported_languages");
  payload.message = localizedFormat("some_of_the_languages_cannot_be_machine_translated", {list, name});
  payload.doNotWarnMeAgain = warning;
  // The alert can be answered after the editor has closed, so its handler holds the preferences
  // weakly and stores nothing if they are gone.
  std::weak_ptr<KeyEditorPreferences> preferences = services.preferences;
  payload.doNotWarnMeAgainActionHandler = [preferences, warning](const platform::ui::AlertAction&) {
    if (auto p = preferences.lock()) p->saveDoNotWarnMeAgain(warning);
  };
  doNotWarnMeAlert.accept(payload);
}

void UpdateTranslationKeyAdapter::failMachineTranslation(const std::exception_ptr& error) {
  // The indicator goes first, so the error is not announced while the form still shows a running
  // translation.
  loadingRelay.accept(LoadingMessage::hide);
  errorAlerts.accept(error);
}

}  // namespace tavrine
