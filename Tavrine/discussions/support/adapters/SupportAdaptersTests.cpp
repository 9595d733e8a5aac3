// The support conversations headless: the threads list (order, creators,
// unread state, marking read, alert cues, new threads and replies written),
// the create-thread form (validity, the thread it builds, its draft) and a
// thread's messages (authors, rows, sends, a failed send given back, drafts).
#include <gtest/gtest.h>

#include "Tavrine/discussions/support/adapters/SupportTestSupport.h"
#include "platform/rx/DisposeBag.h"
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace tavrine {
namespace support_adapters_tests {

using namespace support_testing;
using platform::images::RgbaImage;

// Collects what a relay emits after this call, so the tests call it before the step they watch.
// The closure and the caller share the vector, which stays valid whichever of them goes first; bag
// ends the subscription.
template <class T, class Relay>
std::shared_ptr<std::vector<T>> record(const Relay& relay, rx::DisposeBag& bag) {
  auto out = std::make_shared<std::vector<T>>();
  relay.asObservable().subscribe([out](const T& v) { out->push_back(v); }).disposed(bag);
  return out;
}

// Each row's flags are joined into a short string, so a mismatch prints the whole row. The second
// half covers the thread view model: read marks, equality and hash, the first message of a new
// thread and raw section numbers.
TEST(SupportRowsTest, MessageRowsSidesNamesTimesAndDays) {
  struct Case {
    const char* name;
    std::vector<MessageViewModel> messages;
    std::vector<std::string> expected;
  };
  auto flags = [](const SupportMessageDisplayConfig& c) {
    std::string f = c.isOutgoingMessage ? "out" : "in";
    if (c.shouldShowSenderName) f += "+name";
    if (c.shouldShowDeliveredDate) f += "+time";
    if (c.shouldShowRelativeDate) f += "+day";
    return f;
  };
  // The name and the time belong to the last row of an author's run, which is why a2 has the time
  // and a1 does not. A long gap also puts the time, but not the name, on the row before it: 21660
  // s (361 minutes) does so and 21659 s does not, so six hours exactly are not enough. The day
  // stands on the first row; no later row here falls on another UTC day.
  for (const Case& c : std::vector<Case>{
           {"two of mine, then support",
            {message("a1", "U1", kNoon), message("a2", "U1", kNoon + 60), message("b1", "S", kNoon + 120)},
            {"out+day", "out+time", "in+name+time"}},
           {"a run interrupted by another author shows the name again",
            {message("b1", "S", kNoon), message("c1", "C", kNoon + 1), message("b2", "S", kNoon + 2)},
            {"in+name+time+day", "in+name+time", "in+name+time"}},
           {"six hours and a minute apart", {message("b1", "S", kNoon - 21660), message("b2", "S", kNoon)},
            {"in+time+day", "in+name+time"}},
           {"a second less", {message("b1", "S", kNoon - 21659), message("b2", "S", kNoon)}, {"in+day", "in+name+time"}},
       }) {
    SCOPED_TRACE(c.name);
    const auto rows = makeSupportDisplayConfigs(c.messages, "U1");
    ASSERT_EQ(rows.size(), c.expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(flags(rows[i]), c.expected[i]) << "row " << i;
  }

  // The last message is m2 while both read marks stand at m1, so the thread is unread on both
  // sides. Marking one side copies m2 into that side's mark and leaves the other at m1.
  auto t = thread("T1", "U1", kNoon, "m2", "m1", "m1");
  const auto byCreator = t.markedSeenByCreator();
  EXPECT_EQ(byCreator.messageIdSeenByCreator, "m2");
  EXPECT_EQ(byCreator.messageIdSeendByKelm, "m1");
  EXPECT_EQ(t.markedSeenByKelm().messageIdSeendByKelm, "m2");
  auto seen = t.withCreator(user("U1", "Una", "Ulm"), true);
  EXPECT_FALSE(seen.withCreator(*seen.createdByUser, false).isSeenByUser);
  // Rows reach the data source as hashable items, so a read state left out of equality would make
  // a row that was just read look unchanged.
  EXPECT_NE(seen, t.withCreator(*seen.createdByUser, false)) << "the read state tells two rows apart";
  EXPECT_NE(std::hash<ThreadViewModel>()(seen), std::hash<ThreadViewModel>()(t.withCreator(*seen.createdByUser, false)));
  const auto first = makeNewThread(seen);
  EXPECT_EQ(first.newMessage.id, "m2");
  EXPECT_EQ(first.newMessage.threadId, "T1");
  EXPECT_EQ(first.newMessage.body, seen.lastMessage);
  EXPECT_FALSE(first.isEmpty());
  auto noMessage = seen;
  // Without a last message id there is no first message to store; ThreadAdapter::saveThread
  // filters such a result out after writing the thread.
  noMessage.lastMessageId.clear();
  EXPECT_TRUE(makeNewThread(noMessage).isEmpty());
  EXPECT_EQ(threadsSectionFromRaw(1), std::nullopt);
  EXPECT_EQ(createThreadSectionFromRaw(2), CreateThreadSection::sendMessage);
  EXPECT_EQ(createThreadSectionFromRaw(3), std::nullopt);
}

// The services run on the immediate scheduler with no delays, so an onNext or a tap has passed
// through the adapter by the time the next line checks it.
TEST(ThreadAdapterTest, AUsersOwnThreadsWithUnreadRepliesAlertsAndReadMarks) {
  SupportServices s;
  auto a = s.threadAdapter();
  rx::DisposeBag bag;
  auto reloads = record<bool>(a->reloadDataRelay, bag);
  auto replies = record<bool>(a->replyArrivedToANonFocusedThread, bag);
  auto started = record<bool>(a->newThreadHasBeenInitiatedRelay, bag);
  auto opened = record<StatefulThread>(a->didIndicateToSelectEntity, bag);
  auto selections = record<CellSelection>(a->selectionSubject, bag);
  a->configureBindings();
  // The provider's order is kept: newest change first. T2 has an unread reply.
  s.threads.onNext({thread("T3", "U1", kNoon + 30), thread("T2", "U1", kNoon + 20, "m9", "m1"),
                    thread("T1", "U1", kNoon + 10)});
  auto rows = a->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, "T3");
  EXPECT_EQ(rows[2].id, "T1");
  for (const auto& r : rows) EXPECT_EQ(r.thread.createdByUser->id, "U1") << "a user's threads are the user's";
  // T3 is read because its last message and the creator's mark are both m1 by default; T2 has m9
  // against m1.
  EXPECT_TRUE(rows[0].thread.isSeenByUser);
  EXPECT_FALSE(rows[1].thread.isSeenByUser);
  EXPECT_EQ(*reloads, (std::vector<bool>{false})) << "the first list is shown without animation";
  // A reply is found by comparing with the rows shown before, and before the first list there are
  // none.
  EXPECT_TRUE(replies->empty());
  EXPECT_TRUE(s.userQueries.empty()) << "an ordinary user reads no other users";

  // A tap on the unread thread marks it read by its creator and opens it.
  a->didSelectItem({0, 1});
  ASSERT_EQ(s.seenByCreator.size(), 1u);
  EXPECT_EQ(s.seenByCreator[0].messageIdSeenByCreator, "m9");
  ASSERT_EQ(opened->size(), 1u);
  EXPECT_EQ(opened->back().id, "T2");
  EXPECT_EQ(a->activeItemId(), "T2");
  ASSERT_FALSE(selections->empty());
  EXPECT_EQ(selections->back().indexPath, (platform::ui::IndexPath{0, 1}));
  EXPECT_EQ(a->rows()[1].thread.messageIdSeenByCreator, "m9") << "the row shows the read mark at once";

  // A tap on a read thread writes nothing and still opens it.
  a->didSelectItem({0, 0});
  EXPECT_EQ(s.seenByCreator.size(), 1u);
  EXPECT_EQ(opened->back().id, "T3");

  // A reply in T1 (not open) rings; a reply in the open T3, unread, is marked read instead.
  s.threads.onNext({thread("T1", "U1", kNoon + 50), thread("T3", "U1", kNoon + 40, "m7", "m1"),
                    thread("T2", "U1", kNoon + 20, "m9", "m9")});
  // T1 moved from kNoon + 10 to kNoon + 50 and is not the active thread, so it rings. T3 is newer
  // too but has been active since the last tap, and T2 keeps its date, so neither counts.
  EXPECT_EQ(replies->size(), 1u);
  EXPECT_TRUE(started->empty());
  // The first entry is the tap on T2. The second comes from the list itself, as T3 arrived with m7
  // against the mark m1.
  ASSERT_EQ(s.seenByCreator.size(), 2u);
  EXPECT_EQ(s.seenByCreator[1].id, "T3");
  EXPECT_TRUE(a->rows()[1].thread.isSeenByUser) << "the open thread counts as read";
  EXPECT_EQ(reloads->back(), true) << "later lists are animated";
}

TEST(ThreadAdapterTest, StaffSeeEveryThreadWithItsCreatorAndHearNewOnes) {
  SupportServices s(true);
  // Only C1 is in the directory, so the query finds nobody for GONE and the support user fills
  // that place.
  s.directory["C1"] = user("C1", "Cem", "Cole");
  auto a = s.threadAdapter();
  rx::DisposeBag bag;
  auto started = record<bool>(a->newThreadHasBeenInitiatedRelay, bag);
  a->configureBindings();
  s.threads.onNext({thread("T2", "GONE", kNoon + 20, "m1", "m1", ""), thread("T1", "C1", kNoon + 10, "m1", "m1", "m1")});
  ASSERT_EQ(s.userQueries.size(), 1u);
  EXPECT_EQ(s.userQueries[0], (std::vector<std::string>{"GONE", "C1"}));
  auto rows = a->rows();
  EXPECT_EQ(rows[0].thread.createdByUser->id, "SUPPORT") << "a creator nobody finds";
  EXPECT_EQ(rows[1].thread.createdByUser->id, "C1");
  EXPECT_FALSE(rows[0].thread.isSeenByUser) << "staff read by the staff's mark";
  EXPECT_TRUE(rows[1].thread.isSeenByUser);
  EXPECT_TRUE(started->empty()) << "the first list announces nothing";

  // T3 is not among the rows shown, but U1 is the signed-in staff member, so it stays silent. In
  // the next list T4 is the one thread not shown before and C1 started it, so it rings once.
  s.threads.onNext({thread("T3", "U1", kNoon + 25), thread("T2", "GONE", kNoon + 20), thread("T1", "C1", kNoon + 10)});
  EXPECT_TRUE(started->empty()) << "a thread the user started rings nothing";
  s.threads.onNext({thread("T4", "C1", kNoon + 30), thread("T3", "U1", kNoon + 25), thread("T2", "GONE", kNoon + 20),
                    thread("T1", "C1", kNoon + 10)});
  EXPECT_EQ(started->size(), 1u);

  // Staff open somebody's thread: the tap marks it read by the staff.
  a->didSelectItem({0, 2});
  // Index 2 is T2 in the latest order T4, T3, T2, T1. Its creator is not U1, so the tap writes the
  // staff's mark and leaves the creator's alone.
  ASSERT_EQ(s.seenByKelm.size(), 1u);
  EXPECT_EQ(s.seenByKelm[0].id, "T2");
  EXPECT_TRUE(s.seenByCreator.empty());
}

// The form and the list are joined by hand here: the thread that the form builds goes into a
// payload, and the payload into the subject that makes the list write it.
TEST(ThreadAdapterTest, ANewThreadIsWrittenWithItsFirstMessageAndOpened) {
  SupportServices s;
  s.drafts->setNewThread("U1", {"Export fails", "It stops at 40%"});
  auto a = s.threadAdapter();
  rx::DisposeBag bag;
  auto opened = record<StatefulThread>(a->didIndicateToSelectEntity, bag);
  auto errors = record<std::exception_ptr>(a->errorAlerts, bag);
  a->configureBindings();
  // The new thread is missing from this first list, so its opening further down comes from the
  // save and not from a list.
  s.threads.onNext({});
  auto form = s.createThreadAdapter();
  form->bindForm();
  form->didChangeName("Export fails", TextFieldPurpose::name);
  form->didChangeText("It stops at 40%", false);
  const auto built = form->buildThread(false);

  auto payload = [](const ThreadViewModel& t, TransactionMode mode) {
    EntityPayload p;
    p.data = {platform::ui::AnyHashable(t)};
    p.entityType = EntityType::thread;
    p.transactionMode = mode;
    return p;
  };
  // Failing first: the error is reported and the draft stays for another try.
  s.failThreadSaves = true;
  // The fake store answers with an error and records nothing, which is why savedThreads is still
  // empty after the update payload below.
  a->entityModificationSubject.onNext(payload(built, TransactionMode::createOrUpdate));
  EXPECT_EQ(errors->size(), 1u);
  EXPECT_TRUE(opened->empty());
  // These services clear the draft only in didStoreNewThread, which runs after both the thread and
  // its message are stored.
  EXPECT_EQ(s.drafts->newThread("U1").subject, "Export fails");

  s.failThreadSaves = false;
  a->entityModificationSubject.onNext(payload(built, TransactionMode::update));
  EXPECT_TRUE(s.savedThreads.empty()) << "an update payload changes nothing";
  // The same thread is sent again with the same ids, so the retry writes what the form built. Its
  // two dates are equal, which marks it as new, and so the first message is written as well.
  a->entityModificationSubject.onNext(payload(built, TransactionMode::createOrUpdate));
  ASSERT_EQ(s.savedThreads.size(), 1u);
  ASSERT_EQ(s.savedMessages.size(), 1u);
  EXPECT_EQ(s.savedMessages[0].id, built.lastMessageId);
  EXPECT_EQ(s.savedMessages[0].threadId, built.id);
  EXPECT_EQ(s.savedMessages[0].body, "It stops at 40%");
  ASSERT_EQ(opened->size(), 1u);
  EXPECT_EQ(opened->back().id, built.id);
  EXPECT_TRUE(opened->back().state.selected);
  EXPECT_EQ(a->activeItemId(), built.id);
  EXPECT_TRUE(s.drafts->newThread("U1").subject.empty()) << "the draft goes once the thread is written";

  // A message sent in the thread becomes its last one; the creator's side has read it.
  s.threads.onNext({built});
  // The thread is looked up among the rows, so it had to be in a list first. The date becomes
  // kNoon + 99 against a creation at kNoon, and with two different dates the thread is written
  // alone, without a first message.
  a->newMessageAddedSubject.onNext({built.id, "M2", "Any news?", ChatMessageType::plainText, Timestamp(kNoon + 99, 0), "U1"});
  ASSERT_EQ(s.savedThreads.size(), 2u);
  const auto& updated = s.savedThreads[1];
  EXPECT_EQ(updated.lastMessageId, "M2");
  EXPECT_EQ(updated.lastMessage, "Any news?");
  EXPECT_EQ(updated.modifiedDate, Timestamp(kNoon + 99, 0));
  EXPECT_EQ(updated.messageIdSeenByCreator, "M2");
  EXPECT_EQ(updated.messageIdSeendByKelm, built.messageIdSeendByKelm);
  // No list was pushed in between, so M3 is applied to the row as built and not on top of M2.
  a->newMessageAddedSubject.onNext({built.id, "M3", "Fixed.", ChatMessageType::plainText, Timestamp(kNoon + 120, 0), "STAFF"});
  EXPECT_EQ(s.savedThreads.back().messageIdSeendByKelm, "M3") << "anyone else writes for the staff's side";
  EXPECT_EQ(s.savedMessages.size(), 1u) << "an existing thread writes no first message";
}

TEST(CreateThreadAdapterTest, SendsOnlyASubjectAndAMessageAndKeepsTheDraft) {
  SupportServices s;
  auto a = s.createThreadAdapter();
  rx::DisposeBag bag;
  auto payloads = record<EntityPayload>(a->entityModificationRelay, bag);
  a->bindForm();
  struct Case {
    const char* subject;
    const char* message;
    bool valid;
  };
  // The cases share one form, each typing over the one before. Spaces, tabs and line breaks count
  // as blank. The last case leaves the subject Export in place, so only a message is missing for
  // the save that follows.
  for (const Case& c : std::vector<Case>{{"", "", false},
                                         {"Export", " \n\t", false},
                                         {"  ", "Hello", false},
                                         {"Export", "Hello", true},
                                         {"Export", "", false}}) {
    a->didChangeName(c.subject, TextFieldPurpose::name);
    a->didChangeText(c.message, false);
    EXPECT_EQ(a->validFormRelay().value().isSavable(), c.valid) << "'" << c.subject << "' / '" << c.message << "'";
    // Called on an invalid form on purpose: saveThread itself has to hold the thread back.
    if (!c.valid) a->saveThread();
  }
  EXPECT_TRUE(payloads->empty()) << "nothing half-typed is sent";
  a->didChangeText("It stops at 40%", false);
  a->saveThread();
  ASSERT_EQ(payloads->size(), 1u);
  const auto* t = payloads->back().first<ThreadViewModel>();
  ASSERT_TRUE(t);
  EXPECT_EQ(payloads->back().transactionMode, TransactionMode::createOrUpdate);
  EXPECT_NE(t->id, t->lastMessageId);
  EXPECT_EQ(t->creationDate, t->modifiedDate) << "how the list knows a new thread";
  EXPECT_EQ(t->lastMessageDate, t->creationDate);
  // The writer has read their own first message. The staff's mark stays empty, so the thread is
  // unread for them.
  EXPECT_EQ(t->messageIdSeenByCreator, t->lastMessageId);
  EXPECT_TRUE(t->messageIdSeendByKelm.empty());
  EXPECT_EQ(t->createdBy, "U1");
  EXPECT_EQ(s.drafts->newThread("U1").message, "It stops at 40%") << "kept until the list has written it";

  // Staff carry the message in both read marks.
  SupportServices staff(true);
  auto b = staff.createThreadAdapter();
  b->bindForm();
  const auto staffThread = b->buildThread(false);
  EXPECT_EQ(staffThread.messageIdSeendByKelm, staffThread.lastMessageId);

  // A form opened later shows the draft.
  auto reopened = s.createThreadAdapter();
  // This adapter shares s.drafts but none of the first form's state, so the texts can only come
  // from the stored draft.
  reopened->bindForm();
  EXPECT_EQ(reopened->formThreadSubject(), "Export");
  EXPECT_EQ(reopened->formInitialMessage(), "It stops at 40%");
}

// The user's draft fills only an empty form: what is typed while it is read stays.
TEST(CreateThreadAdapterTest, TextTypedWhileTheDraftIsReadStays) {
  // Runs a callback in the middle of a defaults read. That places the typing between the start of
  // the draft read and its result without needing a second thread.
  struct DefaultsReadWhileTyping : platform::prefs::InMemoryUserDefaults {
    mutable std::function<void()> whileReading;
    std::optional<platform::plist::Value> value(std::string_view key) const override {
      // The callback is taken out before it runs, so it fires once, and a defaults read caused by
      // the typing does not call it again.
      if (auto typing = std::exchange(whileReading, nullptr)) typing();
      return InMemoryUserDefaults::value(key);
    }
  };
  SupportServices s;
  auto defaults = std::make_shared<DefaultsReadWhileTyping>();
  s.drafts = std::make_shared<SupportDrafts>(defaults);
  s.drafts->setNewThread("U1", {"An old subject", "An old message"});
  auto a = s.createThreadAdapter();
  // Set only after the old draft is stored and the adapter exists, so that a read during the setup
  // cannot use it up.
  defaults->whileReading = [&] {
    a->didChangeName("Export fails", TextFieldPurpose::name);
    a->didChangeText("It stops at 40%", false);
  };
  a->bindForm();
  EXPECT_EQ(a->formThreadSubject(), "Export fails");
  EXPECT_EQ(a->formInitialMessage(), "It stops at 40%");
  EXPECT_TRUE(a->validFormRelay().value().isSavable());
}

// As in the threads list, a ring comes from comparing a list with the one before it, so the order
// of the pushes matters.
TEST(MessageAdapterTest, LoadsTheThreadWithAuthorsAndRingsForReplies) {
  SupportServices s;
  s.directory["S1"] = user("S1", "Sam", "Staff");
  auto a = s.messageAdapter();
  rx::DisposeBag bag;
  auto arrived = record<bool>(a->newMessageArrivedRelay, bag);
  a->setActiveThread("T1");
  a->load();
  s.list("T1").onNext({message("1", "U1", kNoon), message("2", "S1", kNoon + 1), message("3", "GONE", kNoon + 2)});
  auto rows = a->availableMessages();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].message.messageCreator->id, "U1");
  EXPECT_TRUE(rows[0].isOutgoingMessage);
  EXPECT_EQ(rows[1].message.messageCreator->id, "S1");
  EXPECT_EQ(rows[2].message.messageCreator->id, "SUPPORT") << "an author nobody finds";
  EXPECT_TRUE(arrived->empty()) << "the first list rings nothing";

  s.list("T1").onNext({message("1", "U1", kNoon), message("2", "S1", kNoon + 1), message("3", "GONE", kNoon + 2),
                       message("4", "S1", kNoon + 3)});
  EXPECT_EQ(arrived->size(), 1u);
  // Messages 2 and 3 have dropped out and 5 is by U1; neither a missing message nor the user's own
  // counts as an arrival.
  s.list("T1").onNext({message("1", "U1", kNoon), message("4", "S1", kNoon + 3), message("5", "U1", kNoon + 4)});
  EXPECT_EQ(arrived->size(), 1u) << "the user's own message rings nothing";

  // Another thread replaces the stream; a late list of the first is dropped and nothing rings.
  a->setActiveThread("T2");
  // This is the first list of T2, so x does not ring although S1 wrote it.
  s.list("T2").onNext({message("x", "S1", kNoon, "other", "T2")});
  s.list("T1").onNext({message("late", "S1", kNoon)});
  ASSERT_EQ(a->availableMessages().size(), 1u);
  EXPECT_EQ(a->availableMessages()[0].message.id, "x");
  EXPECT_EQ(arrived->size(), 1u);

  a->setActiveThread("");
  EXPECT_FALSE(a->activeThreadId().empty()) << "a thread not yet written gets an id of its own";
}

TEST(MessageAdapterTest, SendsImagesAndTextAsMessagesAndGivesAFailedOneBack) {
  SupportServices s;
  auto a = s.messageAdapter();
  rx::DisposeBag bag;
  auto sending = record<bool>(a->showSendingActivity, bag);
  auto added = record<NewMessageSummary>(a->didAddNewMessage, bag);
  auto failed = record<FailedMessage>(a->didFailToSendMessage, bag);
  a->setActiveThread("T1");
  a->load();
  s.list("T1").onNext({});
  RgbaImage image;
  image.width = image.height = 2;
  image.pixels.assign(16, 200);
  // One accept is one batch: its items are stored as separate messages in the given order, and the
  // sending state goes on and off once for all of them.
  a->addNewMessageRelay.accept({image, image, std::string("Here is the screen")});
  ASSERT_EQ(s.savedMessages.size(), 3u);
  ASSERT_EQ(sending->size(), 2u);
  EXPECT_EQ(s.savedMessages[0].messageType, ChatMessageType::image);
  // The path is built from the thread and the message's own id, so two copies of the same image do
  // not share one.
  EXPECT_EQ(s.savedMessages[0].iconRelativePath, "threads/T1/" + s.savedMessages[0].id + ".jpg");
  EXPECT_TRUE(s.savedMessages[0].temporaryMediaReference);
  EXPECT_EQ(s.savedMessages[2].body, "Here is the screen");
  std::set<std::string> ids;
  for (const auto& m : s.savedMessages) {
    ids.insert(m.id);
    EXPECT_EQ(m.createdBy, "U1");
    EXPECT_EQ(m.threadId, "T1");
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(*sending, (std::vector<bool>{true, false}));
  ASSERT_EQ(added->size(), 3u);
  EXPECT_EQ(added->back().messageBody, "Here is the screen");
  EXPECT_EQ(added->back().senderId, "U1");

  a->addNewMessageRelay.accept({std::string("   ")});
  EXPECT_EQ(sending->size(), 2u) << "blank text sends nothing";

  // A failed store hands the text back with the reason, and ends the sending state.
  s.failMessageSaves = true;
  // The failed batch still emits true and then false, which takes the count from 2 to 4.
  a->addNewMessageRelay.accept({std::string("Still broken")});
  ASSERT_EQ(failed->size(), 1u);
  ASSERT_EQ(sending->size(), 4u);
  EXPECT_EQ(std::get<std::string>(failed->back().item), "Still broken");
  EXPECT_EQ(failed->back().threadId, "T1");
  // The reason has to keep the text of the fake store's error, not just report that something
  // failed.
  EXPECT_NE(failed->back().reason.find("unreachable"), std::string::npos) << failed->back().reason;
  EXPECT_EQ(added->size(), 3u);

  // Drafts are kept per thread and come back once the user is known.
  auto drafts = record<std::pair<std::string, std::string>>(a->draftRelay, bag);
  a->saveDraft("T1", "half a sentence");
  // Leaving T1 and coming back makes the adapter relay its draft. Only the last value is checked,
  // so it does not matter whether T2 relays one too.
  a->setActiveThread("T2");
  a->setActiveThread("T1");
  ASSERT_FALSE(drafts->empty());
  EXPECT_EQ(drafts->back(), (std::pair<std::string, std::string>{"T1", "half a sentence"}));
  EXPECT_TRUE(a->draft("T2").empty());
}

}  // namespace support_adapters_tests
}  // namespace tavrine
