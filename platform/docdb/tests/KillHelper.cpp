// Child process of the kill tests: writes documents one at a time; the parent
// kills it with SIGKILL in the middle of the stream.
//   docdb_kill_helper <cache folder> <backend folder> <count> [offline]
// Online it prints "acked N" once the backend accepted document N; offline
// (the backend unreachable) it writes as fast as it can and prints
// "returned N" once the call writing document N returned.
//   docdb_kill_helper repair <store folder> <kind> <step>
// repairs the store, printing "reached S" at each step S of the repair; at
// `step` it stops there until killed. It prints "repaired" at the end, or
// "refused: <why>".
//   docdb_kill_helper refused <folder> <step>
// makes a batch refused in part (tests/RefusedInPart.h) with the backend and
// both members' caches in <folder>, and stops at `step` of storing its answer
// until killed, printing "reached <step>".
//   docdb_kill_helper refused-remote <folder> <address> <step>
// the same against the team server at <address>: both members' caches in
// <folder>, which holds the server's CA certificate ("ca.pem") and the
// members' ID tokens ("tokens", Alice's line then Bob's).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/remote/ServerSettings.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/docdb/tests/RefusedInPart.h"

using namespace platform::docdb;

namespace {

const char* gStopAt = "";

void onStep(const char* step) {
  std::printf("reached %s\n", step);
  std::fflush(stdout);
  while (std::strcmp(step, gStopAt) == 0) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int repair(const char* folder, const char* kind, const char* step) {
  gStopAt = step;
  setRepairStepHookForTests(onStep);
  try {
    repairStore({folder, kind, ""});
    std::printf("repaired\n");
  } catch (const DocdbError& e) {
    std::printf("refused: %s\n", e.what());
  }
  std::fflush(stdout);
  return 0;
}

std::atomic<bool> gArmed{false};

void onWriteStep(const char* step) {
  if (!gArmed || std::strcmp(step, gStopAt) != 0) return;
  std::printf("reached %s\n", step);
  std::fflush(stdout);
  while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void refuseInPart(Database& alice, Database& bob, const char* step) {
  gStopAt = step;
  setWriteStepHookForTests(onWriteStep);
  test::refused::prepare(alice, bob);
  gArmed = true;
  test::refused::commitBobs(bob, {});
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int refusedInPartRemote(const std::string& folder, const std::string& address, const char* step) {
  platform::remote::ServerSettings settings;
  settings.address = address;
  settings.caCertificatePem = fileText(folder + "/ca.pem");
  settings.serverName = "localhost";
  std::istringstream tokens(fileText(folder + "/tokens"));
  std::string aliceToken, bobToken;
  std::getline(tokens, aliceToken);
  std::getline(tokens, bobToken);
  auto member = [&](const std::string& name, const std::string& token) {
    auto db = RemoteBackend::open(folder + "/" + name,
                                  RemoteBackend::connect(settings, [token] { return std::optional<std::string>(token); }));
    db->setWriteRejectionHandler([](const Status&) {});
    return db;
  };
  auto alice = member("alice", aliceToken);
  auto bob = member("bob", bobToken);
  refuseInPart(*alice, *bob, step);
  return 0;
}

int refusedInPart(const std::string& folder, const char* step) {
  auto backend = EmbeddedBackend::open(folder + "/backend");
  auto alice = Database::open(Database::Options{folder + "/alice", backend});
  auto bob = Database::open(Database::Options{folder + "/bob", backend});
  refuseInPart(*alice, *bob, step);
  return 0;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "repair") == 0) return repair(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "refused") == 0) return refusedInPart(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "refused-remote") == 0) return refusedInPartRemote(argv[2], argv[3], argv[4]);
  if (argc != 4 && argc != 5) return 2;
  bool offline = argc == 5 && std::strcmp(argv[4], "offline") == 0;
  auto backend = EmbeddedBackend::open(argv[2]);
  backend->setOffline(offline);
  auto db = Database::open(Database::Options{argv[1], backend});
  int count = std::atoi(argv[3]);
  auto coll = db->collection("projects/p1/translationKeys");
  for (int i = 0; i < count; ++i) {
    std::string payload(1000, char('a' + i % 26));
    auto doc = coll.document("key " + std::to_string(i));
    if (offline) {
      doc.setData({{"i", i}, {"payload", payload}});
      std::printf("returned %d\n", i);
      std::fflush(stdout);
      continue;
    }
    doc.setData({{"i", i}, {"payload", payload}}, [i](const Status& s) {
      if (s.ok()) {
        std::printf("acked %d\n", i);
        std::fflush(stdout);
      }
    });
    if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::seconds(30));
  return 0;
}
