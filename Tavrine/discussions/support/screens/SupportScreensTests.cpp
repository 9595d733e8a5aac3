// The support conversations in a window: the threads list beside the open
// thread, a thread opened with the mouse, a reply sent with Return, a failed
// send given back to the composer, an image attached and removed, a new
// thread started from the form sheet, and the draft kept when the form closes.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/discussions/support/screens/SupportScreens.h"
#include "Tavrine/discussions/support/adapters/SupportTestSupport.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/MainScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace support_screens_tests {

using namespace support_testing;
namespace ui = platform::ui;

// Each test builds its own screens and window in the constructor. Rows are pushed in with onNext,
// input goes through real mouse and key events, and results are read from the widgets and from
// savedMessages, savedThreads and drafts. Most effects arrive through the event loop, so checks
// poll with waitUntil. A check made without waiting also demands that the effect has already
// happened by then.
class SupportScreens : public ::testing::Test {
 protected:
  // Runs once, before the first fixture is built, because the constructor asks for
  // MainScheduler::instance() and needs the Qt one installed by then. The ICU default locale is
  // set for the whole process and governs the texts formatted through it.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  SupportScreens() {
    auto main = rx::MainScheduler::instance();
    threads = std::make_shared<ThreadViewController>(main, s.threadAdapter(main));
    threads->playThreadAlertSound = [this] { ++alerts; };
    auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
    auto converter = std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
    // The factory runs each time a message screen is needed, long after this constructor has
    // returned. It therefore holds main and converter by value, and every screen it makes shares
    // the one converter. The tone's bool is dropped, so sent and received tones add to the same
    // count.
    threads->messageVCFactory = [this, main, converter] {
      auto screen = std::make_shared<MessageViewController>(main, s.messageAdapter(main), converter);
      screen->playTone = [this](bool) { ++tones; };
      return screen;
    };
    threads->createThreadVCFactory = [this, main] {
      return std::make_shared<CreateThreadViewController>(main, s.createThreadAdapter(main));
    };
    // Nesting is window, then navigation controller, then split view. messages() looks in the
    // split's secondary column, and folding to one column would move the message screen onto the
    // list's stack, so the window is given a generous width before it is shown.
    split = makeSupportSplitView(threads);
    nav = std::make_shared<ui::NavigationController>(split);
    window = std::make_unique<ui::Window>(nav);
    window->resize(1000, 640);
    window->makeKeyAndVisible();
  }
  // The responder is set statically and would otherwise outlive the test that installed it. The
  // window goes while every member is still alive, since the screens' callbacks write to the
  // counters of this fixture.
  ~SupportScreens() override {
    ui::FilePicker::setResponder(nullptr);
    window.reset();
  }
  // rectForItem answers in content coordinates while the click needs viewport ones, so the scroll
  // offset is taken off. With a row centred at y 500 and the list scrolled by 300, the click lands
  // at y 200. Only section 0 is addressed, and the row must already be within the viewport because
  // nothing is scrolled here.
  static void clickItem(ui::CollectionView& view, int item) {
    const QRect rect = view.rectForItem({0, item});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center() - QPoint(0, view.verticalScrollBar()->value()));
  }
  // Null until a thread is open: either cast may fail, when the column holds no navigation
  // controller or when its top screen is not a message screen. Tests poll for non-null. The
  // pointer does not own the screen.
  MessageViewController* messages() const {
    auto* detail = dynamic_cast<ui::NavigationController*>(split->viewController(ui::SplitViewController::Column::secondary));
    return detail ? dynamic_cast<MessageViewController*>(detail->topViewController()) : nullptr;
  }

  // Declared first and so destroyed last, after the screens whose adapters were made from it.
  SupportServices s;
  int alerts = 0, tones = 0;
  std::shared_ptr<ThreadViewController> threads;
  std::shared_ptr<ui::SplitViewController> split;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(SupportScreens, AThreadOpensRepliesGoOutAndAFailedReplyComesBack) {
  s.threads.onNext({thread("T2", "U1", kNoon + 600, "m9", "m1"), thread("T1", "U1", kNoon)});
  ASSERT_TRUE(test::waitUntil([&] { return threads->mainView->numberOfItems(0) == 2; }));
  // isVisibleTo asks whether the dot would show if its cell did, so the answer does not depend on
  // the cell's own ancestors being on screen.
  auto* unread = dynamic_cast<ThreadCell*>(threads->mainView->cellForItem({0, 0}));
  ASSERT_TRUE(unread);
  EXPECT_TRUE(unread->newMessageIndicator->isVisibleTo(unread)) << "the unread reply shows its dot";
  auto* read = dynamic_cast<ThreadCell*>(threads->mainView->cellForItem({0, 1}));
  EXPECT_FALSE(read->newMessageIndicator->isVisibleTo(read));
  test::saveScreenshot(*window, "support-threads.png");

  clickItem(*threads->mainView, 0);
  ASSERT_TRUE(test::waitUntil([&] { return messages() != nullptr; }));
  MessageViewController* page = messages();
  EXPECT_EQ(page->presentationStyle, ViewControllerPresentation::asSplitViewDetail);
  // Opening marks the thread seen exactly once, and this must have happened by the time the
  // message screen is up, as there is no wait. The ASSERT also guards the index on the next line.
  ASSERT_EQ(s.seenByCreator.size(), 1u);
  EXPECT_EQ(s.seenByCreator[0].id, "T2");
  EXPECT_TRUE(test::waitUntil([&] { return !unread->newMessageIndicator->isVisibleTo(unread); }));
  s.list("T2").onNext({message("m1", "U1", kNoon - 3600, "The export stops at 40 percent.", "T2"),
                       message("m9", "STAFF", kNoon + 600, "Which format do you export to?", "T2")});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 2; }));

  // A scroll area takes mouse events on its viewport but key events on the widget itself, hence
  // the two different targets.
  QTest::mouseClick(page->messageInputBar->viewport(), Qt::LeftButton);
  QTest::keyClicks(page->messageInputBar, "XLIFF, for the iOS app.");
  // Return sends instead of breaking the line: the saved body below has no trailing newline. The
  // field must already be empty when the save is recorded.
  QTest::keyClick(page->messageInputBar, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return s.savedMessages.size() == 1; }));
  EXPECT_EQ(s.savedMessages[0].body, "XLIFF, for the iOS app.");
  EXPECT_TRUE(page->messageInputBar->toPlainText().isEmpty());
  ASSERT_TRUE(test::waitUntil([&] { return !s.savedThreads.empty(); }));
  // back() takes the latest save, so earlier saves of the same thread do not matter.
  EXPECT_EQ(s.savedThreads.back().lastMessage, "XLIFF, for the iOS app.") << "the thread's last message follows";
  EXPECT_TRUE(test::waitUntil([&] { return tones >= 1; })) << "the sent tone";

  // The server refuses the next one: the text is back in the composer with the reason.
  s.failMessageSaves = true;
  QTest::keyClicks(page->messageInputBar, "Any news?");
  QTest::mouseClick(page->sendButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return page->sendErrorLabel->isVisible(); }));
  EXPECT_EQ(page->messageInputBar->toPlainText(), "Any news?");
  EXPECT_TRUE(page->sendErrorLabel->text().contains("unreachable")) << page->sendErrorLabel->text().toStdString();
  // Each push carries the whole list, so the two older messages are repeated. With the one reply
  // that was saved that makes 3 rows; the refused "Any news?" adds none.
  s.list("T2").onNext({message("m1", "U1", kNoon - 3600, "The export stops at 40 percent.", "T2"),
                       message("m9", "STAFF", kNoon + 600, "Which format do you export to?", "T2"), s.savedMessages[0]});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 3; }));
  QTest::qWait(600);  // the page has faded in
  test::saveScreenshot(*window, "support-thread-messages.png");

  // An image is attached through the picker and removed again.
  QTemporaryDir dir;
  const QString png = QDir(dir.path()).filePath("screen.png");
  QImage picture(40, 30, QImage::Format_RGBA8888);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(png));
  // Answers the picker in place of a dialog, with the path of the PNG just written. The path is
  // captured by value, so the responder does not depend on this local.
  ui::FilePicker::setResponder([png](const ui::FilePickerRequest&) { return std::vector<std::string>{png.toStdString()}; });
  QTest::mouseClick(page->attachImageButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return page->attachments().size() == 1; }));
  EXPECT_TRUE(page->attachmentStrip->isVisible());
  auto* remove = page->attachmentStrip->findChild<QToolButton*>("removeAttachment");
  ASSERT_TRUE(remove);
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return page->attachments().empty(); }));

  // The unsent text is a draft: the page built anew for the thread shows it.
  threads->closeView(nullptr);
  // Read straight after closing, with no wait, so closing must write the draft itself and cannot
  // leave it to a pending timer. Sends still fail at this point, which is why the text is unsent.
  EXPECT_EQ(s.drafts->reply("U1", "T2"), "Any news?");
}

TEST_F(SupportScreens, ANewThreadIsStartedFromTheFormSheet) {
  s.threads.onNext({thread("T1", "U1", kNoon)});
  ASSERT_TRUE(test::waitUntil([&] { return threads->mainView->numberOfItems(0) == 1; }));
  QWidget* compose = threads->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(compose && compose->isVisible());
  QTest::mouseClick(compose, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return threads->presentedViewController() != nullptr; }));
  auto* sheet = dynamic_cast<ui::NavigationController*>(threads->presentedViewController());
  ASSERT_TRUE(sheet);
  auto* form = dynamic_cast<CreateThreadViewController*>(sheet->topViewController());
  ASSERT_TRUE(form);
  // The form has the subject in section 0, the message in section 1 and the send button in section
  // 2. Waiting for the last section means the cells can be fetched by position.
  ASSERT_TRUE(test::waitUntil([&] { return form->mainCollectionView->numberOfItems(2) == 1; }));
  auto* subject = dynamic_cast<EntityNameCCell*>(form->mainCollectionView->cellForItem({0, 0}));
  auto* body = dynamic_cast<EditableTextAreaCell*>(form->mainCollectionView->cellForItem({1, 0}));
  auto* send = dynamic_cast<EntitySaveCCell*>(form->mainCollectionView->cellForItem({2, 0}));
  ASSERT_TRUE(subject && body && send);
  EXPECT_FALSE(send->saveButtonMac->isEnabled());
  QTest::mouseClick(subject->entityName->field, Qt::LeftButton);
  QTest::keyClicks(subject->entityName->field, "Import of .strings files");
  EXPECT_FALSE(send->saveButtonMac->isEnabled()) << "a subject alone is not enough";
  QTest::mouseClick(body->textArea->viewport(), Qt::LeftButton);
  QTest::keyClicks(body->textArea, "Plural rules are lost on import.");
  // On failure the adapter's own values are printed, which tells typing that never reached the
  // form from a form that judged it incomplete.
  ASSERT_TRUE(test::waitUntil([&] { return send->saveButtonMac->isEnabled(); }))
      << "subject '" << form->createThreadAdapter->formThreadSubject() << "', message '"
      << form->createThreadAdapter->formInitialMessage() << "'";
  test::saveScreenshot(*form->view()->window(), "support-new-thread.png");

  // Escape closes the sheet; what was typed waits in the draft and comes back.
  QTest::keyClick(body->textArea, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return threads->presentedViewController() == nullptr; }));
  EXPECT_EQ(s.drafts->newThread("U1").subject, "Import of .strings files");
  // The sheet is presented anew, so the form and its cells are looked up again; the earlier
  // pointers belong to the closed one.
  QTest::mouseClick(compose, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return threads->presentedViewController() != nullptr; }));
  form = dynamic_cast<CreateThreadViewController*>(
      static_cast<ui::NavigationController*>(threads->presentedViewController())->topViewController());
  ASSERT_TRUE(form);
  // The cell is fetched on every try because it may not exist yet. Nothing has been typed this
  // time, so an enabled button means both subject and message came back from the draft.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* cell = dynamic_cast<EntitySaveCCell*>(form->mainCollectionView->cellForItem({2, 0}));
    return cell && cell->saveButtonMac->isEnabled();
  }));
  EXPECT_EQ(form->createThreadAdapter->formInitialMessage(), "Plural rules are lost on import.");

  send = dynamic_cast<EntitySaveCCell*>(form->mainCollectionView->cellForItem({2, 0}));
  QTest::mouseClick(send->saveButtonMac, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return s.savedMessages.size() == 1; }));
  EXPECT_TRUE(test::waitUntil([&] { return threads->presentedViewController() == nullptr; }));
  // Only the message save was waited for, so the thread must be written by then too, and only
  // once.
  ASSERT_EQ(s.savedThreads.size(), 1u);
  EXPECT_EQ(s.savedThreads[0].subject, "Import of .strings files");
  EXPECT_EQ(s.savedMessages[0].body, "Plural rules are lost on import.");
  ASSERT_TRUE(test::waitUntil([&] { return messages() != nullptr; })) << "the new thread opens";
  EXPECT_EQ(messages()->messageAdapter->activeThreadId(), s.savedThreads[0].id);
  EXPECT_TRUE(s.drafts->newThread("U1").subject.empty()) << "the draft goes once the thread is written";
  // The list now delivers the new thread as its first row. The screen opened before that row
  // existed, so the selection has to catch up when the row arrives.
  s.threads.onNext({s.savedThreads[0], thread("T1", "U1", kNoon)});
  s.list(s.savedThreads[0].id).onNext({s.savedMessages[0]});
  ASSERT_TRUE(test::waitUntil([&] { return threads->mainView->numberOfItems(0) == 2; }));
  ASSERT_TRUE(test::waitUntil([&] { return messages()->mainView->numberOfItems(0) == 1; }));
  EXPECT_TRUE(test::waitUntil([&] { return threads->mainView->isSelected({0, 0}); })) << "the new thread's row is selected";
  QTest::qWait(600);
  test::saveScreenshot(*window, "support-new-thread-opened.png");
}

// By keys, as in a key's discussion: Return on Send keeps the keyboard in the field
// (the emptied field disables the button, which passed the focus on), the field is
// named "Message", and the arrows read each message with its author and time.
TEST_F(SupportScreens, AReplySentByTheButtonKeepsTheFieldAndTheArrowsReadEachMessage) {
  s.threads.onNext({thread("T2", "U1", kNoon + 600, "m9", "m1")});
  ASSERT_TRUE(test::waitUntil([&] { return threads->mainView->numberOfItems(0) == 1; }));
  clickItem(*threads->mainView, 0);
  ASSERT_TRUE(test::waitUntil([&] { return messages() != nullptr; }));
  MessageViewController* page = messages();
  s.list("T2").onNext({message("m1", "U1", kNoon - 3600, "The export stops at 40 percent.", "T2"),
                       message("m9", "STAFF", kNoon + 600, "Which format do you export to?", "T2")});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 2; }));
  // Qt reports a focus widget only while one of the application's windows is active, so the focus
  // checks below need this wait.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  // Spoken text is the role's number, a space, then the name: EditableText is 42, giving "42
  // Message".
  const QString field = QStringLiteral("%1 %2").arg(int(QAccessible::EditableText)).arg(QString::fromStdString(platform::strings::localized("common_message")));
  page->messageInputBar->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(test::spokenFocus(), field);
  QTest::keyClicks(page->messageInputBar, "XLIFF.");
  page->sendButton->setFocus(Qt::TabFocusReason);
  // Started after the button has taken focus, so the log holds what follows the Return key.
  test::AccessibleEventLog log;
  QTest::keyClick(page->sendButton, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return s.savedMessages.size() == 1; }));
  // Gives any late focus change time to show itself before the field is checked.
  QTest::qWait(50);
  EXPECT_EQ(QApplication::focusWidget(), page->messageInputBar.data());
  EXPECT_EQ(log.lastFocusSpoken(), field);
  s.list("T2").onNext({message("m1", "U1", kNoon - 3600, "The export stops at 40 percent.", "T2"),
                       message("m9", "STAFF", kNoon + 600, "Which format do you export to?", "T2"), s.savedMessages[0]});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 3; }));

  // Into the list: it starts on the latest message; Up reads the one before.
  page->mainView->setFocus(Qt::BacktabFocusReason);
  QTest::qWait(20);
  // ListItem is role 34, so the latest row starts "34 XLIFF., ": the full stop belongs to the
  // message, the comma separates it from the author.
  const QString item = QString::number(int(QAccessible::ListItem)) + " ";
  const QString latest = test::spokenFocus();
  EXPECT_TRUE(latest.startsWith(item + "XLIFF., Una Ulm, ")) << latest.toStdString();
  // The expected time comes from the saved message itself, so the test needs no fixed clock time.
  EXPECT_TRUE(latest.endsWith(QString::fromStdString(s.savedMessages[0].localizedShortDeliveryDateText))) << latest.toStdString();
  // Cleared so that the text read after Up can only come from that key press.
  log.clear();
  QTest::keyClick(page->mainView, Qt::Key_Up);
  QTest::qWait(10);
  EXPECT_TRUE(log.lastFocusSpoken().startsWith(item + "Which format do you export to?, ")) << log.lastFocusSpoken().toStdString();
  // Joined into one string so that a failure lists every unnamed control at once.
  EXPECT_EQ(test::unnamedControls(page->view()).join("; ").toStdString(), "");
  QTest::qWait(600);  // the page has faded in
  test::saveScreenshot(*window, "support-thread-keys.png");
}

}  // namespace support_screens_tests
}  // namespace tavrine
