// The value status picker: rows and their selection headless, then offscreen
// from a value's status mark to the status stored with the key.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/adapters/StatusListAdapter.h"
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;

StatusViewModel pickerStatus(const char* id, const char* name, RgbaColor color) {
  StatusViewModel s = StatusViewModel::emptyStatus();
  s.id = id;
  s.projectId = "p1";
  s.name = name;
  s.statusColor = color;
  return s;
}
// Listed in this order throughout, so draft is row 0 and reviewed is row 1.
const StatusViewModel draft = pickerStatus("st1", "Draft", {0.9, 0.6, 0.1, 1}), reviewed = pickerStatus("st2", "Reviewed", {0.2, 0.7, 0.3, 1});

// Collects what the adapter emits on its two streams. The callbacks capture this, so a recording
// must stay where it was built. The bag is declared last and so destroyed first, ending the
// subscriptions before the vectors go.
struct PickerRecording {
  std::vector<StatusViewModel> chosen;
  std::vector<CellSelection> selections;
  rx::DisposeBag bag;
  explicit PickerRecording(StatusListAdapter& a) {
    a.statusSelectionCompleteRelay.asObservable().subscribe([this](const StatusViewModel& s) { chosen.push_back(s); }).disposed(bag);
    a.statusSelectionSubject.asObservable().subscribe([this](const CellSelection& s) { selections.push_back(s); }).disposed(bag);
  }
};

TEST(StatusListAdapterTest, TheCurrentStatusIsSelectedAndEveryChoiceIsDelivered) {
  // Neither constructor argument is needed here: the statuses are handed over directly by
  // showStatuses.
  StatusListAdapter picker(nullptr, nullptr);
  picker.showStatuses({draft, reviewed}, reviewed);
  // Created after showStatuses on purpose of the check below: the selection has to reach a
  // listener that came late.
  PickerRecording seen(picker);
  ASSERT_EQ(seen.selections.size(), 1u) << "replayed to the screen that listens later";
  EXPECT_EQ(seen.selections[0].indexPath.item, 1);
  EXPECT_TRUE(seen.selections[0].selected);

  picker.didSelectRow(0);
  picker.didSelectRow(1);
  // Two choices give two deliveries but a single new selection event, the deselection. With the
  // replayed one that makes 2 selections.
  ASSERT_EQ(seen.chosen.size(), 2u);
  EXPECT_EQ(seen.chosen[0].id, "st1");
  EXPECT_EQ(seen.chosen[1].id, "st2") << "the current status again is delivered too";
  ASSERT_EQ(seen.selections.size(), 2u);
  EXPECT_FALSE(seen.selections[1].selected) << "and its row drawn deselected first";

  // Clearing is delivered on the same stream as a row choice, as a third entry with empty fields,
  // and not as a missing value.
  picker.chooseNoStatus();
  ASSERT_EQ(seen.chosen.size(), 3u);
  EXPECT_TRUE(seen.chosen[2].id.empty());
  EXPECT_TRUE(seen.chosen[2].name.empty());
  EXPECT_EQ(seen.chosen[2].statusColor.alpha, 0) << "the empty status is transparent";
}

TEST(StatusListAdapterTest, NoCurrentStatusOrNoStatusesAtAll) {
  StatusListAdapter picker(nullptr, nullptr);
  picker.showStatuses({draft}, std::nullopt);
  PickerRecording seen(picker);
  EXPECT_TRUE(seen.selections.empty());
  // The current status is not in the empty list, and row 0 does not exist either. Both must pass
  // without a delivery.
  picker.showStatuses({}, draft);
  picker.didSelectRow(0);
  EXPECT_TRUE(seen.chosen.empty()) << "no row to choose";
  EXPECT_EQ(picker.numberOfRows(), 0);
}

rx::SchedulerPtr serialPicker(const char* name) {
  return rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial(name));
}

// Runs the whole path with real screens over fake records and services: a key opened from the
// list, the picker opened from the French value's mark, a status chosen by keyboard, and the key
// saved when the editor closes.
TEST(StatusPickerScreenTest, AStatusChosenForAValueIsStoredWithTheKey) {
  // Comes first because the screens below take the main scheduler and deliver their results
  // through it.
  installQtMainScheduler();
  keyeditor_test::KeyEditorFakes fakes;
  fakes.streams->statusList.accept({draft, reviewed});
  // Each scheduler gets a serial queue of its own, so list, editor and network work run off the
  // GUI thread and the test has to wait for results with waitUntil.
  auto listScheduler = serialPicker("io.tavrine.test.list"), editorScheduler = serialPicker("io.tavrine.test.editor"),
       network = serialPicker("io.tavrine.test.network");
  auto records = std::make_shared<keylist_test::FakeRecords>();
  auto listAdapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
      listScheduler, listScheduler, listScheduler, records, std::make_shared<keylist_test::NameFilter>(),
      std::make_shared<KeySearchUtilsImpl>(), std::make_shared<keylist_test::FakeDetector>(), nullptr});
  listAdapter->currentProject = keyeditor_test::project();
  auto list = std::make_unique<ManageKeysViewController>(listAdapter, rx::MainScheduler::instance());
  list->resize(420, 600);
  list->viewDidLoad();
  list->show();
  auto* presenter = new KeyEditorPresenter(*list, [&] {
    // Both factories build fresh objects at each call. They capture the schedulers and the fakes
    // by reference, so those locals have to outlive the presenter's use of them.
    return std::make_shared<KeyParentViewController>(editorScheduler, std::make_shared<KeyParentAdapter>(), [&] {
      return std::make_shared<UpdateTranslationKeyViewController>(
          editorScheduler, std::make_shared<UpdateTranslationKeyAdapter>(fakes.services(editorScheduler, network)));
    });
  });
  ASSERT_TRUE(test::waitUntil([&] {
    if (list->mainView->numberOfItems(0) == 1) return true;
    // Sent again at each poll until the row appears, so it does not matter whether the list was
    // already listening at the first send.
    records->keys.onNext({keyeditor_test::greetingKey()});
    return false;
  }));
  QTest::mouseClick(list->mainView->cellForItem({0, 0}), Qt::LeftButton);
  QTextEdit* french = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // The name joins the locale and the plural form, the same key under which the saved value is
    // looked up at the end. The window is null until the editor is presented, and waiting for text
    // makes sure the value has been loaded.
    french = presenter->window() ? presenter->window()->findChild<QTextEdit*>("translationText:fr|~|one") : nullptr;
    return french && french->isVisible() && !french->toPlainText().isEmpty();
  }));
  // Relies on the text field sitting two levels below its cell. If the cell's layout gains or
  // loses a level, the cast gives null and the next check stops the test.
  auto* cell = qobject_cast<TranslationValueCell*>(french->parentWidget()->parentWidget());
  ASSERT_TRUE(cell);
  // By keyboard: Tab from the value to its status mark, which shows its focus, says what it is, and opens on Space.
  presenter->window()->activateWindow();
  // QApplication::focusWidget() reports focus in the active window, so the focus checks below
  // would fail if the window were not active yet.
  ASSERT_TRUE(QTest::qWaitForWindowActive(presenter->window()));
  french->setFocus(Qt::TabFocusReason);
  QTest::keyClick(french, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), cell->translationStatusContainer.data()) << "Tab reaches the status mark";
  auto* ring = cell->translationStatusContainer->findChild<QWidget*>("tapFocusFrame");
  EXPECT_TRUE(ring && ring->isVisible());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(cell->translationStatusContainer)->role(), QAccessible::Button);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(cell->translationStatusContainer)->text(QAccessible::Name).startsWith("Translation status"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(french)->text(QAccessible::Name).left(6), "French");
  // Joined into one string so that a failure prints which controls have no name.
  EXPECT_EQ(test::unnamedControls(presenter->window()).join("; ").toStdString(), "");
  QTest::keyClick(cell->translationStatusContainer, Qt::Key_Space);
  auto page = presenter->container()->updateKeyVC;
  std::shared_ptr<StatusListViewController> picker;
  ASSERT_TRUE(test::waitUntil([&] {
    // The page holds the picker weakly. Locking it into a local keeps it valid for the checks that
    // follow, until the reset further down.
    picker = page->statusPicker.lock();
    return picker && picker->view()->isVisible() && picker->mainView->numberOfItems(0) == 2;
  })) << "the picker lists the project's statuses";
  // The keyboard focus is on the container, but the popover is anchored to the mark inside it.
  EXPECT_EQ(picker->popoverSourceView.data(), static_cast<QWidget*>(cell->translationStatus)) << "it points at the mark clicked";
  EXPECT_EQ(QApplication::focusWidget(), picker->mainView.data()) << "the picker takes the keys";
  // The mark sits at the editor's right edge: the picker stays inside the editor's window, its frame showing.
  QWidget* popover = picker->view()->window();
  QWidget* editor = presenter->window();
  // Both rectangles are in global coordinates: the popover is a window of its own, and the
  // editor's origin is mapped to the screen.
  EXPECT_TRUE(QRect(editor->mapToGlobal(QPoint(0, 0)), editor->size()).contains(popover->geometry()))
      << popover->geometry().right() << " past " << editor->mapToGlobal(QPoint(editor->width() - 1, 0)).x();
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) {
    // The editor with the picker where it stands on it: the picker is a window of its own.
    QPixmap picture = editor->grab();
    QPainter painter(&picture);
    // The difference of the two origins places the popover on the editor's picture. With the
    // popover at (900, 300) and the editor at (500, 200) it is drawn at (400, 100).
    painter.drawPixmap(popover->mapToGlobal(QPoint(0, 0)) - editor->mapToGlobal(QPoint(0, 0)), popover->grab());
    // The painter has to let go of the pixmap before the picture is saved.
    painter.end();
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath("status-picker.png");
    EXPECT_TRUE(picture.save(path));
    test::recordPicturedScreens({editor, popover}, path);
  }

  // Chosen by keys: the keyboard comes back to the mark, heard by the status chosen, never by the old one.
  test::AccessibleEventLog log;
  // Down only moves to the second status and chooses nothing. Return makes the choice, which is
  // why the log was started before these keys.
  QTest::keyClick(picker->mainView, Qt::Key_Down);
  QTest::keyClick(picker->mainView, Qt::Key_Return);
  // The picker stays open for 200 ms after the choice, so its closing has to be waited for.
  ASSERT_TRUE(test::waitUntil([&] { return !picker->view()->isVisible(); })) << "it closes after the choice";
  // Gives up the test's own reference, which would otherwise keep the closed picker alive while
  // the focus returns.
  picker.reset();
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == cell->translationStatusContainer.data(); }))
      << "the keyboard goes back to the status mark";
  QStringList heard;
  for (const auto& told : log.focusEvents())
    if (told.object == cell->translationStatusContainer.data()) heard << told.name;
  ASSERT_FALSE(heard.isEmpty()) << "the mark is told as the keyboard comes back";
  // Compares the matches with all the names heard: if two were told and one still had the old
  // status, 1 against 2 would fail.
  EXPECT_EQ(heard.filter("Translation status: Reviewed").size(), heard.size()) << heard.join(" | ").toStdString();
  ASSERT_TRUE(test::waitUntil([&] {
    // The form is read anew at each poll, since the chosen status reaches it asynchronously.
    for (const auto& v : page->updateKeyAdapter->formFields().formAddtnlTranslations)
      if (v.localeId == "fr") return v.translationStatus && v.translationStatus->id == "st2";
    return false;
  })) << "the French value has the chosen status";

  // Closing the editor is what saves the key here. The window pointer turning null shows that the
  // close has finished, so the saved records can be read.
  presenter->window()->close();
  ASSERT_TRUE(test::waitUntil([&] { return !presenter->window(); }));
  ASSERT_FALSE(records->saved.empty());
  // The last saved record is the one that counts, and at() throws if the French value is absent,
  // which fails the test.
  const auto& fr = records->saved.back().translationValues.at("fr|~|one");
  ASSERT_TRUE(fr.translationStatus);
  EXPECT_EQ(fr.translationStatus->name, "Reviewed");
  // The list goes first, while the schedulers and fakes it uses still exist, and the short wait
  // lets the event loop run what is still queued.
  list.reset();
  QTest::qWait(20);
}

}  // namespace
}  // namespace tavrine
