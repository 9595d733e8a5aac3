// The program's window at its least size: what a screen cannot show whole there it scrolls to
// or ends in an ellipsis, never pressing rows over each other or cutting a word mid-letter.

#include <QScrollArea>
#include <QScrollBar>

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/WizardRows.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {
namespace keyboard_road {

namespace {

// Whether a text pixel of `label`, as the window paints it, lies in the last columns of its
// room: a word cut at the edge, where a text that ends in an ellipsis leaves them empty.
bool textRunsToTheRightEdge(QWidget* window, QLabel* label) {
  const QRect room = label->contentsRect();
  const QImage shown = window->grab(QRect(label->mapTo(window, QPoint(0, 0)), label->size())).toImage();
  const qreal ratio = shown.devicePixelRatio();
  const QColor ground = test::pixelAt(shown, QPoint(0, 0));
  const auto differs = [&](const QColor& c) {
    return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 120;
  };
  for (int x = room.right() - 1; x <= room.right(); ++x)
    for (int y = room.top(); y <= room.bottom(); ++y)
      if (differs(shown.pixelColor(QPoint(int(x * ratio), int(y * ratio))))) return true;
  return false;
}

}  // namespace

// A suite of its own: a ctest entry, run beside the other roads.
class KeyboardRoadLeastSize : public KeyboardRoad {
 protected:
  void toTheLeastSize() {
    window->resize(window->minimumSize());
    QTest::qWait(400);  // past the panels' settling
    ROAD_STEP(window->size() == window->minimumSize()) << window->width() << "x" << window->height();
  }
  void sideMenuShown(bool shown) {
    auto& layout = window->mainViewController()->layout()->model();
    if (layout.isPanelVisible(panels::Panel::navigation()) != shown)
      window->mainViewController()->didClickOnSidebarMenu(nullptr);
    ROAD_STEP(eventually([&] { return layout.isPanelVisible(panels::Panel::navigation()) == shown; }));
    QTest::qWait(400);  // past its slide
  }
  // `w` lies inside the viewport of the scroll area around it.
  static bool inView(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
        return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    return false;
  }
};

// The side menu beside the keyring's notice (a row at the window's foot): its rows keep their
// height and their order, none over another or over the line between them, and Tab scrolls on
// to the last row, "Sign out", shown whole.
TEST_F(KeyboardRoadLeastSize, TheSideMenuBesideTheKeyringsNoticeScrollsItsRows) {
  keychain->instead = makeDesktopKeychain(aDeclinedKeyring());
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  ASSERT_NO_FATAL_FAILURE(toTheLeastSize());
  ASSERT_NO_FATAL_FAILURE(sideMenuShown(true));
  ROAD_STEP(platform::ui::BannerPresenter::current() && platform::ui::BannerPresenter::current()->isVisible())
      << "the keyring's notice shows";
  QWidget* menu = window->findChild<QWidget*>("sideMenu");
  ROAD_STEP(menu && menu->isVisible());
  // The rows and the line, top to bottom.
  std::vector<QWidget*> rows;
  for (QWidget* w : e2e::visibleWidgets<QWidget>(menu))
    if (w->parentWidget() == menu && (qobject_cast<QPushButton*>(w) || (qobject_cast<QFrame*>(w) && !qobject_cast<QLabel*>(w))))
      rows.push_back(w);
  std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  ROAD_STEP(rows.size() > 4) << rows.size() << " rows";
  const auto named = [](QWidget* row) {
    auto* button = qobject_cast<QPushButton*>(row);
    return button ? button->text().replace('\n', ' ').toStdString() : std::string("the line");
  };
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LE(rows[i - 1]->geometry().bottom(), rows[i]->geometry().top()) << named(rows[i - 1]) << " runs into the row below it";
  for (QWidget* row : rows) EXPECT_GE(row->height(), row->minimumHeight()) << named(row) << " is pressed";
  shot("least-size-side-menu-beside-the-notice");
  QStringList passed;
  auto* signOut = menu->findChild<QPushButton*>(QString::fromUtf8(sideMenuActionId(SideMenuAction::signOut).data()));
  ROAD_STEP(signOut);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == signOut; }, &passed, 20)) << passed.join(", ").toStdString();
  QTest::qWait(100);
  EXPECT_TRUE(inView(signOut)) << "Sign out is scrolled to";
  shot("least-size-side-menu-sign-out");
}

// The task wizard's due date: the month's last week sits below the week before it, not over
// it, and Down from today to the last week scrolls it into view; Return chooses that day.
TEST_F(KeyboardRoadLeastSize, TheDueDateScrollsToTheMonthsLastWeek) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_tasks_action"))));
  ROAD_STEP(centerIs<ManageTasksViewController>());
  QStringList passed;
  ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateTaskViewController>();
  ROAD_STEP(wizard);
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::selectScope; }));
  ASSERT_NO_FATAL_FAILURE(toTheLeastSize());
  ASSERT_NO_FATAL_FAILURE(sideMenuShown(false));
  wizard->showStep(WizardStep::dueDate);
  DateSelectionViewController* due = nullptr;
  ROAD_STEP(eventually([&] {
    due = dynamic_cast<DateSelectionViewController*>(wizard->stepScreen.get());
    return due && due->calendarView->isVisible();
  }));
  QTest::qWait(300);
  CalendarView* month = due->calendarView;
  const Date today = calendar::startOfDay(due->dateSelectionAdapter->today);
  const Date last = calendar::addDays(calendar::addMonths(month->visibleMonth(), 1), -1);
  CalendarCell* lastDay = month->cellFor(last);
  CalendarCell* weekBefore = month->cellFor(calendar::addDays(last, -7));
  ROAD_STEP(lastDay && weekBefore);
  EXPECT_GE(lastDay->y(), weekBefore->geometry().bottom()) << "the last week runs over the one before it";
  shot("least-size-due-date");
  ROAD_STEP(tabUntil([&](QWidget* w) { return month->isAncestorOf(w); }, &passed, 10)) << passed.join(", ").toStdString();
  ROAD_STEP(focused() == month->cellFor(today)) << describeFocus().toStdString();
  Date day = today;
  while (calendar::addDays(day, 7) <= last) {
    press(Qt::Key_Down);
    day = calendar::addDays(day, 7);
  }
  while (day < last) {
    press(Qt::Key_Right);
    day = calendar::addDays(day, 1);
  }
  ROAD_STEP(focused() == month->cellFor(last)) << describeFocus().toStdString();
  EXPECT_TRUE(inView(month->cellFor(last))) << "the day the keyboard is on is scrolled to";
  press(Qt::Key_Return);
  EXPECT_EQ(due->dateSelectionAdapter->startDate, last);
  shot("least-size-due-date-last-week");
}

// The project's members beside the open new-member pane, with the side menu: a long name, and
// the owner's own beside "(you)", wrap at their spaces and end a word that does not fit in an
// ellipsis rather than cutting it at the card's edge.
TEST_F(KeyboardRoadLeastSize, ALongMemberNameBesideTheOpenPaneEndsInAnEllipsis) {
  ManageMembersViewController* members = nullptr;
  ASSERT_NO_FATAL_FAILURE(toTheMembers(members, true));
  e2e::RoadHands hands{window, [this]() -> QObject* { return center(); }, [this](const std::string& name) { shot(name); }};
  const QString name = "Maximiliane Oberhollenzer-Schwarzenbach";
  ASSERT_NO_FATAL_FAILURE(
      e2e::inviteByEmailOn(hands, members, name, "max@example.com", TavrineRole::translator, {"German"}, "long-name-invited"));
  ASSERT_NO_FATAL_FAILURE(toTheLeastSize());
  ASSERT_NO_FATAL_FAILURE(sideMenuShown(true));
  QWidget* pane = window->findChild<QWidget*>("memberForm");
  ROAD_STEP(pane && pane->isVisible()) << "the pane stays open beside the list";
  std::vector<ProjectMemberCell*> cards;
  ROAD_STEP(eventually([&] {
    cards = e2e::visibleWidgets<ProjectMemberCell>(members->view());
    return cards.size() == 2;
  })) << cards.size() << " cards";
  for (ProjectMemberCell* card : cards) {
    QLabel* shownName = card->memberName;
    SCOPED_TRACE(shownName->text().toStdString());
    EXPECT_FALSE(textRunsToTheRightEdge(window, shownName)) << "the name is cut at the card's edge";
  }
  shot("least-size-members-long-name");
}

// The order wizard beside the side menu: the step the user is on shows among the steps, whole
// and marked in the list's highlight, at its first step and at the next.
TEST_F(KeyboardRoadLeastSize, TheOrderWizardBesideTheSideMenuMarksTheStepItIsOn) {
  ProjectActionViewController* actions = nullptr;
  CreateOrderViewController* wizard = nullptr;
  std::unique_ptr<test::AccessibleEventLog> opening;
  ASSERT_NO_FATAL_FAILURE(toTheOrderWizardsScope(actions, wizard, opening));
  ASSERT_NO_FATAL_FAILURE(toTheLeastSize());
  ASSERT_NO_FATAL_FAILURE(sideMenuShown(true));
  platform::ui::CollectionView* steps = wizard->mainTableView;
  const auto markedWhole = [&](WizardStep step) {
    const auto rows = steps->numberOfItems(0);
    for (int i = 0; i < rows; ++i) {
      auto* row = dynamic_cast<WizardStepTCell*>(steps->cellForItem({0, i}));
      if (!row || row->processName->text() != QString::fromStdString(name(step))) continue;
      if (!inView(row)) return std::string("not in view");
      // Its margin, beside the title, as the window paints it.
      const QPoint margin = row->mapTo(window, QPoint(3, row->height() / 2));
      const QColor painted = test::pixelAt(window->grab().toImage(), margin);
      if (painted.name() != kitColor("color_pale_blue").name()) return "painted " + painted.name().toStdString();
      return std::string();
    }
    return std::string("not listed");
  };
  ROAD_STEP(eventually([&] { return markedWhole(WizardStep::selectScope).empty(); })) << markedWhole(WizardStep::selectScope);
  shot("least-size-order-wizard-side-menu");
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->pageNextButton.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return markedWhole(WizardStep::selectLanguage).empty(); }))
      << markedWhole(WizardStep::selectLanguage);
  EXPECT_NE(markedWhole(WizardStep::selectScope), "") << "the step left is no longer marked";
  shot("least-size-order-wizard-languages-side-menu");
}

}  // namespace keyboard_road
}  // namespace tavrine
