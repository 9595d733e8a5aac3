#include "Tavrine/di/AccountWrites.h"

#include <QDateTime>
#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>

#include "Tavrine/modules/heldchanges/HeldChangesAdapter.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "Tavrine/shared/PersonName.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/QuerySnapshot.h"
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

// The changes asked about in each program's store, and the window listing them. GUI thread.
struct HeldChangesShown {
  std::weak_ptr<platform::docdb::Database> db;  // an entry of a store gone is not another's
  std::shared_ptr<HeldChangesAdapter> adapter;
  QPointer<HeldChangesWindow> window;
  // Who made the newer texts, by account id, as read for the changes.
  std::shared_ptr<std::map<std::string, std::string>> names = std::make_shared<std::map<std::string, std::string>>();
  // The keys the changes write, as the store has them now.
  std::shared_ptr<std::map<std::string, HeldChangeKeyState>> keys =
      std::make_shared<std::map<std::string, HeldChangeKeyState>>();
  // The collections of those keys, followed while any of them is listed.
  std::map<std::string, platform::docdb::ListenerRegistration> following;
  // Names asked for and not read yet, and how often asked.
  std::map<std::string, int> naming;
  // Changes heard and not listed yet: each waits until who made theirs is
  // read and its keys are known, so that its rows show right from the first.
  struct Waiting {
    platform::docdb::HeldWriteConflict conflict;
    std::chrono::steady_clock::time_point since;
  };
  std::map<int64_t, Waiting> waiting;
  // The collections followed whose keys are known (their first snapshot came).
  std::set<std::string> keysRead;
  // The projects of those keys, followed too: a deleted one takes no write, so what waits for it is dropped.
  std::map<std::string, platform::docdb::ListenerRegistration> projectsFollowed;
  std::map<std::string, std::string> deletedProjects;  // by id, their names
  // The account's writes that were going out when a change was heard: more may meet newer ones.
  bool writesOut = false;
  bool heardMeanwhile = false;
  bool recheckQueued = false;  // a look at the changes waiting, once the first is due
};

// How long a change heard waits to be listed, at most, for its writer's name and its keys.
constexpr auto kListedWithin = std::chrono::seconds(3);
std::map<const platform::docdb::Database*, HeldChangeRights>& heldChangeRights() {
  static std::map<const platform::docdb::Database*, HeldChangeRights> rights;
  return rights;
}
std::map<const platform::docdb::Database*, HeldChangesShown>& heldChangesShown() {
  static std::map<const platform::docdb::Database*, HeldChangesShown> shown;
  return shown;
}

std::string dateText(const platform::docdb::Timestamp& at) { return shortDateText(at); }

// Who made the newer texts of a change, each once: a value's writer, or the record's.
std::vector<std::string> authorsOf(const platform::docdb::HeldWriteConflict& conflict) {
  std::vector<std::string> ids;
  auto add = [&ids](const platform::docdb::Value& by) {
    if (const auto* id = by.ifString(); id && !id->empty() && std::find(ids.begin(), ids.end(), *id) == ids.end())
      ids.push_back(*id);
  };
  for (const auto& f : conflict.fields) {
    if (!f.theirs) continue;
    if (f.field == "modifiedBy" || (f.field.size() > 11 && f.field.compare(f.field.size() - 11, 11, ".modifiedBy") == 0))
      add(*f.theirs);
    else if (const auto* whole = f.theirs->ifMap())
      if (auto by = whole->find("modifiedBy"); by != whole->end()) add(by->second);
  }
  return ids;
}

HeldChangesShown* shownFor(const std::shared_ptr<platform::docdb::Database>& db) {
  auto it = db ? heldChangesShown().find(db.get()) : heldChangesShown().end();
  if (it == heldChangesShown().end() || it->second.db.lock() != db || !it->second.adapter) return nullptr;
  return &it->second;
}

// A listed change asked again as the adapter has it: with names read, or key states known since.
void askAgain(HeldChangesShown& shown, int64_t id) {
  if (const auto* conflict = shown.adapter->conflict(id)) {
    const platform::docdb::HeldWriteConflict copy = *conflict;
    shown.adapter->add(copy);
  }
}

void listWaiting(const std::weak_ptr<platform::docdb::Database>& weak);

// The names of who made theirs that are not known yet, read; a read that
// finds none (the sign-in not through yet) is tried again a few times.
void nameAuthors(const std::weak_ptr<platform::docdb::Database>& weak, const platform::docdb::HeldWriteConflict& conflict) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown) return;
  std::vector<std::string> authors = authorsOf(conflict);
  std::erase_if(authors, [shown](const std::string& id) { return shown->names->count(id) || shown->naming.count(id); });
  for (const auto& id : authors) shown->naming[id] = 0;
  struct Reader {
    static void run(const std::weak_ptr<platform::docdb::Database>& weak, std::vector<std::string> ids) {
      readNames(weak.lock(), ids, {}, [weak, ids](std::map<std::string, std::string> names) {
        platform::rx::MainScheduler::instance()->schedule([weak, ids, names] {
          auto db = weak.lock();
          HeldChangesShown* shown = shownFor(db);
          if (!shown) return;
          std::vector<std::string> again;
          for (const auto& id : ids) {
            if (auto it = names.find(id); it != names.end()) {
              (*shown->names)[id] = it->second;
              shown->naming.erase(id);
            } else if (++shown->naming[id] < 10) {
              again.push_back(id);
            }
          }
          if (!names.empty()) {
            for (int64_t id : shown->adapter->listed()) askAgain(*shown, id);
            listWaiting(weak);
          }
          if (!again.empty())
            QTimer::singleShot(std::chrono::seconds(2), qApp, [weak, again] { run(weak, again); });
        });
      });
    }
  };
  if (!authors.empty()) Reader::run(weak, std::move(authors));
}

// The keys of a followed collection are known (or cannot be read): the changes waiting on them may be listed.
void heldKeysRead(const std::weak_ptr<platform::docdb::Database>& weak, const std::string& collection) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown || !shown->following.count(collection) || !shown->keysRead.insert(collection).second) return;
  listWaiting(weak);
}

// A key under a listed change changed in the store (a save, a deletion):
// its rows show what it holds now.
void heldKeysChanged(const std::weak_ptr<platform::docdb::Database>& weak, const platform::docdb::QuerySnapshot& snapshot) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown) return;
  const auto documents = shown->adapter->documents();
  std::set<std::string> touched;
  // Every key's state is kept, not only the listed ones': a change listed after this snapshot finds its own.
  for (const auto& change : snapshot.documentChanges) {
    const std::string path = change.document.path().canonical();
    HeldChangeKeyState state;
    if (change.type != platform::docdb::DocumentChange::Type::Removed && change.document.exists()) {
      auto flag = [&](const char* name) {
        const auto& data = change.document.data();
        auto it = data.find(name);
        return it != data.end() && it->second.type() == platform::docdb::Value::Type::Boolean && it->second.booleanValue();
      };
      state = HeldChangeKeyState{true, flag("isPlural"), flag("isDeleted")};
    }
    (*shown->keys)[path] = state;
    if (std::binary_search(documents.begin(), documents.end(), path)) touched.insert(path);
  }
  if (touched.empty()) return;
  for (int64_t id : shown->adapter->listed()) {
    const auto* conflict = shown->adapter->conflict(id);
    if (!conflict || std::none_of(conflict->fields.begin(), conflict->fields.end(),
                                  [&](const auto& f) { return touched.count(f.document) > 0; }))
      continue;
    auto fresh = db->refreshHeldWriteConflict(id);
    if (!fresh) continue;
    shown->adapter->add(*fresh);
    nameAuthors(weak, *fresh);
  }
}

std::string projectOfDocument(const std::string& document);
void heldProjectChanged(const std::weak_ptr<platform::docdb::Database>& weak, const std::string& id,
                        const platform::docdb::DocumentSnapshot& record);

// The collections of the keys listed are followed while any is listed; what
// comes of them refreshes the rows.
void followHeldKeys(const std::weak_ptr<platform::docdb::Database>& weak) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown) return;
  std::set<std::string> collections;
  auto note = [&](const std::string& document) {
    if (const auto slash = document.rfind('/'); slash != std::string::npos) collections.insert(document.substr(0, slash));
  };
  for (const auto& document : shown->adapter->documents()) note(document);
  for (const auto& [id, waiting] : shown->waiting)
    for (const auto& f : waiting.conflict.fields) note(f.document);
  for (auto it = shown->following.begin(); it != shown->following.end();) {
    if (collections.count(it->first)) {
      ++it;
      continue;
    }
    it->second.remove();
    shown->keysRead.erase(it->first);
    it = shown->following.erase(it);
  }
  std::set<std::string> projects;
  for (const auto& collection : collections)
    if (std::string id = projectOfDocument(collection); !id.empty()) projects.insert(id);
  for (auto it = shown->projectsFollowed.begin(); it != shown->projectsFollowed.end();) {
    if (projects.count(it->first)) {
      ++it;
      continue;
    }
    it->second.remove();
    it = shown->projectsFollowed.erase(it);
  }
  for (const auto& id : projects) {
    if (shown->projectsFollowed.count(id)) continue;
    try {
      shown->projectsFollowed[id] = db->document("projects/" + id).addSnapshotListener(
          [weak, id](const platform::docdb::DocumentSnapshot& record, const platform::docdb::Status& status) {
            if (status.ok()) heldProjectChanged(weak, id, record);
          },
          [](platform::docdb::Task task) { platform::rx::MainScheduler::instance()->schedule(std::move(task)); });
    } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold
    }
  }
  for (const auto& collection : collections) {
    if (shown->following.count(collection)) continue;
    try {
      shown->following[collection] = db->collection(collection).addSnapshotListener(
          [weak, collection](const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
            if (status.ok()) heldKeysChanged(weak, snapshot);
            heldKeysRead(weak, collection);
          },
          [](platform::docdb::Task task) { platform::rx::MainScheduler::instance()->schedule(std::move(task)); });
    } catch (const platform::docdb::DocdbError&) {  // not a collection a path can hold
    }
  }
}

void showHeldChangesWindow(const std::weak_ptr<platform::docdb::Database>& weak, HeldChangesShown& shown);

// The project of a record of one ("projects/p1/translationKeys/k1": "p1"); "" for another record.
std::string projectOfDocument(const std::string& document) {
  constexpr std::string_view top = "projects/";
  if (!document.starts_with(top)) return {};
  const auto end = document.find('/', top.size());
  return document.substr(top.size(), end == std::string::npos ? std::string::npos : end - top.size());
}

// What is listed of the deleted projects is dropped, with a word: in the window while it stays, else a banner.
void dropWhatIsDeleted(const std::weak_ptr<platform::docdb::Database>& weak) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown || shown->deletedProjects.empty()) return;
  size_t dropped = 0;
  for (const auto& [id, name] : shown->deletedProjects) dropped += shown->adapter->dropDeletedProject(id, name);
  if (dropped == 0) return;
  if (shown->window && shown->window->isVisible() && !shown->adapter->rows().empty()) return;
  const auto said = shown->adapter->takeDropped();
  platform::ui::BannerCard card;
  card.title = platform::strings::localized("held_changes_dropped_title");
  card.body = heldChangesDroppedText(said.rows, said.projectName);
  card.symbolName = "info.circle";
  platform::ui::BannerPresenter::show(card, 12, platform::ui::BannerPresenter::hostWindow());
}

// A project of the changes listed, as its record reads now: marked deleted, what is listed of it goes.
void heldProjectChanged(const std::weak_ptr<platform::docdb::Database>& weak, const std::string& id,
                        const platform::docdb::DocumentSnapshot& record) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown || !record.exists()) return;
  const auto& data = record.data();
  auto deleted = data.find("isDeleted");
  if (deleted == data.end() || deleted->second != platform::docdb::Value(true)) return;
  auto name = data.find("name");
  shown->deletedProjects[id] = name != data.end() && name->second.ifString() ? *name->second.ifString() : std::string();
  dropWhatIsDeleted(weak);
}

// Whether more changes may still come: some heard and not listed yet, or
// the account's writes still going out. The window says so.
void sayWhetherGathering(HeldChangesShown& shown) {
  shown.adapter->setGathering(!shown.waiting.empty() || shown.writesOut);
}

// The account's writes going out when a change is heard may meet newer ones
// too: until they are through, the count is said to be one so far.
void watchWritesOut(const std::weak_ptr<platform::docdb::Database>& weak) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown) return;
  if (shown->writesOut) {
    shown->heardMeanwhile = true;
    return;
  }
  if (db->pendingWriteCount() == 0) return;
  shown->writesOut = true;
  shown->heardMeanwhile = false;
  db->waitForPendingWrites(
      [weak](const platform::docdb::Status&) {
        auto db = weak.lock();
        HeldChangesShown* shown = shownFor(db);
        if (!shown) return;
        shown->writesOut = false;
        // Writes made since the wait began may be out still.
        if (shown->heardMeanwhile) watchWritesOut(weak);
        sayWhetherGathering(*shown);
      },
      [](platform::docdb::Task task) { platform::rx::MainScheduler::instance()->schedule(std::move(task)); });
}

// The changes heard whose writer's name and keys are known by now, or that
// waited long enough, join the window, in the order heard. GUI thread.
void listWaiting(const std::weak_ptr<platform::docdb::Database>& weak) {
  auto db = weak.lock();
  HeldChangesShown* shown = shownFor(db);
  if (!shown) return;
  const auto now = std::chrono::steady_clock::now();
  std::vector<platform::docdb::HeldWriteConflict> ready;
  std::optional<std::chrono::steady_clock::time_point> nextDue;
  for (auto it = shown->waiting.begin(); it != shown->waiting.end();) {
    bool keysKnown = true;
    for (const auto& f : it->second.conflict.fields)
      if (const auto slash = f.document.rfind('/');
          slash != std::string::npos && !shown->keysRead.count(f.document.substr(0, slash)))
        keysKnown = false;
    const auto authors = authorsOf(it->second.conflict);
    const bool named = std::all_of(authors.begin(), authors.end(), [shown](const std::string& id) { return shown->names->count(id) > 0; });
    if ((named && keysKnown) || now - it->second.since >= kListedWithin) {
      ready.push_back(std::move(it->second.conflict));
      it = shown->waiting.erase(it);
      continue;
    }
    const auto due = it->second.since + kListedWithin;
    if (!nextDue || due < *nextDue) nextDue = due;
    ++it;
  }
  for (const auto& conflict : ready) shown->adapter->add(conflict);
  followHeldKeys(weak);
  if (!ready.empty()) dropWhatIsDeleted(weak);
  sayWhetherGathering(*shown);
  if (nextDue && !shown->recheckQueued) {
    shown->recheckQueued = true;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(*nextDue - now) + std::chrono::milliseconds(1),
                       qApp, [weak] {
                         auto db = weak.lock();
                         if (HeldChangesShown* shown = shownFor(db)) shown->recheckQueued = false;
                         listWaiting(weak);
                       });
  }
  if (!ready.empty() && !shown->adapter->rows().empty()) showHeldChangesWindow(weak, *shown);
}

// Each change asked about joins the one window of its store, which shows
// again if it was put off; its user answers there. One not listed yet waits
// until who made theirs is named and its keys are known. GUI thread.
void askAboutHeldConflict(const std::weak_ptr<platform::docdb::Database>& weak,
                          const platform::docdb::HeldWriteConflict& conflict,
                          const std::map<std::string, std::string>& names) {
  auto db = weak.lock();
  if (!db) return;
  auto& shown = heldChangesShown()[db.get()];
  if (shown.db.lock() != db) {
    if (shown.window) shown.window->deleteLater();
    shown = HeldChangesShown{};
    shown.db = db;
  }
  shown.names->insert(names.begin(), names.end());
  if (!shown.adapter) {
    HeldChangeNaming naming;
    naming.nameOf = [known = shown.names](const std::string& id) {
      auto it = known->find(id);
      return it == known->end() ? std::string() : it->second;
    };
    naming.dateText = dateText;
    naming.keyState = [keys = shown.keys](const std::string& document) {
      auto it = keys->find(document);
      return it == keys->end() ? HeldChangeKeyState{} : it->second;
    };
    naming.mayWrite = [store = db.get()](const std::string& document, const std::string& valueId) {
      auto it = heldChangeRights().find(store);
      return it == heldChangeRights().end() || !it->second || it->second(document, valueId);
    };
    shown.adapter = std::make_shared<HeldChangesAdapter>(
        naming, [weak](int64_t id, const platform::docdb::HeldWriteAnswer& answer, HeldChangesAdapter::Sent sent) {
          auto db = weak.lock();
          // Heard on the adapter's thread, after the question a refusal asks again.
          return db && db->resolveHeldWriteConflict(id, answer, [sent](const platform::docdb::Status&) {
                   platform::rx::MainScheduler::instance()->schedule(sent);
                 });
        });
    // A deleted key whose text its writer keeps is brought back, as theirs.
    shown.adapter->bringBack = [weak](const std::string& document) {
      auto db = weak.lock();
      if (!db) return;
      try {
        platform::docdb::Map back{{"isDeleted", platform::docdb::Value(false)},
                                  {"modifiedDate", platform::docdb::Value(platform::docdb::Timestamp::now())},
                                  {"modifiedBy", platform::docdb::Value(db->account())}};
        db->document(document).setData(std::move(back), true, [](const platform::docdb::Status&) {});
      } catch (const platform::docdb::DocdbError&) {  // not a path a record can have
      }
    };
  }
  watchWritesOut(weak);
  if (!shown.adapter->has(conflict.id)) {
    auto waiting = shown.waiting.find(conflict.id);
    if (waiting == shown.waiting.end())
      shown.waiting.emplace(conflict.id, HeldChangesShown::Waiting{conflict, std::chrono::steady_clock::now()});
    else
      waiting->second.conflict = conflict;
    followHeldKeys(weak);
    listWaiting(weak);
    return;
  }
  const bool listed = shown.adapter->add(conflict);
  followHeldKeys(weak);
  dropWhatIsDeleted(weak);
  if (!listed && shown.adapter->rows().empty()) return;
  showHeldChangesWindow(weak, shown);
}

}  // namespace

void setHeldChangeRights(const platform::docdb::Database* db, HeldChangeRights mayWrite) {
  heldChangeRights()[db] = std::move(mayWrite);
  refreshHeldChangeRights(db);
}

void refreshHeldChangeRights(const platform::docdb::Database* db) {
  auto it = heldChangesShown().find(db);
  if (it != heldChangesShown().end() && it->second.adapter) it->second.adapter->refreshWritable();
}

HeldChangesWaiting heldChangesWaiting(const platform::docdb::Database* db) {
  auto it = heldChangesShown().find(db);
  if (it == heldChangesShown().end() || !it->second.adapter || it->second.db.expired()) return {};
  return {it->second.adapter->rows().size(), it->second.window && it->second.window->isVisible()};
}

void showHeldChanges(const std::shared_ptr<platform::docdb::Database>& db) {
  HeldChangesShown* shown = shownFor(db);
  if (shown && !shown->adapter->rows().empty()) showHeldChangesWindow(db, *shown);
}

namespace {

void showHeldChangesWindow(const std::weak_ptr<platform::docdb::Database>& weak, HeldChangesShown& shown) {
  if (!shown.window) {
    // On the main window the user works in, not over a discussion window or a dialog that may close first.
    // Kept when closed, to be shown again: one deleted later could be shown meanwhile and go under its user.
    shown.window = new HeldChangesWindow(shown.adapter, platform::ui::BannerPresenter::hostWindow());
    auto adapter = shown.adapter;
    adapter->changed = [window = shown.window, weak] {
      if (window) window->refreshSoon();
      // The keys followed are those still listed.
      platform::rx::MainScheduler::instance()->schedule([weak] { followHeldKeys(weak); });
    };
  }
  shown.window->refreshSoon();
  if (!shown.window->isVisible()) {
    shown.window->show();
    shown.window->raise();
    shown.window->activateWindow();
  }
}

// Who made a listed change's newer texts, once read: its rows say so. GUI thread.
void nameHeldConflict(const std::weak_ptr<platform::docdb::Database>& weak, const platform::docdb::HeldWriteConflict& conflict,
                      const std::map<std::string, std::string>& names) {
  auto db = weak.lock();
  auto it = db ? heldChangesShown().find(db.get()) : heldChangesShown().end();
  if (it == heldChangesShown().end() || it->second.db.lock() != db || !it->second.adapter) return;
  it->second.names->insert(names.begin(), names.end());
  // Not one answered meanwhile; as it is listed now (refreshed since, maybe).
  if (it->second.adapter->has(conflict.id)) askAgain(it->second, conflict.id);
  listWaiting(weak);
  nameAuthors(weak, conflict);
}

// The account changes: what was listed was its, and comes again at its next sign-in. GUI thread.
void forgetHeldConflicts(const platform::docdb::Database* db) {
  auto it = heldChangesShown().find(db);
  if (it == heldChangesShown().end()) return;
  if (it->second.window) it->second.window->close();
  if (it->second.adapter) it->second.adapter->clear();
  for (auto& [collection, listener] : it->second.following) listener.remove();
  it->second.following.clear();
  for (auto& [project, listener] : it->second.projectsFollowed) listener.remove();
  it->second.projectsFollowed.clear();
  it->second.deletedProjects.clear();
  it->second.keys->clear();
  it->second.keysRead.clear();
  it->second.waiting.clear();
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

void followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                   const std::shared_ptr<platform::docdb::Database>& db) {
  std::weak_ptr<platform::docdb::Database> weak = db;
  // Who made newer texts, once read: a store's hundreds of changes read each name once.
  struct KnownNames {
    platform::Mutex mutex;
    std::map<std::string, std::string> names GUARDED_BY(mutex);
  };
  auto known = std::make_shared<KnownNames>();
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
  db->setHeldWriteConflictHandler([weak, known, resumed](const platform::docdb::HeldWriteConflict& conflict) {
    if (!switchingAccount) {
      ++resumed->answered;
      platform::rx::MainScheduler::instance()->schedule([resumed] {
        if (resumed->sendingNotice) resumed->sendingNotice->deleteLater();
      });
    }
    std::vector<std::string> authors;
    std::map<std::string, std::string> names;
    {
      platform::MutexLock lock(known->mutex);
      for (const auto& id : authorsOf(conflict))
        if (auto it = known->names.find(id); it != known->names.end()) names.insert(*it);
        else authors.push_back(id);
    }
    // Listed once who made theirs is named (or after a while, named once read).
    platform::rx::MainScheduler::instance()->schedule([weak, conflict, names] { askAboutHeldConflict(weak, conflict, names); });
    if (authors.empty()) return;
    readNames(weak.lock(), std::move(authors), {}, [weak, known, conflict](std::map<std::string, std::string> read) {
      {
        platform::MutexLock lock(known->mutex);
        known->names.insert(read.begin(), read.end());
      }
      platform::rx::MainScheduler::instance()->schedule([weak, conflict, read] { nameHeldConflict(weak, conflict, read); });
    });
  });
  // Called on the identity client's queue right as the user changes, before
  // the sign-in's completion: the account's first writes already go out as its own.
  auth->addAuthStateDidChangeListener([weak, resumed](std::shared_ptr<platform::identity::User> user) {
    auto db = weak.lock();
    if (!db) return;
    const std::string before = db->account();
    const std::string uid = user ? user->uid() : std::string();
    // What was asked of the account before goes with it (before the new account's questions come).
    if (before != uid)
      platform::rx::MainScheduler::instance()->schedule([weak] {
        if (auto db = weak.lock()) forgetHeldConflicts(db.get());
      });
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
}

std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db) {
  auto user = auth ? auth->currentUser() : nullptr;
  if (db && db->account() != (user ? user->uid() : std::string())) return std::nullopt;
  return platform::identity::idTokenFor(auth);
}

}  // namespace tavrine
