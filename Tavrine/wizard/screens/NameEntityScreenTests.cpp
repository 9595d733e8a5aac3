// The name entry screen of the wizards in a window: its titles and buttons by
// wizard, and the filter editor's report of every keystroke.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {
namespace name_entry {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

// Gives the adapter one fixed user, organization and project, each sent once on subscription.
struct Settings : UserSettingsProvider {
  rx::Observable<UserViewModel> signedInUser() const override {
    UserViewModel u;
    u.id = "u1";
    return rx::Observable<UserViewModel>::just(u);
  }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    auto o = OrganizationViewModel::initEmpty();
    o.id = "o1";
    return rx::Observable<OrganizationViewModel>::just(o);
  }
  rx::Observable<ProjectViewModel> selectedProject() const override {
    auto p = ProjectViewModel::makeEmpty();
    p.id = "p1";
    return rx::Observable<ProjectViewModel>::just(p);
  }
  // never() neither emits nor completes, so anything waiting on this map, or on the one below,
  // stays without a value for the whole test.
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// Grants every permission at once, so the only thing that can hold the button back in these tests
// is the name itself.
struct Everyone : PermissionResolver {
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Opens the real screen in a real window with a background serial queue behind it. Results that
// pass through that queue arrive later, so the tests poll for them with waitUntil.
class NameEntryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Needed before a screen is opened, so that work sent to the main scheduler runs in Qt's event
    // loop.
    installQtMainScheduler();
    registerUiKitColors();
  }

  // Workflow, presentation style and observer are all set before the window is shown. The screen
  // reads the first two for its title and buttons, and it subscribes to keystrokes only if an
  // observer is already there when it binds.
  std::shared_ptr<NameEntityViewController> openNameEntry(ViewWorkflow workflow, ViewControllerPresentation style) {
    adapter = std::make_shared<NameEntityAdapter>(generic, generic, std::make_shared<Everyone>(),
                                                  std::make_shared<Settings>(), nullptr);
    adapter->prefill(std::nullopt, "Shown to the translators of the task.");
    auto screen = std::make_shared<NameEntityViewController>(adapter, generic);
    screen->workflow = workflow;
    screen->presentationStyle = style;
    screen->applyWorkflowToAdapters();
    screen->setWizardStep(WizardStep::nameTask);
    screen->entityNameObserver = [this](const EntityPayload& p) {
      // The filter editor reports from the generic queue while the test reads on the GUI thread,
      // so both sides take the lock.
      std::lock_guard lock(m);
      payloads.push_back(p);
    };
    show(screen);
    return screen;
  }
  void show(std::shared_ptr<ui::ViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(600, 420);
    window->makeKeyAndVisible();
  }
  // Returns a copy made under the lock, so the caller can examine it while more reports arrive.
  std::vector<EntityPayload> received() {
    std::lock_guard lock(m);
    return payloads;
  }

  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<NameEntityAdapter> adapter;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
  std::mutex m;
  std::vector<EntityPayload> payloads;
};

// The rows appear some time after the window does. The wait is for both sections and the first
// cell, and a null result means they never came, which the callers assert on.
QLineEdit* nameField(NameEntityViewController& screen) {
  ui::CollectionView* list = screen.mainCollectionView;
  if (!test::waitUntil([&] { return list->numberOfSections() == 2 && list->cellForItem({0, 0}); })) return nullptr;
  return list->cellForItem({0, 0})->findChild<QLineEdit*>();
}

TEST_F(NameEntryTest, NameEntryTitlesAndButtonsFollowTheWizard) {
  struct Case {
    ViewWorkflow workflow;
    const char* title;
    const char* primary;
  };
  // Same screen, two wizards: the task ends with this step and saves, while the template goes on
  // to a next one.
  for (const Case& c : {Case{ViewWorkflow::taskCreation, "member_name_placeholder", "common_save"},
                        Case{ViewWorkflow::exportTemplateCreation, "template_name", "common_next"}}) {
    auto screen = openNameEntry(c.workflow, ViewControllerPresentation::viaNavigationStack);
    QLineEdit* field = nameField(*screen);
    ASSERT_TRUE(field);
    EXPECT_EQ(screen->title(), localized(c.title));
    QPushButton* primary = screen->macStyleBottomBar->primaryButton;
    EXPECT_EQ(primary->text().toStdString(), localized(c.primary));
    // No name was prefilled, so the form starts out not savable.
    EXPECT_FALSE(primary->isEnabled());
    field->setFocus();
    QTest::keyClicks(field, "Spring");
    // Validity is worked out away from the GUI thread, so the button needs a moment to follow the
    // typing.
    ASSERT_TRUE(test::waitUntil([&] { return primary->isEnabled(); }));
    if (c.workflow == ViewWorkflow::taskCreation) test::saveScreenshot(*window, "name-entry.png");
    // The name is reported once, when the button is pressed.
    EXPECT_TRUE(received().empty());
    QTest::mouseClick(primary, Qt::LeftButton);
    // No wait is needed: the click reports straight from the GUI thread.
    ASSERT_EQ(received().size(), 1u);
    const auto sent = received()[0];
    ASSERT_EQ(sent.data.size(), 1u);
    EXPECT_EQ(*sent.data[0].as<std::string>(), "Spring");
    EXPECT_EQ(sent.navigationIntent, NavigationIntent::goForward);
    EXPECT_EQ(sent.entityType, EntityType::notAnEntity);
    EXPECT_EQ(sent.wizardStep, WizardStep::nameTask);
    // Emptied again, the name cannot be saved.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(test::waitUntil([&] { return !primary->isEnabled(); }));
    // Called directly rather than through a button, and it reports even though the name is now
    // empty. The payload has no data and the export-template type in both wizards, so a reader
    // must go by the intent.
    screen->didSelectBack();
    const auto back = received().back();
    EXPECT_TRUE(back.data.empty());
    EXPECT_EQ(back.entityType, EntityType::exportTemplate);
    EXPECT_EQ(back.navigationIntent, NavigationIntent::goBack);
    // Cleared so that the next pass counts from zero. The mutex is not recursive, so received()
    // must not be called while this lock is held.
    std::lock_guard lock(m);
    payloads.clear();
  }
}

TEST_F(NameEntryTest, TheFilterEditorTakesEveryKeystrokeAndShowsNoButtonsAsADetail) {
  auto screen = openNameEntry(ViewWorkflow::filterCreation, ViewControllerPresentation::asSplitViewDetail);
  QLineEdit* field = nameField(*screen);
  ASSERT_TRUE(field);
  EXPECT_EQ(screen->title(), localized("filter_name_placeholder"));
  EXPECT_TRUE(screen->navigationItem().hidesBackButton());
  EXPECT_TRUE(screen->navigationItem().rightBarButtonItems().empty());
  EXPECT_FALSE(screen->macStyleBottomBar->isVisible());
  field->setFocus();
  QTest::keyClicks(field, "Mine");
  // Four letters make four reports, with no button pressed.
  ASSERT_TRUE(test::waitUntil([&] { return received().size() == 4; }));
  // Each report carries the whole name so far, not the letter just typed.
  EXPECT_EQ(*received().back().data.at(0).as<std::string>(), "Mine");
  EXPECT_EQ(received().back().navigationIntent, NavigationIntent::goForward);
}

}  // namespace name_entry
}  // namespace
}  // namespace tavrine
