// Identity and files on the server: one account and one file store for every replica.
#include <gtest/gtest.h>

#include <future>

#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/filestore/StorageError.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/RemoteIdentityService.h"
#include "server/tests/PgCluster.h"
#include "server/tests/ServerTestSupport.h"

namespace tavrine::server::test {
namespace {

using namespace platform::identity;
using namespace platform::filestore;

class IdentityAndFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    std::string database = PgCluster::shared()->createDatabase();
    auto config = replicaConfig(database);
    one = std::make_unique<TeamServer>(config);
    two = std::make_unique<TeamServer>(config);  // the same data folder, as replicas share it
  }
  std::unique_ptr<TeamServer> one, two;
};

IdentityErrorCode codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const IdentityError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no identity error";
  return IdentityErrorCode::network;
}

TEST_F(IdentityAndFilesTest, AnAccountMadeOnOneReplicaWorksOnTheOther) {
  RemoteIdentityService a(settingsFor({one->port()})), b(settingsFor({two->port()}));
  TokenGrant made = a.createAccount("Ann@Example.org", "correct horse 1");
  TokenGrant signedIn = b.signInWithCredential(Credential::emailPassword("ann@example.org", "correct horse 1"));
  EXPECT_EQ(signedIn.account.uid, made.account.uid);
  EXPECT_EQ(b.verifyIdToken(made.idToken).uid, made.account.uid);
  TokenGrant refreshed = a.refresh(signedIn.refreshToken);
  EXPECT_EQ(refreshed.account.uid, made.account.uid);
  b.revokeRefreshToken(signedIn.refreshToken);

  // The service's own errors cross the wire as they are.
  EXPECT_EQ(codeOf([&] { a.refresh(signedIn.refreshToken); }), IdentityErrorCode::invalidRefreshToken);
  EXPECT_EQ(codeOf([&] { b.createAccount("ann@example.org", "another one 2"); }), IdentityErrorCode::emailAlreadyInUse);
  EXPECT_EQ(codeOf([&] { a.signInWithCredential(Credential::emailPassword("ann@example.org", "wrong")); }),
            IdentityErrorCode::wrongPassword);
  EXPECT_EQ(codeOf([&] { b.verifyIdToken("not.a.token"); }), IdentityErrorCode::invalidIdToken);
  // An unreachable server is a network error.
  RemoteIdentityService nowhere(settingsFor({freePort()}));
  EXPECT_EQ(codeOf([&] { nowhere.signInAnonymously(); }), IdentityErrorCode::network);
}

TEST_F(IdentityAndFilesTest, DocumentCallsCarryTheIdTokenAndAForgedOneIsRefused) {
  RemoteIdentityService ids(settingsFor({one->port()}));
  TokenGrant guest = ids.signInAnonymously();
  auto member = openMember(settingsFor({two->port()}), [t = guest.idToken] { return t; });
  auto status = platform::docdb::test::waitFor([&](platform::docdb::Completion c) {
    member->document("notificationTokens/" + guest.account.uid).setData({{"tokens", platform::docdb::Map{}}}, c);
  });
  EXPECT_TRUE(status.ok()) << status.message();

  auto forger = openMember(settingsFor({one->port()}), [] { return std::string("eyJhbGciOiJFZERTQSJ9.e30.AAAA"); });
  status = platform::docdb::test::waitFor(
      [&](platform::docdb::Completion c) { forger->document("notificationTokens/f").setData({{"by", "me"}}, c); });
  EXPECT_EQ(status.code(), platform::docdb::ErrorCode::PermissionDenied);
  EXPECT_FALSE(platform::docdb::test::getDoc(forger->document("notificationTokens/f")).exists()) << "rolled back";
}

template <class T>
std::pair<std::optional<T>, std::exception_ptr> awaitStore(const std::function<void(platform::filestore::Completion<T>)>& start) {
  auto done = std::make_shared<std::promise<std::pair<std::optional<T>, std::exception_ptr>>>();
  auto future = done->get_future();
  start([done](std::optional<T> v, std::exception_ptr e) { done->set_value({std::move(v), e}); });
  return future.get();
}

TEST_F(IdentityAndFilesTest, FilesStoredThroughOneReplicaAreReadThroughTheOther) {
  // A user's own files.
  RemoteIdentityService ids(settingsFor({one->port()}));
  TokenGrant user = ids.signInAnonymously();
  auto token = [t = user.idToken] { return t; };
  RemoteFileStore a(settingsFor({one->port()}), token), b(settingsFor({two->port()}), token);
  const std::string icon = "users/" + user.account.uid + "/icon.png";
  auto put = awaitStore<ObjectMetadata>([&](auto done) { a.putData(icon, Bytes{1, 2, 3}, "image/png", done); });
  ASSERT_TRUE(put.first);
  EXPECT_EQ(put.first->size, 3u);
  auto got = awaitStore<Bytes>([&](auto done) { b.getData(icon, 1024, done); });
  ASSERT_TRUE(got.first);
  EXPECT_EQ(*got.first, (Bytes{1, 2, 3}));
  auto meta = awaitStore<ObjectMetadata>([&](auto done) { b.getMetadata(icon, done); });
  ASSERT_TRUE(meta.first);
  EXPECT_EQ(meta.first->contentType, "image/png");

  struct Case {
    const char* name;
    std::function<std::exception_ptr()> call;
    StorageErrorKind kind;
  };
  std::vector<Case> cases = {
      {"a path out of the store",
       [&] { return awaitStore<ObjectMetadata>([&](auto d) { a.putData("users/" + user.account.uid + "/../../../etc/x", Bytes{1}, "text/plain", d); }).second; },
       StorageErrorKind::invalidPath},
      {"over the size limit", [&] { return awaitStore<Bytes>([&](auto d) { b.getData(icon, 2, d); }).second; },
       StorageErrorKind::sizeLimitExceeded},
      {"missing", [&] { return awaitStore<Bytes>([&](auto d) { b.getData("users/" + user.account.uid + "/none.png", 10, d); }).second; },
       StorageErrorKind::notFound},
  };
  for (auto& c : cases) {
    auto error = asStorageError(c.call());
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), c.kind) << c.name;
  }
  std::promise<std::exception_ptr> deleted;
  b.deleteObject(icon, [&](std::exception_ptr e) { deleted.set_value(e); });
  EXPECT_FALSE(deleted.get_future().get());
  auto gone = awaitStore<ObjectMetadata>([&](auto done) { a.getMetadata(icon, done); });
  ASSERT_TRUE(asStorageError(gone.second));
  EXPECT_EQ(asStorageError(gone.second)->kind(), StorageErrorKind::notFound);

  // Another user's files are not this user's to write, nor anybody's without a token.
  auto other = awaitStore<ObjectMetadata>([&](auto d) { a.putData("users/someone/x.png", Bytes{1}, "image/png", d); });
  EXPECT_FALSE(other.first);
  // Nor is space outside the team's and the users' folders anybody's.
  for (const char* outside : {"elsewhere/x.png", "x.png"}) {
    auto put = awaitStore<ObjectMetadata>([&](auto d) { a.putData(outside, Bytes{1}, "image/png", d); });
    EXPECT_FALSE(put.first) << outside;
  }
  RemoteFileStore anonymous(settingsFor({one->port()}), [] { return std::string(); });
  auto nobody = awaitStore<Bytes>([&](auto d) { anonymous.getData("users/someone/x.png", 10, d); });
  EXPECT_FALSE(nobody.first);
}

}  // namespace
}  // namespace tavrine::server::test
