// The import's wiring: the import screens, their adapters and the importers
// behind them, each call new over the wiring's inputs.

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/di/AccountWrites.h"
#include "Tavrine/users/StoredReads.h"
#include "Tavrine/data/FirestoreReference.h"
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
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "platform/docdb/Database.h"
#include "platform/rx/MainScheduler.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

// Gathers what the import wiring needs: shared services are copied as pointers, while providers
// and helpers are passed as functions, so that they are asked for when a screen is built and not
// when the wiring is.
ImportInputs DIFactory::importInputs() const {
  ImportInputs in;
  // Gives a usable pointer only when the factory is already owned by a shared pointer, so this
  // can't be called from its constructor.
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  // A plain pointer to a member of the factory: it owns nothing and is valid only while the
  // factory lives.
  in.languages = &languageProvider;
  in.listSettings = account.userSettingsProvider;
  in.permissionResolver = account.permissionResolver;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.keys = [this] { return translationKeyProvider(); };
  in.projects = [this] { return projectProvider(); };
  in.makeExternalLinkOpener = [this] { return makeExternalLinkOpener(); };
  in.makeDummyProvider = [this] { return makeDummyProvider(); };
  in.database = firestoreReference->firestoreDb;
  // An open import screen does not keep the factory.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  // Unlike the builders above, this one is handed on to the screen itself and can be called after
  // the factory is gone, so it captures a weak pointer instead of this.
  in.languagePicker = [weak]() -> std::shared_ptr<LanguageSelectionViewController> {
    // Holds the factory for the length of this call only; if it has already gone, the caller gets
    // null instead of a picker.
    auto self = weak.lock();
    if (!self) return nullptr;
    // The factory's language table lives as long as the factory.
    std::shared_ptr<const LanguageProvider> languages(&self->languageProvider, [](const LanguageProvider*) {});
    // The language table is passed with a deleter that does nothing, because it is a member of the
    // factory and must not be deleted when the picker lets go of it.
    auto picker = std::make_shared<LanguageSelectionAdapter>(languages, std::make_shared<TextHighlighterImpl>(),
                                                            self->genericScheduler, self->account.userSettingsProvider,
                                                            platform::rx::MainScheduler::instance());
    return std::make_shared<LanguageSelectionViewController>(picker, self->genericScheduler);
  };
  return in;
}

// The inputs are gathered inside the callback, not in the factory's constructor, where the weak
// pointer to the factory would still be empty.
const ImportWiring& DIFactory::imports() const {
  return *imports_.get([this] { return std::make_shared<ImportWiring>(importInputs()); });
}

// The base is initialised before the member, so the owner is read before the inputs are moved
// from; the move must stay out of the base's initialiser.
ImportWiring::ImportWiring(ImportInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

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
  return std::make_shared<FileLanguageAnalyzerImpl>(*in_.languages, std::make_shared<FileVersionAnalyzerImpl>());
}

// Builds the importer over a store made for this call, which writes to the factory's key provider.
// With a gate, the store is wrapped so that the importer reaches the keys through it; with null
// the importer gets the plain store.
std::shared_ptr<MasterFileImporter> ImportWiring::makeMasterFileImporter(std::shared_ptr<ImportWriteGate> gate) const {
  std::shared_ptr<ImportKeyStore> store = std::make_shared<TranslationKeyProviderImportStore>(in_.keys());
  // The wrapper takes over the plain store and becomes the only store the importer is given, so no
  // importer can go round the gate.
  if (gate) store = std::make_shared<GatedImportKeyStore>(std::move(store), std::move(gate));
  auto session = std::make_shared<UserSettingsImportSession>(in_.listSettings);
  return std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
      in_.genericScheduler, in_.networkScheduler, in_.computationScheduler, std::move(session), std::move(store)));
}

// Fills the adapter's services with new objects for each call, so two open import screens don't
// share a gate, an importer or a drop reader. Only the inputs, such as schedulers, settings and
// permissions, are common to them.
std::shared_ptr<ImportAdapter> ImportWiring::makeImportAdapter() const {
  ImportAdapter::Services s;
  // Made before the importer because both need the same gate: the adapter keeps one end, and the
  // importer's store is wrapped with the other. Two separate gates would leave the adapter's
  // without effect on the writes.
  s.writeGate = std::make_shared<ImportWriteGate>();
  s.fileTypeCalculator = std::make_shared<FileTypeAnalyzerImpl>();
  s.masterFileImporter = makeMasterFileImporter(s.writeGate);
  s.fileLanguageAnalyzer = makeFileLanguageAnalyzer();
  s.fileVersionAnalyzer = std::make_shared<FileVersionAnalyzerImpl>();
  s.lineEndingAnalyzer = std::make_shared<LineEndingAnalyzerImpl>();
  s.droppedItemsReader =
      std::make_shared<DroppedItemsReader>(std::make_shared<ImportFileTypeIdentifierImpl>(), fileContentType);
  s.genericScheduler = in_.genericScheduler;
  s.computationScheduler = in_.computationScheduler;
  s.primaryDataProvider = in_.makeDummyProvider();
  // The adapter holds the database weakly and locks it for each lookup, so an open import screen
  // doesn't keep it alive. Once it has gone, the reader is passed null.
  std::weak_ptr<platform::docdb::Database> database = in_.database;
  s.naming.names = [database](std::vector<std::string> ids, std::function<void(std::map<std::string, std::string>)> done) {
    readAccountNames(database.lock(), std::move(ids), std::move(done));
  };
  s.naming.dateText = shortDateText;
  s.permissionResolver = in_.permissionResolver;
  if (auto settings = in_.listSettings) s.selectedProject = [settings] { return settings->selectedProject(); };
  // The project the import goes into, and a save of it with the languages added.
  auto settings = in_.listSettings;
  // The provider is fetched now and captured by the save below, which therefore needs neither the
  // wiring nor the factory when it runs.
  auto projects = in_.projects();
  s.languageOffer = std::make_shared<CurrentProjectLanguageOffer>(
      [settings]() -> std::optional<ProjectViewModel> {
        // Turns the stream into a plain value: the variable is returned straight after the
        // subscription, so a project counts only if the stream hands it over during that call, as
        // one that replays its latest value does. Otherwise the answer is empty.
        std::optional<ProjectViewModel> latest;
        settings->selectedProject().take(1).subscribe([&](const ProjectViewModel& project) { latest = project; });
        return latest;
      },
      [projects](const ProjectViewModel& project) {
        // The saved project is reduced to true. A failed save comes through as the stream's error,
        // not as false.
        return platform::rx::Single<bool>(projects->save(project).asObservable().map([](const ProjectViewModel&) { return true; }));
      });
  return std::make_shared<ImportAdapter>(std::move(s));
}

std::shared_ptr<ImportResultsAdapter> ImportWiring::makeImportResultsAdapter() const {
  return std::make_shared<ImportResultsAdapter>();
}

std::shared_ptr<ImportResultsViewController> ImportWiring::makeImportResultsViewController() const {
  return std::make_shared<ImportResultsViewController>(in_.genericScheduler, makeImportResultsAdapter());
}

std::shared_ptr<FileTypeSelectionViewController> ImportWiring::makeFileTypeSelectionViewController() const {
  auto screen =
      std::make_shared<FileTypeSelectionViewController>(in_.genericScheduler, std::make_shared<FileTypeSelectionAdapter>());
  // Set here and not by the constructor, so a file type screen built another way has to set its
  // own purpose.
  screen->viewPurpose = ViewPurpose::inspect;
  return screen;
}

std::shared_ptr<ImportOptionsAdapter> ImportWiring::makeImportOptionsAdapter() const {
  return std::make_shared<ImportOptionsAdapter>(std::make_shared<ImportFileSpecsCalculatorImpl>());
}

std::shared_ptr<ImportOptionsViewController> ImportWiring::makeImportOptionsViewController() const {
  auto screen = std::make_shared<ImportOptionsViewController>(in_.genericScheduler, makeImportOptionsAdapter());
  screen->externalLinkOpener = in_.makeExternalLinkOpener();
  return screen;
}

// Puts the screen together from a new adapter and the builders of the sheets it may open. The
// adapter is made at once; the sheets are passed on as functions, so opening the import screen
// builds none of them.
std::shared_ptr<ImportViewController> ImportWiring::makeImportViewController() const {
  auto adapter = makeImportAdapter();
  // The sheets' builders hold the wiring weakly: an open import screen does not keep the factory.
  auto weak = weakly();
  ImportViewController::Factories f;
  // Already holds the factory weakly, so it is copied as it is; the three builders below are
  // members of the wiring and need the weak pointer to it.
  f.langSelectionVCFactory = in_.languagePicker;
  f.importResultsVCFactory = lazyRead(weak, &ImportWiring::makeImportResultsViewController);
  f.fileTypeSelectionVCFactory = lazyRead(weak, &ImportWiring::makeFileTypeSelectionViewController);
  f.importOptionsVCFactory = lazyRead(weak, &ImportWiring::makeImportOptionsViewController);
  auto screen = std::make_shared<ImportViewController>(in_.genericScheduler, std::move(adapter), std::move(f));
  screen->externalLinkOpener = in_.makeExternalLinkOpener();
  return screen;
}

}  // namespace tavrine
