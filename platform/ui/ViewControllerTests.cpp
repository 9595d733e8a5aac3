#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScreenHolder.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

using namespace platform::ui;

namespace {

class Recorder : public ViewController {
  Q_OBJECT
 public:
  explicit Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_->push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
  bool pressesBegan(const KeyPress& p) override {
    if (!p.isEscape()) return false;
    log_->push_back(name_ + ".escape");
    return true;
  }
  Q_INVOKABLE void didSelectHelp(QObject* sender) { log_->push_back(name_ + ".help" + (sender ? "+sender" : "")); }
  Q_INVOKABLE void refresh() { log_->push_back(name_ + ".refresh"); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class Other : public Recorder {
  Q_OBJECT
 public:
  using Recorder::Recorder;
};

// A window whose screen lists cards with an "Add" button each (the first one opens sheets), and
// the sheet such a button opens: a search field.
struct CardsWindow {
  struct CardCell : CollectionViewCell {
    QPushButton* add = new QPushButton("Add", this);
  };
  struct Picker : Recorder {
    using Recorder::Recorder;
    QPointer<QLineEdit> search;
    void loadView() override {
      auto* root = new QWidget;
      search = new QLineEdit(root);
      setView(root);
    }
  };
  std::vector<std::string> log;
  std::shared_ptr<Recorder> base = std::make_shared<Recorder>("base", &log);
  Window window{base};
  CollectionView* list = new CollectionView(base->view());

  CardsWindow() {
    window.resize(700, 500);
    list->resize(400, 300);
    list->registerCell("card", [] { return new CardCell; });
    list->setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable&) { return v.dequeueReusableCell("card", p); });
    list->applySnapshot(rows(1));
  }
  static std::shared_ptr<DiffableSnapshot> rows(int count) {
    DiffableSnapshot s;
    s.appendSections({0});
    for (int i = 0; i < count; ++i) s.appendItems({AnyHashable(i)});
    return std::make_shared<DiffableSnapshot>(s);
  }
  QPushButton* opener() const { return static_cast<CardCell*>(list->cellForItem({0, 0}))->add; }
};

}  // namespace

TEST(ViewController, NavigationStackRunsLifeCycleInOrder) {
  std::vector<std::string> log;
  auto a = std::make_shared<Recorder>("a", &log);
  auto b = std::make_shared<Recorder>("b", &log);
  auto nav = std::make_shared<NavigationController>(a);
  Window window(nav);
  window.makeKeyAndVisible();
  EXPECT_EQ(log, (std::vector<std::string>{"a.didLoad", "a.willAppear", "a.didAppear"}));
  log.clear();
  nav->pushViewController(b);
  EXPECT_EQ(log, (std::vector<std::string>{"b.didLoad", "a.willDisappear", "b.willAppear", "a.didDisappear",
                                           "b.didAppear"}));
  EXPECT_EQ(b->navigationController(), nav.get());
  EXPECT_EQ(nav->navigationBar()->backButton()->isVisible(), true);
  log.clear();
  EXPECT_EQ(nav->popViewController(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(nav->popViewController(), nullptr);  // never pops the root
}

TEST(ViewController, TheBackButtonSaysWhereItLeadsInFewWords) {
  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>("root", &log);
  auto nav = std::make_shared<NavigationController>(root);
  Window window(nav);
  window.resize(600, 300);
  window.makeKeyAndVisible();
  const struct {
    std::string title;
    std::optional<std::string> backTitle;
    QString shown, tip;
  } rows[] = {
      {"Tags", std::nullopt, "Tags", ""},
      {"", std::nullopt, "Back", ""},
      {"The Analytical Engine of Charles Babbage", std::nullopt, "Back", "The Analytical Engine of Charles Babbage"},
      {"The Analytical Engine", std::string("Project"), "Project", ""},
  };
  for (const auto& row : rows) {
    root->setTitle(row.title);
    root->navigationItem().setBackButtonTitle(row.backTitle);
    auto top = std::make_shared<Recorder>("top", &log);
    nav->pushViewController(top, false);
    QToolButton* back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back && back->isVisible()) << row.title;
    EXPECT_EQ(back->text(), row.shown) << row.title;
    EXPECT_EQ(back->toolTip(), row.tip) << row.title;
    if (row.backTitle) tavrine::test::saveScreenshot(window, "navigation-back-label.png");
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    EXPECT_EQ(nav->topViewController(), root.get()) << row.title;
  }
}

TEST(ViewController, PopToFirstOfAClassMatchesTheExactClassOnly) {
  std::vector<std::string> log;
  auto root = std::make_shared<Recorder>("root", &log);
  auto nav = std::make_shared<NavigationController>(root);
  nav->view();
  auto o1 = std::make_shared<Other>("o1", &log), o2 = std::make_shared<Other>("o2", &log);
  nav->pushViewController(o1);
  nav->pushViewController(o2);
  nav->pushViewController(std::make_shared<Recorder>("top", &log));
  auto popped = nav->popToFirstViewController(typeid(Other));
  ASSERT_TRUE(popped);
  EXPECT_EQ(popped->size(), 2u);
  EXPECT_EQ(nav->topViewController(), o1.get());
  EXPECT_FALSE(nav->popToFirstViewController(typeid(NavigationController)));
  nav->setViewControllers({root});
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST(ViewController, PresentsInTheStylesAndDismissesWithCompletion) {
  std::vector<std::string> log;
  auto base = std::make_shared<Recorder>("base", &log);
  Window window(base);
  window.resize(700, 500);
  window.move(50, 40);
  window.makeKeyAndVisible();
  struct Case {
    PresentationStyle style;
    QSize preferred;
    bool topLevel;
    bool centred;  // a window of its own sits over the middle of the presenting one
  };
  for (const Case& c : {Case{PresentationStyle::formSheet, QSize(400, 300), true, true},
                        Case{PresentationStyle::formSheet, QSize(900, 800), true, true},  // larger than the window
                        Case{PresentationStyle::pageSheet, QSize(768, 576), true, true},
                        Case{PresentationStyle::pageSheet, QSize(), true, true},
                        Case{PresentationStyle::popover, QSize(200, 120), true, false},
                        Case{PresentationStyle::overCurrentContext, QSize(), false, false},
                        Case{PresentationStyle::newWindow, QSize(), true, true}}) {
    auto sheet = std::make_shared<Recorder>("sheet", &log);
    sheet->modalPresentationStyle = c.style;
    sheet->preferredContentSize = c.preferred;
    bool presented = false, dismissed = false;
    base->present(sheet, true, [&] { presented = true; });
    ASSERT_TRUE(presented);
    EXPECT_EQ(base->presentedViewController(), sheet.get());
    EXPECT_EQ(sheet->presentingViewController(), base.get());
    ASSERT_TRUE(sheet->presentationHost());
    EXPECT_EQ(sheet->presentationHost()->isWindow(), c.topLevel);
    if (c.preferred.isValid() && c.style != PresentationStyle::popover) {
      EXPECT_EQ(sheet->view()->size(), c.preferred.boundedTo(QSize(668, 468))) << static_cast<int>(c.style);
    } else if (c.preferred.isValid()) {
      EXPECT_EQ(sheet->view()->size(), c.preferred) << static_cast<int>(c.style);
    }
    if (c.style == PresentationStyle::formSheet || c.style == PresentationStyle::pageSheet) {
      EXPECT_TRUE(window.geometry().contains(sheet->presentationHost()->geometry()))
          << "a sheet fits in its window " << static_cast<int>(c.style);
    }
    if (c.centred) {
      const QPoint offset = sheet->presentationHost()->geometry().center() - window.geometry().center();
      EXPECT_LE(offset.manhattanLength(), 2) << static_cast<int>(c.style);
    }
    EXPECT_EQ(sheet->appearance(), ViewController::Appearance::appeared);
    sheet->dismiss(true, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->appearance(), ViewController::Appearance::disappeared);
  }
  // Near the screen's edge the sheet stays whole on the screen.
  const QRect room = window.screen()->availableGeometry();
  window.move(room.right() - 200, room.bottom() - 150);
  auto edge = std::make_shared<Recorder>("edge", &log);
  edge->modalPresentationStyle = PresentationStyle::formSheet;
  edge->preferredContentSize = QSize(400, 300);
  base->present(edge);
  EXPECT_TRUE(room.contains(edge->presentationHost()->geometry())) << room.right() << "," << room.bottom();
  edge->dismiss(false);
  // Closing the window of a sheet counts as dismissing it.
  auto sheet = std::make_shared<Recorder>("sheet", &log);
  base->present(sheet);
  sheet->presentationHost()->close();
  EXPECT_EQ(base->presentedViewController(), nullptr);
  // Unless the screen on top of the sheet takes the close (a form asks first): then it stays.
  struct Asks : Recorder {
    using Recorder::Recorder;
    int asked = 0;
    bool windowCloseRequested() override { return ++asked, true; }
  };
  auto asks = std::make_shared<Asks>("asks", &log);
  auto stack = std::make_shared<NavigationController>(asks);
  base->present(stack);
  QWidget* host = stack->presentationHost();
  EXPECT_FALSE(host->close());
  EXPECT_EQ(asks->asked, 1);
  EXPECT_EQ(base->presentedViewController(), stack.get());
  EXPECT_TRUE(host->isVisible());
  stack->dismiss(false);
}

// A controller whose view is made only when first asked for, as the sheet
// anchors of plain widgets are.
TEST(ViewController, ASheetOfAControllerNotYetShownOpensOverItsWindowAndPopoversStayInside) {
  std::vector<std::string> log;
  auto base = std::make_shared<Recorder>("base", &log);
  Window window(base);
  window.resize(700, 500);
  window.move(50, 40);
  window.makeKeyAndVisible();
  struct Anchor : ViewController {
    QWidget* in;
    explicit Anchor(QWidget* in) : in(in) {}
    void loadView() override {
      auto* spot = new QWidget(in);
      spot->hide();
      setView(spot);
    }
  };
  auto anchor = std::make_shared<Anchor>(base->view());
  auto sheet = std::make_shared<Recorder>("sheet", &log);
  sheet->modalPresentationStyle = PresentationStyle::formSheet;
  sheet->preferredContentSize = QSize(300, 200);
  anchor->present(sheet);
  ASSERT_TRUE(sheet->presentationHost());
  EXPECT_EQ(sheet->presentationHost()->parentWidget(), &window) << "the sheet belongs to the window";
  const QPoint offset = sheet->presentationHost()->geometry().center() - window.geometry().center();
  EXPECT_LE(offset.manhattanLength(), 2);
  sheet->dismiss(false);

  // A popover anchored at the window's bottom edge opens above its anchor, inside the window.
  auto* low = new QWidget(base->view());
  low->setGeometry(600, 470, 60, 20);
  low->show();
  auto popover = std::make_shared<Recorder>("popover", &log);
  popover->modalPresentationStyle = PresentationStyle::popover;
  popover->preferredContentSize = QSize(240, 160);
  popover->popoverSourceView = low;
  base->present(popover);
  const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(inside.contains(popover->presentationHost()->geometry()))
      << popover->presentationHost()->geometry().x() << "," << popover->presentationHost()->geometry().y();
  popover->dismiss(false);

  // Anchored at the window's right edge, a popover lies inside the window with its frame showing on every
  // side, even when its content needs more room than it asked for.
  auto* right = new QWidget(base->view());
  right->setGeometry(684, 200, 16, 16);
  right->show();
  struct Wide : Recorder {
    using Recorder::Recorder;
    void loadView() override {
      auto* root = new QWidget;
      root->setAutoFillBackground(true);
      auto* layout = new QVBoxLayout(root);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(new QLabel(QStringLiteral("Translated, and a little wider than asked for"), root));
      setView(root);
    }
  };
  auto wide = std::make_shared<Wide>("wide", &log);
  wide->modalPresentationStyle = PresentationStyle::popover;
  wide->preferredContentSize = QSize(120, 80);
  wide->popoverSourceView = right;
  base->present(wide);
  QWidget* host = wide->presentationHost();
  ASSERT_TRUE(host && host->isVisible());
  EXPECT_TRUE(inside.contains(host->geometry()))
      << host->geometry().x() << "," << host->geometry().y() << " " << host->width() << "x" << host->height();
  EXPECT_GE(wide->view()->width(), wide->view()->minimumSizeHint().width());
  const QImage drawn = host->grab().toImage();
  const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2 + 20);
  for (const QPoint edge : {QPoint(0, drawn.height() / 2), QPoint(drawn.width() - 1, drawn.height() / 2),
                            QPoint(drawn.width() / 2, 0), QPoint(drawn.width() / 2, drawn.height() - 1)})
    EXPECT_NE(drawn.pixelColor(edge), middle) << "no frame at " << edge.x() << "," << edge.y();
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) {
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(host->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), host->grab());
    painter.end();
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(QDir(dir).filePath("popover-at-the-window-edge.png")));
  }
  wide->dismiss(false);

  // A long title is shown on one line, cut with an ellipsis.
  EXPECT_EQ(Window::shownTitle("Flow\nMatic"), "Flow Matic");
  const QString cut = Window::shownTitle(std::string(10000, 'x'));
  EXPECT_EQ(cut.size(), 80);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
}

// A sheet's window that becomes active before its screen has placed the keyboard's focus (a form's
// field still to come) tells a screen reader of nothing until the screen places it, then of that
// control alone; Escape gives the focus back to the control that opened the sheet, told once. A
// screen that places nothing of its own has the window's first Tab stop, as Qt gives it.
TEST(ViewController, ASheetTellsOnlyTheControlItsScreenPlacesTheFocusOn) {
  std::vector<std::string> log;
  auto base = std::make_shared<Recorder>("base", &log);
  Window window(base);
  window.resize(700, 500);
  auto* opener = new QToolButton(base->view());
  opener->setText(QStringLiteral("Open"));
  opener->setFocusPolicy(Qt::StrongFocus);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Form : ViewController {
    bool placing;
    explicit Form(bool placing) : placing(placing) {}
    void loadView() override {
      auto* root = new QWidget;
      auto* layout = new QVBoxLayout(root);
      auto* list = new QToolButton(root);  // the first Tab stop, there from the start
      list->setText(QStringLiteral("Rows"));
      list->setFocusPolicy(Qt::StrongFocus);
      layout->addWidget(list);
      setView(root);
      if (placing) markPlacingFocus(new QObject(root));
    }
  };
  const auto spoken = [](const tavrine::test::AccessibleEventLog& told) {
    QStringList heard;
    for (const auto& e : told.focusEvents()) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    return heard.join(", ").toStdString();
  };
  const std::string button = std::to_string(int(QAccessible::Button)) + " ";
  for (const bool placing : {true, false}) {
    opener->setFocus(Qt::TabFocusReason);
    tavrine::test::AccessibleEventLog told;
    auto form = std::make_shared<Form>(placing);
    base->present(form);
    QWidget* host = form->presentationHost();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    QTest::qWait(50);
    if (placing) {
      EXPECT_EQ(spoken(told), "") << "nothing told before the form places the focus";
      EXPECT_EQ(QApplication::focusWidget(), nullptr);
      // The field comes with the form's rows and takes the focus; the Tab stops are the window's again.
      auto* field = new QLineEdit(form->view());
      field->setAccessibleName(QStringLiteral("Name"));
      form->view()->layout()->addWidget(field);
      field->show();
      field->setFocus(Qt::OtherFocusReason);
      EXPECT_EQ(spoken(told), std::to_string(int(QAccessible::EditableText)) + " Name");
      EXPECT_EQ(form->view()->findChild<QToolButton*>()->focusPolicy(), Qt::StrongFocus) << "the Tab stops are back";
    } else {
      EXPECT_EQ(spoken(told), button + "Rows") << "the window's first Tab stop, as Qt gives it";
    }
    told.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener; }));
    QTest::qWait(50);
    EXPECT_EQ(spoken(told), button + "Open") << "the opener again, told once";
  }
  // A form that says it places the focus and never does: its first Tab stop takes it after a second.
  auto idle = std::make_shared<Form>(true);
  base->present(idle);
  ASSERT_TRUE(QTest::qWaitForWindowActive(idle->presentationHost()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == idle->view()->findChild<QToolButton*>(); }, 3000));
  idle->dismiss(false);
}

// A sheet's window is a dialog (a window of its own, a frame) that a screen reader names as the
// title bar shows it: by the screen it shows now, inside a navigation stack the top one.
TEST(ViewController, ASheetsWindowIsNamedByTheScreenItShows) {
  std::vector<std::string> log;
  auto base = std::make_shared<Recorder>("base", &log);
  Window window(base);
  window.resize(700, 500);
  window.makeKeyAndVisible();
  const auto heard = [](QWidget* w) {
    QAccessibleInterface* i = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return i ? QStringLiteral("%1 %2").arg(int(i->role())).arg(i->text(QAccessible::Name)).toStdString() : std::string();
  };
  const std::string dialog = std::to_string(int(QAccessible::Dialog)) + " ";

  auto languages = std::make_shared<Recorder>("languages", &log);
  languages->setTitle("Supported languages");
  auto nav = std::make_shared<NavigationController>(languages);
  nav->modalPresentationStyle = PresentationStyle::formSheet;
  base->present(nav);
  QWidget* sheet = nav->presentationHost();
  ASSERT_TRUE(sheet && sheet->isWindow());
  EXPECT_EQ(sheet->windowTitle().toStdString(), "Supported languages");
  EXPECT_EQ(heard(sheet), dialog + "Supported languages");
  // Retitled, and a screen pushed over it and popped again.
  languages->setTitle("Select project languages");
  EXPECT_EQ(heard(sheet), dialog + "Select project languages");
  auto details = std::make_shared<Recorder>("details", &log);
  details->setTitle("Language details");
  nav->pushViewController(details, false);
  EXPECT_EQ(heard(sheet), dialog + "Language details");
  nav->popViewController(false);
  EXPECT_EQ(heard(sheet), dialog + "Select project languages");
  nav->dismiss(false);

  // A screen presented on its own, titled once its view is made; a window of its own is a frame.
  struct Profile : Recorder {
    using Recorder::Recorder;
    void viewDidLoad() override { setTitle("My profile"); }
  };
  for (const auto style : {PresentationStyle::pageSheet, PresentationStyle::newWindow}) {
    auto profile = std::make_shared<Profile>("profile", &log);
    profile->modalPresentationStyle = style;
    base->present(profile);
    const auto role = style == PresentationStyle::newWindow ? QAccessible::Window : QAccessible::Dialog;
    EXPECT_EQ(heard(profile->presentationHost()), std::to_string(int(role)) + " My profile");
    EXPECT_TRUE(tavrine::test::unnamedControls(profile->presentationHost()).isEmpty());
    profile->dismiss(false);
  }
  // The window under the sheets keeps its own title.
  EXPECT_NE(window.windowTitle().toStdString(), "My profile");
}

// A sheet left with a choice (a picker's Save) stays until the list holding the control that
// opened it has its rows built anew, deaf to keys meanwhile, then gives the focus back; with
// no new rows it goes after a moment all the same; dismissed without a choice it goes at once.
TEST(ViewController, ASheetLeftWithAChoiceWaitsForItsOpenersList) {
  CardsWindow cards;
  auto& log = cards.log;
  auto& base = cards.base;
  auto& window = cards.window;
  CollectionView* list = cards.list;
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QPushButton* opener = cards.opener();
  const auto rows = [&](int count) { return CardsWindow::rows(count); };
  opener->setFocus(Qt::TabFocusReason);

  using Picker = CardsWindow::Picker;
  const auto open = [&] {
    auto picker = std::make_shared<Picker>("picker", &log);
    picker->modalPresentationStyle = PresentationStyle::formSheet;
    base->present(picker);
    QWidget* sheet = picker->presentationHost();
    sheet->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
    picker->search->setFocus();
    return picker;
  };
  enum class Close { choiceThenRows, choiceAlone, closed };
  for (const Close how : {Close::choiceThenRows, Close::choiceAlone, Close::closed}) {
    auto picker = open();
    QPointer<QWidget> sheet = picker->presentationHost();
    QPointer<QLineEdit> search = picker->search;
    bool completed = false;
    picker->leavesWithAChoice = how != Close::closed;
    picker->dismiss(true, [&] { completed = true; });
    picker.reset();
    EXPECT_EQ(base->presentedViewController(), nullptr);
    if (how == Close::closed) {
      EXPECT_TRUE(!sheet || !sheet->isVisible()) << "closed without a choice: gone at once";
      EXPECT_TRUE(completed);
    } else {
      QCoreApplication::processEvents();
      ASSERT_TRUE(sheet && sheet->isVisible()) << int(how) << ": the sheet waits";
      EXPECT_FALSE(completed);
      QTest::keyClicks(search, "typed");
      EXPECT_EQ(search->text(), QString()) << "keys act on nothing in the closing sheet";
      if (how == Close::choiceThenRows) {
        list->applySnapshot(rows(2));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << "gone with the new rows";
      }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 3000)) << int(how);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener; }, 3000)) << int(how);
    EXPECT_TRUE(completed);
  }
}

// The keyboard goes back to the control that opened a sheet as the sheet goes, not at some later
// turn of the event loop: with that turn held back (as a busy machine does), the window under the
// sheet is active again with the opener focused, whether the sheet was closed or left with a choice.
TEST(ViewController, TheOpenerHasTheKeyboardAgainEvenIfTheTurnAfterTheSheetGoesComesLate) {
  CardsWindow cards;
  auto& log = cards.log;
  auto& base = cards.base;
  auto& window = cards.window;
  CollectionView* list = cards.list;
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QPushButton* opener = cards.opener();
  const auto rows = [&](int count) { return CardsWindow::rows(count); };

  // Calls queued to the application (a zero timer's) wait until let go.
  struct HoldQueuedCalls : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      return watched == qApp && event->type() == QEvent::MetaCall;
    }
  };
  for (const bool withAChoice : {false, true}) {
    opener->setFocus(Qt::TabFocusReason);
    auto sheet = std::make_shared<CardsWindow::Picker>("sheet", &log);
    sheet->modalPresentationStyle = PresentationStyle::formSheet;
    base->present(sheet);
    QWidget* host = sheet->presentationHost();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      sheet->search->setFocus();
      return QApplication::focusWidget() == sheet->search.data();
    })) << "the sheet has the keyboard";

    HoldQueuedCalls hold;
    qApp->installEventFilter(&hold);
    sheet->leavesWithAChoice = withAChoice;
    sheet->dismiss(true);
    sheet.reset();
    if (withAChoice) list->applySnapshot(rows(2));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << withAChoice << ": the window under the sheet is active again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener; }, 2000))
        << withAChoice << ": the opener has the keyboard, not "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    qApp->removeEventFilter(&hold);
    list->applySnapshot(rows(1));
  }
}

// A pane closed by the answer to a question in another window gives its card the keyboard while
// its window waits for its activation, which a window manager hands back only after the question's
// window has gone. Placed on the pane's control again meanwhile and hidden with it, or let go of
// with the pane, the keyboard still lands on the card, not on the window's first control (the side
// menu's); a control placed outside the pane meanwhile keeps it.
TEST(ViewController, APaneLeftWhileItsWindowWaitsForItsActivationGivesTheCardTheKeyboard) {
  enum class Meanwhile { paneControlAgain, paneGone, otherControl };
  for (const Meanwhile meanwhile : {Meanwhile::paneControlAgain, Meanwhile::paneGone, Meanwhile::otherControl}) {
    SCOPED_TRACE(int(meanwhile));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton("Switch organization");
    first->setObjectName("first");
    auto* card = new QPushButton("Create a new member");
    card->setObjectName("card");
    auto* other = new QPushButton("Go back");
    other->setObjectName("other");
    QPointer<QWidget> pane = new QWidget;
    auto* field = new QLineEdit(pane);
    for (QWidget* w : std::initializer_list<QWidget*>{first, card, other, pane.data()}) layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QWidget elsewhere;  // the question's window, then none of the program's
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    placeFocusForActivation(card, pane);
    EXPECT_EQ(window.focusWidget(), card) << "the window keeps the card for its activation";
    switch (meanwhile) {
      case Meanwhile::paneControlAgain:
        field->setFocus();
        pane->hide();
        break;
      case Meanwhile::paneGone:
        field->setFocus();
        delete pane;
        break;
      case Meanwhile::otherControl: other->setFocus(); break;
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* const expected = meanwhile == Meanwhile::otherControl ? other : card;
    EXPECT_EQ(QApplication::focusWidget(), expected)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  }
}

// A toolbar control that goes with the focus leaves it for the coming screen to place. The screen
// placed it, and another program's window (a keyring's prompt) is active as the window's second for
// such a control runs out: the window keeps the screen's control, which has the keyboard again as the
// window is active again, not the next stop of the chain.
TEST(ViewController, AToolbarControlGoneWithTheFocusLeavesTheWindowsControlWhileAnotherWindowIsActive) {
  auto root = std::make_shared<ViewController>();
  Window window(root);
  QAction* item = window.addToolbarItem("goBack", "Go back");
  auto* button = window.findChild<QToolBar*>()->widgetForAction(item);
  button->setFocusPolicy(Qt::TabFocus);
  auto* signUp = new QPushButton("Sign up", root->view());
  auto* after = new QPushButton("Help", root->view());
  after->move(0, 40);
  window.resize(400, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  button->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), button);
  button->hide();  // the leaving screen's item goes
  ASSERT_EQ(QApplication::focusWidget(), button) << "left behind, for the coming screen";
  signUp->setFocus(Qt::OtherFocusReason);
  QWidget prompt;
  prompt.show();
  prompt.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
  QTest::qWait(1500);  // past the window's second
  EXPECT_EQ(window.focusWidget(), signUp) << "the window's control, kept while the prompt is up";
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(QApplication::focusWidget(), signUp);
}

// Keys typed as the screen changes, while the focus is still on the control that went with
// the old screen and the new one places it a moment later, act there once it has, in order:
// a Tab among them moves on from the control it lands on.
TEST(ViewController, KeysTypedAsAScreenIsPushedActOnItsControlOnceItIsThere) {
  std::vector<std::string> log;
  struct Form : ViewController {
    QPointer<QLineEdit> name, city;
    void loadView() override {
      auto* root = new QWidget;
      auto* layout = new QVBoxLayout(root);
      name = new QLineEdit(root);
      name->setAccessibleName(QStringLiteral("Name"));
      city = new QLineEdit(root);
      city->setAccessibleName(QStringLiteral("City"));
      layout->addWidget(name);
      layout->addWidget(city);
      setView(root);
    }
  };
  auto first = std::make_shared<Recorder>("first", &log);
  auto nav = std::make_shared<NavigationController>(first);
  Window window(nav);
  window.resize(500, 400);
  auto* next = new QPushButton(QStringLiteral("Next"), first->view());
  next->setFocusPolicy(Qt::StrongFocus);
  auto form = std::make_shared<Form>();
  QObject::connect(next, &QPushButton::clicked, [&] { nav->pushViewController(form, false); });
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  next->setFocus(Qt::TabFocusReason);
  QWindow* typed = window.windowHandle();  // as the window system hands keys over
  tavrine::test::AccessibleEventLog told;
  QTest::keyClick(typed, Qt::Key_Return);
  ASSERT_TRUE(form->name && form->name->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), next) << "the focus is left behind, hidden with its screen";
  for (char c : std::string("Ada")) QTest::keyClick(typed, c);
  QTest::keyClick(typed, Qt::Key_Tab);
  for (char c : std::string("Oslo")) QTest::keyClick(typed, c);
  // The form places its focus only after the keys, as one whose rows come a moment after it
  // shows: on a timer of its own, a slow machine could let it land before the first key.
  QTimer::singleShot(0, form->name.data(), [f = form->name] { f->setFocus(Qt::OtherFocusReason); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->city->text() == QStringLiteral("Oslo"); }, 2000))
      << form->name->text().toStdString() << " | " << form->city->text().toStdString();
  EXPECT_EQ(form->name->text(), QStringLiteral("Ada"));
  EXPECT_EQ(QApplication::focusWidget(), form->city.data());
  ASSERT_TRUE(told.lastFocus());
  EXPECT_EQ(told.lastFocus()->name, QStringLiteral("City"));
  // Once the focus is in place, keys go straight to it.
  QTest::keyClick(typed, 'x');
  EXPECT_EQ(form->city->text(), QStringLiteral("Oslox"));
}

TEST(ViewController, ActionsTravelTheResponderChainAndKeysReachTheScreen) {
  std::vector<std::string> log;
  auto outer = std::make_shared<Recorder>("outer", &log);
  auto inner = std::make_shared<ViewController>();
  outer->addChild(inner);
  auto* field = new QLineEdit(inner->view());
  new QVBoxLayout(outer->view());
  outer->view()->layout()->addWidget(inner->view());
  Window window(outer);
  window.makeKeyAndVisible();
  QApplication::setActiveWindow(&window);
  field->setFocus();
  EXPECT_EQ(ViewController::owning(field), inner.get());

  QObject sender;
  EXPECT_TRUE(sendAction("didSelectHelp:", &sender, field));
  EXPECT_TRUE(sendAction("refresh", nullptr, field));
  EXPECT_FALSE(sendAction("noSuchAction:", nullptr, field));
  EXPECT_TRUE(respondsTo(outer.get(), "didSelectHelp:"));
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(log, (std::vector<std::string>{"outer.didLoad", "outer.willAppear", "outer.didAppear",
                                           "outer.help+sender", "outer.refresh", "outer.escape"}));
}

TEST(ViewController, NavigationBarShowsTheTopItemWithTheFirstRightItemAtTheEnd) {
  auto screen = std::make_shared<ViewController>();
  screen->setTitle("Tags");
  int clicks = 0;
  auto add = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::add);
  add->setHandler([&](QObject*) { ++clicks; });
  auto help = BarButtonItem::withSymbol("questionmark");
  screen->navigationItem().setRightBarButtonItems({add, help});
  auto nav = std::make_shared<NavigationController>(screen);
  Window window(nav);
  window.resize(500, 300);
  window.makeKeyAndVisible();
  NavigationBar* bar = nav->navigationBar();
  EXPECT_EQ(bar->titleText(), "Tags");
  QToolButton* addButton = bar->buttonFor(add.get());
  ASSERT_TRUE(addButton);
  EXPECT_GT(addButton->x(), bar->buttonFor(help.get())->x());
  add->setEnabled(false);
  EXPECT_FALSE(addButton->isEnabled());
  add->setEnabled(true);
  QTest::mouseClick(addButton, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(ViewController, TitleViewOfAScreenComesBackAfterTheScreenAboveIsPopped) {
  auto below = std::make_shared<ViewController>();
  QPointer<QLabel> title = new QLabel("Integrations");
  below->navigationItem().setTitleView(title);
  auto nav = std::make_shared<NavigationController>(below);
  Window window(nav);
  window.resize(500, 300);
  window.makeKeyAndVisible();
  auto above = std::make_shared<ViewController>();
  above->setTitle("Wizard");
  nav->pushViewController(above, false);
  QTest::qWait(50);
  ASSERT_TRUE(title);
  EXPECT_FALSE(title->isVisible());
  nav->popViewController(false);
  QTest::qWait(50);
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->isVisible());
}

TEST(ViewController, SplitViewShowsColumnsByModeAndCollapse) {
  auto split = std::make_shared<SplitViewController>();
  auto master = std::make_shared<ViewController>(), detail = std::make_shared<ViewController>();
  split->setViewController(master, SplitViewController::Column::primary);
  split->setViewController(detail, SplitViewController::Column::secondary);
  split->view();
  EXPECT_TRUE(split->isShowing(SplitViewController::Column::primary));
  bool done = false;
  split->setPreferredDisplayMode(SplitViewController::DisplayMode::secondaryOnly, 0, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(split->isShowing(SplitViewController::Column::primary));
  split->setCollapsed(true);
  split->show(SplitViewController::Column::primary);
  EXPECT_TRUE(split->isShowing(SplitViewController::Column::primary));
  EXPECT_FALSE(split->isShowing(SplitViewController::Column::secondary));
  EXPECT_EQ(master->splitViewController(), split.get());
}

#include "ViewControllerTests.moc"
