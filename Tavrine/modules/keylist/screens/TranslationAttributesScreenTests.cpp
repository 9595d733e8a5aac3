// The translation-attributes screen offscreen over its adapter: titles and bar
// by purpose and workflow, the rows it draws, clicks reaching the adapter, the
// automatic apply (debounced) and Done handing the selection over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAccessible>
#include <QTest>

#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace translation_attributes_screen_tests {

namespace rx = platform::rx;
using S = TranslationAttributesSection;

class AttributeSources : public TranslationAttributesSources {
 public:
  rx::BehaviorSubject<ProjectViewModel> project{ProjectViewModel{}};
  rx::BehaviorSubject<std::vector<StatusViewModel>> statusList{{}};
  rx::BehaviorSubject<std::vector<ProjectMemberViewModel>> memberList{{}};
  rx::Observable<ProjectViewModel> selectedProject() override { return project.asObservable(); }
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return statusList.asObservable(); }
  rx::Observable<std::vector<ProjectMemberViewModel>> members(const std::string&, const std::string&) override {
    return memberList.asObservable();
  }
};

struct AttributesScreen : ::testing::Test {
  std::shared_ptr<AttributeSources> sources = std::make_shared<AttributeSources>();
  std::shared_ptr<TranslationAttributesAdapter> adapter;
  std::shared_ptr<TranslationAttributesViewController> screen;
  std::vector<EntityPayload> payloads;

  void SetUp() override {
    installQtMainScheduler();
    ProjectViewModel project;
    project.id = "p1";
    for (const char* id : {"de", "fr", "ja"}) {
      KnownLanguage language;
      language.id = id;
      language.localizedNameCountryAndIdentifier = std::string(id) + " (" + id + ")";
      project.additionalLanguages.push_back(language);
    }
    sources->project.onNext(project);
    std::vector<StatusViewModel> statuses;
    for (const char* name : {"Draft", "Reviewed", "Final"}) {
      StatusViewModel s;
      s.id = name;
      s.name = name;
      s.statusColor = RgbaColor{0.2, 0.6, 0.3, 1};
      statuses.push_back(s);
    }
    sources->statusList.onNext(statuses);
    ProjectMemberViewModel member;
    member.id = "m1";
    member.userId = "u1";
    member.firstName = "Ada";
    member.lastName = "Quill";
    sources->memberList.onNext({member});
    adapter = std::make_shared<TranslationAttributesAdapter>(rx::MainScheduler::instance(), sources);
    adapter->configureForTranslation(std::nullopt);
    screen = std::make_shared<TranslationAttributesViewController>(
        adapter, rx::MainScheduler::instance(), [] {
          return std::make_shared<DateSelectionViewController>(rx::MainScheduler::instance(),
                                                               std::make_shared<DateSelectionAdapter>());
        });
    screen->translationAttributesSelectionObserver = [this](const EntityPayload& p) { payloads.push_back(p); };
  }

  void open(ViewWorkflow workflow) {
    screen->workflow = workflow;
    screen->view()->resize(760, 1500);
    screen->view()->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->mainCollectionView->numberOfItems(int(S::statusOptions)) == 3; }));
  }
  platform::ui::CollectionViewCell* cell(S section, int item) {
    auto* view = screen->mainCollectionView.data();
    view->scrollToItem({int(section), item});
    return view->cellForItem({int(section), item});
  }
};

TEST_F(AttributesScreen, TitleAndBarFollowPurposeAndWorkflow) {
  open(ViewWorkflow::manageEntity);
  ASSERT_TRUE(screen->navBarView);
  EXPECT_EQ(screen->navBarView->titleLabel->text().toStdString(), platform::strings::localized("title_translation_attributes"));
  EXPECT_FALSE(screen->primaryActionBarButton);  // outside filter creation: the title only

  auto base = std::make_shared<TranslationAttributesViewController>(adapter, rx::MainScheduler::instance(), nullptr);
  base->attributesViewPurpose = TranslationAttributesViewPurpose::baseValue;
  base->workflow = ViewWorkflow::filterCreation;
  base->view();
  EXPECT_EQ(base->navBarView->titleLabel->text().toStdString(), platform::strings::localized("base_value"));
  EXPECT_TRUE(base->primaryActionBarButton);
  EXPECT_TRUE(base->navigationItem().hidesBackButton());
}

TEST_F(AttributesScreen, RowsReachTheAdapterAndTheSelectionLeavesDebounced) {
  open(ViewWorkflow::filterCreation);
  // A method row shows the method and reports it.
  auto* radio = dynamic_cast<RadioButtonCCell*>(cell(S::statusFilteringMethods, 1));
  ASSERT_TRUE(radio);
  EXPECT_FALSE(radio->optionLabel->text().isEmpty());
  QTest::mouseClick(radio->clickableArea, Qt::LeftButton);
  EXPECT_EQ(adapter->formStatusFilteringMethod, FilteringMethod::doesNotEqual);

  // A status card, then a second with Control (several statuses).
  auto* first = dynamic_cast<StatusCell*>(cell(S::statusOptions, 0));
  auto* third = dynamic_cast<StatusCell*>(cell(S::statusOptions, 2));
  ASSERT_TRUE(first && third);
  EXPECT_EQ(first->cardTitle->text(), "Draft");
  QTest::mouseClick(first->cardBackground, Qt::LeftButton);
  QTest::mouseClick(third->cardBackground, Qt::LeftButton, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->availableTranslationStatus[2].state.selected; }));
  EXPECT_TRUE(adapter->availableTranslationStatus[0].state.selected);
  EXPECT_FALSE(adapter->availableTranslationStatus[1].state.selected);
  test::saveScreenshot(*screen->view(), "translation-attributes.png");

  // The clicks came within 300 ms: one automatic apply; Done sends again.
  ASSERT_TRUE(test::waitUntil([&] { return !payloads.empty(); }));
  QTest::qWait(400);
  EXPECT_EQ(payloads.size(), 1u);
  screen->didSelectDone();
  ASSERT_EQ(payloads.size(), 2u);
  ASSERT_FALSE(payloads.back().data.empty());
  const auto* filtering = payloads.back().data.front().as<TranslationAttributesFiltering>();
  ASSERT_TRUE(filtering);
  EXPECT_EQ(filtering->statusCriteria.selectedStatus.size(), 2u);

  // The member card is the shared cell and reports its row too.
  auto* member = dynamic_cast<MemberLiteCell*>(cell(S::modifiedByOptions, 0));
  ASSERT_TRUE(member);
  EXPECT_EQ(member->memberName->text(), "Ada Quill");
  QTest::mouseClick(member->clickableArea, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->projectMembers[0].state.selected; }));
  test::saveScreenshot(*screen->view(), "translation-attributes-members.png");

  // A date for the date row: the picker opens; a date update for a row that is no dropdown changes nothing.
  adapter->didTapDropdown(DropdownIntent::selectDate);
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedDatePicker() != nullptr; }));
  adapter->updateSelectedDateRelay.accept({{int(S::statusOptions), 0}, "1 Jan 2026"});
  QApplication::processEvents();

  // Dismissed: the adapter's own subscriptions end, so new statuses no longer arrive.
  screen->viewWillDismiss();
  sources->statusList.onNext({});
  QApplication::processEvents();
  EXPECT_EQ(adapter->availableTranslationStatus.size(), 3u);

  QTest::qWait(400);  // the automatic apply of the last clicks
  const auto sent = payloads.size();
  screen->translationAttributesSelectionObserver = nullptr;
  screen->didSelectDone();  // no observer: nothing
  EXPECT_EQ(payloads.size(), sent);
}


// The filter's chips by keys, as a screen reader hears them: Tab into the pane, each
// arrow frames the next chip as it stands (titles and the search field passed over)
// and tells it as the focus, a list item with its name, checkable and checked when
// chosen; Return or Space ticks or unticks the framed chip alone and tells its new state.
// An arrow from a chip's own button goes on from that chip in the list.
TEST_F(AttributesScreen, TheChipsAreWalkedByArrowsAndTickedByReturnOrSpace) {
  test::AccessibleEventLog log;
  open(ViewWorkflow::filterCreation);
  QWidget* window = screen->view();
  window->resize(760, 700);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* list = screen->mainCollectionView.data();
  QStringList passed;
  ASSERT_TRUE(test::tabUntil(*window, [&] { return QApplication::focusWidget() == list; }, 10, passed))
      << passed.join(", ").toStdString();
  const QString item = QString::number(int(QAccessible::ListItem)) + ' ';
  // Right through the chips until `name` is framed; every arrow tells the chip it frames.
  const auto rightTo = [&](const QString& name) {
    for (int i = 0; i < 40; ++i) {
      log.clear();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
      QApplication::processEvents();
      auto* cell = list->currentCell();
      if (!cell) return false;
      QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(cell);
      EXPECT_EQ(log.lastFocusSpoken(), item + framed->text(QAccessible::Name)) << "after Right " << i + 1;
      EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.focused && log.lastFocus()->state.checkable)
          << framed->text(QAccessible::Name).toStdString();
      if (framed->text(QAccessible::Name) == name) return true;
    }
    return false;
  };
  ASSERT_TRUE(rightTo("Does not equal")) << "the languages' methods come first";
  EXPECT_FALSE(log.lastFocus()->state.checked);
  ASSERT_TRUE(rightTo("Draft"));
  EXPECT_FALSE(log.lastFocus()->state.checked);
  EXPECT_EQ(adapter->formLanguageFilteringMethod, FilteringMethod::none) << "an arrow only moves";
  test::saveScreenshot(*window, "translation-attributes-chip-framed.png");

  // Space ticks Draft, Right and Return tick Reviewed beside it: both chosen.
  log.clear();
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->availableTranslationStatus[0].state.selected; }));
  const auto toldChecked = [&](const QString& name, bool checked) {
    for (const auto& told : log.all())
      if (told.type == QAccessible::StateChanged && told.name == name && told.state.checked == checked) return true;
    return false;
  };
  EXPECT_TRUE(test::waitUntil([&] { return toldChecked("Draft", true); }));
  ASSERT_TRUE(rightTo("Reviewed"));
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->availableTranslationStatus[1].state.selected; }));
  EXPECT_TRUE(adapter->availableTranslationStatus[0].state.selected) << "a key ticks the chip alone";
  // Left to Draft: heard as checked; Space unticks it.
  log.clear();
  QTest::keyClick(list, Qt::Key_Left);
  EXPECT_EQ(log.lastFocusSpoken(), item + "Draft");
  EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.checked);
  log.clear();
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return !adapter->availableTranslationStatus[0].state.selected; }));
  EXPECT_TRUE(test::waitUntil([&] { return toldChecked("Draft", false); }));
  EXPECT_TRUE(adapter->availableTranslationStatus[1].state.selected);
  test::saveScreenshot(*window, "translation-attributes-chips-by-keys.png");

  // A method chip: Space chooses it, and it is heard as checked.
  QTest::keyClick(list, Qt::Key_Up);  // back to the status methods, in Draft's column
  EXPECT_EQ(log.lastFocusSpoken(), item + "Equals");
  QTest::keyClick(list, Qt::Key_Right);
  ASSERT_EQ(log.lastFocus()->name, "Does not equal");
  log.clear();
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(adapter->formStatusFilteringMethod, FilteringMethod::doesNotEqual);
  EXPECT_TRUE(test::waitUntil([&] { return toldChecked("Does not equal", true); }));

  // Tab into a chip's own button, then Right: the list takes the keyboard and frames the next chip.
  auto* final = dynamic_cast<StatusCell*>(cell(S::statusOptions, 2));
  ASSERT_TRUE(final);
  ASSERT_TRUE(test::tabUntil(*window, [&] { return QApplication::focusWidget() == final->cardBackground.data(); }, 60,
                             passed))
      << passed.join(", ").toStdString();
  log.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(log.lastFocusSpoken(), item + "Reviewed");
  EXPECT_EQ(test::spokenFocus(), item + "Reviewed");

  // By mouse, the middle of a chip still ticks it as a click does.
  QTest::mouseClick(final->cardBackground, Qt::LeftButton, {}, final->cardBackground->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return adapter->availableTranslationStatus[2].state.selected; }));
}

}  // namespace translation_attributes_screen_tests
}  // namespace tavrine
