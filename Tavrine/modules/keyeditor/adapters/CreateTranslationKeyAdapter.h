#pragma once
// The form that creates one translation key, from scratch or as a copy of an
// existing key: the name, the base value (a phrase, or a document in an asset
// project) and the project's required attributes. Saving checks the database
// for a key of that name, copies the screenshots and documents of a copied key
// and reports the new key as an EntityPayload; the subscriber writes it.
//
// Threads: as its form base. Loading and saving run on the network scheduler,
// the loaded base value is applied on the generic one; cell reports arrive on
// the main thread. The form fields sit behind one lock. Create with make_shared.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/modules/keyeditor/KeyEditorDelegates.h"
#include "Tavrine/translations/keys/KeyAndEditedTranslation.h"
#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/SingularValueReduction.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishSubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class FileCacher;
class KeyForeignRecordStreams;
class LocalizableContentCreator;
class MergeEmptyTranslations;
class TextUtils;
class TranslationValueHighlighter;
class UrlPathEncoder;

inline std::optional<CreateKeySection> createKeySectionFromRaw(int raw) {
  if (raw < 0 || raw > 8) return std::nullopt;
  return static_cast<CreateKeySection>(raw);
}

// Where a copied key's files and a name's stored record come from.
class KeyCopySources {
 public:
  virtual ~KeyCopySources() = default;
  // The stored record of that id, none when there is none.
  virtual platform::rx::Single<std::optional<TranslationKeyDbModel>> existingKey(const std::string& projectId,
                                                                                const std::string& keyId) = 0;
  virtual platform::rx::Single<std::vector<ScreenshotViewModel>> screenshots(const std::string& projectId,
                                                                            const std::string& keyId) = 0;
  // The bytes stored under the path; fails for a blank path.
  virtual platform::rx::Single<std::string> download(const std::string& relativePath) = 0;
};

struct CreateKeyServices {
  std::shared_ptr<KeyCopySources> copySources;
  std::shared_ptr<const TranslationValueHighlighter> translationValueHighlighter;
  std::shared_ptr<const MergeEmptyTranslations> mergeEmptyTranslations;
  std::shared_ptr<KeyForeignRecordStreams> recordStreams;  // the glossary terms
  std::shared_ptr<const TranslationKeyVerifier> translationKeyVerifier;
  std::shared_ptr<const CustomAttributeConverter> customAttributeConverter;
  std::shared_ptr<const LocalizableContentCreator> localizableContentCreator;
  std::shared_ptr<FileCacher> fileCacher;
  std::shared_ptr<const UrlPathEncoder> urlPathEncoder;
  std::shared_ptr<const TextUtils> textUtils;
};

class CreateTranslationKeyAdapter : public BaseCreateEntityAdapter<TranslationKeyViewModel, CreateKeySection>,
                                    public EntityNameDelegate,
                                    public HeaderInfoDelegate,
                                    public TranslationValueChangedDelegate,
                                    public TranslationStatusChangedDelegate,
                                    public LocalizableContentReceivingDelegate,
                                    public CustomAttributesDelegate {
 public:
  using Base = BaseCreateEntityAdapter<TranslationKeyViewModel, CreateKeySection>;
  using Section = CreateKeySection;

  CreateTranslationKeyAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                              std::shared_ptr<PermissionResolver> permissionResolver,
                              std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                              std::shared_ptr<EntityIdGenerator> entityIdGenerator, CreateKeyServices services);
  ~CreateTranslationKeyAdapter() override;

  const CreateKeyServices services;

  const platform::rx::PublishRelay<std::pair<std::vector<std::string>, std::string>> didIndicateToBrowseForFile;
  const platform::rx::PublishRelay<std::string> didIndicateToDownloadFile;
  const platform::rx::PublishRelay<EntityType> addAnotherEntityRelay;
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishRelay<bool> requestNewLayout;
  const platform::rx::PublishRelay<TranslationValueViewModel> didIndicateToChangeTranslationStatus;
  const platform::rx::PublishRelay<std::pair<IndexPath, TranslationValueViewModel>> updateTranslationCell;
  const platform::rx::PublishRelay<ProjectViewModel> activeProjectRelay;
  const platform::rx::PublishRelay<KeyAndEditedTranslation> translationChangedRelay;

  struct Fields {
    TranslationKeyIdViewModel formTranslationKeyName{"", true, ProjectKeyType::editableText};
    TranslationValueViewModel formBaseValue = TranslationValueViewModel::blank();
    UiState formBaseState{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true};
    std::string formKeyCreationError;
    std::optional<DroppedFileHandle> formDocumentInfo;
    std::set<std::string> formExistingKeys;
    bool isInitialLoad = true;
    std::vector<CustomAttributesViewModel> formRequiredAttributes;
  };
  Fields fields() const;

  // The opener's set-up: the key to copy (or none), the ids it lists, the key type.
  void prepareForm(const std::optional<TranslationKeyViewModel>& keyToCopy, std::set<std::string> existingKeys,
                   ProjectKeyType keyType);
  std::optional<LocalizableContentViewModel> attachedDocumentContent() const;
  TranslationKeyViewModel buildKey(bool isDeleted) const;

  EntityType entityType() const override { return EntityType::translationKey; }
  std::optional<IndexPath> saveRowIndexPath() const override;
  std::vector<AnyHashable> items(Section section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void bindForm() override;
  void validateForm() override;
  void saveEntity() override;

  // EntityNameDelegate
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  // HeaderInfoDelegate
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override;
  void didTapOnSectionButton(int) override {}
  // TranslationValueChangedDelegate
  void didChangeTranslation(const std::string& keyId, const TranslationValueViewModel& value, const UiState& state,
                            const std::optional<std::string>& newText, bool needsLayout) override;
  void didTapTermLink(const std::string&, const TranslationValueViewModel&, const UiState&, const std::string&,
                      ViewRect) override {}
  void didRequestToCompleteTaskJob(const std::string&, const TranslationValueViewModel&, const UiState&,
                                   const std::string&) override {}
  void didTapLockedTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                               const UiState& state) override;
  void didBeginEditingTranslation(const std::string&, const TranslationValueViewModel&, const UiState&) override {}
  void didFinishEditingTranslation(const std::string&, const TranslationValueViewModel&, const UiState&) override {}
  // TranslationStatusChangedDelegate
  void didRequestToChangeTranslationStatus(const std::string& keyId, const TranslationValueViewModel& value) override;
  // LocalizableContentReceivingDelegate
  void didRequestToBrowseForFile(const std::string& localeId) override;
  void didReceiveFile(const DroppedFileHandle& file, const std::string& localeId, bool reload) override;
  void didRequestToDownloadFile(const DroppedFileHandle& file) override;
  void didRequestToOpenFile(const LocalizableContentViewModel&) override {}
  void didRequestToRemoveFile(const std::string& localeId, const std::optional<DroppedFileHandle>& file,
                              const std::optional<LocalizableContentViewModel>& content) override;
  void didRequestToBrowseForImage();
  // The add rows: another attribute row, or another create form.
  void didRequestToAddAnother(EntityType type);
  // CustomAttributesDelegate
  void didChangeCustomAttribute(const CustomAttributesViewModel& row) override;
  void didRequestToRemoveCustomAttribute(const CustomAttributesViewModel&) override {}
  void didRequestRequiredAttributeTooltip() override;

 private:
  template <typename F>
  auto withFields(F f) const {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  template <typename F>
  auto withFields(F f) {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  void loadBaseValue();
  platform::rx::Single<TranslationKeyViewModel> withCopiedFiles(TranslationKeyViewModel key);

  mutable platform::Mutex fieldsMutex_;
  Fields fields_ GUARDED_BY(fieldsMutex_);
  // Name, base value and load each validate from their own thread; one at a time, so an
  // older reading can't clear the error a newer one set. Recursive (a holder calls back
  // into itself): clang 14's lock analysis cannot express one, so this stays unchecked.
  std::recursive_mutex validationMutex_;
};

}  // namespace tavrine
