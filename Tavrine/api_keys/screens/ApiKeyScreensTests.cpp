// The API-key screens in a window: the keys list with a revoked key, the form
// it opens for a new key, the sheet that shows the new secret once and copies
// it, and a stored key's read-only form.
#include <gtest/gtest.h>

#include <QApplication>

#include <unicode/locid.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "Tavrine/api_keys/screens/ApiKeyCells.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace api_key_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;

struct AnsweringService : ApiKeyService {
  rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key) override { return createApiKey(key, {}, {}); }
  rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey&, std::chrono::milliseconds, LateApiKeyHandler) override {
    return rx::Single<CreateApiKeyResponse>::just({"NEWPUBKEY42", "the-secret-part"});
  }
};

ApiKeyViewModel key(const std::string& id, const std::string& name, bool revoked) {
  auto k = ApiKeyViewModel::makeEmpty();
  k.id = id;
  k.name = name;
  k.orgId = "o1";
  k.selectedScopes = {ApiAccessScope::importKeys, ApiAccessScope::exportKeys};
  k.isRevoked = revoked;
  return k;
}

class ApiKeyScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  ApiKeyScreens()
      : client(backend.client("c")),
        provider(std::make_shared<ApiKeyProvider>(client.networkQueue, client.networkScheduler,
                                                  client.topLevel("apiKeys"), std::make_shared<test::FakeRemoteSync>())) {}
  ~ApiKeyScreens() override {
    window.reset();
    nav.reset();
    test::waitForPendingWrites(*client.db);
  }
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 560);
    window->makeKeyAndVisible();
  }
  std::shared_ptr<CreateApiKeyViewController> makeForm() {
    auto adapter = std::make_shared<CreateApiKeyAdapter>(generic, generic, permissions, scope,
                                                         std::make_shared<test::FixedIds>(),
                                                         std::make_shared<AnsweringService>());
    return std::make_shared<CreateApiKeyViewController>(generic, adapter);
  }
  std::shared_ptr<ManageApiKeysViewController> makeList() {
    auto adapter = std::make_shared<ManageApiKeysAdapter>(generic, client.networkScheduler, provider, scope,
                                                          permissions, std::make_shared<test::FixedIds>());
    return std::make_shared<ManageApiKeysViewController>(
        generic, adapter, [this] { return makeForm(); },
        [this] { return std::make_shared<DisplayPrivateKeyViewController>(generic); });
  }

  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  test::Backend backend;
  test::Client client;
  std::shared_ptr<ApiKeyProvider> provider;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(ApiKeyScreens, NewKeyIsStoredAndItsSecretShownOnceAndCopied) {
  for (const auto& k : {key("AAAAAA111111", "Build server", false), key("BBBBBB222222", "Old laptop", true)}) {
    test::Events<ApiKeyViewModel> saved(provider->save(k).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
  }
  auto screen = makeList();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] {
    return view->numberOfSections() == 3 && view->numberOfItems(0) == 1 && view->numberOfItems(1) == 2 &&
           view->numberOfItems(2) == 1;
  }));
  ApiKeyCell* revoked = nullptr;
  for (int i = 0; i < 2; ++i)
    if (auto* c = dynamic_cast<ApiKeyCell*>(view->cellForItem({1, i})); c && c->viewModel->isRevoked) revoked = c;
  ASSERT_TRUE(revoked);
  EXPECT_EQ(revoked->apiKeyScope->text(), "Revoked");
  EXPECT_FALSE(revoked->deleteButton->isVisible());
  EXPECT_TRUE(revoked->contextMenuCommands().empty());
  test::saveSettledScreenshot(*window, "api-keys-list.png");
  // Tab goes from row to row through their buttons, never stopping on the list itself.
  QStringList passed;
  QWidget* at = nullptr;
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
    at = QApplication::focusWidget();
    if (!at) break;
    passed << at->metaObject()->className();
    EXPECT_NE(at, view) << passed.join(", ").toStdString();
    if (auto* row = dynamic_cast<ApiKeyCell*>(at->parentWidget()); row && at == row->inspectButton.data()) break;
  }
  ASSERT_TRUE(at && dynamic_cast<ApiKeyCell*>(at->parentWidget())) << passed.join(", ").toStdString();

  screen->didRequestToAddNewEntity(nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<CreateApiKeyViewController*>(nav->topViewController()); }));
  auto* form = static_cast<CreateApiKeyViewController*>(nav->topViewController());
  auto adapter = form->createApiKeyAdapter;
  adapter->didChangeName("Release pipeline", TextFieldPurpose::name);
  adapter->didSelectOption(apiScopeOption(ApiAccessScope::exportKeys));
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(test::waitUntil([&] { return save && save->isEnabled(); }));
  test::saveSettledScreenshot(*window, "api-key-form.png");
  QTest::mouseClick(save, Qt::LeftButton);

  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<DisplayPrivateKeyViewController*>(screen->presentedViewController()); }));
  auto* sheet = static_cast<DisplayPrivateKeyViewController*>(screen->presentedViewController());
  EXPECT_EQ(sheet->privateKey->toPlainText(), "NEWPUBKEY42.the-secret-part");
  EXPECT_TRUE(sheet->dismissButtonMac->isVisible());
  EXPECT_FALSE(sheet->dismissButton->isVisible());
  test::saveScreenshot(*sheet->view()->window(), "api-key-secret.png");
  EXPECT_EQ(test::unnamedControls(sheet->view()->window()).join("; ").toStdString(), "") << "the key's box is named by its label";
  QTest::mouseClick(sheet->copyPrivateKeyButton, Qt::LeftButton);
  EXPECT_EQ(ui::Pasteboard::string(), "NEWPUBKEY42.the-secret-part");
  // The list stored the record: the public part only.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(1) == 3; }));
  EXPECT_EQ(nav->topViewController(), screen.get());
  bool found = false;
  for (const auto& k : screen->manageApiKeyAdapter->primaryEntities())
    if (k.id == "NEWPUBKEY42") found = k.name == "Release pipeline" && !k.isRevoked;
  EXPECT_TRUE(found);

  QTest::mouseClick(sheet->dismissButtonMac, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  EXPECT_EQ(ui::Pasteboard::string(), "NEWPUBKEY42.the-secret-part");  // closing leaves the clipboard alone
}

// By keyboard alone: Tab goes through the key's buttons on to the create card, which
// shows the focus and opens a new key's form on Return; Backtab goes back to the row.
TEST_F(ApiKeyScreens, TabReachesTheCreateCardWhichOpensTheFormOnReturn) {
  test::Events<ApiKeyViewModel> saved(provider->save(key("AAAAAA111111", "Build server", false)).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  auto screen = makeList();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(1) == 1 && view->cellForItem({2, 0}); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* createCard = view->cellForItem({2, 0});
  QWidget* keyRow = view->cellForItem({1, 0});
  bool crossedTheRow = false;
  QStringList passed;
  ASSERT_TRUE(test::tabUntil(*window, [&] {
    crossedTheRow = crossedTheRow || test::focusIsWithin(keyRow);
    return test::focusIsWithin(createCard);
  }, 20, passed)) << passed.join(", ").toStdString();
  EXPECT_TRUE(crossedTheRow) << "through the key's buttons: " << passed.join(", ").toStdString();
  test::saveSettledScreenshot(*window, "api-keys-create-card-focused.png");

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_TRUE(test::focusIsWithin(keyRow));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(test::focusIsWithin(createCard));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<CreateApiKeyViewController*>(nav->topViewController()); }));
  EXPECT_EQ(static_cast<CreateApiKeyViewController*>(nav->topViewController())->createApiKeyAdapter->transactionMode(),
            TransactionMode::create);
}

TEST_F(ApiKeyScreens, StoredKeyOpensReadOnlyAndTheOpenFormIsReused) {
  auto screen = makeList();
  show(screen);
  screen->showApiKeyForm(key("CCCCCC333333", "Translators' tool", false));
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<CreateApiKeyViewController*>(nav->topViewController()); }));
  auto* form = static_cast<CreateApiKeyViewController*>(nav->topViewController());
  ui::CollectionView* view = form->mainCollectionView;
  const int prefix = static_cast<int>(CreateApiKeySection::apiKeyPrefix);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() > prefix && view->numberOfItems(prefix) == 1; }));
  EXPECT_EQ(form->title(), "Inspect");
  EXPECT_FALSE(form->macStyleBottomBar->primaryButton->isEnabled());
  test::saveSettledScreenshot(*window, "api-key-inspect.png");

  screen->showApiKeyForm(std::nullopt);
  EXPECT_EQ(nav->topViewController(), form);
  EXPECT_EQ(form->createApiKeyAdapter->transactionMode(), TransactionMode::create);
}

TEST_F(ApiKeyScreens, SheetWithoutAKeyShowsNotAvailableAndCopiesNothing) {
  ui::Pasteboard::setString("kept");
  auto sheet = std::make_shared<DisplayPrivateKeyViewController>(generic);
  show(sheet);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->privateKey && sheet->privateKey->isVisible(); }));
  EXPECT_EQ(sheet->privateKey->toPlainText(), "N/A");
  sheet->didTapCopyKeyButton();
  EXPECT_EQ(ui::Pasteboard::string(), "kept");
  sheet->viewModel = CreateApiKeyResponse{"PUB", ""};
  EXPECT_EQ(sheet->shownKeyText(), "PUB.");
}

}  // namespace api_key_screens_tests
}  // namespace tavrine
