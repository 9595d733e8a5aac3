// Identity and files on the server: one account and one file store for every replica.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/docdb/Database.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/tests/DocdbTestSupport.h"
#include "platform/filestore/RemoteFileStore.h"
#include "platform/filestore/StorageError.h"
#include "platform/identity/Auth.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/User.h"
#include "platform/identity/RemoteIdentityService.h"
#include "server/tests/PgCluster.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {
namespace {

using namespace platform::identity;
using namespace platform::filestore;

class IdentityAndFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRINE_REQUIRE_POSTGRES();
    std::string database = PgCluster::shared()->createDatabase();
    config = replicaConfig(database);
    one = std::make_unique<TeamServer>(config);
    two = std::make_unique<TeamServer>(config);  // the same data folder, as replicas share it
  }
  ServerConfig config;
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

// A program started again while the team server's identity service is out
// of reach keeps its signed-in account without a token. Its writes wait for
// the token: sent as nobody's, the server refused them for good and the
// edits were lost.
TEST_F(IdentityAndFilesTest, WritesWaitForTheSignedInUsersTokenInsteadOfGoingAsNobodys) {
  const int identityPort = freePort();
  auto keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  std::string uid;
  {
    auto online = Auth::make(std::make_shared<RemoteIdentityService>(settingsFor({one->port()})), keychain);
    std::promise<std::string> signedIn;
    online->signInAnonymously([&](std::optional<AuthResult> r, std::exception_ptr) {
      signedIn.set_value(r && r->user ? r->user->uid() : std::string());
    });
    uid = signedIn.get_future().get();
    ASSERT_FALSE(uid.empty());
    online->waitUntilIdle();
  }
  // Its token is gone with the program; the identity service is not there yet.
  auto restarted = Auth::make(std::make_shared<RemoteIdentityService>(settingsFor({identityPort})), keychain);
  restarted->waitUntilIdle();
  ASSERT_TRUE(restarted->currentUser()) << "still signed in";
  supplyIdTokensFrom(restarted);
  struct Unset {
    ~Unset() { platform::remote::setIdTokenSupplier({}); }
  } unset;
  auto member = platform::docdb::RemoteBackend::open(tavrine::test::makeTempDir("member"),
                                                     platform::docdb::RemoteBackend::connect(settingsFor({two->port()})));
  auto written = std::make_shared<std::promise<platform::docdb::Status>>();
  member->document("notificationTokens/" + uid).setData({{"tokens", platform::docdb::Map{}}},
                                                        [written](const platform::docdb::Status& s) { written->set_value(s); });
  auto outcome = written->get_future();
  // Its sends meanwhile fail as unavailable: refused as nobody's, the write would be answered at once.
  if (outcome.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
    FAIL() << "answered without the user's token: " << outcome.get().toString();
  EXPECT_EQ(member->pendingWriteCount(), 1u);

  // The identity service answers again: the write goes out as the user's.
  auto later = config;
  later.listen = "127.0.0.1:" + std::to_string(identityPort);
  TeamServer identity(later);
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto status = outcome.get();
  EXPECT_TRUE(status.ok()) << status.toString();
  EXPECT_TRUE(platform::docdb::test::getDoc(member->document("notificationTokens/" + uid),
                                            platform::docdb::Source::Server)
                  .exists());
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
