// The embedded backend answers and stores a call's batches as the team
// server does, by the table both run.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/internal/BackendServer.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/tests/CommitCallCases.h"
#include "testsupport/TestSupport.h"
#include "docdb.grpc.pb.h"

using namespace platform::docdb;

namespace {

class CallCaseRules final : public WriteRules {
 public:
  std::string checkWrite(const Caller&, const ResourcePath& path, const std::optional<Map>&, const std::optional<Map>&,
                         const Lookup& lookup) const override {
    return test::callCaseRefusal(path, lookup);
  }
};

TEST(CommitCallTest, EachBatchOfACallIsAnsweredAndStoredAsTheTeamServerDoes) {
  const auto root = tavrine::test::makeTempDir("calls");
  int n = 0;
  for (const auto& k : test::commitCallCases()) {
    if (k.overByteLimit) continue;  // no byte limit here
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
        EXPECT_EQ(got.result().exists() ? got.result().document().version() : 0, version)
            << k.name << when << ": " << path;
      }
    }
  }
}

}  // namespace
