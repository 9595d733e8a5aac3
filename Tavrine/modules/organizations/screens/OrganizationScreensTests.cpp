// The organisation screens offscreen, each over its real adapter with the
// organisation records, the payment customer and the user settings stood in.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/adapters/OrganizationAdaptersTestSupport.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/modules/organizations/adapters/OrgActionsAdapter.h"
#include "Tavrine/modules/organizations/adapters/OrgSwitcherAdapter.h"
#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/modules/organizations/screens/OrgSwitcherViewController.h"
#include "Tavrine/modules/organizations/screens/UpdateOrgViewController.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/rows/SwitchRows.h"
#include "platform/ui/SearchBar.h"
#include <QCheckBox>
#include <QToolButton>
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace organization_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using namespace orgtest;
using platform::strings::localized;
using test::saveScreenshot;
using test::waitUntil;

// The fixture holds the data sources the adapters read and write, so a test can set them up before
// building a screen and inspect them afterwards. GoogleTest builds a new fixture for each test, so
// records, logs and `selected` start fresh. The member initialisers run in declaration order and
// some use earlier members, so reordering the fields can break them.
struct Screens : ::testing::Test {
  static void SetUpTestSuite() {
    // Runs once per test suite, and the derived fixtures inherit it, so the scheduler and the
    // colours are in place before any of their screens is built.
    installQtMainScheduler();
    registerUiKitColors();
  }
  // Work on these two serial queues leaves the GUI thread, so a result isn't there when the
  // triggering call returns. That is why the tests poll with waitUntil after typing or clicking
  // instead of checking straight away.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  rx::SchedulerPtr network = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.network"));
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Organizations> organizations = std::make_shared<Organizations>();
  // Writes into the organisations' log, so that a single list shows how customer requests and
  // saves follow one another. It needs `organizations` to be declared above it.
  std::shared_ptr<Customers> customers = std::make_shared<Customers>(organizations->log);
  std::shared_ptr<Ids> ids = std::make_shared<Ids>();
  std::vector<OrganizationViewModel> selected;
  // Handed to the adapters as their way of selecting an organisation. It only records the choice
  // in the fixture and does not feed it back into `settings->org`.
  std::function<void(const OrganizationViewModel&)> select = [this](const OrganizationViewModel& o) {
    selected.push_back(o);
  };

  // Builds the create form over a real adapter. The workflow is assigned before
  // applyWorkflowToAdapters, which has to find the final value, and both happen before the screen
  // is shown. Tests that need another signed-in user or failing sources set them before calling
  // this.
  std::shared_ptr<CreateOrgViewController> createScreen(ViewWorkflow workflow) {
    auto adapter = std::make_shared<CreateOrgAdapter>(generic, network, resolver, settings, ids, organizations,
                                                      std::make_shared<PhoneNumberPresenterImpl>(), customers, select);
    auto screen = std::make_shared<CreateOrgViewController>(generic, adapter, nullptr, nullptr);
    screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    screen->workflow = workflow;
    screen->applyWorkflowToAdapters();
    return screen;
  }

  // A window of its own holding the screen in a navigation stack.
  std::unique_ptr<ui::Window> show(std::shared_ptr<ui::ViewController> root, std::shared_ptr<ui::ViewController> top = {}) {
    // With `top` given, `root` lies beneath it and the tested screen has something to close back
    // to; without it the tested screen is itself the root. The push is not animated, so `top` is
    // in place before the window appears. The caller must keep the returned window for as long as
    // it works with the screen.
    auto nav = std::make_shared<ui::NavigationController>(root);
    if (top) nav->pushViewController(top, false);
    auto window = std::make_unique<ui::Window>(nav);
    window->resize(720, 520);
    window->makeKeyAndVisible();
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // can't be used in a function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
};

// The row a list's keyboard frame stands on, if any.
std::optional<ui::IndexPath> currentRow(ui::CollectionView* list) {
  // The frame is found by its object name and turned back into a row through its centre, a point
  // well clear of the neighbouring rows' edges. A missing frame and a hidden one both count as no
  // current row.
  auto* frame = list->viewport()->findChild<QWidget*>("currentFrame");
  if (!frame || !frame->isVisible()) return std::nullopt;
  return list->indexPathAt(frame->geometry().center());
}

// Looks at item 0 of the section, which suits forms with one row to a section. The result is null
// when the cell isn't there yet or is of another class, so callers wait for it or assert it before
// use.
template <class Cell>
Cell* cellAt(ui::CollectionView* list, int section) {
  return dynamic_cast<Cell*>(list->cellForItem({section, 0}));
}

// Null until the list has built the name cell, which is why the tests wait on this before typing.
// They look the field up again at each use rather than keep the pointer.
QLineEdit* nameField(CreateOrgViewController& screen) {
  auto* cell = cellAt<EntityNameCCell>(screen.mainCollectionView, static_cast<int>(CreateOrgSection::orgNameTextField));
  return cell ? cell->entityName->field.data() : nullptr;
}

// The account-setup path from end to end: here the form's own adapter requests the payment
// customer, writes the record and selects it, whereas under `selectEntity` the form writes nothing
// and passes the organisation on.
TEST_F(Screens, CreateOrganisationInAccountSetupSavesWithTheCustomerAndSelectsIt) {
  auto screen = createScreen(ViewWorkflow::accountSetup);
  auto window = show(screen);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(waitUntil([&] { return nameField(*screen) != nullptr; }));
  EXPECT_EQ(screen->title(), localized("title_create_organization"));
  // A signed-up user reads why, with the learn-more link; the Mac form has no save row.
  auto* footer = cellAt<FooterCCell>(list, static_cast<int>(CreateOrgSection::createOrgExplanation));
  ASSERT_TRUE(footer);
  EXPECT_TRUE(footer->calloutIsClickable());
  EXPECT_EQ(list->numberOfItems(static_cast<int>(CreateOrgSection::saveOrg)), 0);

  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  EXPECT_TRUE(save->isVisible());
  // With no name typed there is nothing to save, so the button starts disabled and is enabled only
  // after the typed text has gone through the adapter.
  EXPECT_FALSE(save->isEnabled());
  // The blanks on both sides are deliberate input: the record checked below must hold "Acme"
  // without them.
  QTest::keyClicks(nameField(*screen), "  Acme  ");
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  saveScreenshot(*window, "create-organization-account-setup.png");

  QTest::mouseClick(save, Qt::LeftButton);
  // Selecting comes after writing, so this single wait also covers the saved record that is read
  // next.
  ASSERT_TRUE(waitUntil([&] { return selected.size() == 1; }));
  ASSERT_EQ(organizations->saved.size(), 1u);
  const auto& stored = organizations->saved[0];
  EXPECT_EQ(stored.name, "Acme");
  // One saved record that already carries the customer id shows that the customer was requested
  // before the write, not added by a second one.
  EXPECT_EQ(stored.stripeCustomerId, "cus_1");
  EXPECT_EQ(stored.creationDate, stored.modifiedDate);  // still new
  EXPECT_EQ(stored.createdBy, "u1");
  EXPECT_EQ(selected[0].id, stored.id);
}

// Two failures at once with different weight: a failed customer request must not stop the save,
// while a failed save must be reported, select nothing and leave the form as it was for another
// try.
TEST_F(Screens, CreateOrganisationShowsAFailedWriteAndKeepsTheName) {
  organizations->failSaves = true;
  customers->fail = true;
  // Accepted before the form is built, so the explanation is drawn for a guest from the start.
  settings->signedIn.accept(user("u1", "", "", true));
  auto screen = createScreen(ViewWorkflow::accountSetup);
  auto window = show(screen);
  ASSERT_TRUE(waitUntil([&] { return nameField(*screen) != nullptr; }));
  auto* footer = cellAt<FooterCCell>(screen->mainCollectionView, static_cast<int>(CreateOrgSection::createOrgExplanation));
  ASSERT_TRUE(footer);
  EXPECT_FALSE(footer->calloutIsClickable());  // a guest gets no link

  QTest::keyClicks(nameField(*screen), "Acme");
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  QTest::mouseClick(save, Qt::LeftButton);
  // The failure reaches the user as an alert presented by the form itself, so the form is still
  // open beneath it with its text.
  ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() != nullptr; }));
  auto* alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  saveScreenshot(*window, "create-organization-failed.png");
  // The attempt is recorded although it fails, so this count means writes tried, not writes that
  // succeeded.
  ASSERT_EQ(organizations->saved.size(), 1u);
  EXPECT_EQ(organizations->saved[0].stripeCustomerId, "");  // the failed customer request left it empty
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(nameField(*screen)->text(), "Acme");
}

// Under `selectEntity` the form closes first and then reports the new organisation to its observer
// as a payload. The bare `root` below it gives the stack something to return to.
TEST_F(Screens, CreateOrganisationFromTheSwitcherHandsItBackAfterClosing) {
  auto root = std::make_shared<ui::ViewController>();
  auto screen = createScreen(ViewWorkflow::selectEntity);
  std::vector<EntityPayload> received;
  bool closedFirst = false;
  // The observer is stored in the screen, so capturing a shared pointer there would form a cycle
  // and keep the screen alive for good.
  std::weak_ptr<CreateOrgViewController> weak = screen;
  screen->entityModificationObserver = [&, weak](const EntityPayload& payload) {
    auto s = weak.lock();
    // True when the screen is gone, has left its stack or is no longer on top. The tests run in
    // that order, so a null pointer is never followed. The flag is set before the payload is
    // stored, so a wait on `received` covers it too.
    closedFirst = !s || !s->navigationController() || s->navigationController()->topViewController() != s.get();
    received.push_back(payload);
  };
  auto window = show(root, screen);
  ASSERT_TRUE(waitUntil([&] { return nameField(*screen) != nullptr; }));
  EXPECT_TRUE(screen->macTitleView->isVisible());
  // The explanation belongs to account setup: the same section that holds the footer there has no
  // item in this workflow.
  EXPECT_EQ(screen->mainCollectionView->numberOfItems(static_cast<int>(CreateOrgSection::createOrgExplanation)), 0);
  QTest::keyClicks(nameField(*screen), "Beta");
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  saveScreenshot(*window, "create-organization-from-switcher.png");
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
  EXPECT_TRUE(closedFirst);
  EXPECT_TRUE(organizations->saved.empty());  // the switcher stores it
  // at(0) throws on an empty payload, which GoogleTest reports as a failure, and as<> is checked
  // for null in case the entity is of another type.
  const auto* org = received[0].data.at(0).as<OrganizationViewModel>();
  ASSERT_TRUE(org);
  EXPECT_EQ(org->name, "Beta");
  EXPECT_EQ(received[0].transactionMode, TransactionMode::createOrUpdate);
}

// ---- the switcher

struct Switcher : Screens {
  std::vector<std::vector<OrganizationViewModel>> allStored;
  // The base fixture is fully constructed before this initialiser runs, so its schedulers and
  // sources can be used here. The selection store's two callbacks record the chosen organisation
  // and the whole list separately.
  std::shared_ptr<OrgSwitcherAdapter> adapter = std::make_shared<OrgSwitcherAdapter>(
      generic, network, organizations, settings, resolver,
      OrganizationSelectionStore{select, [this](const std::vector<OrganizationViewModel>& all) { allStored.push_back(all); }},
      std::make_shared<TextHighlighterImpl>(), std::make_shared<PhoneNumberPresenterImpl>());
  // The earlier choice is set before the screen exists, so the row of "o1" comes up selected as
  // soon as the list is filled.
  std::shared_ptr<OrgSwitcherViewController> makeSwitcher() {
    adapter->previouslySelectedEntityIds = {"o1"};
    // The factory delivers a form prepared for account setup. The creation test expects
    // `selectEntity` on the form that opens, so the switcher has to set the workflow itself and
    // can't rely on what the factory chose.
    return std::make_shared<OrgSwitcherViewController>(adapter, generic,
                                                       [this] { return createScreen(ViewWorkflow::accountSetup); });
  }
  // Reads the names from the list's items rather than from its cells, so the result doesn't depend
  // on what has been drawn. An item that is missing or of another type is left out, and the
  // comparison then fails on a shorter list.
  static std::vector<std::string> rows(ui::CollectionView* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->numberOfItems(0); ++i)
      if (auto item = list->itemIdentifier({0, i}))
        if (const auto* o = item->as<OrganizationViewModel>()) out.push_back(OrgSwitcherAdapter::displayedName(*o));
    return out;
  }
};

// Follows one choice through its stages: the row is clicked, the organisation is selected, the
// screen closes and the observer receives it. The bottom bar and the search are checked on the
// way.
TEST_F(Switcher, ListsSearchesAndHandsTheChosenOrganisationOverAfterClosing) {
  organizations->ofUser.onNext({organization("o1", "Acme"), organization("o2", "Beta works"), organization("o3", "Gamma")});
  auto root = std::make_shared<ui::ViewController>();
  auto switcher = makeSwitcher();
  std::vector<std::string> received;
  bool closedFirst = false;
  std::weak_ptr<OrgSwitcherViewController> weak = switcher;
  switcher->orgSelectionObserver = [&, weak](const OrganizationViewModel& o) {
    auto s = weak.lock();
    closedFirst = !s || !s->navigationController() || s->navigationController()->topViewController() != s.get();
    received.push_back(o.id);
  };
  auto window = show(root, switcher);
  ui::CollectionView* list = switcher->mainView;
  // Both conditions are needed: the rows may be there before the earlier choice is marked on row
  // 0.
  ASSERT_TRUE(waitUntil([&] { return list->numberOfItems(0) == 3 && list->isSelected({0, 0}); }));
  // Nothing here is the user's own: another organisation may be created.
  EXPECT_TRUE(switcher->macStyleBottomBar->options1Button->isVisible());
  EXPECT_FALSE(switcher->macStyleBottomBar->primaryButton->isVisible());
  EXPECT_EQ(list->rectForItem({0, 0}).height(), 35);
  saveScreenshot(*window, "org-switcher.png");

  // The information button is heard by what it is about, its alert's sentence as its description.
  QAccessibleInterface* info = QAccessible::queryAccessibleInterface(switcher->macStyleBottomBar->leadingInfoButton);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text(QAccessible::Name).toStdString(), "More information about " + localized("where_is_my_org"));
  // The sentence names the signed-in user and may arrive after the button is shown, hence the
  // wait. On failure the text found is printed.
  EXPECT_TRUE(waitUntil([&] { return info->text(QAccessible::Description).contains("ann@example.com"); }))
      << info->text(QAccessible::Description).toStdString();
  // Each tap on the information button is one alert naming the user.
  QTest::mouseClick(switcher->macStyleBottomBar->leadingInfoButton, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return switcher->presentedViewController() != nullptr; }));
  auto* alert = dynamic_cast<ui::AlertController*>(switcher->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), localized("where_is_my_org"));
  // A missing message becomes an empty string, so the check fails normally instead of reading an
  // empty optional.
  EXPECT_NE(alert->message().value_or("").find("ann@example.com"), std::string::npos);
  // Closed without animation, so that the typing and the click below meet the switcher with no
  // alert over it.
  alert->dismiss(false);

  // The keys go to the line edit inside the search bar. Lower-case "beta" must find "Beta works",
  // so matching ignores case.
  QTest::keyClicks(switcher->searchBar->findChild<QLineEdit*>(), "beta");
  ASSERT_TRUE(waitUntil([&] { return rows(list) == std::vector<std::string>{"Beta works"}; }));
  saveScreenshot(*window, "org-switcher-search.png");
  // Row 0 was "o1" before the search and is "o2" now. Choosing "o2" proves that a click is
  // resolved against the filtered list and not the full one.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({0, 0}).center());
  ASSERT_TRUE(waitUntil([&] { return selected.size() == 1; }));
  EXPECT_EQ(selected[0].id, "o2");
  EXPECT_TRUE(received.empty());  // not before the screen has started closing
  ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0], "o2");
  EXPECT_TRUE(closedFirst);
}

TEST_F(Switcher, WithoutAnObserverAChoiceOnlySelectsAndAnOwnOrganisationHidesCreation) {
  // The third argument makes "u1", the signed-in user, the creator of "o1". Owning one
  // organisation is what removes the create button.
  organizations->ofUser.onNext({organization("o1", "Acme", "u1"), organization("o2", "Beta")});
  auto root = std::make_shared<ui::ViewController>();
  auto switcher = makeSwitcher();
  auto window = show(root, switcher);
  ui::CollectionView* list = switcher->mainView;
  ASSERT_TRUE(waitUntil([&] { return list->numberOfItems(0) == 2; }));
  // Read after the rows have arrived, since the organisations in them decide whether creation is
  // offered.
  EXPECT_FALSE(switcher->macStyleBottomBar->options1Button->isVisible());
  // By keyboard: Down only moves to the other organisation, Return chooses it.
  window->activateWindow();
  // Qt gives a widget keyboard focus only in the active window; before that, setFocus merely notes
  // the wish and the frame checks below would be premature.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The chosen organisation is framed once the list shows it chosen.
  ASSERT_TRUE(waitUntil([&] { return list->isSelected({0, 0}); }));
  list->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(currentRow(list), (ui::IndexPath{0, 0}));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(currentRow(list), (ui::IndexPath{0, 1}));
  // A wait for a condition can't show that nothing happens, so the test lets time pass in which a
  // selection caused by the arrow key would turn up.
  QTest::qWait(100);
  EXPECT_TRUE(selected.empty()) << "moving switches nothing";
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return selected.size() == 1; }));
  EXPECT_EQ(selected[0].id, "o2");
  // Emptied so that the next wait counts the mouse click alone and isn't met at once by the
  // keyboard choice.
  selected.clear();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({0, 0}).center());
  ASSERT_TRUE(waitUntil([&] { return selected.size() == 1; }));
  // Leaves time for a closing animation that must not come: with no observer set, the choice is
  // recorded and the switcher stays on top.
  QTest::qWait(600);
  EXPECT_EQ(root->navigationController()->topViewController(), switcher.get());
}

// The switcher and the create form working together: the button opens the form in the same stack,
// the form closes and hands its organisation back, and the switcher's adapter saves it.
TEST_F(Switcher, CreatesAnotherOrganisationInItsStackAndListsItOnceSaved) {
  organizations->ofUser.onNext({organization("o1", "Acme")});
  auto root = std::make_shared<ui::ViewController>();
  auto switcher = makeSwitcher();
  auto window = show(root, switcher);
  ASSERT_TRUE(waitUntil([&] { return switcher->macStyleBottomBar->options1Button->isVisible(); }));
  QTest::mouseClick(switcher->macStyleBottomBar->options1Button, Qt::LeftButton);
  auto* nav = switcher->navigationController();
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<CreateOrgViewController*>(nav->topViewController()) != nullptr; }));
  // The pointer doesn't own the form, which may be destroyed once saving closes it. After the
  // click on save the test therefore touches only `nav` and `switcher`.
  auto* form = dynamic_cast<CreateOrgViewController*>(nav->topViewController());
  EXPECT_EQ(form->workflow, ViewWorkflow::selectEntity);
  EXPECT_EQ(form->viewPurpose, ViewPurpose::create);
  ASSERT_TRUE(waitUntil([&] { return nameField(*form) != nullptr; }));
  QTest::keyClicks(nameField(*form), "Delta");
  ASSERT_TRUE(waitUntil([&] { return form->macStyleBottomBar->primaryButton->isEnabled(); }));
  QTest::mouseClick(form->macStyleBottomBar->primaryButton, Qt::LeftButton);
  // The switcher's list saves it (with the owner membership, in the real provider).
  ASSERT_TRUE(waitUntil([&] { return organizations->saved.size() == 1; }));
  EXPECT_EQ(organizations->saved[0].name, "Delta");
  // No wait is needed: the form hands its organisation over after closing, so by the time a record
  // is saved the switcher is on top again.
  EXPECT_EQ(nav->topViewController(), switcher.get());
  // The test's source doesn't send saved records back by itself, so the test emits the new list.
  // The row for "Delta" then comes from the source and not from the form.
  organizations->ofUser.onNext({organization("o1", "Acme"), organizations->saved[0]});
  ASSERT_TRUE(waitUntil([&] { return rows(switcher->mainView) == std::vector<std::string>{"Acme", "Delta"}; }));
}

// ---- the settings form

struct Settings_ : Screens {
  // `debug` is an argument of the adapter rather than a compile-time switch, so one test binary
  // can cover both the release form and the debug form.
  std::shared_ptr<UpdateOrgViewController> settingsScreen(bool debug) {
    auto adapter = std::make_shared<UpdateOrgAdapter>(generic, network, resolver, settings, ids, organizations,
                                                      customers, nullptr, select, debug);
    auto screen = std::make_shared<UpdateOrgViewController>(generic, adapter);
    screen->workflow = ViewWorkflow::createEntity;
    screen->applyWorkflowToAdapters();
    return screen;
  }
  // Null both before the row is drawn and for a section without a row.
  static FreeFormCCell* field(UpdateOrgViewController& s, UpdateOrgSection section) {
    return cellAt<FreeFormCCell>(s.mainCollectionView, static_cast<int>(section));
  }
};

// Saving sets off a chain whose order matters: the customer is updated, the organisation saved,
// then selected, and the form closes. The new name also goes to the opener's observer.
TEST_F(Settings_, RenamingReportsTheNameUpdatesTheCustomerSavesSelectsAndCloses) {
  auto org = organization("o1", "Acme");
  org.stripeCustomerId = "cus_9";
  // The form edits whatever organisation the settings hold, so this must be in place before the
  // screen is built.
  settings->org.accept(org);
  auto root = std::make_shared<ui::ViewController>();
  auto screen = settingsScreen(false);
  std::vector<std::string> names;
  screen->orgNameChangedObserver = [&](const std::string& name) { names.push_back(name); };
  auto window = show(root, screen);
  // Waits for the text and not just for the cell, since typing into a field that is still to be
  // filled would be overwritten.
  ASSERT_TRUE(waitUntil([&] {
    auto* name = field(*screen, UpdateOrgSection::orgName);
    return name && name->freeFormText->text() == "Acme";
  }));
  // A release build shows no payment-customer id.
  EXPECT_EQ(screen->mainCollectionView->numberOfItems(static_cast<int>(UpdateOrgSection::stripeCustomerId)), 0);
  auto* colours = cellAt<SwitchCell>(screen->mainCollectionView, static_cast<int>(UpdateOrgSection::allowTaggingWithColors));
  ASSERT_TRUE(colours);
  EXPECT_TRUE(colours->macCheckbox->isChecked());
  // Turns tag colours from on to off. Nothing is written yet; the change travels with the rename
  // and is checked in the saved record.
  colours->macCheckbox->click();

  QLineEdit* name = field(*screen, UpdateOrgSection::orgName)->freeFormText;
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  // Selecting the text first makes the typed keys replace "Acme" rather than extend it.
  name->selectAll();
  QTest::keyClicks(name, "   ");
  ASSERT_TRUE(waitUntil([&] { return !save->isEnabled(); }));  // blanks are no name
  name->selectAll();
  QTest::keyClicks(name, "Acme Tools");
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  saveScreenshot(*window, "org-settings.png");
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return selected.size() == 1; }));
  // A single entry shows that the name is reported on saving and not at each keystroke.
  EXPECT_EQ(names, std::vector<std::string>{"Acme Tools"});
  // The exact comparison fixes both the order and the count: the customer is renamed under its
  // existing id, then one save follows.
  EXPECT_EQ(*organizations->log, (std::vector<std::string>{"customer Acme Tools cus_9", "save Acme Tools"}));
  EXPECT_FALSE(organizations->saved.at(0).tagsHaveColors);
  EXPECT_EQ(selected[0].name, "Acme Tools");
  // Closing is awaited separately because the selection can arrive while the form is still on the
  // stack.
  ASSERT_TRUE(waitUntil([&] { return root->navigationController()->topViewController() == root.get(); }));
}

TEST_F(Settings_, ADebugBuildShowsThePaymentCustomerIdBetweenTheNameAndTheSwitches) {
  auto org = organization("o1", "Acme");
  org.stripeCustomerId = "cus_9";
  settings->org.accept(org);
  // With the flag set, the section that stays empty in the release form gets a row filled from the
  // stored id.
  auto screen = settingsScreen(true);
  auto window = show(screen);
  ASSERT_TRUE(waitUntil([&] { return field(*screen, UpdateOrgSection::stripeCustomerId) != nullptr; }));
  auto* id = field(*screen, UpdateOrgSection::stripeCustomerId);
  EXPECT_EQ(id->freeFormText->text(), "cus_9");
  EXPECT_EQ(id->freeFormText->placeholderText(), "Stripe Customer Id");
  saveScreenshot(*window, "org-settings-debug.png");
}

// ---- the actions grid

TEST_F(Screens, ActionTilesInOrderOpenTheSettingsWhoseRenameRetitlesTheGrid) {
  auto adapter = std::make_shared<OrgActionsAdapter>(generic, settings->org.asObservable(), select, network, nullptr);
  // The settings form is the one factory supplied here, the others being null, so the test opens
  // no tile but number 1.
  auto actions = std::make_shared<OrgActionsViewController>(
      generic, adapter, nullptr, nullptr,
      [this] {
        // Each opening gets a new adapter and form. The test opens the settings twice, first by
        // Return and then by mouse, and the second form must not inherit anything from the first.
        auto form = std::make_shared<UpdateOrgAdapter>(generic, network, resolver, settings, ids, organizations,
                                                       customers, nullptr, select, false);
        return std::make_shared<UpdateOrgViewController>(generic, form);
      },
      nullptr);
  auto window = show(actions);
  ui::CollectionView* list = actions->mainCollectionView;
  ASSERT_TRUE(waitUntil([&] { return list->numberOfSections() == 1 && list->numberOfItems(0) == 4; }));
  ASSERT_TRUE(waitUntil([&] { return actions->title() == "Acme"; }));
  std::vector<std::string> titles;
  for (int i = 0; i < 4; ++i) titles.push_back(static_cast<ActionCell*>(list->cellForItem({0, i}))->actionTitle->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{localized("title_api_keys"), localized("settings"),
                                              localized("title_billing_address"), localized("title_members")}));
  saveScreenshot(*window, "org-actions.png");

  // One tile to a row when the width holds just one, more once it widens.
  const int size = OrgActionsViewController::tileSize();
  // Window width minus viewport width is what surrounds the list; adding it back makes the
  // viewport exactly `size + 15` wide. If a tile were 200, the viewport would be 215, too narrow
  // for two tiles.
  window->resize(size + 15 + (window->width() - list->viewport()->width()), window->height());
  // Tile 1 lying lower than tile 0 means one column; equal tops, checked after widening, mean that
  // they share a row again.
  ASSERT_TRUE(waitUntil([&] { return list->rectForItem({0, 1}).top() > list->rectForItem({0, 0}).top(); }));
  EXPECT_GE(list->rectForItem({0, 0}).width(), size);
  window->resize(720, 520);
  ASSERT_TRUE(waitUntil([&] { return list->rectForItem({0, 1}).top() == list->rectForItem({0, 0}).top(); }));

  // By keyboard: the arrows only move over the tiles as they stand, three to a row
  // here (API keys, settings, billing / members); Return opens the framed one.
  window->resize(3 * (size + 15) + 5 + (window->width() - list->viewport()->width()), window->height());
  // The viewport is now three tiles with their gaps plus 5 wide. For a 200-point tile that is 3 *
  // 215 + 5 = 650, short of the 860 that four would take, so tile 2 ends the first row and tile 3
  // starts the second.
  ASSERT_TRUE(waitUntil([&] {
    return list->rectForItem({0, 2}).top() == list->rectForItem({0, 0}).top() &&
           list->rectForItem({0, 3}).top() > list->rectForItem({0, 0}).top();
  }));
  auto* nav = actions->navigationController();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  list->setFocus(Qt::TabFocusReason);
  // Every step starts where the one before ended, so the order matters. Left on tile 0 stays put,
  // and Right from 2 runs on to 3 in the next row. Up from 3 reaches 0, the tile above it, and
  // Down returns. Two Lefts then end on tile 1, the settings, which is the one Return opens.
  const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Left, 0},  {Qt::Key_Right, 1}, {Qt::Key_Right, 2},
                                           {Qt::Key_Right, 3}, {Qt::Key_Up, 0},    {Qt::Key_Down, 3},
                                           {Qt::Key_Left, 2},  {Qt::Key_Left, 1}};
  for (const auto& [key, tile] : steps) {
    QTest::keyClick(list, key);
    EXPECT_EQ(currentRow(list), (ui::IndexPath{0, tile})) << "key " << key;
  }
  QTest::qWait(100);
  EXPECT_EQ(nav->topViewController(), actions.get()) << "moving opens nothing";
  saveScreenshot(*window, "org-actions-keyboard.png");
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<UpdateOrgViewController*>(nav->topViewController()) != nullptr; }));
  // Popped without animation, so the grid is on top again by the next statement and can take the
  // click.
  nav->popViewController(false);
  ASSERT_EQ(nav->topViewController(), actions.get());

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({0, 1}).center());
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<UpdateOrgViewController*>(nav->topViewController()) != nullptr; }));
  auto* form = dynamic_cast<UpdateOrgViewController*>(nav->topViewController());
  // The factory above sets no workflow, so this value comes from the grid when it opens the form.
  EXPECT_EQ(form->workflow, ViewWorkflow::createEntity);
  ASSERT_TRUE(waitUntil([&] {
    auto* name = cellAt<FreeFormCCell>(form->mainCollectionView, static_cast<int>(UpdateOrgSection::orgName));
    return name && name->freeFormText->text() == "Acme";
  }));
  QLineEdit* name = cellAt<FreeFormCCell>(form->mainCollectionView, static_cast<int>(UpdateOrgSection::orgName))->freeFormText;
  name->selectAll();
  QTest::keyClicks(name, "Acme Labs");
  ASSERT_TRUE(waitUntil([&] { return form->macStyleBottomBar->primaryButton->isEnabled(); }));
  QTest::mouseClick(form->macStyleBottomBar->primaryButton, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == actions.get(); }));
  // The fixture's `select` only records, so the new title doesn't reach the grid through it. The
  // title must already be right when the form has closed, hence no wait.
  EXPECT_EQ(actions->title(), "Acme Labs");
}

}  // namespace organization_screens_tests
}  // namespace tavrine
