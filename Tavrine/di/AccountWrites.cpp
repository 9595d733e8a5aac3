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
#include "Tavrine/shared/PersonName.h"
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

namespace {

void readStoredTextsFrom(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                         std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done,
                         platform::docdb::Source source) {
  std::optional<platform::docdb::DocumentReference> document;
  try {
    document = db->document(path);
  } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold
    done(std::vector<std::string>(fields.size()));
    return;
  }
  std::weak_ptr<platform::docdb::Database> weak = db;
  document->getDocument(source, [weak, path, fields, done, source](const platform::docdb::DocumentSnapshot& snapshot,
                                                                   const platform::docdb::Status& status) {
    if (!status.ok() || !snapshot.exists())
      if (auto db = weak.lock(); db && source == platform::docdb::Source::Cache) {
        readStoredTextsFrom(db, path, fields, done, platform::docdb::Source::Server);
        return;
      }
    std::vector<std::string> texts(fields.size());
    if (status.ok() && snapshot.exists())
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (auto value = snapshot.get(fields[i]); value && value->ifString()) texts[i] = *value->ifString();
    done(std::move(texts));
  });
}

// The names of the accounts `ids`, from their records in the store.
void readNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
               std::map<std::string, std::string> names, std::function<void(std::map<std::string, std::string>)> done) {
  if (ids.empty() || !db) {
    done(std::move(names));
    return;
  }
  const std::string id = ids.back();
  ids.pop_back();
  readStoredTexts(db, "users/" + id, {"firstName", "lastName"},
                  [db, id, ids, names, done](std::vector<std::string> name) mutable {
                    // A read that failed (the account's sign-in not through yet) names nobody: read again later.
                    if (std::string named = personDisplayName(name[0], name[1]); !named.empty()) names[id] = named;
                    readNames(db, std::move(ids), std::move(names), std::move(done));
                  });
}

}  // namespace

void readStoredTexts(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                     std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done) {
  readStoredTextsFrom(db, path, std::move(fields), std::move(done), platform::docdb::Source::Cache);
}

void readAccountNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
                      std::function<void(std::map<std::string, std::string>)> done) {
  readNames(db, std::move(ids), {}, std::move(done));
}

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
