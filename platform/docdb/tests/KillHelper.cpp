// Child process of the kill test: writes documents one at a time and prints
// "acked N" once the backend accepted document N. The parent kills it with
// SIGKILL in the middle of the stream.
//   docdb_kill_helper <cache folder> <backend folder> <count>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"

using namespace platform::docdb;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  auto backend = EmbeddedBackend::open(argv[2]);
  auto db = Database::open(Database::Options{argv[1], backend});
  int count = std::atoi(argv[3]);
  auto coll = db->collection("projects/p1/translationKeys");
  std::string payload(1000, 'x');
  for (int i = 0; i < count; ++i) {
    coll.document("key " + std::to_string(i)).setData({{"i", i}, {"payload", payload}}, [i](const Status& s) {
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
