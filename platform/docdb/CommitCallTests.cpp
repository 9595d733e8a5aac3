// The embedded backend answers and stores a call's batches as the team
// server does, by the table both run.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <future>
#include <mutex>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/docdb/internal/BackendServer.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/tests/CommitCallCases.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "testsupport/TestSupport.h"
#include "docdb.grpc.pb.h"

using namespace platform::docdb;

namespace {

// Judges a write by its path and the lookup alone, through the table's callCaseRefusal; the caller
// and the document's values before and after play no part.
class CallCaseRules final : public WriteRules {
 public:
  std::string checkWrite(const Caller&, const ResourcePath& path, const std::optional<Map>&, const std::optional<Map>&,
                         const Lookup& lookup) const override {
    return test::callCaseRefusal(path, lookup);
  }
};

// Sends each case's call twice to a backend of its own and expects the same codes and versions
// both times. The second round shows that a batch already answered gets its answer again without
// being applied again, since another application would raise the versions.
TEST(CommitCallTest, EachBatchOfACallIsAnsweredAndStoredAsTheTeamServerDoes) {
  const auto root = tavrine::test::makeTempDir("calls");
  int n = 0;
  for (const auto& k : test::commitCallCases()) {
    if (k.overByteLimit) continue;  // no byte limit here
    // A numbered folder for each case run, so no case sees the documents or batch ids another one
    // left.
    auto backend = EmbeddedBackend::open(root / std::to_string(n++));
    backend->setWriteRules(std::make_shared<CallCaseRules>());
    auto stub = wire::DocumentService::NewStub(backend->server().channel());
    wire::CommitBatches call;
    for (const auto& b : k.batches) call.add_batches(internal::encodeCommitRecord(b.clientId, b.id, b.writes));
    for (int round = 0; round < 2; ++round) {
      const std::string when = round ? " (sent again)" : "";
      grpc::ClientContext ctx;
      wire::CommitOutcomes outcomes;
      ASSERT_TRUE(stub->Commit(&ctx, call, &outcomes).ok()) << k.name;
      // An ASSERT, because the loop below indexes the outcomes by the expected codes and must not
      // run past a shorter answer.
      ASSERT_EQ(outcomes.outcomes_size(), int(k.codes.size())) << k.name;
      for (size_t b = 0; b < k.codes.size(); ++b)
        EXPECT_EQ(outcomes.outcomes(int(b)).code(), k.codes[b]) << k.name << when << ": batch " << b << ": "
                                                                 << outcomes.outcomes(int(b)).message();
      for (const auto& [path, version] : k.versions) {
        grpc::ClientContext reading;
        wire::GetRequest get;
        internal::encodePath(ResourcePath::parse(path), get.mutable_path());
        wire::GetResponse got;
        ASSERT_TRUE(stub->GetDocument(&reading, get, &got).ok()) << k.name << ": " << path;
        // Version 0 in the table stands for a document that must not exist after the call.
        EXPECT_EQ(got.result().exists() ? got.result().document().version() : 0, version)
            << k.name << when << ": " << path;
      }
    }
  }
}

// A call of client "c1" naming its place in the client's order.
struct OrderedCall {
  // Request, context and outcomes sit together because an asynchronous call uses all three until
  // its callback has run. A ClientContext serves one call only, so sending the same batches again
  // takes a new OrderedCall.
  wire::CommitBatches request;
  grpc::ClientContext ctx;
  wire::CommitOutcomes outcomes;
  OrderedCall(int64_t after, const std::vector<test::CallBatch>& batches) {
    for (const auto& b : batches) request.add_batches(internal::encodeCommitRecord(b.clientId, b.id, b.writes));
    // The header reads client, id of the batch that must come before, id of this call's last
    // batch: after 1 with batches 2 and 3 it is "c1 1 3". The batches must not be empty, as back()
    // is read.
    ctx.AddMetadata(internal::BackendServer::kOrderHeader,
                    "c1 " + std::to_string(after) + " " + std::to_string(batches.back().id));
  }
};

// The version and "n" of a document at the backend (0, none: missing).
std::pair<int64_t, int64_t> stored(wire::DocumentService::Stub& stub, const char* path) {
  grpc::ClientContext ctx;
  wire::GetRequest get;
  internal::encodePath(ResourcePath::parse(path), get.mutable_path());
  wire::GetResponse got;
  EXPECT_TRUE(stub.GetDocument(&ctx, get, &got).ok()) << path;
  if (!got.result().exists()) return {0, 0};
  Map fields;
  EXPECT_TRUE(internal::decodeFields(got.result().document().fields(), fields));
  // A document without "n" gives 0 for it, so the version tells it from a missing one, which gives
  // 0 for both.
  return {got.result().document().version(), fields.count("n") ? fields.at("n").integerValue() : int64_t(0)};
}

// Starts from the table's plain write to the path and turns it into an update of "n" alone.
internal::Write updateN(const char* path, int64_t n) {
  internal::Write w = test::callWrite(path);
  w.kind = internal::Write::Kind::Update;
  w.updates.emplace_back(FieldPath("n"), Value(n));
  return w;
}

// Sends the second call first and checks that the server holds it until the first has been
// applied. Were it applied on arrival, its updates would find no "a/x" to change.
TEST(CommitCallTest, ALaterCallThatComesFirstWaitsForTheOneBeforeIt) {
  const auto root = tavrine::test::makeTempDir("calls-order");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  // The second call's update needs the document the first one makes.
  OrderedCall first(0, {{1, {test::callWrite("a/x", {{"n", 1}})}}});
  // Batch 1 makes the document at version 1, batch 2 updates it to version 2 and batch 3 to
  // version 3 with n = 3, which is the pair expected at the end.
  OrderedCall second(1, {{2, {updateN("a/x", 2)}}, {3, {updateN("a/x", 3)}}});
  std::promise<grpc::Status> secondDone;
  // Asynchronous, so this thread stays free to send the first call. The callback refers to
  // secondDone, and the call to second, so both have to outlive it.
  stub->async()->Commit(&second.ctx, &second.request, &second.outcomes,
                        [&](grpc::Status s) { secondDone.set_value(std::move(s)); });
  // Only once the server counts the call as waiting is the first one sent; without this the two
  // could arrive in the right order by chance and the test would show nothing.
  ASSERT_TRUE(test::eventually([&] { return backend->server().callsWaiting() == 1; }));
  ASSERT_TRUE(stub->Commit(&first.ctx, first.request, &first.outcomes).ok());
  ASSERT_EQ(first.outcomes.outcomes_size(), 1);
  EXPECT_EQ(first.outcomes.outcomes(0).code(), 0);
  // Waits for the callback before second.outcomes is read, since the call may write to it until
  // then.
  ASSERT_TRUE(secondDone.get_future().get().ok());
  ASSERT_EQ(second.outcomes.outcomes_size(), 2);
  for (const auto& o : second.outcomes.outcomes()) EXPECT_EQ(o.code(), 0) << o.message();
  EXPECT_EQ(stored(*stub, "a/x"), std::make_pair(int64_t(3), int64_t(3)));
  EXPECT_EQ(backend->server().callsWaiting(), 0);
}

// A call that failed while offline leaves a gap in the client's order. The next call must not fill
// it, even though the backend is back, until the failed one has been sent again.
TEST(CommitCallTest, ACallAfterOneThatFailedIsNotAppliedUntilThatOneIsSentAgain) {
  const auto root = tavrine::test::makeTempDir("calls-failed");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  const std::vector<test::CallBatch> firstBatches{{1, {test::callWrite("a/y", {{"n", 1}})}}};
  const std::vector<test::CallBatch> secondBatches{{2, {test::callWrite("a/z", {{"n", 2}})}}};
  backend->setOffline(true);
  {
    OrderedCall first(0, firstBatches);
    EXPECT_EQ(stub->Commit(&first.ctx, first.request, &first.outcomes).error_code(), grpc::StatusCode::UNAVAILABLE);
  }
  backend->setOffline(false);
  {
    // Came once the backend was back: its batch is still not applied before the first's.
    OrderedCall second(1, secondBatches);
    EXPECT_EQ(stub->Commit(&second.ctx, second.request, &second.outcomes).error_code(), grpc::StatusCode::UNAVAILABLE);
    // Version 0 means "a/z" does not exist: the call was turned away whole, with nothing stored.
    EXPECT_EQ(stored(*stub, "a/z").first, 0);
  }
  // Sent again from the first unanswered, in order; the second once more is answered, not applied again.
  for (auto [after, batches] : {std::pair{int64_t(0), firstBatches}, std::pair{int64_t(1), secondBatches},
                                std::pair{int64_t(0), secondBatches}}) {
    OrderedCall call(after, batches);
    ASSERT_TRUE(stub->Commit(&call.ctx, call.request, &call.outcomes).ok());
    ASSERT_EQ(call.outcomes.outcomes_size(), 1);
    EXPECT_EQ(call.outcomes.outcomes(0).code(), 0) << call.outcomes.outcomes(0).message();
  }
  EXPECT_EQ(stored(*stub, "a/y"), std::make_pair(int64_t(1), int64_t(1)));
  // Versions count the backend's commits, not one document's writes: "a/z" was written once and
  // has version 2 because "a/y" took version 1. Had the repeated batch been applied again, it
  // would be 3.
  EXPECT_EQ(stored(*stub, "a/z"), std::make_pair(int64_t(2), int64_t(2)));
}

// Closing the backend has to end a held call with an error; otherwise its client would wait for an
// answer that cannot come.
TEST(CommitCallTest, ACallWaitingForTheOneBeforeItEndsWhenTheBackendCloses) {
  const auto root = tavrine::test::makeTempDir("calls-close");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  // Names batch 7 as the one before it, which nobody sends, so only the close can end the wait.
  OrderedCall waiting(7, {{8, {test::callWrite("a/w", {{"n", 8}})}}});
  std::promise<grpc::Status> done;
  stub->async()->Commit(&waiting.ctx, &waiting.request, &waiting.outcomes,
                        [&](grpc::Status s) { done.set_value(std::move(s)); });
  ASSERT_TRUE(test::eventually([&] { return backend->server().callsWaiting() == 1; }));
  backend.reset();
  EXPECT_FALSE(done.get_future().get().ok());
}

// Many small commits in a row keep several calls on their way; the backend
// going offline and back between them fails some and the rest wait: every
// write arrives once, in the order made, and each completion in that order.
TEST(CommitCallTest, CallsOnTheirWayTogetherKeepTheirOrderWhileTheBackendComesAndGoes) {
  const auto root = tavrine::test::makeTempDir("calls-in-flight");
  auto backend = EmbeddedBackend::open(root / "backend");
  auto db = Database::open({root / "cache", backend});
  constexpr int kWrites = 300;
  std::mutex mu;
  std::vector<int> completed;
  std::vector<Status> failures;
  for (int i = 0; i < kWrites; ++i) {
    // Offline from i = 30 to 44, 90 to 104 and so on up to 270 to 284: five outages of 15 writes
    // each, with the writes around them made while the backend is reachable.
    if (i % 60 == 30) backend->setOffline(true);
    if (i % 60 == 45) backend->setOffline(false);
    WriteBatch batch = db->batch();
    // Every batch overwrites this one document, so its final value shows which batch came last and
    // its version how many were applied.
    batch.setData(db->document("order/last"), {{"n", i}});
    batch.setData(db->document("order/w" + std::to_string(i)), {{"n", i}});
    batch.commit([&, i](const Status& s) {
      // The completions may run on another thread than this one, which reads both vectors below.
      std::lock_guard lock(mu);
      completed.push_back(i);
      if (!s.ok()) failures.push_back(s);
    });
  }
  backend->setOffline(false);
  test::waitForPendingWrites(*db);
  // The writes being settled does not prove that each completion has run yet, so their number is
  // awaited separately.
  ASSERT_TRUE(test::eventually([&] {
    std::lock_guard lock(mu);
    return completed.size() == size_t(kWrites);
  }));
  // front() is evaluated only when the check fails, and then the vector has an element.
  EXPECT_TRUE(failures.empty()) << failures.front().toString();
  EXPECT_TRUE(std::is_sorted(completed.begin(), completed.end()));
  auto stub = wire::DocumentService::NewStub(backend->server().channel());
  // Each batch one version: none applied twice, the last one last.
  EXPECT_EQ(stored(*stub, "order/last"), std::make_pair(int64_t(kWrites), int64_t(kWrites - 1)));
  for (int i = 0; i < kWrites; i += 37) EXPECT_EQ(stored(*stub, ("order/w" + std::to_string(i)).c_str()).second, i);
}

}  // namespace
