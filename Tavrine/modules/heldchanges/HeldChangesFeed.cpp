#include "Tavrine/modules/heldchanges/HeldChangesFeed.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Value.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// A name not readable yet (the writer's sign-in not through) is read again this often, so many times.
constexpr auto kNameReadAgainAfter = std::chrono::seconds(2);
constexpr int kNameReads = 10;

void onMain(std::function<void()> work) { platform::rx::MainScheduler::instance()->schedule(std::move(work)); }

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

// The project of a record of one ("projects/p1/translationKeys/k1": "p1"); "" for another record.
std::string projectOfDocument(const std::string& document) {
  constexpr std::string_view top = "projects/";
  if (!document.starts_with(top)) return {};
  const auto end = document.find('/', top.size());
  return document.substr(top.size(), end == std::string::npos ? std::string::npos : end - top.size());
}

}  // namespace

std::shared_ptr<HeldChangesFeed> HeldChangesFeed::make(std::weak_ptr<platform::docdb::Database> db, Inputs inputs) {
  return std::shared_ptr<HeldChangesFeed>(new HeldChangesFeed(std::move(db), std::move(inputs)));
}

HeldChangesFeed::HeldChangesFeed(std::weak_ptr<platform::docdb::Database> db, Inputs inputs)
    : db_(std::move(db)), inputs_(std::move(inputs)) {}

void HeldChangesFeed::heard(const platform::docdb::HeldWriteConflict& conflict) {
  std::vector<std::string> authors;
  std::map<std::string, std::string> names;
  {
    platform::MutexLock lock(known_.mutex);
    for (const auto& id : authorsOf(conflict))
      if (auto it = known_.names.find(id); it != known_.names.end()) names.insert(*it);
      else authors.push_back(id);
  }
  std::weak_ptr<HeldChangesFeed> weak = weak_from_this();
  // Listed once who made theirs is named (or after a while, named once read).
  onMain([weak, conflict, names] {
    if (auto self = weak.lock()) self->ask(conflict, names);
  });
  if (authors.empty()) return;
  inputs_.readNames(std::move(authors), [weak, conflict](std::map<std::string, std::string> read) {
    auto self = weak.lock();
    if (!self) return;
    {
      platform::MutexLock lock(self->known_.mutex);
      self->known_.names.insert(read.begin(), read.end());
    }
    onMain([weak, conflict, read] {
      if (auto self = weak.lock()) self->named(conflict, read);
    });
  });
}

void HeldChangesFeed::accountChanged() {
  onMain([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->forget();
  });
}

HeldChangesWaiting HeldChangesFeed::waiting() const {
  if (!adapter_ || db_.expired()) return {};
  return {adapter_->rows().size(), view_ && view_->shown()};
}

void HeldChangesFeed::showAgain() {
  if (adapter_ && !db_.expired() && !adapter_->rows().empty()) showWindow();
}

void HeldChangesFeed::setRights(HeldChangeRights mayWrite) {
  rights_ = std::move(mayWrite);
  refreshRights();
}

void HeldChangesFeed::refreshRights() {
  if (adapter_) adapter_->refreshWritable();
}

void HeldChangesFeed::makeAdapter() {
  std::weak_ptr<HeldChangesFeed> weak = weak_from_this();
  HeldChangeNaming naming;
  naming.nameOf = [known = names_](const std::string& id) {
    auto it = known->find(id);
    return it == known->end() ? std::string() : it->second;
  };
  naming.dateText = inputs_.dateText;
  naming.keyState = [keys = keys_](const std::string& document) {
    auto it = keys->find(document);
    return it == keys->end() ? HeldChangeKeyState{} : it->second;
  };
  naming.mayWrite = [weak](const std::string& document, const std::string& valueId) {
    auto self = weak.lock();
    return !self || !self->rights_ || self->rights_(document, valueId);
  };
  std::weak_ptr<platform::docdb::Database> store = db_;
  adapter_ = std::make_shared<HeldChangesAdapter>(
      naming, [store](int64_t id, const platform::docdb::HeldWriteAnswer& answer, HeldChangesAdapter::Sent sent) {
        auto db = store.lock();
        // Heard on the adapter's thread, after the question a refusal asks again.
        return db && db->resolveHeldWriteConflict(id, answer, [sent](const platform::docdb::Status&) { onMain(sent); });
      });
  // A deleted key whose text its writer keeps is brought back, as theirs.
  adapter_->bringBack = [store](const std::string& document) {
    auto db = store.lock();
    if (!db) return;
    try {
      platform::docdb::Map back{{"isDeleted", platform::docdb::Value(false)},
                                {"modifiedDate", platform::docdb::Value(platform::docdb::Timestamp::now())},
                                {"modifiedBy", platform::docdb::Value(db->account())}};
      db->document(document).setData(std::move(back), true, [](const platform::docdb::Status&) {});
    } catch (const platform::docdb::DocdbError&) {  // not a path a record can have
    }
  };
  view_ = inputs_.makeView(adapter_);
}

// A listed change asked again as the adapter has it: with names read, or key states known since.
void HeldChangesFeed::askAgain(int64_t id) {
  if (const auto* conflict = adapter_->conflict(id)) {
    const platform::docdb::HeldWriteConflict copy = *conflict;
    adapter_->add(copy);
  }
}

// The names of who made theirs that are not known yet, read; a read that
// finds none (the sign-in not through yet) is tried again a few times.
void HeldChangesFeed::nameAuthors(const platform::docdb::HeldWriteConflict& conflict) {
  if (db_.expired() || !adapter_) return;
  std::vector<std::string> authors = authorsOf(conflict);
  std::erase_if(authors, [this](const std::string& id) { return names_->count(id) || naming_.count(id); });
  for (const auto& id : authors) naming_[id] = 0;
  if (!authors.empty()) readAuthors(std::move(authors));
}

void HeldChangesFeed::readAuthors(std::vector<std::string> ids) {
  std::weak_ptr<HeldChangesFeed> weak = weak_from_this();
  inputs_.readNames(ids, [weak, ids](std::map<std::string, std::string> names) {
    onMain([weak, ids, names] {
      auto self = weak.lock();
      if (!self || self->db_.expired() || !self->adapter_) return;
      std::vector<std::string> again;
      for (const auto& id : ids) {
        if (auto it = names.find(id); it != names.end()) {
          (*self->names_)[id] = it->second;
          self->naming_.erase(id);
        } else if (++self->naming_[id] < kNameReads) {
          again.push_back(id);
        }
      }
      if (!names.empty()) {
        for (int64_t id : self->adapter_->listed()) self->askAgain(id);
        self->listWaiting();
      }
      if (!again.empty())
        platform::rx::MainScheduler::instance()->scheduleAfter(kNameReadAgainAfter, [weak, again] {
          if (auto self = weak.lock()) self->readAuthors(again);
        });
    });
  });
}

// The keys of a followed collection are known (or cannot be read): the changes waiting on them may be listed.
void HeldChangesFeed::keysRead(const std::string& collection) {
  if (db_.expired() || !adapter_ || !following_.count(collection) || !keysRead_.insert(collection).second) return;
  listWaiting();
}

// A key under a listed change changed in the store (a save, a deletion):
// its rows show what it holds now.
void HeldChangesFeed::keysChanged(const platform::docdb::QuerySnapshot& snapshot) {
  auto db = db_.lock();
  if (!db || !adapter_) return;
  const auto documents = adapter_->documents();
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
    (*keys_)[path] = state;
    if (std::binary_search(documents.begin(), documents.end(), path)) touched.insert(path);
  }
  if (touched.empty()) return;
  for (int64_t id : adapter_->listed()) {
    const auto* conflict = adapter_->conflict(id);
    if (!conflict || std::none_of(conflict->fields.begin(), conflict->fields.end(),
                                  [&](const auto& f) { return touched.count(f.document) > 0; }))
      continue;
    auto fresh = db->refreshHeldWriteConflict(id);
    if (!fresh) continue;
    adapter_->add(*fresh);
    nameAuthors(*fresh);
  }
}

// The collections of the keys listed are followed while any is listed; what
// comes of them refreshes the rows.
void HeldChangesFeed::followKeys() {
  auto db = db_.lock();
  if (!db || !adapter_) return;
  std::weak_ptr<HeldChangesFeed> weak = weak_from_this();
  std::set<std::string> collections;
  auto note = [&](const std::string& document) {
    if (const auto slash = document.rfind('/'); slash != std::string::npos) collections.insert(document.substr(0, slash));
  };
  for (const auto& document : adapter_->documents()) note(document);
  for (const auto& [id, waiting] : waiting_)
    for (const auto& f : waiting.conflict.fields) note(f.document);
  for (auto it = following_.begin(); it != following_.end();) {
    if (collections.count(it->first)) {
      ++it;
      continue;
    }
    it->second.remove();
    keysRead_.erase(it->first);
    it = following_.erase(it);
  }
  std::set<std::string> projects;
  for (const auto& collection : collections)
    if (std::string id = projectOfDocument(collection); !id.empty()) projects.insert(id);
  for (auto it = projectsFollowed_.begin(); it != projectsFollowed_.end();) {
    if (projects.count(it->first)) {
      ++it;
      continue;
    }
    it->second.remove();
    it = projectsFollowed_.erase(it);
  }
  for (const auto& id : projects) {
    if (projectsFollowed_.count(id)) continue;
    try {
      projectsFollowed_[id] = db->document("projects/" + id).addSnapshotListener(
          [weak, id](const platform::docdb::DocumentSnapshot& record, const platform::docdb::Status& status) {
            if (auto self = weak.lock(); self && status.ok()) self->projectChanged(id, record);
          },
          [](platform::docdb::Task task) { onMain(std::move(task)); });
    } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold
    }
  }
  for (const auto& collection : collections) {
    if (following_.count(collection)) continue;
    try {
      following_[collection] = db->collection(collection).addSnapshotListener(
          [weak, collection](const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
            auto self = weak.lock();
            if (!self) return;
            if (status.ok()) self->keysChanged(snapshot);
            self->keysRead(collection);
          },
          [](platform::docdb::Task task) { onMain(std::move(task)); });
    } catch (const platform::docdb::DocdbError&) {  // not a collection a path can hold
    }
  }
}

// What is listed of the deleted projects is dropped, with a word: in the window while it stays, else a banner.
void HeldChangesFeed::dropWhatIsDeleted() {
  if (db_.expired() || !adapter_ || deletedProjects_.empty()) return;
  size_t dropped = 0;
  for (const auto& [id, name] : deletedProjects_) dropped += adapter_->dropDeletedProject(id, name);
  if (dropped == 0) return;
  if (view_ && view_->shown() && !adapter_->rows().empty()) return;
  const auto said = adapter_->takeDropped();
  if (view_)
    view_->tell(platform::strings::localized("held_changes_dropped_title"),
                heldChangesDroppedText(said.rows, said.projectName));
}

// A project of the changes listed, as its record reads now: marked deleted, what is listed of it goes.
void HeldChangesFeed::projectChanged(const std::string& id, const platform::docdb::DocumentSnapshot& record) {
  if (db_.expired() || !adapter_ || !record.exists()) return;
  const auto& data = record.data();
  auto deleted = data.find("isDeleted");
  if (deleted == data.end() || deleted->second != platform::docdb::Value(true)) return;
  auto name = data.find("name");
  deletedProjects_[id] = name != data.end() && name->second.ifString() ? *name->second.ifString() : std::string();
  dropWhatIsDeleted();
}

// Whether more changes may still come: some heard and not listed yet, or
// the account's writes still going out. The window says so.
void HeldChangesFeed::sayWhetherGathering() { adapter_->setGathering(!waiting_.empty() || writesOut_); }

// The account's writes going out when a change is heard may meet newer ones
// too: until they are through, the count is said to be one so far.
void HeldChangesFeed::watchWritesOut() {
  auto db = db_.lock();
  if (!db || !adapter_) return;
  if (writesOut_) {
    heardMeanwhile_ = true;
    return;
  }
  if (db->pendingWriteCount() == 0) return;
  writesOut_ = true;
  heardMeanwhile_ = false;
  db->waitForPendingWrites(
      [weak = weak_from_this()](const platform::docdb::Status&) {
        auto self = weak.lock();
        if (!self || self->db_.expired() || !self->adapter_) return;
        self->writesOut_ = false;
        // Writes made since the wait began may be out still.
        if (self->heardMeanwhile_) self->watchWritesOut();
        self->sayWhetherGathering();
      },
      [](platform::docdb::Task task) { onMain(std::move(task)); });
}

// The changes heard whose writer's name and keys are known by now, or that
// waited long enough, join the window, in the order heard.
void HeldChangesFeed::listWaiting() {
  if (db_.expired() || !adapter_) return;
  const auto now = std::chrono::steady_clock::now();
  std::vector<platform::docdb::HeldWriteConflict> ready;
  std::optional<std::chrono::steady_clock::time_point> nextDue;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    bool keysKnown = true;
    for (const auto& f : it->second.conflict.fields)
      if (const auto slash = f.document.rfind('/');
          slash != std::string::npos && !keysRead_.count(f.document.substr(0, slash)))
        keysKnown = false;
    const auto authors = authorsOf(it->second.conflict);
    const bool named =
        std::all_of(authors.begin(), authors.end(), [this](const std::string& id) { return names_->count(id) > 0; });
    if ((named && keysKnown) || now - it->second.since >= inputs_.listedWithin) {
      ready.push_back(std::move(it->second.conflict));
      it = waiting_.erase(it);
      continue;
    }
    const auto due = it->second.since + inputs_.listedWithin;
    if (!nextDue || due < *nextDue) nextDue = due;
    ++it;
  }
  for (const auto& conflict : ready) adapter_->add(conflict);
  followKeys();
  if (!ready.empty()) dropWhatIsDeleted();
  sayWhetherGathering();
  if (nextDue && !recheckQueued_) {
    recheckQueued_ = true;
    platform::rx::MainScheduler::instance()->scheduleAfter(
        *nextDue - now + std::chrono::milliseconds(1), [weak = weak_from_this()] {
          auto self = weak.lock();
          if (!self) return;
          if (!self->db_.expired() && self->adapter_) self->recheckQueued_ = false;
          self->listWaiting();
        });
  }
  if (!ready.empty() && !adapter_->rows().empty()) showWindow();
}

// Each change asked about joins the one window of the store, which shows
// again if it was put off; its user answers there. One not listed yet waits
// until who made theirs is named and its keys are known.
void HeldChangesFeed::ask(const platform::docdb::HeldWriteConflict& conflict,
                          const std::map<std::string, std::string>& names) {
  if (db_.expired()) return;
  names_->insert(names.begin(), names.end());
  if (!adapter_) makeAdapter();
  watchWritesOut();
  if (!adapter_->has(conflict.id)) {
    auto waiting = waiting_.find(conflict.id);
    if (waiting == waiting_.end())
      waiting_.emplace(conflict.id, Waiting{conflict, std::chrono::steady_clock::now()});
    else
      waiting->second.conflict = conflict;
    followKeys();
    listWaiting();
    return;
  }
  const bool listed = adapter_->add(conflict);
  followKeys();
  dropWhatIsDeleted();
  if (!listed && adapter_->rows().empty()) return;
  showWindow();
}

void HeldChangesFeed::showWindow() {
  if (!windowMade_) {
    windowMade_ = true;
    adapter_->changed = [weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self) return;
      if (self->view_) self->view_->refresh();
      // The keys followed are those still listed.
      onMain([weak] {
        if (auto self = weak.lock()) self->followKeys();
      });
    };
  }
  view_->show();
}

// Who made a listed change's newer texts, once read: its rows say so.
void HeldChangesFeed::named(const platform::docdb::HeldWriteConflict& conflict,
                            const std::map<std::string, std::string>& names) {
  if (db_.expired() || !adapter_) return;
  names_->insert(names.begin(), names.end());
  // Not one answered meanwhile; as it is listed now (refreshed since, maybe).
  if (adapter_->has(conflict.id)) askAgain(conflict.id);
  listWaiting();
  nameAuthors(conflict);
}

void HeldChangesFeed::forget() {
  if (view_) view_->close();
  if (adapter_) adapter_->clear();
  for (auto& [collection, listener] : following_) listener.remove();
  following_.clear();
  for (auto& [project, listener] : projectsFollowed_) listener.remove();
  projectsFollowed_.clear();
  deletedProjects_.clear();
  keys_->clear();
  keysRead_.clear();
  waiting_.clear();
}

}  // namespace tavrine
