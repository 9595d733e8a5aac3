#include "Tavrine/di/AccountWrites.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <map>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"
#include "Tavrine/modules/heldchanges/HeldChangesFeed.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindowView.h"
#include "Tavrine/users/StoredReads.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Timestamp.h"
#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

std::string shortDateText(const platform::docdb::Timestamp& at) {
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(at.seconds()), QLocale::ShortFormat).toStdString();
}

namespace {

// Set on the thread that switches the database's account, while it does.
thread_local bool switchingAccount = false;

}  // namespace

std::shared_ptr<HeldChangesFeed> followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                                               const std::shared_ptr<platform::docdb::Database>& db) {
  std::weak_ptr<platform::docdb::Database> weak = db;
  HeldChangesFeed::Inputs inputs;
  inputs.readNames = [weak](std::vector<std::string> ids, HeldChangesFeed::NamesRead done) {
    readAccountNames(weak.lock(), std::move(ids), std::move(done));
  };
  inputs.dateText = shortDateText;
  inputs.makeView = makeHeldChangesWindowView;
  auto feed = HeldChangesFeed::make(db, std::move(inputs));
  // What a sign-in sent on and met newer ones: the backend's answers are heard
  // on the database's threads, whenever they come (also before the switch's
  // call returns); the questions the switch asks again itself (kept from
  // before, or found here) on the thread that switches, and are not of what
  // it sent on. The notice that they are being sent goes once the window
  // holds one of them.
  struct Resumed {
    std::atomic<size_t> answered{0};
    QPointer<QWidget> sendingNotice;  // GUI thread
  };
  auto resumed = std::make_shared<Resumed>();
  db->setHeldWriteConflictHandler([feed, resumed](const platform::docdb::HeldWriteConflict& conflict) {
    if (!switchingAccount) {
      ++resumed->answered;
      platform::rx::MainScheduler::instance()->schedule([resumed] {
        if (resumed->sendingNotice) resumed->sendingNotice->deleteLater();
      });
    }
    feed->heard(conflict);
  });
  // Called on the identity client's queue right as the user changes, before
  // the sign-in's completion: the account's first writes already go out as its own.
  auth->addAuthStateDidChangeListener([weak, resumed, feed](std::shared_ptr<platform::identity::User> user) {
    auto db = weak.lock();
    if (!db) return;
    const std::string before = db->account();
    const std::string uid = user ? user->uid() : std::string();
    // What was asked of the account before goes with it (before the new account's questions come).
    if (before != uid) feed->accountChanged();
    // Counted from before the switch: the backend may answer what it sends on before it returns.
    const size_t answeredBefore = resumed->answered.load();
    switchingAccount = true;
    auto turn = db->setAccount(uid);
    switchingAccount = false;
    turn = switchAsTold(*db, before, uid, user != nullptr, turn);
    auto tell = [resumed](const HeldWritesNotice& notice, std::optional<size_t> sendingSince) {
      platform::rx::MainScheduler::instance()->schedule([notice, sendingSince, resumed] {
        // One already asked about is in the window: it is not being sent.
        if (sendingSince && resumed->answered.load() > *sendingSince) return;
        platform::ui::BannerCard card;
        card.title = notice.title;
        card.body = notice.body;
        card.symbolName = "info.circle";
        QWidget* shown = platform::ui::BannerPresenter::show(card, 12);
        if (sendingSince) resumed->sendingNotice = shown;
      });
    };
    const bool sending = saysSending(turn, user != nullptr);
    if (auto notice = heldWritesNotice(turn, user != nullptr))
      tell(*notice, sending ? std::optional<size_t>(answeredBefore) : std::nullopt);
    // Those sent on may meet newer ones at the backend: once all are through, the notice says which wait for an answer.
    if (user && turn.resumed > 0) {
      const size_t count = turn.resumed;
      db->waitForPendingWrites([weak, resumed, answeredBefore, count, uid, tell](const platform::docdb::Status&) {
        auto db = weak.lock();
        if (!db || db->account() != uid) return;
        if (auto notice = resumedWritesNotice(count, resumed->answered.load() - answeredBefore))
          tell(*notice, std::nullopt);
      });
    }
  });
  return feed;
}

std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db) {
  auto user = auth ? auth->currentUser() : nullptr;
  if (db && db->account() != (user ? user->uid() : std::string())) return std::nullopt;
  return platform::identity::idTokenFor(auth);
}

}  // namespace tavrine
