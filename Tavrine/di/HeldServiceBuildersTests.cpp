// What the factory hands to adapters that hold a service without calling it:
// the placeholder provider of the screens that keep no records, the forms'
// text-entry options and the Git wizard's folder service. Each adapter gets
// one of its own, built through the factory's own inputs.

#include <gtest/gtest.h>

#include "Tavrine/billing/adapters/CreateAddressAdapter.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/di/BillingScreenBuilders.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/MachineTranslationWiring.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/modules/batch_translate/adapters/BatchTranslateAdapter.h"
#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"
#include "Tavrine/modules/export/adapters/ExportErrorsAdapter.h"
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"
#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/orders/adapters/OrderAddonsAdapter.h"
#include "Tavrine/orders/adapters/OrderCompleteAdapter.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/ui_kit/rows/TextEntryOptions.h"
#include "Tavrine/wizard/adapters/ProjectLangsAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace held_service_builders {

// Each row calls its builder afresh, and batch translate is listed twice so that two calls of one
// builder are compared as well as calls of different ones. A builder that handed out a shared
// placeholder would pass the type check and fail the inequality.
TEST(HeldServiceBuilders, TheScreensThatKeepNoRecordsEachHoldAPlaceholderProviderOfTheirOwn) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("held-placeholders");
  const auto& d = *factory;
  // The pairs keep the shared pointers after the temporary adapters are gone. All the providers
  // are therefore alive together, and two equal addresses can only mean one shared object, never
  // memory used again after a release.
  const std::pair<std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>>, const char*> built[] = {
      {d.machineTranslation().makeBatchTranslateAdapter()->primaryDataProvider, "batch translate"},
      {d.machineTranslation().makeBatchTranslateAdapter()->primaryDataProvider, "batch translate"},
      {d.machineTranslation().makeProgressAdapter()->primaryDataProvider, "progress"},
      {d.wizardSteps().makeProjectLangsAdapter()->primaryDataProvider, "languages step"},
      {d.orders().makeOrderCompleteAdapter()->primaryDataProvider, "order complete"},
      {d.exports().makeExportErrorsViewController()->exportErrorsAdapter->primaryDataProvider, "export issues"},
      {d.imports().makeImportAdapter()->primaryDataProvider, "import"},
  };
  for (std::size_t i = 0; i < std::size(built); ++i) {
    // The static type of the table is the base provider, so the cast tells which class was really
    // built; a null pointer fails here too.
    EXPECT_TRUE(std::dynamic_pointer_cast<DummyProvider>(built[i].first)) << built[i].second;
    // Comparing with the earlier rows only takes each pair once: seven rows make 21 comparisons.
    // The message names the later row of an equal pair.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(built[i].first, built[j].first) << built[i].second;
  }
}

// Four forms are built by four different routes and checked for two things: they all look at one
// country table, yet no two share an options object.
TEST(HeldServiceBuilders, TheFormsWithTextRowsHoldOptionsOverTheFactorysCountryTable) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("held-text-options");
  auto wizard = factory->orders().makeCreateOrderViewController();
  // The add-ons step is reached through the order wizard's own page builder, so this row covers
  // the route the wizard takes as well.
  auto addons = wizard->pages.orderAddons();
  ASSERT_TRUE(addons);
  const std::pair<std::shared_ptr<TextEntryOptionsProvider>, const char*> held[] = {
      {makeCreateAddressViewController(factory->billingScreenInputs())->createAddressAdapter->textEntryOptionsProvider,
       "billing address"},
      {factory->organizations().makeUpdateOrgAdapter()->textEntryOptionsProvider, "organisation settings"},
      {factory->makeCreateProjectAdapter()->services.textEntryOptionsProvider, "project form"},
      {addons->orderAddonsAdapter->textEntryOptionsProvider, "order add-ons"},
  };
  for (std::size_t i = 0; i < std::size(held); ++i) {
    auto options = std::dynamic_pointer_cast<TextEntryOptionsProviderImpl>(held[i].first);
    // This must stop the test, because the next line reads through the pointer.
    ASSERT_TRUE(options) << held[i].second;
    // Addresses are compared, not contents: a copy of the table with the same countries would
    // fail.
    EXPECT_EQ(&options->countryProvider, &factory->legacyCountryProvider) << held[i].second;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(held[i].first, held[j].first) << held[i].second;
  }

  auto git = factory->git().makeCreateGitIntegrationAdapter();
  EXPECT_TRUE(std::dynamic_pointer_cast<GithubFolderServiceImpl>(git->githubFolderService));
  // The second adapter is a temporary that lives until the end of the statement, while the first
  // is held by the local, so both services exist when they are compared.
  EXPECT_NE(git->githubFolderService, factory->git().makeCreateGitIntegrationAdapter()->githubFolderService);
}

}  // namespace held_service_builders
}  // namespace tavrine
