#pragma once
// The import's wiring, one for the factory (DIFactory::imports()): the import
// screen with its results, file-type and options sheets, and the importers
// behind them (ImportScreenBuilders.cpp). Every call builds new objects over
// the inputs the factory fills once (DIFactory::importInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Scheduler.h"

namespace platform::docdb {
class Database;
}

namespace tavrine {

class DummyProvider;
class ExternalLinkOpener;
class LanguageProvider;
class LanguageSelectionViewController;
class ProjectProvider;
class TranslationKeyProvider;
class UserSettingsProvider;
class FileLanguageAnalyzer;
class FileTypeSelectionViewController;
class ImportAdapter;
class ImportOptionsAdapter;
class ImportOptionsViewController;
class ImportResultsAdapter;
class ImportResultsViewController;
class ImportViewController;
class ImportWriteGate;
class MasterFileImporter;
class PermissionResolver;

// Everything the import's screens and importers are built over.
struct ImportInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  platform::rx::SchedulerPtr computationScheduler;
  const LanguageProvider* languages = nullptr;
  // The project and user an import goes to.
  std::shared_ptr<UserSettingsProvider> listSettings;
  // Who may import into the project; none leaves the import open (tests).
  std::shared_ptr<const PermissionResolver> permissionResolver;
  // The imported keys' store, and the project that takes the file's new languages.
  OnFirstRead<TranslationKeyProvider> keys;
  OnFirstRead<ProjectProvider> projects;
  std::function<std::shared_ptr<ExternalLinkOpener>()> makeExternalLinkOpener;
  // The import list's own placeholder provider.
  std::function<std::shared_ptr<DummyProvider>()> makeDummyProvider;
  // The picker of a file's language, which holds the factory weakly.
  std::function<std::shared_ptr<LanguageSelectionViewController>()> languagePicker;
  // Where the names of the members whose texts an import replaced are read.
  std::shared_ptr<platform::docdb::Database> database;
};

class ImportWiring final : public HeldWiring<ImportWiring> {
 public:
  explicit ImportWiring(ImportInputs inputs);

  std::shared_ptr<ImportViewController> makeImportViewController() const;
  std::shared_ptr<ImportAdapter> makeImportAdapter() const;
  std::shared_ptr<ImportResultsViewController> makeImportResultsViewController() const;
  std::shared_ptr<ImportResultsAdapter> makeImportResultsAdapter() const;
  std::shared_ptr<FileTypeSelectionViewController> makeFileTypeSelectionViewController() const;
  std::shared_ptr<ImportOptionsViewController> makeImportOptionsViewController() const;
  std::shared_ptr<ImportOptionsAdapter> makeImportOptionsAdapter() const;
  // Its format importers are new; its writes wait for the gate when one is given.
  std::shared_ptr<MasterFileImporter> makeMasterFileImporter(std::shared_ptr<ImportWriteGate> gate = nullptr) const;
  std::shared_ptr<FileLanguageAnalyzer> makeFileLanguageAnalyzer() const;

 private:
  const ImportInputs in_;
};

}  // namespace tavrine
