#pragma once
// Test helpers: a backend and clients in a fresh folder, and waiting for
// callbacks with a time limit.

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include <map>

#include "platform/docdb/QueryParts.h"

namespace platform::docdb::test {

struct Env {
  Env();
  std::filesystem::path root;
  std::shared_ptr<EmbeddedBackend> backend;
  // A client with its own cache folder root/<name>.
  std::shared_ptr<Database> client(const std::string& name = "client");
};

QuerySnapshot getDocs(const Query& query, Source source = Source::Cache, Status* status = nullptr);
// A read through getDocumentsInParts: its parts in the order they came, and
// the status of the last (each part's `last` flag is checked as they come).
struct Parts {
  std::vector<std::vector<DocumentSnapshot>> parts;
  Status status;
  std::vector<std::string> ids() const;
};
Parts getDocsInParts(const Query& query, size_t partSize, Source source = Source::Cache, Executor executor = {});
// A read through readDocumentsInParallelParts: each document in its place,
// the parts' sizes by their first place, the most parts handed over at once,
// and the end's status (begin is checked to come first and end last, once).
struct ParallelRead {
  std::vector<DocumentSnapshot> documents;
  std::map<size_t, size_t> parts;
  size_t mostAtOnce = 0;
  Status status;
  std::vector<std::string> ids() const;
};
ParallelRead readInParallelParts(const Query& query, size_t partSize, size_t readers, Source source = Source::Cache,
                                 Executor executor = {});
// Runs each task on a thread of its own.
Executor threadPerTask();
DocumentSnapshot getDoc(const DocumentReference& ref, Source source = Source::Cache, Status* status = nullptr);
// Runs a write that takes a completion and waits for it.
Status waitFor(const std::function<void(Completion)>& write);
void waitForPendingWrites(Database& db);

// Collects the snapshots a listener delivers. Listeners live until removed
// or their client closes, and a callback may still be running when remove()
// returns: the callbacks share the recorded state, so one that comes after
// the recorder is gone writes into that, not into freed memory.
template <typename Snapshot>
class Recorder {
 public:
  std::function<void(const Snapshot&, const Status&)> callback() {
    return [state = state_](const Snapshot& s, const Status& st) {
      std::lock_guard lock(state->mu);
      state->snapshots.push_back(s);
      state->statuses.push_back(st);
      state->cv.notify_all();
    };
  }
  // Waits until a snapshot satisfies `pred`; returns it (throws on timeout).
  Snapshot waitUntil(const std::function<bool(const Snapshot&)>& pred, int timeoutMs = 5000) {
    std::unique_lock lock(state_->mu);
    size_t checked = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      for (; checked < state_->snapshots.size(); ++checked)
        if (pred(state_->snapshots[checked])) return state_->snapshots[checked++];
      if (state_->cv.wait_until(lock, deadline) == std::cv_status::timeout && checked == state_->snapshots.size())
        throw std::runtime_error("no matching snapshot in time");
    }
  }
  size_t count() {
    std::lock_guard lock(state_->mu);
    return state_->snapshots.size();
  }
  std::vector<Snapshot> snapshots() {
    std::lock_guard lock(state_->mu);
    return state_->snapshots;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Snapshot> snapshots;
    std::vector<Status> statuses;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

std::vector<std::string> ids(const QuerySnapshot& s);
// The ids of `all` after `after` (every one without), the first `limit`.
std::vector<std::string> idsAfter(const std::vector<std::string>& all, const std::optional<std::string>& after,
                                  size_t limit);
// A query read from the server page by page in id order, each page asked
// after the last id of the one before, until one is short of `limit`: the
// ids in the order read. `expected` gives what each page should hold, as the
// whole answer stands when it is asked, from the id it is asked after;
// `between` runs after each page but the last, with its number.
std::vector<std::string> readPagesById(
    const Query& query, int64_t limit,
    const std::function<std::vector<std::string>(const std::optional<std::string>& after)>& expected,
    const std::function<void(int page)>& between = {});
// Pages by id with a first and a last id, each in the page or not, asked of
// the server: each is the slice of `expected` (the whole answer in id order)
// between them, cut by its limit, for each two of `bounds`.
void expectIdRangesAreTheWholeAnswerCut(const Query& query, const std::vector<std::string>& expected,
                                        const std::vector<std::string>& bounds);
// A child process (the kill tests' helper) whose standard output is read line
// by line; killed (SIGKILL) by kill() or at the end.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Lines until one that starts with `prefix` (returned), or the end ("").
  std::string readUntil(const std::string& prefix);
  void kill();

 private:
  int pid_ = -1;
  FILE* out_ = nullptr;
};

// After a crash while Bob's program stored the answer to his batch refused in
// part (RefusedInPart.h), whatever the step: one question about the two keys
// Alice changed, hers still on the backend (read by `reader`), and Bob's
// other four there too, nothing left pending.
void expectBothPartsOfTheRefusedBatch(Database& reader, Database& bob);

// Polls `cond` until true or the time is up.
bool eventually(const std::function<bool()>& cond, int timeoutMs = 5000);

// The incremental reads the record providers make, each shaped as its
// provider asks it, on whatever backend the two members share: a change the
// writer dates 1990 or 2100 reaches the reader's next read of each once,
// what the query's other filters leave out does not, and one query's read
// does not use up another's changes of the same collection.
void expectChangesReachTheOtherMemberOnce(Database& writer, Database& reader);

}  // namespace platform::docdb::test
