#pragma once
// The import screen's logic: the files to import, each with its format,
// language and options, the chosen merge strategy and the validity of the
// form; the rows of the screen's list; and the run of the import through the
// master importer, cancellable until it starts writing. Nothing is written
// to the project before startImport.
//
// State lives on the generic scheduler (serial): every input relay is
// handled there, and each change publishes a new `snapshotRelay` for the
// screen. The screen calls the operations from the GUI thread; they hop to
// the generic scheduler. Create with std::make_shared, then bind().

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/modules/import/adapters/DroppedItemsReader.h"
#include "Tavrine/modules/import/adapters/ImportLanguageOffer.h"
#include "Tavrine/modules/import/adapters/ImportWriteGate.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/import/model/ImportFileConstruction.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/LangSelectionPayload.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/ui_kit/ValidForm.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

// The strategy's fixed option id, and its name and description keys.
std::string_view strategyId(KeyMergingStrategy strategy);
std::optional<KeyMergingStrategy> strategyOfId(std::string_view id);
IdentifiableOptionWithName strategyOption(KeyMergingStrategy strategy);
const std::vector<KeyMergingStrategy>& allStrategies();


// The request to choose a file's language.
struct ImportFileLangSelection {
  LanguageSelectionPurpose purpose = LanguageSelectionPurpose::fileImport;
  ImportFileViewModel requestingViewModel;
  std::unordered_set<KnownLanguage> alreadyClaimedLangs;
  bool shouldExcludeClaimedLangs = true;
};

struct ImportTitleRow {
  friend bool operator==(const ImportTitleRow&, const ImportTitleRow&) = default;
};
struct ImportCalloutRow {
  std::string callout;
  friend bool operator==(const ImportCalloutRow&, const ImportCalloutRow&) = default;
};
struct ImportDropAreaRow {
  std::string dragAndDropAreaText;
  std::string browseFilesText;
  bool shouldShowBrowseFileButton = true;
  friend bool operator==(const ImportDropAreaRow&, const ImportDropAreaRow&) = default;
};
using ImportRow = std::variant<ImportTitleRow, ImportCalloutRow, ImportFileViewModel, ImportReadError,
                               ImportDropAreaRow, HeaderWithTitleViewModel, SelectableOptionViewModel>;

struct ImportListSnapshot {
  std::vector<std::pair<ImportSection, std::vector<ImportRow>>> sections;
  bool animated = false;
  const std::vector<ImportRow>* rows(ImportSection section) const;
};

// Where a running import is: reading files (cancellable) or writing keys.
enum class ImportPhase { idle, reading, writing };

// What a finished import hands the results screen.
struct FinishedImport {
  std::vector<ImportFileViewModel> files;  // by import order
  std::vector<ImportReadError> unreadable;
  // What it wrote over of other members' work (ImportOutcome::overwritten):
  // a line each (overwrittenNotes), and how many texts and keys.
  std::vector<std::string> overwritten;
  size_t replacedTexts = 0, broughtBackKeys = 0;
  // Replacing the keys: the keys and the texts it deleted (ImportOutcome::deletedKeys).
  size_t deletedKeys = 0, deletedTexts = 0;
  // Its writes are kept here until the server, which could not be reached, is back.
  bool waitsForServer = false;
  // Its writes that wait for an answer in the held-changes window (ImportOutcome::askedWrites),
  // and, made offline, those the server asks about once back (ImportOutcome::askedLater).
  size_t askedWrites = 0;
  std::shared_ptr<const platform::rx::BehaviorRelay<size_t>> askedLater = nullptr;
};

// How the results name the members whose texts an import replaced, and when.
struct ImportNaming {
  // The names of these user ids ("" or missing when not known); `done` on any thread.
  std::function<void(std::vector<std::string> ids, std::function<void(std::map<std::string, std::string>)> done)> names;
  std::function<std::string(const platform::docdb::Timestamp&)> dateText;
};

// The lines an import's results say of what it wrote over of other members'
// work (ImportOutcome::overwritten), each text's writer named by `names`.
std::vector<std::string> overwrittenNotes(const KeysOverwritten& overwritten,
                                          const std::map<std::string, std::string>& names,
                                          const std::function<std::string(const platform::docdb::Timestamp&)>& dateText);

class ImportAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<ImportAdapter> {
 public:
  struct Services {
    std::shared_ptr<const FileTypeAnalyzer> fileTypeCalculator;
    std::shared_ptr<MasterFileImporter> masterFileImporter;
    std::shared_ptr<const FileLanguageAnalyzer> fileLanguageAnalyzer;
    std::shared_ptr<const FileVersionAnalyzer> fileVersionAnalyzer;
    std::shared_ptr<const LineEndingAnalyzer> lineEndingAnalyzer;
    std::shared_ptr<const DroppedItemsReader> droppedItemsReader;
    std::shared_ptr<ImportWriteGate> writeGate;
    // Asked before an import for the languages the files hold that the
    // project lacks; none leaves the offer out.
    std::shared_ptr<ImportLanguageOffer> languageOffer;
    ImportNaming naming;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr computationScheduler;  // reads dropped items
    // Without a resolver the import is open to whoever reaches the screen (tests).
    bool canUserEditEntity = true;
    // Whether the member may import into the project open now, asked again as
    // the memberships load and the project changes; until it answers the
    // import is closed.
    std::shared_ptr<const PermissionResolver> permissionResolver;
    std::function<platform::rx::Observable<ProjectViewModel>()> selectedProject;
    // The list's record provider; all rows are the adapter's own, so it reads none.
    std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> primaryDataProvider;
  };

  explicit ImportAdapter(Services services);

  const std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> primaryDataProvider;

  // Streams the screen follows.
  const platform::rx::PublishRelay<bool> didIndicateToBrowseForFile;
  const platform::rx::PublishRelay<ImportFileLangSelection> didRequestSelectLanguage;
  const platform::rx::PublishRelay<ImportFileViewModel> didRequestSelectFileType;
  const platform::rx::PublishRelay<ImportFileViewModel> displayImportOptionsRelay;
  const platform::rx::PublishRelay<FinishedImport> importProcessingFinished;
  const platform::rx::PublishSubject<std::vector<TranslationKeyViewModel>> keyStatisticsSubject;
  const platform::rx::BehaviorRelay<ValidForm> validFormRelay{ValidForm{}};
  const platform::rx::PublishRelay<LoadingMessage> loadingMessageRelay;
  const platform::rx::BehaviorRelay<ImportPhase> importPhaseRelay{ImportPhase::idle};
  const platform::rx::BehaviorRelay<ImportListSnapshot> snapshotRelay{ImportListSnapshot{}};
  // Picked files of no import type were left out (the screen says so once).
  const platform::rx::PublishRelay<int> refusedPicksRelay;
  // Before importing: the files hold texts in these languages, which the
  // project lacks; the screen asks whether to add them (answerLanguageOffer).
  const platform::rx::PublishRelay<std::vector<KnownLanguage>> didOfferToAddLanguages;

  // Streams the child screens and the rows feed.
  const platform::rx::PublishSubject<LangSelectionPayload> languageSelectionSubject;
  const platform::rx::PublishSubject<ImportFileViewModel> fileTypeSelectionSubject;
  const platform::rx::PublishSubject<ImportFileViewModel> importOptionsSelectionSubject;
  const platform::rx::PublishRelay<std::vector<DroppedFileHandle>> processDroppedFilesRelay;
  const platform::rx::PublishRelay<ImportFileViewModel> removeFileRelay;
  const platform::rx::PublishRelay<std::pair<IdentifiableOptionWithName, bool>> identifiableOptionRelay;

  void bind();

  // From the screen (GUI thread).
  void receiveDroppedItems(std::vector<DroppedItem> items);
  void receivePickedItems(std::vector<DroppedItem> items);
  void requestFileBrowsing() { didIndicateToBrowseForFile.accept(true); }
  void didRequestLanguageSelection(const ImportFileViewModel& file);
  void didRequestFileTypeSelection(const ImportFileViewModel& file) { didRequestSelectFileType.accept(file); }
  void didRequestToRemove(const ImportFileViewModel& file) { removeFileRelay.accept(file); }
  void didRequestImportOptions(const ImportFileViewModel& file);
  void didSelectOption(const IdentifiableOptionWithName& option) { identifiableOptionRelay.accept({option, true}); }
  void didTapInfo(const HeaderWithTitleViewModel& header);
  void startImport();
  enum class LanguageOfferAnswer { addAndImport, importWithout, cancel };
  void answerLanguageOffer(LanguageOfferAnswer answer);
  // Stops a reading import; false once it writes (it then runs to its end).
  void cancelImport();
  // From the import's request until it has ended (done, failed or stopped);
  // any thread.
  bool isImporting() const { return busy_.load(); }

  // State, read on the generic scheduler (tests read it after the scheduler ran).
  bool canUserEditEntity() const { return s_.canUserEditEntity; }
  const std::vector<ImportFileViewModel>& importFileList() const { return importFileList_; }
  const std::vector<ImportReadError>& unreadableFiles() const { return unreadable_; }
  KeyMergingStrategy formSelectedMergingStrategy() const { return strategy_; }
  std::vector<ImportRow> items(ImportSection section) const;

 private:
  void onGeneric(std::function<void(ImportAdapter&)> work);
  void addDroppedFiles(const std::vector<DroppedFileHandle>& files, const std::vector<std::string>& paths = {});
  void nameFiles();
  void addReading(const DroppedItemsReading& reading);
  void removeFile(const ImportFileViewModel& file);
  void applyLanguageSelection(const LangSelectionPayload& payload);
  int replaceFile(const ImportFileViewModel& file);
  void validateForm();
  void selectMergingStrategy(const IdentifiableOptionWithName& option);
  void runImport();
  void startReading(const std::vector<KnownLanguage>& addedLanguages);
  void finishImport(const ImportOutcome& outcome);
  void failImport(std::exception_ptr error);
  void resetAfterImport();
  void reload(bool animated);

  Services s_;
  std::vector<ImportFileViewModel> importFileList_;
  // Each listed file's name as read and its path ("" when unknown), by id.
  std::map<std::string, std::pair<std::string, std::string>> origins_;
  std::vector<ImportReadError> unreadable_;
  KeyMergingStrategy strategy_ = KeyMergingStrategy::mergeWithExistingKeys;
  bool importing_ = false;
  std::vector<KnownLanguage> offered_;  // the languages an unanswered offer names
  std::atomic<bool> busy_{false};
  platform::rx::Disposable importSubscription_;
};

}  // namespace tavrine
