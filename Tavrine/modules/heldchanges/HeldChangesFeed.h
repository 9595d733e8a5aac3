#pragma once
// The feed of one store's changes that met newer ones, into their one
// window: a change heard waits until who made theirs is named and the keys
// it writes are known (at most a few seconds), so that its rows show right
// from the first; the keys listed and their projects are followed, so that
// a key saved or deleted meanwhile is asked again and what waits for a
// deleted project is dropped. What was listed goes with the account.
//
// Threads: `heard` and `accountChanged` anywhere; the rest on the GUI thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
#include "platform/docdb/HeldWriteConflict.h"
#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/Timestamp.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb {
class Database;
struct QuerySnapshot;
class DocumentSnapshot;
}  // namespace platform::docdb

namespace tavrine {

// What the feed shows: the window over its adapter (made at its first
// show), and a word where no window lists it. GUI thread.
class HeldChangesView {
 public:
  virtual ~HeldChangesView() = default;
  // Made at first; its rows shown again and the window brought up when hidden.
  virtual void show() = 0;
  // The rows changed: shown again, when the window is there.
  virtual void refresh() = 0;
  virtual bool shown() const = 0;
  virtual void close() = 0;
  virtual void tell(const std::string& title, const std::string& body) = 0;
};

// The rows waiting for an answer, and whether their window is shown.
struct HeldChangesWaiting {
  size_t rows = 0;
  bool shown = false;
};

// Whether the signed-in member's present role may write a held change's text
// (its record, and its value's id, "" for a field of the record).
using HeldChangeRights = std::function<bool(const std::string& document, const std::string& valueId)>;

class HeldChangesFeed : public std::enable_shared_from_this<HeldChangesFeed> {
 public:
  using NamesRead = std::function<void(std::map<std::string, std::string>)>;
  struct Inputs {
    // The display names of the accounts `ids` from the store, leaving out
    // those not readable; `done` on any thread.
    std::function<void(std::vector<std::string> ids, NamesRead done)> readNames;
    std::function<std::string(const platform::docdb::Timestamp&)> dateText;
    std::function<std::unique_ptr<HeldChangesView>(std::shared_ptr<HeldChangesAdapter>)> makeView;
    // How long a change waits for its writer's name and its keys before it is listed without them.
    std::chrono::milliseconds listedWithin = std::chrono::seconds(3);
  };
  static std::shared_ptr<HeldChangesFeed> make(std::weak_ptr<platform::docdb::Database> db, Inputs inputs);

  // A change the store asks about (its handler of held conflicts). Any thread.
  void heard(const platform::docdb::HeldWriteConflict& conflict);
  // The store's account changes: what was listed was the other's, and comes
  // again at its next sign-in. Any thread; done on the GUI thread.
  void accountChanged();

  HeldChangesWaiting waiting() const;
  // The window again (after Later or Escape), when any row waits.
  void showAgain();
  // Rows the rights refuse are said so and cannot be kept; unset: every row may be.
  void setRights(HeldChangeRights mayWrite);
  // The rows asked again, after the memberships changed.
  void refreshRights();

  HeldChangesFeed(const HeldChangesFeed&) = delete;
  HeldChangesFeed& operator=(const HeldChangesFeed&) = delete;

 private:
  HeldChangesFeed(std::weak_ptr<platform::docdb::Database> db, Inputs inputs);

  struct Waiting {
    platform::docdb::HeldWriteConflict conflict;
    std::chrono::steady_clock::time_point since;
  };

  void ask(const platform::docdb::HeldWriteConflict& conflict, const std::map<std::string, std::string>& names);
  void named(const platform::docdb::HeldWriteConflict& conflict, const std::map<std::string, std::string>& names);
  void forget();
  void makeAdapter();
  void askAgain(int64_t id);
  void nameAuthors(const platform::docdb::HeldWriteConflict& conflict);
  void readAuthors(std::vector<std::string> ids);
  void keysRead(const std::string& collection);
  void keysChanged(const platform::docdb::QuerySnapshot& snapshot);
  void followKeys();
  void dropWhatIsDeleted();
  void projectChanged(const std::string& id, const platform::docdb::DocumentSnapshot& record);
  void sayWhetherGathering();
  void watchWritesOut();
  void listWaiting();
  void showWindow();

  const std::weak_ptr<platform::docdb::Database> db_;
  const Inputs inputs_;
  // Who made newer texts, once read, for the changes heard on the store's
  // threads: a store's hundreds of changes read each name once.
  struct KnownNames {
    platform::Mutex mutex;
    std::map<std::string, std::string> names GUARDED_BY(mutex);
  };
  KnownNames known_;

  // The rest on the GUI thread.
  std::shared_ptr<HeldChangesAdapter> adapter_;
  std::unique_ptr<HeldChangesView> view_;
  bool windowMade_ = false;
  HeldChangeRights rights_;
  // Who made the newer texts, by account id, as read for the changes listed.
  std::shared_ptr<std::map<std::string, std::string>> names_ = std::make_shared<std::map<std::string, std::string>>();
  // The keys the changes write, as the store has them now.
  std::shared_ptr<std::map<std::string, HeldChangeKeyState>> keys_ =
      std::make_shared<std::map<std::string, HeldChangeKeyState>>();
  // The collections of those keys, followed while any of them is listed.
  std::map<std::string, platform::docdb::ListenerRegistration> following_;
  // Names asked for and not read yet, and how often asked.
  std::map<std::string, int> naming_;
  // Changes heard and not listed yet, by id.
  std::map<int64_t, Waiting> waiting_;
  // The collections followed whose keys are known (their first snapshot came).
  std::set<std::string> keysRead_;
  // The projects of those keys, followed too: a deleted one takes no write, so what waits for it is dropped.
  std::map<std::string, platform::docdb::ListenerRegistration> projectsFollowed_;
  std::map<std::string, std::string> deletedProjects_;  // by id, their names
  // The account's writes that were going out when a change was heard: more may meet newer ones.
  bool writesOut_ = false;
  bool heardMeanwhile_ = false;
  bool recheckQueued_ = false;  // a look at the changes waiting, once the first is due
};

}  // namespace tavrine
