// The API-key builders: new screens with their own adapters on every call, the
// list's form and sheet factories, and the project and organisation cards that
// open the list.

#include <gtest/gtest.h>

#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/backend/BackendCallTestSupport.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ApiKeyWiring.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace api_key_builders {

// A wiring over inputs of the test's own: the forms and sheets are new on
// every call, the key form's service asks the backend the inputs give, as
// their user, and the list stores through the wiring's one key provider; its
// form and secret sheet come from the wiring for as long as it lives.
TEST(ApiKeyScreenBuilders, AWiringOverGivenInputsCreatesKeysThroughTheirBackend) {
  platform::rx::bindMainSchedulerToQt();
  test::WiringRecords records("api-key-inputs");
  backend_testing::FakeBackend backend;
  backend.server.on("POST", "/api/createapikey/v1", {201, R"({"publicKey":"pub","privateKey":"sec"})"});
  ApiKeyInputs in;
  in.genericScheduler = test::now();
  in.networkScheduler = test::now();
  records.fill(in);
  test::fillListScope(in);
  int calls = 0;
  in.makeBackendCall = [&] {
    ++calls;
    return backend.call();
  };
  auto wiring = std::make_shared<ApiKeyWiring>(std::move(in));

  auto one = wiring->makeCreateApiKeyViewController(), two = wiring->makeCreateApiKeyViewController();
  ASSERT_TRUE(one && two);
  EXPECT_EQ(calls, 2) << "a key service of its own for each form";
  EXPECT_NE(one->createApiKeyAdapter, two->createApiKeyAdapter);
  EXPECT_EQ(one->createEntityAdapter, one->createApiKeyAdapter);
  EXPECT_TRUE(one->createApiKeyAdapter->apiKeyService);
  EXPECT_TRUE(one->createApiKeyAdapter->lateAnswer);
  EXPECT_FALSE(one->displayNewlyCreatedApiKeyObserver);
  EXPECT_NE(wiring->makeDisplayPrivateKeyViewController(), wiring->makeDisplayPrivateKeyViewController());
  EXPECT_FALSE(wiring->makeDisplayPrivateKeyViewController()->viewModel);

  calls = 0;
  auto list = wiring->makeManageApiKeysViewController();
  EXPECT_EQ(calls, 0) << "the list asks the backend nothing";
  EXPECT_EQ(list->manageEntityAdapter, list->manageApiKeyAdapter);
  EXPECT_EQ(list->manageApiKeyAdapter->apiKeyProvider, wiring->apiKeyProvider());
  EXPECT_EQ(wiring->apiKeyProvider(), wiring->apiKeyProvider());
  EXPECT_NE(wiring->makeApiKeyProvider(), wiring->apiKeyProvider());
  ASSERT_TRUE(list->createApiKeyVCFactory && list->displayPrivateKeyVCFactory);
  auto form = list->createApiKeyVCFactory();
  ASSERT_TRUE(form);
  EXPECT_NE(form, list->createApiKeyVCFactory());
  EXPECT_EQ(calls, 2);
  const auto answer = test::await(form->createApiKeyAdapter->apiKeyService->createApiKey(
      NewApiKey{"o1", "CI export", {ApiAccessScope::exportKeys}}));
  EXPECT_EQ(answer.completeKey(), "pub.sec");
  EXPECT_EQ(backend.server.lastRequest().header("Authorization"), "Bearer id-token-1");
  EXPECT_TRUE(list->displayPrivateKeyVCFactory());
  wiring.reset();
  EXPECT_FALSE(list->createApiKeyVCFactory()) << "the list holds its wiring weakly";
  EXPECT_FALSE(list->displayPrivateKeyVCFactory());
}

TEST(ApiKeyScreenBuilders, TheProjectAndOrganisationCardsOpenTheKeysList) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("api-key-builders");
  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(TaskAction::manageApiKeys);
  ASSERT_NE(card, menu->factories.screens.end());
  EXPECT_TRUE(std::dynamic_pointer_cast<ManageApiKeysViewController>(card->second()));
  auto orgMenu = factory->organizations().makeOrgActionsViewController();
  ASSERT_TRUE(orgMenu->manageApiKeysVCFactory);
  EXPECT_TRUE(std::dynamic_pointer_cast<ManageApiKeysViewController>(orgMenu->manageApiKeysVCFactory()));
}

}  // namespace api_key_builders
}  // namespace tavrine
