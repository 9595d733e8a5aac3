#include "platform/docdb/tests/DocdbTestSupport.h"

#include <future>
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

}  // namespace platform::docdb::test
