// The key-attribute filter screen offscreen over its adapter: typing and method
// clicks leave as one payload after the pause, the bar by workflow and
// presentation, the date picker, member cards, and the layout rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine::keyeditor_test {
namespace {

using S = KeyAttributesSection;
using L = platform::ui::SectionLayout;

// `members` is declared before the adapter and the screen, so it is destroyed after them; the
// adapter's member source reads it through `this`.
struct KeyAttributesScreen : ::testing::Test {
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  rx::BehaviorSubject<std::vector<ProjectMemberViewModel>> members{{}};
  std::shared_ptr<KeyAttributesAdapter> adapter;
  std::shared_ptr<KeyAttributesViewController> screen;
  std::vector<EntityPayload> payloads;

  void SetUp() override {
    installQtMainScheduler();
    members.onNext({projectMember("u1", "Ada"), projectMember("u2", "Bo")});
    const auto main = rx::MainScheduler::instance();
    // Both schedulers are the main one, which keeps the adapter's work on the thread that pumps
    // the test's events. The member source ignores its two string arguments and returns the same
    // subject for any project.
    adapter = std::make_shared<KeyAttributesAdapter>(main, main, settings, [this](const std::string&, const std::string&) {
      return members.asObservable();
    });
    screen = std::make_shared<KeyAttributesViewController>(adapter, main, [] {
      return std::make_shared<DateSelectionViewController>(rx::MainScheduler::instance(),
                                                           std::make_shared<DateSelectionAdapter>());
    });
    screen->keyAttributesSelectionObserver = [this](const EntityPayload& p) { payloads.push_back(p); };
  }

  // Sets the workflow and presentation before the first view() call, because the bar is built from
  // them when the view loads. It then waits for the two member rows, since they arrive through the
  // event loop and not during the call.
  void open(ViewWorkflow workflow, ViewControllerPresentation style = ViewControllerPresentation::viaNavigationStack) {
    screen->workflow = workflow;
    screen->presentationStyle = style;
    screen->applyWorkflowToAdapters();
    screen->view()->resize(760, 1500);
    screen->view()->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->mainCollectionView->numberOfItems(int(S::modifiedByOptions)) == 2; }));
  }
  // Scrolls first, because a row outside the visible area may have no cell. The result can be
  // null; callers dynamic_cast it, which passes null through, and then assert.
  platform::ui::CollectionViewCell* cell(S section, int item) {
    auto* view = screen->mainCollectionView.data();
    view->scrollToItem({int(section), item});
    return view->cellForItem({int(section), item});
  }
  // The pointer looks into the payload passed in, so it must not be used after that payload is
  // gone. It is null if the payload holds no key attributes.
  const KeyAttributesFiltering* criteria(const EntityPayload& p) { return p.first<KeyAttributesFiltering>(); }
};

TEST_F(KeyAttributesScreen, TypingAndMethodClicksLeaveAsOnePayloadAfterThePause) {
  open(ViewWorkflow::filterCreation);
  // Item 2 is expected to be the "contains" option; the title check below fails first if the order
  // of the methods changes, before a click could select the wrong one.
  auto* contains = dynamic_cast<RadioButtonCCell*>(cell(S::keySearchMethods, 2));
  ASSERT_TRUE(contains);
  EXPECT_EQ(contains->optionLabel->text().toStdString(), localizedTitle(FilteringMethod::contains));
  QTest::mouseClick(contains->clickableArea, Qt::LeftButton);
  auto* query = dynamic_cast<EntityNameCCell*>(cell(S::keySearchQuery, 0));
  ASSERT_TRUE(query);
  QTest::keyClicks(query->entityName->field, "login");
  // Within the pause, another attribute's method: still one payload holding both.
  auto* plural = dynamic_cast<RadioButtonCCell*>(cell(S::pluralMethods, 0));
  ASSERT_TRUE(plural);
  QTest::mouseClick(plural->clickableArea, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !payloads.empty(); }));
  // Longer than the 300 ms pause, so a second payload, had one been pending, would have arrived
  // before the count is checked.
  QTest::qWait(400);
  ASSERT_EQ(payloads.size(), 1u);
  const auto* sent = criteria(payloads[0]);
  ASSERT_TRUE(sent);
  EXPECT_EQ(payloads[0].entityType, EntityType::translationKey);
  EXPECT_EQ(sent->keySearchCriteria.searchQuery, "login");
  EXPECT_EQ(sent->keySearchCriteria.filteringMethod, FilteringMethod::contains);
  EXPECT_EQ(sent->isPlural.filteringMethod, FilteringMethod::is);

  // A member card and the modified date: the picker opens, its date reaches the form and the row.
  auto* member = dynamic_cast<MemberLiteCell*>(cell(S::modifiedByOptions, 1));
  ASSERT_TRUE(member);
  EXPECT_EQ(member->memberName->text(), "Bo Quill");
  QTest::mouseClick(member->clickableArea, Qt::LeftButton);
  // The method and the dropdown tap go straight to the adapter; the screen has to react by
  // presenting the picker, which is why its appearance is waited for.
  adapter->didChooseMethod(FilteringMethod::after, ApplyFilteringOn::translationModifiedDate);
  adapter->didTapOnDropdown(DropdownIntent::selectDate);
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedDatePicker() != nullptr; }));
  // The picker holds its delegate weakly; the locked pointer lives to the end of this statement
  // and so covers the call. The date passes through the screen's delegate into the adapter.
  screen->presentedDatePicker()->delegate.lock()->didSelectDate(Date(1767225600));  // 1 Jan 2026
  // The member click, the method and the date may share one pause or fall into several, so the
  // wait is for a payload that carries the date and not for an exact count.
  ASSERT_TRUE(test::waitUntil([&] { return payloads.size() >= 2 && criteria(payloads.back())->modifiedDateCriteria.selectedDate; }));
  EXPECT_EQ(criteria(payloads.back())->modifiedByCriteria.selectedMembers.size(), 1u);
  auto* date = dynamic_cast<DropdownCCell*>(cell(S::modifiedDateQuery, 0));
  ASSERT_TRUE(date);
  EXPECT_FALSE(date->dropdownText->text().isEmpty());
  // A shorter window, scrolled back to the top, is only for the screenshot; the checks above do
  // not depend on it.
  screen->view()->resize(760, 1100);
  screen->mainCollectionView->scrollToItem({0, 0});
  test::saveScreenshot(*screen->view(), "key-attributes.png");

  // Without an observer a change updates the form and sends nothing; dismissed, members stop.
  screen->keyAttributesSelectionObserver = nullptr;
  const auto count = payloads.size();
  // The change still reaches the adapter and starts the pause; after 400 ms the count shows that
  // the missing observer was skipped and not called.
  adapter->didChooseMethod(FilteringMethod::doesHave, ApplyFilteringOn::screenshot);
  QTest::qWait(400);
  EXPECT_EQ(payloads.size(), count);
  screen->viewWillDismiss();
  // The empty list is published after dismissal. Had the subscription survived, processing events
  // would bring the adapter's two members down to none.
  members.onNext({});
  QApplication::processEvents();
  EXPECT_EQ(adapter->projectMembers().size(), 2u);
}

TEST_F(KeyAttributesScreen, BarFollowsWorkflowAndPresentation) {
  open(ViewWorkflow::filterCreation);
  EXPECT_EQ(screen->navBarView->titleLabel->text().toStdString(), platform::strings::localized("title_key_attributes"));
  EXPECT_TRUE(screen->navigationItem().hidesBackButton());
  ASSERT_TRUE(screen->primaryActionBarButton);

  // This screen shares the fixture's adapter and takes no date picker factory, since the test
  // never asks for a date. It is not shown: loading the view is enough to build the bar.
  auto detail = std::make_shared<KeyAttributesViewController>(adapter, rx::MainScheduler::instance(), nullptr);
  detail->workflow = ViewWorkflow::filterCreation;
  detail->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  detail->view();
  EXPECT_FALSE(detail->primaryActionBarButton);
  EXPECT_TRUE(detail->navigationItem().rightBarButtonItems().empty());

  // The same screen outside filter creation: the workflow alone takes away the Done button and
  // leaves the back button visible.
  auto other = std::make_shared<KeyAttributesViewController>(adapter, rx::MainScheduler::instance(), nullptr);
  other->workflow = ViewWorkflow::manageEntity;
  other->view();
  EXPECT_FALSE(other->primaryActionBarButton);
  EXPECT_FALSE(other->navigationItem().hidesBackButton());
}

// Pure layout arithmetic, with no widget or fixture. For the query fields the flag decides and not
// the width: the same 900 gives columns with true and a list with false.
TEST(KeyAttributesLayout, FieldsHalveInWideWindowsAndMembersFormColumns) {
  EXPECT_EQ(keyAttributesSectionLayout(S::keySearchQuery, 900, true).kind, L::Kind::columns);
  EXPECT_EQ(keyAttributesSectionLayout(S::modifiedDateQuery, 900, false).kind, L::Kind::list);
  EXPECT_EQ(keyAttributesSectionLayout(S::descriptionTitle, 900, true).contentInsets.top, 45);
  // Two columns need two minimum widths plus the spacing each, after the side insets.
  const int two = 2 * (scaledPoints(240) + 10);
  // Less the 30 of insets, the first width leaves exactly `two`, which divides into 2 columns. One
  // point less divides into 1, and anything below two columns becomes a list.
  EXPECT_EQ(memberColumnsLayout(two + 30, 30, 10).columnCount, 2);
  EXPECT_EQ(memberColumnsLayout(two + 29, 30, 10).kind, L::Kind::list);
  // 23 belongs to no section, and the lookup answers with an empty optional; the screen's
  // providers rely on that to fall back.
  EXPECT_FALSE(keyAttributesSection(23));
}

}  // namespace
}  // namespace tavrine::keyeditor_test
