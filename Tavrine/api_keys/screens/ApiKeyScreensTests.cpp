// The API-key screens in a window: the keys list with a revoked key, the form
// it opens for a new key, the sheet that shows the new secret once and copies
// it, a stored key's read-only form, and the form beside the list asking before
// Add new drops what was typed in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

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
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace api_key_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

// Stands in for the remote service: whatever key, timeout or late handler it gets, the answer is
// the same pair, delivered at once. Two creations in one test therefore carry the same public
// part, so a test can't tell their records apart by id.
struct AnsweringService : ApiKeyService {
  // Goes through the longer overload with an empty timeout and handler, so both ways of calling
  // give the one answer below.
  rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey& key) override { return createApiKey(key, {}, {}); }
  rx::Single<CreateApiKeyResponse> createApiKey(const NewApiKey&, std::chrono::milliseconds, LateApiKeyHandler) override {
    return rx::Single<CreateApiKeyResponse>::just({"NEWPUBKEY42", "the-secret-part"});
  }
};

// Starts from the empty model and varies only what the tests look at: id, name and the revoked
// flag. The organisation and the two scopes are the same for each key made here.
ApiKeyViewModel key(const std::string& id, const std::string& name, bool revoked) {
  auto k = ApiKeyViewModel::makeEmpty();
  k.id = id;
  k.name = name;
  k.orgId = "o1";
  k.selectedScopes = {ApiAccessScope::importKeys, ApiAccessScope::exportKeys};
  k.isRevoked = revoked;
  return k;
}

// The list and, beside it, the inspector, as the window lays them out.
class SideBySide : public ui::ViewController, public PanelHosting {
 public:
  // The list becomes the root of the center stack, while the inspector starts with no controller
  // until show() gives it one.
  explicit SideBySide(std::shared_ptr<ui::ViewController> list)
      : center(std::make_shared<ui::NavigationController>(std::move(list))),
        inspector(std::make_shared<ui::NavigationController>()) {}
  const std::shared_ptr<ui::NavigationController> center, inspector;

  // Both panes have stretch 1, so they share the row equally once both are visible. The inspector
  // starts hidden, and a hidden widget takes no room in a Qt layout, so the list has the full
  // width until a form is shown.
  void loadView() override {
    auto* root = new QWidget;
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    addChild(center);
    addChild(inspector);
    row->addWidget(center->view(), 1);
    row->addWidget(inspector->view(), 1);
    inspector->view()->hide();
    setView(root);
  }
  // Hides the pane but leaves its controllers in the stack. The completion runs at once, also for
  // a panel that isn't the inspector, so a caller waiting for it is never left hanging.
  void hidePanel(const Panel& panel, bool, std::function<void()> completion) override {
    if (panel == Panel::inspector()) inspector->view()->hide();
    if (completion) completion();
  }
  // Hides the inspector whichever screen is passed, as it is the one pane here that can go.
  void hidePanelHosting(ui::ViewController&, bool, std::function<void()> completion) override {
    hidePanel(Panel::inspector(), false, std::move(completion));
  }
  // The center counts as visible without a look at its widget. QWidget::isVisible() also depends
  // on the ancestors, so the inspector reports false until the window itself is on screen.
  bool isPanelVisible(const Panel& panel) const override {
    return panel == Panel::center() || (panel == Panel::inspector() && inspector->view()->isVisible());
  }
  // Matches by identity against the inspector's stack. A screen not found there is taken to be in
  // the center, even if it is in neither stack.
  std::optional<Panel> panelHosting(const ui::ViewController& screen) const override {
    for (const auto& vc : inspector->viewControllers())
      if (vc.get() == &screen) return Panel::inspector();
    return Panel::center();
  }
  void pop(const Panel&) override {}
  void setWidthFraction(const Panel&, double) override {}
  // Replaces the inspector's whole stack instead of pushing, so an earlier form leaves the pane
  // when another is shown. A controller for another panel is not placed anywhere, though the
  // completion still runs.
  void show(std::shared_ptr<ui::ViewController> controller, const Panel& panel, bool,
            std::function<void()> completion) override {
    if (panel == Panel::inspector()) {
      inspector->setViewControllers({std::move(controller)});
      inspector->view()->show();
    }
    if (completion) completion();
  }
  // Any panel but the inspector gets the center's stack, so the result is never null.
  ui::NavigationController* navigationController(const Panel& panel) const override {
    return panel == Panel::inspector() ? inspector.get() : center.get();
  }
};

// Holds one test client with its provider and puts a screen up in one of two ways: show() gives it
// a navigation stack on which forms are pushed, showBeside() gives it an inspector pane in which
// forms are placed.
class ApiKeyScreens : public ::testing::Test {
 protected:
  // Runs once, before the first test builds a screen. Fixing ICU's default locale keeps compared
  // texts such as "Revoked" and "Inspect" from depending on the machine's settings.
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
  // Takes the screens down first, so they can't start new work, then waits for the database. This
  // has to happen in the destructor's body, while the client and its database still exist; the
  // members are destroyed only after it.
  ~ApiKeyScreens() override {
    window.reset();
    nav.reset();
    host.reset();
    test::waitForPendingWrites(*client.db);
  }
  // With no panel host around it, the list opens its form on this stack, which is why tests using
  // show() look for the form at nav->topViewController().
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 560);
    window->makeKeyAndVisible();
  }
  void showBeside(std::shared_ptr<ManageApiKeysViewController> list) {
    host = std::make_shared<SideBySide>(std::move(list));
    window = std::make_unique<ui::Window>(host);
    window->resize(800, 600);
    window->makeKeyAndVisible();
  }
  // Each call builds a new adapter and service, but the scope and permissions are the fixture's,
  // shared with the list. The generic scheduler fills both scheduler parameters.
  std::shared_ptr<CreateApiKeyViewController> makeForm() {
    auto adapter = std::make_shared<CreateApiKeyAdapter>(generic, generic, permissions, scope,
                                                         std::make_shared<test::FixedIds>(),
                                                         std::make_shared<AnsweringService>());
    return std::make_shared<CreateApiKeyViewController>(generic, adapter);
  }
  // The factories capture this fixture, so the list must not outlive it. The tests keep the list
  // in a local variable, which is gone before the fixture's destructor runs.
  std::shared_ptr<ManageApiKeysViewController> makeList() {
    auto adapter = std::make_shared<ManageApiKeysAdapter>(generic, client.networkScheduler, provider, scope,
                                                          permissions, std::make_shared<test::FixedIds>());
    return std::make_shared<ManageApiKeysViewController>(
        generic, adapter, [this] { return makeForm(); },
        [this] { return std::make_shared<DisplayPrivateKeyViewController>(generic); });
  }

  // One serial queue serves the adapters and screens made here. What is computed on it reaches the
  // widgets later, so tests poll with waitUntil() instead of checking right after an action.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  // The order of these three matters, as members are initialised in the order they are declared:
  // the client is made from the backend, and the provider from the client's queue, scheduler and
  // store.
  test::Backend backend;
  test::Client client;
  std::shared_ptr<ApiKeyProvider> provider;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<SideBySide> host;
  std::unique_ptr<ui::Window> window;
};

TEST_F(ApiKeyScreens, NewKeyIsStoredAndItsSecretShownOnceAndCopied) {
  // Each save is waited for before the next starts, so both records are stored when the list
  // opens.
  for (const auto& k : {key("AAAAAA111111", "Build server", false), key("BBBBBB222222", "Old laptop", true)}) {
    test::Events<ApiKeyViewModel> saved(provider->save(k).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
  }
  auto screen = makeList();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // Section 1 holds the stored keys, two here, and section 2 the single create card. Waiting for
  // all the counts together keeps the checks below from meeting a half-filled list.
  ASSERT_TRUE(test::waitUntil([&] {
    return view->numberOfSections() == 3 && view->numberOfItems(0) == 1 && view->numberOfItems(1) == 2 &&
           view->numberOfItems(2) == 1;
  }));
  // Looks through both rows for the revoked key, so the test doesn't depend on how the list sorts
  // them.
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
  // Declared outside the loop because the check after it needs the last focused widget, which is
  // null if the focus was lost.
  QWidget* at = nullptr;
  // The limit of 20 ends the walk if Tab circles without reaching a row's inspect button. The
  // class names gathered on the way show in a failure message where the focus went.
  for (int i = 0; i < 20; ++i) {
    // With no focused widget the key goes to the window, which lets the first Tab give the focus
    // to something.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
    at = QApplication::focusWidget();
    if (!at) break;
    passed << at->metaObject()->className();
    EXPECT_NE(at, view) << passed.join(", ").toStdString();
    if (auto* row = dynamic_cast<ApiKeyCell*>(at->parentWidget()); row && at == row->inspectButton.data()) break;
  }
  ASSERT_TRUE(at && dynamic_cast<ApiKeyCell*>(at->parentWidget())) << passed.join(", ").toStdString();

  // The form arrives on the navigation stack after a while, so its type is awaited before the
  // static cast below relies on it.
  screen->didRequestToAddNewEntity(nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<CreateApiKeyViewController*>(nav->topViewController()); }));
  auto* form = static_cast<CreateApiKeyViewController*>(nav->topViewController());
  auto adapter = form->createApiKeyAdapter;
  // Name and scope are given to the adapter directly, without the form's widgets. The save button
  // becomes enabled only once both have gone through, hence the wait.
  adapter->didChangeName("Release pipeline", TextFieldPurpose::name);
  adapter->didSelectOption(apiScopeOption(ApiAccessScope::exportKeys));
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(test::waitUntil([&] { return save && save->isEnabled(); }));
  test::saveSettledScreenshot(*window, "api-key-form.png");
  QTest::mouseClick(save, Qt::LeftButton);

  // The sheet is presented by the list, not by the form, so it stays up when the form leaves the
  // stack.
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<DisplayPrivateKeyViewController*>(screen->presentedViewController()); }));
  auto* sheet = static_cast<DisplayPrivateKeyViewController*>(screen->presentedViewController());
  // The service's two parts are joined by a dot: "NEWPUBKEY42" and "the-secret-part" give this
  // text, and the copy button must put the same one on the clipboard.
  EXPECT_EQ(sheet->privateKey->toPlainText(), "NEWPUBKEY42.the-secret-part");
  EXPECT_TRUE(sheet->dismissButtonMac->isVisible());
  EXPECT_FALSE(sheet->dismissButton->isVisible());
  test::saveScreenshot(*sheet->view()->window(), "api-key-secret.png");
  // The names of the offending controls are joined into one string, so a failure prints which they
  // are and an empty string means there are none.
  EXPECT_EQ(test::unnamedControls(sheet->view()->window()).join("; ").toStdString(), "") << "the key's box is named by its label";
  QTest::mouseClick(sheet->copyPrivateKeyButton, Qt::LeftButton);
  EXPECT_EQ(ui::Pasteboard::string(), "NEWPUBKEY42.the-secret-part");
  // The list stored the record: the public part only.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(1) == 3; }));
  // After the creation the form has left the stack by itself, while the sheet is still open over
  // the list.
  EXPECT_EQ(nav->topViewController(), screen.get());
  bool found = false;
  // The public part of the answer has become the record's id. A record with that id but another
  // name, or a revoked one, leaves found false.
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
  // Keyboard focus moves only in an active window, so the Tab walk must not start before the
  // activation has gone through.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* createCard = view->cellForItem({2, 0});
  QWidget* keyRow = view->cellForItem({1, 0});
  // Remembers across steps that the row had the focus at some point, because by the time the walk
  // ends the focus is on the card.
  bool crossedTheRow = false;
  QStringList passed;
  ASSERT_TRUE(test::tabUntil(*window, [&] {
    crossedTheRow = crossedTheRow || test::focusIsWithin(keyRow);
    return test::focusIsWithin(createCard);
  }, 20, passed)) << passed.join(", ").toStdString();
  EXPECT_TRUE(crossedTheRow) << "through the key's buttons: " << passed.join(", ").toStdString();
  test::saveSettledScreenshot(*window, "api-keys-create-card-focused.png");

  // A single Backtab must lead from the card into the row and a single Tab back, so no other stop
  // may lie between the two.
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
  // This key was never saved to the provider: the form shows the model it is handed, without a
  // stored record behind it.
  screen->showApiKeyForm(key("CCCCCC333333", "Translators' tool", false));
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<CreateApiKeyViewController*>(nav->topViewController()); }));
  auto* form = static_cast<CreateApiKeyViewController*>(nav->topViewController());
  ui::CollectionView* view = form->mainCollectionView;
  const int prefix = static_cast<int>(CreateApiKeySection::apiKeyPrefix);
  // The section count is checked first, so numberOfItems() isn't asked about a section that
  // doesn't exist yet.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() > prefix && view->numberOfItems(prefix) == 1; }));
  EXPECT_EQ(form->title(), "Inspect");
  EXPECT_FALSE(form->macStyleBottomBar->primaryButton->isEnabled());
  test::saveSettledScreenshot(*window, "api-key-inspect.png");

  // Checked without a wait: the same controller stays on top and its adapter is already in create
  // mode when the call returns. A second form pushed over the first would change the pointer.
  screen->showApiKeyForm(std::nullopt);
  EXPECT_EQ(nav->topViewController(), form);
  EXPECT_EQ(form->createApiKeyAdapter->transactionMode(), TransactionMode::create);
}

// Beside the list, Add new over a new key's typed name asks "Leave without saving?", by a click
// on its middle and by keys: Cancel keeps the name, "Do not save" opens the new, empty form, and
// Save (offered once the key can be created) creates it and then opens the new form.
// A created key's form holds nothing to lose: Add new then opens the new form unasked, and
// the menu commands, which ask what the form holds, go on.
TEST_F(ApiKeyScreens, AddNewOverATypedNameAsksFirst) {
  auto screen = makeList();
  showBeside(screen);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QToolButton* addNew = nullptr;
  // The bar button and the widget showing it may not exist yet, so both are looked up anew at each
  // poll until the button can be clicked.
  ASSERT_TRUE(test::waitUntil([&] {
    addNew = screen->addNewBarButton ? host->center->navigationBar()->buttonFor(screen->addNewBarButton.get()) : nullptr;
    return addNew && addNew->isVisible() && addNew->isEnabled();
  }));
  const auto clickMiddle = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
  // A strong reference, unlike the list's own weak one, so the form last looked up stays alive
  // until formShown() looks again.
  std::shared_ptr<CreateApiKeyViewController> form;
  QLineEdit* name = nullptr;
  // The form beside the list, its name field shown, empty when `empty`.
  const auto formShown = [&](bool empty) {
    return test::waitUntil([&] {
      form = screen->inspectorVC.lock();
      name = nullptr;
      if (!form || !form->isViewLoaded() || !form->view()->isVisible()) return false;
      for (auto* e : form->view()->findChildren<QLineEdit*>())
        if (e->isVisible() && !e->isReadOnly()) name = e;
      return name && (!empty || name->text().isEmpty());
    });
  };
  // The question is presented by the form, so it is sought there. This gives null when there is
  // none, and also when something other than an alert is presented.
  const auto question = [&]() -> ui::AlertController* {
    return form ? dynamic_cast<ui::AlertController*>(form->presentedViewController()) : nullptr;
  };
  clickMiddle(addNew);
  ASSERT_TRUE(formShown(true));
  ASSERT_NE(form->view()->window(), nullptr);
  EXPECT_TRUE(window->isAncestorOf(form->view())) << "the form is beside the list";

  // Each round ends with a new, empty form in the pane, which is the state the next one starts
  // from.
  for (const bool byMouse : {true, false}) {
    SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
    // An ASSERT in a lambda returns from the lambda alone, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    const auto useAddNew = [&] {
      if (byMouse) return clickMiddle(addNew);
      // Backtab from the form, out of its pane, to the list's toolbar.
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
      name->setFocus(Qt::TabFocusReason);
      QStringList passed;
      // At most 40 steps back, ending as soon as the button has the focus. Space then presses it,
      // as it does a focused button in Qt.
      for (int i = 0; i < 40 && !addNew->hasFocus(); ++i) {
        QWidget* at = QApplication::focusWidget();
        passed << (at ? at->metaObject()->className() : "nothing");
        QTest::keyClick(at ? at : window.get(), Qt::Key_Backtab);
      }
      ASSERT_TRUE(addNew->hasFocus()) << passed.join(", ").toStdString();
      QTest::keyClick(addNew, Qt::Key_Space);
    };
    // The question's window has gone: the keys go to the list's window again.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    name->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(name, "Release pipeline");
    // Kept to compare by identity after Cancel: it must be this very form, not a new one with the
    // same text.
    const auto opened = form;
    EXPECT_TRUE(form->holdsUnsavedWork()) << "the typed name, before the form has it";
    ASSERT_NO_FATAL_FAILURE(useAddNew());
    ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; })) << "Add new asks";
    ASSERT_TRUE(question()->buttonFor(localized("do_not_save")));
    if (byMouse) test::saveSettledScreenshot(*question()->view()->window(), "api-key-add-new-asks.png");
    // Escape has to do the same as the Cancel button, so both rounds share the checks that follow.
    if (byMouse)
      clickMiddle(question()->buttonFor(localized("common_cancel")));
    else
      QTest::keyClick(question()->view(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !question(); }));
    EXPECT_EQ(screen->inspectorVC.lock(), opened) << "Cancel keeps the form";
    EXPECT_EQ(name->text(), "Release pipeline") << "Cancel keeps the typed name";
    if (byMouse) test::saveSettledScreenshot(*window, "api-key-cancel-keeps-name.png");
    EXPECT_TRUE(form->holdsUnsavedWork());

    // Asking again shows that Cancel didn't use the question up: the name is still unsaved work.
    ASSERT_NO_FATAL_FAILURE(useAddNew());
    ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
    QPushButton* leave = question()->buttonFor(localized("do_not_save"));
    ASSERT_TRUE(leave);
    if (byMouse) {
      clickMiddle(leave);
    } else {
      // The question must hold the focus before the Tabs are sent, or they would walk through the
      // window behind it.
      ASSERT_TRUE(test::waitUntil([&] { return test::focusIsWithin(question()->view()); })) << "the question has the keyboard";
      QStringList passed;
      ASSERT_TRUE(test::tabUntil(*question()->view(), [&] { return leave->hasFocus(); }, 6, passed))
          << passed.join(", ").toStdString();
      QTest::keyClick(leave, Qt::Key_Space);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !question(); }));
    ASSERT_TRUE(formShown(true)) << "Do not save opens the new, empty form";
    EXPECT_EQ(form->createApiKeyAdapter->transactionMode(), TransactionMode::create);
    EXPECT_FALSE(form->holdsUnsavedWork());
  }

  // A form that can be saved: the question offers Save, which creates the key, shows its secret
  // and then opens the new form asked for. Created by the form's own Save, the key's name stays
  // in the form, stored.
  const auto typeASavableKey = [&](const char* typed) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    name->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(name, typed);
    form->createApiKeyAdapter->didSelectOption(apiScopeOption(ApiAccessScope::exportKeys));
    ASSERT_TRUE(test::waitUntil([&] { return form->macStyleBottomBar->primaryButton->isEnabled(); }));
  };
  // The secret's sheet belongs to the list, so its closing is awaited there. Until it is gone, the
  // list's presented controller isn't free for the next step.
  const auto dismissTheSecret = [&] {
    ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<DisplayPrivateKeyViewController*>(screen->presentedViewController()); }));
    clickMiddle(static_cast<DisplayPrivateKeyViewController*>(screen->presentedViewController())->dismissButtonMac);
    ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() == nullptr; }));
  };
  ASSERT_NO_FATAL_FAILURE(typeASavableKey("Release pipeline"));
  clickMiddle(addNew);
  ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
  QPushButton* saveFirst = question()->buttonFor(localized("common_save"));
  ASSERT_TRUE(saveFirst) << "a form that can be saved is offered Save";
  // The request for a new form has to survive the creation: the list keeps it while the key is
  // made and opens the form afterwards.
  clickMiddle(saveFirst);
  ASSERT_NO_FATAL_FAILURE(dismissTheSecret());
  ASSERT_TRUE(formShown(true)) << "Save goes on to the new form";
  EXPECT_EQ(form->createApiKeyAdapter->transactionMode(), TransactionMode::create);

  ASSERT_NO_FATAL_FAILURE(typeASavableKey("Build server"));
  clickMiddle(form->macStyleBottomBar->primaryButton);
  ASSERT_NO_FATAL_FAILURE(dismissTheSecret());
  EXPECT_FALSE(form->holdsUnsavedWork()) << "a created key's name is not work to lose";
  // The stored key's form takes the pane once the list has the key.
  ASSERT_TRUE(test::waitUntil([&] {
    auto shown = screen->inspectorVC.lock();
    return shown && shown->createApiKeyAdapter->transactionMode() == TransactionMode::update;
  }));
  clickMiddle(addNew);
  ASSERT_TRUE(formShown(true)) << "Add new after a creation opens the new form unasked";
  // formShown() has just pointed form at the new one, so this checks that no question stands over
  // it.
  EXPECT_FALSE(question());
}

TEST_F(ApiKeyScreens, SheetWithoutAKeyShowsNotAvailableAndCopiesNothing) {
  // A marker on the clipboard: if it is still there after the copy call, nothing was written, not
  // even "N/A".
  ui::Pasteboard::setString("kept");
  auto sheet = std::make_shared<DisplayPrivateKeyViewController>(generic);
  show(sheet);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->privateKey && sheet->privateKey->isVisible(); }));
  EXPECT_EQ(sheet->privateKey->toPlainText(), "N/A");
  sheet->didTapCopyKeyButton();
  EXPECT_EQ(ui::Pasteboard::string(), "kept");
  // A key with an empty secret still counts as a key: "PUB", the dot and nothing after it give
  // "PUB.", not "N/A".
  sheet->viewModel = CreateApiKeyResponse{"PUB", ""};
  EXPECT_EQ(sheet->shownKeyText(), "PUB.");
}

}  // namespace api_key_screens_tests
}  // namespace tavrine
