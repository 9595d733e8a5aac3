#include "Tavrine/di/AccountWrites.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <map>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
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

std::string changes(size_t n) { return n == 1 ? "1 change" : std::to_string(n) + " changes"; }

}  // namespace

namespace {

struct SignOutWrites {
  platform::Mutex mutex;
  std::map<const platform::docdb::Database*, size_t> writes GUARDED_BY(mutex);
};

SignOutWrites& signOutWrites() {
  static SignOutWrites noted;
  return noted;
}

// The count noted for `db` at its sign-out, taken once.
size_t takeSignOutWrites(const platform::docdb::Database& db) {
  auto& noted = signOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.writes.find(&db);
  if (it == noted.writes.end()) return 0;
  const size_t n = it->second;
  noted.writes.erase(it);
  return n;
}

// The sign-out's own writes still held for each account that signed out,
// per store: not the user's changes, in any count of another account's.
struct HeldSignOutWrites {
  platform::Mutex mutex;
  std::map<const platform::docdb::Database*, std::map<std::string, size_t>> held GUARDED_BY(mutex);
};

HeldSignOutWrites& heldSignOutWrites() {
  static HeldSignOutWrites noted;
  return noted;
}

void noteHeldSignOutWrites(const platform::docdb::Database& db, const std::string& account, size_t writes) {
  if (account.empty() || writes == 0) return;
  auto& noted = heldSignOutWrites();
  platform::MutexLock lock(noted.mutex);
  noted.held[&db][account] += writes;
}

// Those of every account, as held now (none forgotten).
size_t heldSignOutWritesOf(const platform::docdb::Database& db) {
  auto& noted = heldSignOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.held.find(&db);
  size_t all = 0;
  if (it != noted.held.end())
    for (const auto& [account, writes] : it->second) all += writes;
  return all;
}

// Those of the accounts other than `signedIn`; `signedIn`'s own go out now, and are forgotten.
size_t takeHeldSignOutWritesBut(const platform::docdb::Database& db, const std::string& signedIn) {
  auto& noted = heldSignOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.held.find(&db);
  if (it == noted.held.end()) return 0;
  it->second.erase(signedIn);
  size_t others = 0;
  for (const auto& [account, writes] : it->second) others += writes;
  return others;
}

}  // namespace

void noteSignOutWrites(const platform::docdb::Database& db, size_t writes) {
  auto& noted = signOutWrites();
  platform::MutexLock lock(noted.mutex);
  noted.writes[&db] = writes;
}

platform::docdb::Database::AccountSwitch withoutSignOutWrites(platform::docdb::Database::AccountSwitch turn,
                                                              size_t ownWrites) {
  // Writes go out in order: when any is kept, the last ones (the sign-out's) are.
  turn.keptForPrevious = turn.keptForPrevious > ownWrites ? turn.keptForPrevious - ownWrites : 0;
  return turn;
}

std::optional<HeldWritesNotice> heldWritesNotice(const platform::docdb::Database::AccountSwitch& turn, bool signedIn) {
  HeldWritesNotice notice;
  if (turn.keptForPrevious > 0) {
    const bool one = turn.keptForPrevious == 1;
    notice.title = "Changes kept for the account that signed out";
    notice.body = changes(turn.keptForPrevious) + (one ? " was" : " were") +
                  " made here by the account that signed out and not sent yet. " + (one ? "It stays" : "They stay") +
                  " on this computer and " + (one ? "goes" : "go") + " out when that account signs in here again" +
                  (signedIn ? "; nothing of it is sent as yours." : ".");
    return notice;
  }
  if (signedIn && turn.keptForOthers > 0) {
    notice.title = "Changes of another account are kept";
    notice.body = changes(turn.keptForOthers) + " made here by another account " +
                  (turn.keptForOthers == 1 ? "waits" : "wait") +
                  " until that account signs in here again; nothing of it is sent as yours.";
    return notice;
  }
  if (signedIn && turn.resumed > 0) {
    notice.title = "Your changes are being sent";
    notice.body = changes(turn.resumed) + " you made here before " + (turn.resumed == 1 ? "is" : "are") +
                  " being sent now.";
    return notice;
  }
  return std::nullopt;
}

std::optional<HeldWritesNotice> resumedWritesNotice(size_t resumed, size_t asked) {
  asked = std::min(asked, resumed);
  if (asked == 0) return std::nullopt;
  HeldWritesNotice notice;
  notice.title = "Your changes meet newer ones";
  if (asked == resumed) {
    notice.body = changes(resumed) + " you made here before " +
                  (resumed == 1 ? "meets a newer one and waits" : "meet newer ones and wait") + " for your answer.";
    return notice;
  }
  const size_t sent = resumed - asked;
  notice.body = "Of " + changes(resumed) + " you made here before, " + std::to_string(asked) + " " +
                (asked == 1 ? "meets a newer one and waits" : "meet newer ones and wait") + " for your answer; " +
                (sent == 1 ? "the other was sent." : "the other " + std::to_string(sent) + " were sent.");
  return notice;
}

KeptForOthers keptForOtherAccounts(const platform::docdb::Database& db) {
  KeptForOthers kept;
  for (const auto& conflict : db.heldWriteConflictsOfOthers()) kept.asked += heldChangeRows(conflict, {}).size();
  const size_t held = db.heldWriteCount(), own = heldSignOutWritesOf(db);
  kept.unsent = held > own ? held - own : 0;
  return kept;
}

std::string keptForOthersText(KeptForOthers kept) {
  std::string text;
  if (kept.asked > 0)
    text = platform::strings::localizedFormat("held_changes_welcome_asked", {kept.asked});
  if (kept.unsent > 0) {
    if (!text.empty()) text += " ";
    text += platform::strings::localizedFormat("held_changes_welcome_unsent", {kept.unsent});
  }
  return text;
}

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
    if (!user) {
      const auto told = withoutSignOutWrites(turn, takeSignOutWrites(*db));
      noteHeldSignOutWrites(*db, before, turn.keptForPrevious - told.keptForPrevious);
      turn = told;
    } else {
      turn.keptForOthers -= std::min(turn.keptForOthers, takeHeldSignOutWritesBut(*db, uid));
    }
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
    const bool sending = user && turn.keptForPrevious == 0 && turn.keptForOthers == 0 && turn.resumed > 0;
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
