// What a database error becomes for the client, by its SQLSTATE.
#include <gtest/gtest.h>
#include <grpcpp/support/status_code_enum.h>

#include <string>

#include "server/Pg.h"

namespace tavrine::server {
namespace {

// Table-driven: each row's state goes into a PgError, and databaseFailure's two results, the
// returned Outcome and the line it writes to stderr, are checked separately.
TEST(DatabaseFailureTest, EachStateClassBecomesItsStatusAndAPlainMessage) {
  // Matching on the first two characters alone would fail these rows: 40001 expects ABORTED, yet
  // 40002 expects INTERNAL. `says` is only a fragment of the message, so the wording around it may
  // change.
  const struct {
    const char* state;
    grpc::StatusCode code;
    const char* says;
  } rows[] = {
      {"", grpc::StatusCode::UNAVAILABLE, "unreachable; try again"},
      {"08006", grpc::StatusCode::UNAVAILABLE, "unreachable; try again"},
      {"57P01", grpc::StatusCode::UNAVAILABLE, "unreachable; try again"},
      {"57P03", grpc::StatusCode::UNAVAILABLE, "unreachable; try again"},
      {"40001", grpc::StatusCode::ABORTED, "busy with conflicting changes; try again"},
      {"40P01", grpc::StatusCode::ABORTED, "busy with conflicting changes; try again"},
      {"53100", grpc::StatusCode::UNAVAILABLE, "short of resources; try again"},
      {"53300", grpc::StatusCode::UNAVAILABLE, "short of resources; try again"},
      {"54000", grpc::StatusCode::RESOURCE_EXHAUSTED, "exceeds a limit"},
      {"22021", grpc::StatusCode::INVALID_ARGUMENT, "cannot hold one of its values"},
      {"23505", grpc::StatusCode::FAILED_PRECONDITION, "conflicts with what the server's database holds"},
      // Anything else, the rest of classes 40 and 57 among it.
      {"40002", grpc::StatusCode::INTERNAL, "could not do this"},
      {"57014", grpc::StatusCode::INTERNAL, "could not do this"},
      {"42P01", grpc::StatusCode::INTERNAL, "could not do this"},
      {"XX000", grpc::StatusCode::INTERNAL, "could not do this"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    // Started before the call, which logs as it runs, and ended in the same pass: gtest allows one
    // stderr capture at a time.
    testing::internal::CaptureStderr();
    // The number 4711 is a marker found in none of the expected messages, so meeting it in the
    // Outcome means the database's text leaked.
    const Outcome o = databaseFailure(PgError("internal detail 4711", row.state), "commit");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.code, row.code);
    EXPECT_NE(o.message.find(row.says), std::string::npos) << o.message;
    EXPECT_FALSE(o.ok());
    EXPECT_TRUE(o.response.empty());
    // The database's own words go to the log with what the server was doing, never to the client.
    EXPECT_EQ(o.message.find("4711"), std::string::npos) << o.message;
    EXPECT_NE(log.find("commit: database error"), std::string::npos) << log;
    // The state precedes the text, as in "23505 internal detail 4711"; without a state the
    // separating space is not expected either.
    EXPECT_NE(log.find(std::string(row.state) + (*row.state ? " " : "") + "internal detail 4711"), std::string::npos)
        << log;
  }
}

}  // namespace
}  // namespace tavrine::server
