#pragma once
// The logic behind the key editor's form for one translation key. It keeps the
// key as separate form fields, shows them as the 31 sections of one collection
// view, reacts to the cells' reports and to the key it is asked to show, and
// reports the edited key as an EntityPayload whenever it differs from the key
// as last loaded or reported. It never writes to the database itself.
//
// Threads: the form state and the index-path map belong to the serial generic
// scheduler, where the bindings do their work. Calls from the screen's thread
// (cell reports, the check at dismissal) take the same recursive lock, so they
// never interleave with it; readers get copies. Create with std::make_shared:
// every closure holds the adapter weakly.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"
#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/notifications/RealtimeNotification.h"
#include "platform/docdb/Timestamp.h"
#include "Tavrine/modules/keyeditor/KeyEditorDelegates.h"
#include "Tavrine/modules/keyeditor/KeyEditorRows.h"
#include "Tavrine/modules/keyeditor/KeyEditorServices.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationSection.h"
#include "Tavrine/translations/keys/KeyAndEditedTranslation.h"
#include "Tavrine/translations/keys/SingularValueReduction.h"
#include "Tavrine/translations/keytext/KeyFormFields.h"
#include "Tavrine/translations/keytext/LastSelectedKey.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/translations/keys/TranslationProvidedBy.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/DoNotWarnMeAlertPayload.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/UpdateKeyPage.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

class AttributedTextComparer;
class CustomAttributeConverter;
class EntityIdGenerator;
class FileCacher;
class FunctionalKeyComparer;
class KeyForeignRecordStreams;
class LocalizableContentCreator;
class MergeEmptyTranslations;
class PendingTaskDetector;
class PermissionResolver;
class SingleKeyTranslateService;
class SingularPluralSwitcher;
class TavrineLogger;
class TextCapitalizer;
class TextHighlighter;
class Translatability;
class TranslationStateGenerator;
class TranslationValueHighlighter;

// What a row of the form is drawn with besides its item: the adapter's decisions
// for it, read in one go, so that the screen only draws what it is given.
struct UpdateKeyRowState {
  std::string keyId;  // the key a value row reports for
  bool isPlural = false;
  // The key's interaction status (the asset rows).
  UserInteractionStatus keyStatus = UserInteractionStatus::insufficientPermissions;
  // The row state of a record card: a tag's follows the right to tags and the
  // organisation's tag colours, every other card the key's.
  UiState cardState;
};

class UpdateTranslationKeyAdapter : public BaseNonSpecializedAdapter,
                                    public EntityTransactionDelegate,
                                    public HeaderInfoDelegate,
                                    public EntityInteractionDelegate2,
                                    public EntityNameDelegate,
                                    public UpdateKeyPageDelegate,
                                    public CopyToClipboardDelegate,
                                    public CustomAttributesDelegate,
                                    public IdentifiableOptionWithNameDelegate,
                                    public LocalizableContentReceivingDelegate,
                                    public TranslationValueChangedDelegate,
                                    public TranslationDescriptionChangedDelegate,
                                    public TranslationStatusChangedDelegate,
                                    public CharacterLimitDelegate,
                                    public PluralSettingDelegate,
                                    public AutoTranslateDelegate,
                                    public std::enable_shared_from_this<UpdateTranslationKeyAdapter> {
 public:
  using IndexPath = platform::ui::IndexPath;
  using AnyHashable = platform::ui::AnyHashable;
  using Section = UpdateTranslationSection;
  using StateMap = std::map<std::string, UiState>;

  // The collaborators the factory hands in; held for the adapter's life.
  struct Services {
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr computationScheduler;
    std::shared_ptr<UserSettingsProvider> userSettingsProvider;
    std::shared_ptr<KeyEditorPreferences> preferences;
    std::shared_ptr<PermissionResolver> permissionResolver;
    std::shared_ptr<EntityIdGenerator> entityIdGenerator;
    std::shared_ptr<KeyForeignRecordStreams> recordStreams;  // terms and statuses
    std::shared_ptr<KeyEditorTasks> tasks;
    std::shared_ptr<const SingularPluralSwitcher> singularPluralSwitcher;
    std::shared_ptr<const MergeEmptyTranslations> mergeEmptyTranslations;
    std::shared_ptr<const TranslationValueHighlighter> translationValueHighlighter;
    std::shared_ptr<const PendingTaskDetector> pendingTaskDetector;
    std::shared_ptr<const FunctionalKeyComparer> keyComparer;
    std::shared_ptr<const Translatability> translatability;
    std::shared_ptr<const TextCapitalizer> textCapitalizer;
    std::shared_ptr<const TextHighlighter> textHighlighter;
    std::shared_ptr<const RealtimeNotification> realtimeNotification;
    std::shared_ptr<const TranslationStateGenerator> translationStateGenerator;
    std::shared_ptr<const CustomAttributeConverter> customAttributeConverter;
    std::shared_ptr<const AttributedTextComparer> attributedTextComparer;
    std::shared_ptr<const LocalizableContentCreator> localizableContentCreator;
    std::shared_ptr<FileCacher> fileCacher;
    std::shared_ptr<TavrineLogger> tavrineLogger;
    std::shared_ptr<SingleKeyTranslateService> googleTranslateService;
    std::weak_ptr<SingleKeyTranslateService> deeplTranslateService;
    std::shared_ptr<SingleKeyTranslateService> chatGptTranslateService;
    // The name of a member by user id, read in the background ("" when not
    // known; `done` on any thread), and a time as the user reads it: who
    // saved a colleague's text offered beside a value, and when.
    std::function<void(std::string userId, std::function<void(std::string)> done)> memberName;
    std::function<std::string(const platform::docdb::Timestamp&)> dateText;
    // Files read from a dropped or picked URL larger than this are refused.
    std::size_t maxAssetFileBytes = 200u * 1024u * 1024u;
  };

  explicit UpdateTranslationKeyAdapter(Services services);
  UpdateTranslationKeyAdapter(const UpdateTranslationKeyAdapter&) = delete;
  UpdateTranslationKeyAdapter& operator=(const UpdateTranslationKeyAdapter&) = delete;
  ~UpdateTranslationKeyAdapter() override;

  const Services services;

  // ---- relays (created empty; the screen subscribes to the outward ones)
  const platform::rx::PublishRelay<std::pair<std::vector<std::string>, std::string>> didIndicateToBrowseForFile;
  const platform::rx::PublishRelay<std::string> didIndicateToDownloadFile;  // a file path
  const platform::rx::PublishRelay<LocalizableContentViewModel> didIndicateToOpenFile;
  const platform::rx::BehaviorRelay<bool> validFormRelay{false};
  const platform::rx::PublishRelay<LoadingMessage> loadingRelay;
  const platform::rx::PublishRelay<EntityType> addAnotherEntityRelay;
  const platform::rx::PublishSubject<EntityPayload> entitySelectionSubject;
  const platform::rx::PublishRelay<EntityPayload> didIndicateToDeleteKey;
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishRelay<bool> scrollToTopRelay;
  // A term's description, at the link the user clicked.
  const platform::rx::PublishRelay<std::pair<std::string, ViewRect>> displayDescriptionRelay;
  const platform::rx::PublishRelay<DoNotWarnMeAlertPayload> doNotWarnMeAlert;
  const platform::rx::PublishRelay<std::string> snackbarMessage;
  const platform::rx::PublishRelay<std::string> pasteboardText;  // the screen puts it on the clipboard
  const platform::rx::PublishRelay<bool> requestNewLayout;
  const platform::rx::PublishRelay<bool> needsNewLayout;
  // The id of the custom attribute just added, once the form shows its row: its
  // name field takes the focus (the screen's work, on the GUI thread).
  const platform::rx::PublishRelay<std::string> focusCustomAttributeRelay;
  // The status list for a value, at the mark the user clicked.
  const platform::rx::PublishRelay<TranslationValueViewModel> didIndicateToChangeTranslationStatus;
  const platform::rx::PublishRelay<std::pair<IndexPath, TranslationValueViewModel>> updateTranslationCell;
  const platform::rx::PublishRelay<CellSelection> cellSelectionSubject;
  const platform::rx::PublishSubject<bool> autoSaveKeyRelay;
  const platform::rx::PublishRelay<TranslationNotificationUpdatePath> notificationUpdateRelay;
  // A tooltip's text, at the button the user clicked.
  const platform::rx::PublishRelay<std::string> showToolTipOnViewRelay;
  const platform::rx::PublishRelay<TaskJobViewModel> completeTaskJobRelay;
  const platform::rx::PublishRelay<std::pair<Section, bool>> reloadSectionRelay;
  const platform::rx::PublishRelay<std::pair<std::vector<Section>, bool>> reloadSectionsRelay;
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::ReplaySubject<LastSelectedKey> replayableDataRegisterRelay{1};
  const platform::rx::PublishRelay<MachineTranslationProvider> machineTranslationRequestRelay;
  const platform::rx::PublishRelay<KeyAndEditedTranslation> didBeginEditingTranslationRelay;
  const platform::rx::PublishRelay<KeyAndEditedTranslation> didChangeTranslationRelay;
  const platform::rx::PublishRelay<KeyAndEditedTranslation> didFinishEditingTranslationRelay;
  const platform::rx::PublishRelay<bool> reevaluateKeyLockStatusRelay;
  const platform::rx::PublishRelay<std::int64_t> reevaluateTranslationNotificationsAfterCharLimitChangeRelay;
  const platform::rx::PublishRelay<UserInteractionStatus> keyInteractionStatusRelay;
  // Newer stored versions of the open key, as other members' changes bring them (followStoredVersion).
  const platform::rx::PublishRelay<TranslationKeyViewModel> storedVersionRelay;
  // The open key as the store holds it again after a save of it was refused (undoRefusedSave).
  const platform::rx::PublishRelay<TranslationKeyViewModel> refusedSaveUndoneRelay;

  // ---- bindings and change emission

  // Subscribes the adapter to its relays and to the application's context; the
  // screen calls it once. Every subscription ends in disposeBag.
  void configureBindings();
  // Reports the edited key when it differs from the baseline, with the baseline as the payload's
  // second record; true when it did. A value with a colleague's text offered beside it is left
  // out until the user chooses, unless the form is left (`leaving`, `letHeldGo`): then it goes
  // made over the text the user had, and the database asks which to keep.
  bool emitChangesIfModified(bool leaving, bool letHeldGo = false);
  // A newer stored version of the open key arrived while the form holds edits: the form becomes that
  // version with the edits on top, reported at once. False (nothing done) in every other case.
  bool rebaseEditsOnto(const LastSelectedKey& selected);
  // A newer stored version of the open key (another member's change) as it arrives: the form shows
  // it with the user's edits on top, except for the value under the cursor, which keeps what the
  // user has in it; the colleague's differing text of it is offered beside it (colleagueChange).
  // False (nothing done) when it is not the open key or holds nothing new.
  bool followStoredVersion(const TranslationKeyViewModel& newer);
  // A save of the open key was refused and the store holds `stored` again: what was reported
  // leaves the form, the value under the cursor too, and is not reported again; only what was
  // typed since the last report stays, for the next check to report against `stored`. False
  // when it is not the open key.
  bool undoRefusedSave(const TranslationKeyViewModel& stored);
  // What the user typed in the open key's values that differs from the key as the store last
  // gave it to the form, with the texts of its refused saves: kept to copy when the editor has
  // to close under the user (their access to the project ended). In the form's order.
  struct TypedValue {
    std::string keyName;
    std::string language;  // its name, as the form shows it
    std::string text;
  };
  std::vector<TypedValue> typedSinceLoaded() const;
  // The host could not save `reported`: while it is still the last reported version, the baseline
  // goes back to the one it was reported against, so the edits stay in the form and are reported
  // again at the next check.
  void didFailToSave(const TranslationKeyViewModel& reported);

  // ---- the form

  void resetForm();
  void populateForm(const std::optional<TranslationKeyViewModel>& key, bool scrollToTop);
  void reevaluateTranslatability();
  void setStatuses(const std::vector<StatusViewModel>& statuses);
  void validateForm();
  TranslationKeyViewModel buildKey(bool isDeleted) const;
  std::string basePhraseText() const;
  TranslationAndItsState translationAndItsState(const TranslationValueViewModel& value) const;
  std::vector<TranslationAndItsState> translationsAndTheirState(const std::vector<TranslationValueViewModel>& values) const;

  // ---- sections, snapshots and cells

  std::vector<AnyHashable> items(Section section) const;
  void setDataSource(std::shared_ptr<platform::ui::DiffableDataSource> source);
  void applySnapshot(bool animated);
  void reloadSections(const std::vector<Section>& sections, bool animated);
  void reloadItem(IndexPath path, bool animated);
  void scheduleIndexPathMappingUpdate(Section section);
  // Only off the main thread: calling it there is a programming error.
  void updateIndexPathMapping(Section section);
  std::map<IndexPath, AnyHashable> indexPathToDataMapper() const;
  std::string reuseIdentifier(IndexPath path) const;
  // The same for the row the view draws there, which may be of an earlier snapshot.
  std::string reuseIdentifier(IndexPath path, const AnyHashable& dataSourceItem) const;
  // Whether a value's row is the first of its language's rows of the same variant
  // (a substitution's forms), the one that carries their caption, given the row above it.
  static bool valueRowLeadsItsVariant(const TranslationValueViewModel& value, const std::optional<AnyHashable>& rowAbove);
  // The item the cell at `path` shows: the map's where it is a newer version of the
  // drawn row, else the data source's.
  AnyHashable cellItem(IndexPath path, const AnyHashable& dataSourceItem) const;
  // What the row showing `item` is drawn with. Reading it changes nothing.
  UpdateKeyRowState rowState(const AnyHashable& item) const;
  // The value id of every asset row that has a drop target of its own: each asset
  // row a snapshot holds gets one as the snapshot is built, and keeps it across reloads.
  std::set<std::string> dropTargetIds() const;

  // ---- edits that other Parts of the editor use

  static std::optional<std::size_t> replaceValueWithSameId(const TranslationValueViewModel& value,
                                                           std::vector<TranslationValueViewModel>& values);
  std::vector<TranslationValueViewModel> rehighlightValues(const std::vector<TranslationValueViewModel>& values) const;
  std::vector<StatefulCapitalizationOption> capitalizationOptionRows(const std::vector<CapitalizationOption>& options) const;
  // Custom attribute rows as stored pairs: blank names left out, blank values kept
  // as "" unless the attribute is required.
  static std::vector<std::pair<std::string, std::string>> customAttributePairs(
      const std::vector<CustomAttributesViewModel>& rows, const std::set<std::string>& requiredNames);
  void switchPlural(bool isOn);
  void refreshCharacterLimit(const std::string& keyId, std::int64_t limit);
  void applyMachineTranslation(const MachineTranslationResponse& response, TranslationProvidedBy providedBy,
                               MachineTranslationProvider provider);
  void failMachineTranslation(const std::exception_ptr& error);
  void requestMachineTranslation(MachineTranslationProvider provider);
  void didSelectEntities(const std::vector<AnyHashable>& data, EntityType type,
                         const std::optional<AnyHashable>& requester);
  void receiveLocalizableFile(const DroppedFileHandle& file, const std::string& localeId, bool reload);
  // Reads a picked or dropped file into a handle; throws TavrineError.
  DroppedFileHandle fileHandle(const std::string& filePath) const;

  // ---- copies of the state for screens and tests

  KeyFormFields formFields() const;
  StateMap formBaseTranslationStates() const;
  StateMap formAddtnlTranslationStates() const;
  std::vector<TermViewModel> formSavedTerms() const;
  std::vector<StatusViewModel> formStatuses() const;
  std::optional<TranslationKeyViewModel> keyBeforeModifications() const;
  std::optional<TranslationValueViewModel> activeTranslation() const;
  ProjectViewModel projectSettings() const;
  UserViewModel signedInUser() const;
  UpdateKeyPage formKeySegment() const;
  MachineTranslationProvider formSelectedMachineTranslationProvider() const;
  UserInteractionStatus keyInteractionStatus() const;
  UserInteractionStatus tagInteractionStatus() const;
  UserInteractionStatus statusInteractionStatus() const;
  UserInteractionStatus keyLockedStatus() const;
  // Set by the screen: whether the key has screenshots (then a change check follows).
  void setFormHasScreenshots(bool hasScreenshots);
  // For hosts and tests that set the context without the bindings.
  void setContext(const ProjectViewModel& project, const OrganizationViewModel& org, const UserViewModel& user);
  void setInteractionStatuses(UserInteractionStatus key, UserInteractionStatus tag, UserInteractionStatus status);

  // ---- cell delegates (main thread)

  // EntityTransactionDelegate
  void didRequestToDelete() override;
  void didRequestToCreateOrUpdate() override;
  // HeaderInfoDelegate
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) override;
  void didTapOnSectionButton(int) override {}
  // The add rows (the screen's add-another cell delegate forwards here).
  void didRequestToAddAnother(EntityType type);
  // EntityInteractionDelegate2
  void didRequestToDeleteEntity(const AnyHashable& entity, EntityType type) override;
  // The key's cards ask to remove their record from the key.
  void didRequestToRemoveEntity(const AnyHashable& entity, EntityType type) override { removeEntity(entity, type); }
  // EntityNameDelegate
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didRequestAdditionalInfo(TextFieldPurpose purpose) override;
  // UpdateKeyPageDelegate
  void didSelectPage(UpdateKeyPage page) override;
  // CopyToClipboardDelegate
  void copyToClipboard(const std::string& text) override;
  // CustomAttributesDelegate
  void didChangeCustomAttribute(const CustomAttributesViewModel& row) override;
  void didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& row) override;
  void didRequestRequiredAttributeTooltip() override;
  // IdentifiableOptionWithNameDelegate: the capitalisation radio rows.
  void didSelectOption(const IdentifiableOptionWithName& option) override;
  void chooseCapitalizationOption(CapitalizationOption option);
  // LocalizableContentReceivingDelegate
  void didRequestToBrowseForFile(const std::string& localeId) override;
  void didReceiveFile(const DroppedFileHandle& file, const std::string& localeId, bool reload) override;
  void didRequestToDownloadFile(const DroppedFileHandle& file) override;
  void didRequestToOpenFile(const LocalizableContentViewModel& content) override;
  void didRequestToRemoveFile(const std::string& localeId, const std::optional<DroppedFileHandle>& file,
                              const std::optional<LocalizableContentViewModel>& content) override;
  // TranslationValueChangedDelegate
  void didChangeTranslation(const std::string& keyId, const TranslationValueViewModel& value, const UiState& state,
                            const std::optional<std::string>& newText, bool needsLayout) override;
  void didTapTermLink(const std::string& keyId, const TranslationValueViewModel& value, const UiState& state,
                      const std::string& termId, ViewRect rect) override;
  void didRequestToCompleteTaskJob(const std::string& keyId, const TranslationValueViewModel& value,
                                   const UiState& state, const std::string& currentText) override;
  void didTapLockedTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                               const UiState& state) override;
  void didBeginEditingTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                  const UiState& state) override;
  void didFinishEditingTranslation(const std::string& keyId, const TranslationValueViewModel& value,
                                   const UiState& state) override;
  std::optional<ColleagueChange> colleagueChange(const std::string& keyId, const std::string& valueId) const override;
  void resolveColleagueChange(const std::string& keyId, const std::string& valueId, bool take) override;
  // TranslationDescriptionChangedDelegate
  void didChangeDescription(const TranslationDescriptionViewModel& viewModel, const std::string& newText,
                            bool needsLayout) override;
  void didFinishEditingDescription(const TranslationDescriptionViewModel& viewModel) override;
  // TranslationStatusChangedDelegate
  void didRequestToChangeTranslationStatus(const std::string& keyId, const TranslationValueViewModel& value) override;
  // CharacterLimitDelegate and PluralSettingDelegate
  void didChangeCharacterLimit(const std::string& text) override;
  void didChangeAbbreviation(bool canAbbreviate) override;
  void didClickWhileBlocked(UserInteractionStatus status) override;
  void didChangePluralSetting(bool isOn) override;
  // AutoTranslateDelegate
  void didSelectMachineTranslationProvider(MachineTranslationProvider provider) override;
  void didClickOnTranslate() override;
  void didClickOnAutoTranslateInfo() override;
  // The status picker's answer for a value.
  void didSelectStatus(const TranslationValueViewModel& value, const std::optional<StatusViewModel>& status);

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // Bookkeeping the bindings keep besides the rebuildable form.
  struct State {
    KeyFormFields form;
    StateMap baseStates;
    StateMap addtnlStates;
    std::vector<TermViewModel> savedTerms;
    std::vector<StatusViewModel> statuses;
    UiState statusUiState;
    bool canAbbreviate = false;
    FooterViewModel translatabilityExplanation;
    MachineTranslationProvider selectedProvider = MachineTranslationProvider::google;
    UpdateKeyPage keySegment = UpdateKeyPage::basics;
    OrganizationViewModel currentOrg;
    UserViewModel signedInUser;
    std::optional<TranslationKeyViewModel> keyBeforeModifications;
    std::optional<TranslationKeyViewModel> baselineOfLastReport;
    std::optional<TranslationValueViewModel> activeTranslation;
    std::shared_ptr<platform::ui::DiffableDataSource> dataSource;
    std::map<IndexPath, AnyHashable> indexPathToDataMapper;
    std::set<std::string> dropTargets;
    UserInteractionStatus keyInteractionStatus = UserInteractionStatus::insufficientPermissions;
    UserInteractionStatus tagInteractionStatus = UserInteractionStatus::insufficientPermissions;
    UserInteractionStatus statusInteractionStatus = UserInteractionStatus::insufficientPermissions;
    UserInteractionStatus keyLockedStatus = UserInteractionStatus::notAllowed;
    std::optional<KeyAndEditedTranslation> lastKeystroke;
    // Other members' texts of values the user was in when they arrived, by value id.
    std::map<std::string, TranslationValueViewModel> colleagueChanges;
    // The names of the members who made them, by user id, once read.
    std::map<std::string, std::string> colleagueNames;
    // A custom attribute row just added: its field takes the focus once it is shown.
    std::optional<std::string> attributeToFocus;
    // The key as the store last gave it to the form, and the texts of the open key's saves
    // the server refused, by value id.
    std::optional<TranslationKeyViewModel> storedVersion;
    std::map<std::string, std::string> refusedTexts;
    // Texts typed in values of the open key the form no longer shows (their language
    // taken from the user, the key no longer readable), by value id: still the user's.
    std::map<std::string, TypedValue> droppedTexts;
  };
  // The value's row drawn again (its cell asks for what is offered beside it).
  void reconfigureValueRow(const std::string& valueId);
  // `stored` is what the store holds of the key in the form now; another key forgets what was refused.
  void noteStoredVersion(const TranslationKeyViewModel& stored);

  // Form steps; the caller holds the lock.
  UiState fallbackState(const TranslationValueViewModel& value) const;
  UiState freshAdditionalState(const TranslationValueViewModel& value, const std::set<std::string>& translatable,
                               const std::optional<UiState>& previous) const;
  std::set<std::string> translatableLocaleIds(const std::vector<FeatureViewModel>& features) const;
  NotificationContext notificationContext(const std::string& keyId, bool editing) const;
  UserInteractionStatus effectiveSettingsStatus() const;
  HeaderWithTitleViewModel header(const char* title, const char* info, bool separator) const;
  void recordItems(Section section, const std::vector<AnyHashable>& list);
  void recordItem(IndexPath path, const AnyHashable& item);
  void resolveInteractionStatuses();
  void prepareDropTargets();
  void logOutOfSync(const char* context) const;
  void log(const char* message) const;

  // Editing hooks, run on the generic scheduler.
  void beginEditing(const KeyAndEditedTranslation& edit);
  void processAfterEachKeyStroke(const KeyAndEditedTranslation& edit);
  void finishEditing(const KeyAndEditedTranslation& finished);
  void processAfterUserFinishedEditingTranslation(const KeyAndEditedTranslation& finished);
  void refreshTranslationNotification(const std::string& keyId, const TranslationValueViewModel& value,
                                      const UiState& state, bool editing);
  void refreshAllNotifications();
  void warnAboutUnsupportedLanguages(MachineTranslationProvider provider, const MachineTranslationResponse& response);
  void removeEntity(const AnyHashable& entity, EntityType type);
  // Runs `work` on the generic scheduler while the adapter lives.
  void onGeneric(std::function<void(UpdateTranslationKeyAdapter&)> work);

  // Recursive (a holder calls back into itself): clang 14's lock analysis cannot
  // express one, so what it guards stays unchecked.
  mutable std::recursive_mutex mutex_;
  State state_;
};

}  // namespace tavrine
