// A key's discussion: the rows' looks, loading with authors and members,
// sending with mentions headless, then the page offscreen with a mention typed.
#include <gtest/gtest.h>

#include "platform/prefs/InMemoryUserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <map>

#include "Tavrine/discussions/adapters/KeyDiscussAdapter.h"
#include "Tavrine/discussions/screens/KeyDiscussTestSupport.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace key_discuss_tests {

namespace rx = platform::rx;
using platform::docdb::Timestamp;
using platform::images::RgbaImage;
using namespace discussion_testing;

// Folds a row's settings into one string in a fixed order, side, name, time, day, so a failed
// comparison reads like "in+name+time" against "in+time".
std::string flags(const MessageDisplayConfig& c) {
  std::string f;
  f += c.isOutgoingMessage ? "out" : "in";
  if (c.shouldShowSenderName) f += "+name";
  if (c.shouldShowDeliveredDate) f += "+time";
  if (c.shouldShowRelativeDate) f += "+day";
  return f;
}

// The cases pin down the grouping. In the first, U1 writes at 12:00 and 12:01 and B at 12:02 and
// 12:03: the day stands on the first row, the time on the last row of each author's run, and the
// name beside the time for incoming rows. The gap cases split at 21660 seconds, six hours and a
// minute: there the earlier row shows its time although the same author goes on, while 21659
// seconds keeps both rows in one group. A new day starts a new heading.
TEST(KeyDiscussRowsTest, SidesNamesTimesAndDayHeadings) {
  struct Case {
    const char* name;
    std::vector<KeyMessageViewModel> messages;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"two authors, one day",
            {message("a1", "U1", kNoon), message("a2", "U1", kNoon + 60), message("b1", "B", kNoon + 120),
             message("b2", "B", kNoon + 180)},
            {"out+day", "out+time", "in", "in+name+time"}},
           {"six hours and a minute apart", {message("b1", "B", kNoon - 21660), message("b2", "B", kNoon)},
            {"in+time+day", "in+name+time"}},
           {"a minute less", {message("b1", "B", kNoon - 21659), message("b2", "B", kNoon)}, {"in+day", "in+name+time"}},
           {"two days", {message("d1", "B", kNoon - 86400), message("d2", "B", kNoon - 86000), message("d3", "U1", kNoon)},
            {"in+day", "in+name+time", "out+time+day"}},
       }) {
    // Names the case in a failure, since the row number alone would not tell which list it belongs
    // to.
    SCOPED_TRACE(c.name);
    const auto configs = makeDisplayConfigs(c.messages, "U1");
    // Has to stop the test on a mismatch, because the loop below indexes expected by the number of
    // configs.
    ASSERT_EQ(configs.size(), c.expected.size());
    for (std::size_t i = 0; i < configs.size(); ++i) EXPECT_EQ(flags(configs[i]), c.expected[i]) << "row " << i;
  }
  EXPECT_EQ(senderDisplayName(std::nullopt), platform::strings::localized("not_available"));
  auto guest = user("G", "Gus", "Guest");
  // An anonymous user has a first and last name here, and still neither may be shown.
  guest.isAnonymous = true;
  EXPECT_EQ(senderDisplayName(guest), platform::strings::localized("not_available"));
  // This one id is shown as not available in spite of the names it carries, so the rule goes by
  // the id.
  EXPECT_EQ(senderDisplayName(user("PKfZ1wXAcPYfdh5IAkiX", "No", "Body")), platform::strings::localized("not_available"));
  EXPECT_EQ(senderDisplayName(user("B", "Bea", "Bauer")), "Bea Bauer");
}

TEST(KeyDiscussAdapterTest, LoadsTheKeysMessagesWithTheirAuthorsAndReportsTheShownMentions) {
  DiscussionServices s;
  // UX can be found by the query and UZ is left out, which gives the load one author of each kind:
  // the user, a member, a found user and an unknown one.
  s.directory["UX"] = user("UX", "Xia", "Xu");
  auto a = s.adapter();
  std::vector<KeyIdAndUnreadMention> read;
  int arrived = 0;
  rx::DisposeBag bag;
  // Both listeners are attached before bind(), so a report made during the first load is counted
  // too.
  a->didReadUnreadMentionsRelay.asObservable().subscribe([&](const KeyIdAndUnreadMention& r) { read.push_back(r); }).disposed(bag);
  a->newMessageArrivedRelay.asObservable().subscribe([&](bool) { ++arrived; }).disposed(bag);
  a->registerKey("K1", {unreadMention("n1", "K1")});
  a->bind();
  a->formReadySubject.onNext(true);
  // On the immediate scheduler the list runs through the author lookup inside onNext, which is why
  // the checks below need no waiting.
  s.list("K1").onNext({message("1", "U1", kNoon), message("2", "UB", kNoon + 1), message("3", "UX", kNoon + 2),
                       message("4", "UZ", kNoon + 3)});

  const auto rows = a->availableMessages();
  // The rows are indexed next, so a wrong count has to end the test here.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].message.messageCreator->id, "U1");
  EXPECT_EQ(rows[1].message.messageCreator->id, "UB") << "a member is known without a query";
  EXPECT_EQ(rows[2].message.messageCreator->id, "UX") << "found by the user query";
  EXPECT_EQ(rows[3].message.messageCreator->id, "SUPPORT") << "nobody found: the support author";
  ASSERT_EQ(s.userQueries.size(), 1u);
  // U1 and UB are missing from the batch because the member list already answers for them.
  EXPECT_EQ(s.userQueries[0], (std::vector<std::string>{"UX", "UZ"})) << "one batch for the unknown authors";
  // Of the three members sent, m0 is the signed-in user and mC has not answered, which leaves mB.
  ASSERT_EQ(a->membersWithinProject().size(), 1u) << "neither the user nor an unanswered invitation";
  EXPECT_EQ(a->membersWithinProject()[0].id, "mB");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].keyId, "K1");
  // The first list of a key fills the page and counts as no arrival, although three of its four
  // messages come from other people.
  EXPECT_EQ(arrived, 0);

  // Somebody else's new message is announced; the user's own is not.
  s.list("K1").onNext({message("1", "U1", kNoon), message("2", "UB", kNoon + 1), message("3", "UX", kNoon + 2),
                       message("4", "UZ", kNoon + 3), message("5", "UB", kNoon + 4)});
  EXPECT_EQ(arrived, 1);
  // Message 5 is already known, 6 is the user's own, and 2 to 4 have gone: neither a shrinking
  // list nor an own message may raise the count.
  s.list("K1").onNext({message("1", "U1", kNoon), message("5", "UB", kNoon + 4), message("6", "U1", kNoon + 5)});
  EXPECT_EQ(arrived, 1);

  // Another key replaces the stream: a late list of the first one is dropped.
  a->registerKey("K2", {});
  s.list("K2").onNext({message("k2", "UB", kNoon, "other", "K2")});
  // The first key's subject is still alive and can send, so the adapter itself has to stop
  // listening to it on the switch.
  s.list("K1").onNext({message("late", "UB", kNoon)});
  ASSERT_EQ(a->availableMessages().size(), 1u);
  EXPECT_EQ(a->availableMessages()[0].message.id, "k2");
  EXPECT_EQ(arrived, 1) << "switching keys announces nothing";

  // The mention is handed over again with the key. One report came from the first load, and
  // registering and reloading have to bring the total to at least three; more would pass as well.
  a->registerKey("K1", {unreadMention("n1", "K1")});
  a->reloadMessages();
  EXPECT_GE(read.size(), 3u) << "a reload reports the key's unread mentions again";
}

TEST(KeyDiscussAdapterTest, SendsImagesThenTheTextWithItsMention) {
  DiscussionServices s;
  auto a = s.adapter();
  std::vector<bool> sending;
  std::vector<NewKeyMessageSummary> added;
  rx::DisposeBag bag;
  a->showSendingActivity.asObservable().subscribe([&](bool b) { sending.push_back(b); }).disposed(bag);
  a->didAddNewMessage.asObservable().subscribe([&](const NewKeyMessageSummary& m) { added.push_back(m); }).disposed(bag);
  a->registerKey("K1", {});
  a->bind();
  a->formReadySubject.onNext(true);
  // An empty list is still a list: it completes the load for a key nobody has written about yet.
  s.list("K1").onNext({});

  RgbaImage image;
  image.width = image.height = 2;
  // Two by two pixels of four bytes each make the 16 bytes.
  image.pixels.assign(16, 200);
  // UB is a project member and UNKNOWN is not, so the stored mention and the posted requests can
  // be told apart below.
  a->addNewMessageRelay.accept(ChatMessage{"Please check @Bea Bauer", {image, image}, {"UB", "UNKNOWN"}});
  // Waits for both counts, because three stored messages alone do not show that the progress has
  // ended. Two images and one text make three saves, and true followed by false makes two progress
  // values.
  ASSERT_TRUE(test::waitUntil([&] { return s.saved.size() == 3 && sending.size() == 2; }));
  EXPECT_EQ(s.saved[0].messageType, ChatMessageType::image);
  // The first generated id, M1, names the image file, under the project's own folder.
  EXPECT_EQ(s.saved[0].iconRelativePath, "projects/P1/chat_messages/M1.jpg");
  // The picture stays with the message, which is what lets a row draw it before any file is there.
  ASSERT_TRUE(s.saved[0].temporaryMediaReference);
  EXPECT_EQ(s.saved[1].messageType, ChatMessageType::image);
  EXPECT_EQ(s.saved[2].messageType, ChatMessageType::plainText);
  EXPECT_EQ(s.saved[2].body, "Please check @Bea Bauer");
  for (const auto& m : s.saved) {
    EXPECT_EQ(m.creationDate, Timestamp(kNoon, 0)) << "one time for the whole send";
    EXPECT_EQ(m.createdBy, "U1");
    EXPECT_EQ(m.keyId, "K1");
  }
  // One pair for the whole send, not one for each of the three messages.
  EXPECT_EQ(sending, (std::vector<bool>{true, false}));
  EXPECT_EQ(added.size(), 3u);
  ASSERT_EQ(s.mentions.size(), 1u) << "the mention goes with the text";
  // The stored mention keeps both ids, also the one that is no project member; the narrowing
  // happens for the requests alone.
  EXPECT_EQ(s.mentions[0].mentionedUsers.size(), 2u);
  EXPECT_TRUE(s.mentions[0].isUnreadBy("UB"));
  ASSERT_EQ(s.posted.size(), 1u);
  ASSERT_EQ(s.posted[0].size(), 1u) << "a mentioned user outside the project gets no request";
  // The cast throws if the entry holds another type, so the size is asserted before it.
  const auto& request = std::any_cast<const MentionRequest&>(s.posted[0][0]);
  EXPECT_EQ(request.mentionedUserId, "UB");
  EXPECT_EQ(request.mentionedUsersEmail, "Bea@example.com");
  EXPECT_EQ(request.authorName, "Una Ulm");
  EXPECT_EQ(request.orgId, "O1");
  EXPECT_EQ(request.chatText, "Please check @Bea Bauer");

  // An image alone: one message, no mention; blank text alone: nothing at all.
  a->addNewMessageRelay.accept(ChatMessage{"", {image}, {"UB"}});
  // The counts run on from the first send: three saves and one more make four, and two progress
  // values and two more make four.
  ASSERT_TRUE(test::waitUntil([&] { return s.saved.size() == 4 && sending.size() == 4; }));
  // UB was named with the image, but without text there is nothing for a mention to go with, so
  // the count stays at one.
  EXPECT_EQ(s.mentions.size(), 1u);
  // Three spaces count as no text, so the progress does not even start.
  a->addNewMessageRelay.accept(ChatMessage{"   ", {}, {}});
  EXPECT_EQ(sending.size(), 4u);

  // A failed store moves the progress on without an announcement.
  s.failSaves = true;
  a->addNewMessageRelay.accept(ChatMessage{"again @Bea Bauer", {}, {"UB"}});
  // Two more progress values after the four so far: a failed store has to end the progress too, or
  // the Send button would stay disabled.
  ASSERT_TRUE(test::waitUntil([&] { return sending.size() == 6; }));
  // Still the four announcements of the earlier stores, and below still the one posted batch.
  EXPECT_EQ(added.size(), 4u);
  EXPECT_EQ(s.posted.size(), 1u);
}

// The window closes right after Send: the page tears its adapter down and lets it
// go before any queued work runs. The text and its mention are stored all the same,
// and the mentioned member is still told.
TEST(KeyDiscussAdapterTest, WhatIsSentIsStoredEvenWhenTheWindowClosesAtOnce) {
  DiscussionServices s;
  // Work given to this scheduler waits until start(), which lets the test close the window at an
  // exact point between sending and the queued rest.
  auto queue = rx::TestScheduler::make();
  auto a = s.adapter(queue);
  a->registerKey("K1", {});
  a->bind();
  a->formReadySubject.onNext(true);
  s.list("K1").onNext({});
  // Runs the queued loading first, so what remains in the queue later comes from the send.
  queue->start();

  a->addNewMessageRelay.accept(ChatMessage{"Closing now @Bea Bauer", {}, {"UB"}});
  // The queue has not been started since the send, so a store that went through the scheduler
  // would leave saved empty here.
  ASSERT_EQ(s.saved.size(), 1u) << "stored before Send returns";
  EXPECT_EQ(s.saved[0].body, "Closing now @Bea Bauer");
  ASSERT_EQ(s.mentions.size(), 1u) << "the mention with it";
  a->tearDown();
  // The test lets go of its reference, so whatever still has to post the request must hold what it
  // needs itself.
  a.reset();
  queue->start();
  ASSERT_EQ(s.posted.size(), 1u) << "the mentioned member is told after the window went";
  EXPECT_EQ(std::any_cast<const MentionRequest&>(s.posted[0][0]).mentionedUserId, "UB");
  // Empties the queue while the services still exist, since their closures point back at them.
  queue->discardPending();
}

TEST(KeyDiscussPageTest, AMentionTypedWithTheAtSignIsSentWithTheMessage) {
  // Installed before the first rx::MainScheduler::instance(). The page's work then runs from the
  // Qt event loop, which is why the checks wait with waitUntil instead of following at once.
  installQtMainScheduler();
  DiscussionServices s;
  auto adapter = s.adapter(rx::MainScheduler::instance());
  auto page = std::make_shared<KeyDiscussViewController>(rx::MainScheduler::instance(), adapter);
  std::vector<ChatMessage> sent;
  rx::DisposeBag bag;
  adapter->addNewMessageRelay.asObservable().subscribe([&](const ChatMessage& m) { sent.push_back(m); }).disposed(bag);
  int tones = 0;
  // Takes the place of the default beep. The page calls it both for arriving messages and at the
  // end of a send.
  page->playTone = [&](bool) { ++tones; };
  // The key is registered before the view loads, because the page takes its title from the active
  // key while it sets up its views.
  adapter->registerKey("greeting.title", {});
  page->loadViewIfNeeded();
  page->view()->resize(520, 600);
  // The page must be shown, as a child widget reports isVisible() only while its parents are
  // visible too.
  page->view()->show();
  s.list("greeting.title")
      .onNext({message("1", "UB", kNoon - 7200, "Is \"Sign in\" a button or a link here?", "greeting.title"),
               message("2", "U1", kNoon - 3600, "A button, see the screenshot.", "greeting.title"),
               message("3", "UB", kNoon, "Then \"Anmelden\" fits.", "greeting.title")});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 3; }));

  QTest::mouseClick(page->messageInputBar->viewport(), Qt::LeftButton);
  QTest::keyClicks(page->messageInputBar, "Thanks @Be");
  ASSERT_TRUE(test::waitUntil([&] { return page->mentionSuggestions->isVisible(); }));
  // "Be" fits Bea alone. Cem would not be offered in any case, as his invitation is unanswered,
  // nor would the signed-in user.
  ASSERT_EQ(page->mentionSuggestions->count(), 1);
  EXPECT_EQ(page->mentionSuggestions->item(0)->text(), "Bea Bauer");
  QTest::qWait(50);
  test::saveScreenshot(*page->view(), "key-discussion-mention.png");
  // While the suggestions are open, Return completes the name and sends nothing; the same key
  // further down, with the list closed, sends.
  QTest::keyClick(page->messageInputBar, Qt::Key_Return);
  EXPECT_TRUE(test::waitUntil([&] { return !page->mentionSuggestions->isVisible(); }));
  // The space typed after the completed name is the one the completion brought.
  QTest::keyClicks(page->messageInputBar, " for checking");
  // The field tracks the member id; sendComposedMessage turns it into the user id "UB" that the
  // sent message carries.
  EXPECT_EQ(page->messageInputBar->mentionedMemberIds(), (std::vector<std::string>{"mB"}));
  QTest::keyClick(page->messageInputBar, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return sent.size() == 1; }));
  EXPECT_EQ(sent[0].plainText, "Thanks @Bea Bauer for checking");
  EXPECT_EQ(sent[0].mentionedUserIds, (std::set<std::string>{"UB"}));
  EXPECT_TRUE(page->messageInputBar->toPlainText().isEmpty());
  ASSERT_TRUE(test::waitUntil([&] { return s.saved.size() == 1; }));
  // The stores do not feed the message stream, so the test sends the list again with the stored
  // message at its end, as a live stream would.
  s.list("greeting.title")
      .onNext({message("1", "UB", kNoon - 7200, "Is \"Sign in\" a button or a link here?", "greeting.title"),
               message("2", "U1", kNoon - 3600, "A button, see the screenshot.", "greeting.title"),
               message("3", "UB", kNoon, "Then \"Anmelden\" fits.", "greeting.title"), s.saved[0]});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 4; }));
  // A lower bound, because the check is about a tone being played and not about how many.
  EXPECT_GE(tones, 1) << "the sent tone";
  QTest::qWait(50);
  test::saveScreenshot(*page->view(), "key-discussion.png");

  // Backspace takes a completed mention whole.
  QTest::keyClicks(page->messageInputBar, "@Be");
  ASSERT_TRUE(test::waitUntil([&] { return page->mentionSuggestions->isVisible(); }));
  // Tab takes the selected suggestion just as Return does, so the focus stays in the field.
  QTest::keyClick(page->messageInputBar, Qt::Key_Tab);
  QTest::keyClick(page->messageInputBar, Qt::Key_Backspace);  // the space after it
  // One key press removes the ten characters of "@Bea Bauer", and the member id tracked with them
  // has to go as well.
  QTest::keyClick(page->messageInputBar, Qt::Key_Backspace);
  EXPECT_TRUE(page->messageInputBar->toPlainText().isEmpty());
  EXPECT_TRUE(page->messageInputBar->mentionedMemberIds().empty());

  page->viewWillDismiss();
  EXPECT_TRUE(page->isDismissed);
}

TEST(KeyDiscussPageTest, TheComposersHintGoesOnceAMessageIsWritten) {
  installQtMainScheduler();
  DiscussionServices s;
  auto adapter = s.adapter(rx::MainScheduler::instance());
  auto page = std::make_shared<KeyDiscussViewController>(rx::MainScheduler::instance(), adapter);
  // An empty store has no mark that the hint was shown, so the page schedules it. It is set before
  // the view loads because the bindings look the mark up.
  page->userDefaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  adapter->registerKey("greeting.title", {});
  page->loadViewIfNeeded();
  page->view()->resize(520, 600);
  page->view()->show();
  s.list("greeting.title").onNext({message("1", "UB", kNoon, "Is \"Sign in\" a button?", "greeting.title")});
  // The hint is due a second after the bindings are made, so this wait has to last longer than
  // that.
  ASSERT_TRUE(test::waitUntil([&] { return page->_tavrineToolTip && page->_tavrineToolTip->isVisible(); }));
  QTest::qWait(600);  // grown to its size
  test::saveScreenshot(*page->view(), "key-discussion-hint.png");
  QTest::mouseClick(page->messageInputBar->viewport(), Qt::LeftButton);
  QTest::keyClicks(page->messageInputBar, "A button.");
  QTest::keyClick(page->messageInputBar, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return s.saved.size() == 1; }));
  // The hint leaves with an animation and may be deleted or just hidden at its end, so either
  // state counts.
  EXPECT_TRUE(test::waitUntil([&] { return !page->_tavrineToolTip || !page->_tavrineToolTip->isVisible(); }));
  test::saveScreenshot(*page->view(), "key-discussion-hint-gone.png");
  page->viewWillDismiss();
}

// As a keyboard user met it: Return on Send left the keyboard on the toolbar's "Go back"
// (the button is disabled while sending), the field was heard by its placeholder, and
// Down in the messages said nothing. Now the field keeps the keyboard, named "Message",
// and the arrows read each message with its author and time; Return opens an image.
TEST(KeyDiscussPageTest, SendingByTheButtonKeepsTheFieldAndTheArrowsReadEachMessage) {
  installQtMainScheduler();
  DiscussionServices s;
  auto adapter = s.adapter(rx::MainScheduler::instance());
  auto page = std::make_shared<KeyDiscussViewController>(rx::MainScheduler::instance(), adapter);
  page->playTone = [](bool) {};
  adapter->registerKey("greeting.title", {});
  page->loadViewIfNeeded();
  // The page as the key editor holds it: the toolbar's "Go back" follows it in the focus chain.
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->addWidget(page->view());
  auto* goBack = new QPushButton("Go back", &window);
  column->addWidget(goBack);
  window.resize(520, 600);
  window.show();
  window.activateWindow();
  // Focus and accessibility events need an active window; without it the focus checks below would
  // say nothing about the page.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  RgbaImage picture;
  picture.width = picture.height = 8;
  picture.pixels.assign(8 * 8 * 4, 200);
  // The picture travels in the message itself, so the row can be drawn without any file.
  auto photo = KeyMessageViewModel::make("2", "P1", "greeting.title", "", ChatMessageType::image, "", std::nullopt,
                                         picture, std::nullopt, "UB", Timestamp(kNoon - 3000, 0));
  s.list("greeting.title")
      .onNext({message("1", "UB", kNoon - 7200, "Is \"Sign in\" a button or a link here?", "greeting.title"), photo});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 2; }));

  // The expected text is the role's number followed by the name, built from the localized word so
  // that it holds in any language.
  const QString field = QStringLiteral("%1 %2").arg(int(QAccessible::EditableText)).arg(QString::fromStdString(platform::strings::localized("common_message")));
  page->messageInputBar->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(test::spokenFocus(), field);
  QTest::keyClicks(page->messageInputBar, "A button.");
  QTest::keyClick(page->messageInputBar, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->sendButton.data()) << "Tab leaves the field for Send";
  // Created once the focus is on Send, so the log holds just the focus changes that the sending
  // causes.
  test::AccessibleEventLog log;
  QTest::keyClick(page->sendButton, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return s.saved.size() == 1; }));
  // Gives a late focus change time to happen, since the final focus alone would not show a detour.
  QTest::qWait(50);
  EXPECT_EQ(QApplication::focusWidget(), page->messageInputBar) << "not " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  EXPECT_EQ(log.lastFocusSpoken(), field);
  // Goes through the whole log: the focus passing over "Go back" for a moment would already be
  // read aloud, even if it returned to the field.
  for (const auto& told : log.focusEvents()) EXPECT_NE(told.object, goBack) << "the focus never passed to Go back";
  EXPECT_TRUE(page->sendButton->isEnabled());
  EXPECT_EQ(page->messageInputBar->placeholderText().toStdString(), platform::strings::localized("user_can_type_indicator"));
  s.list("greeting.title")
      .onNext({message("1", "UB", kNoon - 7200, "Is \"Sign in\" a button or a link here?", "greeting.title"), photo, s.saved[0]});
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 3; }));

  // Back into the list: it starts on the latest message, and each arrow reads the one it frames.
  const auto row = [](const std::string& what, const std::string& who, const KeyMessageViewModel& m) {
    return QStringLiteral("%1 %2").arg(int(QAccessible::ListItem)).arg(QString::fromStdString(what + ", " + who + ", " + m.localizedShortDeliveryDateText));
  };
  log.clear();
  QTest::keyClick(page->messageInputBar, Qt::Key_Backtab);
  QTest::qWait(20);
  ASSERT_EQ(QApplication::focusWidget(), page->mainView.data());
  EXPECT_EQ(log.lastFocusSpoken(), row("A button.", "Una Ulm", s.saved[0]));
  // Clears the log before the key press, so the answer belongs to that press and not to an earlier
  // one.
  const auto arrow = [&](Qt::Key key) {
    log.clear();
    QTest::keyClick(page->mainView, key);
    QTest::qWait(10);
    return log.lastFocusSpoken();
  };
  // The list starts on the third row, so Up reaches the photo, Up again the first message, and
  // Down the photo once more.
  EXPECT_EQ(arrow(Qt::Key_Up), row(platform::strings::localized("title_image"), "Bea Bauer", photo));
  // The message built here only lends its date text, which follows from the same time as the
  // row's; its body is not used.
  EXPECT_EQ(arrow(Qt::Key_Up), row("Is \"Sign in\" a button or a link here?", "Bea Bauer", message("1", "UB", kNoon - 7200)));
  EXPECT_EQ(arrow(Qt::Key_Down), row(platform::strings::localized("title_image"), "Bea Bauer", photo));
  EXPECT_EQ(test::spokenFocus(), row(platform::strings::localized("title_image"), "Bea Bauer", photo));
  // Joined into one string, so a failure lists the controls that lack a name.
  EXPECT_EQ(test::unnamedControls(&window).join("; ").toStdString(), "");
  test::saveScreenshot(window, "key-discussion-keys.png");

  // Return on the image opens it, as a click does.
  QTest::keyClick(page->mainView, Qt::Key_Return);
  EXPECT_TRUE(test::waitUntil([&] { return page->presentedViewController() != nullptr; }));
  page->viewWillDismiss();
}

}  // namespace key_discuss_tests
}  // namespace tavrine
