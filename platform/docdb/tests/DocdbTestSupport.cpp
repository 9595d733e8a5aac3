#include "platform/docdb/tests/DocdbTestSupport.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace platform::docdb::test {

Env::Env() : root(tavrine::test::makeTempDir("docdb")), backend(EmbeddedBackend::open(root / "backend")) {}

std::shared_ptr<Database> Env::client(const std::string& name) {
  return Database::open(Database::Options{root / name, backend});
}

template <typename T>
static T waitOn(std::future<T>& f) {
  if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) throw std::runtime_error("timed out");
  return f.get();
}

QuerySnapshot getDocs(const Query& query, Source source, Status* status) {
  auto p = std::make_shared<std::promise<std::pair<QuerySnapshot, Status>>>();
  auto f = p->get_future();
  query.getDocuments(source, [p](const QuerySnapshot& s, const Status& st) { p->set_value({s, st}); });
  auto [snap, st] = waitOn(f);
  if (status)
    *status = st;
  else if (!st.ok())
    throw std::runtime_error(st.toString());
  return snap;
}

Parts getDocsInParts(const Query& query, size_t partSize, Source source, Executor executor) {
  auto got = std::make_shared<Parts>();
  auto done = std::make_shared<std::promise<void>>();
  auto f = done->get_future();
  auto ended = std::make_shared<bool>(false);
  getDocumentsInParts(
      query, source, partSize,
      [got, done, ended](std::vector<DocumentSnapshot> part, bool last, const Status& status) {
        if (*ended) ADD_FAILURE() << "a part after the last";
        got->parts.push_back(std::move(part));
        got->status = status;
        if (last) {
          *ended = true;
          done->set_value();
        }
      },
      std::move(executor));
  waitOn(f);
  return *got;
}

ParallelRead readInParallelParts(const Query& query, size_t partSize, size_t readers, Source source,
                                 Executor executor) {
  struct State {
    std::mutex mu;
    ParallelRead got;
    bool begun = false, ended = false;
    size_t atOnce = 0;
    std::promise<void> done;
  };
  auto state = std::make_shared<State>();
  auto f = state->done.get_future();
  ParallelParts parts;
  parts.readers = readers;
  parts.begin = [state](size_t count) {
    std::lock_guard lock(state->mu);
    if (state->begun) ADD_FAILURE() << "begun twice";
    state->begun = true;
    state->got.documents.resize(count);
  };
  parts.part = [state](size_t first, std::vector<DocumentSnapshot> part) {
    {
      std::lock_guard lock(state->mu);
      if (!state->begun || state->ended) ADD_FAILURE() << "a part outside begin and end";
      state->got.mostAtOnce = std::max(state->got.mostAtOnce, ++state->atOnce);
    }
    // Long enough for the other readers to overlap this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(state->mu);
    --state->atOnce;
    if (first + part.size() > state->got.documents.size()) {
      ADD_FAILURE() << "a part beyond the count";
      return;
    }
    state->got.parts[first] = part.size();
    for (size_t i = 0; i < part.size(); ++i) state->got.documents[first + i] = std::move(part[i]);
  };
  parts.end = [state](const Status& status) {
    std::lock_guard lock(state->mu);
    if (!state->begun || state->ended) ADD_FAILURE() << "an end without begin, or twice";
    if (state->atOnce != 0) ADD_FAILURE() << "ended while a part was handed over";
    state->ended = true;
    state->got.status = status;
    state->done.set_value();
  };
  readDocumentsInParallelParts(query, source, partSize, std::move(parts), std::move(executor));
  waitOn(f);
  std::lock_guard lock(state->mu);
  return state->got;
}

std::vector<std::string> ParallelRead::ids() const {
  std::vector<std::string> out;
  for (auto& d : documents) out.push_back(d.documentID());
  return out;
}

Executor threadPerTask() {
  return [](Task task) { std::thread(std::move(task)).detach(); };
}

std::vector<std::string> Parts::ids() const {
  std::vector<std::string> out;
  for (auto& part : parts)
    for (auto& d : part) out.push_back(d.documentID());
  return out;
}

DocumentSnapshot getDoc(const DocumentReference& ref, Source source, Status* status) {
  auto p = std::make_shared<std::promise<std::pair<DocumentSnapshot, Status>>>();
  auto f = p->get_future();
  ref.getDocument(source, [p](const DocumentSnapshot& s, const Status& st) { p->set_value({s, st}); });
  auto [snap, st] = waitOn(f);
  if (status)
    *status = st;
  else if (!st.ok())
    throw std::runtime_error(st.toString());
  return snap;
}

Status waitFor(const std::function<void(Completion)>& write) {
  auto p = std::make_shared<std::promise<Status>>();
  auto f = p->get_future();
  write([p](const Status& s) { p->set_value(s); });
  return waitOn(f);
}

void waitForPendingWrites(Database& db) {
  Status s = waitFor([&](Completion c) { db.waitForPendingWrites(c); });
  if (!s.ok()) throw std::runtime_error(s.toString());
}

std::vector<std::string> ids(const QuerySnapshot& s) {
  std::vector<std::string> out;
  for (auto& d : s.documents) out.push_back(d.documentID());
  return out;
}

bool eventually(const std::function<bool()>& cond, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cond();
}

std::vector<std::string> idsAfter(const std::vector<std::string>& all, const std::optional<std::string>& after,
                                  size_t limit) {
  std::vector<std::string> out;
  for (const auto& id : all)
    if ((!after || id > *after) && out.size() < limit) out.push_back(id);
  return out;
}

std::vector<std::string> readPagesById(
    const Query& query, int64_t limit,
    const std::function<std::vector<std::string>(const std::optional<std::string>& after)>& expected,
    const std::function<void(int page)>& between) {
  std::vector<std::string> read;
  std::optional<std::string> after;
  for (int n = 0;; ++n) {
    Query paged = query.orderBy(FieldPath::documentId()).limit(limit);
    if (after) paged = paged.startAfter({*after});
    Status st;
    auto got = ids(getDocs(paged, Source::Server, &st));
    EXPECT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(got, expected(after)) << "limit " << limit << ", page " << n << " after " << after.value_or("-");
    read.insert(read.end(), got.begin(), got.end());
    if (got.size() < size_t(limit) || !st.ok()) return read;
    after = got.back();
    if (between) between(n);
  }
}

}  // namespace platform::docdb::test
