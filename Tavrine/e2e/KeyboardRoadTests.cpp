// The main road by keyboard alone, through the program's real main window at
// 800 x 600: every step is a key sent to the control that has the focus (Tab,
// Backtab, arrows, Space, Return, typed text), never a click (but for the toolbar's Go back
// clicked on the key editor) and never a
// widget's focus set by the test. From the first start: sign-up, the address
// verified, the organisation, the first project with its languages picked in
// the pickers, its members left by Done, the project's exports, a template
// made step by step and run into a zip archive saved in a folder typed into
// the folder dialog. At each main screen the accessibility tree is walked: no
// control a user can act on is without a name.

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QVariantAnimation>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <fstream>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/DesktopKeychain.h"
#include "Tavrine/discussions/screens/ChatParts.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/pickers/PickerControls.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/modules/home/HomeCards.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/app/SideMenuActions.h"
#include "Tavrine/tasks/screens/TaskAssigneeView.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/wizard/ProjectLangsViewController.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/TermsOfServiceViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorText.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/settings/views/SettingsScreens.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/pickers/CalendarViews.h"
#include "Tavrine/pickers/DateSelection.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/milestones/adapter/CreateMilestoneAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/api_keys/ApiKeyRecords.h"
#include "Tavrine/api_keys/screens/views/ApiKeyCells.h"
#include "Tavrine/api_keys/screens/views/ApiKeyScreens.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/members/MemberRows.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/Auth.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/KeychainImpl.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AccessibleNotices.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SearchBar.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace keyboard_road {

using e2e::describeScreen;
using e2e::eventually;
using platform::strings::localized;
namespace fs = std::filesystem;

QWidget* focused() { return QApplication::focusWidget(); }

QString describeFocus() {
  QWidget* f = focused();
  if (!f) return QStringLiteral("nothing");
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(f)) text = e2e::shownText(b);
  if (auto* l = qobject_cast<QLineEdit*>(f)) text = l->placeholderText();
  return QStringLiteral("%1 \"%2\" (%3)").arg(f->metaObject()->className(), text, f->objectName());
}

// What a screen reader says the focus is on: a role and a name, never an unnamed object.
void focusIsNamed(const char* after) {
  const QString spoken = test::spokenFocus();
  const int space = spoken.indexOf(' ');
  EXPECT_FALSE(spoken.isEmpty() || space < 0 || spoken.mid(space + 1).trimmed().isEmpty())
      << "after " << after << " the focus is on \"" << spoken.toStdString() << "\": " << describeFocus().toStdString();
}

// A key to the focused control.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* f = focused();
  ASSERT_TRUE(f) << "no control has the focus\n" << describeScreen();
  QTest::keyClick(f, key, modifiers);
  QTest::qWait(20);
}

void type(const QString& text) {
  QWidget* f = focused();
  ASSERT_TRUE(f) << "no control has the focus to type \"" << text.toStdString() << "\" into\n" << describeScreen();
  QTest::keyClicks(f, text);
  QTest::qWait(20);
}

// Tab (Backtab) until `reached` holds for the focused control, at most `limit` keys;
// the controls passed go to `passed`.
bool tabUntil(const std::function<bool(QWidget*)>& reached, QStringList* passed = nullptr, int limit = 60,
              bool back = false) {
  if (passed) passed->clear();
  // The screen that just came gives the focus to one of its controls a moment after it shows.
  eventually([] { return focused() != nullptr; }, 3);
  for (int i = 0; i <= limit; ++i) {
    if (QWidget* f = focused(); f && reached(f)) return true;
    if (i == limit || !focused()) break;
    if (passed) *passed << describeFocus();
    QTest::keyClick(focused(), back ? Qt::Key_Backtab : Qt::Key_Tab);
    QTest::qWait(10);
  }
  if (passed) *passed << QStringLiteral("last: ") + describeFocus();
  return focused() && reached(focused());
}

std::function<bool(QWidget*)> buttonShowing(const QString& text) {
  return [text](QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b && e2e::shownText(b) == text && b->isEnabled();
  };
}

// The window toolbar's button of the action named `name`.
std::function<bool(QWidget*)> windowToolbarButton(const QString& name) {
  return [name](QWidget* w) {
    auto* b = qobject_cast<QToolButton*>(w);
    return b && qobject_cast<QToolBar*>(b->parentWidget()) && b->defaultAction() && b->defaultAction()->text() == name;
  };
}

// The window toolbar's Go back, which takes Space.
std::function<bool(QWidget*)> windowsGoBack() {
  return [goBack = buttonShowing(QString::fromStdString(localized("go_back")))](QWidget* w) {
    return qobject_cast<QToolButton*>(w) && goBack(w);
  };
}

// The first button of a screen's navigation bar: its "<".
bool barsBackButton(QWidget* w) {
  if (!qobject_cast<QToolButton*>(w)) return false;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* bar = qobject_cast<platform::ui::NavigationBar*>(p)) {
      const auto buttons = e2e::visibleWidgets<QToolButton>(bar);
      return !buttons.empty() && buttons.front() == w;
    }
  return false;
}

// The "Create a new ..." card of a list.
bool inCreateCard(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (qobject_cast<CreateNewCCell*>(w)) return true;
  return false;
}

// The mini "add" card of `type` in a form.
std::function<bool(QWidget*)> addCard(EntityType entity) {
  return [entity](QWidget* w) {
    for (; w; w = w->parentWidget())
      if (auto* cell = qobject_cast<MiniAddAnotherCell*>(w)) return cell->entityType == entity;
    return false;
  };
}

// The row a list's keyboard frame stands on, if any.
std::optional<platform::ui::IndexPath> currentRow(platform::ui::CollectionView* list) {
  auto* frame = list->viewport()->findChild<QWidget*>("currentFrame");
  if (!frame || !frame->isVisible()) return std::nullopt;
  return list->indexPathAt(frame->geometry().center());
}

// Through `list` (which has the focus) by arrows until its current row is one `wanted` takes: on to
// the list's end, then back to its start, for a list whose current row was left below it. In a list
// of one column that is Down, then Up. In a grid (a list wide enough for cards side by side) Down keeps to the
// column it is in, so Right walks every card in order (Left on the way back); where Right moves
// nothing (a list, or a full-width row such as a separator) Down does. Each framed row is what a
// screen reader hears as the focus.
// What a screen reader is told of `cell`: its role and name, as the focus event names them.
QString toldAs(QWidget* cell) {
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(cell);
  return told ? QStringLiteral("%1 %2").arg(int(told->role())).arg(told->text(QAccessible::Name)) : QString();
}

bool downUntil(platform::ui::CollectionView* list, const std::function<bool(QWidget* cell)>& wanted) {
  test::AccessibleEventLog log;
  bool back = false;
  // An arrow that moves the frame tells the row it frames as the focus.
  const auto moved = [&](Qt::Key key, const std::optional<platform::ui::IndexPath>& from) {
    log.clear();
    QTest::keyClick(list, key);
    QTest::qWait(20);
    const auto now = currentRow(list);
    if (now && now != from)
      if (QWidget* cell = list->cellForItem(*now)) {
        EXPECT_EQ(log.lastFocusSpoken(), toldAs(cell)) << "the focus event of the row framed in " << list->accessibleName().toStdString();
        // As a screen reader that keeps the names it read says it: a reused row told its new name.
        EXPECT_EQ(log.lastFocusHeard(), toldAs(cell)) << "the row framed in " << list->accessibleName().toStdString() << " as heard";
        EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.focused);
      }
    return now != from;
  };
  for (int i = 0; i < 160; ++i) {
    const auto row = currentRow(list);
    if (row) {
      QWidget* cell = list->cellForItem(*row);
      if (cell && list->hasFocus()) {
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(cell);
        EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(told->role())).arg(told->text(QAccessible::Name)));
      }
      if (cell && wanted(cell)) return true;
    }
    if (!row) {
      moved(Qt::Key_Down, row);
      continue;
    }
    if (moved(back ? Qt::Key_Left : Qt::Key_Right, row) || moved(back ? Qt::Key_Up : Qt::Key_Down, row)) continue;
    if (back) return false;  // both ends met
    back = true;
  }
  return false;
}

// The same in a list whose arrows move its selection (a list beside its detail).
bool downUntilSelected(platform::ui::CollectionView* list, const std::function<bool(QWidget* cell)>& wanted) {
  test::AccessibleEventLog log;
  for (int i = 0; i < 80; ++i) {
    const auto selected = list->indexPathsForSelectedItems();
    if (selected.size() == 1)
      if (QWidget* cell = list->cellForItem(selected.front()); cell && wanted(cell)) return true;
    log.clear();
    const auto framed = list->currentIndexPath();
    QTest::keyClick(list, i < 40 ? Qt::Key_Down : Qt::Key_Up);
    QTest::qWait(20);
    // The row the arrow chose is told as the focus, chosen; the row framed as the list was
    // entered, chosen where it stands (the only or last one), is told chosen.
    const auto now = list->indexPathsForSelectedItems();
    if (now.size() == 1 && now != selected && framed == now.front()) {
      bool toldChosen = false;
      for (const auto& t : log.all())
        toldChosen |= t.type == QAccessible::StateChanged && t.object == list->cellForItem(now.front()) && t.state.selected;
      EXPECT_TRUE(toldChosen) << "the framed row chosen in " << list->accessibleName().toStdString();
    } else if (now.size() == 1 && now != selected)
      if (QWidget* cell = list->cellForItem(now.front())) {
        EXPECT_EQ(log.lastFocusSpoken(), toldAs(cell)) << "the focus event of the row chosen in " << list->accessibleName().toStdString();
        EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.selected);
      }
  }
  return false;
}

// A list of ticks (a picker) entered by Tab is on its first row, heard checkable; where it
// is on none, Down makes one current and tells it.
void downToldInTicks(platform::ui::CollectionView* list) {
  test::AccessibleEventLog log;
  QTest::qWait(20);
  const bool entered = list->currentIndexPath().has_value();
  if (!entered) QTest::keyClick(list, Qt::Key_Down);
  QTest::qWait(20);
  const auto current = list->currentIndexPath();
  QWidget* cell = current ? list->cellForItem(*current) : nullptr;
  ASSERT_TRUE(cell) << "a row of " << list->accessibleName().toStdString() << " is current";
  if (entered) {
    EXPECT_EQ(test::spokenFocus(), toldAs(cell));
    const QAccessible::State state = QAccessible::queryAccessibleInterface(cell)->state();
    EXPECT_TRUE(state.focused && state.checkable);
    return;
  }
  EXPECT_EQ(log.lastFocusSpoken(), toldAs(cell));
  EXPECT_TRUE(log.lastFocus() && log.lastFocus()->state.focused && log.lastFocus()->state.checkable);
}

bool showsText(QWidget* cell, const QString& text) {
  for (auto* label : cell->findChildren<QLabel*>())
    if (label->isVisibleTo(cell) && e2e::plainText(label) == text) return true;
  return false;
}

// The next folder dialog answered by keyboard: the folder typed into its
// name field (which has the focus), Tab on to its Choose button, Return.
void answerNextFolderDialogByKeyboard(const QString& folder) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
    for (auto* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible() || !focused() || focused()->window() != dialog) continue;
      poll->stop();
      poll->deleteLater();
      QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(focused(), folder);
      QTest::qWait(300);
      // The completion's popup takes the first Return; Escape closes it, then Tab walks on.
      for (int i = 0; i < 12; ++i) {
        auto* b = qobject_cast<QPushButton*>(focused());
        if (b && b->isEnabled() && b->window() == dialog && (b->text().contains("Choose") || b->text().contains("Open"))) break;
        QTest::keyClick(focused(), Qt::Key_Tab);
      }
      QTest::keyClick(focused(), Qt::Key_Return);
      return;
    }
  });
  poll->start();
}

// A keychain that, while `prompting`, answers a store as a locked keyring does: it asks for the
// keyring's password in a window of its own, which takes the activation. With `waits` the store
// waits for the answer, as the desktop's does (on the sign-in's thread, which waits with it), and
// the user cancels by Escape a moment later; without, it fails at once and the prompt stays up
// until cancel().
// With `instead` set before the program first asks, every question goes to that one.
class PromptingKeychain : public platform::prefs::InMemoryKeychain {
 public:
  std::atomic<bool> prompting{false};
  std::atomic<bool> waits{true};
  std::shared_ptr<platform::prefs::Keychain> instead;
  Status store(std::string_view key, std::string_view secret) override {
    if (instead) return instead->store(key, secret);
    if (QThread::currentThread() == qApp->thread() || !prompting.exchange(false))
      return InMemoryKeychain::store(key, secret);
    auto answer = std::make_shared<std::promise<void>>();
    auto answered = answer->get_future();
    QMetaObject::invokeMethod(qApp, [this, answer] { ask(answer); }, Qt::QueuedConnection);
    if (waits) answered.wait();
    return Status::failed;
  }
  ReadResult read(std::string_view key) const override { return instead ? instead->read(key) : InMemoryKeychain::read(key); }
  Status remove(std::string_view key) override { return instead ? instead->remove(key) : InMemoryKeychain::remove(key); }
  bool isPersistent() const override { return instead ? instead->isPersistent() : InMemoryKeychain::isPersistent(); }
  bool asking() const { return prompt_ && prompt_->isActiveWindow(); }
  // Escape on the prompt: it goes, and the activation goes back to the window under it.
  void cancel() {
    QWidget* under = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != prompt_.get() && w->isVisible() && qobject_cast<QMainWindow*>(w)) under = w;
    prompt_.reset();
    if (under) {
      under->activateWindow();
      (void)QTest::qWaitForWindowActive(under);
    }
    if (onCancelled) onCancelled();
    if (auto answer = std::exchange(answer_, nullptr)) answer->set_value();
  }
  // On the GUI thread, once the window under the prompt is active again.
  std::function<void()> onCancelled;

 private:
  void ask(std::shared_ptr<std::promise<void>> answer) {
    answer_ = std::move(answer);
    prompt_ = std::make_unique<QWidget>();
    prompt_->setWindowTitle("Unlock Keyring");
    prompt_->resize(300, 120);
    prompt_->show();
    prompt_->activateWindow();
    (void)QTest::qWaitForWindowActive(prompt_.get());
    if (!waits) return;
    QTest::qWait(300);
    cancel();
  }
  std::unique_ptr<QWidget> prompt_;
  std::shared_ptr<std::promise<void>> answer_;
};

// A Secret Service whose default collection is locked and whose unlock prompt the user declines:
// it keeps no item.
platform::prefs::KeychainImpl::Service aDeclinedKeyring() {
  using platform::prefs::Keychain;
  platform::prefs::KeychainImpl::Service declined;
  declined.reachable = [](std::string*) { return true; };
  declined.store = [](const std::string&, const std::string&, const std::string&, std::string* why) {
    return (*why = "the prompt was dismissed").empty();
  };
  declined.read = [](const std::string&, std::string*) { return Keychain::ReadResult{Keychain::Status::notFound, {}}; };
  declined.remove = [](const std::string&, std::string*) { return Keychain::Status::notFound; };
  return declined;
}

class KeyboardRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::prepareRoad();
    dir = test::makeTempDir("keyboard-road");
    auto program = e2e::makeEmbeddedProgram(dir, keychain);
    backend = program.backend;
    identityService = program.identityService;
    factory = program.factory;
    factory->accounts().registerAccountScenes();
    factory->exports().registerExportScenes();
    window = e2e::openMainWindow(factory);
    window->resize(800, 600);
    // Every log of the road hears what reaches the bus: the program's events through its gate.
    busEvents = std::make_unique<test::AccessibleEventLog>();
    platform::ui::guardSecretText();
  }
  void TearDown() override {
    delete window;
    MainWindow::setRootFactory(nullptr);
    reader.reset();
    colleague.reset();
    busEvents.reset();
  }
  std::unique_ptr<test::AccessibleEventLog> busEvents;
  platform::ui::ViewController* center() const { return e2e::centerOf(window); }
  template <class T>
  T* centerIs(int seconds = 20) const {
    T* screen = nullptr;
    eventually([&] { return (screen = dynamic_cast<T*>(center())) != nullptr; }, seconds);
    return screen;
  }
  void shot(const std::string& name) { pictures.take(name, window); }
  // No control of the main window (and its sheets) a screen reader cannot name, and no
  // sheet, dialog or popover out of the 800 x 600 window.
  void everyControlNamed(const std::string& screen) {
    const QRect frame = window->frameGeometry();
    for (QWidget* w : e2e::windowsOf(window)) {
      EXPECT_EQ(test::unnamedControls(w).join("; ").toStdString(), "") << screen;
      if (w == window) continue;
      EXPECT_TRUE(frame.contains(w->frameGeometry()))
          << screen << ": " << w->metaObject()->className() << " at " << w->frameGeometry().x() << ","
          << w->frameGeometry().y() << " " << w->width() << "x" << w->height() << " outside the window";
    }
  }
  // In the picker that is open (its search field has the focus): each row's
  // language typed into the search field, Down into the list and on to the row,
  // Space ticks it; then Tab to Save and Return. A single choice (`closesItself`) closes the
  // picker itself a moment after its Space: nothing is pressed after it, the sheet is waited for.
  void pickByKeyboard(const std::vector<QString>& rows, const std::string& picture, bool closesItself = false) {
    ASSERT_TRUE(eventually([&] {
      auto* field = qobject_cast<QLineEdit*>(focused());
      return field && field->window() != window && field->window()->isVisible();
    })) << "the picker's search field has the focus: " << describeFocus().toStdString() << "\n" << describeScreen();
    QPointer<QWidget> sheet = focused()->window();
    for (const auto& row : rows) {
      if (!sheet || !sheet->isVisible()) break;
      ASSERT_TRUE(tabUntil([](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; }, nullptr, 80, true))
          << describeFocus().toStdString();
      press(Qt::Key_A, Qt::ControlModifier);
      const QString typed = row.left(row.indexOf(" ("));
      type(typed);
      // The search settles: the row is shown and the list's top row is one the search found.
      eventually([&] {
        if (!sheet) return true;
        LanguageTCell* top = nullptr;
        bool shown = false;
        for (auto* c : sheet->findChildren<LanguageTCell*>()) {
          if (!c->isVisible() || !c->languageName) continue;
          if (e2e::plainText(c->languageName) == row) shown = true;
          if (!top || c->mapTo(sheet, QPoint()).y() < top->mapTo(sheet, QPoint()).y()) top = c;
        }
        return shown && top && e2e::plainText(top->languageName).contains(typed, Qt::CaseInsensitive);
      }, 5);
      press(Qt::Key_Down);
      LanguageTCell* cell = nullptr;
      for (int i = 0; i < 40; ++i) {
        cell = nullptr;
        for (QWidget* w = focused(); w && !cell; w = w->parentWidget()) cell = qobject_cast<LanguageTCell*>(w);
        if (cell && cell->languageName && e2e::plainText(cell->languageName) == row) break;
        press(Qt::Key_Down);
      }
      ASSERT_TRUE(cell && e2e::plainText(cell->languageName) == row)
          << row.toStdString() << " not reached by Down; at " << describeFocus().toStdString();
      QPointer<LanguageTCell> ticked = cell;
      if (closesItself) shot(picture);
      press(Qt::Key_Space);
      ASSERT_TRUE(eventually([&] {
        return !sheet || !sheet->isVisible() || (ticked && ticked->languageSelectionInfo && ticked->languageSelectionInfo->isSelected);
      })) << row.toStdString() << " ticked by Space\n" << describeScreen();
    }
    if (!closesItself && sheet && sheet->isVisible()) {
      shot(picture);
      QStringList passed;
      ASSERT_TRUE(tabUntil(buttonShowing("Save"), &passed, 30)) << passed.join(", ").toStdString();
      press(Qt::Key_Return);
    }
    ASSERT_TRUE(eventually([&] { return !sheet || !sheet->isVisible(); })) << describeScreen();
  }

  // From the first start to Home, by keyboard: sign-up, the address verified, the organisation.
  void toTheNewOrganisationsHome() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QStringList passed;

    // Welcome: Tab to "Sign up", Return.
    auto* welcome = centerIs<WelcomeViewController>();
    ROAD_STEP(welcome);
    ROAD_STEP(eventually([&] { return welcome->signUpWithEmailOrPhone && welcome->signUpWithEmailOrPhone->isVisible(); }));
    QTest::qWait(300);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == welcome->signUpWithEmailOrPhone.data(); }, &passed))
        << passed.join(", ").toStdString();
    everyControlNamed("welcome");
    shot("welcome");
    changingScreen();
    press(Qt::Key_Return);

    // Sign-up: the first field has the focus; Tab from field to field, Space ticks the terms, Return signs up.
    auto* signUp = centerIs<SignUpViewController>();
    ROAD_STEP(signUp);
    landedOn("sign-up", signUp->view());
    ROAD_STEP(eventually([&] { return focused() == signUp->firstNameTextField.data(); })) << describeFocus().toStdString();
    type("Grace");
    press(Qt::Key_Tab);
    ROAD_STEP(focused() == signUp->lastNameTextField.data()) << describeFocus().toStdString();
    type("Hopper");
    passed.clear();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->usernameTextField.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    type("grace@example.com");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->passwordTextField.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    type("compiler at sea 1952");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->tosAcceptanceCheckbox.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    ROAD_STEP(signUp->tosAcceptanceCheckbox->isChecked());
    ROAD_STEP(eventually([&] { return signUp->signUpButtonMac->isEnabled(); }));
    everyControlNamed("sign-up");
    shot("sign-up");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->signUpButtonMac.data(); }, &passed, 10))
        << passed.join(", ").toStdString();
    changingScreen();
    press(Qt::Key_Return);

    // The address verified from the outbox: Tab to its button, Return.
    auto* verify = centerIs<VerifyEmailViewController>();
    ROAD_STEP(verify);
    landedOn("verify-email", verify->view());
    ROAD_STEP(eventually([&] { return verify->openOutboxButton->isVisible(); }));
    hearName("Verify e-mail's ?", verify->helpButton);
    auto outbox = factory->accounts().makeLocalOutbox();
    ROAD_STEP(eventually([&] {
      return outbox->latest(platform::identity::OutboxMessage::Kind::verifyEmail, "grace@example.com").has_value();
    }));
    passed.clear();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == verify->openOutboxButton.data(); }, &passed, 20))
        << passed.join(", ").toStdString();
    shot("verify-email");
    changingScreen();
    press(Qt::Key_Return);

    // The organisation: its name field has the focus, Return saves.
    auto* createOrg = centerIs<CreateOrgViewController>();
    ROAD_STEP(createOrg);
    landedOn("create-organisation", createOrg->view());
    ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && createOrg->view()->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
    type("Harvard Computation Lab");
    ROAD_STEP(eventually([&] { return createOrg->macStyleBottomBar->primaryButton->isEnabled(); }));
    everyControlNamed("create-organisation");
    shot("create-organisation");
    changingScreen();
    press(Qt::Key_Return);

    home = centerIs<HomeViewController>();
    ROAD_STEP(home);
    landedOn("home", home->view());
  }

  // From the first start to the first project's actions, by keyboard: Home as above, the project with
  // its languages picked in the pickers, its members left by Done, its card on Home.
  void toTheFirstProjectsActions() {
    ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
    QStringList passed;

    // Home: Tab to the new project's button, Return.
    QWidget* newProject = nullptr;
    ROAD_STEP(eventually([&] {
      newProject = home->view()->findChild<QWidget*>("addNewProjectButton");
      return newProject && newProject->isVisible();
    }));
    passed.clear();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == newProject || newProject->isAncestorOf(w); }, &passed))
        << passed.join(", ").toStdString();
    everyControlNamed("home");
    shot("home");
    changingScreen();
    press(Qt::Key_Return);

    // The project form: the name typed, the base language picked in its picker.
    auto* form = centerIs<CreateProjectViewController>();
    ROAD_STEP(form);
    landedOn("project-form", form->view());
    ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && form->view()->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
    type("Flow-Matic");
    ROAD_STEP(tabUntil([](QWidget* w) {
      auto* l = qobject_cast<QLineEdit*>(w);
      return l && l->placeholderText() == "Base language";
    }, &passed, 4)) << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(pickByKeyboard({"English (en)"}, "base-language", true));
    ROAD_STEP(eventually([&] {
      auto* base = e2e::fieldWithPlaceholder("Base language", form->view());
      return base && base->text() == "English (en)";
    })) << describeScreen();
    // The languages: Tab on to their add card, Space opens their picker.
    passed.clear();
    ROAD_STEP(eventually([] { return focused() != nullptr; })) << "the focus comes back to the form";
    ROAD_STEP(tabUntil(addCard(EntityType::language), &passed)) << passed.join(", ").toStdString();
    everyControlNamed("project-form");
    shot("project-form-add-languages");
    press(Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(pickByKeyboard({"German (de)", "French (fr)"}, "target-languages"));
    // Tab on to Next, Return.
    QPushButton* next = form->macStyleBottomBar->primaryButton;
    ROAD_STEP(eventually([&] { return next->isEnabled(); })) << describeScreen();
    passed.clear();
    ROAD_STEP(eventually([] { return focused() != nullptr; }))
        << "the focus comes back to the form; active window: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
        << ", the window's focus widget: "
        << (window->focusWidget() ? window->focusWidget()->metaObject()->className() : "none")
        << (window->focusWidget() && window->focusWidget()->isVisible() ? " shown" : " hidden");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == next; }, &passed)) << passed.join(", ").toStdString();
    shot("project-form");
    changingScreen();
    press(Qt::Key_Return);

    // The first project's members: Tab to Done, Return; home again.
    ROAD_STEP(eventually([&] { return dynamic_cast<ManageMembersViewController*>(center()) != nullptr; }, 30))
        << describeScreen();
    landedOn("members", center()->view());
    QTest::qWait(300);
    everyControlNamed("members");
    passed.clear();
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_done"))), &passed))
        << passed.join(", ").toStdString();
    shot("members");
    changingScreen();
    press(Qt::Key_Return);
    home = centerIs<HomeViewController>();
    ROAD_STEP(home);
    landedOn("home-after-members", home->view());

    // Home's list: Tab into it, Down to the project's card (moving opens nothing), Return opens it.
    auto* homeList = home->view()->findChild<platform::ui::CollectionView*>("homeList");
    ROAD_STEP(homeList);
    ROAD_STEP(eventually([&] {
      for (int s = 0; s < homeList->numberOfSections(); ++s)
        for (int i = 0; i < homeList->numberOfItems(s); ++i)
          if (auto* c = homeList->cellForItem({s, i}); c && showsText(c, "Flow-Matic")) return true;
      return false;
    })) << describeScreen();
    passed.clear();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == homeList; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(homeList, [](QWidget* cell) { return showsText(cell, "Flow-Matic"); })) << describeScreen();
    ROAD_STEP(dynamic_cast<HomeViewController*>(center()) == home) << "Down opened nothing";
    shot("home-with-project");
    changingScreen();
    press(Qt::Key_Return);
  }

  void signUpPastTheKeyringsPrompt(bool waits) {
    ASSERT_NO_FATAL_FAILURE(signUpFormFilledUpToItsButton());
    told = std::make_unique<test::AccessibleEventLog>();
    keychain->waits = waits;
    keychain->prompting = true;
    // Held: back in the window before the screen changes, its control, still shown, is told.
    QString toldOnReturn;
    if (waits)
      keychain->onCancelled = [&] {
        for (const auto& e : told->focusEvents()) toldOnReturn += QStringLiteral("%1 %2; ").arg(int(e.role)).arg(e.name);
        told->clear();
      };
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !keychain->prompting; })) << "the sign-up stores its sign-in";
    auto* verify = centerIs<VerifyEmailViewController>();
    ROAD_STEP(verify);
    ROAD_STEP(eventually([&] { return verify->openOutboxButton->isVisible(); }));
    if (!waits) {
      ROAD_STEP(keychain->asking()) << "the prompt is still up";
      QTest::qWait(300);
      EXPECT_EQ(told->focusEvents().size(), 0u) << "nothing told while another window is active";
      keychain->cancel();
    } else {
      EXPECT_EQ(toldOnReturn, QStringLiteral("%1 Sign up; ").arg(int(QAccessible::Button)));
    }
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    landedOn("verify-email-after-the-prompt", verify->view());
    EXPECT_EQ(focused(), verify->openOutboxButton.data()) << "the screen's own choice: " << describeFocus().toStdString();
    shot(waits ? "verify-email-after-a-held-prompt" : "verify-email-after-the-prompt");
    EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
  }

  // Signing out: Tab to the side menu's Sign out, Return; Tab to the confirmation's
  // Sign out, Return; the welcome screen again.
  void signOutByKeys() {
    QStringList passed;
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("sign_out"))), &passed, 60))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([] { return focused() != nullptr; }));
    ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName() == "signOutButton"; }, &passed, 20))
        << passed.join(", ").toStdString();
    everyControlNamed("sign-out");
    shot("sign-out");
    press(Qt::Key_Return);
    ROAD_STEP(centerIs<WelcomeViewController>(30)) << "signed out, the welcome screen";
    shot("signed-out");
  }

  // A key whose end a screen reader hears: the focus stands on a shown control, and the last
  // focus event told names what it stands on.
  void heardKey(Qt::Key key, const char* what) {
    press(key);
    ROAD_STEP(eventually([&] {
      QWidget* f = focused();
      return f && f->isVisible() && f->isEnabled() && told->lastFocusSpoken() == test::spokenFocus();
    }, 10)) << what << ": told \"" << told->lastFocusSpoken().toStdString() << "\", the focus is \""
            << test::spokenFocus().toStdString() << "\" " << describeFocus().toStdString();
    focusIsNamed(what);
  }
  // Tab, each one heard, until `reached`.
  void tabHeardUntil(const std::function<bool(QWidget*)>& reached, const char* what, int limit = 30) {
    QStringList passed;
    for (int i = 0; i < limit && !(focused() && reached(focused())); ++i) {
      passed << describeFocus();
      ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Tab, what));
    }
    ROAD_STEP(focused() && reached(focused())) << what << ": " << passed.join(", ").toStdString();
  }

  // Tab on to the control `opener` takes, Space on it: `screen` is what `opened` gives once it shows,
  // `ready` holds of it and the keyboard is in it (or in the window it opened in over this one).
  template <class Screen>
  void openBySpace(const std::function<bool(QWidget*)>& opener, std::shared_ptr<Screen>& screen,
                   const std::function<std::shared_ptr<Screen>()>& opened, int tabs,
                   const std::function<bool(Screen&)>& ready = nullptr) {
    QStringList passed;
    ROAD_STEP(tabUntil(opener, &passed, tabs)) << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] {
      screen = opened();
      QWidget* f = focused();
      return screen && screen->view()->isVisible() && (!ready || ready(*screen)) && f &&
             (screen->view()->isAncestorOf(f) || (f->window() != window && f->window() == screen->view()->window()));
    })) << "what Space opened has the keyboard: " << describeFocus().toStdString();
  }

  // Tab into `list`, the arrows to the row that shows `row` (in a list whose arrows choose its rows,
  // until it is chosen), Return on it.
  void returnOnRow(platform::ui::CollectionView* list, const QString& row, bool arrowsChoose = false) {
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed, 30)) << passed.join(", ").toStdString();
    const auto showing = [&](QWidget* cell) { return showsText(cell, row); };
    ROAD_STEP(arrowsChoose ? downUntilSelected(list, showing) : downUntil(list, showing)) << describeScreen();
    press(Qt::Key_Return);
  }

  // What a screen reader names `control` and how it describes it, kept under `what` for the
  // table of names that says what each control acts on.
  // While a screen reader listens (`reader`), the name it keeps of the control.
  void hearName(const std::string& what, QWidget* control) {
    QAccessibleInterface* told = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    if (told)
      heardNames[what] = {reader ? test::AccessibleEventLog::heardName(control) : told->text(QAccessible::Name),
                          told->text(QAccessible::Description)};
  }
  // Every name and description of the window and its sheets is heard on one line.
  void namesOnOneLine(const std::string& screen) {
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
      if (!node || !node->isValid() || depth > 60 || node->state().invisible) return;
      for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description})
        if (const QString said = node->text(t); said.contains('\n'))
          brokenNames << QString::fromStdString(screen) + QStringLiteral(": %1 \"%2\"").arg(int(node->role())).arg(said);
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    for (QWidget* w : e2e::windowsOf(window)) walk(QAccessible::queryAccessibleInterface(w), 0);
  }

  // Signed out by keys, then Welcome's "Sign in": the address typed, Tab to the password, `password`
  // typed, the sign-in ready to be sent.
  void signOutAndTypeASignIn(const QString& password, SignInViewController*& signIn) {
    ASSERT_NO_FATAL_FAILURE(signOutByKeys());
    // The confirmation's window has gone; offscreen, nothing gives the activation back.
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    QStringList passed;
    auto* welcome = centerIs<WelcomeViewController>();
    ROAD_STEP(welcome);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == welcome->signInWithEmailOrPhone.data(); }, &passed))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    signIn = centerIs<SignInViewController>();
    ROAD_STEP(signIn);
    ROAD_STEP(eventually([&] { return focused() == signIn->usernameTextField.data(); })) << describeFocus().toStdString();
    type("grace@example.com");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signIn->passwordTextField.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    type(password);
    ROAD_STEP(eventually([&] { return signIn->signInButtonMac->isEnabled(); }));
  }

  // Welcome's "Sign up" by Tab and Return: the sign-up's first field has the keyboard.
  void signUpFormOpened(SignUpViewController*& signUp) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QStringList passed;
    auto* welcome = centerIs<WelcomeViewController>();
    ROAD_STEP(welcome);
    ROAD_STEP(eventually([&] { return welcome->signUpWithEmailOrPhone && welcome->signUpWithEmailOrPhone->isVisible(); }));
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == welcome->signUpWithEmailOrPhone.data(); }, &passed))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    signUp = centerIs<SignUpViewController>();
    ROAD_STEP(signUp);
    ROAD_STEP(eventually([&] { return focused() == signUp->firstNameTextField.data(); })) << describeFocus().toStdString();
  }

  // Welcome's "Sign up", the sign-up's fields typed and its terms ticked, Tab on to its Sign up.
  void signUpFormFilledUpToItsButton() {
    SignUpViewController* signUp = nullptr;
    ASSERT_NO_FATAL_FAILURE(signUpFormOpened(signUp));
    QStringList passed;
    type("Grace");
    press(Qt::Key_Tab);
    type("Hopper");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->usernameTextField.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    type("grace@example.com");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->passwordTextField.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    type("compiler at sea 1952");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->tosAcceptanceCheckbox.data(); }, &passed, 6))
        << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] { return signUp->signUpButtonMac->isEnabled(); }));
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->signUpButtonMac.data(); }, &passed, 10))
        << passed.join(", ").toStdString();
  }

  // A card of the project's actions: Tab into their list, Down to it, Return.
  void openAction(ProjectActionViewController* actions, const QString& title) {
    QStringList passed;
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
        << "back on the project's actions";
    platform::ui::CollectionView* list = actions->mainCollectionView;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list, [&](QWidget* cell) { return showsText(cell, title); })) << title.toStdString();
    changingScreen();
    press(Qt::Key_Return);
  }

  // From the first start to the first project's key list, which holds one key made by keys.
  void toAKeyListWithAKey(ProjectActionViewController*& actions, ManageKeysViewController*& keyList) {
    ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
    actions = centerIs<ProjectActionViewController>();
    ROAD_STEP(actions);
    ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
    keyList = shownKeyList();
    ROAD_STEP(keyList);
    ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_rewound", "The tape is rewound"));
  }

  // The key list the project's actions opened, once it can add keys.
  ManageKeysViewController* shownKeyList() {
    ManageKeysViewController* keyList = nullptr;
    eventually([&] {
      auto lists = e2e::visibleWidgets<ManageKeysViewController>(window);
      keyList = lists.empty() ? nullptr : lists.front();
      return keyList && keyList->addNewKeyButton && keyList->addNewKeyButton->isEnabled();
    });
    return keyList;
  }

  // A key made by keys: Tab to the list's "+", Return; the name typed, Tab to the base text, typed,
  // Tab to Save, Return. The form's coming and going are screen changes.
  void addKeyByKeys(ManageKeysViewController* keyList, const QString& name, const QString& base) {
    QStringList passed;
    auto* keys = keyList->findChild<KeyEditorPresenter*>();
    ROAD_STEP(keys);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->addNewKeyButton.data(); }, &passed))
        << passed.join(", ").toStdString();
    changingScreen();
    press(Qt::Key_Return);
    std::shared_ptr<CreateTranslationKeyViewController> newKey;
    ROAD_STEP(eventually([&] { return (newKey = keys->createForm()) && newKey->view()->isVisible(); }));
    landedOn("create-key", newKey->view());
    ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && newKey->view()->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
    type(name);
    ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName() == "baseTranslationText"; }, &passed, 10))
        << passed.join(", ").toStdString();
    type(base);
    shot("create-key");
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 20))
        << passed.join(", ").toStdString();
    changingScreen();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !keys->createForm(); })) << "the form closes once the key is made";
    newKey.reset();
    landedOn("key-list-after-create-key", keyList);
    ROAD_STEP(eventually([&] {
      for (const auto& k : keyList->currentSnapshot().keys)
        if (k->id == name.toStdString()) return true;
      return false;
    }));
  }

  // Escape over the new-member pane with a role chosen: the question it asks has the keyboard.
  void escapeAsks(QPointer<QWidget>& question) {
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] {
      question = focused() && focused()->window() != window ? focused()->window() : nullptr;
      return question != nullptr;
    })) << "Escape over a chosen role asks: " << describeFocus().toStdString();
  }

  // Once settled, what `log` told of the window's controls (but the list itself) is `card` alone.
  void heardOnceOn(const test::AccessibleEventLog& log, const QWidget* list, const QString& card) {
    QTest::qWait(300);
    QStringList heard;
    for (const auto& e : log.focusEvents())
      if (e.window == window && e.object != list) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    EXPECT_EQ(heard.join(", ").toStdString(), card.toStdString()) << "heard once, on the card";
  }

  // The project's members (opened from its actions the first time), the side menu shown or hidden.
  void toTheMembers(ManageMembersViewController*& members, bool sideMenu) {
    if (!(members = dynamic_cast<ManageMembersViewController*>(center()))) {
      ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
      auto* actions = centerIs<ProjectActionViewController>();
      ROAD_STEP(actions);
      const QString membersCard =
          QString::fromStdString(actionCard(ActionWithDescription(ProjectSettingAction::projectMembers)).actionTitle);
      ASSERT_NO_FATAL_FAILURE(openAction(actions, membersCard));
      ROAD_STEP(eventually([&] {
        members = dynamic_cast<ManageMembersViewController*>(center());
        return members && members->view()->isVisible() && members->mainCollectionView;
      })) << describeScreen();
    }
    auto& layout = window->mainViewController()->layout()->model();
    if (layout.isPanelVisible(panels::Panel::navigation()) != sideMenu)
      window->mainViewController()->didClickOnSidebarMenu(nullptr);
    ROAD_STEP(eventually([&] {
      return layout.isPanelVisible(panels::Panel::navigation()) == sideMenu && members->view()->isVisible();
    })) << describeScreen();
  }

  // The project's members (opened from its actions the first time), the side menu shown; Down to
  // "Create a new member", Return; a role chosen by Space (`role` by name, else the one after the
  // first stop); Escape, "Do not save": the keyboard is back on the card, heard there alone.
  void leaveTheNewMemberPaneUnsaved(const QString& role) {
    ManageMembersViewController* members = nullptr;
    ASSERT_NO_FATAL_FAILURE(toTheMembers(members, true));
    platform::ui::CollectionView* list = members->mainCollectionView;
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list, [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; })) << describeScreen();
    const QString card = test::spokenFocus();
    press(Qt::Key_Return);
    QPointer<QWidget> form;
    ROAD_STEP(eventually([&] {
      form = window->findChild<QWidget*>("memberForm");
      return form && form->isVisible() && focused() && form->window()->isAncestorOf(focused()) && focused() != list &&
             !list->isAncestorOf(focused());
    })) << describeFocus().toStdString();
    const QString radio = QString::number(int(QAccessible::RadioButton)) + " ";
    for (int i = 0; i < 30 && !test::spokenFocus().startsWith(radio); ++i) press(Qt::Key_Tab);
    ROAD_STEP(test::spokenFocus().startsWith(radio)) << "Tab reaches the roles: " << describeFocus().toStdString();
    if (role.isEmpty()) {
      press(Qt::Key_Down);
    } else {
      for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Up})
        for (int i = 0; i < 8 && !test::spokenFocus().contains(role); ++i) press(arrow);
      ROAD_STEP(test::spokenFocus().contains(role)) << test::spokenFocus().toStdString();
    }
    press(Qt::Key_Space);
    QTest::qWait(100);
    QPointer<QWidget> question;
    ASSERT_NO_FATAL_FAILURE(escapeAsks(question));
    QStringList offered;
    for (auto* b : question->findChildren<QPushButton*>())
      if (b->isVisible()) offered << e2e::shownText(b);
    EXPECT_FALSE(offered.contains(QString::fromStdString(localized("common_save")))) << offered.join(", ").toStdString();
    shot("new-member-leave-unsaved");
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
        << passed.join(", ").toStdString();
    test::AccessibleEventLog log;
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return (!question || !question->isVisible()) && (!form || !form->isVisible()); }))
        << describeFocus().toStdString();
    // The question's window has gone; offscreen, nothing gives the activation back.
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    ROAD_STEP(eventually([&] { return test::spokenFocus() == card; })) << "back on the card: " << test::spokenFocus().toStdString();
    heardOnceOn(log, list, card);
    shot("new-member-left-back-on-its-card");
  }

  // The same by mouse with the side menu hidden: a click on the middle of "Create a new member", one
  // on the middle of the `role` row, Escape, a click on "Do not save": the create card is the list's
  // current row again, the keyboard on it, heard there alone, where it went to the first member card.
  void leaveTheNewMemberPaneUnsavedByMouse(const QString& role) {
    ManageMembersViewController* members = nullptr;
    ASSERT_NO_FATAL_FAILURE(toTheMembers(members, false));
    platform::ui::CollectionView* list = members->mainCollectionView;
    QPointer<CreateNewCCell> create;
    ROAD_STEP(eventually([&] {
      for (auto* c : list->viewport()->findChildren<CreateNewCCell*>())
        if (c->isVisible() && e2e::onScreen(c)) create = c;
      return create != nullptr;
    })) << describeScreen();
    const QString card = toldAs(create);
    e2e::click(create);
    QPointer<QWidget> form;
    ROAD_STEP(eventually([&] {
      form = window->findChild<QWidget*>("memberForm");
      return form && form->isVisible() && focused() && form->isAncestorOf(focused());
    })) << describeFocus().toStdString();
    shot("new-member-opened-by-mouse");
    QPointer<RadioButtonTCell> row;
    ROAD_STEP(eventually([&] {
      for (auto* r : form->findChildren<RadioButtonTCell*>())
        if (r->isVisible() && r->optionLabel && r->optionLabel->text().contains(role) && e2e::onScreen(r)) row = r;
      return row != nullptr;
    })) << "the role " << role.toStdString();
    e2e::click(row->contentView.data());
    ROAD_STEP(eventually([&] { return row && row->isRadioButtonSelected; })) << "the click chose " << role.toStdString();
    QPointer<QWidget> question;
    ASSERT_NO_FATAL_FAILURE(escapeAsks(question));
    QPointer<QPushButton> doNotSave;
    for (auto* b : question->findChildren<QPushButton*>())
      if (b->isVisible() && e2e::shownText(b) == QString::fromStdString(localized("do_not_save"))) doNotSave = b;
    ROAD_STEP(doNotSave);
    test::AccessibleEventLog log;
    e2e::click(doNotSave.data());
    ROAD_STEP(eventually([&] { return (!question || !question->isVisible()) && (!form || !form->isVisible()); }))
        << describeFocus().toStdString();
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    ROAD_STEP(eventually([&] { return test::spokenFocus() == card; }))
        << "back on the card: " << test::spokenFocus().toStdString();
    const auto current = list->currentIndexPath();
    EXPECT_TRUE(focused() == list && current && qobject_cast<CreateNewCCell*>(list->cellForItem(*current)))
        << describeFocus().toStdString();
    heardOnceOn(log, list, card);
    shot("new-member-left-by-mouse-back-on-its-card");
    // The arrows go on from the card, not from the first member.
    press(Qt::Key_Up);
    const auto after = list->currentIndexPath();
    EXPECT_TRUE(after && current && after != current && !qobject_cast<CreateNewCCell*>(list->cellForItem(*after)))
        << "Up from the card moves to the member above it";
  }

  // What a screen reader was told since the key that changes the screen (changingScreen), once the
  // new screen has settled: one focus event, for its own first control by role and name (a list's
  // current row or, in a form, its first field following the list). Each change that told otherwise is
  // kept in `toldWrong`. Only while `told` is set.
  void changingScreen() {
    if (told) told->clear();
  }
  // Home from the project's actions by their "<" (or the window's "Go back"), each screen
  // change told by one named control.
  void homeFromProjectActions(const std::string& screen) {
    QStringList passed;
    const QString goBack = QString::fromStdString(localized("go_back"));
    ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || buttonShowing(goBack)(w); }, &passed, 60, true))
        << passed.join(", ").toStdString();
    changingScreen();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(center()) == home; }));
    landedOn(screen, home->view());
    EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
  }
  void landedOn(const std::string& screen, QWidget* view) {
    if (!told || !view) return;
    // Settled: the focus in the screen, and nothing more told for 300 ms.
    std::size_t seen = std::size_t(-1);
    for (int waited = 0, quiet = 0; waited < 6000 && quiet < 15; waited += 20) {
      QTest::qWait(20);
      const std::size_t now = told->focusEvents().size();
      QWidget* f = focused();
      quiet = now == seen && f && f->isVisible() && (f == view || view->isAncestorOf(f)) ? quiet + 1 : 0;
      seen = now;
    }
    QSet<QObject*> inScreen{view};
    for (QObject* o : view->findChildren<QObject*>()) inScreen.insert(o);
    QStringList heard;
    int stops = 0;
    bool wrong = false;
    const auto events = told->focusEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      QString what = QStringLiteral("%1 \"%2\"").arg(int(e.role)).arg(e.name);
      const bool alive = inScreen.contains(e.object) || QApplication::allWidgets().contains(static_cast<QWidget*>(e.object));
      if (alive)
        what += QStringLiteral(" (%1 %2 in %3 %4)")
                    .arg(e.object->metaObject()->className(), e.object->objectName(),
                         e.object->parent() ? e.object->parent()->metaObject()->className() : "",
                         e.object->parent() ? e.object->parent()->objectName() : "");
      if (!inScreen.contains(e.object)) what += QStringLiteral(" (not of the screen)");
      heard << what;
      // The list stands for its rows: one of them told after it is the same stop. A field in a form's
      // row is a stop of its own: a form that tells its list before its first field is heard twice.
      bool rowOfList = false;
      if (i > 0 && events[i - 1].role == QAccessible::List && inScreen.contains(events[i - 1].object) &&
          inScreen.contains(e.object))
        if (auto* list = qobject_cast<QWidget*>(events[i - 1].object); list && e.object->isWidgetType())
          rowOfList = e.role == QAccessible::ListItem;
      if (!rowOfList) ++stops;
      if (e.name.trimmed().isEmpty() || !inScreen.contains(e.object)) wrong = true;
    }
    if (wrong || stops != 1)
      toldWrong << QString::fromStdString(screen) + QStringLiteral(": ") +
                       (heard.isEmpty() ? QStringLiteral("nothing") : heard.join(QStringLiteral(", ")));
    told->clear();
  }

  // Bob, a developer of the open project's German, whom the road mentions and gives a task: signed up and made a
  // member through a program of his own over the same database.
  void aColleagueJoinsTheProject() {
    DIFactory::Options options;
    options.db = platform::docdb::Database::open({dir / "cache-colleague", backend});
    options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
    options.userDefaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
    options.keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
    options.identityService = identityService;
    options.identityOutbox = dir / "identity" / "outbox";
    colleague = DIFactory::make(options);
    auto signedUp = std::make_shared<e2e::Reply<std::string>>();
    colleague->firebaseAuth->createUser("bob@example.com", "compiler at sea 1953",
                                        [signedUp](std::optional<platform::identity::AuthResult> result, std::exception_ptr) {
                                          signedUp->set(result ? result->user->uid() : std::string());
                                        });
    ROAD_STEP(eventually([&] { return signedUp->has_value(); }));
    ASSERT_FALSE(signedUp->value().empty());
    const auto organization = factory->userSettingsProvider->selectedOrganization();
    const auto project = factory->userSettingsProvider->selectedProject();
    ASSERT_TRUE(organization && project);
    const auto writeAs = [&](platform::docdb::Database& db, const std::string& path, platform::docdb::Map data) {
      auto done = std::make_shared<e2e::Reply<platform::docdb::Status>>();
      db.document(path).setData(std::move(data), [done](const platform::docdb::Status& s) { done->set(s); });
      ROAD_STEP(eventually([&] { return done->has_value(); }));
      ASSERT_TRUE(done->value().ok()) << path << ": " << done->value().message();
    };
    ASSERT_NO_FATAL_FAILURE(writeAs(*colleague->firestoreReference->firestoreDb, "users/u-bob",
                                    {{"id", "u-bob"}, {"firebaseUserId", signedUp->value()}, {"email", "bob@example.com"},
                                     {"firstName", "Bob"}, {"lastName", "Bemer"}}));
    // The owner, who may, makes him a member of the project.
    ASSERT_NO_FATAL_FAILURE(writeAs(*factory->firestoreReference->firestoreDb, "membership/m-bob",
                                    {{"id", "m-bob"}, {"userId", "u-bob"}, {"orgId", organization->id},
                                     {"projectId", project->id}, {"role", std::string(toRaw(TavrineRole::developer))},
                                     {"languages", platform::docdb::Array{std::string("de")}},
                                     {"invitationStatus", std::int64_t{76}}, {"isDeleted", false}}));
  }

  fs::path dir;
  std::shared_ptr<PromptingKeychain> keychain = std::make_shared<PromptingKeychain>();
  std::shared_ptr<DIFactory> colleague;
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<platform::identity::EmbeddedIdentityService> identityService;
  std::shared_ptr<DIFactory> factory;
  MainWindow* window = nullptr;
  HomeViewController* home = nullptr;
  e2e::StepPictures pictures;
  std::unique_ptr<test::AccessibleEventLog> told;
  std::unique_ptr<test::AccessibleEventLog> reader;  // a screen reader that keeps the names it read
  QStringList toldWrong;
  std::map<std::string, std::pair<QString, QString>> heardNames;  // name, description
  QStringList brokenNames;
};

TEST_F(KeyboardRoad, FromSignUpToAnExportByKeyboardAlone) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;

  // The project's actions: Down to Manage exports without opening anything on the way, Return.
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  platform::ui::CollectionView* actionList = actions->mainCollectionView;
  ROAD_STEP(eventually([&] { return actionList->numberOfItems(0) > 0; }));
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == actionList; }, &passed)) << passed.join(", ").toStdString();
  everyControlNamed("project-actions");
  ROAD_STEP(downUntil(actionList, [](QWidget* cell) { return showsText(cell, "Manage exports"); })) << describeScreen();
  ROAD_STEP(center() == actions) << "Down opened nothing";
  shot("project-actions");
  press(Qt::Key_Return);

  // The exports: Tab to the new template's card, Return; the wizard by keyboard.
  auto* templates = centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  ROAD_STEP(eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }));
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, &passed))
      << passed.join(", ").toStdString();
  everyControlNamed("export-templates");
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateTemplateViewController>();
  ROAD_STEP(wizard);
  auto& v = wizard->views;
  const auto stepFocused = [&](WizardStep step) {
    return eventually([&] {
      return wizard->shownStep == step && v.stepPage && focused() && v.stepPage->isAncestorOf(focused());
    });
  };
  const auto tabToNext = [&] {
    QStringList on;
    const bool reached = tabUntil([&](QWidget* w) { return w == v.nextButton.data() && v.nextButton->isEnabled(); }, &on, 25);
    EXPECT_TRUE(reached) << on.join(", ").toStdString() << "\nNext: "
                         << (!v.nextButton ? "none"
                             : v.nextButton->isEnabled() ? "enabled"
                                                         : "disabled")
                         << (v.nextButton && v.nextButton->isVisible() ? ", shown" : ", hidden") << "; the step shown: "
                         << (wizard->shownStep ? static_cast<int>(*wizard->shownStep) : -1) << "; active window: "
                         << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                         << "\n" << describeScreen();
    return reached;
  };
  // The format: Down to Android strings, Space chooses it.
  ROAD_STEP(stepFocused(WizardStep::chooseFileFormat)) << describeFocus().toStdString();
  auto* formatList = qobject_cast<platform::ui::CollectionView*>(focused());
  ROAD_STEP(formatList) << describeFocus().toStdString();
  const QString android = QString::fromStdString(exportFormatName(SupportedExportFile::androidXml));
  ROAD_STEP(downUntil(formatList, [&](QWidget* cell) { return showsText(cell, android); })) << describeScreen();
  press(Qt::Key_Space);
  everyControlNamed("export-format");
  shot("template-format");
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(stepFocused(WizardStep::selectScope)) << describeFocus().toStdString();
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(stepFocused(WizardStep::selectLanguage)) << describeFocus().toStdString();
  shot("template-languages");
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  // The delivery: a zip archive, each language's file at its path.
  ROAD_STEP(stepFocused(WizardStep::fileDeliveryOptions)) << describeFocus().toStdString();
  const QString zip = QString::fromStdString(deliveryName(ExportFileDelivery::zipArchive));
  // The deliveries are radio buttons: the arrows move along them, checking each (the page is built
  // anew for each, the focus staying on its radio).
  const auto onZip = [&] {
    auto* b = qobject_cast<QAbstractButton*>(focused());
    return b && e2e::shownText(b) == zip;
  };
  ROAD_STEP(qobject_cast<QAbstractButton*>(focused())) << "the first delivery: " << describeFocus().toStdString();
  for (int i = 0; i < 6 && !onZip(); ++i) {
    press(Qt::Key_Right);
    QTest::qWait(150);
    ROAD_STEP(eventually([&] { return v.stepPage && focused() && v.stepPage->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
  }
  ROAD_STEP(onZip()) << describeFocus().toStdString();
  if (!qobject_cast<QAbstractButton*>(focused())->isChecked()) press(Qt::Key_Space);
  QTest::qWait(200);
  ROAD_STEP(eventually([&] {
    auto* path = v.stepPage ? v.stepPage->findChild<QLineEdit*>("dynamicPath") : nullptr;
    return path && path->isVisible() && focused() && v.stepPage->isAncestorOf(focused());
  })) << "the page built anew keeps the focus: " << describeFocus().toStdString();
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w->objectName() == "dynamicPath"; }, &passed, 10))
      << passed.join(", ").toStdString();
  press(Qt::Key_A, Qt::ControlModifier);
  type("values-{android_language_tag}/strings.xml");
  shot("template-delivery");
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(stepFocused(WizardStep::exportOptions)) << describeFocus().toStdString();
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  // The name: its field has the focus; Return in it saves the template.
  ROAD_STEP(stepFocused(WizardStep::nameTemplate)) << describeFocus().toStdString();
  ROAD_STEP(focused()->objectName() == "templateName") << describeFocus().toStdString();
  type("Flow-Matic android");
  shot("template-name");
  press(Qt::Key_Return);

  // The run: Tab to the folder's button, Return; the folder typed into the dialog; OK by Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::wizardComplete && wizard->exportCompleteScreen; }));
  ExportCompleteViewController* run = wizard->exportCompleteScreen.get();
  ROAD_STEP(eventually([&] { return run->views.browseButtonMac && run->views.browseButtonMac->isVisible(); }));
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == run->views.browseButtonMac.data(); }, &passed))
      << passed.join(", ").toStdString();
  everyControlNamed("export-run");
  shot("export-run");
  const fs::path folder = dir / "export";
  fs::create_directories(folder);
  answerNextFolderDialogByKeyboard(QString::fromStdString(folder.string()));
  press(Qt::Key_Return);
  QAbstractButton* ok = nullptr;
  ROAD_STEP(eventually([&] {
    auto* b = qobject_cast<QAbstractButton*>(focused());
    ok = b && e2e::shownText(b) == QString::fromStdString(localized("common_ok")) ? b : nullptr;
    return ok != nullptr;
  })) << "the result's OK has the focus: " << describeFocus().toStdString() << "\n" << describeScreen();
  shot("exported");
  press(Qt::Key_Return);
  ROAD_STEP(fs::is_regular_file(folder / "tavrine.zip")) << describeScreen();
  ROAD_STEP(eventually([&] { return focused() != nullptr; }));
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<ExportTemplatesViewController*>(center()) == templates; }));
  ROAD_STEP(eventually([&] { return templates->cards.size() == 1; }));
  shot("export-templates");
}

// The translator's and the manager's day by keyboard alone, from the first
// project's actions: its key list, a key added, searched for and opened in the
// editor, a value typed and stored, its status and a tag, its discussion with
// a mention chosen by arrows; a filter, a task and a milestone with its day
// picked by arrows; Home's counts; signing out.
TEST_F(KeyboardRoad, ATranslatorsAndAManagersDayByKeyboardAlone) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;

  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  platform::ui::CollectionView* actionList = actions->mainCollectionView;
  ROAD_STEP(eventually([&] { return actionList->numberOfItems(0) > 0; }));
  // A card of the project's actions: Tab into their list, Down to it (moving opens nothing), Return.
  const auto openAction = [&](const QString& title) {
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
        << "back on the project's actions";
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == actionList; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(actionList, [&](QWidget* cell) { return showsText(cell, title); })) << title.toStdString();
    ROAD_STEP(center() == actions) << "Down opened nothing";
    press(Qt::Key_Return);
  };
  // Back to the project's actions: Backtab to the screen's own "<", Return.
  const auto backToActions = [&] {
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  };
  // A record of a settings list (a tag, a status): Tab into the list, Down to its create card (moving
  // opens nothing), Return, the name typed, Return saves.
  const auto createRecord = [&](const QString& action, const QString& name, const std::string& picture,
                                const std::function<void(SettingsFormViewController&)>& more = nullptr) {
    ASSERT_NO_FATAL_FAILURE(openAction(action));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
    platform::ui::CollectionView* cards = list->mainCollectionView;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == cards; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(cards, inCreateCard)) << describeScreen();
    ROAD_STEP(!list->openEditor.lock()) << "Down opened nothing";
    everyControlNamed(picture + "-list");
    shot(picture + "-list");
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      auto form = list->openEditor.lock();
      return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
             form->view()->isAncestorOf(focused());
    })) << "the form's name field has the focus: " << describeFocus().toStdString();
    type(name);
    if (more) {
      auto form = list->openEditor.lock();
      ASSERT_NO_FATAL_FAILURE(more(*form));
      everyControlNamed(picture + "-form");
      shot(picture + "-form");
      ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 30))
          << passed.join(", ").toStdString();
    } else {
      everyControlNamed(picture + "-form");
      shot(picture + "-form");
    }
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return e2e::widgetShowing(name, list->view()) != nullptr; }, 30)) << "Return saved it";
    shot(picture + "s");
    ASSERT_NO_FATAL_FAILURE(backToActions());
  };
  ASSERT_NO_FATAL_FAILURE(aColleagueJoinsTheProject());
  ASSERT_NO_FATAL_FAILURE(createRecord("Tags", "reviewed", "tag"));
  ASSERT_NO_FATAL_FAILURE(createRecord(QString::fromStdString(localized("manage_statuses_action")), "Translated", "status"));

  // The key list, empty: Tab to its "+", Return opens the new key's form; its name
  // field has the focus, Tab on to the base text, Tab on to Save, Return.
  ASSERT_NO_FATAL_FAILURE(openAction("Manage translations"));
  ManageKeysViewController* keyList = nullptr;
  ROAD_STEP(eventually([&] {
    auto lists = e2e::visibleWidgets<ManageKeysViewController>(window);
    keyList = lists.empty() ? nullptr : lists.front();
    return keyList && keyList->addNewKeyButton && keyList->addNewKeyButton->isEnabled();
  }));
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(keys);
  const auto addKey = [&](const QString& name, const QString& base) {
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->addNewKeyButton.data(); }, &passed))
        << passed.join(", ").toStdString();
    if (keyList->currentSnapshot().keys.empty()) {
      everyControlNamed("key-list-empty");
      shot("key-list-empty");
    }
    press(Qt::Key_Return);
    std::shared_ptr<CreateTranslationKeyViewController> newKey;
    ROAD_STEP(eventually([&] { return (newKey = keys->createForm()) && newKey->view()->isVisible(); }));
    ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && newKey->view()->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
    type(name);
    ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName() == "baseTranslationText"; }, &passed, 10))
        << passed.join(", ").toStdString();
    type(base);
    everyControlNamed("create-key");
    shot("create-key");
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 20))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !keys->createForm(); })) << "the form closes once the key is made";
    ROAD_STEP(eventually([&] {
      for (const auto& k : keyList->currentSnapshot().keys)
        if (k->id == name.toStdString()) return true;
      return false;
    }));
  };
  ASSERT_NO_FATAL_FAILURE(addKey("tape_rewound", "The tape is rewound"));
  ASSERT_NO_FATAL_FAILURE(addKey("tape_loaded", "The tape is loaded"));

  // The search field: typed into, the list shows the key it finds.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->searchBar->field(); }, &passed, 60, true))
      << passed.join(", ").toStdString();
  type("rewound");
  ROAD_STEP(eventually([&] {
    const auto& found = keyList->currentSnapshot().keys;
    return found.size() == 1 && found.front()->id == "tape_rewound";
  })) << keyList->currentSnapshot().keys.size() << " keys";
  shot("key-list-search");
  // Tab into the list, Down to the key (the editor follows the current row), Return opens it.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 10))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  std::shared_ptr<KeyParentViewController> editor;
  ROAD_STEP(eventually([&] {
    editor = keys->container();
    return editor && editor->updateKeyVC && keys->editorView() && keys->editorView()->isVisible() &&
           editor->updateKeyVC->updateKeyAdapter->formFields().formTranslationKeyId == "tape_rewound";
  })) << "the key opens in the editor";

  // Its German value: Tab to it, typed.
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band ist zurueckgespult");
  auto* germanText = focused();
  TranslationValueCell* germanRow = nullptr;
  for (QWidget* w = germanText; w && !germanRow; w = w->parentWidget()) germanRow = qobject_cast<TranslationValueCell*>(w);
  ROAD_STEP(germanRow);
  // Its status: Tab to the value's dot, Space opens the picker, Down to the status, Return chooses it.
  std::shared_ptr<StatusListViewController> statuses;
  ASSERT_NO_FATAL_FAILURE(openBySpace<StatusListViewController>(
      [&](QWidget* w) { return w == germanRow->translationStatusContainer.data(); }, statuses,
      [&] { return editor->updateKeyVC->statusPicker.lock(); }, 4,
      [](StatusListViewController& picker) { return picker.mainView->numberOfItems(0) > 0; }));
  ROAD_STEP(downUntil(statuses->mainView, [](QWidget* cell) { return showsText(cell, "Translated"); })) << describeScreen();
  everyControlNamed("status-picker");
  shot("status-picker");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !statuses->isViewLoaded() || !statuses->view()->isVisible(); }));
  statuses.reset();
  ROAD_STEP(eventually([&] {
    for (const auto& v : editor->updateKeyVC->updateKeyAdapter->formFields().formAddtnlTranslations)
      if (v.localeId == "de") return v.translationStatus && v.translationStatus->name == "Translated";
    return false;
  })) << "the German value has its status";
  ROAD_STEP(eventually([&] { return focused() && keys->editorView()->isAncestorOf(focused()); }))
      << "the focus is back in the editor: " << describeFocus().toStdString();
  everyControlNamed("key-editor");
  shot("key-editor");

  // A page of the editor: Tab to its button over the pages (Backtab, from below), Space shows it.
  const auto showPage = [&](UpdateKeyPage page) {
    ROAD_STEP(editor->pageControl && editor->pageControl->segmentedControl);
    QAbstractButton* button = editor->pageControl->segmentedControl->segmentButton(static_cast<int>(page));
    ROAD_STEP(button);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == button; }, &passed, 60, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Space);
  };
  // The key made plural: the advanced page, Tab to its box, Space; each language has a value of
  // each of its forms.
  ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::advanced));
  QWidget* pluralBox = nullptr;
  ROAD_STEP(eventually([&] { return (pluralBox = keys->editorView()->findChild<QWidget*>("pluralSetting")) && pluralBox->isVisible(); }));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == pluralBox; }, &passed, 40)) << passed.join(", ").toStdString();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return editor->updateKeyVC->updateKeyAdapter->formFields().formIsPlural; })) << "Space makes it plural";
  ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::basics));
  // The value of `locale` in its plural `form` shown in the editor.
  const auto valueRow = [&](const QString& locale, const QString& form) -> TranslationValueCell* {
    for (auto* cell : e2e::visibleWidgets<TranslationValueCell>(keys->editorView()))
      if (cell->translationText && cell->translationText->objectName() == "translationText:" + locale + "|~|" + form)
        return cell;
    return nullptr;
  };
  ROAD_STEP(eventually([&] {
    auto* german = valueRow("de", "one");
    return german && german->translationStatusContainer->toolTip() == "Translated" && valueRow("fr", "one");
  })) << "the German mark shows its status, and French its first plural form: " << describeScreen();
  hearName("the German value's status mark", valueRow("de", "one")->translationStatusContainer);
  hearName("the French value's status mark", valueRow("fr", "one")->translationStatusContainer);
  namesOnOneLine("key-editor");
  shot("key-editor-plural");
  // A record linked on the tags page: Tab to the add card of its kind, Return opens the project's
  // records of it; the arrows to it (the list's first row heard checkable), Space ticks it, Tab to
  // Done, Return links it (a single choice closes the picker itself).
  const auto linkOnTheTagsPage = [&](EntityType entity, const QString& record, const std::string& picture) {
    ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::tags));
    ROAD_STEP(tabUntil(addCard(entity), &passed, 30)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    SettingsListViewController* picker = nullptr;
    ROAD_STEP(eventually([&] {
      picker = dynamic_cast<SettingsListViewController*>(editor->updateKeyVC->entityPicker.lock().get());
      return picker && picker->view()->isVisible() && e2e::widgetShowing(record, picker->view()) != nullptr;
    })) << picture << " opens";
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == picker->mainCollectionView.data(); }, &passed, 20))
        << passed.join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(downToldInTicks(picker->mainCollectionView));
    ROAD_STEP(downUntil(picker->mainCollectionView, [&](QWidget* cell) { return showsText(cell, record); }))
        << describeScreen();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] {
      return !picker->view()->isVisible() || !picker->mainCollectionView->indexPathsForSelectedItems().empty();
    })) << "Space ticks " << record.toStdString();
    if (!picker->view()->isVisible()) return;
    everyControlNamed(picture);
    shot(picture);
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_done"))), &passed, 20))
        << passed.join(", ").toStdString();
    // Done hands the choice over before the sheet goes: a key pressed before it has gone, and
    // the keyboard is back in the editor, would be the sheet's.
    const std::weak_ptr<BaseViewController> sheet = editor->updateKeyVC->entityPicker;
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      const auto open = sheet.lock();
      return (!open || !open->view()->isVisible()) && focused() && focused()->window() == window;
    })) << picture << " closes by Done and gives the keyboard back: " << describeFocus().toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(linkOnTheTagsPage(EntityType::tag, "reviewed", "tag-picker"));
  ROAD_STEP(eventually([&] {
    const auto tagged = editor->updateKeyVC->updateKeyAdapter->formFields().formTags;
    return tagged.size() == 1 && tagged.front().name == "reviewed";
  })) << "the chosen tag is linked";
  shot("key-editor-tagged");

  // Its discussion: the page, Tab to the message field, "@Bo", Down and Return choose the
  // colleague from the mention list, the message typed, Return sends it.
  ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::conversation));
  std::shared_ptr<KeyDiscussViewController> discussion;
  ROAD_STEP(eventually([&] {
    discussion = editor->keyDiscussVC;
    return discussion && discussion->messageInputBar && discussion->messageInputBar->isVisible();
  }));
  ROAD_STEP(eventually([&] { return !discussion->keyDiscussAdapter->membersWithinProject().empty(); }, 30))
      << "the colleague may be mentioned";
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == discussion->messageInputBar.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  type("@Bo");
  ROAD_STEP(eventually([&] { return discussion->mentionSuggestions->isVisible() && discussion->mentionSuggestions->count() >= 1; }))
      << "the colleague is offered";
  press(Qt::Key_Down);
  ROAD_STEP(discussion->mentionSuggestions->currentItem() &&
            discussion->mentionSuggestions->currentItem()->text() == "Bob Bemer");
  shot("mention-list");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !discussion->mentionSuggestions->isVisible(); }));
  type("is rewound the word we use?");
  ROAD_STEP(discussion->messageInputBar->toPlainText().contains("Bob Bemer"))
      << discussion->messageInputBar->toPlainText().toStdString();
  everyControlNamed("discussion");
  shot("discussion-typed");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 1; }, 30)) << "the message is sent";
  shot("discussion");

  // Escape closes the editor, not only its page; what was typed is stored.
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return dynamic_cast<CallToActionViewController*>(center()) != nullptr; }))
      << "the list's prompt is back in the centre";
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "the editor is closed, not hidden";
  ROAD_STEP(eventually([&] {
    const auto stored = e2e::valuesOf(*keyList);
    return stored.count("tape_rewound") && stored.at("tape_rewound").count("de|~|one") &&
           stored.at("tape_rewound").at("de|~|one") == "Das Band ist zurueckgespult";
  })) << "the German value is stored";

  // Back to the project's actions with the list's "<".
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // A milestone: its name, then Tab to its release date, Return opens the calendar on today;
  // Right moves a day on at a time, Return picks the day and closes the calendar.
  const Date today = calendar::startOfDay(static_cast<Date>(std::time(nullptr)));
  Date releaseDay{};
  ASSERT_NO_FATAL_FAILURE(createRecord(QString::fromStdString(localized("title_milestones")), "Spring release", "milestone",
                                       [&](SettingsFormViewController& form) {
    auto& milestone = dynamic_cast<CreateMilestoneViewController&>(form);
    ROAD_STEP(tabUntil([&](QWidget* w) {
      QWidget* row = milestone.mainCollectionView->cellForItem(
          {static_cast<int>(CreateMilestoneSection::releaseDate), 0});
      return row && (row == w || row->isAncestorOf(w));
    }, &passed, 20)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    std::shared_ptr<DateSelectionViewController> picker;
    ROAD_STEP(eventually([&] {
      picker = milestone.presentedDatePicker();
      return picker && picker->view()->isVisible() && focused() && picker->view()->isAncestorOf(focused());
    })) << "the calendar has the focus: " << describeFocus().toStdString();
    everyControlNamed("release-day");
    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
    shot("release-day");
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !milestone.presentedDatePicker() || !picker->view()->isVisible(); }))
        << "the calendar closes once the day is picked";
    picker.reset();
    ROAD_STEP(eventually([&] { return milestone.createMilestoneAdapter->fields().releaseDate.has_value(); }));
    releaseDay = calendar::startOfDay(static_cast<Date>(milestone.createMilestoneAdapter->fields().releaseDate->seconds()));
  }));
  EXPECT_EQ(releaseDay, calendar::addDays(today, 3)) << "three days on from today";

  // A filter of the keys tagged "reviewed": its create card, Return; Tab into the criteria,
  // Down to the tags (the pane beside follows), Tab into them, Down and Space tick the tag;
  // the name typed, Tab to Save, Return.
  ASSERT_NO_FATAL_FAILURE(openAction(QString::fromStdString(localized("manage_filters_action"))));
  ManageFiltersViewController* filters = nullptr;
  ROAD_STEP(eventually([&] { return (filters = dynamic_cast<ManageFiltersViewController*>(center())) != nullptr; }));
  ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
  everyControlNamed("filters");
  press(Qt::Key_Return);
  std::shared_ptr<CreateFilterViewController> filter;
  ROAD_STEP(eventually([&] { return (filter = filters->openEditor()) && filter->view()->isVisible(); }));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filter->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  ROAD_STEP(downUntilSelected(filter->mainCollectionView, [](QWidget* cell) { return showsText(cell, "Tag"); }))
      << describeScreen();
  ROAD_STEP(eventually([&] { return filter->manageTagsVC && filter->manageTagsVC->view()->isVisible(); }))
      << "the tags show beside the criteria";
  auto* tagCriterion = dynamic_cast<SettingsListViewController*>(filter->manageTagsVC.get());
  ROAD_STEP(tagCriterion);
  // The tags arrive after the pane shows: Down before their card would move nowhere.
  ROAD_STEP(eventually([&] { return tagCriterion->mainCollectionView->cellForItem({0, 0}) != nullptr; }))
      << "the project's tags show";
  // Tab from the criteria through the tags' pane follows its reading order: the controls above
  // the list, the list, those below it; each stop told as the focus.
  {
    QWidget* pane = tagCriterion->view();
    QStringList order;
    QList<QWidget*> stops;
    test::AccessibleEventLog log;
    for (int i = 0; i < 30 && (stops.isEmpty() || pane->isAncestorOf(focused())); ++i) {
      log.clear();
      press(Qt::Key_Tab);
      QWidget* f = focused();
      if (!f || !pane->isAncestorOf(f)) continue;
      if (!stops.isEmpty() && stops.back() == f) continue;
      stops << f;
      order << QStringLiteral("%1 at %2").arg(describeFocus()).arg(f->mapTo(pane, QPoint()).y());
      EXPECT_EQ(log.lastFocusSpoken(), test::spokenFocus()) << "the stop is told: " << describeFocus().toStdString();
    }
    ROAD_STEP(stops.contains(tagCriterion->mainCollectionView.data())) << order.join(", ").toStdString();
    for (int i = 1; i < stops.size(); ++i)
      EXPECT_LE(stops[i - 1]->mapTo(pane, QPoint()).y(), stops[i]->mapTo(pane, QPoint()).y())
          << "Tab goes up the tags' pane: " << order.join(", ").toStdString();
    EXPECT_NE(stops.front(), tagCriterion->mainCollectionView.data()) << "the controls above the list come first";
    shot("filter-tag-step");
  }
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == tagCriterion->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ASSERT_NO_FATAL_FAILURE(downToldInTicks(tagCriterion->mainCollectionView));
  press(Qt::Key_Space);
  // The form holds a tag row from its start, ticked or not: the tags it filters by tell.
  ROAD_STEP(eventually([&] {
    const auto& tags = filter->createFilterAdapter->filteredTags;
    return tags.size() == 1 && tags.front().name == "reviewed";
  })) << "Space ticks the tag into the filter";
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filter->nameField.data(); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Reviewed keys");
  ROAD_STEP(eventually([&] { return e2e::plainText(filter->keysInScopeView).contains("1"); }))
      << e2e::plainText(filter->keysInScopeView).toStdString();
  everyControlNamed("filter");
  shot("filter");
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filter->saveButton.data() && filter->saveButton->isEnabled(); }, &passed, 40))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] {
    return filters->mainCollectionView->numberOfItems(static_cast<int>(ManageFiltersSection::currentFilters)) == 1;
  }, 30)) << "the filter is saved";
  filter.reset();
  shot("filters");
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // A task of the filter's keys: German for Bob and French for the manager herself, due on the
  // milestone's day. Each step by keyboard, Tab on to Next and Return.
  ASSERT_NO_FATAL_FAILURE(openAction(QString::fromStdString(localized("manage_tasks_action"))));
  ManageTasksViewController* tasks = nullptr;
  ROAD_STEP(eventually([&] { return (tasks = dynamic_cast<ManageTasksViewController*>(center())) != nullptr; }));
  ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
  everyControlNamed("tasks");
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateTaskViewController>();
  ROAD_STEP(wizard) << "the create card opens the task wizard";
  const auto taskTabToNext = [&] {
    QStringList on;
    ROAD_STEP(eventually([&] { return wizard->views.nextButton && wizard->views.nextButton->isEnabled(); }))
        << describeScreen();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->views.nextButton.data(); }, &on, 40))
        << on.join(", ").toStdString();
    press(Qt::Key_Return);
  };
  // The scope: the saved filter's card, Return picks it.
  ManageFiltersViewController* scope = nullptr;
  ROAD_STEP(eventually([&] {
    scope = dynamic_cast<ManageFiltersViewController*>(wizard->stepScreen.get());
    return scope && scope->mainCollectionView->numberOfItems(static_cast<int>(ManageFiltersSection::currentFilters)) == 1;
  })) << "the scope offers the saved filter";
  ASSERT_NO_FATAL_FAILURE(returnOnRow(scope->mainCollectionView, "Reviewed keys"));
  ROAD_STEP(eventually([&] {
    const auto picked = wizard->createTaskAdapter->selectedFilterRelay.value();
    return picked && picked->name == "Reviewed keys";
  })) << "Return picks the filter";
  everyControlNamed("task-scope");
  shot("task-scope");
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // German: Tab into the languages; the arrows only move the frame, Space ticks the framed
  // language, told checked, and Next takes it; a second Space, then Return, untick and tick it.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
  ROAD_STEP(languages);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == languages->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(languages->mainCollectionView, [](QWidget* cell) {
    for (auto* label : cell->findChildren<QLabel*>())
      if (label->isVisibleTo(cell) && e2e::plainText(label).startsWith("German")) return true;
    return false;
  })) << describeScreen();
  EXPECT_TRUE(languages->mainCollectionView->indexPathsForSelectedItems().empty()) << "moving ticks nothing";
  QWidget* german = languages->mainCollectionView->cellForItem(*languages->mainCollectionView->currentIndexPath());
  struct Tick {
    Qt::Key key;
    bool ticked;
  };
  for (const Tick& step : {Tick{Qt::Key_Space, true}, Tick{Qt::Key_Space, false}, Tick{Qt::Key_Return, true}}) {
    const Qt::Key key = step.key;
    const bool ticked = step.ticked;
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
    test::AccessibleEventLog log;
    press(key);
    ROAD_STEP(eventually([&] { return languages->projectLangsAdapter->chosenLanguages().size() == (ticked ? 1u : 0u); }))
        << "German alone is chosen, or none";
    ROAD_STEP(eventually([&] { return wizard->views.nextButton && wizard->views.nextButton->isEnabled() == ticked; }));
    bool told = false;
    for (const auto& t : log.all())
      told |= t.type == QAccessible::StateChanged && t.object == german && t.state.checked == ticked;
    EXPECT_TRUE(told) << "the tick is told on the framed row";
    const QAccessible::State state = QAccessible::queryAccessibleInterface(german)->state();
    EXPECT_TRUE(state.focused && state.checkable);
    EXPECT_EQ(state.checked, ticked);
    EXPECT_EQ(test::spokenFocus(), toldAs(german));
  }
  ROAD_STEP(downUntil(languages->mainCollectionView, [](QWidget* cell) { return showsText(cell, "French (fr)"); }))
      << describeScreen();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 2u; })) << "French too";
  shot("task-language");
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // A member for each language: Tab to the language's row, Return opens the members, Down to the
  // member, Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::assignUsers; }));
  auto* assign = dynamic_cast<LangAssignmentViewController*>(wizard->stepScreen.get());
  ROAD_STEP(assign);
  ROAD_STEP(eventually([&] { return assign->mainCollectionView->numberOfItems(0) == 2; }));
  const auto assignByKeys = [&](const QString& language, const QString& member) {
    ROAD_STEP(tabUntil([&](QWidget* w) {
      for (; w; w = w->parentWidget())
        if (auto* row = qobject_cast<LangAssignmentCell*>(w))
          return e2e::plainText(row->languageAssignmentTitle).startsWith(language);
      return false;
    }, &passed, 30)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    std::shared_ptr<AssigneePickerViewController> assignee;
    ROAD_STEP(eventually([&] {
      assignee = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker());
      return assignee && assignee->memberList->count() > 0 && focused() == assignee->memberList.data();
    })) << "the members' list has the focus: " << describeFocus().toStdString();
    for (int i = 0; i < 5 && !(assignee->memberList->currentItem() &&
                               assignee->memberList->currentItem()->text().contains(member)); ++i)
      press(Qt::Key_Down);
    ROAD_STEP(assignee->memberList->currentItem() && assignee->memberList->currentItem()->text().contains(member));
    everyControlNamed("task-assignee");
    shot("task-assignee-" + member.toStdString());
    press(Qt::Key_Return);
  };
  ASSERT_NO_FATAL_FAILURE(assignByKeys("German", "Bob"));
  ROAD_STEP(eventually([&] { return assign->langAssignmentsAdapter->assignments().size() == 1; }));
  ASSERT_NO_FATAL_FAILURE(assignByKeys("French", "Grace"));
  ROAD_STEP(eventually([&] { return assign->langAssignmentsAdapter->assignments().size() == 2; }));
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // Due on the milestone's day: Tab on to the month, which stops at today; Right three times, Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::dueDate; }));
  auto* due = dynamic_cast<DateSelectionViewController*>(wizard->stepScreen.get());
  ROAD_STEP(due);
  ROAD_STEP(tabUntil([&](QWidget* w) { return due->calendarView->isAncestorOf(w); }, &passed, 10))
      << passed.join(", ").toStdString();
  ROAD_STEP(focused()->inherits("tavrine::CalendarCell") &&
            static_cast<CalendarCell*>(focused())->state.date == today) << describeFocus().toStdString();
  for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
  press(Qt::Key_Return);
  shot("task-due-date");
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // Its name: the field has the focus, typed over the offered one, Return makes the task.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::nameTask; }));
  ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && wizard->stepScreen->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  press(Qt::Key_A, Qt::ControlModifier);
  type("German for the spring release");
  everyControlNamed("task-name");
  shot("task-name");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return tasks->mainCollectionView->numberOfItems(static_cast<int>(ManageTasksSection::currentTasks)) == 1; }, 30))
      << "the task is listed";
  // A notice may say that Bob was not e-mailed: Return takes it away.
  QTest::qWait(500);
  if (auto* b = qobject_cast<QAbstractButton*>(focused()); b && b->window() != window) press(Qt::Key_Return);
  shot("tasks");
  // The task's window: Tab into the tasks, the arrows to its card, Return; each assignee's button.
  ASSERT_NO_FATAL_FAILURE(returnOnRow(tasks->mainCollectionView, "German for the spring release"));
  std::shared_ptr<ReviewTaskViewController> review;
  const auto assigneeRow = [&](const QString& who) -> TaskAssigneeView* {
    for (auto* row : e2e::visibleWidgets<TaskAssigneeView>(review->view()))
      if (e2e::plainText(row->userName).startsWith(who) && row->taskActionButton->isVisible()) return row;
    return nullptr;
  };
  ROAD_STEP(eventually([&] {
    review = tasks->inspectorVC.lock();
    return review && review->view()->isVisible() && assigneeRow("Grace") && assigneeRow("Bob");
  }, 30)) << describeScreen();
  heardNames["the task window's title"] = {QString::fromStdString(review->title()), QString()};
  hearName("the manager's Start", assigneeRow("Grace")->taskActionButton);
  hearName("Bob's Notify", assigneeRow("Bob")->taskActionButton);
  namesOnOneLine("task");
  shot("task-window");
  review.reset();
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // The key again, in the task now: its French value is the manager's job. Its milestone linked
  // on the tags page, the card beside it replaces that milestone.
  ASSERT_NO_FATAL_FAILURE(openAction("Manage translations"));
  keyList = shownKeyList();
  ROAD_STEP(keyList);
  keys = keyList->findChild<KeyEditorPresenter*>();
  ASSERT_NO_FATAL_FAILURE(returnOnRow(keyList->mainView, "tape_rewound", true));
  ROAD_STEP(eventually([&] {
    editor = keys->container();
    return editor && keys->editorView() && keys->editorView()->isVisible() && valueRow("fr", "one");
  }, 30)) << describeScreen();
  // Each French form is the manager's job: Tab to the form's text, its Complete shows beside it.
  for (const char* form : {"one", "other"}) {
    const QString field = QStringLiteral("translationText:fr|~|") + form;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w->objectName() == field; }, &passed, 40)) << passed.join(", ").toStdString();
    ROAD_STEP(eventually([&] {
      auto* row = valueRow("fr", form);
      return row && row->taskCompleteActionButton->isVisible();
    }, 30)) << field.toStdString() << " is the manager's job: " << describeScreen();
    hearName(std::string("the French ") + form + "'s Complete", valueRow("fr", form)->taskCompleteActionButton);
  }
  shot("key-editor-job");
  // A screen reader reads the page as it stands ("Add a milestone"), and is told what changes.
  reader = std::make_unique<test::AccessibleEventLog>();
  reader->readAll(window);
  ASSERT_NO_FATAL_FAILURE(linkOnTheTagsPage(EntityType::milestone, "Spring release", "milestone-picker"));
  ROAD_STEP(eventually([&] { return editor->updateKeyVC->updateKeyAdapter->formFields().formMilestones.size() == 1; }))
      << "Space sets the milestone";
  MiniAddAnotherCell* replace = nullptr;
  ROAD_STEP(eventually([&] {
    for (auto* card : e2e::visibleWidgets<MiniAddAnotherCell>(keys->editorView()))
      if (card->entityType == EntityType::milestone) replace = card;
    return replace && e2e::plainText(replace->addNewLabel) == QString::fromStdString(localized("common_replace"));
  })) << describeScreen();
  hearName("the milestone's Replace", replace->buttonContainer);
  {
    // Every control of the editor's page, walked by Tab, is heard by the name it has now (the rows
    // are reused for others as the page scrolls and changes).
    QStringList stale;
    QWidget* first = focused();
    for (int i = 0; i < 60; ++i) {
      reader->clear();
      press(Qt::Key_Tab);
      const auto heard = reader->lastFocus();
      if (heard && heard->heard != heard->name) stale << QStringLiteral("\"%1\" heard as \"%2\"").arg(heard->name, heard->heard);
      if (focused() == first || !focused() || !keys->editorView()->isAncestorOf(focused())) break;
    }
    EXPECT_EQ(stale.join("\n").toStdString(), "") << "controls heard by a name they no longer have";
    ROAD_STEP(tabUntil([&](QWidget* w) { return keys->editorView()->isAncestorOf(w); }, &passed, 60))
        << passed.join(", ").toStdString();
  }
  namesOnOneLine("key-editor-with-a-milestone");
  shot("key-editor-milestone");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "Escape closes the editor";
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // Home's counts: Backtab to the screen's "<" (or the window's "Go back"), Return; the
  // project's card counts the two keys.
  const QString goBack = QString::fromStdString(localized("go_back"));
  ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || buttonShowing(goBack)(w); }, &passed, 60, true))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(center()) == home; })) << describeScreen();
  const QString twoKeys = QString::fromStdString(platform::strings::localizedFormat("number_of_keys", {2}));
  const auto keyCount = [&] {
    for (auto* card : e2e::visibleWidgets<ProjectOverviewCell>(home->view()))
      if (card->projectName && e2e::plainText(card->projectName) == "Flow-Matic" && card->numberOfKeysInProject)
        return e2e::plainText(card->numberOfKeysInProject);
    return QString();
  };
  ROAD_STEP(eventually([&] { return keyCount() == twoKeys; }, 30)) << keyCount().toStdString();
  ROAD_STEP(!platform::ui::ProgressHUD::shared().isShowing()) << "no progress display stands over Home";
  everyControlNamed("home-counts");
  shot("home-counts");
  QPushButton* organization = nullptr;
  ROAD_STEP(eventually([&] {
    return (organization = window->findChild<QPushButton*>(
                QString::fromUtf8(sideMenuActionId(SideMenuAction::orgDetails).data()))) != nullptr;
  })) << "the side menu's organisation";
  hearName("the side menu's organisation", organization);
  namesOnOneLine("home");

  ASSERT_NO_FATAL_FAILURE(signOutByKeys());
  auto* welcome = centerIs<WelcomeViewController>();
  ROAD_STEP(welcome);
  hearName("Sign in anonymously's ?", welcome->signInAnonymouslyInfo);

  // What the day's controls are named and described as: each says what it acts on; a status mark
  // is described by the status chosen (no description: not asked).
  struct Named {
    const char* what;
    QString name;
    QString description;
  };
  const auto text = [](const char* key) { return QString::fromStdString(localized(key)); };
  const auto moreAbout = [&](const char* key) {
    return QString::fromStdString(platform::strings::localizedFormat("more_info_about", {localized(key)}));
  };
  const QString status = text("common_translation_status");
  const std::vector<Named> names = {
      {"the German value's status mark", status + ": Translated, German, One", "Translated"},
      {"the French value's status mark", status + ": " + text("common_none") + ", French, One", text("common_none")},
      {"the French one's Complete", text("title_complete") + " French, One", {}},
      {"the French other's Complete", text("title_complete") + " French, Other", {}},
      {"the milestone's Replace",
       QString::fromStdString(platform::strings::localizedFormat("replace_milestone_named", {std::string("Spring release")})),
       {}},
      {"the manager's Start", text("title_start") + " Grace Hopper, French", {}},
      {"Bob's Notify", text("title_notify") + " Bob Bemer, German", {}},
      {"the task window's title", text("common_task"), {}},
      {"Sign in anonymously's ?", moreAbout("title_sign_in_anonymously"), {}},
      {"Verify e-mail's ?", moreAbout("title_verify_email"), {}},
      {"the side menu's organisation", text("title_organization") + " Harvard Computation Lab", {}},
  };
  QStringList wrong;
  for (const Named& n : names) {
    const auto heard = heardNames.find(n.what);
    if (heard == heardNames.end()) {
      wrong << QStringLiteral("%1: not heard").arg(n.what);
      continue;
    }
    const auto& [name, description] = heard->second;
    if (name != n.name || (!n.description.isEmpty() && description != n.description))
      wrong << QStringLiteral("%1: \"%2\" (%3), not \"%4\" (%5)").arg(n.what, name, description, n.name, n.description);
  }
  EXPECT_EQ(wrong.join("\n").toStdString(), "");
  EXPECT_EQ(brokenNames.join("\n").toStdString(), "") << "names and descriptions heard over two lines";
}

// Each screen change by keys tells a screen reader of one focus: the new screen's own first
// control, by role and name. Nothing of the screen that left, of another panel (the side
// menu's first button, the key list's search) or without a name on the way.
TEST_F(KeyboardRoad, AScreenChangeTellsOnlyTheNewScreensFirstControl) {
  told = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  landedOn("project-actions", actions->view());
  // Back by the screen's own back button (Backtab to it), Return: the project's actions again.
  const auto backToActions = [&](const std::function<bool(QWidget*)>& back, const std::string& from,
                                 Qt::Key key = Qt::Key_Return) {
    ROAD_STEP(tabUntil(back, &passed, 40, true)) << passed.join(", ").toStdString();
    changingScreen();
    press(key);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
    landedOn("project-actions-from-" + from, actions->view());
  };

  // The import screen; a file picked by keys (the file dialog answered for the test), Return imports;
  // the results' sheet, closed by Return on Close.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage imports"));
  auto* import = centerIs<ImportViewController>();
  ROAD_STEP(import);
  landedOn("import", import->view());
  const fs::path po = dir / "messages.po";
  std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"tape_rewound\"\nmsgstr \"Das Band\"\n";
  import->documentPicker = [po](QWidget*) { return std::vector<std::string>{po.string()}; };
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == import->dropCell->browseFilesButton.data(); }, &passed))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() == import->macStyleBottomBar->primaryButton.data(); }))
      << "Import takes the focus once the file is read: " << describeFocus().toStdString();
  changingScreen();
  press(Qt::Key_Return);
  ImportResultsViewController* results = nullptr;
  ROAD_STEP(eventually([&] {
    auto* nav = dynamic_cast<platform::ui::NavigationController*>(import->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results && results->view()->isVisible();
  }, 30)) << describeScreen();
  landedOn("import-results", results->view());
  shot("import-results");
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_close"))), &passed, 20))
      << passed.join(", ").toStdString();
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return import->presentedViewController() == nullptr; }));
  landedOn("import-after-its-results", import->view());
  // The bar's Go back (Return presses a push button; the window toolbar's Go back takes Space).
  const auto barsGoBack = [goBack = buttonShowing(QString::fromStdString(localized("go_back")))](QWidget* w) {
    return qobject_cast<QPushButton*>(w) && goBack(w);
  };
  ASSERT_NO_FATAL_FAILURE(backToActions(barsGoBack, "import"));

  // The key list, the new key's form and the list again.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  landedOn("key-list", keyList);
  shot("key-list");
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_loaded", "The tape is loaded"));
  ASSERT_NO_FATAL_FAILURE(backToActions(barsBackButton, "key-list"));

  // The list of exports.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage exports"));
  auto* templates = centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  landedOn("export-templates", templates->view());
  shot("export-templates-landed");
  // Back by the window toolbar's Go back, which takes Space.
  ASSERT_NO_FATAL_FAILURE(backToActions(windowsGoBack(), "export-templates", Qt::Key_Space));

  ASSERT_NO_FATAL_FAILURE(homeFromProjectActions("home-from-project-actions"));
}

// The sign-up's terms link by keys: Tab from the tick stops on the link, heard as a link by its text;
// Return opens the terms, whose first stop is the document by name; the window's Go back (Space)
// returns to the sign-up.
TEST_F(KeyboardRoad, TheSignUpsTermsLinkIsHeardAndOpensTheTermsAndGoBackReturns) {
  SignUpViewController* signUp = nullptr;
  ASSERT_NO_FATAL_FAILURE(signUpFormOpened(signUp));
  QStringList passed;
  type("Grace");

  told = std::make_unique<test::AccessibleEventLog>();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == signUp->tosAcceptanceCheckbox.data(); }, &passed, 10))
      << passed.join(", ").toStdString();
  told->clear();
  press(Qt::Key_Tab);
  LinkLabel* sentence = signUp->termsAndConditionsLabel;
  ROAD_STEP(focused() == sentence) << describeFocus().toStdString();
  const QString link = sentence->links().front().text;
  EXPECT_EQ(told->lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(QAccessible::Link)).arg(link));
  EXPECT_EQ(told->focusEvents().size(), 1u) << "one focus event for the link";
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::Link)).arg(link));
  shot("sign-up-terms-link");
  // On from the link once round the window and back to it: every stop is heard by a name.
  for (int i = 0; i < 16; ++i) {
    told->clear();
    press(Qt::Key_Tab);
    if (focused() == sentence) break;
    ASSERT_TRUE(told->lastFocus()) << "Tab to " << describeFocus().toStdString() << " is told";
    EXPECT_FALSE(told->lastFocus()->name.trimmed().isEmpty())
        << "an unnamed stop: role " << int(told->lastFocus()->role) << " " << describeFocus().toStdString();
  }
  ROAD_STEP(focused() == sentence) << describeFocus().toStdString();

  changingScreen();
  press(Qt::Key_Return);
  auto* terms = centerIs<PdfReaderViewController>();
  ROAD_STEP(terms) << describeScreen();
  landedOn("terms", terms->view());
  everyControlNamed("terms");
  shot("terms-from-sign-up");
  ROAD_STEP(tabUntil(windowsGoBack(), &passed, 10)) << passed.join(", ").toStdString();
  changingScreen();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return dynamic_cast<SignUpViewController*>(center()) == signUp; })) << describeScreen();
  landedOn("sign-up-from-terms", signUp->view());
  EXPECT_EQ(signUp->firstNameTextField->text(), "Grace") << "what was typed is kept";
  shot("sign-up-from-terms");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
}

// A sheet opened over the window by keys tells a screen reader of one focus: the field it places the
// keyboard on, not first the sheet's first Tab stop (the form's list, the tab bar) as its window
// becomes active; its window is a dialog named by its screen's title. Escape closes it and tells
// of the control that opened it, once.
TEST_F(KeyboardRoad, ASheetTellsOnlyItsFieldAndItsCloseTheControlThatOpenedIt) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  // Return on `opener` (Tab reaches it) opens a sheet; what was told until the focus has settled in it.
  const auto sheetByKeys = [&](const std::string& sheet, const std::function<bool(QWidget*)>& opener,
                               const QString& field, const std::string& title) {
    ROAD_STEP(tabUntil(opener, &passed, 40)) << passed.join(", ").toStdString();
    QPointer<QWidget> opening = focused();
    test::AccessibleEventLog log;
    press(Qt::Key_Return);
    QWidget* host = nullptr;
    ROAD_STEP(eventually([&] {
      for (QWidget* w : e2e::windowsOf(window))
        if (w != window && w->isActiveWindow()) host = w;
      return host && focused() && host->isAncestorOf(focused());
    })) << sheet << " opens with the focus in it: " << describeFocus().toStdString();
    QTest::qWait(400);
    // "role name" of each focus told, as a screen reader hears it.
    const auto heard = [&log] {
      QStringList told;
      for (const auto& e : log.focusEvents()) told << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
      return told.join(", ").toStdString();
    };
    EXPECT_EQ(heard(), QStringLiteral("%1 %2").arg(int(QAccessible::EditableText)).arg(field).toStdString())
        << sheet << ": one focus, on its field";
    ROAD_STEP(focused() && host->isAncestorOf(focused()) && test::spokenFocus().endsWith(" " + field))
        << describeFocus().toStdString();
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(host);
    ROAD_STEP(named);
    EXPECT_EQ(QStringLiteral("%1 %2").arg(int(named->role())).arg(named->text(QAccessible::Name)).toStdString(),
              std::to_string(int(QAccessible::Dialog)) + " " + localized(title.c_str()))
        << sheet << "'s window";
    EXPECT_EQ(host->windowTitle().toStdString(), localized(title.c_str())) << sheet;
    shot(sheet);
    // Escape: the sheet closes, the control that opened it has the keyboard again, told once.
    log.clear();
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1 && focused() == opening.data(); }))
        << sheet << " closes by Escape, the focus back on its opener: " << describeFocus().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(heard(), test::spokenFocus().toStdString()) << sheet << " closed: one focus, on its opener";
  };

  // My profile, from the side menu: its first name.
  ASSERT_NO_FATAL_FAILURE(sheetByKeys("my-profile-sheet", buttonShowing(QString::fromStdString(localized("my_profile"))),
                                      "First name", "my_profile"));
  // The key list's "+": the new key's name.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  ASSERT_NO_FATAL_FAILURE(
      sheetByKeys("create-key-sheet", [&](QWidget* w) { return w == keyList->addNewKeyButton.data(); }, "Key",
                  "title_create_key"));
}

// Signing up by keys while the keyring is locked: Return on "Sign up" opens the keyring's unlock
// prompt, another program's window, which takes the activation; the user cancels it by Escape.
// Whether the screen changes behind the prompt while it is up, or the keyring holds the sign-up
// until its prompt is answered (the desktop's does), once the window is active again the new
// screen's own control is told, once, and has the focus.
TEST_F(KeyboardRoad, AScreenChangeBehindALockedKeyringsPromptTellsOnlyTheNewScreensControl) {
  signUpPastTheKeyringsPrompt(false);
}
TEST_F(KeyboardRoad, ASignUpHeldByALockedKeyringsPromptTellsOnlyTheNewScreensControl) {
  signUpPastTheKeyringsPrompt(true);
}

// The same for a sign-in sent by Return in its password field and held by the prompt: the window is
// active again while the sign-in still shows; the keyboard is still in the field Return was pressed in,
// which is told once, and then Home's own first control alone.
TEST_F(KeyboardRoad, ASignInByReturnHeldByALockedKeyringsPromptTellsOnlyTheNewScreensControl) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  SignInViewController* signIn = nullptr;
  ASSERT_NO_FATAL_FAILURE(signOutAndTypeASignIn("compiler at sea 1952", signIn));

  told = std::make_unique<test::AccessibleEventLog>();
  keychain->waits = true;
  keychain->prompting = true;
  QString toldOnReturn;
  bool shownOnReturn = false;
  keychain->onCancelled = [&] {
    shownOnReturn = signIn->view()->isVisible();
    for (const auto& e : told->focusEvents()) toldOnReturn += QStringLiteral("%1 %2; ").arg(int(e.role)).arg(e.name);
    told->clear();
  };
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !keychain->prompting; }, 10)) << "the sign-in stores its session";
  home = centerIs<HomeViewController>(60);
  ROAD_STEP(home);
  QWidget* newProject = nullptr;
  ROAD_STEP(eventually([&] {
    newProject = home->view()->findChild<QWidget*>("addNewProjectButton");
    return newProject && newProject->isVisible();
  }));
  landedOn("home-after-the-prompt", home->view());
  EXPECT_TRUE(shownOnReturn) << "the sign-in still shows as the window is active again";
  EXPECT_EQ(toldOnReturn.toStdString(), QStringLiteral("%1 Password; ").arg(int(QAccessible::EditableText)).toStdString());
  EXPECT_TRUE(focused() == newProject || newProject->isAncestorOf(focused())) << describeFocus().toStdString();
  shot("home-after-a-held-sign-in");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
}

// Escape on the key editor: the keyboard is back on the key list's current row, told to a screen
// reader, and a second Escape does what Escape does on the list: it leaves it.
TEST_F(KeyboardRoad, EscapeOnTheKeyEditorGivesTheFocusBackToTheKeyListsRow) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_loaded", "The tape is loaded"));
  // Tab into the list, Down to the key, Return opens it; Tab to its German value, typed.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return keys->container() && keys->editorView() && keys->editorView()->isVisible(); }));
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band ist zurueckgespult");

  test::AccessibleEventLog log;
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "Escape closes the editor";
  ROAD_STEP(eventually([&] { return focused() == keyList->mainView.data(); }))
      << "the focus is back on the list: " << describeFocus().toStdString() << " told: " << log.lastFocusSpoken().toStdString();
  QTest::qWait(200);
  const QString row = test::spokenFocus();
  EXPECT_TRUE(row.startsWith(QStringLiteral("%1 ").arg(int(QAccessible::ListItem))) && row.contains("tape_rewound"))
      << row.toStdString();
  ASSERT_TRUE(log.lastFocus()) << "the focus is told";
  EXPECT_EQ(log.lastFocusSpoken(), row);
  for (const auto& e : log.focusEvents())
    EXPECT_FALSE(e.name.trimmed().isEmpty()) << "an unnamed object is told, role " << int(e.role);
  ROAD_STEP(eventually([&] {
    const auto stored = e2e::valuesOf(*keyList);
    return stored.count("tape_rewound") && stored.at("tape_rewound").count("de|~|one") &&
           stored.at("tape_rewound").at("de|~|one") == "Das Band ist zurueckgespult";
  })) << "what was typed is stored";
  shot("key-list-after-escape");

  // The second Escape leaves the list for the project's actions.
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
      << describeScreen();
  shot("project-actions-after-escape");
}

// The window toolbar's controls the key editor brings stand outside the editor's view: Escape on
// each closes the editor as Escape in its fields does, and the key's row is told as the focus.
TEST_F(KeyboardRoad, EscapeOnTheToolbarsControlsOfTheKeyEditorClosesItBackToTheKeysRow) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  for (const char* control : {"tooltip_duplicate_this_key", "tooltip_go_back"}) {
    const QString name = QString::fromStdString(localized(control));
    SCOPED_TRACE(name.toStdString());
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
        << describeScreen();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return keys->container() && keys->editorView() && keys->editorView()->isVisible(); }));
    ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
        << passed.join(", ").toStdString();
    ROAD_STEP(tabUntil(windowToolbarButton(name), &passed, 60, true)) << passed.join(", ").toStdString();
    EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(name));
    if (std::string(control) == "tooltip_duplicate_this_key") shot("key-editor-toolbar-duplicate-focused");
    test::AccessibleEventLog log;
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !keys->container(); })) << "Escape on the toolbar closes the editor";
    ROAD_STEP(eventually([&] { return focused() == keyList->mainView.data() && log.lastFocus(); }))
        << "the focus is back on the list: " << describeFocus().toStdString();
    const QString row = test::spokenFocus();
    EXPECT_TRUE(row.startsWith(QStringLiteral("%1 ").arg(int(QAccessible::ListItem))) && row.contains("tape_rewound"))
        << row.toStdString();
    EXPECT_EQ(log.lastFocusSpoken(), row);
    EXPECT_TRUE(log.lastFocus()->state.focused);
  }
  shot("key-list-after-escape-on-the-toolbar");
}

// The bars beside a list of records stand outside its view: Escape on the navigation bar's back
// button and on the window toolbar's Add new leaves the list, as Escape in its cards does, back to
// the actions' row that opened it, told.
TEST_F(KeyboardRoad, EscapeOnTheBarsOfTheTagListLeavesItForTheActionsRow) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const QString addNew = QString::fromStdString(localized("tooltip_add_new"));
  const std::vector<std::pair<const char*, std::function<bool(QWidget*)>>> controls = {
      {"the bar's back button", barsBackButton},
      {"the toolbar's Add new", windowToolbarButton(addNew)}};
  for (const auto& [what, reached] : controls) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(openAction(actions, "Tags"));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
    ROAD_STEP(tabUntil(reached, &passed, 30, true)) << passed.join(", ").toStdString();
    test::AccessibleEventLog log;
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
        << "Escape leaves the list: " << describeScreen();
    ROAD_STEP(eventually([&] { return focused() == actions->mainCollectionView && log.lastFocus(); }))
        << describeFocus().toStdString();
    const QString row = test::spokenFocus();
    EXPECT_TRUE(row.startsWith(QStringLiteral("%1 Tags").arg(int(QAccessible::ListItem)))) << row.toStdString();
    EXPECT_EQ(log.lastFocusSpoken(), row);
  }
  shot("project-actions-after-escape-on-the-tag-lists-bars");
}

// The milestone pane by keys: a name typed into a new milestone, Backtab to the window toolbar's Add
// new, Space: "Leave without saving?" asks first; Cancel keeps the name in its field, "Do not save"
// opens an empty form.
TEST_F(KeyboardRoad, AddNewOverATypedMilestoneNameAsksBeforeTheNameIsLost) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Milestones"));
  SettingsListViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = dynamic_cast<SettingsListViewController*>(center());
    return list && list->mainCollectionView && list->view()->isVisible();
  })) << describeScreen();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(list->mainCollectionView, [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; }))
      << describeScreen();
  press(Qt::Key_Return);
  std::shared_ptr<SettingsFormViewController> form;
  ROAD_STEP(eventually([&] {
    form = list->openEditor.lock();
    return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) && form->view()->isAncestorOf(focused());
  })) << "the form's name has the keyboard: " << describeFocus().toStdString();
  QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(focused());
  type("Otter");
  const QString addNew = QString::fromStdString(localized("tooltip_add_new"));
  const auto question = [&] {
    QWidget* f = focused();
    return f && f->window() != window ? f->window() : nullptr;
  };
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "Do not save" : "Cancel");
    ROAD_STEP(tabUntil(windowToolbarButton(addNew), &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] { return question() != nullptr; })) << "Add new asks first: " << describeFocus().toStdString();
    ROAD_STEP(list->openEditor.lock() == form) << "the form stays while asked";
    if (!leave) {
      shot("milestone-add-new-asks");
      press(Qt::Key_Escape);
      ROAD_STEP(eventually([&] { return !question(); })) << describeFocus().toStdString();
      ROAD_STEP(name && name->isVisible());
      EXPECT_EQ(name->text(), QStringLiteral("Otter")) << "kept";
      continue;
    }
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    std::shared_ptr<SettingsFormViewController> fresh;
    ROAD_STEP(eventually([&] {
      fresh = list->openEditor.lock();
      return fresh && fresh != form && fresh->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
             fresh->view()->isAncestorOf(focused());
    })) << "a new form has the keyboard: " << describeFocus().toStdString();
    EXPECT_EQ(qobject_cast<QLineEdit*>(focused())->text(), QString());
    shot("milestone-add-new-after-do-not-save");
  }
}

// The one click of this road: the window toolbar's Go back clicked at its middle with the keyboard
// in the editor's value closes the editor as Escape does, the key's row told as the focus.
TEST_F(KeyboardRoad, TheToolbarsGoBackClickedOnTheKeyEditorGivesTheFocusToTheKeysRow) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return keys->container() && keys->editorView() && keys->editorView()->isVisible(); }));
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band");
  QToolButton* goBack = nullptr;
  const QString name = QString::fromStdString(localized("tooltip_go_back"));
  for (auto* b : window->findChildren<QToolButton*>())
    if (b->isVisible() && windowToolbarButton(name)(b)) goBack = b;
  ROAD_STEP(goBack && goBack->isEnabled());
  test::AccessibleEventLog log;
  QTest::mouseClick(goBack, Qt::LeftButton, {}, goBack->rect().center());
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "Go back closes the editor";
  ROAD_STEP(eventually([&] { return focused() == keyList->mainView.data() && log.lastFocus(); }))
      << "the focus is back on the list: " << describeFocus().toStdString();
  const QString row = test::spokenFocus();
  EXPECT_TRUE(row.startsWith(QStringLiteral("%1 ").arg(int(QAccessible::ListItem))) && row.contains("tape_rewound"))
      << row.toStdString();
  EXPECT_EQ(log.lastFocusSpoken(), row);
  EXPECT_TRUE(log.lastFocus()->state.focused);
  ROAD_STEP(eventually([&] {
    const auto stored = e2e::valuesOf(*keyList);
    return stored.count("tape_rewound") && stored.at("tape_rewound").count("de|~|one") &&
           stored.at("tape_rewound").at("de|~|one") == "Das Band";
  })) << "what was typed is stored";
  shot("key-list-after-go-back-clicked");
}

// Escape with the focus in the key list: back on the project's actions, a screen reader is told of
// one focus only, the actions' row that opened the list, not the list's search on the way.
TEST_F(KeyboardRoad, EscapeOnTheKeyListTellsOnlyTheActionsRowThatOpenedIt) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  told = std::make_unique<test::AccessibleEventLog>();
  changingScreen();
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
      << describeScreen();
  landedOn("project-actions-after-escape", actions->view());
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "Escape told more or less than one named control";
  const QString row = test::spokenFocus();
  EXPECT_TRUE(row.startsWith(QStringLiteral("%1 Manage translations").arg(int(QAccessible::ListItem)))) << row.toStdString();
  shot("project-actions-after-escape-from-key-list");
}

// The project's actions after a return from each of their screens: every arrow is heard naming the
// card it frames, as a screen reader that keeps the names it read says it (the grid's cards are
// reused for other actions as it scrolls), and Return opens the card heard.
TEST_F(KeyboardRoad, TheProjectActionsAreHeardAsFramedAfterAReturnFromEachOfTheirScreens) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  platform::ui::CollectionView* list = actions->mainCollectionView;
  test::AccessibleEventLog screenReader;  // listening from here to the end
  std::vector<ActionWithDescription> chosen;
  platform::rx::DisposeBag bag;
  actions->projectActionAdapter->actionRelay.asObservable()
      .subscribe([&chosen](const ActionWithDescription& a) { chosen.push_back(a); })
      .disposed(bag);
  std::vector<UserActionViewModel> cards;
  for (const auto& a : actions->projectActionAdapter->availableFrequentActions()) cards.push_back(actionCard(a));
  for (const auto& a : actions->projectActionAdapter->availableSettingActions()) cards.push_back(actionCard(a));
  for (const auto& a : actions->projectActionAdapter->availableTaskActions()) cards.push_back(actionCard(a));
  ROAD_STEP(cards.size() > 10);

  const auto onActions = [&] {
    QWidget* f = focused();
    return dynamic_cast<ProjectActionViewController*>(center()) == actions && actions->view()->isVisible() && f &&
           actions->view()->isAncestorOf(f);
  };
  // An arrow on the grid: whether it moved the frame; where it did, the card framed is heard.
  QStringList misheard;
  const auto arrow = [&](Qt::Key key) {
    const auto from = currentRow(list);
    screenReader.clear();
    QTest::keyClick(list, key);
    QTest::qWait(20);
    const auto now = currentRow(list);
    if (!now || now == from) return false;
    QWidget* cell = list->cellForItem(*now);
    if (!cell || screenReader.lastFocusHeard() != toldAs(cell))
      misheard << QStringLiteral("%1 heard \"%2\" on \"%3\"")
                      .arg(QKeySequence(key).toString(), screenReader.lastFocusHeard(), cell ? toldAs(cell) : QString());
    return true;
  };
  const auto walkTheGrid = [&] {
    for (int i = 0; i < 60 && (arrow(Qt::Key_Right) || arrow(Qt::Key_Down)); ++i) {}
    for (int i = 0; i < 60 && (arrow(Qt::Key_Up) || arrow(Qt::Key_Left)); ++i) {}
    for (int i = 0; i < 60 && (arrow(Qt::Key_Down) || arrow(Qt::Key_Right)); ++i) {}
    for (int i = 0; i < 60 && (arrow(Qt::Key_Left) || arrow(Qt::Key_Up)); ++i) {}
  };

  for (const auto& card : cards) {
    const QString title = QString::fromStdString(card.actionTitle);
    SCOPED_TRACE(card.actionTitle);
    ROAD_STEP(eventually(onActions)) << "back on the project's actions";
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed)) << passed.join(", ").toStdString();
    walkTheGrid();
    ROAD_STEP(downUntil(list, [&](QWidget* cell) { return showsText(cell, title); })) << title.toStdString();
    chosen.clear();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !chosen.empty() && !onActions(); }, 10)) << "Return opened a screen";
    EXPECT_EQ(actionCard(chosen.front()).actionTitle, card.actionTitle) << "the card Return opened";
    // Back: Escape, as often as screens stand over the first one, else the window's Go back.
    for (int i = 0; i < 4 && !onActions(); ++i) {
      QTest::qWait(300);
      if (focused()) QTest::keyClick(focused(), Qt::Key_Escape);
      eventually(onActions, 2);
    }
    if (!onActions()) {
      const QString goBack = QString::fromStdString(localized("go_back"));
      ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || windowToolbarButton(goBack)(w); }, &passed, 60, true))
          << passed.join(", ").toStdString();
      press(Qt::Key_Return);
    }
    ROAD_STEP(eventually(onActions)) << "back from " << card.actionTitle;
    ROAD_STEP(eventually([&] { return focused() == list; })) << "the grid has the keyboard: " << describeFocus().toStdString();
    walkTheGrid();
  }
  EXPECT_EQ(misheard.join("\n").toStdString(), "");
  shot("project-actions-after-every-return");
}

// The new-member pane beside the project's members, by keys in the program's window: a role chosen
// by Space (the next one, or Translator, whose languages then show), Escape asks and offers no Save
// (no member is chosen, nothing could be saved), and "Do not save" gives the keyboard back to the
// card that opened the pane, heard there alone, with the side menu shown beside.
TEST_F(KeyboardRoad, LeavingTheNewMemberPaneUnsavedGivesTheKeyboardBackToItsCard) {
  for (const char* role : {"", "Translator"}) {
    SCOPED_TRACE(*role ? role : "the next role");
    ASSERT_NO_FATAL_FAILURE(leaveTheNewMemberPaneUnsaved(role));
  }
}

// The same pane by mouse, the side menu hidden: the card clicked is the one the keyboard comes back to.
TEST_F(KeyboardRoad, LeavingTheNewMemberPaneOpenedByMouseGivesTheKeyboardBackToItsCard) {
  ASSERT_NO_FATAL_FAILURE(leaveTheNewMemberPaneUnsavedByMouse("Translator"));
}

// The side menu's "Organization" by keys: the organisation's screen opens and takes the keyboard
// at its first control, heard once, where it stayed on the menu's entry.
TEST_F(KeyboardRoad, TheSideMenusOrganizationEntryGivesTheKeyboardToTheScreenItOpens) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  QPushButton* organization = nullptr;
  ROAD_STEP(eventually([&] {
    organization = window->findChild<QPushButton*>(QString::fromUtf8(sideMenuActionId(SideMenuAction::orgDetails).data()));
    return organization && organization->isVisible();
  })) << "the side menu's organisation";
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == organization; }, &passed, 60)) << passed.join(", ").toStdString();
  told = std::make_unique<test::AccessibleEventLog>();
  changingScreen();
  press(Qt::Key_Return);
  OrgActionsViewController* org = nullptr;
  ROAD_STEP(eventually([&] {
    org = dynamic_cast<OrgActionsViewController*>(center());
    return org && org->view()->isVisible() && focused() && org->view()->isAncestorOf(focused());
  }, 10)) << "the organisation's screen has the keyboard: " << describeFocus().toStdString();
  landedOn("organisation", org->view());
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "the screen opened telling more or less than its first control";
  focusIsNamed("organisation");
  shot("organisation-from-the-side-menu");
}

// The File menu's commands chosen by keys over the key list, whose search field has the keyboard:
// each screen a command opens takes the keyboard at its first control, heard once.
TEST_F(KeyboardRoad, EachFileMenuCommandOverTheKeyListGivesTheKeyboardToTheScreenItOpens) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  auto* bar = window->findChild<QMenuBar*>();
  auto* menu = window->findChild<QMenu*>("fileMenu");
  ROAD_STEP(bar && menu);
  for (const char* command : {"exportAction", "importAction", "newProjectAction"}) {
    SCOPED_TRACE(command);
    QLineEdit* search = keyList->searchBar ? keyList->searchBar->field() : nullptr;
    ROAD_STEP(search);
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed)) << passed.join(", ").toStdString();
    told = std::make_unique<test::AccessibleEventLog>();
    // Alt+F opens the menu on its first entry; Down to the command, Return.
    auto* action = window->findChild<QAction*>(command);
    ROAD_STEP(action);
    press(Qt::Key_F, Qt::AltModifier);
    ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt+F opens the File menu";
    for (int i = 0; i < 8 && menu->activeAction() != action; ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::qWait(20);
    }
    ROAD_STEP(menu->activeAction() == action && action->isEnabled());
    platform::ui::ViewController* before = center();
    QTest::keyClick(menu, Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !menu->isVisible() && center() != before && center()->view()->isVisible(); }))
        << "the command opened its screen";
    platform::ui::ViewController* opened = center();
    ROAD_STEP(eventually([&] { return focused() && opened->view()->isAncestorOf(focused()); }, 10))
        << "the new screen has the keyboard: " << describeFocus().toStdString();
    QTest::qWait(300);
    // Heard after the menu went: the new screen's control, once.
    QStringList heard;
    for (const auto& e : told->focusEvents()) {
      const bool before = e.role == QAccessible::MenuItem || e.role == QAccessible::PopupMenu ||
                          qobject_cast<QMenu*>(e.alive.data()) || qobject_cast<QMenuBar*>(e.alive.data());
      if (before) heard.clear();
      else heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    }
    // (New Project goes Home first: nothing of home is heard on the way to the form.)
    EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "heard once, as it stands";
    focusIsNamed(command);
    if (std::string_view(command) == "newProjectAction") {
      // The toolbar is the form's: its Go back, not home's items.
      const QString goBack = QString::fromStdString(localized("go_back"));
      bool backShown = false;
      for (auto* b : window->findChildren<QToolButton*>())
        backShown = backShown || (b->isVisible() && windowToolbarButton(goBack)(b));
      EXPECT_TRUE(backShown) << "the form's Go back in the window's toolbar";
    }
    shot(std::string("file-menu-") + command);
    told.reset();
    if (std::string_view(command) == "newProjectAction") break;
    // Back to the key list beside: the screen's Escape.
    changingScreen();
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return center() != opened && keyList->isVisible(); })) << describeScreen();
  }
}

// The key list opened from the project's actions, the side menu hidden (its panel slides in) and
// shown (the list takes the menu's place): the list's first painted frame is already its final
// layout, never a column a few pixels wide before the rows.
TEST_F(KeyboardRoad, TheKeyListsFirstPaintedFrameIsItsFinalLayout) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  // Every frame a key list paints, by the size it is painted at.
  struct Frames : QObject {
    std::vector<QSize> painted;
    std::function<void()> first;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
      auto* w = static_cast<QWidget*>(watched);
      for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* list = qobject_cast<platform::ui::CollectionView*>(p); list && w == list->viewport())
          for (QWidget* q = list->parentWidget(); q; q = q->parentWidget())
            if (qobject_cast<ManageKeysViewController*>(q)) {
              if (painted.empty() && first) QTimer::singleShot(0, this, first);
              painted.push_back(w->size());
              return false;
            }
      return false;
    }
  };
  auto& layout = window->mainViewController()->layout()->model();
  for (const bool sideMenu : {false, true}) {
    SCOPED_TRACE(sideMenu ? "the side menu shown" : "the side menu hidden");
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
    if (layout.isPanelVisible(panels::Panel::navigation()) != sideMenu)
      window->mainViewController()->didClickOnSidebarMenu(nullptr);
    ROAD_STEP(eventually([&] { return layout.isPanelVisible(panels::Panel::navigation()) == sideMenu; }));
    // The side menu's own slide is over: the layout moves nothing any more.
    ROAD_STEP(eventually([&] {
      for (auto* a : window->mainViewController()->layout()->findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running) return false;
      return true;
    }));
    Frames frames;
    const std::string picture = std::string("key-list-first-frame-") + (sideMenu ? "beside-the-menu" : "sliding-in");
    // As it stands the moment after: mid-way through the slide.
    frames.first = [&] { test::saveScreenshot(*window, (picture + ".png").c_str()); };
    qApp->installEventFilter(&frames);
    ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
    ManageKeysViewController* keyList = shownKeyList();
    ROAD_STEP(keyList);
    ROAD_STEP(eventually([&] { return window->mainViewController()->layout()->dividerWidget(panels::Panel::navigation()); }))
        << "the panel has come to rest";
    QTest::qWait(300);
    qApp->removeEventFilter(&frames);
    const QSize final = keyList->mainView->viewport()->size();
    ROAD_STEP(!frames.painted.empty()) << "the list painted";
    EXPECT_EQ(frames.painted.front(), final) << "first painted at " << frames.painted.front().width() << "x"
                                             << frames.painted.front().height() << ", then " << final.width() << "x"
                                             << final.height();
    shot(std::string("key-list-at-rest-") + (sideMenu ? "beside-the-menu" : "slid-in"));
    // Back to the actions: Escape leaves the list.
    changingScreen();
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions && !keyList->isVisible(); }))
        << describeScreen();
  }
}

// The File menu over home, whose "Create a new project" has the keyboard: closed by Escape, the
// button is heard again, once; New Project chosen, the form's first field is heard alone, not the
// button the menu gave the keyboard back to on its way.
TEST_F(KeyboardRoad, TheFileMenuGoneTellsTheNewScreensControlAloneOrTheOneItLeft) {
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  auto* menu = window->findChild<QMenu*>("fileMenu");
  auto* newProject = window->findChild<QAction*>("newProjectAction");
  ROAD_STEP(menu && newProject);
  QPointer<QPushButton> create;
  ROAD_STEP(eventually([&] {
    create = window->findChild<QPushButton*>("addNewProjectButton");
    return create && create->isVisible() && create->isEnabled();
  })) << describeScreen();
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == create.data(); }, &passed)) << passed.join(", ").toStdString();
  const auto heardAfterTheMenu = [](const test::AccessibleEventLog& log) {
    QStringList heard;
    for (const auto& e : log.focusEvents()) {
      if (e.role == QAccessible::MenuItem || e.role == QAccessible::PopupMenu || qobject_cast<QMenu*>(e.alive.data()) ||
          qobject_cast<QMenuBar*>(e.alive.data()))
        heard.clear();
      else
        heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
    }
    return heard.join(", ").toStdString();
  };
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "New Project" : "Escape");
    test::AccessibleEventLog log;
    press(Qt::Key_F, Qt::AltModifier);
    ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt+F opens the File menu";
    if (!choose) {
      QTest::keyClick(menu, Qt::Key_Escape);
      // Escape on the menu goes back to the bar; a second one leaves it.
      if (window->menuBar()->hasFocus() || menu->isVisible()) QTest::keyClick(focused() ? focused() : window, Qt::Key_Escape);
      ROAD_STEP(eventually([&] { return !menu->isVisible() && focused() == create.data(); }, 5)) << describeFocus().toStdString();
      QTest::qWait(300);
      EXPECT_EQ(heardAfterTheMenu(log), test::spokenFocus().toStdString()) << "the button, once";
      continue;
    }
    for (int i = 0; i < 8 && menu->activeAction() != newProject; ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::qWait(20);
    }
    ROAD_STEP(menu->activeAction() == newProject && newProject->isEnabled());
    QTest::keyClick(menu, Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      return !menu->isVisible() && dynamic_cast<CreateProjectViewController*>(center()) && focused() &&
             center()->view()->isAncestorOf(focused());
    }, 10)) << "the form has the keyboard: " << describeFocus().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(heardAfterTheMenu(log), test::spokenFocus().toStdString()) << "the form's first field alone";
    focusIsNamed("New Project");
    shot("new-project-from-the-file-menu-over-home");
  }
}

// Import Files from the File menu over the key list, by keys: a file browsed, Import, the results
// closed, then Escape: the key list's screen shows again with the keyboard on its control (the
// search field the command was chosen from), heard once, and Tab goes on from there.
TEST_F(KeyboardRoad, EscapeAfterAnImportFromTheFileMenuGivesTheKeyboardBackToTheKeyList) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  auto* menu = window->findChild<QMenu*>("fileMenu");
  auto* command = window->findChild<QAction*>("importAction");
  QLineEdit* search = keyList->searchBar ? keyList->searchBar->field() : nullptr;
  ROAD_STEP(menu && command && search);
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed)) << passed.join(", ").toStdString();
  press(Qt::Key_F, Qt::AltModifier);
  ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt+F opens the File menu";
  for (int i = 0; i < 8 && menu->activeAction() != command; ++i) {
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::qWait(20);
  }
  ROAD_STEP(menu->activeAction() == command && command->isEnabled());
  QTest::keyClick(menu, Qt::Key_Return);
  ImportViewController* import = nullptr;
  ROAD_STEP(eventually([&] {
    import = dynamic_cast<ImportViewController*>(center());
    return import && import->view()->isVisible() && import->dropCell && focused() && import->view()->isAncestorOf(focused());
  })) << describeFocus().toStdString();
  const fs::path po = dir / "messages.po";
  std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"tape_rewound\"\nmsgstr \"Das Band\"\n";
  import->documentPicker = [po](QWidget*) { return std::vector<std::string>{po.string()}; };
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == import->dropCell->browseFilesButton.data(); }, &passed))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() == import->macStyleBottomBar->primaryButton.data(); }))
      << "Import takes the focus once the file is read: " << describeFocus().toStdString();
  press(Qt::Key_Return);
  ImportResultsViewController* results = nullptr;
  ROAD_STEP(eventually([&] {
    auto* nav = dynamic_cast<platform::ui::NavigationController*>(import->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results && results->view()->isVisible();
  }, 30)) << describeScreen();
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_close"))), &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return import->presentedViewController() == nullptr && focused() && focused()->isVisible(); }))
      << "the results closed, the import screen has the keyboard: " << describeFocus().toStdString();
  test::AccessibleEventLog log;
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return center() != import && keyList->isVisible(); })) << describeScreen();
  ROAD_STEP(eventually([&] { return focused() && focused()->isVisible() && focused()->window() == window; }, 5))
      << "the keyboard is on a shown control: " << describeFocus().toStdString();
  QTest::qWait(300);
  focusIsNamed("after the import");
  EXPECT_EQ(focused(), search) << "back on the search field the command was chosen from: " << describeFocus().toStdString();
  QStringList heard;
  for (const auto& e : log.focusEvents())
    if (e.window == window) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "heard once, as it stands";
  shot("key-list-after-an-import");
  QWidget* before = focused();
  press(Qt::Key_Tab);
  EXPECT_TRUE(focused() && focused() != before && focused()->isVisible()) << describeFocus().toStdString();
}

// The Git integrations by keys in the real window: the list frames its create card, Return opens
// the wizard on its first step's provider choice, told alone; My profile from the side menu over
// the wizard closes by Escape back on My profile, told once (not on the wizard's page).
TEST_F(KeyboardRoad, TheGitWizardOpensOnItsFirstControlAndASheetOverItGivesTheFocusBack) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Git integrations"));
  IntegrationsViewController* integrations = nullptr;
  ROAD_STEP(eventually([&] {
    integrations = dynamic_cast<IntegrationsViewController*>(center());
    return integrations && focused() == integrations->mainCollectionView.data();
  })) << describeFocus().toStdString();
  ROAD_STEP(eventually([&] { return test::spokenFocus().startsWith(QStringLiteral("%1 Create a new git integration").arg(int(QAccessible::ListItem))); }))
      << "the list frames its only row, the create card: " << test::spokenFocus().toStdString();
  told = std::make_unique<test::AccessibleEventLog>();
  changingScreen();
  press(Qt::Key_Return);
  CreateGitIntegrationViewController* wizard = nullptr;
  ROAD_STEP(eventually([&] {
    wizard = dynamic_cast<CreateGitIntegrationViewController*>(center());
    return wizard && wizard->step0View && focused() == wizard->step0View->companyTypeSegment->segmentButton(0);
  })) << describeFocus().toStdString();
  landedOn("git-wizard", wizard->view());
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "the wizard opened telling more or less than its first control";
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 GitHub").arg(int(QAccessible::CheckBox)));
  shot("git-wizard-opened-by-keys");

  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("my_profile"))), &passed, 40))
      << passed.join(", ").toStdString();
  QPointer<QWidget> opener = focused();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 2 && focused() && focused()->window() != window; }))
      << "My profile opens over the wizard: " << describeFocus().toStdString();
  test::AccessibleEventLog log;
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1 && focused() == opener.data(); }))
      << "closed, the focus is back on My profile: " << describeFocus().toStdString();
  QTest::qWait(300);
  QStringList heard;
  for (const auto& e : log.focusEvents()) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "one focus, on its opener";

  // A password typed on My profile: Escape asks first (heard in the question); Escape on the
  // question keeps the sheet and the password; "Do not save" closes it, back on My profile.
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 2 && focused() && focused()->window() != window; }))
      << describeFocus().toStdString();
  QWidget* sheet = focused()->window();
  auto* segments = sheet->findChild<QTabBar*>("profileSegment");
  auto* password = sheet->findChild<QLineEdit*>("currentPasswordTextField");
  ROAD_STEP(segments && password);
  // Right on the segments to the password's (a segment shown may take the keyboard to its field).
  for (int i = 0; i < 4 && segments->currentIndex() != segments->count() - 1; ++i) {
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == segments; }, &passed, 20, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Right);
  }
  ROAD_STEP(segments->currentIndex() == segments->count() - 1);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == password; }, &passed, 20)) << passed.join(", ").toStdString();
  type("compiler at sea 1952");
  const auto question = [&] {
    for (QWidget* w : e2e::windowsOf(window))
      if (w != window && w != sheet && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  log.clear();
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return question() && focused() && focused()->window() == question(); }))
      << "Escape over a typed password asks first: " << describeFocus().toStdString();
  ROAD_STEP(log.lastFocus() && log.lastFocus()->role == QAccessible::Button) << log.lastFocusSpoken().toStdString();
  shot("profile-escape-asks");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !question() && focused() == password; })) << describeFocus().toStdString();
  EXPECT_EQ(password->text(), QStringLiteral("compiler at sea 1952")) << "kept";
  EXPECT_TRUE(sheet->isVisible());
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return question() && focused() && focused()->window() == question(); }));
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("do_not_save"))), &passed, 6))
      << passed.join(", ").toStdString();
  log.clear();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::windowsOf(window).size() == 1 && focused() == opener.data(); }))
      << "closed, back on My profile: " << describeFocus().toStdString();
  QTest::qWait(300);
  heard.clear();
  for (const auto& e : log.focusEvents())
    if (e.window == window) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  EXPECT_EQ(heard.join(", ").toStdString(), test::spokenFocus().toStdString()) << "one focus, on its opener";
}

// The order wizard by keys, page by page to the quote (which this backend cannot give) and back:
// each page change is heard as the new page's first control alone, and Tab and Backtab walk on
// from there. The scope page's Next, pressed by Return, left the keyboard on itself, hidden.
TEST_F(KeyboardRoad, TheOrderWizardsPagesTakeTheKeyboardForwardAndBackEachHeardByItsFirstControl) {
  ProjectActionViewController* actions = nullptr;
  ManageKeysViewController* keyList = nullptr;
  ASSERT_NO_FATAL_FAILURE(toAKeyListWithAKey(actions, keyList));
  QStringList passed;
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Escape);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Order translations"));
  auto* orders = centerIs<ManageOrdersViewController>();
  ROAD_STEP(orders);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == orders->mainCollectionView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(orders->mainCollectionView, [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; }));
  auto opening = std::make_unique<test::AccessibleEventLog>();
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateOrderViewController>();
  ROAD_STEP(wizard);
  ROAD_STEP(eventually([&] { return wizard->pageNextButton->isVisible() && wizard->pageNextButton->isEnabled(); }))
      << "the key is in the scope";
  {
    // The scope's count is heard with its number (or that it is counted), never as a bare title.
    const QString title = QString::fromStdString(platform::strings::localizedFormat("selected_number_of_keys_for_task", {std::string()})).trimmed();
    QStringList bare;
    const auto told = [](const test::AccessibleEventLog::Told& e) {
      return QStringLiteral("%1 %2 \"%3\" (%4)")
          .arg(int(e.type))
          .arg(int(e.role))
          .arg(e.name, e.alive ? e.alive->metaObject()->className() : "gone");
    };
    for (const auto& e : opening->focusEvents())
      if (e.name.trimmed() == title) bare << told(e);
    for (const auto& e : opening->others(QAccessible::NameChanged))
      if (e.name.trimmed() == title) bare << told(e);
    EXPECT_EQ(bare.join(", ").toStdString(), "") << "heard without its count";
    opening.reset();
  }
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->pageNextButton.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  shot("order-wizard-scope");
  {
    // The scope page's list is heard as the step it makes.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(wizard->manageFiltersVC->mainCollectionView.data());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), localized("select_scope"));
  }
  told = std::make_unique<test::AccessibleEventLog>();

  // Each page: heard by its first control alone, Tab and Backtab move from it, the bar's button acts by Return.
  // Each step builds its page anew and the window hears of it later, so the page is read while waiting.
  const auto onPage = [&](const std::string& name, const auto& pageNow) {
    std::shared_ptr<BaseViewController> page;
    ROAD_STEP(eventually([&] {
      page = pageNow();
      return page && wizard->shownPage == page && page->view()->isVisible();
    })) << name;
    landedOn(name, page->view());
    QWidget* first = focused();
    ROAD_STEP(first && first->isVisible() && page->view()->isAncestorOf(first)) << name << ": " << describeFocus().toStdString();
    focusIsNamed(name.c_str());
    EXPECT_FALSE(wizard->pageNextButton->isVisible() && wizard->shownPage != wizard->manageFiltersVC) << name;
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused() && focused() != first && focused()->isVisible()) << name << ": Tab moved nothing";
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), first) << name << ": Backtab";
    shot(name);
  };
  const auto barButton = [&](const std::shared_ptr<BaseViewController>& page, bool next) {
    QPushButton* b = next ? page->macStyleBottomBar->primaryButton : page->macStyleBottomBar->cancelButton;
    ROAD_STEP(eventually([&] { return b->isEnabled(); })) << describeScreen();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == b; }, &passed, 30)) << passed.join(", ").toStdString();
    changingScreen();
    press(Qt::Key_Return);
  };

  changingScreen();
  press(Qt::Key_Return);
  ASSERT_NO_FATAL_FAILURE(onPage("order-languages", [&] { return wizard->projectLangsVC; }));
  {
    // Tab walks the languages page as it reads: All and None above the list, then the list.
    SegmentedControl* allOrNone = wizard->projectLangsVC->allOrNoneButton->segmentedControl;
    QWidget* list = wizard->projectLangsVC->mainCollectionView;
    const QString all = capitalized(QString::fromStdString(localized("common_all")));
    const QString none = capitalized(QString::fromStdString(localized("common_none")));
    EXPECT_EQ(focused(), allOrNone->segmentButton(0)) << describeFocus().toStdString();
    EXPECT_TRUE(test::spokenFocus().endsWith(QStringLiteral(" ") + all)) << test::spokenFocus().toStdString();
    told->clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), allOrNone->segmentButton(1)) << describeFocus().toStdString();
    EXPECT_TRUE(told->lastFocusSpoken().endsWith(QStringLiteral(" ") + none)) << told->lastFocusSpoken().toStdString();
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused() == list || list->isAncestorOf(focused())) << describeFocus().toStdString();
    ASSERT_TRUE(told->lastFocus());
    EXPECT_TRUE(told->lastFocus()->object == list || list->isAncestorOf(qobject_cast<QWidget*>(told->lastFocus()->object)))
        << told->lastFocusSpoken().toStdString();
    focusIsNamed("Tab from None");
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), allOrNone->segmentButton(1)) << describeFocus().toStdString();
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), allOrNone->segmentButton(0)) << describeFocus().toStdString();
    told->clear();
  }
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->projectLangsVC, true));
  ASSERT_NO_FATAL_FAILURE(onPage("order-options", [&] { return wizard->orderAddonsVC; }));
  EXPECT_TRUE(test::spokenFocus().startsWith(QStringLiteral("%1 %2").arg(int(QAccessible::CheckBox)).arg(
      QString::fromStdString(localized("order_addon_pro_level")))))
      << test::spokenFocus().toStdString();
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->orderAddonsVC, true));
  // The quote: this backend has no keys of the service, and says so; OK gives the page the keyboard.
  ROAD_STEP(eventually([&] { return wizard->getQuoteVC && focused() && focused()->window() != window; }, 10))
      << describeScreen();
  shot("order-quote-error");
  ROAD_STEP(buttonShowing(QString::fromStdString(localized("common_ok")))(focused())) << describeFocus().toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() && focused()->isVisible() && wizard->getQuoteVC->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  focusIsNamed("the quote's error");
  told->clear();
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->getQuoteVC, false));
  ASSERT_NO_FATAL_FAILURE(onPage("order-options-again", [&] { return wizard->orderAddonsVC; }));
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->orderAddonsVC, false));
  ASSERT_NO_FATAL_FAILURE(onPage("order-languages-again", [&] { return wizard->projectLangsVC; }));
  ASSERT_NO_FATAL_FAILURE(barButton(wizard->projectLangsVC, false));
  ROAD_STEP(eventually([&] { return wizard->shownPage == wizard->manageFiltersVC && wizard->pageNextButton->isVisible(); }));
  landedOn("order-scope-again", wizard->manageFiltersVC->view());
  EXPECT_TRUE(focused() && wizard->manageFiltersVC->view()->isAncestorOf(focused())) << describeFocus().toStdString();
  shot("order-wizard-scope-again");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "page changes that told more or less than one named control";
}

// The API keys by keys: the list tells its current row as it opens, its header is no stop; a new
// key's scope rows are check boxes heard ticked or not; a key's Inspect is named by the key, and
// opens an inspection that takes the keyboard and whose scope rows Tab reaches, heard checked.
TEST_F(KeyboardRoad, TheApiKeysListFormAndInspectionAreHeardByKeys) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  told = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "API keys"));
  auto* keys = centerIs<ManageApiKeysViewController>();
  ROAD_STEP(keys);
  platform::ui::CollectionView* list = keys->mainCollectionView;
  landedOn("api-keys", keys->view());
  ROAD_STEP(eventually([&] { return list->hasFocus() && list->currentCell(); })) << describeFocus().toStdString();
  EXPECT_EQ(test::spokenFocus(), toldAs(list->currentCell())) << "the list tells its current row as it opens";
  ROAD_STEP(qobject_cast<CreateNewCCell*>(list->currentCell())) << "no key yet: the create card";
  shot("api-keys-empty");

  // A new key: the name typed, the scope rows ticked by Space and heard so, Save.
  changingScreen();
  press(Qt::Key_Return);
  std::shared_ptr<CreateApiKeyViewController> form;
  ROAD_STEP(eventually([&] { return (form = keys->inspectorVC.lock()) && form->view()->isVisible(); })) << describeScreen();
  landedOn("api-key-form", form->view());
  ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && form->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  type("ci-build");
  const QString importKeys = QString::fromStdString(name(ApiAccessScope::importKeys));
  const auto onScope = [&](QWidget* w) {
    auto* card = qobject_cast<OptionWCheckmarkCell*>(w->parentWidget());
    return card && w == card->cardBackground.data() && e2e::plainText(card->optionLabel) == importKeys;
  };
  ROAD_STEP(tabUntil(onScope, &passed, 10)) << passed.join(", ").toStdString();
  const auto heard = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::CheckBox)).arg(importKeys));
  EXPECT_TRUE(heard(focused())->state().checkable);
  EXPECT_FALSE(heard(focused())->state().checked);
  press(Qt::Key_Space);
  EXPECT_TRUE(heard(focused())->state().checked) << "ticked by Space, heard checked";
  shot("api-key-form-import-ticked");
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  // The key, once: its window's button by Return.
  ROAD_STEP(eventually([&] { return focused() && focused()->window() != window; }, 10)) << describeScreen();
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_i_saved_the_key"))), &passed, 6))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  window->activateWindow();
  ROAD_STEP(QTest::qWaitForWindowActive(window));
  ROAD_STEP(eventually([&] { return focused() && focused()->window() == window; }));

  // The list: the header is never current; Inspect names its key.
  ApiKeyCell* row = nullptr;
  ROAD_STEP(eventually([&] {
    if (dynamic_cast<ManageApiKeysViewController*>(center()) != keys) return false;
    row = list->numberOfSections() > 1 && list->numberOfItems(1) == 1 ? qobject_cast<ApiKeyCell*>(list->cellForItem({1, 0})) : nullptr;
    return row && row->inspectButton->isVisible();
  })) << describeScreen();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == list; }, &passed, 30)) << passed.join(", ").toStdString();
  for (int i = 0; i < 4; ++i) {
    press(Qt::Key_Up);
    EXPECT_FALSE(qobject_cast<ApiKeyHeaderCell*>(list->currentCell())) << "the header is framed";
  }
  EXPECT_EQ(list->currentCell(), row);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == row->inspectButton.data(); }, &passed, 10)) << passed.join(", ").toStdString();
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2 ci-build").arg(int(QAccessible::Button)).arg(
      QString::fromStdString(localized("common_inspect"))));
  EXPECT_EQ(heard(row->deleteButton)->text(QAccessible::Name).toStdString(), localized("title_revoke") + " ci-build");
  shot("api-keys-inspect-focused");
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] {
    return (form = keys->inspectorVC.lock()) && form->view()->isVisible() &&
           form->createApiKeyAdapter->transactionMode() == TransactionMode::update;
  })) << describeScreen();
  landedOn("api-key-inspection", form->view());
  ROAD_STEP(focused() && form->view()->isAncestorOf(focused())) << describeFocus().toStdString();
  ROAD_STEP(tabUntil(onScope, &passed, 10)) << passed.join(", ").toStdString();
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::CheckBox)).arg(importKeys));
  EXPECT_TRUE(heard(focused())->state().checked) << "the key's scope is heard checked";
  press(Qt::Key_Space);
  EXPECT_TRUE(heard(focused())->state().checked) << "an inspection changes nothing";
  shot("api-key-inspection");
  EXPECT_EQ(toldWrong.join("\n").toStdString(), "") << "screen changes that told more or less than one named control";
}

// A wizard whose first step has the window toolbar's Go back, and the list that opens it.
struct GoBackWizard {
  const char* name;
  QString (*action)();  // on the project's actions, to the list
  bool (*isList)(platform::ui::ViewController*);
  // By keys from the list onto its "Create a new ..." card.
  bool (*toTheCreateCard)(platform::ui::ViewController* list, QStringList& passed);
  bool (*firstStepShown)(platform::ui::ViewController*);
  int backtabs;
  bool toldAsGoBack;
  const char* shot;
};

class KeyboardRoadGoBack : public KeyboardRoad, public ::testing::WithParamInterface<GoBackWizard> {};

// The window toolbar's Go back on a wizard's first step: Space, as Return, leaves the wizard for
// the list that opened it.
TEST_P(KeyboardRoadGoBack, TheWindowsGoBackOnTheWizardsFirstStepActsBySpaceAndReturn) {
  const GoBackWizard& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, c.action()));
  platform::ui::ViewController* list = nullptr;
  ROAD_STEP(eventually([&] { return c.isList(list = center()); }));
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
    ROAD_STEP(c.toTheCreateCard(list, passed)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return c.firstStepShown(center()); }));
    ROAD_STEP(tabUntil(windowsGoBack(), &passed, c.backtabs, true)) << passed.join(", ").toStdString();
    if (c.toldAsGoBack) {
      EXPECT_EQ(test::spokenFocus(),
                QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(QString::fromStdString(localized("go_back"))));
    }
    if (key == Qt::Key_Space && c.shot) shot(c.shot);
    press(key);
    ROAD_STEP(eventually([&] { return center() == list; })) << describeScreen();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wizards, KeyboardRoadGoBack,
    ::testing::Values(
        GoBackWizard{"Export", [] { return QStringLiteral("Manage exports"); },
                     [](platform::ui::ViewController* c) { return dynamic_cast<ExportTemplatesViewController*>(c) != nullptr; },
                     [](platform::ui::ViewController* list, QStringList& passed) {
                       auto* templates = static_cast<ExportTemplatesViewController*>(list);
                       return eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }) &&
                              tabUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, &passed);
                     },
                     [](platform::ui::ViewController* c) {
                       auto* wizard = dynamic_cast<CreateTemplateViewController*>(c);
                       return wizard && wizard->shownStep == WizardStep::chooseFileFormat && wizard->views.stepPage;
                     },
                     30, false, "export-wizard-go-back-focused"},
        GoBackWizard{"Task", [] { return QString::fromStdString(localized("manage_tasks_action")); },
                     [](platform::ui::ViewController* c) { return dynamic_cast<ManageTasksViewController*>(c) != nullptr; },
                     [](platform::ui::ViewController*, QStringList& passed) { return tabUntil(inCreateCard, &passed); },
                     [](platform::ui::ViewController* c) {
                       auto* wizard = dynamic_cast<CreateTaskViewController*>(c);
                       return wizard && wizard->shownStep == WizardStep::selectScope;
                     },
                     40, true, "task-wizard-go-back-focused"},
        GoBackWizard{"Order", [] { return QStringLiteral("Order translations"); },
                     [](platform::ui::ViewController* c) { return dynamic_cast<ManageOrdersViewController*>(c) != nullptr; },
                     [](platform::ui::ViewController* list, QStringList& passed) {
                       auto* orders = static_cast<ManageOrdersViewController*>(list);
                       return tabUntil([&](QWidget* w) { return w == orders->mainCollectionView.data(); }, &passed, 20) &&
                              downUntil(orders->mainCollectionView,
                                        [](QWidget* cell) { return qobject_cast<CreateNewCCell*>(cell) != nullptr; });
                     },
                     [](platform::ui::ViewController* c) {
                       auto* wizard = dynamic_cast<CreateOrderViewController*>(c);
                       return wizard && wizard->pageNextButton->isVisible();
                     },
                     40, false, nullptr}),
    [](const ::testing::TestParamInfo<GoBackWizard>& info) { return std::string(info.param.name); });

// The notices of a day, each as a screen reader receives it: the sign-in a declined keyring
// does not keep (the program's toast), the key saved (a toast), the key list's empty results of
// a search and of a filter, the import's total and the wrong password, every one told shown
// with its alert or notification role and its text. (The export's "Permissions needed" and
// its result are told on the export road below.)
TEST_F(KeyboardRoad, EachNoticeIsToldShownWithItsRoleAndText) {
  // The day's notices, in a log of their own: a screen change clears `told`.
  told = std::make_unique<test::AccessibleEventLog>();
  test::AccessibleEventLog day;
  // The desktop's keychain, over a keyring whose unlock prompt the user declines at the sign-up.
  keychain->instead = makeDesktopKeychain(aDeclinedKeyring());
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const auto backToActions = [&] {
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  };
  struct Notice {
    const char* what;
    QAccessible::Role role;
    QString text;  // what the notice's name holds
  };
  std::vector<Notice> notices;
  const auto heard = [&](const Notice& n) {
    const QString wanted = QString::number(int(n.role)) + " ";
    for (const QString& shown : day.noticesShown())
      if (shown.startsWith(wanted) && shown.contains(n.text)) return true;
    return false;
  };

  notices.push_back({"the sign-in not remembered", QAccessible::Notification,
                     QString::fromStdString(localized("sign_in_not_remembered_title"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();

  // The key saved, and a search of the key list that finds nothing.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_loaded", "The tape is loaded"));
  notices.push_back({"the key saved", QAccessible::Notification,
                     QString::fromStdString(platform::strings::localizedFormat("key_saved_notice", {std::string("tape_loaded")}))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  ROAD_STEP(tabUntil([&](QWidget* w) { return keyList->searchBar && keyList->searchBar->isAncestorOf(w) && qobject_cast<QLineEdit*>(w); },
                     &passed, 40))
      << passed.join(", ").toStdString();
  type("no such key anywhere");
  notices.push_back({"the empty result", QAccessible::Notification,
                     QString::fromStdString(localized("text_search_results_in_zero_keys"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  shot("notice-empty-result");
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_Backspace);
  ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == 1; })) << "the search cleared";

  // A filter that matches no key: Space on the filter button opens the project's filters; Tab
  // into their cards, the arrows to "Keys in next milestone" (the project has none), Return.
  auto* filtersOpener = keyList->findChild<KeyListFilterPresenter*>();
  ROAD_STEP(filtersOpener);
  std::shared_ptr<ManageFiltersViewController> filterList;
  ASSERT_NO_FATAL_FAILURE(openBySpace<ManageFiltersViewController>(
      [&](QWidget* w) { return w == keyList->filterButton.data(); }, filterList,
      [&] { return filtersOpener->filterList(); }, 40));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filterList->mainCollectionView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  const QString nextMilestone = QString::fromStdString(localized("keys_in_next_milestone"));
  ROAD_STEP(downUntil(filterList->mainCollectionView, [&](QWidget* cell) { return showsText(cell, nextMilestone); }))
      << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !filtersOpener->filterList(); })) << "Return applies the filter";
  filterList.reset();
  notices.push_back({"the filter's empty result", QAccessible::Notification,
                     QString::fromStdString(localized("filter_results_in_zero_keys"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  shot("notice-filter-empty-result");
  {
    // Clear filter, chosen by keys from the filter button's menu, with a search typed: the list is
    // what the search finds (nothing here, not every key) and the field keeps the search.
    QLineEdit* search = keyList->searchBar ? keyList->searchBar->field() : nullptr;
    ROAD_STEP(search);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed, 40)) << passed.join(", ").toStdString();
    type("no such key anywhere");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->filterButton.data(); }, &passed, 40))
        << passed.join(", ").toStdString();
    press(Qt::Key_Space);
    QMenu* menu = nullptr;
    ROAD_STEP(eventually([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
        << "Space opens the filter's menu";
    const QString clear = QString::fromStdString(localized("clear_filter"));
    for (int i = 0; i < 6 && !(menu->activeAction() && menu->activeAction()->text() == clear); ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::qWait(20);
    }
    ROAD_STEP(menu->activeAction() && menu->activeAction()->text() == clear);
    QTest::keyClick(menu, Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !keyList->manageKeysAdapter->currentlyAppliedFilterRelay.value(); }))
        << "the filter cleared";
    QTest::qWait(300);
    EXPECT_EQ(search->text(), QStringLiteral("no such key anywhere"));
    EXPECT_EQ(keyList->currentSnapshot().keys.size(), 0u) << "the search still narrows the list";
    shot("key-list-filter-cleared-search-kept");
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == search; }, &passed, 40)) << passed.join(", ").toStdString();
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    ROAD_STEP(eventually([&] { return keyList->currentSnapshot().keys.size() == 1; })) << "the search cleared";
  }
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // The import's total.
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage imports"));
  auto* import = centerIs<ImportViewController>();
  ROAD_STEP(import);
  const fs::path po = dir / "messages.po";
  std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"tape_rewound\"\nmsgstr \"Das Band\"\n";
  import->documentPicker = [po](QWidget*) { return std::vector<std::string>{po.string()}; };
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == import->dropCell->browseFilesButton.data(); }, &passed))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return focused() == import->macStyleBottomBar->primaryButton.data(); }));
  press(Qt::Key_Return);
  QLabel* total = nullptr;
  ROAD_STEP(eventually([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* line = w->findChild<QLabel*>("importResultsTotal"); line && line->isVisible()) total = line;
    return total != nullptr;
  }, 30)) << describeScreen();
  notices.push_back({"the import's total", QAccessible::Notification, total->text().simplified()});
  ROAD_STEP(eventually([&] { return heard(notices.back()); })) << day.noticesShown().join(" | ").toStdString();
  shot("notice-import-total");
  ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("title_close"))), &passed, 20))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return import->presentedViewController() == nullptr; }));

  // The wrong password, after signing out from Home.
  // The bar's Go back (a push button, which Return presses).
  const auto barsGoBack = [goBack = buttonShowing(QString::fromStdString(localized("go_back")))](QWidget* w) {
    return qobject_cast<QPushButton*>(w) && goBack(w);
  };
  ROAD_STEP(tabUntil(barsGoBack, &passed, 40, true)) << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  const QString goBack = QString::fromStdString(localized("go_back"));
  ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || buttonShowing(goBack)(w); }, &passed, 60, true))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(center()) == home; }));
  SignInViewController* signIn = nullptr;
  ASSERT_NO_FATAL_FAILURE(signOutAndTypeASignIn("not the password", signIn));
  press(Qt::Key_Return);
  notices.push_back({"the wrong password", QAccessible::AlertMessage,
                     QString::fromStdString(localized("identity_error_wrongPassword"))});
  ROAD_STEP(eventually([&] { return heard(notices.back()); }, 20)) << day.noticesShown().join(" | ").toStdString();
  shot("notice-wrong-password");
  // The keyboard stays where the user acts again: the password, heard.
  EXPECT_EQ(focused(), signIn->passwordTextField.data()) << describeFocus().toStdString();
  EXPECT_EQ(told->lastFocusSpoken(), test::spokenFocus());

  // Each told once it showed, in the order the day met them.
  QStringList missing;
  for (const Notice& n : notices)
    if (!heard(n)) missing << QString::fromLatin1(n.what);
  EXPECT_EQ(missing.join(", ").toStdString(), "") << day.noticesShown().join(" | ").toStdString();
}

// No keyring service on the session bus at all: nothing answers, so nothing may be asked.
platform::prefs::KeychainImpl::Service noKeyringAtAll() {
  using platform::prefs::Keychain;
  platform::prefs::KeychainImpl::Service none;
  none.reachable = [](std::string* why) {
    *why = "The name org.freedesktop.secrets was not provided by any .service files";
    return false;
  };
  none.store = [](const std::string&, const std::string&, const std::string&, std::string*) {
    ADD_FAILURE() << "a store reached a service that is not there";
    return false;
  };
  none.read = [](const std::string&, std::string*) {
    ADD_FAILURE() << "a read reached a service that is not there";
    return Keychain::ReadResult{Keychain::Status::failed, {}};
  };
  none.remove = [](const std::string&, std::string*) {
    ADD_FAILURE() << "a remove reached a service that is not there";
    return Keychain::Status::failed;
  };
  return none;
}

// A sign-in the desktop's keychain does not keep, each way it cannot: a keyring whose prompt the
// user declines, and no keyring service at all.
struct UnkeptSignIn {
  const char* name;
  platform::prefs::KeychainImpl::Service (*service)();
};

class KeyboardRoadUnkeptSignIn : public KeyboardRoad, public ::testing::WithParamInterface<UnkeptSignIn> {};

// From the sign-up to the new organisation's Home, the toast that the sign-in will not be
// remembered is told shown once, with a notification role and its text, though every token of
// the sign-up was kept for this run only.
TEST_P(KeyboardRoadUnkeptSignIn, IsToldOnceAsANotification) {
  test::AccessibleEventLog day;
  keychain->instead = makeDesktopKeychain(GetParam().service());
  ASSERT_NO_FATAL_FAILURE(toTheNewOrganisationsHome());
  const QString notice = QStringLiteral("%1 %2").arg(int(QAccessible::Notification))
                             .arg(QString::fromStdString(localized("sign_in_not_remembered_title")));
  const auto timesTold = [&] {
    int times = 0;
    for (const QString& shown : day.noticesShown()) times += shown.startsWith(notice);
    return times;
  };
  ROAD_STEP(eventually([&] { return timesTold() > 0; }, 20)) << day.noticesShown().join(" | ").toStdString();
  shot(std::string("sign-in-not-remembered-") + GetParam().name);
  EXPECT_FALSE(keychain->isPersistent());
  QTest::qWait(500);
  EXPECT_EQ(timesTold(), 1) << day.noticesShown().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keyrings, KeyboardRoadUnkeptSignIn,
                         ::testing::Values(UnkeptSignIn{"Declined", aDeclinedKeyring},
                                           UnkeptSignIn{"NoKeyringAtAll", noKeyringAtAll}),
                         [](const ::testing::TestParamInfo<UnkeptSignIn>& info) { return std::string(info.param.name); });

// An export kind the wizard offers: its format and where its files go.
struct ExportKind {
  const char* name;
  SupportedExportFile format;
  ExportFileDelivery delivery;
};

class KeyboardRoadExport : public KeyboardRoad, public ::testing::WithParamInterface<ExportKind> {
 protected:
  // The notices told on the way, in a log of their own: a screen change clears `told`.
  std::unique_ptr<test::AccessibleEventLog> notices;
  // The result of a run shown on `run`: told as a notice, and the keyboard on its first button or on it.
  void resultHeard(ExportCompleteViewController* run, const char* what) {
    const QString success = QString::fromStdString(localized("title_success"));
    const QString issues = QString::fromStdString(localized("title_finished_with_issues"));
    ROAD_STEP(eventually([&] {
      for (const QString& n : notices->noticesShown())
        if (n.contains(success) || n.contains(issues)) return true;
      return false;
    }, 30)) << what << ": the result is told; notices: " << notices->noticesShown().join(" | ").toStdString();
    ROAD_STEP(eventually([&] {
      QWidget* f = focused();
      return f && f->isVisible() && run->view()->isAncestorOf(f) && told->lastFocusSpoken() == test::spokenFocus();
    })) << what << ": the result has the keyboard, " << describeFocus().toStdString();
    focusIsNamed(what);
  }
};

// Every export kind by keys from the wizard's first step to its Complete step, each key heard:
// the folder asked for (a zip's, or the folder a file-system template has none of) and the
// result told with the keyboard on it; a file-system template run again from its card in the
// export window without the folder dialog; then the list of exports and Home.
TEST_P(KeyboardRoadExport, EveryKeyOfAnExportToItsResultAndHomeIsHeard) {
  const ExportKind& kind = GetParam();
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  told = std::make_unique<test::AccessibleEventLog>();
  notices = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage exports"));
  auto* templates = centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  ROAD_STEP(eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(tabHeardUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, "to the new template"));
  ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "the new template"));
  auto* wizard = centerIs<CreateTemplateViewController>();
  ROAD_STEP(wizard);
  auto& v = wizard->views;
  platform::ui::CollectionView* formatList = nullptr;
  ROAD_STEP(eventually([&] {
    formatList = qobject_cast<platform::ui::CollectionView*>(focused());
    return wizard->shownStep == WizardStep::chooseFileFormat && v.stepPage && formatList && v.stepPage->isAncestorOf(formatList);
  }));
  ROAD_STEP(formatList) << describeFocus().toStdString();
  const QString format = QString::fromStdString(exportFormatName(kind.format));
  ROAD_STEP(downUntil(formatList, [&](QWidget* cell) { return showsText(cell, format); })) << format.toStdString();
  ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Space, "the format chosen"));
  const auto isNext = [&](QWidget* w) { return w == v.nextButton.data() && v.nextButton->isEnabled(); };
  // The steps, whichever the format has: the delivery chosen by arrows, the name typed, else Next.
  const QString delivery = QString::fromStdString(deliveryName(kind.delivery));
  const fs::path folder = dir / "export" / kind.name;
  fs::create_directories(folder);
  for (int steps = 0; steps < 10 && wizard->shownStep != WizardStep::wizardComplete; ++steps) {
    ROAD_STEP(eventually([&] { return v.stepPage && focused() && v.stepPage->isAncestorOf(focused()); }))
        << "the step has the keyboard: " << describeFocus().toStdString();
    if (wizard->shownStep == WizardStep::nameTemplate) {
      ROAD_STEP(focused()->objectName() == "templateName") << describeFocus().toStdString();
      type(QStringLiteral("Flow-Matic %1").arg(kind.name));
      changingScreen();
      press(Qt::Key_Return);
      break;
    }
    if (wizard->shownStep == WizardStep::fileDeliveryOptions) {
      const auto onDelivery = [&] {
        auto* b = qobject_cast<QAbstractButton*>(focused());
        return b && e2e::shownText(b) == delivery;
      };
      for (int i = 0; i < 6 && !onDelivery(); ++i) {
        ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Right, "a delivery"));
      }
      ROAD_STEP(onDelivery()) << delivery.toStdString() << ": " << describeFocus().toStdString();
      if (!qobject_cast<QAbstractButton*>(focused())->isChecked()) {
        ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Space, "the delivery"));
      }
      QTest::qWait(200);
      // The files' folder: the row's own, in place of the user's documents.
      for (const char* name : {"dynamicPath", "baseDynamicPath"}) {
        auto* field = v.stepPage->findChild<QLineEdit*>(name);
        const QString documents = QString::fromStdString(DynamicPathHelperImpl::desktopDocumentsPrefix());
        if (!field || !field->isVisible() || !field->text().startsWith(documents)) continue;
        ASSERT_NO_FATAL_FAILURE(tabHeardUntil([&](QWidget* w) { return w == field; }, name));
        const QString path = field->text().replace(0, documents.size(), QString::fromStdString(folder.string()) + "/");
        press(Qt::Key_A, Qt::ControlModifier);
        type(path);
      }
    }
    ASSERT_NO_FATAL_FAILURE(tabHeardUntil(isNext, "to Next"));
    const auto step = wizard->shownStep;
    ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "Next"));
    ROAD_STEP(eventually([&] { return wizard->shownStep != step; })) << "Next moved on";
  }

  // The Complete step.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::wizardComplete && wizard->exportCompleteScreen; }));
  ExportCompleteViewController* run = wizard->exportCompleteScreen.get();
  landedOn(std::string("export-complete-") + kind.name, run->view());
  ROAD_STEP(eventually([&] { return run->views.browseButtonMac && run->views.browseButtonMac->isVisible(); }, 30));
  if (kind.delivery == ExportFileDelivery::fileSystem) {
    // No folder of its own: "Permissions needed" told, the keyboard on Browse files.
    const QString needed = QString::fromStdString(localized("title_permissions_needed"));
    ROAD_STEP(eventually([&] { return notices->noticesShown().join("|").contains(needed); }))
        << notices->noticesShown().join(" | ").toStdString();
    EXPECT_FALSE(notices->noticesShown().join("|").contains("<b")) << "heard as words, not markup";
    ROAD_STEP(eventually([&] { return focused() == run->views.browseButtonMac.data(); })) << describeFocus().toStdString();
  } else {
    ASSERT_NO_FATAL_FAILURE(tabHeardUntil([&](QWidget* w) { return w == run->views.browseButtonMac.data(); }, "to Browse files"));
  }
  shot(std::string("export-kind-") + kind.name + "-asks");
  answerNextFolderDialogByKeyboard(QString::fromStdString(folder.string()));
  if (kind.delivery == ExportFileDelivery::zipArchive) {
    press(Qt::Key_Return);
    // The archive saved: its notice's OK has the keyboard, Return takes the notice away.
    ROAD_STEP(eventually([&] {
      auto* b = qobject_cast<QAbstractButton*>(focused());
      return b && e2e::shownText(b) == QString::fromStdString(localized("common_ok")) &&
             told->lastFocusSpoken() == test::spokenFocus();
    })) << "the saved archive's OK is heard: " << describeFocus().toStdString();
    ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "OK"));
    ROAD_STEP(fs::is_regular_file(folder / "tavrine.zip"));
  } else {
    ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "Browse files"));
    ASSERT_NO_FATAL_FAILURE(resultHeard(run, "the run after the folder dialog"));
  }
  shot(std::string("export-kind-") + kind.name + "-done");

  // The list of exports by Next (Done), then the file-system template again from its card.
  ASSERT_NO_FATAL_FAILURE(tabHeardUntil(isNext, "to Done"));
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<ExportTemplatesViewController*>(center()) == templates && templates->cards.size() == 1; }));
  landedOn(std::string("export-templates-after-") + kind.name, templates->view());
  if (kind.delivery == ExportFileDelivery::fileSystem) {
    ASSERT_NO_FATAL_FAILURE(tabHeardUntil([](QWidget* w) { return w->objectName() == "exportButton"; }, "to the card's Export"));
    press(Qt::Key_Return);
    ExportCompleteViewController* again = nullptr;
    ROAD_STEP(eventually([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible()) continue;
        for (auto* view : w->findChildren<QWidget*>()) {
          auto* c = view->property("platform.ui.controller").value<QObject*>();
          if (auto* screen = dynamic_cast<ExportCompleteViewController*>(c)) again = screen;
        }
      }
      return again != nullptr;
    }, 20)) << "the export window";
    notices->clear();
    ASSERT_NO_FATAL_FAILURE(resultHeard(again, "the run without a folder dialog"));
    shot(std::string("export-kind-") + kind.name + "-again");
    QPointer<QWidget> exportWindow = again->view()->window();
    // The window has no control past its result; it goes by its frame's close button.
    exportWindow->close();
    ROAD_STEP(eventually([&] { return !exportWindow || !exportWindow->isVisible(); })) << describeScreen();
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
  }

  // Home.
  QStringList passed;
  ROAD_STEP(tabUntil(windowsGoBack(), &passed, 40, true)) << passed.join(", ").toStdString();
  changingScreen();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  landedOn("project-actions-after-an-export", actions->view());
  ASSERT_NO_FATAL_FAILURE(homeFromProjectActions("home-after-an-export"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeyboardRoadExport,
    ::testing::Values(ExportKind{"AppleStringsZip", SupportedExportFile::appleStrings, ExportFileDelivery::zipArchive},
                      ExportKind{"StringCatalogFiles", SupportedExportFile::xcodeStringCatalog, ExportFileDelivery::fileSystem},
                      ExportKind{"JsonFiles", SupportedExportFile::json, ExportFileDelivery::fileSystem},
                      ExportKind{"CsvZip", SupportedExportFile::csv, ExportFileDelivery::zipArchive},
                      ExportKind{"PoFiles", SupportedExportFile::unrealEnginePo, ExportFileDelivery::fileSystem},
                      ExportKind{"AndroidFiles", SupportedExportFile::androidXml, ExportFileDelivery::fileSystem},
                      ExportKind{"ResourcesZip", SupportedExportFile::visualStudioResources, ExportFileDelivery::zipArchive},
                      ExportKind{"XliffFiles", SupportedExportFile::unityXliff, ExportFileDelivery::fileSystem}),
    [](const ::testing::TestParamInfo<ExportKind>& info) { return std::string(info.param.name); });


// Tab forward from a settings form's Save leaves the pane and comes back into it at its first
// control: every control of the pane is reached going forward, none only by Shift+Tab, and each
// Tab is heard as the control it reached.
TEST_F(KeyboardRoad, TabFromAFormsSaveGoesOnToEveryControlOfThePane) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const QString save = QString::fromStdString(localized("common_save"));
  for (const char* action : {"manage_statuses_action", "Tags", "title_milestones"}) {
    const QString title = std::string_view(action) == "Tags" ? QStringLiteral("Tags") : QString::fromStdString(localized(action));
    SCOPED_TRACE(title.toStdString());
    ASSERT_NO_FATAL_FAILURE(openAction(actions, title));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list->mainCollectionView, inCreateCard)) << describeScreen();
    press(Qt::Key_Return);
    std::shared_ptr<SettingsFormViewController> form;
    ROAD_STEP(eventually([&] {
      form = list->openEditor.lock();
      return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
             form->view()->isAncestorOf(focused());
    })) << describeFocus().toStdString();
    QPointer<QWidget> nameField = focused();
    type("Due");
    // The pane's controls a Tab can stop at (of a group of exclusive buttons, the chosen one).
    QSet<QWidget*> controls;
    for (QWidget* w : form->view()->findChildren<QWidget*>()) {
      if (qobject_cast<platform::ui::CollectionView*>(w)) continue;  // hands Tab on to its rows
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
          (button && button->autoExclusive() && !button->isChecked()))
        continue;
      controls.insert(w);
    }
    // Forward from the name field to Save, then on until the name field again; each Tab heard as
    // the control it reached.
    QSet<QWidget*> reached{nameField.data()};
    QStringList road;
    told = std::make_unique<test::AccessibleEventLog>();
    const auto walk = [&](const std::function<bool(QWidget*)>& until) {
      for (int i = 0; i < 60; ++i) {
        told->clear();
        heardKey(Qt::Key_Tab, "Tab in the pane");
        if (::testing::Test::HasFatalFailure()) return false;
        QWidget* f = focused();
        road << describeFocus();
        if (f && form->view()->isAncestorOf(f)) reached.insert(f);
        if (f && until(f)) return true;
      }
      return false;
    };
    ROAD_STEP(walk(buttonShowing(save))) << road.join(", ").toStdString();
    ROAD_STEP(walk([&](QWidget* w) { return w == nameField.data(); })) << road.join(", ").toStdString();
    told.reset();
    QStringList missed;
    for (QWidget* w : controls)
      if (!reached.contains(w)) missed << QString::fromUtf8(w->metaObject()->className()) + " " + w->accessibleName();
    EXPECT_TRUE(missed.isEmpty()) << "not reached going forward: " << missed.join("; ").toStdString() << "\nroad: "
                                  << road.join(", ").toStdString();
    shot(std::string("tab-from-save-") + action);
    ROAD_STEP(tabUntil(buttonShowing(save), &passed, 30)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return e2e::widgetShowing("Due", list->view()) != nullptr; }, 30)) << "Return saved it";
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  }
}

}  // namespace keyboard_road
}  // namespace tavrine
