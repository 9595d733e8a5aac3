/*
 * Runs the form that creates a translation key, either empty or as a copy of another key. Cell
 * callbacks write into the form fields, validateForm judges them, and items builds the rows from a
 * snapshot of them. prepareForm has to come before the form-ready signal, because loadBaseValue
 * reads the key to copy from the registered entity. Typed phrases pass through a relay to
 * networkScheduler, where glossary terms are marked before the value is stored. saveEntity builds
 * the key on that scheduler too, checks that its id is free, copies files and emits the result as
 * a payload.
 */
#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"

#include <random>

#include "Tavrine/import/analysis/UtiText.h"
#include "Tavrine/modules/keyeditor/LocalizableContentCreator.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/translations/keytext/KeyFormFields.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/cloud/Analytics.h"
#include "platform/fs/SafePath.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::strings::localizedFormat;
using platform::ui::AnyHashable;
using platform::ui::IndexPath;
using CS = CreateKeySection;

namespace {

// Shared by the footnote and the error row, so both get the same padding and alignment.
FooterViewModel footer(std::string callout) {
  FooterViewModel f;
  f.callout = std::move(callout);
  f.shouldIncludeTopAndBottomPadding = true;
  f.ignoreWidthToTakeAllAvailableSpace = false;
  f.viewAlignment = ViewAlignment(2);
  return f;
}

// True for the one base-language form that stands for the whole key in this form. It picks a
// single value out of a plural key that is being copied.
bool isLeadingBase(const TranslationValueViewModel& v) {
  return v.isBaseValue && v.pluralForm == leadingPluralForm(v.language.get());
}

}  // namespace

CreateTranslationKeyAdapter::CreateTranslationKeyAdapter(platform::rx::SchedulerPtr genericScheduler,
                                                         platform::rx::SchedulerPtr networkScheduler,
                                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                                         std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                                         CreateKeyServices services)
    : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
           std::move(userSettingsProvider), std::move(entityIdGenerator)),
      services(std::move(services)) {
  setWorkflow(ViewWorkflow::createLinkedEntity);
}

// Copies all fields in one withFields call, so that the values a caller reads together belong
// together. Later edits do not show in the copy; read again after a change.
CreateTranslationKeyAdapter::Fields CreateTranslationKeyAdapter::fields() const {
  return withFields([](const Fields& f) { return f; });
}

void CreateTranslationKeyAdapter::prepareForm(const std::optional<TranslationKeyViewModel>& keyToCopy,
                                              std::set<std::string> existingKeys, ProjectKeyType keyType) {
  // The registered entity serves as the source of the copy. Later steps tell a copy from a new key
  // by whether it is empty.
  if (keyToCopy) setRegisteredEntity(*keyToCopy);
  withFields([&](Fields& f) {
    // Only a copy gets a proposed name here. Otherwise the name stays as it is, and loadBaseValue
    // supplies an empty one if none was typed.
    if (keyToCopy)
      f.formTranslationKeyName = TranslationKeyIdViewModel(localizedFormat("copy_of_another_item", {keyToCopy->id}), true, keyType);
    f.formExistingKeys = std::move(existingKeys);
  });
}

// The document record for the attached file, or nothing without a file. Each call draws a new
// document id, so two calls give different paths: a caller that needs one document for several
// values must call once and reuse the result.
std::optional<LocalizableContentViewModel> CreateTranslationKeyAdapter::attachedDocumentContent() const {
  const Fields f = fields();
  if (!f.formDocumentInfo) return std::nullopt;
  const ProjectViewModel project = currentProject();
  // The base value is passed as the current one, so a document it still holds can be remembered as
  // the one being replaced.
  return services.localizableContentCreator->createContentForDroppedFile(
      f.formDocumentInfo, project, f.formTranslationKeyName.keyId, project.baseLanguage.localeId, f.formBaseValue);
}

std::optional<platform::ui::IndexPath> CreateTranslationKeyAdapter::saveRowIndexPath() const {
  return IndexPath{static_cast<int>(CS::saveTranslationKey), 0};
}

// Builds the rows of one section from the fields, the project and the published validity. A
// section whose condition fails returns no rows, which is how the form hides it.
std::vector<AnyHashable> CreateTranslationKeyAdapter::items(Section section) {
  const Fields f = fields();
  const ProjectViewModel project = currentProject();
  const bool hasRequired = !project.requiredAttributes.empty();
  std::vector<AnyHashable> out;
  switch (section) {
    case CS::translationKey:
      out.emplace_back(f.formTranslationKeyName);
      break;
    case CS::baseTranslation:
      // This section and the next exclude each other by the project's key type: a text project
      // shows the phrase, an asset project the file.
      if (project.keyType == ProjectKeyType::editableText)
        out.emplace_back(TranslationAndItsState{f.formBaseValue, f.formBaseState});
      break;
    case CS::baseLocalizableAsset:
      if (project.keyType == ProjectKeyType::localizableAssets)
        out.emplace_back(TranslationAndItsState{f.formBaseValue.withLocalizableContent(attachedDocumentContent()), f.formBaseState});
      break;
    case CS::createKeyFootNote:
      out.emplace_back(footer(localized(f.formTranslationKeyName.keyType == ProjectKeyType::localizableAssets
                                            ? "create_image_footnote"
                                            : "create_key_footnote")));
      break;
    case CS::requiredAttributesTitle:
      if (hasRequired) {
        HeaderWithTitleViewModel h;
        h.titleText = localized("title_required_attributes");
        h.shouldShowCellSeparator = true;
        h.referencingSection = -1;
        out.emplace_back(h);
      }
      break;
    case CS::requiredAttributesHeader:
      // The column header needs at least one row beneath it, so a project with required attributes
      // but no rows loaded yet shows the title alone.
      if (hasRequired && !f.formRequiredAttributes.empty()) out.emplace_back(EmptyViewModel{"dskjhsdkhoe9329uej"});
      break;
    case CS::requiredAttributes:
      if (hasRequired)
        for (const auto& row : f.formRequiredAttributes) out.emplace_back(row);
      break;
    case CS::keyCreationError:
      // The error section exists only while there is a message, so setting or clearing the message
      // changes its number of rows.
      if (isNotBlank(f.formKeyCreationError)) out.emplace_back(footer(f.formKeyCreationError));
      break;
    case CS::saveTranslationKey:
      if (!runningInMac.load()) {
        // Read from the relay and not computed here, so validateForm must publish its verdict
        // before it refreshes this section.
        const ValidForm valid = validFormRelay().value();
        EntitySaveViewModel save;
        save.saveButtonText = localized("common_save");
        // A complete form is not enough: a user without the right to edit still gets a disabled
        // button.
        save.isSaveEnabled = valid.isFormValid && valid.canUserEditEntity;
        out.emplace_back(save);
      }
      break;
  }
  return out;
}

// Names the cell type for each section. Every row of a section uses the same type, so only the
// section counts here. A number outside the enumeration gives an empty name.
std::string CreateTranslationKeyAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<CS>(path.section)) {
    case CS::translationKey: return "TranslationKeyNameCell";
    case CS::baseTranslation: return "BaseTranslationValueCell";
    case CS::baseLocalizableAsset: return "LocalizableAssetCell";
    case CS::createKeyFootNote: return "FooterCCell";
    case CS::requiredAttributesTitle: return "PaddedHeaderCCell";
    case CS::requiredAttributesHeader: return "CustomAttributesHeaderCell";
    case CS::requiredAttributes: return "CustomAttributesCell";
    case CS::keyCreationError: return "ErrorCell";
    case CS::saveTranslationKey: return "EntitySaveCCell";
  }
  return {};
}

// ---- validation

void CreateTranslationKeyAdapter::validateForm() {
  // Validation is started by cell callbacks as well as by work on the schedulers. The lock keeps
  // one run's snapshot, error text and verdict from mixing with those of another.
  std::lock_guard lock(validationMutex_);
  const Fields f = fields();
  const ProjectViewModel project = currentProject();
  const std::string& name = f.formTranslationKeyName.keyId;
  // Publishes first and refreshes second, because the save row reads the published value.
  auto invalid = [&] {
    publishValidity(false);
    refreshSectionItems(CS::saveTranslationKey);
  };
  // Takes the message from before the change and compares it with the current one. A different
  // message reloads the section, as its row may appear or vanish; an equal one needs only a
  // refresh. During the first load it does nothing, since loadBaseValue reloads the whole view
  // afterwards.
  auto showError = [&](const std::string& before) {
    if (f.isInitialLoad) return;
    const std::string now = fields().formKeyCreationError;
    if (now != before) reloadSectionRelay.accept(CS::keyCreationError);
    else refreshSectionItems(CS::keyCreationError);
  };
  // The checks run in order: form of the name, duplicates, content, attributes. The first failure
  // ends the run, and of these only the duplicate writes a message.
  if (services.translationKeyVerifier->verifyKeyName(name) != KeyNameVerdict::valid) return invalid();
  const std::string before = f.formKeyCreationError;
  // An exact comparison that respects case: with "Title" taken, "title" passes.
  if (f.formExistingKeys.count(name)) {
    invalid();
    withFields([](Fields& m) { m.formKeyCreationError = localized("provided_key_exists"); });
    return showError(before);
  }
  // The name is free, so the message goes before the remaining checks. A missing phrase or
  // attribute then disables saving without an error row.
  withFields([](Fields& m) { m.formKeyCreationError.clear(); });
  showError(before);
  // What counts as content depends on the project: an asset project needs an attached file, any
  // other a phrase that is not blank.
  const bool content = project.keyType == ProjectKeyType::localizableAssets ? f.formDocumentInfo.has_value()
                                                                            : isNotBlank(f.formBaseValue.phrase.string);
  if (!content) return invalid();
  // Covers rows the user added as well as the required ones. One blank value is enough to keep the
  // form invalid.
  for (const auto& row : f.formRequiredAttributes)
    if (isBlank(row.value)) return invalid();
  publishValidity(true);
  refreshSectionItems(CS::saveTranslationKey);
}

// ---- the new key

TranslationKeyViewModel CreateTranslationKeyAdapter::buildKey(bool isDeleted) const {
  // Taken once, so that the creation and modification dates of the new key are equal.
  const auto now = platform::docdb::Timestamp::now();
  const Fields f = fields();
  const ProjectViewModel project = currentProject();
  const TranslationKeyViewModel copied = registeredEntity();
  const bool isCopy = !copied.isEmpty();
  const std::string userId = signedInUser().id;
  // Called once on purpose: all base forms below then refer to one document with one path.
  const auto content = attachedDocumentContent();
  const bool assets = project.keyType == ProjectKeyType::localizableAssets;

  TranslationKeyViewModel key;
  key.id = f.formTranslationKeyName.keyId;
  key.key = AttributedText(key.id);
  key.projectId = project.id;
  key.secondaryId = services.textUtils->randomAlphanumericString(20);
  // The generator is seeded once per thread. A std::mt19937 must not be shared between threads
  // without a lock, and here none is needed.
  static thread_local std::mt19937 random{std::random_device{}()};
  // Both bounds are included, so the bucket is one of 24 values from 0 to 23.
  key.bucket = std::uniform_int_distribution<int>(0, 23)(random);
  // Built from the plain string, so the glossary marks of the typed phrase are left behind here;
  // the translation value keeps them.
  key.basePhrase = AttributedText(f.formBaseValue.phrase.string);
  // Gives the base value as typed in the requested plural form. In an asset project each form also
  // receives the shared document.
  auto baseValue = [&](PluralForm form) {
    TranslationValueViewModel v = f.formBaseValue.withPluralForm(form, true);
    if (assets && content) v = v.withLocalizableContent(content);
    return v;
  };
  if (!isCopy) {
    const auto v = baseValue(f.formBaseValue.pluralForm);
    key.translationValues[v.id()] = v;
  } else {
    // A copy keeps the source's set of forms. If the source has base values for one and other,
    // both get the phrase typed in the form, while values in other languages are taken over
    // unchanged under their ids.
    for (const auto& [id, value] : copied.translationValues) {
      if (value.isBaseValue && value.language == project.baseLanguage) {
        const auto v = baseValue(value.pluralForm);
        key.translationValues[v.id()] = v;
      } else {
        key.translationValues[id] = value;
      }
    }
  }
  key.description = copied.description;
  key.isPlural = copied.isPlural;
  key.setPlatforms(copied.platforms());
  key.setTags(copied.tags());
  key.charLimit = copied.charLimit;
  key.setFeatures(copied.features());
  key.setMilestones(copied.milestones());
  key.setWarnings(copied.warnings());
  key.capitalizationPreference = copied.capitalizationPreference;
  std::set<std::string> required(project.requiredAttributes.begin(), project.requiredAttributes.end());
  for (const auto& row : f.formRequiredAttributes) {
    // A row without a name cannot be stored as an attribute and is dropped.
    if (isBlank(row.key)) continue;
    // An optional attribute left blank is stored as an empty string, so its name stays taken when
    // the copied attributes are added below.
    if (isNotBlank(row.value)) key.mutableCustomAttributes()[row.key] = row.value;
    else if (!required.count(row.key)) key.mutableCustomAttributes()[row.key] = "";
  }
  // emplace leaves existing names alone, so the form wins: if the source has size=1 and the form
  // says size=2, then 2 stays. Attributes that have no row in the form come over from the source
  // here.
  for (const auto& [name, v] : copied.customAttributes()) key.mutableCustomAttributes().emplace(name, v);
  key.creationDate = key.modifiedDate = now;
  key.createdBy = key.modifiedBy = userId;
  key.isDeleted = isDeleted;
  return key;
}

// Gives the new key files of its own. Screenshots and the documents of other languages are
// downloaded from the source key and put into new records under the new key's id, so the two keys
// do not share a stored file. For a key that is not a copy the screenshot list is simply empty.
rx::Single<TranslationKeyViewModel> CreateTranslationKeyAdapter::withCopiedFiles(TranslationKeyViewModel key) {
  const TranslationKeyViewModel copied = registeredEntity();
  const ProjectViewModel project = currentProject();
  auto sources = services.copySources;
  auto weak = std::weak_ptr<CreateTranslationKeyAdapter>(
      std::static_pointer_cast<CreateTranslationKeyAdapter>(shared_from_this()));
  // The empty list is emitted as a value, so the step for the translation values runs for a new
  // key as well.
  rx::Single<std::vector<ScreenshotViewModel>> screenshots =
      copied.isEmpty() ? rx::Single<std::vector<ScreenshotViewModel>>::just({})
                       : sources->screenshots(copied.projectId, copied.id)
                             .flatMap([weak, sources, key](const std::vector<ScreenshotViewModel>& list) {
                               std::vector<rx::Single<ScreenshotViewModel>> copies;
                               for (const auto& shot : list) {
                                 // The download finishes after this loop has ended, so the
                                 // screenshot and the key are captured by value.
                                 copies.push_back(sources->download(shot.relativePath)
                                                      .map([weak, shot, key](const std::string& bytes) {
                                                        auto self = weak.lock();
                                                        ScreenshotViewModel copy;
                                                        // If the adapter is gone, the copy remains without
                                                        // id and path. That has no effect, as the subscriber
                                                        // in saveEntity then drops the result.
                                                        copy.id = self ? self->entityIdGenerator->newDocumentId() : "";
                                                        copy.projectId = shot.projectId;
                                                        copy.keyId = key.id;
                                                        if (self) {
                                                          copy.relativePath = self->services.urlPathEncoder->screenshotPath(
                                                              shot.projectId, key.id, copy.id);
                                                          if (auto url = self->services.fileCacher->constructLocalUrl(copy.relativePath))
                                                            copy.fullLocalUrl = url->string();
                                                        }
                                                        copy.screenshotImageData = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
                                                        // Dates and users come from the new key and not from
                                                        // the original screenshot.
                                                        copy.creationDate = copy.modifiedDate = key.creationDate;
                                                        copy.createdBy = copy.modifiedBy = key.createdBy;
                                                        return copy;
                                                      }));
                               }
                               // Waits for all downloads. If one fails, the error reaches
                               // saveEntity and no key is emitted.
                               return rx::zip(std::move(copies));
                             });
  return screenshots.flatMap([weak, sources, key, project](const std::vector<ScreenshotViewModel>& shots) {
    std::vector<rx::Single<TranslationValueViewModel>> values;
    for (const auto& idAndValue : key.translationValues) {
      const auto& value = idAndValue.second;
      // Base-language values are passed on as they are: buildKey has already given them the
      // document made from the attached file. Values without a document have nothing to download.
      if (value.localeId == project.baseLanguage.localeId || !value.localizableContent) {
        values.push_back(rx::Single<TranslationValueViewModel>::just(value));
        continue;
      }
      const LocalizableContentViewModel stored = *value.localizableContent;
      values.push_back(sources->download(stored.relativePath).map([weak, value, stored, key, project](const std::string& bytes) {
        auto self = weak.lock();
        if (!self) return value;
        DroppedFileHandle file{bytes, stored.fileName, stored.uti};
        // createContent sets no previousRelativePath, so the source key's document is not marked
        // for deletion.
        return value.withLocalizableContent(
            self->services.localizableContentCreator->createContent(file, project.id, key.id, value.localeId));
      }));
    }
    return rx::zip(std::move(values)).map([key, shots](const std::vector<TranslationValueViewModel>& list) {
      TranslationKeyViewModel result = key;
      // The values are rebuilt from the list, each under its own id, so that those with new
      // documents replace the earlier ones.
      result.translationValues.clear();
      for (const auto& v : list) result.translationValues[v.id()] = v;
      result.setScreenshots(shots);
      // Also set for an empty list: it then says that there are no screenshots, not that they are
      // still to be loaded.
      result.areScreenshotsLoaded = true;
      result.hasScreenshots = !shots.empty();
      return result;
    });
  });
}

// Emits the finished key as a payload and stores nothing itself. The chain holds the adapter only
// weakly, so a closed form can be destroyed while a save is running; the remaining steps then end
// without a result or an error.
void CreateTranslationKeyAdapter::saveEntity() {
  loadingIndicator.accept(LoadingMessage::delayedLoading);
  auto weak = std::weak_ptr<CreateTranslationKeyAdapter>(
      std::static_pointer_cast<CreateTranslationKeyAdapter>(shared_from_this()));
  auto network = networkScheduler;
  // The key is built on the queue that applies the typed edits, after those still
  // waiting there, so that the last keystrokes before a save are in it.
  rx::Single<TranslationKeyViewModel>::deferred([weak]() {
    auto self = weak.lock();
    // never() keeps the chain silent once the adapter is gone, where an error would have nobody to
    // show it.
    return self ? rx::Single<TranslationKeyViewModel>::just(self->buildKey(false))
                : rx::Single<TranslationKeyViewModel>::never();
  })
      .subscribeOn(networkScheduler)
      .flatMap([weak, network](const TranslationKeyViewModel& key) -> rx::Single<TranslationKeyViewModel> {
        auto self = weak.lock();
        if (!self) return rx::Single<TranslationKeyViewModel>::never();
        // The names given to prepareForm date from the opening of the form. Asking again here
        // catches a key created since then.
        return self->services.copySources->existingKey(key.projectId, key.id)
            .subscribeOn(network)
            .observeOn(network)
            .flatMap([weak, key](const std::optional<TranslationKeyDbModel>& existing) -> rx::Single<TranslationKeyViewModel> {
              if (existing) {
                // A deleted key still occupies its id, so it blocks the save as well, but with an
                // error of its own.
                auto error = existing->isDeleted ? TavrineError::cannotRecreateDeletedTranslationKey(existing->id)
                                                 : TavrineError::cannotCreateDuplicateTranslationKey(existing->id);
                return rx::Single<TranslationKeyViewModel>::error(std::make_exception_ptr(error));
              }
              auto self = weak.lock();
              if (!self) return rx::Single<TranslationKeyViewModel>::never();
              // Downloads start only now, so a name that is already taken costs none.
              return self->withCopiedFiles(key);
            });
      })
      .subscribe(
          [weak](const TranslationKeyViewModel& created) {
            auto self = weak.lock();
            if (!self) return;
            platform::cloud::sharedAnalytics()->logEvent("addNewKey", std::nullopt);
            // Hidden before the payload goes out, so that receivers do not find the indicator
            // still showing.
            self->loadingIndicator.accept(LoadingMessage::hideImmediately);
            EntityPayload payload;
            payload.data = {AnyHashable(created)};
            payload.entityType = EntityType::translationKey;
            payload.transactionMode = TransactionMode::createOrUpdate;
            self->entityModificationSubject.onNext(payload);
          },
          [weak](const std::exception_ptr& error) {
            auto self = weak.lock();
            if (!self) return;
            // The form keeps its fields after a failure, so the user can correct the name or
            // simply save again.
            self->loadingIndicator.accept(LoadingMessage::hide);
            self->errorAlert.accept(error);
          })
      .disposed(disposeBag);
}

// ---- bindings

void CreateTranslationKeyAdapter::loadBaseValue() {
  const ProjectViewModel project = currentProject();
  const TranslationKeyViewModel copied = registeredEntity();
  const bool assets = fields().formTranslationKeyName.keyType == ProjectKeyType::localizableAssets;
  if (assets) loadingIndicator.accept(LoadingMessage::loading);
  activeProjectRelay.accept(project);

  std::map<std::string, std::string> attributes;
  // Only the project's required attributes become rows, with the copied value or an empty one.
  // Other attributes of the source are not shown, and buildKey adds them when saving.
  for (const auto& name : project.requiredAttributes) {
    auto it = copied.customAttributes().find(name);
    attributes[name] = it != copied.customAttributes().end() ? it->second : "";
  }
  auto rows = services.customAttributeConverter->addMissingRequiredAttributes(attributes,
                                                                              UserInteractionStatus::interactionEnabled, project);
  withFields([&](Fields& f) { f.formRequiredAttributes = std::move(rows); });

  std::vector<TranslationValueViewModel> candidates;
  if (copied.isEmpty()) {
    candidates = services.mergeEmptyTranslations->mergeEmptyTranslations({}, false);
  } else {
    std::vector<TranslationValueViewModel> values;
    for (const auto& [id, v] : copied.translationValues) values.push_back(v);
    // The merge runs over all values of the source, and the first leading base form is taken.
    // Without the break a second match would be added, though only the front is used.
    for (const auto& v : services.mergeEmptyTranslations->mergeEmptyTranslations(values, copied.isPlural))
      if (isLeadingBase(v)) {
        candidates.push_back(v);
        break;
      }
  }
  auto weak = std::weak_ptr<CreateTranslationKeyAdapter>(
      std::static_pointer_cast<CreateTranslationKeyAdapter>(shared_from_this()));
  // No value will arrive, so the indicator has to be hidden here.
  if (candidates.empty()) {
    loadingIndicator.accept(LoadingMessage::hide);
    return;
  }
  const TranslationValueViewModel first = candidates.front();
  rx::Single<TranslationValueViewModel> value = rx::Single<TranslationValueViewModel>::just(first);
  // The copied file is treated as if the user had just attached it: the bytes go into
  // formDocumentInfo and the document is removed from the value. Saving then makes a new document,
  // and the source's path is not taken for one that is being replaced.
  if (first.localizableContent) {
    const LocalizableContentViewModel stored = *first.localizableContent;
    value = services.copySources->download(stored.relativePath).map([weak, first, stored](const std::string& bytes) {
      if (auto self = weak.lock())
        self->withFields([&](Fields& f) { f.formDocumentInfo = DroppedFileHandle{bytes, stored.fileName, stored.uti}; });
      return first.withLocalizableContent(std::nullopt);
    });
  }
  value.observeOn(genericScheduler)
      .subscribe(
          [weak](const TranslationValueViewModel& loaded) {
            auto self = weak.lock();
            if (!self) return;
            const ProjectKeyType type = self->currentProject().keyType;
            // The end of the first load and a name typed meanwhile: the error the name sets
            // is either seen by the whole reload or shown by its own.
            std::lock_guard lock(self->validationMutex_);
            // Stores the value and reads the old flag in one step, because the flag is cleared
            // below and the reload still needs it.
            const bool initial = self->withFields([&](Fields& f) {
              f.formBaseValue = loaded;
              // A name proposed for a copy or typed during the load is kept; only an empty one is
              // replaced.
              if (f.formTranslationKeyName.keyId.empty()) f.formTranslationKeyName = TranslationKeyIdViewModel("", true, type);
              return f.isInitialLoad;
            });
            // The order matters. Validation runs while the flag is still set, so it shows no error
            // row of its own; then the flag is cleared and the whole view reloads with the error
            // in it. validateForm takes the mutex again on this thread, so the mutex must be
            // recursive.
            self->validateForm();
            self->withFields([](Fields& f) { f.isInitialLoad = false; });
            self->reloadViewRelay.accept(!initial);
            self->loadingIndicator.accept(LoadingMessage::hide);
          },
          [weak](const std::exception_ptr& error) {
            if (auto self = weak.lock()) {
              self->loadingIndicator.accept(LoadingMessage::hide);
              self->errorAlert.accept(error);
            }
          })
      .disposed(disposeBag);
}

// Connects two streams after the base class has bound its own: the signal that the form is ready,
// which loads the base value, and the typed phrases, which end up in the form fields.
void CreateTranslationKeyAdapter::bindForm() {
  Base::bindForm();
  auto weak = std::weak_ptr<CreateTranslationKeyAdapter>(
      std::static_pointer_cast<CreateTranslationKeyAdapter>(shared_from_this()));
  // Only the first signal counts. A second load would overwrite what the user has typed since.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .subscribe([weak](const rx::Unit&) {
        if (auto self = weak.lock()) self->loadBaseValue();
      })
      .disposed(disposeBag);

  // The base phrase as typed, with the organisation's glossary terms marked.
  auto streams = services.recordStreams;
  // With flatMapLatest, choosing another project drops the term stream of the earlier
  // organisation, and a new list of terms replaces the old pairing. A phrase is therefore marked
  // with the current glossary.
  userSettingsProvider->selectedProject()
      .observeOn(networkScheduler)
      .flatMapLatest([streams](const ProjectViewModel& project) { return streams->terms(project.organizationId); })
      .flatMapLatest([weak](const std::vector<TermViewModel>& terms) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::tuple<KeyAndEditedTranslation, std::vector<TermViewModel>>>::empty();
        return rx::combineLatest(self->translationChangedRelay.asObservable(),
                                 rx::Observable<std::vector<TermViewModel>>::just(terms));
      })
      .observeOn(networkScheduler)
      .subscribe([weak](const std::tuple<KeyAndEditedTranslation, std::vector<TermViewModel>>& edit) {
        auto self = weak.lock();
        if (!self) return;
        const auto& [changed, terms] = edit;
        const TranslationValueViewModel& v = changed.translation;
        const AttributedText phrase = self->services.translationValueHighlighter->highlightTerms(
            changed.newText(), v.isBaseValue, v.language.get(), terms);
        // The edit is credited to the signed-in user, while the provider of the value stays the
        // same.
        const TranslationValueViewModel edited = v.withPhrase(phrase, v.providedBy, self->signedInUser().id);
        const ViewWorkflow flow = self->workflow();
        // State and value change together, so a snapshot does not pair a new phrase with an old
        // state.
        self->withFields([&](Fields& f) {
          f.formBaseState = UiState{false, flow, UserInteractionStatus::interactionEnabled, std::nullopt, false};
          f.formBaseValue = edited;
        });
        self->refreshSectionItems(CS::baseTranslation);
        self->updateTranslationCell.accept({IndexPath{1, 0}, edited});
        // Runs after the value is stored, because validation reads the phrase from the fields.
        self->validateForm();
      })
      .disposed(disposeBag);
}

// ---- cell reports

void CreateTranslationKeyAdapter::didChangeName(const std::string& text, TextFieldPurpose) {
  const ProjectKeyType type = currentProject().keyType;
  // The name model is replaced as a whole on each change, with the key type taken from the current
  // project.
  withFields([&](Fields& f) { f.formTranslationKeyName = TranslationKeyIdViewModel(text, true, type); });
  refreshSectionItems(CS::translationKey);
  validateForm();
}

void CreateTranslationKeyAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) {
  if (header.infoButtonText) infoAlert.accept({header.titleText, *header.infoButtonText, std::nullopt});
}

// Does not store the phrase. It goes to the relay, and the subscription in bindForm writes it on
// networkScheduler, so right after this call the fields still hold the old text. That is why
// saveEntity builds the key on the same scheduler.
void CreateTranslationKeyAdapter::didChangeTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                                       const UiState& state, const std::optional<std::string>& newText,
                                                       bool needsLayout) {
  if (needsLayout) requestNewLayout.accept(true);
  translationChangedRelay.accept(KeyAndEditedTranslation{keyId, value, state, newText});
}

// Explains why a value cannot be edited. A pending order is named by its confirmation code, or by
// "not available" when the value has none; a feature limit is explained with the name of the
// language.
void CreateTranslationKeyAdapter::didTapLockedTranslation(const std::string&, const TranslationValueViewModel& value,
                                                          const UiState& state) {
  InfoAlert alert;
  if (state.userInteractionStatus == UserInteractionStatus::pendingTranslation) {
    alert.title = localized("translations_are_locked");
    alert.message = localizedFormat("selected_translation_included_in_order",
                                    {value.associatedConfirmationCode.value_or(localized("not_available"))});
  } else if (state.userInteractionStatus == UserInteractionStatus::featureUnavailability) {
    alert.title = localized("translations_are_locked");
    alert.message = localizedFormat("selected_features_explanation_for_a_language", {value.language->localizedNameAndCountry});
  }
  infoAlert.accept(alert);
}

void CreateTranslationKeyAdapter::didRequestToChangeTranslationStatus(const std::string&,
                                                                      const TranslationValueViewModel& value) {
  didIndicateToChangeTranslationStatus.accept(value);
}

void CreateTranslationKeyAdapter::didRequestToBrowseForFile(const std::string& localeId) {
  std::vector<std::string> types;
  for (const auto& entry : CodedEnumTable<SupportedFileUti>::cases) {
    // The unsupported kind is no choice for a file dialog, and kinds without a type identifier are
    // skipped below.
    if (entry.value == SupportedFileUti::unsupported) continue;
    const auto type = typeIdentifierOf(entry.value);
    if (!type.empty()) types.emplace_back(type);
  }
  didIndicateToBrowseForFile.accept({types, localeId});
}

void CreateTranslationKeyAdapter::didRequestToBrowseForImage() {
  // png, jpeg, jpeg2000, svg, pdf; both JPEG kinds offer the JPEG type.
  didIndicateToBrowseForFile.accept({{"public.png", "public.jpeg", "public.jpeg", "public.svg-image", "com.adobe.pdf"}, ""});
}

void CreateTranslationKeyAdapter::didReceiveFile(const DroppedFileHandle& file, const std::string&, bool reload) {
  // Stored first, since both the row and the validation read the file from the fields.
  withFields([&](Fields& f) { f.formDocumentInfo = file; });
  if (reload) reloadSectionRelay.accept(CS::baseLocalizableAsset);
  else refreshSectionItems(CS::baseLocalizableAsset);
  validateForm();
  // The file is written under its full name to the temporary folder, where the download and remove
  // callbacks look for it by that name. If writing fails, the user sees an error, but the form
  // keeps the bytes and can still be saved.
  if (services.fileCacher &&
      !services.fileCacher->saveToTempFolder(FileBytes(file.dataContents.begin(), file.dataContents.end()), file.fullName))
    errorAlert.accept(std::make_exception_ptr(TavrineError::genericFileCannotBeSavedError()));
}

void CreateTranslationKeyAdapter::didRequestToDownloadFile(const DroppedFileHandle& file) {
  if (!services.fileCacher) return;
  // If confinePath gives no path inside the temporary folder for this name, nothing is offered and
  // no error appears.
  if (auto path = platform::fs::confinePath(services.fileCacher->tempCacheDirectory(), file.fullName))
    didIndicateToDownloadFile.accept(path->string());
}

// Takes the file out of the form and then deletes its local copy. The indicator goes on at once,
// so each way out of the scheduled work has to hide it.
void CreateTranslationKeyAdapter::didRequestToRemoveFile(const std::string& localeId,
                                                         const std::optional<DroppedFileHandle>& file,
                                                         const std::optional<LocalizableContentViewModel>& content) {
  loadingIndicator.accept(LoadingMessage::delayedLoading);
  auto weak = std::weak_ptr<CreateTranslationKeyAdapter>(
      std::static_pointer_cast<CreateTranslationKeyAdapter>(shared_from_this()));
  // The arguments are references that may be gone when the work runs, so they are captured by
  // value.
  genericScheduler->schedule([weak, localeId, file, content] {
    auto self = weak.lock();
    if (!self) return;
    // The form holds only the base language's file, so for another locale the fields stay
    // untouched.
    if (localeId == self->currentProject().baseLanguage.localeId) {
      self->withFields([](Fields& f) {
        // Both have to go: validation looks at formDocumentInfo, and content left in the base
        // value would be passed on as a document to replace.
        f.formBaseValue = f.formBaseValue.withLocalizableContent(std::nullopt);
        f.formDocumentInfo.reset();
      });
      self->refreshSectionItems(CS::baseLocalizableAsset);
      self->validateForm();
    }
    // A dropped file is looked up by name in the temporary folder. The stored content's local
    // location is used only when no file is given.
    std::optional<std::filesystem::path> target;
    if (file && self->services.fileCacher)
      target = platform::fs::confinePath(self->services.fileCacher->tempCacheDirectory(), file->fullName);
    else if (!file && content && content->localUrl)
      target = std::filesystem::path(*content->localUrl);
    if (!target || !self->services.fileCacher) {
      self->loadingIndicator.accept(LoadingMessage::hide);
      return;
    }
    // The form has already changed by now, so a failed deletion is not reported and only hides the
    // indicator.
    self->services.fileCacher->deleteFile(*target)
        .observeOn(self->genericScheduler)
        .subscribe(
            [weak](bool) {
              if (auto a = weak.lock()) a->loadingIndicator.accept(LoadingMessage::hide);
            },
            [weak](const std::exception_ptr&) {
              if (auto a = weak.lock()) a->loadingIndicator.accept(LoadingMessage::hide);
            })
        .disposed(self->disposeBag);
  });
}

void CreateTranslationKeyAdapter::didRequestToAddAnother(EntityType type) {
  // Only custom attributes are added inside this form. Other types are passed on through the
  // relay.
  if (type != EntityType::customAttribute) {
    addAnotherEntityRelay.accept(type);
    return;
  }
  withFields([&](Fields& f) {
    CustomAttributesViewModel row;
    // The row starts without a name, so the random id is what didChangeCustomAttribute finds it
    // by.
    row.id = services.textUtils->randomDocumentId();
    f.formRequiredAttributes.push_back(row);
  });
  // The row count changes, and with the first row the column header appears too, so the whole view
  // is reloaded.
  reloadViewRelay.accept(true);
}

void CreateTranslationKeyAdapter::didChangeCustomAttribute(const CustomAttributesViewModel& row) {
  // Rows are matched by id, so renaming an attribute updates its row. A report for a row that no
  // longer exists changes nothing and starts no validation.
  const bool replaced = withFields([&](Fields& f) {
    for (auto& existing : f.formRequiredAttributes)
      if (existing.id == row.id) {
        existing = row;
        return true;
      }
    return false;
  });
  if (!replaced) return;
  validateForm();
  refreshSectionItems(CS::requiredAttributes);
}

void CreateTranslationKeyAdapter::didRequestRequiredAttributeTooltip() {
  showToolTipOnViewRelay.accept(localized("required_attribute_when_creating_key_tooltip_info"));
}

CreateTranslationKeyAdapter::~CreateTranslationKeyAdapter() = default;

}  // namespace tavrine
