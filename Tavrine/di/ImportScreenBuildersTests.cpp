// The import wiring over inputs of the test's own: the import screen and its
// sheets, and what they read of the inputs.

#include <gtest/gtest.h>

#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/import/screens/FileTypeSelectionViewController.h"
#include "Tavrine/modules/import/screens/ImportOptionsViewController.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace import_builders {

// Two screens share no adapter; each screen's importer stores through the key
// provider given and its offer of a file's new languages saves through the
// project provider given; the language sheet is the picker given, the links
// open with the opener given, and the screen's other sheets come from the
// wiring for as long as it lives.
TEST(ImportScreenBuilders, AWiringOverGivenInputsKeepsToThem) {
  platform::rx::bindMainSchedulerToQt();
  ImportInputs in;
  in.genericScheduler = test::now();
  in.networkScheduler = test::now();
  in.computationScheduler = test::now();
  in.languages = &LanguageProviderImpl::shared();
  in.listSettings = std::make_shared<test::SettingsScope>();
  int stores = 0, projects = 0, openers = 0, pickers = 0, placeholders = 0;
  in.keys = test::counting<TranslationKeyProvider>(stores);
  in.projects = test::counting<ProjectProvider>(projects);
  auto links = std::make_shared<test::RecordedLinks>();
  in.makeExternalLinkOpener = test::counting<ExternalLinkOpener>(openers, [links] { return links; });
  in.languagePicker = test::counting<LanguageSelectionViewController>(pickers);
  in.makeDummyProvider = test::counting<DummyProvider>(placeholders);
  auto wiring = std::make_shared<ImportWiring>(std::move(in));

  auto screen = wiring->makeImportViewController();
  auto other = wiring->makeImportViewController();
  EXPECT_NE(screen->importAdapter, other->importAdapter);
  EXPECT_EQ(stores, 2) << "each screen's importer";
  EXPECT_EQ(projects, 2) << "each screen's offer of new languages";
  EXPECT_EQ(placeholders, 2) << "each screen's list provider";
  EXPECT_EQ(screen->externalLinkOpener, links);
  screen->factories.langSelectionVCFactory();
  EXPECT_EQ(pickers, 1);
  auto options = screen->factories.importOptionsVCFactory();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->externalLinkOpener, links);
  EXPECT_EQ(openers, 3);
  EXPECT_TRUE(screen->factories.importResultsVCFactory());
  auto types = screen->factories.fileTypeSelectionVCFactory();
  ASSERT_TRUE(types);
  EXPECT_EQ(types->viewPurpose, ViewPurpose::inspect);

  stores = 0;
  EXPECT_NE(wiring->makeMasterFileImporter(), wiring->makeMasterFileImporter());
  EXPECT_EQ(stores, 2) << "an importer of its own over the provider given";
  EXPECT_NE(wiring->makeFileLanguageAnalyzer(), wiring->makeFileLanguageAnalyzer());
  wiring.reset();
  EXPECT_FALSE(screen->factories.importOptionsVCFactory()) << "the screen holds its wiring weakly";
  EXPECT_FALSE(screen->factories.importResultsVCFactory());
  EXPECT_FALSE(screen->factories.fileTypeSelectionVCFactory());
}

}  // namespace import_builders
}  // namespace tavrine
