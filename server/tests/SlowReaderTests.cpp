// What one signed-in member can do by reading answers slowly: queries whose
// answers wait for a window the client never grants, or grants a byte at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "docdb.pb.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/identity/IdentityService.h"
#include "server/tests/PgCluster.h"
#include "server/tests/RawCalls.h"
#include "server/tests/RawHttp2.h"
#include "server/tests/ServerTestSupport.h"

namespace tavrine::server::test {
namespace slow_readers {

constexpr const char* kRunQuery = "/platform.docdb.wire.DocumentService/RunQuery";

std::string queryOf(const std::string& collection) {
  platform::docdb::wire::StructuredQuery query;
  platform::docdb::internal::encodePath(ResourcePath::parse(collection), query.mutable_collection());
  return query.SerializeAsString();
}

class SlowReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    config = replicaConfig(PgCluster::shared()->createDatabase());
    config.maxAnswerBytesWaiting = 3 << 20;
    config.minAnswerBytesPerSecond = 1 << 20;  // read slower, an answer is ended a window after it is whole
    config.answerWindowMs = 1'000;
  }
  // `documents` of 256 kB each in "notes", written by `token`'s member.
  void store(TeamServer& server, const std::string& token, int documents) {
    RawDocuments writer(server.port(), token);
    for (int i = 0; i < documents; ++i)
      ASSERT_TRUE(writer.commit("writer", i + 1, {setWrite("notes/n" + std::to_string(i), {{"text", std::string(256 << 10, 'a')}})})
                      .ok());
  }
  ServerConfig config;
};

// A member opens queries on a connection that grants no window: one answer
// waits (its bytes counted), the rest are refused, also on the member's
// other connections, while another member's queries are answered; the one
// waiting, then granted a byte at a time, is ended at its rate's deadline,
// logged with its address, and the member's queries are answered again.
TEST_F(SlowReaderTest, AnswersWaitingForAReaderAreBoundedAndEndedWhenReadTooSlowly) {
  config.answerWindowMs = 6'000;  // past the checks made before the reader starts
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string ann = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  const std::string bob = server.identity()->createAccount("bob@example.org", "correct horse 2").idToken;
  store(server, ann, 8);  // an answer of 2 MB
  StderrCapture log;

  RawHttp2 slow(server.port(), 0, "127.0.0.1");
  const auto first = slow.call(1, kRunQuery, queryOf("notes"), ann);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(platform::docdb::test::eventually([&] { return server.answerBytesWaiting() > (2 << 20); }))
      << server.answerBytesWaiting();
  const auto more = slow.call(5, kRunQuery, queryOf("notes"), ann);
  slow.read(2'000);
  for (uint32_t s : more) EXPECT_TRUE(slow.streamEnded(s)) << "stream " << s << " refused";
  EXPECT_FALSE(slow.streamEnded(first[0]));
  EXPECT_EQ(slow.received(first[0]), 0);

  RawDocuments annElsewhere(server.port(), ann), other(server.port(), bob);
  std::string answer;
  grpc::Status refused = annElsewhere.raw(kRunQuery, queryOf("notes"), &answer);
  EXPECT_EQ(refused.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << refused.error_message();
  EXPECT_NE(refused.error_message().find("\"maxAnswerBytesWaiting\""), std::string::npos) << refused.error_message();
  grpc::Status served = other.raw(kRunQuery, queryOf("notes"), &answer);
  EXPECT_TRUE(served.ok()) << served.error_message();
  EXPECT_GT(answer.size(), size_t(2 << 20));

  const auto start = std::chrono::steady_clock::now();
  while (!slow.streamEnded(first[0]) && std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
    slow.grant(first, 1);
    slow.read(200);
  }
  EXPECT_TRUE(slow.streamEnded(first[0])) << "received " << slow.received(first[0]);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_GT(slow.received(first[0]), 0) << "it was read, a byte at a time";
  EXPECT_EQ(server.answersEndedForSlowness(), 1);
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return server.answerBytesWaiting() == 0; }))
      << server.answerBytesWaiting();
  grpc::Status again = annElsewhere.raw(kRunQuery, queryOf("notes"), &answer);
  EXPECT_TRUE(again.ok()) << again.error_message();
  server.shutdown();
  const std::string logged = log.text();
  EXPECT_NE(logged.find("ended 1 query answer(s) read slower than \"minAnswerBytesPerSecond\", from 127.0.0.1 (1)"),
            std::string::npos)
      << logged;
}

// The rate is judged over each window of what the reader actually read, not
// from the answer's size: of two readers of a 2 MB answer (which at the
// rate takes 32 windows), one granting a byte at a time is ended within a
// few windows, one granting five times the rate reads it all.
TEST_F(SlowReaderTest, AnAnswerReadSlowerThanTheRateIsEndedWhateverItsSize) {
  config.minAnswerBytesPerSecond = 64 << 10;
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string ann = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  const std::string bob = server.identity()->createAccount("bob@example.org", "correct horse 2").idToken;
  store(server, ann, 8);
  RawHttp2 slow(server.port(), 0, "127.0.0.2"), fair(server.port(), 0, "127.0.0.3");
  const auto slowStreams = slow.call(1, kRunQuery, queryOf("notes"), ann);
  const auto fairStreams = fair.call(1, kRunQuery, queryOf("notes"), bob);
  ASSERT_EQ(slowStreams.size() + fairStreams.size(), 2u);
  const auto start = std::chrono::steady_clock::now();
  auto slowEnded = start;
  while ((!slow.streamEnded(slowStreams[0]) || !fair.streamEnded(fairStreams[0])) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    if (!slow.streamEnded(slowStreams[0])) {
      slow.grant(slowStreams, 1);
      slow.read(50);
      if (slow.streamEnded(slowStreams[0])) slowEnded = std::chrono::steady_clock::now();
    }
    fair.grant(fairStreams, 32 << 10);
    fair.read(50);
  }
  EXPECT_TRUE(slow.streamEnded(slowStreams[0]));
  EXPECT_LT(slowEnded - start, std::chrono::seconds(6)) << "ended by what it read, not by its size";
  EXPECT_LT(slow.received(slowStreams[0]), 1'000);
  EXPECT_TRUE(fair.streamEnded(fairStreams[0]));
  EXPECT_GT(fair.received(fairStreams[0]), 2 << 20) << "read whole";
  EXPECT_EQ(server.answersEndedForSlowness(), 1);
}

// A reader granting its window a byte at a time, every 2 ms, gets the
// answer in frames of many bytes, not a frame a byte.
TEST_F(SlowReaderTest, AWindowGrantedAByteAtATimeIsAnsweredInFewFrames) {
  config.answerWindowMs = 60'000;  // read slowly, never ended
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string ann = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  store(server, ann, 1);
  RawHttp2 slow(server.port(), 0, "127.0.0.1");
  const auto streams = slow.call(1, kRunQuery, queryOf("notes"), ann);
  ASSERT_EQ(streams.size(), 1u);
  slow.read(300);
  for (int i = 0; i < 1'000; ++i) {
    ASSERT_TRUE(slow.grant(streams, 1));
    slow.read(2);
  }
  slow.read(500);
  EXPECT_GE(slow.received(streams[0]), 900);
  EXPECT_LE(slow.dataFrames(streams[0]) * 10, slow.received(streams[0]))
      << slow.dataFrames(streams[0]) << " frames for " << slow.received(streams[0]) << " bytes";
}

// One answer larger than the bound is served to a member with nothing else
// waiting, and a member's answers read at once count nothing afterwards.
TEST_F(SlowReaderTest, AnAnswerOverTheBoundIsServedAlone) {
  config.maxAnswerBytesWaiting = 1 << 20;
  TeamServer server(config, std::make_shared<OpenRules>());
  const std::string ann = server.identity()->createAccount("ann@example.org", "correct horse 1").idToken;
  store(server, ann, 8);
  RawDocuments reader(server.port(), ann);
  for (int i = 0; i < 3; ++i) {
    std::string answer;
    grpc::Status st = reader.raw(kRunQuery, queryOf("notes"), &answer);
    EXPECT_TRUE(st.ok()) << st.error_message();
    EXPECT_GT(answer.size(), size_t(2 << 20));
  }
  EXPECT_TRUE(platform::docdb::test::eventually([&] { return server.answerBytesWaiting() == 0; }));
}

}  // namespace slow_readers
}  // namespace tavrine::server::test
