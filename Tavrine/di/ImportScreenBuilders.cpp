// The import screens, their adapters and the importers behind them: every
// call builds new objects over the factory's long-lived members.

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/modules/import/adapters/UserSettingsImportSession.h"
#include "Tavrine/projects/providers/ProjectProvider.h"
#include "Tavrine/modules/import/screens/FileContentType.h"
#include "Tavrine/modules/import/screens/FileTypeSelectionViewController.h"
#include "Tavrine/modules/import/screens/ImportOptionsViewController.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "platform/rx/MainScheduler.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens importScreensCatalogued{
    {"import", &ImportViewController::staticMetaObject},
    {"import-results", &ImportResultsViewController::staticMetaObject},
    {"import-file-type", &FileTypeSelectionViewController::staticMetaObject},
    {"import-options", &ImportOptionsViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<FileLanguageAnalyzer> DIFactory::makeFileLanguageAnalyzer() const {
  return std::make_shared<FileLanguageAnalyzerImpl>(languageProvider, std::make_shared<FileVersionAnalyzerImpl>());
}

std::shared_ptr<MasterFileImporter> DIFactory::makeMasterFileImporter(std::shared_ptr<ImportWriteGate> gate) const {
  std::shared_ptr<ImportKeyStore> store = std::make_shared<TranslationKeyProviderImportStore>(translationKeyProvider());
  if (gate) store = std::make_shared<GatedImportKeyStore>(std::move(store), std::move(gate));
  auto session = std::make_shared<UserSettingsImportSession>(account.userSettingsProvider);
  return std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
      genericScheduler, networkScheduler, computationScheduler, std::move(session), std::move(store)));
}

std::shared_ptr<ImportAdapter> DIFactory::makeImportAdapter() const {
  ImportAdapter::Services s;
  s.writeGate = std::make_shared<ImportWriteGate>();
  s.fileTypeCalculator = std::make_shared<FileTypeAnalyzerImpl>();
  s.masterFileImporter = makeMasterFileImporter(s.writeGate);
  s.fileLanguageAnalyzer = makeFileLanguageAnalyzer();
  s.fileVersionAnalyzer = std::make_shared<FileVersionAnalyzerImpl>();
  s.lineEndingAnalyzer = std::make_shared<LineEndingAnalyzerImpl>();
  s.droppedItemsReader =
      std::make_shared<DroppedItemsReader>(std::make_shared<ImportFileTypeIdentifierImpl>(), fileContentType);
  s.genericScheduler = genericScheduler;
  s.computationScheduler = computationScheduler;
  // The project the import goes into, and a save of it with the languages added.
  auto settings = account.userSettingsProvider;
  auto projects = projectProvider();
  s.languageOffer = std::make_shared<CurrentProjectLanguageOffer>(
      [settings]() -> std::optional<ProjectViewModel> {
        std::optional<ProjectViewModel> latest;
        settings->selectedProject().take(1).subscribe([&](const ProjectViewModel& project) { latest = project; });
        return latest;
      },
      [projects](const ProjectViewModel& project) {
        return platform::rx::Single<bool>(projects->save(project).asObservable().map([](const ProjectViewModel&) { return true; }));
      });
  return std::make_shared<ImportAdapter>(std::move(s));
}

std::shared_ptr<ImportResultsAdapter> DIFactory::makeImportResultsAdapter() const {
  return std::make_shared<ImportResultsAdapter>();
}

std::shared_ptr<ImportResultsViewController> DIFactory::makeImportResultsViewController() const {
  return std::make_shared<ImportResultsViewController>(genericScheduler, makeImportResultsAdapter());
}

std::shared_ptr<FileTypeSelectionViewController> DIFactory::makeFileTypeSelectionViewController() const {
  auto screen =
      std::make_shared<FileTypeSelectionViewController>(genericScheduler, std::make_shared<FileTypeSelectionAdapter>());
  screen->viewPurpose = ViewPurpose::inspect;
  return screen;
}

std::shared_ptr<ImportOptionsAdapter> DIFactory::makeImportOptionsAdapter() const {
  return std::make_shared<ImportOptionsAdapter>(std::make_shared<ImportFileSpecsCalculatorImpl>());
}

std::shared_ptr<ImportOptionsViewController> DIFactory::makeImportOptionsViewController() const {
  auto screen = std::make_shared<ImportOptionsViewController>(genericScheduler, makeImportOptionsAdapter());
  screen->externalLinkOpener = makeExternalLinkOpener();
  return screen;
}

std::shared_ptr<ImportViewController> DIFactory::makeImportViewController() {
  auto adapter = makeImportAdapter();
  std::weak_ptr<DIFactory> weak = weak_from_this();
  ImportViewController::Factories f;
  f.langSelectionVCFactory = [weak]() -> std::shared_ptr<LanguageSelectionViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    // The factory's language table lives as long as the factory.
    std::shared_ptr<const LanguageProvider> languages(&self->languageProvider, [](const LanguageProvider*) {});
    auto picker = std::make_shared<LanguageSelectionAdapter>(languages, std::make_shared<TextHighlighterImpl>(),
                                                            self->genericScheduler, self->account.userSettingsProvider,
                                                            platform::rx::MainScheduler::instance());
    return std::make_shared<LanguageSelectionViewController>(picker, self->genericScheduler);
  };
  f.importResultsVCFactory = [weak]() -> std::shared_ptr<ImportResultsViewController> {
    auto self = weak.lock();
    return self ? self->makeImportResultsViewController() : nullptr;
  };
  f.fileTypeSelectionVCFactory = [weak]() -> std::shared_ptr<FileTypeSelectionViewController> {
    auto self = weak.lock();
    return self ? self->makeFileTypeSelectionViewController() : nullptr;
  };
  f.importOptionsVCFactory = [weak]() -> std::shared_ptr<ImportOptionsViewController> {
    auto self = weak.lock();
    return self ? self->makeImportOptionsViewController() : nullptr;
  };
  auto screen = std::make_shared<ImportViewController>(genericScheduler, std::move(adapter), std::move(f));
  screen->externalLinkOpener = makeExternalLinkOpener();
  return screen;
}

}  // namespace tavrine
