#pragma once
// Calls of several batches, with what a backend answers each batch and what
// it leaves stored: the same table for every backend (the team server, the
// embedded one), so that a backend that commits a call's batches together
// answers and stores what one applying them one by one does. Each case
// shows one reason why a batch cannot share the transaction of those before
// it; the batches after it go on as they would.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/ResourcePath.h"
#include "platform/docdb/Value.h"
#include "platform/docdb/internal/Write.h"

namespace platform::docdb::test {

// The rules of the table: "denied/..." is refused; "open/..." while
// "closed/flag" exists, and "item/..." while a document of "members" has the
// "uid" "banned". `lookup` is either backend's: get(path), where(collection,
// field, value).
template <class Lookup>
std::string callCaseRefusal(const ResourcePath& path, const Lookup& lookup) {
  const std::string p = path.canonical();
  if (p.rfind("denied/", 0) == 0) return "denied";
  if (p.rfind("open/", 0) == 0 && lookup.get(ResourcePath::parse("closed/flag"))) return "closed";
  if (p.rfind("item/", 0) == 0 && !lookup.where("members", "uid", "banned").empty()) return "banned";
  return {};
}

// The byte limit of the account the server's cases run under (the embedded
// backend has none).
inline constexpr int64_t kCallCaseAccountBytes = 1'000;

struct CallBatch {
  int64_t id;
  std::vector<internal::Write> writes;
  std::string clientId = "c1";
};

struct CallCase {
  const char* name;
  std::vector<CallBatch> batches;
  std::vector<int> codes;  // each batch's outcome, a gRPC status code
  std::map<std::string, int64_t> versions;  // of the documents after (0: none)
  int64_t transactions;  // that stored changes, where a backend has transactions
  bool overByteLimit = false;  // a batch goes over kCallCaseAccountBytes
};

inline internal::Write callWrite(const char* path, Map fields = {}) {
  internal::Write w;
  w.path = ResourcePath::parse(path);
  w.fields = std::move(fields);
  return w;
}

inline std::vector<CallCase> commitCallCases() {
  const Map big{{"text", std::string(2'000, 'x')}};
  const auto w = [](const char* path, Map fields = {}) { return callWrite(path, std::move(fields)); };
  return {
      {"batches that share the transaction",
       {{1, {w("a/a")}}, {2, {w("a/b")}}, {3, {w("a/c")}}},
       {0, 0, 0}, {{"a/a", 1}, {"a/b", 2}, {"a/c", 3}}, 1},
      {"a rewrite of a document written before",
       {{1, {w("a/x", {{"n", 1}})}}, {2, {w("a/x", {{"n", 2}})}}, {3, {w("a/y")}}},
       {0, 0, 0}, {{"a/x", 2}, {"a/y", 3}}, 2},
      {"a batch of another client between",
       {{1, {w("a/g")}}, {1, {w("a/h")}, "c2"}, {2, {w("a/i")}}},
       {0, 0, 0}, {{"a/g", 1}, {"a/h", 2}, {"a/i", 3}}, 3},
      {"a batch sent twice in one call",
       {{1, {w("a/v")}}, {2, {w("a/w")}}, {2, {w("a/w")}}},
       {0, 0, 0}, {{"a/v", 1}, {"a/w", 2}}, 1},
      {"a write that is not valid between others",
       {{1, {w("a/j")}}, {2, {w("a/k"), w("a")}}, {3, {w("a/l")}}},
       {0, 3, 0}, {{"a/j", 1}, {"a/k", 0}, {"a/l", 2}}, 2},
      {"a refusal between others",
       {{1, {w("a/p")}}, {2, {w("denied/q")}}, {3, {w("a/r")}}},
       {0, 7, 0}, {{"a/p", 1}, {"denied/q", 0}, {"a/r", 2}}, 2},
      {"rules reading a document written before",
       {{1, {w("closed/flag")}}, {2, {w("open/x")}}, {3, {w("a/u")}}},
       {0, 7, 0}, {{"closed/flag", 1}, {"open/x", 0}, {"a/u", 2}}, 2},
      {"rules looking up a collection written before",
       {{1, {w("members/m", {{"uid", "banned"}})}}, {2, {w("item/i")}}},
       {0, 7}, {{"members/m", 1}, {"item/i", 0}}, 1},
      {"a batch over the byte limit",
       {{1, {w("a/s")}}, {2, {w("big/b", big)}}, {3, {w("a/t")}}},
       {0, 8, 0}, {{"a/s", 1}, {"big/b", 0}, {"a/t", 2}}, 2, true},
  };
}

}  // namespace platform::docdb::test
