/*
 * Keeps the state of the batch translation form and turns it into table rows, a validity flag and
 * job requests. The first ready signal opens the key stream; a delivery splits the project's
 * languages by what the chosen provider supports, and the statistics that follow give the counts
 * to show. Row choices travel through identifiableOptionRelay to changeProvider. These paths share
 * the selection and the form fields, so they change them on the generic scheduler, and code
 * running elsewhere has to schedule onto it. Erasing works from a finished request and writes
 * blank values on the network scheduler.
 */
#include "Tavrine/modules/batch_translate/adapters/BatchTranslateAdapter.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;
using Keys = std::vector<TranslationKeyViewModel>;
using Section = BatchTranslateSection;

namespace {

// The row order of the provider section. changeProvider uses the enum's number as the row index,
// so this order has to match the enum's values, or the wrong row is selected.
constexpr std::array<MachineTranslationProvider, 3> kProviders{
    MachineTranslationProvider::google, MachineTranslationProvider::deepl, MachineTranslationProvider::chatgpt};

// Heights are given for the pad idiom; this desktop is not one, so they are
// scaled, rounded half away from zero.
int scaled(double height) { return static_cast<int>(std::lround(height * 0.77)); }

HeaderWithTitleViewModel header(std::string title, std::optional<std::string> info = std::nullopt,
                                bool separator = false) {
  return HeaderWithTitleViewModel{std::move(title), std::move(info), separator, std::nullopt, 0, std::nullopt};
}

// Takes copies in order to sort them, so the order of the languages does not count: {fr, de}
// equals {de, fr}. The size check spares the sorting when the answer is already clear.
bool sameLanguages(std::vector<KnownLanguage> a, std::vector<KnownLanguage> b) {
  if (a.size() != b.size()) return false;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

// Raw values 0 to 11 are the twelve sections. The check comes before the cast, so 12 or -1 gives
// none instead of an enum value without a name.
std::optional<BatchTranslateSection> batchTranslateSectionFromRaw(int raw) {
  if (raw < 0 || raw > 11) return std::nullopt;
  return static_cast<BatchTranslateSection>(raw);
}

// Heights go through scaled() except for fixed amounts: a title of 45 becomes 34.65 and so 35, and
// the title above the untranslatable languages is 58 + 15 = 73. The separator's 30 stays as it is.
ui::SectionLayout ViewSectionTraits<BatchTranslateSection>::layout(BatchTranslateSection s) {
  ui::SectionLayout layout;
  switch (s) {
    case Section::jobScopeTitle:
    case Section::projectLanguagesTitle:
    case Section::translationProviderTitle:
      layout = ui::SectionLayout::list(scaled(45));
      break;
    case Section::jobScope:
      layout = ui::SectionLayout::list(scaled(30));
      break;
    case Section::projectLanguages:
    case Section::translationProvider:
      layout = ui::SectionLayout::columns(2, scaled(45), 0);
      break;
    case Section::untranslatableLanguagesTitle:
      layout = ui::SectionLayout::list(scaled(75) + 15);
      break;
    case Section::untranslatableLanguages:
      layout = ui::SectionLayout::columns(2, scaled(30), 0);
      break;
    case Section::separator:
      layout = ui::SectionLayout::list(30);
      break;
    case Section::bulkTranslateDirections:
      layout = ui::SectionLayout::list(scaled(50), true);
      break;
    case Section::startTranslateButton:
      layout = ui::SectionLayout::list(scaled(96));
      break;
    case Section::eraseTranslationsButton:
      layout = ui::SectionLayout::list(scaled(150), true);
      break;
  }
  // These three sections open a new block of the form, so they get 30 as their first inset where
  // the others get 0.
  const bool spaced = s == Section::projectLanguagesTitle || s == Section::translationProviderTitle || s == Section::separator;
  layout.contentInsets = {spaced ? 30 : 0, 15, 0, 15};
  layout.interItemSpacing = s == Section::projectLanguages ? 10 : 0;
  layout.lineSpacing = 10;
  return layout;
}

rx::Observable<Keys> KeyProviderKeysSource::keysWithAttributes(const std::string& projectId,
                                                               const std::string& organizationId) {
  return provider_->keysWithAttributes(projectId, organizationId);
}

// The provider's id becomes the row's id. Provider and language rows share activeItemIds and one
// relay, and are told apart by whether machineTranslationProviderFromId knows the id; a language
// id must therefore not equal a provider id.
IdentifiableOptionWithName optionFor(MachineTranslationProvider provider) {
  return {std::string(providerId(provider)), std::string(name(provider)), {}};
}

IdentifiableOptionWithName optionFor(const KnownLanguage& language) { return {language.id, language.name(), {}}; }

BatchTranslateAdapter::BatchTranslateAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                             std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                             std::shared_ptr<PermissionResolver> permissionResolver,
                                             std::shared_ptr<const GoogleLanguageConverter> google,
                                             std::shared_ptr<const DeeplLanguageConverter> deepl,
                                             std::shared_ptr<const ChatGptLanguageConverter> chatGpt,
                                             std::shared_ptr<ProjectKeysSource> keys,
                                             std::shared_ptr<BatchStatisticsCalculator> statistics,
                                             std::shared_ptr<TranslationValueWriter> writer,
                                             std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholder)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(placeholder),
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      googleLanguageConverter(std::move(google)),
      deeplLanguageConverter(std::move(deepl)),
      chatGptLanguageConverter(std::move(chatGpt)),
      translationKeyProvider(std::move(keys)),
      batchStatisticsCalculator(std::move(statistics)),
      translationValueWriter(std::move(writer)) {}

BatchTranslateAdapter::~BatchTranslateAdapter() = default;

// Needs the adapter to be owned by a shared_ptr already, so it cannot be used in the constructor.
// Callbacks hold this weak pointer, since a strong one in a subscription kept by the adapter's own
// disposeBag would keep the adapter alive.
std::weak_ptr<BatchTranslateAdapter> BatchTranslateAdapter::weakSelf() {
  return std::static_pointer_cast<BatchTranslateAdapter>(shared_from_this());
}

void BatchTranslateAdapter::bindRelays() {
  bind();
  auto weak = weakSelf();
  using Delivery = std::pair<Keys, ProjectViewModel>;
  // take(1) lets the first ready signal open the key stream, and later signals do not open a
  // second one. Further changes arrive as new deliveries of that same stream.
  formReadySubject.asObservable()
      .take(1)
      .flatMapLatest([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self) return rx::Observable<Delivery>::never();
        self->loadingMessageRelay.accept(LoadingMessage::loading);
        // Read on the network scheduler, where the base keeps the scope.
        const auto project = self->currentProject;
        // The project travels with its keys as a pair, so the generic scheduler works with the
        // project the keys were asked for, even if currentProject has changed by then.
        return self->translationKeyProvider->keysWithAttributes(project.id, self->currentOrg.id)
            .map([project](const Keys& keys) { return Delivery{keys, project}; });
      })
      // Keys, languages and selections are all handled on the generic scheduler.
      .observeOn(genericScheduler)
      .flatMapLatest([weak](const Delivery& delivery) {
        // flatMapLatest drops a calculation still running for an older delivery, so its figures
        // cannot overwrite newer ones. The keys are stored and the languages split before the
        // calculation starts, because didCalculate counts with both.
        auto self = weak.lock();
        if (!self) return rx::Observable<BatchStatisticsViewModel>::never();
        self->didDeliverKeys(delivery.first, delivery.second);
        // Counted for every target language, so that another provider's
        // languages have their figures too.
        const auto& targets = delivery.second.additionalLanguages;
        return self->batchStatisticsCalculator->calculate(delivery.first, delivery.second,
                                                          {targets.begin(), targets.end()});
      })
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const BatchStatisticsViewModel& statistics) {
            if (auto self = weak.lock()) self->didCalculate(statistics);
          },
          [weak](std::exception_ptr) {
            if (auto self = weak.lock()) self->loadingMessageRelay.accept(LoadingMessage::hide);
          })
      .disposed(disposeBag);
  // Row reports are moved to the generic scheduler, where deliveries are handled too, so a choice
  // does not interleave with a new split. Validity is published after a report even when
  // changeProvider returned early.
  identifiableOptionRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::pair<IdentifiableOptionWithName, bool>& report) {
        auto self = weak.lock();
        if (!self) return;
        self->changeProvider(report.first, report.second);
        self->publishValidity();
      })
      .disposed(disposeBag);
}

// The first delivery sets the initial selection. Later ones replace the keys and the project but
// keep the user's choices, except for languages the provider can no longer translate.
void BatchTranslateAdapter::didDeliverKeys(const Keys& keys, const ProjectViewModel& project) {
  formAllKeysInProject = keys;
  formProject = project;
  if (!keysLoaded_) {
    keysLoaded_ = true;
    preselectProviderAndLanguages();
    return;
  }
  // Later deliveries keep the chosen provider and what is selected.
  if (splitLanguages(formTranslationProvider))
    for (const auto& language : untranslatableLangs) activeItemIds->remove(language.id);
}

// The order matters: the recount reads the new statistics, publishValidity reads the new total,
// and the reload builds rows from both. The first load is shown without animation, later ones with
// it.
void BatchTranslateAdapter::didCalculate(const BatchStatisticsViewModel& statistics) {
  formBatchStatistics = statistics;
  recountTranslationsToFill();
  publishValidity();
  loadingMessageRelay.accept(LoadingMessage::hide);
  const bool animated = !isInitialLoad;
  isInitialLoad = false;
  reloadDataRelay.accept(animated);
}

// Starts with Google and the languages it can translate. If the base language cannot be a source,
// translatableLangs is empty and no language is selected.
void BatchTranslateAdapter::preselectProviderAndLanguages() {
  activeItemIds->add(std::string(providerId(MachineTranslationProvider::google)));
  splitLanguagesForGoogle();
  for (std::size_t i = 0; i < translatableLangs.size(); ++i) {
    activeItemIds->add(translatableLangs[i].id);
    // The index in translatableLangs is also the row index, since items() lists that section in
    // the same order.
    indexPathsToRestoreSelections.insert(IndexPath{static_cast<int>(Section::projectLanguages), static_cast<int>(i)});
  }
  // Tells that the index paths gathered above have yet to be applied.
  areSelectionsRestored = false;
}

bool BatchTranslateAdapter::splitLanguagesForGoogle() { return splitLanguages(MachineTranslationProvider::google); }
bool BatchTranslateAdapter::splitLanguagesForDeepl() { return splitLanguages(MachineTranslationProvider::deepl); }
bool BatchTranslateAdapter::splitLanguagesForChatGpt() { return splitLanguages(MachineTranslationProvider::chatgpt); }

// Rebuilds both language lists for a provider and returns whether the usable set differs from
// before. An example: if the old provider took fr and xx and the new one takes fr alone, xx moves
// to the untranslatable list and the result is true. Both lists keep the project's order.
bool BatchTranslateAdapter::splitLanguages(MachineTranslationProvider provider) {
  const auto previous = translatableLangs;
  translatableLangs.clear();
  untranslatableLangs.clear();
  const auto& project = formProject;
  // Stays true for ChatGPT, whose source language is not checked here.
  bool sourceUsable = true;
  if (provider == MachineTranslationProvider::google)
    sourceUsable = googleLanguageConverter->googleLanguage(project.baseLanguage).has_value();
  else if (provider == MachineTranslationProvider::deepl)
    sourceUsable = deeplLanguageConverter->sourceLanguage(project.baseLanguage).has_value();
  const std::string displayName(name(provider));
  if (!sourceUsable) {
    // Without a usable source no target can be translated, so the whole list becomes
    // untranslatable, with a reason that names the base language as the cause.
    untranslatableLangs = project.additionalLanguages;
    reasonForUntranslatableLanguages =
        localizedFormat("projects_base_language_cannot_be_used_as_source", {displayName});
  } else {
    for (const auto& language : project.additionalLanguages) {
      // ChatGPT's targets are judged by DeepL's target table.
      const bool usable = provider == MachineTranslationProvider::google
                              ? googleLanguageConverter->googleLanguage(language).has_value()
                              : deeplLanguageConverter->targetLanguage(language).has_value();
      (usable ? translatableLangs : untranslatableLangs).push_back(language);
    }
    reasonForUntranslatableLanguages =
        untranslatableLangs.empty() ? std::string() : localizedFormat("some_languages_cannot_be_used_as_target", {displayName});
  }
  return !sameLanguages(previous, translatableLangs);
}

// Adds up the blanks of the selected languages. With 4 blanks in fr and 3 in de and just fr
// selected, the total is 4. A language without an entry in the statistics adds nothing, as happens
// before the first calculation.
void BatchTranslateAdapter::recountTranslationsToFill() {
  std::int64_t total = 0;
  for (const auto& language : formProject.additionalLanguages) {
    if (!activeItemIds->contains(language.id)) continue;
    auto it = formBatchStatistics.blankTranslationsPerLanguage.find(language);
    if (it != formBatchStatistics.blankTranslationsPerLanguage.end()) total += it->second;
  }
  formTotalNumberOfTranslatablePhrases = total;
}

void BatchTranslateAdapter::changeProvider(const IdentifiableOptionWithName& option, bool isSelected) {
  // An id that belongs to no provider is taken for a language.
  const auto provider = machineTranslationProviderFromId(option.id);
  if (!provider) {
    // A language row: it joins or leaves the job.
    auto it = std::find_if(translatableLangs.begin(), translatableLangs.end(),
                           [&](const KnownLanguage& l) { return l.id == option.id; });
    // A report may concern a row that a newer split has removed; such a language must not enter
    // the selection.
    if (it == translatableLangs.end()) return;
    if (isSelected)
      activeItemIds->add(it->id);
    else
      activeItemIds->remove(it->id);
    recountTranslationsToFill();
    // The job scope section shows the number of translations to fill, which has just been counted
    // again.
    reloadSectionRelay.accept(Section::jobScope);
    return;
  }
  // Choosing or leaving the current provider changes nothing, so a provider stays chosen.
  if (*provider == formTranslationProvider) return;
  const int providerSection = static_cast<int>(Section::translationProvider);
  // The old row is cleared before the new one is set. formTranslationProvider still holds the old
  // provider here and names the row and id to clear, so it is replaced after both steps.
  selectionSubject.accept({IndexPath{providerSection, static_cast<int>(formTranslationProvider)}, false,
                           SelectionStyle::userInitiated, false, std::nullopt});
  activeItemIds->remove(std::string(providerId(formTranslationProvider)));
  selectionSubject.accept(
      {IndexPath{providerSection, static_cast<int>(*provider)}, true, SelectionStyle::userInitiated, false, std::nullopt});
  activeItemIds->add(std::string(providerId(*provider)));
  formTranslationProvider = *provider;
  if (splitLanguages(*provider)) {
    // Unusable languages leave the selection before the recount, so that the total leaves them
    // out. Languages that have become usable are not selected here.
    for (const auto& language : untranslatableLangs) activeItemIds->remove(language.id);
    recountTranslationsToFill();
    reloadDataRelay.accept(true);
  } else {
    // The usable languages are the same, so the selected languages and the total still hold, and
    // the provider rows are mapped again without a full reload.
    refreshSectionData(Section::translationProvider);
  }
}

// The rows are built when the scheduled work runs, so they show the state of that moment and not
// of the call.
void BatchTranslateAdapter::refreshSectionData(BatchTranslateSection section) {
  auto weak = weakSelf();
  genericScheduler->schedule([weak, section] {
    auto self = weak.lock();
    if (!self) return;
    self->mapSectionItems(static_cast<int>(section), self->items(section));
  });
}

void BatchTranslateAdapter::showHeaderInfo(const std::optional<std::string>& text) {
  // A header without an info text opens no alert.
  if (!text) return;
  infoAlert.accept(InfoAlert{localized("common_learn_more"), *text, std::nullopt});
}

void BatchTranslateAdapter::validateForm() {
  // The base calls this on the network scheduler; the state lives on the generic one.
  auto weak = weakSelf();
  genericScheduler->schedule([weak] {
    if (auto self = weak.lock()) self->publishValidity();
  });
}

// Runs on the generic scheduler, as it reads the selection and the total. The form is valid when
// there is something to fill and a language is selected: with just "google" among the ids, or a
// total of 0, it is not. The right to edit is passed on separately.
void BatchTranslateAdapter::publishValidity() {
  bool languageChosen = false;
  // The provider's id is in the same set, so a set that is not empty does not prove that a
  // language is chosen.
  for (const auto& id : activeItemIds->ids())
    if (!machineTranslationProviderFromId(id)) languageChosen = true;
  validFormRelay.accept(ValidForm{formTotalNumberOfTranslatablePhrases != 0 && languageChosen, canUserEditEntity});
}

// Builds a section's rows from the current state. A section without content returns an empty list,
// which is how optional parts of the form disappear.
std::vector<BatchTranslateAdapter::AnyHashable> BatchTranslateAdapter::items(BatchTranslateSection section) {
  std::vector<AnyHashable> rows;
  switch (section) {
    case Section::jobScopeTitle:
      rows.emplace_back(header(localized("translation_scope")));
      break;
    case Section::projectLanguagesTitle:
      rows.emplace_back(header(localized("title_project_languages")));
      break;
    case Section::translationProviderTitle:
      rows.emplace_back(header(localized("title_translation_provider")));
      break;
    case Section::jobScope:
      rows.emplace_back(DisplayOnlyViewModel{
          localizedFormat("number_of_keys_in_scope", {static_cast<long long>(formBatchStatistics.numberOfKeysThatCanBeTranslated)}),
          std::nullopt, false});
      // The row for excluded keys appears when there are some, so this section has two or three
      // rows.
      if (!formBatchStatistics.excludedKeys.empty())
        rows.emplace_back(DisplayOnlyViewModel{
            localizedFormat("excluded_keys_with_count", {formBatchStatistics.excludedKeys.size()}), std::nullopt, false});
      rows.emplace_back(DisplayOnlyViewModel{
          localizedFormat("number_of_translations_to_fill", {static_cast<long long>(formTotalNumberOfTranslatablePhrases)}),
          std::nullopt, false});
      break;
    case Section::projectLanguages:
      for (const auto& language : translatableLangs)
        rows.emplace_back(
            SelectableOptionViewModel{optionFor(language), activeItemIds->contains(language.id), false, canUserEditEntity});
      break;
    case Section::translationProvider:
      for (auto provider : kProviders)
        rows.emplace_back(SelectableOptionViewModel{optionFor(provider),
                                                    activeItemIds->contains(std::string(providerId(provider))), false,
                                                    canUserEditEntity});
      break;
    case Section::untranslatableLanguagesTitle:
      // The title goes together with the rows of the next section: when all languages are usable,
      // both are empty.
      if (!untranslatableLangs.empty())
        rows.emplace_back(header(localized("title_untranslatable_languages"), reasonForUntranslatableLanguages, true));
      break;
    case Section::untranslatableLanguages:
      for (const auto& language : untranslatableLangs)
        rows.emplace_back(DisplayOnlyViewModel{language.localizedNameAndIdentifier, std::nullopt, false});
      break;
    case Section::separator:
      rows.emplace_back(SeparatorAlignment::none);
      break;
    case Section::bulkTranslateDirections:
      rows.emplace_back(FooterViewModel{"", localized("bulk_translate_directions"), std::nullopt, nullptr, false,
                                        std::nullopt, true, false, 2});
      break;
    case Section::startTranslateButton:
      if (!runningInMac)
        rows.emplace_back(EntitySaveViewModel{localized("title_start"), canUserEditEntity, TransactionMode::update});
      break;
    case Section::eraseTranslationsButton:
      // Erasing is offered in debug builds alone, and not when running in Mac.
      if (BuildConfig::current().isDebug() && !runningInMac)
        rows.emplace_back(EntityDeleteViewModel{
            localized("erase_translations"),
            localized("erases_translations_of_selected_languages") + " " + localized("delete_entity_warning"), true,
            canUserEditEntity});
      break;
  }
  return rows;
}

std::string BatchTranslateAdapter::reuseIdentifier(IndexPath path) const {
  // Indexed by the section's raw value, so the names must stay in the enum's order. A new section
  // needs an entry here, a larger bound below and a larger limit in batchTranslateSectionFromRaw.
  static constexpr std::array<const char*, 12> cells{
      "HeaderCCell",       "DisplayOnlyCCell", "HeaderCCell",     "OptionWCheckmarkCell",
      "HeaderCCell",       "RadioButtonCCell", "PaddedHeaderCCell", "DisplayOnlyCCell",
      "SeparatorCCell",    "FooterCCell",      "EntitySaveCCell", "EntityDeleteCCell"};
  if (path.section < 0 || path.section >= 12) return {};
  return cells[static_cast<std::size_t>(path.section)];
}

// Just passes the choice on; the selection changes later, on the generic scheduler, through the
// subscription made in bindRelays. Before bindRelays there is no such subscription.
void BatchTranslateAdapter::didSelectOption(const IdentifiableOptionWithName& option) {
  identifiableOptionRelay.accept({option, true});
}

void BatchTranslateAdapter::didDeselectOption(const IdentifiableOptionWithName& option) {
  identifiableOptionRelay.accept({option, false});
}

void BatchTranslateAdapter::didRequestToUpdate() { startBulkJob(BatchJobOption::translate); }

void BatchTranslateAdapter::startBulkJob(BatchJobOption option) {
  auto weak = weakSelf();
  // Reads the form on the scheduler that changes it, so the request holds keys, provider and
  // project of one moment. The work that follows uses this copy, and later changes to the form do
  // not reach it.
  genericScheduler->schedule([weak, option] {
    auto self = weak.lock();
    if (!self) return;
    BatchTranslationRequest request;
    request.keys = self->formAllKeysInProject;
    for (const auto& language : self->formProject.additionalLanguages)
      if (self->activeItemIds->contains(language.localeId)) request.inScopeLanguages.insert(language);
    request.translationProvider = self->formTranslationProvider;
    request.projectSettings = self->formProject;
    request.bulkJobOption = option;
    self->startBulkJobRelay.accept(request);
  });
}

// Blanks existing values of the request's keys in its languages; a language without a value gets
// none. It reads the request and not the form, so it needs no step on the generic scheduler.
void BatchTranslateAdapter::eraseTranslations(const BatchTranslationRequest& request) {
  loadingMessageRelay.accept(LoadingMessage::loading);
  auto weak = weakSelf();
  // Moves the preparation off the caller's thread; the loading message above is already out by
  // then.
  rx::Observable<rx::Unit>::just(rx::Unit{})
      .observeOn(networkScheduler)
      .flatMap([weak, request](rx::Unit) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::vector<KeyWriteOutcome>>::never();
        // One time for the whole run, so the erased values and their keys carry the same date.
        const auto saveTime = platform::docdb::Timestamp::now();
        const std::string userId = self->signedInUser.id;
        std::vector<KeyValueChanges> changes;
        for (const auto& key : request.keys) {
          // A key without a project id of its own is written under the request's project.
          KeyValueChanges change{key.projectId.empty() ? request.projectSettings.id : key.projectId.str(), key.id, {}, saveTime};
          for (const auto& [id, value] : key.translationValues) {
            // Compares the value's language and not its map id, so all plural forms of a language
            // in scope are blanked.
            if (!request.inScopeLanguages.contains(value.language)) continue;
            auto erased = value;
            erased.phrase = AttributedText();
            // An empty text is no longer a machine translation, so the mark of the provider goes
            // with the phrase.
            erased.providedBy = TranslationProvidedBy::human;
            erased.modifiedDate = saveTime;
            erased.modifiedBy = userId;
            change.values.push_back(std::move(erased));
          }
          changes.push_back(std::move(change));
        }
        // Overwrite mode replaces what is stored. A key without matching values is passed along
        // with an empty list and adds nothing to the values here.
        return self->translationValueWriter->write(std::move(changes), ValueWriteMode::overwrite).asObservable();
      })
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const std::vector<KeyWriteOutcome>& outcomes) {
            auto self = weak.lock();
            if (!self) return;
            // Counts the values reported as written, not those asked for: two keys with 2 and 1
            // written values give 3, even if more were sent.
            long long erased = 0;
            for (const auto& outcome : outcomes) erased += static_cast<long long>(outcome.written.size());
            self->loadingMessageRelay.accept(LoadingMessage::hideWithSuccess);
            self->infoAlert.accept(InfoAlert{localized("completed"),
                                             localizedFormat("number_of_erased_translations_performed", {erased}),
                                             std::nullopt});
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            // The loading message ends before the error is shown, in the same order as on success.
            self->loadingMessageRelay.accept(LoadingMessage::hideWithFailure);
            self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

}  // namespace tavrine
