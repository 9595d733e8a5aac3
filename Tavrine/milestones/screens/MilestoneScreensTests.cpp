// The milestones screen in a window over the real provider: a milestone created
// from the create card with a code name and a release date, renamed from its card
// to a version number, then deleted after the confirmation.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <future>
#include <mutex>

#include <QApplication>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/milestones/MilestoneDesignation.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/milestones/screens/MilestoneCell.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace milestone_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace docdb = platform::docdb;

// A click in the middle of an item, on the widget there (the cards' taps sit on
// their own widgets); modifiers go to the list itself, which selects.
void click(ui::CollectionView& view, ui::IndexPath path, Qt::KeyboardModifiers modifiers = {}) {
  // The item is scrolled into view and the event loop given 20 ms to settle before any position is
  // read, as the scroll bar values and child widgets used below must belong to the new position.
  view.scrollToItem(path);
  QTest::qWait(20);
  // Item rectangles are in content coordinates, while clicks need viewport coordinates, so the
  // scroll position is subtracted: an item centred at y 900 with the bar at 500 is clicked at y
  // 400.
  const QPoint offset(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
  const QPoint at = view.rectForItem(path).center() - offset;
  // With modifiers the child lookup is skipped on purpose. A null target, for that reason or
  // because no child lies at the point, sends the click to the viewport.
  QWidget* target = modifiers ? nullptr : view.viewport()->childAt(at);
  if (!target) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, at);
    return;
  }
  // QTest takes positions relative to the widget that receives the event, so the viewport point is
  // mapped into the target first.
  QTest::mouseClick(target, Qt::LeftButton, modifiers, target->mapFrom(view.viewport(), at));
}

// Holds the backend, a client on it, the project scope and the window for one test. GoogleTest
// builds a new fixture per test, so milestones stored by one test are not seen by the next.
// showList() must run before form(), which reads the navigation controller it creates.
class MilestoneScreens : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The ICU default locale is process-wide; fixing
  // it keeps formatted dates the same on machines with other regional settings. The status must
  // start as U_ZERO_ERROR, because ICU calls do nothing when handed a failure code.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }

  // The list in a window; `prepare` sets it up as its opener would before it shows.
  std::shared_ptr<ManageMilestonesViewController> showList(
      const std::function<void(ManageMilestonesViewController&)>& prepare = nullptr) {
    // The list works over the fixture's provider, scope and permissions, so a test can change or
    // inspect these and see the effect on screen. The last callback is a stub that ignores the
    // project it receives.
    auto list = std::make_shared<ManageMilestonesAdapter>(
        generic, client.networkScheduler, provider, scope, permissions,
        [this](const std::string&) {
          // The requested id is ignored: every lookup yields the fixture's single project stream,
          // wrapped in an optional to suit the adapter's signature.
          return project.asObservable().map([](const ProjectViewModel& p) { return std::optional<ProjectViewModel>(p); });
        },
        std::make_shared<MilestoneDesignationWriterImpl>(client.projects,
                                                         std::make_shared<BatchWriteProviderImpl>(client.db)),
        [](const ProjectViewModel&) {});
    auto screen = std::make_shared<ManageMilestonesViewController>(
        generic, list,
        [this] {
          // Each call makes a new form adapter, so text typed into one form cannot carry over to
          // the next, while the scope and permissions stay shared with the list.
          return std::make_shared<CreateMilestoneAdapter>(generic, client.networkScheduler, permissions, scope,
                                                          std::make_shared<test::FixedIds>());
        },
        [this] {
          auto picker = std::make_shared<DateSelectionViewController>(generic, std::make_shared<DateSelectionAdapter>());
          // Only a weak reference is kept; ownership goes to the caller. The pointer is expired
          // until a picker has been opened, so a test can wait for the opening by polling
          // expired().
          lastPicker = picker;
          return picker;
        });
    // Runs before the screen is given to the navigation controller and the window, so that the
    // workflow, preselection and observer are in place when it first shows.
    if (prepare) prepare(*screen);
    nav = std::make_shared<ui::NavigationController>(screen);
    window = std::make_unique<ui::Window>(nav);
    window->resize(760, 640);
    window->makeKeyAndVisible();
    return screen;
  }
  // Null while the list, or anything other than the form, is on top. Tests poll it to learn that
  // the form has opened, and must not keep the pointer after the form is popped.
  CreateMilestoneViewController* form() { return dynamic_cast<CreateMilestoneViewController*>(nav->topViewController()); }
  // Reads the milestone's record from the client's local cache, not through the list, so it checks
  // what was written and not what is drawn. Pending writes are waited for first, or the read could
  // return the state before the last save. If no data arrives, the expectation fails and an empty
  // map is returned.
  docdb::Map stored(const std::string& id) {
    test::waitForPendingWrites(*client.db);
    auto ref = client.projects->subDocument(ProjectSubCollection::milestones, "p1", id);
    std::optional<docdb::Map> data;
    ref.getDocument(docdb::Source::Cache,
                    [&](const docdb::DocumentSnapshot& s, const docdb::Status&) { data = s.data(); });
    EXPECT_TRUE(test::waitUntil([&] { return data.has_value(); }));
    return data.value_or(docdb::Map{});
  }

  // The members from here on are initialised in declaration order, and later ones use earlier
  // ones: the client needs the backend, the project subject needs the scope, and the provider
  // needs both the client and the project. Destruction runs in reverse, so the window goes before
  // the data it shows.
  test::Backend backend;
  test::Client client = backend.client("member");
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  // A behaviour subject hands its current value to each new subscriber, so the list and the
  // provider get the project without the test having to send one.
  rx::BehaviorSubject<ProjectViewModel> project{scope->project.value()};
  std::shared_ptr<MilestoneProvider> provider = std::make_shared<MilestoneProvider>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>(),
      project.asObservable());
  std::shared_ptr<ui::NavigationController> nav;
  // Declared after the navigation controller, hence destroyed before it.
  std::unique_ptr<ui::Window> window;
  std::weak_ptr<DateSelectionViewController> lastPicker;
};

// Records what a card asks of its delegate as text, in order, for instance "edit:m1". Comparing
// the whole log also catches a request sent twice. The entity must hold a MilestoneViewModel,
// since the cast result is dereferenced unchecked.
struct CardRequests : EntityInteractionDelegate2 {
  std::vector<std::string> log;
  void didRequestToEditEntity(const platform::ui::AnyHashable& e, EntityType) override {
    log.push_back("edit:" + e.as<MilestoneViewModel>()->id);
  }
  void didRequestToRemoveEntity(const platform::ui::AnyHashable& e, EntityType) override {
    log.push_back("remove:" + e.as<MilestoneViewModel>()->id);
  }
  void didRequestToDeleteEntity(const platform::ui::AnyHashable& e, EntityType) override {
    log.push_back("delete:" + e.as<MilestoneViewModel>()->id);
  }
};

// Drives one card without a list, passing it the models and states a list would, so that badge,
// date, click and menu can be checked apart from scrolling and storage.
TEST_F(MilestoneScreens, MilestoneCardShowsItsDayAndBadgeAndAsksByWorkflow) {
  auto requests = std::make_shared<CardRequests>();
  // The loader returns a raw pointer, and the unique_ptr takes ownership because no parent widget
  // does.
  std::unique_ptr<MilestoneCell> card(loadCellFromNib<MilestoneCell>());
  card->resize(220, 70);
  // A Qt child reports isVisible() as false until its top-level widget is shown, so without this
  // line the badge checks below would fail.
  card->show();
  auto milestone = MilestoneViewModel::makeEmpty();
  milestone.id = "m1";
  milestone.freeFormName = "Spring release";
  // Across the states used in this test only the workflow and the interaction status differ, so a
  // change in the card's menu comes from one of those two.
  const UiState manage{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  struct Row {
    MilestoneDesignation status;
    const char* badge;
  };
  for (const Row& row : {Row{MilestoneDesignation::none, ""}, Row{MilestoneDesignation::current, "common_current"},
                         Row{MilestoneDesignation::next, "common_next"}}) {
    milestone.releaseStatus = row.status;
    // The same card goes through all three designations with a reset between them, as a recycled
    // list cell would. This shows that one badge does not linger into the next.
    card->prepareForReuse();
    card->configure(milestone, manage, requests);
    const bool badged = row.status != MilestoneDesignation::none;
    EXPECT_EQ(card->currentOrNextContainer->isVisible(), badged);
    EXPECT_EQ(card->noneContainer->isVisible(), !badged);
    EXPECT_EQ(card->currentOrNextLabel->text().toStdString(), badged ? platform::strings::localized(row.badge) : "");
  }
  EXPECT_EQ(card->releaseDateLabel->text(), "");  // no release day
  // This is 15 March 2026 at 00:00 UTC. Midnight makes the time zone matter: formatted in local
  // time west of Greenwich it would read 14 March, so the expectation formats it in UTC.
  milestone.estimatedReleaseDate = platform::docdb::Timestamp(1773532800, 0);
  card->configure(milestone, manage, requests);
  EXPECT_EQ(card->releaseDateLabel->text().toStdString(), localizedUtcString(1773532800, DateTemplate::ddMMMyyyy));
  // Configured three more times above: a click is still one edit request.
  QTest::mouseClick(card->cardBackground, Qt::LeftButton);
  // The whole log is compared, not just its last entry: handlers connected anew by each configure
  // call would show up here as repeated "edit:m1" entries.
  EXPECT_EQ(requests->log, std::vector<std::string>{"edit:m1"});
  test::saveScreenshot(*card, "milestone-card.png");

  // On a key: removal from the menu only; without the right to edit, inspect.
  card->prepareForReuse();
  card->configure(milestone, {false, ViewWorkflow::createLinkedEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true},
                  requests);
  // The size is asserted before the first command is read, and it also proves that no delete or
  // edit command stands beside the removal.
  ASSERT_EQ(card->contextMenuCommands().size(), 1u);
  card->report(card->contextMenuCommands()[0].second);
  EXPECT_EQ(requests->log.back(), "remove:m1");
  // No reset comes before this call: configuring alone must replace the earlier removal command
  // with the inspect command.
  card->configure(milestone, {false, ViewWorkflow::manageEntity, UserInteractionStatus::insufficientPermissions, std::nullopt, true},
                  requests);
  ASSERT_EQ(card->contextMenuCommands().size(), 1u);
  EXPECT_EQ(card->contextMenuCommands()[0].first, "common_inspect");
}

// Follows one milestone through its life. Saving, storing and redrawing finish asynchronously, so
// each step polls for its result, and cells are looked up again after a change because the list
// may have replaced them.
TEST_F(MilestoneScreens, CreateRenameAndDeleteAMilestone) {
  auto screen = showList();
  ui::CollectionView* view = screen->mainCollectionView;
  using S = ManageMilestonesSection;
  const int cards = static_cast<int>(S::currentMilestones), create = static_cast<int>(S::createNewMilestone);
  // Both conditions are needed: the sections must exist before the create card's section can be
  // counted, and its single item must exist before it can be clicked.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 7 && view->numberOfItems(create) == 1; }));
  EXPECT_EQ(screen->title(), "Milestones");

  // The create card opens an empty form: a code name, no date, no designation.
  click(*view, {create, 0});
  ASSERT_TRUE(test::waitUntil([&] { return form() != nullptr; }));
  auto* f = form();
  EXPECT_TRUE(test::waitUntil([&] { return f->title() == "Create a new milestone"; })) << f->title();
  ui::CollectionView* rows = f->mainCollectionView;
  QPushButton* save = f->macStyleBottomBar->primaryButton;
  // A row in the free-form section means the form starts in the code-name style; the
  // version-number section gets its row only after the style is switched further down.
  ASSERT_TRUE(test::waitUntil([&] { return rows->numberOfItems(static_cast<int>(CreateMilestoneSection::freeFormStyleName)) == 1; }));
  // Nothing has been typed yet, so the form must refuse to save. The code name alone then enables
  // the button; neither a date nor a designation is required.
  EXPECT_FALSE(save->isEnabled());
  auto* nameCell = dynamic_cast<EntityNameCCell*>(rows->cellForItem({static_cast<int>(CreateMilestoneSection::freeFormStyleName), 0}));
  ASSERT_TRUE(nameCell);
  auto* field = nameCell->findChild<QLineEdit*>();
  ASSERT_TRUE(field);
  field->setFocus();
  QTest::keyClicks(field, "Otter");
  ASSERT_TRUE(test::waitUntil([&] { return save->isEnabled(); }));

  // The release date from the picker, shown in the user's locale.
  click(*rows, {static_cast<int>(CreateMilestoneSection::releaseDate), 0});
  ASSERT_TRUE(test::waitUntil([&] { return !lastPicker.expired(); }));
  // The date is reported through the picker's delegate, as a choice would be, without hunting for
  // a day in the calendar. Both the picker and its delegate are weak and have to be locked.
  lastPicker.lock()->delegate.lock()->didSelectDate(Date(1777593600));  // 1 May 2026
  // Calling the delegate directly leaves the sheet open, so the test closes it itself before going
  // on with the form.
  f->dismiss(false);
  ASSERT_TRUE(test::waitUntil([&] {
    // The cell is fetched on every poll, since the row is remade when its value changes and an
    // earlier pointer could be stale.
    auto* dropdown = dynamic_cast<DropdownCCell*>(rows->cellForItem({static_cast<int>(CreateMilestoneSection::releaseDate), 0}));
    return dropdown && dropdown->findChild<QLineEdit*>() &&
           dropdown->findChild<QLineEdit*>()->text().contains("2026");
  }));
  test::saveSettledScreenshot(*window, "milestone-form.png");
  // The form takes clicks again once the sheet has gone.
  ASSERT_TRUE(test::waitUntil([&] {
    // The button is read afresh, and the wait also requires that no modal widget is active,
    // because Qt blocks input to the windows behind one and the click would be lost.
    save = f->macStyleBottomBar->primaryButton;
    return save && save->isVisible() && save->isEnabled() && QApplication::activeModalWidget() == nullptr;
  }));
  QTest::mouseClick(save, Qt::LeftButton);

  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); }))
      << "the form stays open";
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(cards) == 1; })) << "the list shows no card";
  auto* card = dynamic_cast<MilestoneCell*>(view->cellForItem({cards, 0}));
  ASSERT_TRUE(card && card->viewModel);
  EXPECT_EQ(card->viewModel->displayName(), "Otter");
  // The id is kept to prove later that the rename changes this same record and does not create a
  // second one.
  const std::string id = card->viewModel->id;
  // A code name is stored as typed, unlike a version number, whose parts are joined with a
  // separator (see the check after the rename).
  EXPECT_EQ(stored(id).at("name"), docdb::Value("Otter"));
  test::saveSettledScreenshot(*window, "milestones-list.png");
  // The create card stands under the milestone card, as wide; in a narrow column its title and sentence
  // take more lines and the card grows to show them whole.
  for (const int width : {760, 190}) {
    window->resize(width, 640);
    CreateNewCCell* add = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
      // Lets the resize and the layout it causes be handled before the cells are looked up; the
      // widths are compared only when both cells exist.
      QApplication::processEvents();
      add = dynamic_cast<CreateNewCCell*>(view->cellForItem({create, 0}));
      card = dynamic_cast<MilestoneCell*>(view->cellForItem({cards, 0}));
      return add && card && add->createNewButtonContainer->width() == card->cardBackground->width();
    })) << "at " << width << " the create card is not as wide as the milestone card";
    // The two containers have different parents, so their own coordinates cannot be compared.
    // Mapping both origins to the viewport gives positions in one system.
    auto frameOf = [&](QWidget* w) { return QRect(w->mapTo(view->viewport(), QPoint()), w->size()); };
    EXPECT_EQ(frameOf(add->createNewButtonContainer).left(), frameOf(card->cardBackground).left()) << width;
    // heightForWidth() gives the height the wrapped text needs at its present width. If a label
    // that needs 60 pixels gets only 40, its last lines are cut off, which is what this check
    // catches at both widths.
    for (TavrineLabel* text : {add->createNewTitle.data(), add->createNewBody.data()})
      EXPECT_GE(text->height(), text->heightForWidth(text->width())) << width << ": " << text->text().toStdString();
    if (width < 760) test::saveSettledScreenshot(*window, "milestones-list-narrow.png");
  }
  // Back to the starting size, so the steps that follow do not run in the narrow layout.
  window->resize(760, 640);

  // Its card opens it for editing; it is renamed to a version number.
  click(*view, {cards, 0});
  ASSERT_TRUE(test::waitUntil([&] { return form() != nullptr; }));
  f = form();
  EXPECT_TRUE(test::waitUntil([&] { return f->title() == "Edit milestone"; })) << f->title();
  rows = f->mainCollectionView;
  // The naming style: a version number instead of the code name.
  SegmentedControlCCell* style = nullptr;
  // Segments count from zero, so button 1 is the second one, the version number. Cell, control and
  // button are all checked, as any of them may not be there yet on the first polls.
  ASSERT_TRUE(test::waitUntil([&] {
    style = dynamic_cast<SegmentedControlCCell*>(rows->cellForItem({static_cast<int>(CreateMilestoneSection::milestoneNameStyleChoice), 0}));
    return style && style->segmentedControl && style->segmentedControl->segmentButton(1);
  }));
  QTest::mouseClick(style->segmentedControl->segmentButton(1), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return rows->numberOfItems(static_cast<int>(CreateMilestoneSection::semanticStyleName)) == 1; }));
  auto* version = rows->cellForItem({static_cast<int>(CreateMilestoneSection::semanticStyleName), 0});
  ASSERT_TRUE(version);
  auto fields = version->findChildren<QLineEdit*>();
  // Major, minor and patch each have a field. Only the first two are filled, so this also checks
  // that a version without a patch can be saved.
  ASSERT_GE(fields.size(), 3);
  fields[0]->setFocus();
  QTest::keyClicks(fields[0], "2");
  fields[1]->setFocus();
  QTest::keyClicks(fields[1], "1");
  save = f->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(test::waitUntil([&] { return save->isEnabled(); }));
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); })) << "the form stays open";
  ASSERT_TRUE(test::waitUntil([&] {
    auto* c = dynamic_cast<MilestoneCell*>(view->cellForItem({cards, 0}));
    // Id and naming style are checked together: the right id alone would also match the card as it
    // stood before the rename.
    return c && c->viewModel && c->viewModel->id == id && c->viewModel->namingStyle == MilestoneNamingStyle::majorMinorPatch;
  })) << "stored: " << stored(id).at("name").toString();
  EXPECT_EQ(view->numberOfItems(cards), 1);
  const auto renamed = stored(id);
  EXPECT_EQ(renamed.at("namingStyle"), docdb::Value("majorMinorPatch"));
  // The three parts are joined with "|~|", and an empty part keeps its separator: "2", "1" and an
  // empty patch give "2|~|1|~|".
  EXPECT_EQ(renamed.at("name"), docdb::Value("2|~|1|~|"));

  // Deleting asks first; the record stays, marked deleted, and leaves the list.
  screen->confirmDeletion(ui::AnyHashable(*dynamic_cast<MilestoneCell*>(view->cellForItem({cards, 0}))->viewModel));
  ui::AlertController* alert = nullptr;
  // The assignment inside the condition is intended: the last poll leaves the alert in the
  // variable for the lines below, and any other presented controller casts to null and keeps the
  // wait going.
  ASSERT_TRUE(test::waitUntil([&] { return (alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController())); }));
  QPushButton* confirm = alert->buttonFor(platform::strings::localized("common_delete"));
  ASSERT_TRUE(confirm);
  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(cards) == 0; }));
  EXPECT_EQ(stored(id).at("isDeleted"), docdb::Value(true));
}

// By keys on the designation: Space chooses "Current", and Return there saves the form, as Return
// on its other controls does.
TEST_F(MilestoneScreens, ReturnOnTheChosenDesignationSavesTheForm) {
  auto screen = showList();
  ui::CollectionView* view = screen->mainCollectionView;
  using S = ManageMilestonesSection;
  const int cards = static_cast<int>(S::currentMilestones), create = static_cast<int>(S::createNewMilestone);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(create) == 1; }));
  click(*view, {create, 0});
  ASSERT_TRUE(test::waitUntil([&] { return form() != nullptr; }));
  auto* f = form();
  ui::CollectionView* rows = f->mainCollectionView;
  EntityNameCCell* nameCell = nullptr;
  // The row may not be laid out when the form first appears, so the wait covers both the cell and
  // the text field inside it.
  ASSERT_TRUE(test::waitUntil([&] {
    nameCell = dynamic_cast<EntityNameCCell*>(rows->cellForItem({static_cast<int>(CreateMilestoneSection::freeFormStyleName), 0}));
    return nameCell && nameCell->findChild<QLineEdit*>();
  }));
  auto* field = nameCell->findChild<QLineEdit*>();
  field->setFocus();
  QTest::keyClicks(field, "Otter");
  SegmentedControlCCell* designation = nullptr;
  // Waiting for the save button as well matters here: the name must have been accepted before
  // Return can save anything.
  ASSERT_TRUE(test::waitUntil([&] {
    designation = dynamic_cast<SegmentedControlCCell*>(
        rows->cellForItem({static_cast<int>(CreateMilestoneSection::milestoneDesignation), 0}));
    return designation && designation->segmentedControl && designation->segmentedControl->segmentButton(1) &&
           f->macStyleBottomBar->primaryButton->isEnabled();
  }));
  QToolButton* current = designation->segmentedControl->segmentButton(1);
  // Focus is given as if by the Tab key, so that Space reaches the segment the way it does for a
  // keyboard user.
  current->setFocus(Qt::TabFocusReason);
  QTest::keyClick(current, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] {
    auto* now = dynamic_cast<SegmentedControlCCell*>(
        rows->cellForItem({static_cast<int>(CreateMilestoneSection::milestoneDesignation), 0}));
    return now && now->segmentedControl->selectedSegmentIndex() == 1;
  })) << "Space chooses Current";
  test::saveSettledScreenshot(*window, "milestone-form-current-chosen.png");
  // Return goes to whatever holds the focus now, not to the earlier button pointer, since choosing
  // a segment may remake the row. If the focus were lost in that, the assertion below would fail.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  QTest::keyClick(focus, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); })) << "Return saves the form";
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(cards) == 1; }));
  auto* card = dynamic_cast<MilestoneCell*>(view->cellForItem({cards, 0}));
  ASSERT_TRUE(card && card->viewModel);
  EXPECT_EQ(card->viewModel->displayName(), "Otter");
}

// Beside the filter editor: the technique row, then its methods and the cards;
// each choice goes to the editor at once.
// The release date's row remade between the press and the release (its value
// changed meanwhile): the click still opens the picker.
TEST_F(MilestoneScreens, AClickOnTheReleaseDateWhoseRowIsRemadeMeanwhileOpensThePicker) {
  auto screen = showList();
  ui::CollectionView* view = screen->mainCollectionView;
  const int create = static_cast<int>(ManageMilestonesSection::createNewMilestone);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(create) == 1; }));
  click(*view, {create, 0});
  ASSERT_TRUE(test::waitUntil([&] { return form() != nullptr; }));
  auto* f = form();
  ui::CollectionView* rows = f->mainCollectionView;
  const ui::IndexPath date{static_cast<int>(CreateMilestoneSection::releaseDate), 0};
  DropdownCCell* row = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    row = dynamic_cast<DropdownCCell*>(rows->cellForItem(date));
    return row && row->isVisible();
  }));
  // Events sent to the native window are routed by Qt to the widget under the point at that
  // moment. Press and release can therefore reach different widgets, which is what this test
  // needs; a click sent to one widget could not show it.
  QWindow* handle = window->windowHandle();
  ASSERT_TRUE(handle);
  QWidget* top = row->window();
  // The point is taken in the coordinates of the top-level window and computed once, so the
  // release falls on the same spot even though the row there has been replaced.
  const QPoint at = row->dropdownText->field->mapTo(top, row->dropdownText->field->rect().center());
  QTest::mouseMove(handle, at);
  QTest::mousePress(handle, Qt::LeftButton, {}, at);
  // The date is set through the adapter while the mouse button is still down, which makes the form
  // redraw the row in the middle of the click.
  f->createMilestoneAdapter->didSelectDate(docdb::Timestamp(1777593600, 0));  // 1 May 2026
  // The release must not come before the row shows the new year, or the click would end on the old
  // row and prove nothing.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* now = dynamic_cast<DropdownCCell*>(rows->cellForItem(date));
    return now && now->dropdownText->text().contains("2026");
  })) << "the row is remade with the date";
  QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
  // No picker has been opened earlier in this test, so a live one can only come from this click.
  EXPECT_TRUE(test::waitUntil([&] { return !lastPicker.expired(); })) << "the click opened no picker";
}

TEST_F(MilestoneScreens, InFilterModeEachChoiceOfTechniqueMethodAndMilestoneIsReported) {
  for (auto [id, name] : {std::pair{"ms1", "Otter"}, std::pair{"ms2", "Badger"}}) {
    auto m = MilestoneViewModel::makeEmpty();
    m.id = id;
    m.projectId = "p1";
    m.freeFormName = name;
    // The promise makes the save finish before the list is built. An error fulfils it too, so a
    // failed save does not hang the test but shows later as a missing card.
    std::promise<void> saved;
    provider->save(m).subscribe([&](const MilestoneViewModel&) { saved.set_value(); },
                                [&](std::exception_ptr) { saved.set_value(); });
    saved.get_future().wait();
  }
  // Guards the list of reports, which the observer writes and the helper below reads.
  std::mutex mutex;
  std::vector<EntityPayload> reported;
  auto screen = showList([&](ManageMilestonesViewController& list) {
    // The workflow field is set before it is applied to the adapters, and the preselection
    // follows. With no milestones and no method preselected, the list opens on filtering by
    // designation, as the checks below confirm.
    list.workflow = ViewWorkflow::filterCreation;
    list.applyWorkflowToAdapters();
    list.manageMilestonesAdapter->preselectEntities({}, FilteringMethod::none);
    list.milestonesSelectionObserver = [&](const EntityPayload& p) {
      std::lock_guard lock(mutex);
      reported.push_back(p);
    };
  });
  // Returns a copy made under the lock, so callers can examine it without holding the mutex; it is
  // empty until the first report.
  auto last = [&] {
    std::lock_guard lock(mutex);
    return reported.empty() ? std::optional<EntityPayload>() : std::optional<EntityPayload>(reported.back());
  };
  ui::CollectionView* view = screen->mainCollectionView;
  using S = ManageMilestonesSection;
  const int technique = static_cast<int>(S::milestoneFilteringTechnique);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(technique) == 1 && view->cellForItem({technique, 0}); }));
  EXPECT_EQ(view->numberOfItems(static_cast<int>(S::createNewMilestone)), 0);
  EXPECT_EQ(view->numberOfItems(static_cast<int>(S::currentMilestones)), 0);  // designation: no cards

  // The next milestone, by its designation.
  const int designation = static_cast<int>(S::designationFilteringMethods);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<TwoChoiceRadioButtonCell*>(view->cellForItem({designation, 0})); }));
  auto* designations = dynamic_cast<TwoChoiceRadioButtonCell*>(view->cellForItem({designation, 0}));
  QTest::mouseClick(designations->option1, Qt::LeftButton, {}, designations->option1->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return last() && last()->filteringMethod == FilteringMethod::nextMilestone; }));

  // By selection: the cards come; a click on one reports it with "has".
  auto* row = view->cellForItem({technique, 0});
  QPushButton* selection = nullptr;
  // The technique buttons are told apart by their localized text, so the lookup does not depend on
  // their order in the row.
  for (auto* b : row->findChildren<QPushButton*>())
    if (b->text().toStdString() == platform::strings::localized("title_selection")) selection = b;
  ASSERT_TRUE(selection);
  QTest::mouseClick(selection, Qt::LeftButton, {}, selection->rect().center());
  const int cards = static_cast<int>(S::currentMilestones);
  // Both the count and the second cell are awaited, because the item can be counted before its
  // widget exists.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(cards) == 2 && view->cellForItem({cards, 1}); }));
  click(*view, {cards, 1});
  // Switching the technique may send reports of its own, so the test polls until the latest one
  // fits. One copy is taken per poll, so that both conditions look at the same report.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto p = last();
    return p && p->data.size() == 1 && p->filteringMethod == FilteringMethod::doesHave;
  }));
  EXPECT_EQ(last()->entityType, EntityType::milestone);
  test::saveSettledScreenshot(*window, "milestones-filter-mode.png");
}


// The milestone picker of a key by keys, as a screen reader hears it: Tab into the cards,
// each arrow tells the card it lands on as the focus, named by the milestone; Space ticks it.
TEST_F(MilestoneScreens, ThePickersCardsAreToldOneByOneAsTheArrowsMove) {
  for (auto [id, name] : {std::pair{"ms1", "Otter"}, std::pair{"ms2", "Badger"}, std::pair{"ms3", "Heron"}}) {
    auto m = MilestoneViewModel::makeEmpty();
    m.id = id;
    m.projectId = "p1";
    m.freeFormName = name;
    std::promise<void> saved;
    provider->save(m).subscribe([&](const MilestoneViewModel&) { saved.set_value(); },
                                [&](std::exception_ptr) { saved.set_value(); });
    saved.get_future().wait();
  }
  auto screen = showList([&](ManageMilestonesViewController& list) {
    // Opened as a picker with nothing chosen, so the tick checked at the end can only come from
    // the Space key.
    list.openForSelection({}, {});
    list.manageMilestonesAdapter->preselectEntities({}, FilteringMethod::none);
  });
  ui::CollectionView* view = screen->mainCollectionView;
  const int cards = static_cast<int>(ManageMilestonesSection::currentMilestones);
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(cards) == 3 && view->cellForItem({cards, 2}); }));
  // Created before Tab is pressed, so that the announcement made on entering the list is captured
  // too.
  test::AccessibleEventLog log;
  // Qt reports no focus widget while none of the application's windows is active, so the search by
  // Tab below would never see the list focused.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QStringList passed;
  ASSERT_TRUE(test::tabUntil(*window, [&] { return QApplication::focusWidget() == view; }, 30, passed))
      << passed.join(", ").toStdString();
  QStringList heard;
  // Entering frames the first card and tells it.
  QTest::qWait(10);
  // If entering already frames a card, that card counts as heard; otherwise the arrows below have
  // to reach all three.
  if (const auto entered = view->currentIndexPath(); entered && entered->section == cards) {
    QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(view->cellForItem(*entered));
    ASSERT_TRUE(framed);
    // The log's text is the numeric role, a space and the accessible name. It is compared with the
    // same values read from the framed cell, so an announcement for the list or another card would
    // not match.
    EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(framed->role())).arg(framed->text(QAccessible::Name)));
    heard << framed->text(QAccessible::Name);
  }
  // Three cards need few moves; the limit of eight leaves room for steps that move nothing or land
  // in another section, and still ends the loop if the arrows get stuck.
  for (int i = 0; i < 8 && heard.size() < 3; ++i) {
    const auto from = view->currentIndexPath();
    // Cleared before each key, so that the last focus event belongs to this step and an old
    // announcement cannot pass for a new one.
    log.clear();
    // The cards stand side by side: Right along their row, Down where Right moves nothing.
    QTest::keyClick(view, Qt::Key_Right);
    if (view->currentIndexPath() == from) QTest::keyClick(view, Qt::Key_Down);
    const auto now = view->currentIndexPath();
    // When neither arrow moved the frame there is no new announcement to check, so the step only
    // uses up one try.
    if (!now || now == from) continue;
    QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(view->cellForItem(*now));
    ASSERT_TRUE(framed);
    EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(framed->role())).arg(framed->text(QAccessible::Name)))
        << "after arrow " << i + 1;
    EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.focused);
    // Items of other sections must be announced correctly too, but only cards count towards the
    // three.
    if (now->section == cards) heard << framed->text(QAccessible::Name);
  }
  ASSERT_EQ(heard.size(), 3) << heard.join(" | ").toStdString();
  // The count alone is not enough: Otter, Badger, Otter is also three. Requiring each name exactly
  // once rules out a card repeated or skipped. The filter matches substrings, so the accessible
  // name may hold more than the milestone's name.
  for (const char* name : {"Otter", "Badger", "Heron"})
    EXPECT_EQ(heard.filter(name).size(), 1) << name << " in " << heard.join(" | ").toStdString();
  test::saveSettledScreenshot(*window, "milestone-picker-by-keys.png");
  // Space ticks the current card, told as its new state.
  log.clear();
  QTest::keyClick(view, Qt::Key_Space);
  ASSERT_TRUE(view->currentIndexPath());
  EXPECT_TRUE(view->isSelected(*view->currentIndexPath()));
  // Space may raise several events, so the whole log is searched for one that is a state change,
  // carries the current card's name and says it is checked. The current card is the last one
  // heard, as the loop stops on reaching the third.
  bool toldChecked = false;
  for (const auto& told : log.all())
    toldChecked |= told.type == QAccessible::StateChanged && told.name == heard.back() && told.state.checked;
  EXPECT_TRUE(toldChecked) << "Space ticks " << heard.back().toStdString();
}

}  // namespace milestone_screens_tests
}  // namespace tavrine
