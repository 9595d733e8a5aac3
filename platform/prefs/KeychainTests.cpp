#include "platform/prefs/KeychainImpl.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crypto/Crypto.h"
#include "testsupport/TestSupport.h"

using namespace platform::prefs;
using Status = Keychain::Status;

namespace {

// Whether a Secret Service with an unlocked default collection answers on the
// session bus; `why` says what is missing.
bool secretServiceReady(std::string& why) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) {
    why = "no D-Bus session (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  GError* error = nullptr;
  // Loading no items: other tests change them meanwhile.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) {
    why = std::string("no Secret Service: ") + (error ? error->message : "?");
    if (error) g_error_free(error);
    return false;
  }
  SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                  SECRET_COLLECTION_NONE, nullptr, &error);
  g_object_unref(service);
  if (!collection) {
    why = "the Secret Service has no default collection";
    if (error) g_error_free(error);
    return false;
  }
  bool locked = secret_collection_get_locked(collection);
  g_object_unref(collection);
  if (locked) why = "the default collection is locked";
  return !locked;
}

// The test scripts set TAVRINE_REQUIRE_SECRET_SERVICE=1 after starting a
// keyring daemon: there a missing service is a failure, by hand a skip.
#define REQUIRE_SECRET_SERVICE()                                                          \
  do {                                                                                    \
    std::string why;                                                                      \
    if (!secretServiceReady(why)) {                                                       \
      const char* req = std::getenv("TAVRINE_REQUIRE_SECRET_SERVICE");                    \
      if (req && std::string(req) == "1") FAIL() << "Secret Service required: " << why;   \
      GTEST_SKIP() << "Secret Service not reachable, skipping: " << why                   \
                   << " (scripts/run-tests starts one)";                                  \
    }                                                                                     \
  } while (0)

// Tests run in parallel against one daemon: every test uses its own keys.
std::string uniqueKey(const std::string& name) {
  return "io.tavrine.test." + name + "." + platform::crypto::randomString(12, "abcdefghijklmnopqrstuvwxyz0123456789");
}

struct Recorder {
  std::vector<std::string> lines;
  LogSink sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

bool anyFileContains(const std::filesystem::path& root, const std::string& needle) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && tavrine::test::readFile(e.path()).find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(InMemoryKeychain, StoreReadReplaceRemoveAndFailure) {
  InMemoryKeychain k;
  EXPECT_EQ(k.read("a").status, Status::notFound);
  EXPECT_EQ(k.store("a", "one"), Status::ok);
  EXPECT_EQ(k.store("a", "two"), Status::ok);
  EXPECT_EQ(k.read("a").secret, "two");
  EXPECT_EQ(k.remove("a"), Status::ok);
  EXPECT_EQ(k.remove("a"), Status::notFound);
  k.setFailing(true);
  EXPECT_EQ(k.store("a", "x"), Status::failed);
  EXPECT_EQ(k.read("a").status, Status::failed);
  EXPECT_FALSE(k.isPersistent());
}

TEST(KeychainImpl, StoresInTheSecretServiceAcrossInstances) {
  REQUIRE_SECRET_SERVICE();
  Recorder log;
  const auto key = uniqueKey("tokens");
  const std::string secret = "{\"idToken\":\"eyJ.x-y_z\",\"refreshToken\":\"r€fresh\"}";
  {
    KeychainImpl k(log.sink());
    EXPECT_TRUE(k.isPersistent());
    EXPECT_EQ(k.read(key).status, Status::notFound);
    EXPECT_EQ(k.store(key, "first"), Status::ok);
    EXPECT_EQ(k.store(key, secret), Status::ok);
  }
  KeychainImpl other(log.sink());
  auto r = other.read(key);
  EXPECT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.secret, secret);
  EXPECT_EQ(other.remove(key), Status::ok);
  EXPECT_EQ(other.read(key).status, Status::notFound);
  EXPECT_EQ(other.remove(key), Status::notFound);
  EXPECT_TRUE(log.lines.empty());
  // Nothing of the secret reached our own files.
  EXPECT_FALSE(anyFileContains(tavrine::test::dataDir(), "r€fresh"));
}

TEST(KeychainImpl, ItemsOfDifferentKeysStayApart) {
  REQUIRE_SECRET_SERVICE();
  KeychainImpl k;
  const auto a = uniqueKey("a"), b = uniqueKey("b");
  ASSERT_EQ(k.store(a, "alpha"), Status::ok);
  ASSERT_EQ(k.store(b, "beta"), Status::ok);
  EXPECT_EQ(k.read(a).secret, "alpha");
  EXPECT_EQ(k.remove(a), Status::ok);
  EXPECT_EQ(k.read(b).secret, "beta");
  EXPECT_EQ(k.remove(b), Status::ok);
}

TEST(KeychainImpl, RefusesSecretsThatAreNotTextAndLogsNoSecret) {
  REQUIRE_SECRET_SERVICE();
  Recorder log;
  KeychainImpl k(log.sink());
  const auto key = uniqueKey("binary");
  EXPECT_EQ(k.store(key, std::string("hunter2\0x", 9)), Status::failed);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].find("hunter2"), std::string::npos);
  EXPECT_EQ(k.read(key).status, Status::notFound);
}

// Runs in a fresh child process so that no earlier bus connection is reused.
TEST(KeychainImplDeathTest, WithoutSecretServiceKeepsSecretsForThisRunAndLogsOnce) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrine-bus", 1);
        Recorder log;
        bool ok;
        {
          KeychainImpl k(log.sink());
          ok = !k.isPersistent() && k.store("key", "hunter2") == Status::ok && k.read("key").secret == "hunter2" &&
               k.store("key2", "x") == Status::ok && k.remove("key") == Status::ok;
        }
        KeychainImpl next(log.sink());
        ok = ok && next.read("key2").status == Status::notFound;  // not persisted
        ok = ok && log.lines.size() == 2 && log.lines[0].find("hunter2") == std::string::npos &&
             log.lines[0].find("no Secret Service") != std::string::npos;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A desktop whose Secret Service has no keyring asks the user to make one on
// each store; declined once, the user is not asked again in this run, the
// secrets stay in memory and the program hears once that the sign-in will not
// be remembered.
TEST(KeychainImpl, AStoreTheServiceRefusesIsAskedOnceThenKeptForThisRun) {
  Recorder log;
  int asked = 0, told = 0;
  KeychainImpl::Service service;
  service.reachable = [](std::string*) { return true; };
  service.store = [&](const std::string&, const std::string&, const std::string&, std::string* why) {
    ++asked;
    *why = "Cancelled by user";
    return false;
  };
  service.read = [](const std::string&, std::string*) { return Keychain::ReadResult{Status::notFound, {}}; };
  service.remove = [](const std::string&, std::string*) { return Status::notFound; };
  KeychainImpl k(log.sink(), service);
  k.onNotRemembered = [&] { ++told; };
  EXPECT_TRUE(k.isPersistent());
  EXPECT_EQ(k.store("refresh", "hunter2"), Status::ok);
  EXPECT_EQ(k.store("tokens", "id-token"), Status::ok);
  EXPECT_EQ(k.store("refresh", "hunter3"), Status::ok);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(k.isPersistent());
  EXPECT_EQ(k.read("refresh").secret, "hunter3");
  EXPECT_EQ(k.remove("tokens"), Status::ok);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("will not be remembered"), std::string::npos);
  EXPECT_EQ(log.lines[0].find("hunter"), std::string::npos);
}

// The program hears once a run that the sign-in will not be remembered: at the first
// store kept in memory only, whether the service refused it or none answers at all;
// never for a read or a remove, nor while the service keeps the items. It is told
// outside the keychain's lock, so it may ask the keychain again.
TEST(KeychainImpl, TellsOnceARunThatTheSignInWillNotBeRemembered) {
  enum class Op { store, read, remove };
  struct Case {
    const char* what;
    bool reachable;
    bool keeps;  // the service keeps what it is given
    std::vector<Op> ops;
    int told;
    const char* logged;  // what the log's first line says ("" none)
  };
  const Case cases[] = {
      {"a refused store, then more", true, false, {Op::store, Op::store, Op::read, Op::store}, 1, "will not be remembered"},
      {"no service at all", false, true, {Op::store, Op::store, Op::remove, Op::store}, 1, "no Secret Service reachable"},
      {"no service, a read first", false, true, {Op::read, Op::store, Op::store}, 1, "no Secret Service reachable"},
      {"no service, only reads and removes", false, true, {Op::read, Op::remove, Op::read}, 0,
       "no Secret Service reachable"},
      {"a service that keeps them", true, true, {Op::store, Op::read, Op::store, Op::remove}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder log;
    KeychainImpl::Service service;
    service.reachable = [&](std::string* why) { return c.reachable || (*why = "no such name on the bus").empty(); };
    service.store = [&](const std::string&, const std::string&, const std::string&, std::string* why) {
      return c.keeps || (*why = "Cancelled by user").empty();
    };
    service.read = [](const std::string&, std::string*) { return Keychain::ReadResult{Status::notFound, {}}; };
    service.remove = [](const std::string&, std::string*) { return Status::notFound; };
    KeychainImpl k(log.sink(), service);
    int told = 0;
    k.onNotRemembered = [&] {
      ++told;
      EXPECT_FALSE(k.isPersistent());  // takes the lock: would hang if told under it
    };
    for (Op op : c.ops) {
      switch (op) {
        case Op::store: EXPECT_EQ(k.store("tokens", "hunter2"), Status::ok); break;
        case Op::read: (void)k.read("tokens"); break;
        case Op::remove: (void)k.remove("tokens"); break;
      }
    }
    EXPECT_EQ(told, c.told);
    if (*c.logged) {
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
    } else {
      EXPECT_TRUE(log.lines.empty());
    }
  }
}
