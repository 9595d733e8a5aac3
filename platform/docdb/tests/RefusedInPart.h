#pragma once
// A batch refused in part: Bob's program writes six keys over the texts it
// read, two of which Alice changed since. Shared by the tests that crash the
// program while it stores the question and sends the rest again.

#include <future>
#include <string>

#include "platform/docdb/Database.h"
#include "platform/docdb/WriteBatch.h"

namespace platform::docdb::test::refused {

constexpr int kKeys = 6;
// The steps of storing the answer to the batch, at which the program is
// killed or loses power (Database.h's setWriteStepHookForTests).
inline constexpr const char* kSteps[] = {"answer stored", "asked stored"};
inline bool changedByAlice(int i) { return i == 1 || i == 4; }
inline std::string path(int i) { return "projects/p1/translationKeys/k" + std::to_string(i); }
inline FieldPath text() { return FieldPath(std::vector<std::string>{"translations", "de", "phrase"}); }
inline Map value(const std::string& phrase) { return Map{{"translations", Map{{"de", Map{{"phrase", phrase}}}}}}; }

inline Status wait(const std::function<void(Completion)>& write) {
  std::promise<Status> done;
  write([&](const Status& s) { done.set_value(s); });
  return done.get_future().get();
}

// Alice's six keys, read by Bob, two of them changed by Alice since.
inline void prepare(Database& alice, Database& bob) {
  for (int i = 0; i < kKeys; ++i) wait([&](Completion c) { alice.document(path(i)).setData(value("Alt"), c); });
  wait([&](Completion c) {
    bob.collection("projects/p1/translationKeys").getDocuments(Source::Server, [c](const QuerySnapshot&, const Status& s) { c(s); });
  });
  for (int i = 0; i < kKeys; ++i)
    if (changedByAlice(i)) wait([&](Completion c) { alice.document(path(i)).setData(value("Von Alice"), true, c); });
}

// Bob's batch over every key, made over "Alt".
inline void commitBobs(Database& bob, Completion done) {
  auto batch = bob.batch();
  for (int i = 0; i < kKeys; ++i) batch.mergeIfUnchanged(bob.document(path(i)), value("Von Bob"), {{text(), Value("Alt")}});
  batch.commit(std::move(done));
}

}  // namespace platform::docdb::test::refused
