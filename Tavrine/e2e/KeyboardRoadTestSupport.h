// The keyboard road's fixture and steps: the program's real main window at 800 x 600 driven
// by keys sent to the focused control, with what a screen reader is told logged. The roads
// are split into suites of their own, each its own ctest entry, so that they run side by side.
#pragma once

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
#include "Tavrine/modules/home/screens/HomeCards.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "Tavrine/tasks/screens/TaskAssigneeView.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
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
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/pickers/CalendarViews.h"
#include "Tavrine/pickers/adapters/DateSelectionAdapter.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/milestones/adapters/CreateMilestoneAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/api_keys/ApiKeyRecords.h"
#include "Tavrine/api_keys/screens/ApiKeyCells.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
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

inline QWidget* focused() { return QApplication::focusWidget(); }

inline QString describeFocus() {
  QWidget* f = focused();
  if (!f) return QStringLiteral("nothing");
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(f)) text = e2e::shownText(b);
  if (auto* l = qobject_cast<QLineEdit*>(f)) text = l->placeholderText();
  return QStringLiteral("%1 \"%2\" (%3)").arg(f->metaObject()->className(), text, f->objectName());
}

// What a screen reader says the focus is on: a role and a name, never an unnamed object.
inline void focusIsNamed(const char* after) {
  const QString spoken = test::spokenFocus();
  const int space = spoken.indexOf(' ');
  EXPECT_FALSE(spoken.isEmpty() || space < 0 || spoken.mid(space + 1).trimmed().isEmpty())
      << "after " << after << " the focus is on \"" << spoken.toStdString() << "\": " << describeFocus().toStdString();
}

// What the program queued before a key (a list telling its framed row, a layout) runs first, as it
// does for a key that comes through the window system's queue: QTest hands its keys straight to
// the control. On a busy machine that work may still wait when the key is sent, and would then
// be told after the key, of a screen the key has already left.
inline void queuedWorkFirst() { QCoreApplication::processEvents(); }

// A key to the focused control.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  queuedWorkFirst();
  QWidget* f = focused();
  ASSERT_TRUE(f) << "no control has the focus\n" << describeScreen();
  QTest::keyClick(f, key, modifiers);
  QTest::qWait(20);
}

inline void type(const QString& text) {
  queuedWorkFirst();
  QWidget* f = focused();
  ASSERT_TRUE(f) << "no control has the focus to type \"" << text.toStdString() << "\" into\n" << describeScreen();
  QTest::keyClicks(f, text);
  QTest::qWait(20);
}

// Tab (Backtab) until `reached` holds for the focused control, at most `limit` keys;
// the controls passed go to `passed`.
inline bool tabUntil(const std::function<bool(QWidget*)>& reached, QStringList* passed = nullptr, int limit = 60,
              bool back = false) {
  if (passed) passed->clear();
  // The screen that just came gives the focus to one of its controls a moment after it shows.
  eventually([] { return focused() != nullptr; }, 3);
  for (int i = 0; i <= limit; ++i) {
    if (QWidget* f = focused(); f && reached(f)) return true;
    if (i == limit || !focused()) break;
    if (passed) *passed << describeFocus();
    queuedWorkFirst();
    QTest::keyClick(focused(), back ? Qt::Key_Backtab : Qt::Key_Tab);
    QTest::qWait(10);
  }
  if (passed) *passed << QStringLiteral("last: ") + describeFocus();
  return focused() && reached(focused());
}

inline std::function<bool(QWidget*)> buttonShowing(const QString& text) {
  return [text](QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b && e2e::shownText(b) == text && b->isEnabled();
  };
}

// The window toolbar's button of the action named `name`.
inline std::function<bool(QWidget*)> windowToolbarButton(const QString& name) {
  return [name](QWidget* w) {
    auto* b = qobject_cast<QToolButton*>(w);
    return b && qobject_cast<QToolBar*>(b->parentWidget()) && b->defaultAction() && b->defaultAction()->text() == name;
  };
}

// The window toolbar's Go back, which takes Space.
inline std::function<bool(QWidget*)> windowsGoBack() {
  return [goBack = buttonShowing(QString::fromStdString(localized("go_back")))](QWidget* w) {
    return qobject_cast<QToolButton*>(w) && goBack(w);
  };
}

// The first button of a screen's navigation bar: its "<".
inline bool barsBackButton(QWidget* w) {
  if (!qobject_cast<QToolButton*>(w)) return false;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* bar = qobject_cast<platform::ui::NavigationBar*>(p)) {
      const auto buttons = e2e::visibleWidgets<QToolButton>(bar);
      return !buttons.empty() && buttons.front() == w;
    }
  return false;
}

// The row a list's keyboard frame stands on, if any.
inline std::optional<platform::ui::IndexPath> currentRow(platform::ui::CollectionView* list) {
  auto* frame = list->viewport()->findChild<QWidget*>("currentFrame");
  if (!frame || !frame->isVisible()) return std::nullopt;
  return list->indexPathAt(frame->geometry().center());
}

// The "Create a new ..." card of a list: a control inside it, or the list itself standing on it
// where the card is one of the list's rows rather than a Tab stop of its own.
inline bool inCreateCard(QWidget* w) {
  if (auto* list = qobject_cast<platform::ui::CollectionView*>(w)) {
    const auto row = currentRow(list);
    return row && qobject_cast<CreateNewCCell*>(list->cellForItem(*row));
  }
  for (; w; w = w->parentWidget())
    if (qobject_cast<CreateNewCCell*>(w)) return true;
  return false;
}

// The mini "add" card of `type` in a form.
inline std::function<bool(QWidget*)> addCard(EntityType entity) {
  return [entity](QWidget* w) {
    for (; w; w = w->parentWidget())
      if (auto* cell = qobject_cast<MiniAddAnotherCell*>(w)) return cell->entityType == entity;
    return false;
  };
}


// Through `list` (which has the focus) by arrows until its current row is one `wanted` takes: on to
// the list's end, then back to its start, for a list whose current row was left below it. In a list
// of one column that is Down, then Up. In a grid (a list wide enough for cards side by side) Down keeps to the
// column it is in, so Right walks every card in order (Left on the way back); where Right moves
// nothing (a list, or a full-width row such as a separator) Down does. Each framed row is what a
// screen reader hears as the focus.
// What a screen reader is told of `cell`: its role and name, as the focus event names them.
inline QString toldAs(QWidget* cell) {
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(cell);
  return told ? QStringLiteral("%1 %2").arg(int(told->role())).arg(told->text(QAccessible::Name)) : QString();
}

inline bool downUntil(platform::ui::CollectionView* list, const std::function<bool(QWidget* cell)>& wanted) {
  test::AccessibleEventLog log;
  bool back = false;
  // An arrow that moves the frame tells the row it frames as the focus.
  const auto moved = [&](Qt::Key key, const std::optional<platform::ui::IndexPath>& from) {
    queuedWorkFirst();
    // Rows that arrived meanwhile framed one themselves and told it then; the next round looks at it.
    if (currentRow(list) != from) return true;
    log.clear();
    QTest::keyClick(list, key);
    QTest::qWait(20);
    const auto now = currentRow(list);
    if (now && now != from)
      if (QWidget* cell = list->cellForItem(*now)) {
        // A row laid out by the move is told once its layout has run, which a busy machine may delay.
        eventually([&] { return log.lastFocusSpoken() == toldAs(cell); }, 10);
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
inline bool downUntilSelected(platform::ui::CollectionView* list, const std::function<bool(QWidget* cell)>& wanted) {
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
inline void downToldInTicks(platform::ui::CollectionView* list) {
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

inline bool showsText(QWidget* cell, const QString& text) {
  for (auto* label : cell->findChildren<QLabel*>())
    if (label->isVisibleTo(cell) && e2e::plainText(label) == text) return true;
  return false;
}

// The next folder dialog answered by keyboard: the folder typed into its
// name field (which has the focus), Tab on to its Choose button, Return.
inline void answerNextFolderDialogByKeyboard(const QString& folder) {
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
inline platform::prefs::KeychainImpl::Service aDeclinedKeyring() {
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

  // From the first start to the first project's Members step, by keyboard: Home as above, the project
  // named, its base language and two more picked in the pickers, Next.
  void toTheFirstProjectsMembers() {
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

    ROAD_STEP(eventually([&] { return dynamic_cast<ManageMembersViewController*>(center()) != nullptr; }, 30))
        << describeScreen();
    landedOn("members", center()->view());
  }

  // From the first start to the first project's actions, by keyboard: its Members step as above, left
  // by Done, its card on Home.
  void toTheFirstProjectsActions() {
    ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsMembers());
    QStringList passed;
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

  // A command of the menu bar by keys (Alt and the menu's letter, Down to the command, Return) or by
  // mouse (a click on the middle of the menu's title, one on the middle of the command).
  void runMenuCommand(const char* menuName, char letter, const char* actionName, bool byMouse) {
    auto* bar = window->findChild<QMenuBar*>();
    auto* menu = window->findChild<QMenu*>(menuName);
    auto* action = window->findChild<QAction*>(actionName);
    ROAD_STEP(bar && menu && action) << menuName << " " << actionName;
    if (byMouse) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
      ROAD_STEP(eventually([&] { return menu->isVisible(); }, 5)) << "a click opens " << menuName;
      ROAD_STEP(action->isEnabled()) << actionName;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    } else {
      press(Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
      ROAD_STEP(eventually([&] { return menu->isVisible() && menu->activeAction(); }, 5)) << "Alt opens " << menuName;
      for (int i = 0; i < 10 && menu->activeAction() != action; ++i) {
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::qWait(20);
      }
      ROAD_STEP(menu->activeAction() == action && action->isEnabled()) << actionName;
      QTest::keyClick(menu, Qt::Key_Return);
    }
    ROAD_STEP(eventually([&] { return !menu->isVisible(); }, 5)) << menuName << " closes";
  }

  // A settings list in the centre (statuses, tags): Tab into it, Down to its create card, Return: the
  // new record's form, its name field with the keyboard.
  void openNewSettingsForm(std::shared_ptr<SettingsFormViewController>& form) {
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] {
      list = dynamic_cast<SettingsListViewController*>(center());
      return list && list->mainCollectionView && list->view()->isVisible();
    })) << describeScreen();
    QStringList passed;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed, 30))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list->mainCollectionView, inCreateCard)) << describeScreen();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      form = list->openEditor.lock();
      auto* field = qobject_cast<QLineEdit*>(focused());
      return form && form->view()->isVisible() && field && !field->isReadOnly() && form->view()->isAncestorOf(field);
    }, 20)) << describeFocus().toStdString();
  }

  // The question a screen's Escape asks: it has the keyboard, in a window over this one.
  QPointer<QWidget> questionAsked(const std::string& after) {
    QPointer<QWidget> question;
    [&] {
      ROAD_STEP(eventually([&] {
        question = focused() && focused()->window() != window && focused()->window()->isVisible() ? focused()->window()
                                                                                                    : nullptr;
        return question && e2e::widgetShowing(QString::fromStdString(localized("do_not_save")), question);
      })) << after << " asks first: " << describeFocus().toStdString();
    }();
    return question;
  }

  // From the first start to the order wizard's scope, by keys from the project's orders, its Next
  // ready; what was told from the Return that opened it goes to `opening`.
  void toTheOrderWizardsScope(ProjectActionViewController*& actions, CreateOrderViewController*& wizard,
                              std::unique_ptr<test::AccessibleEventLog>& opening) {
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
    opening = std::make_unique<test::AccessibleEventLog>();
    press(Qt::Key_Return);
    wizard = centerIs<CreateOrderViewController>();
    ROAD_STEP(wizard);
    ROAD_STEP(eventually([&] { return wizard->pageNextButton->isVisible() && wizard->pageNextButton->isEnabled(); }))
        << "the key is in the scope";
  }

  // The git integration wizard in the centre, once the keyboard is on its first control (GitHub).
  CreateGitIntegrationViewController* gitWizardShown() {
    CreateGitIntegrationViewController* wizard = nullptr;
    eventually([&] {
      wizard = dynamic_cast<CreateGitIntegrationViewController*>(center());
      return wizard && wizard->step0View && focused() == wizard->step0View->companyTypeSegment->segmentButton(0);
    });
    return wizard && wizard->step0View && focused() == wizard->step0View->companyTypeSegment->segmentButton(0) ? wizard : nullptr;
  }

  // Escape over the new-member pane with a role chosen: the question it asks has the keyboard.
  void escapeAsks(QPointer<QWidget>& question) {
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] {
      question = focused() && focused()->window() != window ? focused()->window() : nullptr;
      return question != nullptr;
    })) << "Escape over a chosen role asks: " << describeFocus().toStdString();
  }

  // `answer` given to a question over the window, `gone` awaited, and the window active again. With
  // `late`, as a window manager may have it: the keyboard is in another program's window as the
  // answer is taken, and comes back only once the question and the screen it closed have gone.
  void answerAndComeBack(bool late, const std::function<void()>& answer, const std::function<bool()>& gone) {
    std::unique_ptr<QWidget> elsewhere;
    if (late) {
      elsewhere = std::make_unique<QWidget>();
      elsewhere->setWindowTitle(QStringLiteral("Another program"));
      elsewhere->resize(200, 100);
      elsewhere->show();
      elsewhere->activateWindow();
      ROAD_STEP(QTest::qWaitForWindowActive(elsewhere.get()));
    }
    answer();
    ROAD_STEP(eventually(gone)) << describeFocus().toStdString();
    if (late) {
      // What the answer queued has run, with the window still waiting for its turn.
      queuedWorkFirst();
      ROAD_STEP(!window->isActiveWindow()) << "the window came back before the pane had gone";
    }
    // Offscreen, nothing else gives the activation back.
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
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
  void leaveTheNewMemberPaneUnsaved(const QString& role, bool late) {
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
    QPointer<QWidget> doNotSave = focused();
    ASSERT_NO_FATAL_FAILURE(answerAndComeBack(
        late, [&] { QTest::keyClick(doNotSave.data(), Qt::Key_Return); },
        [&] { return (!question || !question->isVisible()) && (!form || !form->isVisible()); }));
    ROAD_STEP(eventually([&] { return test::spokenFocus() == card; })) << "back on the card: " << test::spokenFocus().toStdString();
    heardOnceOn(log, list, card);
    shot("new-member-left-back-on-its-card");
  }

  // A click on the middle of the members' "Create a new member" (`card`: as it is told), one on the
  // middle of the `role` row of the pane it opens (`form`).
  void openTheNewMemberPaneByMouse(ManageMembersViewController* members, const QString& role, QString& card,
                                   QPointer<QWidget>& form, QPointer<RadioButtonTCell>& row) {
    platform::ui::CollectionView* list = members->mainCollectionView;
    QPointer<CreateNewCCell> create;
    ROAD_STEP(eventually([&] {
      for (auto* c : list->viewport()->findChildren<CreateNewCCell*>())
        if (c->isVisible() && e2e::onScreen(c)) create = c;
      return create != nullptr;
    })) << describeScreen();
    card = toldAs(create);
    e2e::click(create);
    ROAD_STEP(eventually([&] {
      form = window->findChild<QWidget*>("memberForm");
      return form && form->isVisible() && focused() && form->isAncestorOf(focused());
    })) << describeFocus().toStdString();
    shot("new-member-opened-by-mouse");
    ROAD_STEP(eventually([&] {
      for (auto* r : form->findChildren<RadioButtonTCell*>())
        if (r->isVisible() && r->optionLabel && r->optionLabel->text().contains(role) && e2e::onScreen(r)) row = r;
      return row != nullptr;
    })) << "the role " << role.toStdString();
    e2e::click(row->contentView.data());
    ROAD_STEP(eventually([&] { return row && row->isRadioButtonSelected; })) << "the click chose " << role.toStdString();
  }

  // The same by mouse with the side menu shown or hidden: a click on the middle of "Create a new
  // member", one on the middle of the `role` row, Escape, a click on "Do not save": the create card is
  // the list's current row again, the keyboard on it, heard there alone, where it went to the first
  // member card (or to the side menu's first entry).
  void leaveTheNewMemberPaneUnsavedByMouse(const QString& role, bool sideMenu, bool late) {
    ManageMembersViewController* members = nullptr;
    ASSERT_NO_FATAL_FAILURE(toTheMembers(members, sideMenu));
    platform::ui::CollectionView* list = members->mainCollectionView;
    QString card;
    QPointer<QWidget> form;
    QPointer<RadioButtonTCell> row;
    ASSERT_NO_FATAL_FAILURE(openTheNewMemberPaneByMouse(members, role, card, form, row));
    QPointer<QWidget> question;
    ASSERT_NO_FATAL_FAILURE(escapeAsks(question));
    QPointer<QPushButton> doNotSave;
    for (auto* b : question->findChildren<QPushButton*>())
      if (b->isVisible() && e2e::shownText(b) == QString::fromStdString(localized("do_not_save"))) doNotSave = b;
    ROAD_STEP(doNotSave);
    test::AccessibleEventLog log;
    ASSERT_NO_FATAL_FAILURE(answerAndComeBack(
        late, [&] { e2e::click(doNotSave.data()); },
        [&] { return (!question || !question->isVisible()) && (!form || !form->isVisible()); }));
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
    // What was queued before the key is of the screen before it.
    queuedWorkFirst();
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
    // The owner, who may, invites him to the project, and he accepts.
    platform::docdb::Map membership{{"id", "m-bob"},
                                    {"userId", "u-bob"},
                                    {"orgId", organization->id},
                                    {"projectId", project->id},
                                    {"role", std::string(toRaw(TavrineRole::developer))},
                                    {"languages", platform::docdb::Array{std::string("de")}},
                                    {"invitationStatus", std::int64_t{42}},
                                    {"isDeleted", false}};
    ASSERT_NO_FATAL_FAILURE(writeAs(*factory->firestoreReference->firestoreDb, "membership/m-bob", membership));
    membership["invitationStatus"] = std::int64_t{76};
    ASSERT_NO_FATAL_FAILURE(writeAs(*colleague->firestoreReference->firestoreDb, "membership/m-bob", membership));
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

}  // namespace keyboard_road
}  // namespace tavrine
