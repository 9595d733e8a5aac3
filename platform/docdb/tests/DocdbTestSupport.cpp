/*
 * Turns the database's callback-style reads and writes into blocking calls, and builds the larger
 * checks of the tests on those. A read or write hands its callback a shared promise, and the
 * caller waits on the future through waitOn, which throws after ten seconds. The checks then
 * compare what came back with an answer worked out in plain C++ from ids and strings. Separately,
 * a forked child process reports its progress over a pipe so that a test can kill it at a chosen
 * line of output.
 */
#include "platform/docdb/tests/DocdbTestSupport.h"

#include <algorithm>
#include <csignal>
#include <string_view>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/docdb/tests/RefusedInPart.h"
#include "testsupport/TestSupport.h"

namespace platform::docdb::test {

// The child's standard output becomes the pipe's write end, and the parent keeps the read end. The
// parent has to close its own copy of the write end: while that stayed open, reading would never
// come to an end of file after the child's death. If the program cannot be started, the child
// leaves by _exit with 127, without running the parent's exit handlers or flushing its copied
// buffers.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    // By convention the first argument is the program's own name, so `args` reach the child from
    // argv[1] on. execv needs the list closed by a null pointer. The pointers refer to strings
    // owned by the caller, which stay valid because execv copies them.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The stream owns the descriptor from here, so the destructor's fclose is what closes it.
  out_ = ::fdopen(fds[0], "r");
}

// Blocks with no time limit until a match or the end of the output. A returned line keeps its
// newline. Lines that were passed over are consumed, so a later call cannot find them. A line
// longer than 511 characters arrives in pieces, and each piece is compared with the prefix as if
// it were a line.
std::string ChildProcess::readUntil(const std::string& prefix) {
  char line[512];
  while (std::fgets(line, sizeof line, out_))
    if (std::string_view(line).starts_with(prefix)) return line;
  return "";
}

void ChildProcess::kill() {
  // Makes a second call harmless, as when the destructor follows an explicit kill(). It also
  // matters for a failed fork: signalling pid -1 would reach all the processes this user may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // waitpid has reaped the child by now, so its pid may be given to another process and must not
  // be signalled again.
  pid_ = -1;
}

ChildProcess::~ChildProcess() {
  kill();
  if (out_) std::fclose(out_);
}

void expectBothPartsOfTheRefusedBatch(Database& reader, Database& bob) {
  namespace r = refused;
  EXPECT_TRUE(bob.writeStatus().ok()) << bob.writeStatus().toString();
  // Reads from the server on each call, so polling sees the backend's present state. No status is
  // passed to getDoc, so a failed read throws out of the poll instead of counting as "not yet".
  auto phrase = [&](int i) {
    const auto v = getDoc(reader.document(r::path(i)), Source::Server).get(r::text());
    return v ? v->stringValue() : std::string("(none)");
  };
  EXPECT_TRUE(eventually([&] {
    for (int i = 0; i < r::kKeys; ++i)
      if (phrase(i) != (r::changedByAlice(i) ? "Von Alice" : "Von Bob")) return false;
    return true;
  })) << phrase(0) << ", " << phrase(1);
  // An assertion rather than an expectation, because conflicts[0] is read below and must exist.
  ASSERT_TRUE(eventually([&] { return bob.heldWriteConflicts().size() == 1; })) << bob.heldWriteConflicts().size();
  // A set, since several fields of one document would name it more than once, and only the
  // documents asked about matter.
  std::set<std::string> asked;
  const auto conflicts = bob.heldWriteConflicts();
  for (const auto& f : conflicts[0].fields) asked.insert(f.document);
  EXPECT_EQ(asked, (std::set<std::string>{r::path(1), r::path(4)}));
  waitForPendingWrites(bob);
  EXPECT_EQ(bob.pendingWriteCount(), 0u);
}

// `root` is declared before `backend` in the struct, so the folder exists by the time the backend
// is opened inside it.
Env::Env() : root(tavrine::test::makeTempDir("docdb")), backend(EmbeddedBackend::open(root / "backend")) {}

// Clients of one Env share its backend and differ in their cache folder. Asking again with the
// same name opens the same folder, which is how a test can come back to an earlier client's cache.
std::shared_ptr<Database> Env::client(const std::string& name) {
  return Database::open(Database::Options{root / name, backend});
}

template <typename T>
static T waitOn(std::future<T>& f) {
  // Throwing ends a test that would otherwise hang on a callback that never comes.
  if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) throw std::runtime_error("timed out");
  return f.get();
}

QuerySnapshot getDocs(const Query& query, Source source, Status* status) {
  // The callback shares ownership of the promise, so one that arrives after waitOn has timed out
  // still writes into live memory.
  auto p = std::make_shared<std::promise<std::pair<QuerySnapshot, Status>>>();
  auto f = p->get_future();
  query.getDocuments(source, [p](const QuerySnapshot& s, const Status& st) { p->set_value({s, st}); });
  auto [snap, st] = waitOn(f);
  // A caller that passes `status` gets the error there and the snapshot as it came; one that
  // doesn't gets an exception.
  if (status)
    *status = st;
  else if (!st.ok())
    throw std::runtime_error(st.toString());
  return snap;
}

// The parts and the `ended` flag are shared with the callback for the same reason as the promise
// in getDocs. Only the part marked last completes the future, so the result is copied after that
// part has been recorded.
Parts getDocsInParts(const Query& query, size_t partSize, Source source, Executor executor) {
  auto got = std::make_shared<Parts>();
  auto done = std::make_shared<std::promise<void>>();
  auto f = done->get_future();
  auto ended = std::make_shared<bool>(false);
  getDocumentsInParts(
      query, source, partSize,
      [got, done, ended](std::vector<DocumentSnapshot> part, bool last, const Status& status) {
        if (*ended) ADD_FAILURE() << "a part after the last";
        got->parts.push_back(std::move(part));
        got->status = status;
        if (last) {
          *ended = true;
          done->set_value();
        }
      },
      std::move(executor));
  waitOn(f);
  return *got;
}

// The three callbacks may run on different threads, so the mutex guards all the state they share.
// `begin` sizes the result, each `part` fills its own stretch of it, and `end` completes the
// future.
ParallelRead readInParallelParts(const Query& query, size_t partSize, size_t readers, Source source,
                                 Executor executor) {
  struct State {
    std::mutex mu;
    ParallelRead got;
    bool begun = false, ended = false;
    size_t atOnce = 0;
    std::promise<void> done;
  };
  auto state = std::make_shared<State>();
  auto f = state->done.get_future();
  ParallelParts parts;
  parts.readers = readers;
  parts.begin = [state](size_t count) {
    std::lock_guard lock(state->mu);
    if (state->begun) ADD_FAILURE() << "begun twice";
    state->begun = true;
    state->got.documents.resize(count);
  };
  parts.part = [state](size_t first, std::vector<DocumentSnapshot> part) {
    {
      // Locked only for the count, so that parts can overlap during the sleep. If a second part
      // enters while the first sleeps, atOnce goes to 2 and mostAtOnce keeps 2 after both have
      // left.
      std::lock_guard lock(state->mu);
      if (!state->begun || state->ended) ADD_FAILURE() << "a part outside begin and end";
      state->got.mostAtOnce = std::max(state->got.mostAtOnce, ++state->atOnce);
    }
    // Long enough for the other readers to overlap this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(state->mu);
    --state->atOnce;
    // Keeps the writes below inside the vector that `begin` sized. With a count of 5, a part of 2
    // starting at 4 would need 6 places and is reported instead.
    if (first + part.size() > state->got.documents.size()) {
      ADD_FAILURE() << "a part beyond the count";
      return;
    }
    state->got.parts[first] = part.size();
    for (size_t i = 0; i < part.size(); ++i) state->got.documents[first + i] = std::move(part[i]);
  };
  parts.end = [state](const Status& status) {
    std::lock_guard lock(state->mu);
    if (!state->begun || state->ended) ADD_FAILURE() << "an end without begin, or twice";
    if (state->atOnce != 0) ADD_FAILURE() << "ended while a part was handed over";
    state->ended = true;
    state->got.status = status;
    state->done.set_value();
  };
  readDocumentsInParallelParts(query, source, partSize, std::move(parts), std::move(executor));
  waitOn(f);
  std::lock_guard lock(state->mu);
  return state->got;
}

std::vector<std::string> ParallelRead::ids() const {
  std::vector<std::string> out;
  for (auto& d : documents) out.push_back(d.documentID());
  return out;
}

// Nothing joins these threads, so a task must own, or share ownership of, whatever it touches.
Executor threadPerTask() {
  return [](Task task) { std::thread(std::move(task)).detach(); };
}

std::vector<std::string> Parts::ids() const {
  std::vector<std::string> out;
  for (auto& part : parts)
    for (auto& d : part) out.push_back(d.documentID());
  return out;
}

DocumentSnapshot getDoc(const DocumentReference& ref, Source source, Status* status) {
  auto p = std::make_shared<std::promise<std::pair<DocumentSnapshot, Status>>>();
  auto f = p->get_future();
  ref.getDocument(source, [p](const DocumentSnapshot& s, const Status& st) { p->set_value({s, st}); });
  auto [snap, st] = waitOn(f);
  if (status)
    *status = st;
  else if (!st.ok())
    throw std::runtime_error(st.toString());
  return snap;
}

Status waitFor(const std::function<void(Completion)>& write) {
  auto p = std::make_shared<std::promise<Status>>();
  auto f = p->get_future();
  write([p](const Status& s) { p->set_value(s); });
  return waitOn(f);
}

// Unlike waitFor, which returns the status, this throws on a failure, so callers can go on as if
// the writes were settled.
void waitForPendingWrites(Database& db) {
  Status s = waitFor([&](Completion c) { db.waitForPendingWrites(c); });
  if (!s.ok()) throw std::runtime_error(s.toString());
}

std::vector<std::string> ids(const QuerySnapshot& s) {
  std::vector<std::string> out;
  for (auto& d : s.documents) out.push_back(d.documentID());
  return out;
}

bool eventually(const std::function<bool()>& cond, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts, and a timeout of 0 still checks once. The limit does not interrupt a slow `cond`.
  return cond();
}

// `all` must be in ascending order for the first `limit` matches to be the right page. From a, b,
// c, d, after b with limit 1, the result is c.
std::vector<std::string> idsAfter(const std::vector<std::string>& all, const std::optional<std::string>& after,
                                  size_t limit) {
  std::vector<std::string> out;
  for (const auto& id : all)
    if ((!after || id > *after) && out.size() < limit) out.push_back(id);
  return out;
}

void expectIdRangesAreTheWholeAnswerCut(const Query& query, const std::vector<std::string>& expected,
                                        const std::vector<std::string>& bounds) {
  const auto docId = FieldPath::documentId();
  for (const auto& from : bounds)
    for (const auto& to : bounds) {
      // Equal bounds are kept: with both ends included they select at most that one id, and
      // otherwise nothing.
      if (to < from) continue;
      for (int cut = 0; cut < 4; ++cut) {
        // The two bits of `cut` choose the ends: 0 is (from, to), 1 is [from, to), 2 is (from, to]
        // and 3 is [from, to].
        const bool fromIn = cut & 1, toIn = cut & 2;
        Query q = query.orderBy(docId);
        q = fromIn ? q.startAt({from}) : q.startAfter({from});
        q = toIn ? q.endAt({to}) : q.endBefore({to});
        // The first limit can cut the slice short; the second is larger than the whole answer, so
        // only the bounds cut. For a, b, c, d and [a, d), limit 2 gives a, b and limit 5 gives a,
        // b, c.
        for (size_t limit : {size_t(2), expected.size() + 1}) {
          std::vector<std::string> slice;
          for (const auto& id : expected)
            if ((id > from || (fromIn && id == from)) && (id < to || (toIn && id == to)) && slice.size() < limit)
              slice.push_back(id);
          Status st;
          EXPECT_EQ(ids(getDocs(q.limit(int64_t(limit)), Source::Server, &st)), slice)
              << (fromIn ? "[" : "(") << from << ", " << to << (toIn ? "]" : ")") << " limit " << limit;
          EXPECT_TRUE(st.ok()) << st.message();
        }
      }
    }
}

// `limit` must be at least 1, since the stop test relies on an empty page being short. Five
// documents with limit 2 are read as pages of 2, 2 and 1; four need a third, empty page to show
// the end.
std::vector<std::string> readPagesById(
    const Query& query, int64_t limit,
    const std::function<std::vector<std::string>(const std::optional<std::string>& after)>& expected,
    const std::function<void(int page)>& between) {
  std::vector<std::string> read;
  std::optional<std::string> after;
  for (int n = 0;; ++n) {
    Query paged = query.orderBy(FieldPath::documentId()).limit(limit);
    if (after) paged = paged.startAfter({*after});
    Status st;
    auto got = ids(getDocs(paged, Source::Server, &st));
    EXPECT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(got, expected(after)) << "limit " << limit << ", page " << n << " after " << after.value_or("-");
    read.insert(read.end(), got.begin(), got.end());
    // A failed read also stops the loop, as its ids give no sound place to go on from. Past this
    // line the page is full, so got.back() exists.
    if (got.size() < size_t(limit) || !st.ok()) return read;
    after = got.back();
    if (between) between(n);
  }
}

namespace {

struct DeltaShape {
  const char* provider;
  std::string collection;
  // The provider's filters besides the date, for documents named from `prefix`.
  std::function<Query(const Query&, const std::string& prefix)> narrow;
  // The fields of a document inside the query (out: outside it).
  std::function<Map(const std::string& id, bool in)> fields;
  const char* datedBy = "modifiedDate";
  // Where a document outside a query of a whole collection is: another project's.
  std::string outside = {};
};

Map fieldIs(const char* name, const char* in, const char* out, bool inside) {
  return {{name, inside ? in : out}};
}

// Reading has a lasting effect: the next call for the same query is expected to return only what
// changed in between. Sorting takes the order of delivery out of the comparison.
std::vector<std::string> sortedChanges(const Query& query, const char* datedBy) {
  auto p = std::make_shared<std::promise<std::pair<QuerySnapshot, Status>>>();
  auto f = p->get_future();
  getChangesSinceLastRead(query, datedBy, [p](const QuerySnapshot& s, const Status& st) { p->set_value({s, st}); });
  auto [snap, st] = waitOn(f);
  EXPECT_TRUE(st.ok()) << st.toString();
  auto got = ids(snap);
  std::sort(got.begin(), got.end());
  return got;
}

}  // namespace

void expectChangesReachTheOtherMemberOnce(Database& writer, Database& reader) {
  const Timestamp slowClock(631'152'000, 0);   // 1990
  const Timestamp fastClock(4'102'444'800, 0);  // 2100
  const std::vector<DeltaShape> shapes = {
      {"memberships of a member", "memberships",
       [](const Query& q, const std::string&) { return q.whereFieldIsEqualTo("userId", "u1"); },
       [](const std::string&, bool in) { return fieldIs("userId", "u1", "u2", in); }},
      {"memberships of an organisation", "memberships",
       [](const Query& q, const std::string&) { return q.whereFieldIsEqualTo("orgId", "o1"); },
       [](const std::string&, bool in) { return fieldIs("orgId", "o1", "o2", in); }},
      {"organisations by id", "organizations",
       [](const Query& q, const std::string& prefix) {
         return q.whereField(FieldPath::documentId(), FilterOp::In, Array{Value(prefix + "slow"), Value(prefix + "fast")});
       },
       [](const std::string&, bool) { return Map{{"name", "Org"}}; }},
      {"users by id", "users",
       [](const Query& q, const std::string& prefix) {
         return q.whereField("id", FilterOp::In, Array{Value(prefix + "slow"), Value(prefix + "fast")});
       },
       [](const std::string& id, bool) { return Map{{"id", id}}; }},
      {"projects of an organisation", "projects",
       [](const Query& q, const std::string&) { return q.whereFieldIsEqualTo("organizationId", "o1"); },
       [](const std::string&, bool in) { return fieldIs("organizationId", "o1", "o2", in); }},
      {"tasks of a project", "tasks",
       [](const Query& q, const std::string&) { return q.whereFieldIsEqualTo("projectId", "p1"); },
       [](const std::string&, bool in) { return fieldIs("projectId", "p1", "p2", in); }},
      {"a project's milestones", "projects/p1/milestones", [](const Query& q, const std::string&) { return q; },
       [](const std::string&, bool) { return Map{{"name", "M"}}; }, "modifiedDate", "projects/p2/milestones"},
      {"a project's filters", "projects/p1/filters", [](const Query& q, const std::string&) { return q; },
       [](const std::string&, bool) { return Map{{"name", "F"}}; }, "modifiedDate", "projects/p2/filters"},
      {"a project's keys", "projects/p1/translationKeys", [](const Query& q, const std::string&) { return q; },
       [](const std::string&, bool) { return Map{{"name", "K"}}; }, "modifiedDate", "projects/p2/translationKeys"},
      {"a key's messages", "projects/p1/translationKeys/k1/messages",
       [](const Query& q, const std::string&) { return q; },
       [](const std::string&, bool) { return Map{{"text", "hi"}}; }, "creationDate",
       "projects/p1/translationKeys/k2/messages"},
  };
  const Timestamp now = Timestamp::now();
  auto prefixOf = [](size_t i) { return "s" + std::to_string(i) + "-"; };
  // The date filter starts 5400 seconds, or 90 minutes, before now. By date alone the 1990
  // document would never match and the 2100 one would match on each read, so the expected results
  // below cannot come from that filter by itself.
  auto queryOf = [&](size_t i) {
    const auto& s = shapes[i];
    return s.narrow(reader.collection(s.collection), prefixOf(i))
        .whereField(s.datedBy, FilterOp::Greater, Value(now.addingSeconds(-5400)));
  };
  // A document meant to be outside goes to the `outside` collection if the shape has one.
  // Otherwise it goes to the same collection, where its fields or its id fail the narrowing
  // filter.
  auto put = [&](size_t i, const std::string& name, bool in, Timestamp dated) {
    const auto& s = shapes[i];
    const std::string id = prefixOf(i) + name;
    Map data = s.fields(id, in);
    data[s.datedBy] = Value(dated);
    const std::string& collection = !in && !s.outside.empty() ? s.outside : s.collection;
    Status st = waitFor([&](Completion c) { writer.collection(collection).document(id).setData(data, c); });
    ASSERT_TRUE(st.ok()) << s.provider << ": " << st.toString();
  };
  // A backend that has committed something, so that the first reads have a version to note.
  ASSERT_TRUE(waitFor([&](Completion c) { writer.document("seed/s").setData({{"at", Value(now)}}, c); }).ok());

  // These reads must come before the writes: they set the point from which each query's later
  // changes are counted.
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i].provider);
    EXPECT_EQ(sortedChanges(queryOf(i), shapes[i].datedBy), std::vector<std::string>{}) << "nothing written yet";
  }
  // All shapes are written before any is read again. The first two share a collection, so a read
  // of one that used up the other's changes would show as a missing id.
  for (size_t i = 0; i < shapes.size(); ++i) {
    put(i, "slow", true, slowClock);
    put(i, "fast", true, fastClock);
    // Dated now, so it passes the date filter and only the shape's own narrowing can keep it out.
    put(i, "other", false, now);
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i].provider);
    const auto p = prefixOf(i);
    EXPECT_EQ(sortedChanges(queryOf(i), shapes[i].datedBy), (std::vector<std::string>{p + "fast", p + "slow"}));
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i].provider);
    EXPECT_EQ(sortedChanges(queryOf(i), shapes[i].datedBy), std::vector<std::string>{}) << "each change once";
  }
  // Changed again, by the slow clock, it comes again; what was read is in the reader's cache.
  for (size_t i = 0; i < shapes.size(); ++i) put(i, "slow", true, slowClock);
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i].provider);
    const auto p = prefixOf(i);
    EXPECT_EQ(sortedChanges(queryOf(i), shapes[i].datedBy), std::vector<std::string>{p + "slow"});
    // getDoc reads the cache by default, so this shows that "fast" was kept there although the
    // latest read did not return it.
    EXPECT_TRUE(getDoc(reader.collection(shapes[i].collection).document(p + "fast")).exists());
  }
}

}  // namespace platform::docdb::test
