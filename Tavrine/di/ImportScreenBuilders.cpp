// The import's wiring: the import screens, their adapters and the importers
// behind them, each call new over the factory's long-lived members.

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/modules/import/adapters/UserSettingsImportSession.h"
#include "Tavrine/members/providers/ProjectProvider.h"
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

const ImportWiring& DIFactory::imports() const {
  return *imports_.get([this] { return std::shared_ptr<ImportWiring>(new ImportWiring(*this)); });
}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens importScreensCatalogued{
    {"import", &ImportViewController::staticMetaObject},
    {"import-results", &ImportResultsViewController::staticMetaObject},
    {"import-file-type", &FileTypeSelectionViewController::staticMetaObject},
    {"import-options", &ImportOptionsViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<FileLanguageAnalyzer> ImportWiring::makeFileLanguageAnalyzer() const {
  return std::make_shared<FileLanguageAnalyzerImpl>(factory_.languageProvider, std::make_shared<FileVersionAnalyzerImpl>());
}

std::shared_ptr<MasterFileImporter> ImportWiring::makeMasterFileImporter(std::shared_ptr<ImportWriteGate> gate) const {
  std::shared_ptr<ImportKeyStore> store = std::make_shared<TranslationKeyProviderImportStore>(factory_.translationKeyProvider());
  if (gate) store = std::make_shared<GatedImportKeyStore>(std::move(store), std::move(gate));
  auto session = std::make_shared<UserSettingsImportSession>(factory_.account.userSettingsProvider);
  return std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
      factory_.genericScheduler, factory_.networkScheduler, factory_.computationScheduler, std::move(session), std::move(store)));
}

std::shared_ptr<ImportAdapter> ImportWiring::makeImportAdapter() const {
  ImportAdapter::Services s;
  s.writeGate = std::make_shared<ImportWriteGate>();
  s.fileTypeCalculator = std::make_shared<FileTypeAnalyzerImpl>();
  s.masterFileImporter = makeMasterFileImporter(s.writeGate);
  s.fileLanguageAnalyzer = makeFileLanguageAnalyzer();
  s.fileVersionAnalyzer = std::make_shared<FileVersionAnalyzerImpl>();
  s.lineEndingAnalyzer = std::make_shared<LineEndingAnalyzerImpl>();
  s.droppedItemsReader =
      std::make_shared<DroppedItemsReader>(std::make_shared<ImportFileTypeIdentifierImpl>(), fileContentType);
  s.genericScheduler = factory_.genericScheduler;
  s.computationScheduler = factory_.computationScheduler;
  // The project the import goes into, and a save of it with the languages added.
  auto settings = factory_.account.userSettingsProvider;
  auto projects = factory_.projectProvider();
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

std::shared_ptr<ImportResultsAdapter> ImportWiring::makeImportResultsAdapter() const {
  return std::make_shared<ImportResultsAdapter>();
}

std::shared_ptr<ImportResultsViewController> ImportWiring::makeImportResultsViewController() const {
  return std::make_shared<ImportResultsViewController>(factory_.genericScheduler, makeImportResultsAdapter());
}

std::shared_ptr<FileTypeSelectionViewController> ImportWiring::makeFileTypeSelectionViewController() const {
  auto screen =
      std::make_shared<FileTypeSelectionViewController>(factory_.genericScheduler, std::make_shared<FileTypeSelectionAdapter>());
  screen->viewPurpose = ViewPurpose::inspect;
  return screen;
}

std::shared_ptr<ImportOptionsAdapter> ImportWiring::makeImportOptionsAdapter() const {
  return std::make_shared<ImportOptionsAdapter>(std::make_shared<ImportFileSpecsCalculatorImpl>());
}

std::shared_ptr<ImportOptionsViewController> ImportWiring::makeImportOptionsViewController() const {
  auto screen = std::make_shared<ImportOptionsViewController>(factory_.genericScheduler, makeImportOptionsAdapter());
  screen->externalLinkOpener = factory_.makeExternalLinkOpener();
  return screen;
}

std::shared_ptr<ImportViewController> ImportWiring::makeImportViewController() const {
  auto adapter = makeImportAdapter();
  // The sheets' builders hold the factory weakly: an open import screen does not keep it.
  std::weak_ptr<const DIFactory> factory = factory_.weak_from_this();
  std::weak_ptr<const ImportWiring> weak = std::shared_ptr<const ImportWiring>(factory_.shared_from_this(), this);
  ImportViewController::Factories f;
  f.langSelectionVCFactory = [factory]() -> std::shared_ptr<LanguageSelectionViewController> {
    auto self = factory.lock();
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
  auto screen = std::make_shared<ImportViewController>(factory_.genericScheduler, std::move(adapter), std::move(f));
  screen->externalLinkOpener = factory_.makeExternalLinkOpener();
  return screen;
}

}  // namespace tavrine
