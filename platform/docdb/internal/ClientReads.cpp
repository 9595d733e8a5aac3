// Reads: documents, queries, pages from the server and parts of the cache.

#include "platform/docdb/internal/ClientShared.h"

namespace platform::docdb::internal {

// A read from the server, on the client's thread: `call` asks it, its
// context out (close() cancels it) until the answer is taken. Under mu_,
// unless the client closed meanwhile, `take` takes a good answer and
// `offline` may stand in for a failed one (true if it did); else the call's
// failure is the read's. What the answer changed goes out after. (A lock
// its lambdas require of their Client& is read right by clang 14 only
// where they are called by name, as `take.operator()(...)`.)
template <class Call, class Take, class Offline>
Status Client::readFromServer(Call call, Take take, Offline offline) {
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  ReadOut readOut(*this, ctx);
  const grpc::Status st = call(ctx);
  Status status;
  Outbox out;
  MutexLock lock(mu_);
  try {
    if (closed_)
      status = closedStatus();
    else if (st.ok())
      take.operator()(*this, out);
    else if (!offline.operator()(*this, st))
      status = fromGrpc(st);
  } catch (const DocdbError& e) {
    status = e.status();
  }
  lock.unlock();
  flush(out);
  return status;
}

void Client::getDocuments(std::shared_ptr<const QueryPlan> query, Source source, QueryCallback callback,
                          Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  Executor exec = resolve(std::move(executor));
  if (source == Source::Cache) {
    QuerySnapshot snap;
    Status status;
    {
      MutexLock lock(mu_);
      if (closed_) {
        status = closedStatus();
      } else {
        try {
          auto docs = localQuery(*query);
          snap = makeQuerySnapshot(std::move(docs), true);
        } catch (const DocdbError& e) {
          status = e.status();
        }
      }
    }
    exec([callback, snap = std::move(snap), status] { callback(snap, status); });
    return;
  }
  auto self = shared_from_this();
  remote_->post([self, query, source, callback, exec] {
    QuerySnapshot snap;
    Status status;
    QueryAnswer resp;
    {
      MutexLock lock(self->mu_);
      if (self->closed_) status = closedStatus();
    }
    if (status.ok()) {
      status = self->readFromServer(
          [&](grpc::ClientContext& ctx) { return runQuery(*self->rpc_->generic, ctx, *query, &resp); },
          [&](Client& c, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(c.mu_) {
            std::vector<Document> docs;
            c.applyServerDocuments(query.get(), nullptr, &resp, out, &docs, resp.owner);
            bool newerInCache;
            {
              MutexLock cache(c.cacheMu_);
              newerInCache = c.maxCachedVersion_ > resp.readVersion;
            }
            // A write acknowledged after the backend read is neither in the
            // answer nor pending any more; the cache holds the newest of both.
            snap = c.makeQuerySnapshot(newerInCache ? c.localQuery(*query) : c.overlayAndRun(*query, std::move(docs)),
                                       false);
            c.recomputeCollection(query->collection, out);
          },
          [&](Client& c, const grpc::Status& st) EXCLUSIVE_LOCKS_REQUIRED(c.mu_) {
            if (source != Source::Default || !isTransient(st)) return false;
            snap = c.makeQuerySnapshot(c.localQuery(*query), true);
            return true;
          });
    }
    exec([callback, snap = std::move(snap), status] { callback(snap, status); });
  });
}

ChangesMark Client::changesReadMark(std::shared_ptr<const QueryPlan> query, const FieldPath& datedBy) {
  QueryPlan changes(*query);
  std::erase_if(changes.filters, [&](const auto& f) { return f.field == datedBy; });
  ChangesMark mark;
  MutexLock lock(mu_);
  if (closed_) return mark;
  mark.account = account_;
  std::string note;
  if (cache_->get(changesKey(account_, changes), &note)) mark.version = parseId(note);
  return mark;
}

void Client::getChangesSinceLastRead(std::shared_ptr<const QueryPlan> query, const FieldPath& datedBy,
                                     QueryCallback callback, Executor executor, std::optional<ChangesMark> from) {
  query->validate();
  refuseCommitVersionFilters(*query);
  auto changes = std::make_shared<QueryPlan>(*query);
  std::erase_if(changes->filters, [&](const auto& f) { return f.field == datedBy; });
  Executor exec = resolve(std::move(executor));
  auto self = shared_from_this();
  remote_->post([self, changes, callback, exec, from] {
    QuerySnapshot snap;
    Status status;
    // None noted yet: the whole query, not by its dates. Those are the
    // writers' clocks, and a date kept elsewhere (one per program, say) says
    // nothing of what this account's cache holds.
    std::shared_ptr<const QueryPlan> plan = changes;
    bool first = true;
    std::string noteKey;
    {
      MutexLock lock(self->mu_);
      if (self->closed_) {
        status = closedStatus();
      } else {
        // Per account: what the backend lets one read, another may not.
        noteKey = changesKey(self->account_, *changes);
        std::string note;
        if (self->cache_->get(noteKey, &note)) {
          int64_t since = parseId(note);
          const bool markOfNone = from && (from->account != self->account_ || from->version < 0);
          if (from && !markOfNone) since = std::min(since, from->version);
          if (!markOfNone) {
            changes->filters.push_back({commitVersionField(), FilterOp::Greater, Value(since)});
            first = false;
          }
        }
      }
    }
    if (status.ok()) {
      QueryAnswer resp;
      status = self->readFromServer(
          [&](grpc::ClientContext& ctx) { return runQuery(*self->rpc_->generic, ctx, *plan, &resp); },
          [&](Client& c, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(c.mu_) {
            const bool cut = resp.withheld || (plan->limit > 0 && resp.documents.size() >= size_t(plan->limit));
            std::vector<Document> docs;
            c.applyServerDocuments(plan.get(), nullptr, &resp, out, &docs, resp.owner);
            {
              // Its version filter runs at the backend only, so the cache
              // cannot answer it in the answer's place as other reads do:
              // each document the cache holds newer is taken from there.
              MutexLock cache(c.cacheMu_);
              if (c.maxCachedVersion_ > resp.readVersion) c.preferNewerCached(docs, resp.readVersion);
            }
            snap = c.makeQuerySnapshot(c.overlayAndRun(*plan, std::move(docs)), false);
            // Noted after the documents it covers, in the same log: a crash
            // between the two reads them again rather than missing them. An
            // answer the caller's rights cut (before they joined, or a call
            // made between accounts) or by its limit moves nothing on, and a
            // first one notes the beginning: once they may read what was left
            // out, the next read still covers it, however old.
            if (resp.readVersion > 0 && !(cut && !first)) {
              leveldb::WriteBatch note;
              note.Put(noteKey, std::to_string(cut ? 0 : resp.readVersion));
              MutexLock cache(c.cacheMu_);
              c.cache_->write(note);
            }
            c.recomputeCollection(plan->collection, out);
          },
          [](Client&, const grpc::Status&) { return false; });
    }
    exec([callback, snap = std::move(snap), status] { callback(snap, status); });
  });
}

void Client::preferNewerCached(std::vector<Document>& docs, int64_t readVersion) {
  std::string raw, unpacked;
  std::shared_ptr<const Kept> pin;
  size_t kept = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    Document& d = docs[i];
    int64_t cached;
    bool exists;
    std::string_view fields;
    // An unreadable copy leaves the answer's, as the cache's own reads fail on it.
    if (cache_->get(DocumentStore::documentKey(d.path), &raw) && readCachedVersion(raw, &cached) &&
        cached > std::max(d.version, readVersion) && cachedFields(raw, &exists, &fields, &pin, &unpacked)) {
      if (!exists) continue;
      d.data = DocumentData::fromEncoded(std::string(fields));
      d.version = cached;
    }
    if (kept != i) docs[kept] = std::move(d);
    ++kept;
  }
  docs.resize(kept);
}

// The state of one read by pages. Pages are read on the client's thread for
// server reads (a read in several ranges: each range on a queue of its own)
// and cached, in order, on a thread of the read's own.
struct Client::PagedRead {
  std::shared_ptr<const QueryPlan> query;
  size_t firstPageSize = 1, pageSize = 1;
  RangePageCallback callback;
  Executor exec;
  std::unique_ptr<SerialQueue> cacher = std::make_unique<SerialQueue>("docdb.pages");
  // Where each range after the first begins: its ids from bounds[range - 1] on.
  std::vector<std::string> bounds;
  std::vector<std::unique_ptr<SerialQueue>> readers;  // one a range, with more than one
  Mutex mu;
  size_t waiting GUARDED_BY(mu) = 0;  // pages read and not yet cached
  // Reads asked for whose answers are not let go of yet.
  size_t answering GUARDED_BY(mu) = 0;
  // The ranges' next cursors (none: a range's first page) while `ahead`
  // pages wait or `answersHeld` answers are held, in the order they came.
  std::deque<std::pair<size_t, std::optional<std::string>>> held GUARDED_BY(mu);
  size_t rangesLeft GUARDED_BY(mu) = 1;  // ranges whose last page is not read yet
  std::atomic<bool> ended{false};
  // The backend's version as of the first page read, the oldest of the
  // pages' (each range's come in order), on the cacher's queue.
  std::optional<int64_t> firstVersion;
  bool withheld = false;     // a page left out documents the caller may not read, on the cacher's queue
  // Set: each page is handed on once read and checked, on the hander's
  // queue, and cached behind it; this comes once the last one is cached.
  Completion cached;
  std::unique_ptr<SerialQueue> hander;
  // Pages read and not yet cached before the next one waits.
  size_t ahead = 2;
  size_t answersHeld = std::numeric_limits<size_t>::max();
  bool viaCacher = false;  // on the hander's queue: the pages from here on are handed on once cached
  Status handFailure;      // on the hander's queue: the page that ended the read
  Status cacheFailure;     // on the cacher's queue: the first write the cache refused
  // `cached` told: on the cacher's queue, or by a page refused once the client has closed.
  std::atomic<bool> cachedSent{false};
  size_t inMemory = 0;      // on the cacher's queue: bytes cached since the cache last wrote its memory out
  std::unique_ptr<SerialQueue> writerOut;  // writes it out, made on the cacher's queue
  std::atomic<bool> writingOut{false};

  // Hands a page over once: none after the last.
  void deliver(size_t range, QuerySnapshot snap, bool last, Status status) {
    if (ended) return;
    if (last) ended = true;
    exec([callback = callback, range, snap = std::move(snap), last, status] { callback(range, snap, last, status); });
  }
  // Whether another page may be asked for now; counts it if so.
  bool mayAsk() EXCLUSIVE_LOCKS_REQUIRED(mu) {
    if (waiting >= ahead || answering >= answersHeld) return false;
    ++answering;
    return true;
  }
  // On the cacher's queue, for each page cached.
  void noteVersion(int64_t readVersion) {
    firstVersion = firstVersion ? std::min(*firstVersion, readVersion) : readVersion;
  }
  // Once the client is closed: each queue runs what it holds (the client's
  // end, handed on) and stops, in the order they hand work to each other;
  // a task posted after is refused.
  void endQueues() {
    for (auto& reader : readers) reader->stop();
    if (hander) hander->stop();
    cacher->stop();
    // Made on the cacher's queue, which has ended.
    if (writerOut) writerOut->stop();
  }
};

void Client::readServerPages(std::shared_ptr<const QueryPlan> query, size_t firstPageSize, size_t pageSize,
                             RangePageCallback callback, Executor executor, Completion cached, size_t ranges) {
  query->validate();
  refuseCommitVersionFilters(*query);
  if (!query->orders.empty() || query->limit || query->start || query->end)
    throw DocdbError(ErrorCode::InvalidArgument, "a read by pages orders and cuts its pages itself");
  auto read = std::make_shared<PagedRead>();
  read->query = std::move(query);
  read->firstPageSize = std::max<size_t>(1, firstPageSize);
  read->pageSize = std::max<size_t>(1, pageSize);
  read->callback = std::move(callback);
  read->exec = resolve(std::move(executor));
  if (cached) {
    read->cached = std::move(cached);
    read->hander = std::make_unique<SerialQueue>("docdb.handon");
    read->ahead = kPagesAhead;
    read->answersHeld = kAnswersHeld;
  }
  // The ids the client makes (autoDocumentID) are of these characters, in
  // their order as ids sort, each as likely: ranges split on them are alike.
  static constexpr std::string_view kIdCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  ranges = std::clamp<size_t>(ranges, 1, kIdCharacters.size());
  for (size_t r = 1; r < ranges; ++r) read->bounds.emplace_back(1, kIdCharacters[kIdCharacters.size() * r / ranges]);
  if (ranges > 1)
    for (size_t r = 0; r < ranges; ++r) read->readers.push_back(std::make_unique<SerialQueue>("docdb.pagesread"));
  {
    MutexLock lock(read->mu);
    read->rangesLeft = ranges;
    read->mayAsk();
  }
  bool closed;
  {
    MutexLock lock(pagedMu_);
    std::erase_if(pagedReads_, [](const std::weak_ptr<PagedRead>& r) { return r.expired(); });
    closed = pagedEnded_;
    if (!closed) pagedReads_.push_back(read);
  }
  readPage(read, 0, std::nullopt);
  // A read begun after close() ends here, said closed.
  if (closed) read->endQueues();
}

void Client::endPagedReads() {
  std::vector<std::shared_ptr<PagedRead>> reads;
  {
    MutexLock lock(pagedMu_);
    pagedEnded_ = true;
    for (const auto& weak : pagedReads_)
      if (auto read = weak.lock()) reads.push_back(std::move(read));
    pagedReads_.clear();
  }
  for (const auto& read : reads) read->endQueues();
}

namespace {
// A page's answer as its documents hold it: once every one of them is let
// go, so are its bytes, and its read may ask for another.
struct HeldAnswer {
  std::shared_ptr<const void> bytes;
  std::function<void()> letGo;
  ~HeldAnswer() {
    bytes.reset();
    if (letGo) letGo();
  }
};
}  // namespace

void Client::answerLetGo(const std::shared_ptr<PagedRead>& read) {
  {
    MutexLock lock(read->mu);
    --read->answering;
  }
  askHeldPages(read);
}

void Client::askHeldPages(const std::shared_ptr<PagedRead>& read) {
  std::vector<std::pair<size_t, std::optional<std::string>>> asked;
  {
    MutexLock lock(read->mu);
    while (!read->held.empty() && !read->ended && read->mayAsk()) {
      asked.push_back(std::move(read->held.front()));
      read->held.pop_front();
    }
  }
  for (auto& [range, after] : asked) readPage(read, range, std::move(after));
}

void Client::syncCache() {
  std::shared_ptr<DocumentStore> cache;
  {
    MutexLock lock(mu_);
    if (closed_ || !cache_) throw DocdbError(closedStatus());
    cache = cache_;  // close() lets go of its own under mu_
  }
  cache->sync();
}

void Client::readPage(const std::shared_ptr<PagedRead>& read, size_t range, std::optional<std::string> after) {
  auto self = shared_from_this();
  auto task = [self, read, range, after] {
    auto plan = std::make_shared<QueryPlan>(*read->query);
    plan->orders = {{FieldPath::documentId(), false}};
    const bool first = range == 0 && !after;
    plan->limit = int64_t(first ? read->firstPageSize : read->pageSize);
    if (after)
      plan->start = CursorBound{{Value(*after)}, false};
    else if (range > 0)
      plan->start = CursorBound{{Value(read->bounds[range - 1])}, true};
    if (range < read->bounds.size()) plan->end = CursorBound{{Value(read->bounds[range])}, false};
    auto answer = std::make_shared<QueryAnswer>();
    grpc::Status st;
    bool closed;
    {
      MutexLock lock(self->mu_);
      closed = self->closed_;
    }
    if (!closed && !read->ended) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
      ReadOut readOut(*self, ctx);
      st = runQuery(*self->rpc_->generic, ctx, *plan, answer.get());
    }
    if (answer->owner) {
      auto held = std::make_shared<HeldAnswer>();
      held->bytes = std::move(answer->owner);
      // The read itself, not only its tasks: a read held back has none left
      // once its pages so far are handed on and cached.
      held->letGo = [client = std::weak_ptr<Client>(self), read] {
        if (auto c = client.lock()) c->answerLetGo(read);
      };
      answer->owner = std::move(held);
    } else {
      self->answerLetGo(read);
    }
    const size_t count = answer->documents.size();
    bool rangeEnd = closed || !st.ok() || count < size_t(plan->limit);
    bool unreadable = false;
    std::optional<std::string> next;
    if (!rangeEnd) {
      try {
        next = decodeRawPath(answer->documents.back().path).lastSegment();
      } catch (const DocdbError&) {
        unreadable = rangeEnd = true;
      }
    }
    const Status status = closed        ? closedStatus()
                          : !st.ok()    ? fromGrpc(st)
                          : unreadable ? Status(ErrorCode::DataLoss, "unreadable document from the server")
                                        : Status();
    // The page shows the ids its answer covers with this client's pending
    // writes over them, none cut by the limit: a pending document there
    // would push one of the answer's out, which the next page, asked after
    // the answer's last id, would not bring back.
    auto shown = std::make_shared<QueryPlan>(*plan);
    shown->limit = 0;
    if (next) shown->end = CursorBound{{Value(*next)}, true};
    bool readOn = false;
    {
      MutexLock lock(read->mu);
      ++read->waiting;
      if (rangeEnd && status.ok()) --read->rangesLeft;
      const bool last = !status.ok() || read->rangesLeft == 0;
      if (next) {
        if (read->mayAsk())
          readOn = true;
        else
          read->held.emplace_back(range, *next);
      }
      // Passed on under the read's lock, in the order read: the page that
      // ends the read comes after every other.
      if (read->cached) {
        read->hander->post([self, read, range, plan, shown, answer, status, last] {
          self->handOnPage(read, range, plan, shown, answer, status, last);
        });
      } else {
        read->cacher->post([self, read, range, plan, shown, answer, status, last] {
          self->cacheAnswerPage(read, range, *plan, *shown, *answer, status, last);
        });
      }
    }
    // The other ranges once the first page is in, which the first rows come from.
    if (first && status.ok()) {
      {
        MutexLock lock(read->mu);
        for (size_t r = 1; r <= read->bounds.size(); ++r) read->held.emplace_back(r, std::nullopt);
      }
      self->askHeldPages(read);
    }
    if (readOn) self->readPage(read, range, std::move(next));
  };
  const bool posted = read->readers.empty() ? remote_->post(std::move(task)) : read->readers[range]->post(std::move(task));
  if (!posted) {
    read->deliver(range, {}, true, closedStatus());
    if (read->cached && !read->cachedSent.exchange(true))
      read->exec([cached = read->cached] { cached(closedStatus()); });
  }
}

// A page of a read by pages that is handed on once cached.
void Client::cacheAnswerPage(const std::shared_ptr<PagedRead>& read, size_t range, const QueryPlan& plan,
                             const QueryPlan& shown, QueryAnswer& answer, Status status, bool last) {
  QuerySnapshot snap;
  if (status.ok() && !read->ended) {
    Outbox out;
    MutexLock lock(mu_);
    try {
      if (closed_) {
        status = closedStatus();
      } else {
        std::vector<Document> docs;
        applyServerDocuments(&plan, nullptr, &answer, out, &docs, answer.owner);
        read->noteVersion(answer.readVersion);
        read->withheld = read->withheld || answer.withheld;
        bool newerInCache;
        {
          MutexLock c(cacheMu_);
          newerInCache = maxCachedVersion_ > answer.readVersion;
          if (last) noteWholeRead(*read);
        }
        snap = makeQuerySnapshot(newerInCache ? localQuery(shown) : overlayAndRun(shown, std::move(docs)), false);
        recomputeCollection(plan.collection, out);
      }
    } catch (const DocdbError& e) {
      status = e.status();
    }
    lock.unlock();
    flush(out);
  }
  answer = QueryAnswer();
  read->deliver(range, std::move(snap), last || !status.ok(), status);
  pageCached(read);
}

// A whole collection read to its end: its changes since are those after its
// first page read (see getChangesSinceLastRead in QueryParts.h). One the
// caller's rights cut covers nothing: the next read of changes is the whole
// collection's, or from an earlier note.
void Client::noteWholeRead(const PagedRead& read) {
  if (!read.query->filters.empty() || !read.firstVersion || *read.firstVersion <= 0) return;
  const std::string key = changesKey(account_, *read.query);
  std::string noted;
  if (!read.withheld || !cache_->get(key, &noted)) {
    leveldb::WriteBatch note;
    note.Put(key, read.withheld ? std::string("0") : std::to_string(*read.firstVersion));
    cache_->write(note);
  }
}

// One page fewer waits for the cache: a range held back reads on.
void Client::pageCached(const std::shared_ptr<PagedRead>& read) {
  {
    MutexLock lock(read->mu);
    --read->waiting;
  }
  askHeldPages(read);
}

// The documents of a server answer checked as the cache would check them,
// on several threads at once for a large one, and decoded for a snapshot.
// Throws DocdbError(DataLoss) for one that fails.
static void checkServerAnswer(QueryAnswer& answer, std::vector<Document>* docs) {
  const size_t count = answer.documents.size();
  answer.laidOut.assign(count, 0);
  docs->resize(count);
  inArrivalRuns(count, [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const RawDocument& d = answer.documents[i];
      bool plain, laidOut;
      if (!checkEncodedMap(d.fields, &plain, &laidOut))
        throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
      answer.laidOut[i] = laidOut ? 1 : 0;
      (*docs)[i] = Document{decodeRawPath(d.path), DocumentData::fromShared(answer.owner, d.fields),
                            decodeRawTimestamp(d.updateTime), d.version};
    }
  });
  answer.checked = true;
}

void Client::handOnPage(const std::shared_ptr<PagedRead>& read, size_t range, std::shared_ptr<const QueryPlan> plan,
                        std::shared_ptr<const QueryPlan> shown, std::shared_ptr<QueryAnswer> answer, Status status,
                        bool last) {
  QuerySnapshot snap;
  bool handedOn = false;
  // After a failed page, those read meanwhile only count down.
  if (!read->handFailure.ok()) status = read->handFailure;
  else if (status.ok() && !read->viaCacher) {
    try {
      std::vector<Document> docs;
      checkServerAnswer(*answer, &docs);
      MutexLock lock(mu_);
      if (closed_) {
        status = closedStatus();
      } else {
        // The cache holds something newer than the answer (a change that
        // came meanwhile): this page and those after it are shown as the
        // cache has them, once cached, in order. Read without the cache's
        // lock, which the page before holds while the cache writes it.
        if (cachedVersionSeen_.load(std::memory_order_acquire) > answer->readVersion) {
          read->viaCacher = true;
        } else {
          snap = makeQuerySnapshot(overlayAndRun(*shown, std::move(docs)), false);
          handedOn = true;
        }
      }
    } catch (const DocdbError& e) {
      status = e.status();
    }
  }
  if (!status.ok() && read->handFailure.ok()) {
    read->handFailure = status;
    read->deliver(range, {}, true, status);
  } else if (handedOn) {
    read->deliver(range, std::move(snap), last, status);
    // Until the cache takes it the page holds its records ready, packed,
    // rather than the answer: several pages wait while the cache's writes
    // are slower than the reads.
    try {
      makeReady(*answer);
    } catch (const DocdbError&) {
      // Made ready again by the cache's write, which says what failed.
    }
  }
  auto self = shared_from_this();
  read->cacher->post([self, read, range, plan, shown, answer, status, last, handedOn] {
    self->cachePage(read, range, *plan, *shown, *answer, status, last, handedOn);
  });
}

void Client::cachePage(const std::shared_ptr<PagedRead>& read, size_t range, const QueryPlan& plan,
                       const QueryPlan& shown, QueryAnswer& answer, Status status, bool last, bool handedOn) {
  // Once, when the read is over: whether every page it handed on is cached and on the disk.
  auto over = [&read](Status done) {
    if (read->cachedSent.exchange(true)) return;
    read->exec([cached = read->cached, done] { cached(done); });
  };
  if (!status.ok()) {
    over(status);
  } else if (!read->cachedSent) {
    QuerySnapshot snap;
    Status written = read->cacheFailure;
    if (written.ok()) {
      Outbox out;
      MutexLock lock(mu_);
      try {
        // close() waits only for the pages being stored as it begins, then
        // lets go of the cache: a page that comes after stores nothing.
        if (closed_ || stopping_) {
          written = closedStatus();
        } else {
          std::vector<Document> docs;
          if (handedOn) {
            // Written outside the client's lock, which the next page's hand-on
            // takes meanwhile; close() waits for it as for a commit's record.
            const ArrivalWatch watch = arrivalWatch(plan.collection);
            std::vector<Arrived> arrived;
            ++storing_;
            lock.unlock();
            size_t bytes;
            try {
              MutexLock c(cacheMu_);
              bytes = writeServerPage(answer, watch, arrived);
            } catch (...) {
              lock.lock();
              --storing_;
              cv_.notifyAll();
              throw;
            }
            lock.lock();
            --storing_;
            cv_.notifyAll();
            tellArrived(watch, arrived, out);
            // Written out behind the pages, on a thread of its own (the
            // cache's writes go on meanwhile); close() waits for it.
            read->inMemory += bytes;
            if (read->inMemory >= kPagesInMemory && !read->writingOut.exchange(true)) {
              read->inMemory = 0;
              if (!read->writerOut) read->writerOut = std::make_unique<SerialQueue>("docdb.writeout");
              ++storing_;
              auto self = shared_from_this();
              if (!read->writerOut->post([self, read, cache = cache_] {
                    cache->writeOutMemory();
                    read->writingOut = false;
                    MutexLock done(self->mu_);
                    --self->storing_;
                    self->cv_.notifyAll();
                  }))
                --storing_;
            }
            // An index of the collection stands for the count before the
            // page (its fields were let go with the answer): the next query
            // that needs one builds it again.
          } else {
            applyServerDocuments(&plan, nullptr, &answer, out, &docs, answer.owner);
          }
          read->noteVersion(answer.readVersion);
          read->withheld = read->withheld || answer.withheld;
          if (last) {
            MutexLock c(cacheMu_);
            noteWholeRead(*read);
          }
          if (!handedOn) {
            bool newerInCache;
            {
              MutexLock c(cacheMu_);
              newerInCache = maxCachedVersion_ > answer.readVersion;
            }
            snap = makeQuerySnapshot(newerInCache ? localQuery(shown) : overlayAndRun(shown, std::move(docs)), false);
          }
          recomputeCollection(plan.collection, out);
        }
      } catch (const DocdbError& e) {
        written = e.status();
      }
      lock.unlock();
      flush(out);
      // The pages handed on stand: the ones after this are not cached.
      if (!written.ok()) read->cacheFailure = written;
    }
    if (!handedOn) {
      // Shown only as the cache has it: a page it refused ends the read.
      read->deliver(range, std::move(snap), last || !written.ok(), written);
      if (!written.ok()) over(written);
    }
    if (last) {
      Status done = read->cacheFailure;
      if (done.ok()) {
        try {
          syncCache();
        } catch (const DocdbError& e) {
          done = e.status();
        }
      }
      over(done);
    }
  }
  answer = QueryAnswer();
  pageCached(read);
}

namespace {
// Whether a query streams its documents in parts: a cache query of a whole collection.
bool streamsInParts(const QueryPlan& query, Source source) {
  return source == Source::Cache && query.filters.empty() && query.orders.empty() && !query.limit && !query.start &&
         !query.end;
}
}  // namespace

// One key range of a collection's scan.
struct Client::ScanPart {
  std::vector<CollectionEntry> entries;
  std::unordered_map<int64_t, size_t> uses;
  bool escaped = false;
  std::optional<CopyArena> arena;
  DocumentStore::MappedKeeper mapped;
  // Packed fields, unpacked for keep() to copy.
  std::string unpacked;
  // The fields of a document stored whole, copied in one allocation
  // with their owner. A read that hands them on keeps them where a
  // mapped table file holds them, else copies them into the arena:
  // a copy of every document was most of a large collection's scan.
  std::shared_ptr<const void> keep(const DocumentStore& store, std::string_view fields, std::string_view* kept) {
    if (!arena) return CopyArena::copyAlone(fields, kept);
    auto file = mapped.keep(store, fields);
    if (!file) return arena->copy(fields, kept);
    *kept = fields;
    return file;
  }
  // The entry of a scanned key; false for a deleted document. Throws on an unreadable one.
  bool scan(const DocumentStore& store, std::string_view prefix, std::string_view key, std::string_view v,
            CollectionEntry* e) {
    bool exists, laidOut;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, &laidOut, &unpacked))
      throw DocdbError(ErrorCode::DataLoss, "");
    if (!exists) return false;
    std::string_view id = key.substr(prefix.size());
    escaped = escaped || id.find('%') != std::string_view::npos;
    e->id = ResourcePath::unescapeSegment(id);
    if (blob) {
      e->blob = blob;
      e->blobWrite = blobWrite;
    } else {
      std::string_view kept;
      const bool wasPacked = !fields.empty() && fields.data() == unpacked.data();
      auto owner = !wasPacked ? keep(store, fields, &kept)
                   : arena    ? arena->copy(fields, &kept)
                              : CopyArena::copyAlone(fields, &kept);
      e->data = DocumentData::fromShared(std::move(owner), kept, laidOut);
    }
    return true;
  }
};

std::shared_ptr<const DocumentStore> Client::storeToScan(const QueryPlan& query, bool* pendingHere, Status* status) {
  MutexLock lock(mu_);
  *pendingHere = false;
  for (auto& b : pending_)
    if (!b.held)
      for (auto& w : *b.writes) *pendingHere = *pendingHere || w.path.isChildOf(query.collection);
  if (closed_) {
    *status = closedStatus();
    return nullptr;
  }
  return cache_;
}

// Two ranges at most: each thread more steps the same entries at more
// CPU (at 100,000 keys eight ranges cost a load 7-10% more CPU than
// two, and took about 50 ms off the key list's open of 280-340 ms).
size_t Client::scanRanges() { return std::min<size_t>(DocumentStore::scanThreads(), 2); }

bool Client::scanCollectionEntries(const QueryPlan& query, std::vector<CollectionEntry>* entries,
                                   std::unordered_map<int64_t, size_t>* uses, Status* status, bool handedOn,
                                   std::shared_ptr<const DocumentStore>* scanned) {
  bool escaped = false, pendingHere = false;
  std::shared_ptr<const DocumentStore> store = storeToScan(query, &pendingHere, status);
  // Not under the client's lock, so that the server's answers and the
  // listeners go on meanwhile: the scan reads the store as it stood at one
  // moment, and a write made after the check above is in it only once it is
  // acknowledged.
  {
    std::string prefix = DocumentStore::collectionPrefix(query.collection);
    if (store && !pendingHere) {
      // Read in key ranges at once, each into a part of its own.
      std::vector<ScanPart> parts(scanRanges());
      if (handedOn)
        for (auto& part : parts) part.arena.emplace();
      try {
        // Unverified by leveldb: the store's file layer checks every block read from a
        // table against the same checksum; leveldb's check of it is a second pass.
        store->scanInParts(
            prefix, parts.size(),
            [&](size_t at, std::string_view key, std::string_view v) {
              ScanPart& part = parts[at];
              CollectionEntry e;
              if (!part.scan(*store, prefix, key, v, &e)) return;
              if (e.blob) ++part.uses[e.blob];
              part.entries.push_back(std::move(e));
            },
            false);
        size_t total = entries->size();
        for (auto& part : parts) total += part.entries.size();
        entries->reserve(total);
        for (auto& part : parts) {
          std::move(part.entries.begin(), part.entries.end(), std::back_inserter(*entries));
          for (auto& [blob, count] : part.uses) (*uses)[blob] += count;
          escaped = escaped || part.escaped;
        }
      } catch (const DocdbError& e) {
        *status = unreadableCacheStatus();
      }
    }
  }
  if (scanned) *scanned = store;
  // Keys hold escaped ids, whose order differs from the ids' where "%" or "/" is in one.
  if (escaped && status->ok())
    std::sort(entries->begin(), entries->end(),
              [](const CollectionEntry& a, const CollectionEntry& b) { return a.id < b.id; });
  return !pendingHere;
}

Status Client::unreadableCacheStatus() const {
  return Status(ErrorCode::DataLoss, "unreadable document in the cache at " + folder_.string());
}

void Client::getDocumentsInParts(std::shared_ptr<const QueryPlan> query, Source source, size_t partSize,
                                 PartCallback callback, Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  partSize = std::max<size_t>(partSize, 1);
  auto whole = [&] {
    getDocuments(
        query, source,
        [callback](const QuerySnapshot& s, const Status& status) {
          callback(status.ok() ? s.documents.all() : std::vector<DocumentSnapshot>{}, true, status);
        },
        std::move(executor));
  };
  if (!streamsInParts(*query, source)) return whole();
  Executor exec = resolve(executor);
  auto deliver = [&](std::vector<DocumentSnapshot> part, bool last, Status status) {
    exec([callback, part = std::move(part), last, status]() mutable { callback(std::move(part), last, status); });
  };
  // The scan passes the small entries that say where each document's fields
  // are; the kept records, most of the bytes, are read part by part after it.
  std::vector<CollectionEntry> entries;
  std::unordered_map<int64_t, size_t> uses;  // entries in each kept record
  Status status;
  // Rare when a collection is loaded: its pending writes are applied over the whole result.
  if (!scanCollectionEntries(*query, &entries, &uses, &status)) {
    executor = exec;
    return whole();
  }
  if (!status.ok()) return deliver({}, true, status);
  auto self = shared_from_this();
  // Each record is read once; the documents share its bytes, and it is let
  // go after its last one, so the reader's work on the parts frees it.
  std::unordered_map<int64_t, std::shared_ptr<const Kept>> records;
  size_t next = 0;
  do {
    std::vector<DocumentSnapshot> part;
    part.reserve(std::min(partSize, entries.size() - next));
    {
      MutexLock lock(mu_);
      if (closed_) status = closedStatus();
      try {
        for (; status.ok() && next < entries.size() && part.size() < partSize; ++next) {
          CollectionEntry& e = entries[next];
          if (e.blob) {
            auto& pin = records[e.blob];
            std::string_view fields;
            if (!keptFields(e.blob, e.blobWrite, &fields, &pin)) throw DocdbError(ErrorCode::DataLoss, "");
            e.data = DocumentData::fromShared(pin, fields, pin->laidOut);
            if (--uses[e.blob] == 0) records.erase(e.blob);
          }
          part.emplace_back(self, query->collection.appending(std::move(e.id)), std::move(e.data),
                            SnapshotMetadata{true, false});
        }
      } catch (const DocdbError&) {
        status = unreadableCacheStatus();
      }
    }
    if (!status.ok()) return deliver({}, true, status);
    deliver(std::move(part), next == entries.size(), Status());
  } while (next < entries.size());
}

// A read in parallel parts: the scanned entries, each kept record read once
// by whichever part needs it first and let go after its last document, and
// the parts still to end.
struct Client::ParallelRead {
  struct Record {
    std::once_flag read;
    std::shared_ptr<const Kept> kept;
    std::atomic<size_t> uses{0};
  };
  std::shared_ptr<const DocumentStore> store;
  ResourcePath collection;
  size_t partSize = 1;
  ParallelParts callbacks;
  std::vector<CollectionEntry> entries;
  std::unordered_map<int64_t, std::unique_ptr<Record>> records;
  size_t partCount = 0;
  std::atomic<size_t> nextPart{0};
  std::atomic<size_t> readersLeft{0};
  std::atomic<bool> failed{false};
  std::atomic<size_t> handedOn{0};  // document bytes, for giveBackReadPages
  Mutex mu;
  Status status GUARDED_BY(mu);

  void fail(Status s) {
    MutexLock lock(mu);
    if (status.ok()) status = std::move(s);
    failed = true;
  }
  // Once no reader is at work, before the read says it has ended: a close of
  // the cache right after then lets go of its files (and a reopen finds them
  // free), whichever thread still holds the read.
  Status release() {
    records.clear();
    store.reset();
    MutexLock lock(mu);
    return status;
  }
};

// Entries first..end of a parallel read, each handed to `visit` with the
// kept record it points into (null for an entry of its own). The part's
// documents in one record come one after another: the record is taken and
// counted down once for each such run rather than per document, since the
// readers of neighbouring parts share its counts; `enter` gets each record as
// its run begins. An unreadable record fails the read.
// Inline in its two callers: it steps every document of a load.
template <class Enter, class Visit>
void Client::walkPart(ParallelRead& read, size_t first, size_t end, Enter&& enter, Visit&& visit) {
  static const std::shared_ptr<const Kept> none;
  ParallelRead::Record* record = nullptr;
  std::shared_ptr<const Kept> kept;
  size_t taken = 0;
  // Every reader's copy is taken before its count goes down: the last lets go.
  auto letGo = [&] {
    kept.reset();
    if (record && record->uses.fetch_sub(taken) == taken) record->kept.reset();
    record = nullptr;
    taken = 0;
  };
  try {
    for (size_t i = first; i < end; ++i) {
      CollectionEntry& e = read.entries[i];
      if (!e.blob) {
        visit(e, none);
        continue;
      }
      auto& r = *read.records.at(e.blob);
      if (&r != record) {
        letGo();
        // Not remembered: the read lets each go after its last document,
        // where the recent records would keep a load's last ones resident.
        std::call_once(r.read, [&] { r.kept = keptRecordInPlace(read.store, e.blob); });
        record = &r;
        kept = r.kept;
        if (kept) enter(kept);
      }
      if (!kept || e.blobWrite < 0 || size_t(e.blobWrite) >= kept->fields.size())
        throw DocdbError(ErrorCode::DataLoss, "");
      visit(e, kept);
      ++taken;
    }
    letGo();
  } catch (const DocdbError&) {
    letGo();
    read.fail(unreadableCacheStatus());
  }
}

// Part `p` of a parallel read, handed over unless the read failed.
void Client::readPart(ParallelRead& read, size_t p) {
  const size_t first = p * read.partSize;
  const size_t end = std::min(read.entries.size(), first + read.partSize);
  if (read.callbacks.storedPart) return readStoredPart(read, first, end);
  std::vector<DocumentSnapshot> part;
  part.reserve(end - first);
  // The client's own count: a count of the part's (an aliasing pointer)
  // would leave the listeners added through these snapshots' references
  // with a weak pointer that expires with the part while the client lives.
  auto self = shared_from_this();
  walkPart(
      read, first, end, [](const std::shared_ptr<const Kept>&) {},
      [&](CollectionEntry& e, const std::shared_ptr<const Kept>& kept) {
        if (kept) e.data = DocumentData::fromShared(kept, kept->fields[size_t(e.blobWrite)], kept->laidOut);
        part.emplace_back(self, read.collection.appending(std::move(e.id)), std::move(e.data),
                          SnapshotMetadata{true, false});
      });
  if (!read.failed) read.callbacks.part(first, std::move(part));
}

// The same as its stored documents: the part's records are held until the
// callback returns.
namespace {
// A read of a whole collection hands its documents on part by part, from the
// store's mapped files: every so many bytes handed on, the files' pages are
// given back, so that what the read has passed does not stay resident (the
// records a load keeps to the end would hold the whole collection). A
// document still to be read faults its pages in again from the page cache.
void giveBackReadPages(const DocumentStore& store, std::atomic<size_t>& handedOn, size_t bytes) {
  constexpr size_t kEvery = 32 << 20;
  const size_t before = handedOn.fetch_add(bytes);
  if (before / kEvery != (before + bytes) / kEvery) store.giveBackResidentPages();
}
}  // namespace

void Client::readStoredPart(ParallelRead& read, size_t first, size_t end) {
  std::vector<StoredDocument> part;
  part.reserve(end - first);
  std::vector<std::shared_ptr<const Kept>> held;
  size_t bytes = 0;
  walkPart(
      read, first, end, [&](const std::shared_ptr<const Kept>& kept) { held.push_back(kept); },
      [&](CollectionEntry& e, const std::shared_ptr<const Kept>& kept) {
        if (kept) {
          bytes += kept->fields[size_t(e.blobWrite)].size();
          part.push_back({e.id, fieldCursorOf(kept->fields[size_t(e.blobWrite)], kept->laidOut)});
        } else {
          if (e.data) bytes += e.data->encoded().size();
          part.push_back({e.id, e.data ? fieldCursorOf(e.data->encoded(), e.data->laidOut()) : FieldCursor()});
        }
      });
  if (!read.failed) read.callbacks.storedPart(first, part);
  giveBackReadPages(*read.store, read.handedOn, bytes);
  part.clear();
  held.clear();
  for (size_t i = first; i < end; ++i) read.entries[i].data.reset();
}

void Client::readDocumentsInParallelParts(std::shared_ptr<const QueryPlan> query, Source source, size_t partSize,
                                          ParallelParts parts, Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  Executor exec = resolve(executor);
  auto whole = [&] {
    getDocuments(
        query, source,
        [parts](const QuerySnapshot& s, const Status& status) {
          if (!parts.streamedPart) parts.begin(status.ok() ? s.documents.size() : 0);
          if (status.ok() && !s.documents.empty()) {
            if (parts.storedPart || parts.streamedPart) {
              std::vector<StoredDocument> stored;
              stored.reserve(s.documents.size());
              for (const auto& d : s.documents) stored.push_back({d.documentID(), d.storedFields()});
              if (parts.streamedPart)
                parts.streamedPart(0, 0, stored);
              else
                parts.storedPart(0, stored);
            } else {
              parts.part(0, s.documents);
            }
          }
          parts.end(status);
        },
        exec);
  };
  if (!streamsInParts(*query, source)) return whole();
  if (parts.streamedPart) {
    if (!streamStoredParts(query, partSize, parts, exec)) whole();
    return;
  }
  auto read = std::make_shared<ParallelRead>();
  std::unordered_map<int64_t, size_t> uses;
  Status status;
  // Stored parts let their documents go as each is handed on. The kept
  // records are read from the store scanned, not the client's under its
  // lock, which a server answer may hold for as long as the scan took.
  if (!scanCollectionEntries(*query, &read->entries, &uses, &status, bool(parts.storedPart), &read->store))
    return whole();
  if (!status.ok()) {
    exec([parts, status] {
      parts.begin(0);
      parts.end(status);
    });
    return;
  }
  if (!read->store) read->fail(closedStatus());
  for (auto& [blob, count] : uses) {
    auto& r = read->records[blob];
    r = std::make_unique<ParallelRead::Record>();
    r->uses = count;
  }
  read->collection = query->collection;
  read->partSize = std::max<size_t>(partSize, 1);
  read->callbacks = std::move(parts);
  const size_t count = read->entries.size();
  read->callbacks.begin(count);
  const size_t partCount = (count + read->partSize - 1) / read->partSize;
  if (partCount == 0) {
    exec([read] { read->callbacks.end(read->release()); });
    return;
  }
  read->partCount = partCount;
  auto self = shared_from_this();
  const size_t readers = std::clamp<size_t>(read->callbacks.readers, 1, partCount);
  read->readersLeft = readers;
  for (size_t t = 0; t < readers; ++t) {
    exec([self, read] {
      for (size_t p; !read->failed && (p = read->nextPart++) < read->partCount;) {
        if (self->closedSeen_) {
          read->fail(closedStatus());
        } else {
          self->readPart(*read, p);
        }
      }
      if (--read->readersLeft == 0) read->callbacks.end(read->release());
    });
  }
}

// A streamed read: the parts the scan has read and no reader has taken yet,
// and the readers at work. The kept records its documents point into are
// read once each and held until the read ends, as the scan may still meet
// documents of a record whose others are handed on already.
struct Client::StreamedRead {
  struct Part {
    size_t range = 0, first = 0;
    std::vector<CollectionEntry> entries;
  };
  std::shared_ptr<const DocumentStore> store;
  ParallelParts callbacks;
  Executor exec;
  Mutex mu;
  std::deque<Part> waiting GUARDED_BY(mu);
  size_t readersAtWork GUARDED_BY(mu) = 0;
  bool scanEnded GUARDED_BY(mu) = false;
  bool ended GUARDED_BY(mu) = false;
  std::atomic<bool> failed{false};
  Status status GUARDED_BY(mu);
  Mutex recordsMu;
  std::unordered_map<int64_t, std::shared_ptr<const Kept>> records GUARDED_BY(recordsMu);
  std::atomic<size_t> handedOn{0};  // document bytes, for giveBackReadPages
  // The documents in kept records, read once the scan has ended, record by
  // record: `order` groups them by record, the records in their stored
  // order and each one's documents in the order it wrote them; each unit
  // (whole records, a part's worth at least) is read by one task and handed
  // on as range `firstDeferredRange` plus its number. Set before those
  // tasks start.
  std::vector<CollectionEntry> deferred;
  std::vector<uint32_t> order;
  std::vector<std::pair<size_t, size_t>> units;
  size_t firstDeferredRange = 0, partSize = 1;
  std::atomic<size_t> nextUnit{0};

  void fail(Status s) {
    MutexLock lock(mu);
    if (status.ok()) status = std::move(s);
    failed = true;
  }
  // True once, when the scan has ended and no reader is at work; `out`: the
  // status the read ends with.
  bool takeEnd(Status* out) EXCLUSIVE_LOCKS_REQUIRED(mu) {
    if (!scanEnded || readersAtWork > 0 || ended) return false;
    ended = true;
    *out = status;
    return true;
  }
};

namespace {
// Thrown into the scan to stop it once the read has failed.
struct StopScan {};
}  // namespace

bool Client::streamStoredParts(const std::shared_ptr<const QueryPlan>& query, size_t partSize,
                               const ParallelParts& parts, const Executor& exec) {
  bool pendingHere = false;
  Status status;
  auto store = storeToScan(*query, &pendingHere, &status);
  if (pendingHere) return false;
  auto read = std::make_shared<StreamedRead>();
  read->store = store;
  read->callbacks = parts;
  read->callbacks.readers = std::max<size_t>(parts.readers, 1);
  read->exec = exec;
  if (!status.ok()) read->fail(status);
  partSize = std::max<size_t>(partSize, 1);
  if (store && status.ok()) {
    std::string prefix = DocumentStore::collectionPrefix(query->collection);
    struct Range {
      ScanPart scan;
      size_t handedOn = 0;  // documents of the range in parts pushed
      std::vector<CollectionEntry> deferred;
    };
    std::vector<Range> ranges(scanRanges());
    for (auto& range : ranges) range.scan.arena.emplace();
    auto push = [&](size_t at) {
      auto& range = ranges[at];
      const size_t first = range.handedOn;
      range.handedOn += range.scan.entries.size();
      pushStreamed(read, at, first, std::move(range.scan.entries));
      range.scan.entries = {};
    };
    try {
      store->scanInParts(
          prefix, ranges.size(),
          [&](size_t at, std::string_view key, std::string_view v) {
            if (read->failed) throw StopScan();
            auto& range = ranges[at];
            if (range.scan.entries.empty()) range.scan.entries.reserve(partSize);
            CollectionEntry e;
            if (!range.scan.scan(*store, prefix, key, v, &e)) return;
            // Read after the scan, record by record: a batch's documents
            // read in id order would come from every batch at once where
            // they were written in another order (an import's keys, whose
            // ids are made at random), each faulting its pages in alone.
            if (e.blob) {
              range.deferred.push_back(std::move(e));
              return;
            }
            range.scan.entries.push_back(std::move(e));
            if (range.scan.entries.size() == partSize) push(at);
          },
          false);
      for (size_t at = 0; at < ranges.size(); ++at)
        if (!ranges[at].scan.entries.empty()) push(at);
      size_t deferred = 0;
      for (const auto& range : ranges) deferred += range.deferred.size();
      read->deferred.reserve(deferred);
      for (auto& range : ranges) {
        std::move(range.deferred.begin(), range.deferred.end(), std::back_inserter(read->deferred));
        range.deferred = {};
      }
      read->firstDeferredRange = ranges.size();
      read->partSize = partSize;
      groupByRecord(*read);
    } catch (const DocdbError&) {
      read->fail(unreadableCacheStatus());
    } catch (const StopScan&) {
    }
  }
  // The read's end may come from a reader as soon as the scan is over.
  store.reset();
  Status ended;
  bool end = false;
  size_t deferredReaders = 0;
  {
    MutexLock lock(read->mu);
    if (!read->failed) deferredReaders = std::min(read->callbacks.readers, read->units.size());
    read->readersAtWork += deferredReaders;
    read->scanEnded = true;
    end = read->takeEnd(&ended);
  }
  auto self = shared_from_this();
  for (size_t t = 0; t < deferredReaders; ++t) read->exec([self, read] { self->readDeferred(read); });
  if (end) endStreamed(*read, ended);
  return true;
}

void Client::groupByRecord(StreamedRead& read) {
  std::unordered_map<int64_t, size_t> next;
  for (const auto& e : read.deferred) ++next[e.blob];
  // Records by id, the order of their keys in the store.
  std::vector<std::pair<int64_t, size_t>> records(next.begin(), next.end());
  std::sort(records.begin(), records.end());
  std::vector<std::pair<size_t, size_t>> runs;  // each record's, in `order`
  runs.reserve(records.size());
  size_t at = 0;
  for (const auto& [blob, count] : records) {
    // Small records (a key saved alone) go together, so that a part is not a document or two.
    if (read.units.empty() || read.units.back().second - read.units.back().first >= read.partSize)
      read.units.emplace_back(at, at);
    read.units.back().second = at + count;
    runs.emplace_back(at, at + count);
    next[blob] = at;
    at += count;
  }
  read.order.resize(read.deferred.size());
  for (uint32_t i = 0; i < read.deferred.size(); ++i) read.order[next[read.deferred[i].blob]++] = i;
  for (const auto& [from, to] : runs)
    std::sort(read.order.begin() + std::ptrdiff_t(from), read.order.begin() + std::ptrdiff_t(to),
              [&](uint32_t a, uint32_t b) { return read.deferred[a].blobWrite < read.deferred[b].blobWrite; });
}

void Client::readDeferred(const std::shared_ptr<StreamedRead>& read) {
  for (size_t u; !read->failed && (u = read->nextUnit++) < read->units.size();) {
    if (closedSeen_) {
      read->fail(closedStatus());
      break;
    }
    readDeferredUnit(*read, u);
  }
  Status status;
  {
    MutexLock lock(read->mu);
    --read->readersAtWork;
    if (!read->takeEnd(&status)) return;
  }
  endStreamed(*read, status);
}

void Client::readDeferredUnit(StreamedRead& read, size_t u) {
  const auto [first, last] = read.units[u];
  // The records of the part at hand: each one's pages stay while its
  // documents are read, right after its check read them all, and go back
  // with it.
  std::vector<std::shared_ptr<const Kept>> held;
  std::shared_ptr<const Kept> kept;
  std::vector<StoredDocument> part;
  for (size_t from = first; from < last && !read.failed; from += read.partSize) {
    const size_t end = std::min(last, from + read.partSize);
    part.clear();
    for (size_t k = from; k < end; ++k) {
      const CollectionEntry& e = read.deferred[read.order[k]];
      if (!kept || kept->id != e.blob) {
        if (!(kept = keptRecordInPlace(read.store, e.blob, false))) return read.fail(unreadableCacheStatus());
        held.push_back(kept);
      }
      if (e.blobWrite < 0 || size_t(e.blobWrite) >= kept->fields.size()) return read.fail(unreadableCacheStatus());
      part.push_back({e.id, fieldCursorOf(kept->fields[size_t(e.blobWrite)], kept->laidOut)});
    }
    if (!read.failed) read.callbacks.streamedPart(read.firstDeferredRange + u, from - first, part);
    part.clear();
    // The record the next part goes on in stays.
    held.clear();
    held.push_back(kept);
  }
}

void Client::pushStreamed(const std::shared_ptr<StreamedRead>& read, size_t range, size_t first,
                          std::vector<CollectionEntry> entries) {
  bool startReader = false, readHere = false;
  {
    MutexLock lock(read->mu);
    if (read->failed) return;
    // A bounded wait: with every reader busy (or none able to start, as on a
    // queue whose threads are all taken) the scanning thread reads the part.
    if (read->waiting.size() >= read->callbacks.readers) {
      readHere = true;
    } else {
      read->waiting.push_back({range, first, std::move(entries)});
      if (read->readersAtWork < read->callbacks.readers) {
        ++read->readersAtWork;
        startReader = true;
      }
    }
  }
  if (readHere) readStreamedPart(*read, range, first, entries);
  auto self = shared_from_this();
  if (startReader) read->exec([self, read] { self->drainStreamed(read); });
}

void Client::drainStreamed(const std::shared_ptr<StreamedRead>& read) {
  for (;;) {
    StreamedRead::Part part;
    {
      MutexLock lock(read->mu);
      if (read->waiting.empty() || read->failed) {
        read->waiting.clear();
        --read->readersAtWork;
        Status status;
        if (!read->takeEnd(&status)) return;
        lock.unlock();
        endStreamed(*read, status);
        return;
      }
      part = std::move(read->waiting.front());
      read->waiting.pop_front();
    }
    readStreamedPart(*read, part.range, part.first, part.entries);
  }
}

void Client::readStreamedPart(StreamedRead& read, size_t range, size_t first, std::vector<CollectionEntry>& entries) {
  if (read.failed) return;
  if (closedSeen_) return read.fail(closedStatus());
  std::vector<StoredDocument> part;
  part.reserve(entries.size());
  std::shared_ptr<const Kept> kept;
  size_t bytes = 0;
  for (auto& e : entries) {
    if (!e.blob) {
      if (e.data) bytes += e.data->encoded().size();
      part.push_back({e.id, e.data ? fieldCursorOf(e.data->encoded(), e.data->laidOut()) : FieldCursor()});
      continue;
    }
    if (!kept || kept->id != e.blob) {
      MutexLock lock(read.recordsMu);
      auto& held = read.records[e.blob];
      if (!held) held = keptRecordInPlace(read.store, e.blob);
      kept = held;
    }
    if (!kept || e.blobWrite < 0 || size_t(e.blobWrite) >= kept->fields.size())
      return read.fail(unreadableCacheStatus());
    bytes += kept->fields[size_t(e.blobWrite)].size();
    part.push_back({e.id, fieldCursorOf(kept->fields[size_t(e.blobWrite)], kept->laidOut)});
  }
  if (!read.failed) read.callbacks.streamedPart(range, first, part);
  part.clear();
  entries.clear();
  giveBackReadPages(*read.store, read.handedOn, bytes);
}

void Client::endStreamed(StreamedRead& read, const Status& status) {
  {
    MutexLock records(read.recordsMu);
    read.records.clear();
  }
  // As a read in parallel parts lets go of the store before its end.
  read.store.reset();
  read.callbacks.end(status);
}

void Client::getDocument(const ResourcePath& path, Source source, DocumentCallback callback, Executor executor) {
  Executor exec = resolve(std::move(executor));
  auto self = shared_from_this();
  auto fromCache = [self, path](Client& c, DocumentSnapshot& snap, bool fromCacheFlag) EXCLUSIVE_LOCKS_REQUIRED(c.mu_) {
    bool pending = false;
    auto d = c.localDocument(path, &pending);
    std::shared_ptr<const DocumentData> data;
    if (d) data = d->fields;
    snap = DocumentSnapshot(self, path, std::move(data), SnapshotMetadata{fromCacheFlag, pending});
  };
  if (source == Source::Cache) {
    DocumentSnapshot snap;
    Status status;
    {
      MutexLock lock(mu_);
      try {
        if (closed_)
          status = closedStatus();
        else
          fromCache.operator()(*this, snap, true);
      } catch (const DocdbError& e) {
        status = e.status();
      }
    }
    exec([callback, snap, status] { callback(snap, status); });
    return;
  }
  remote_->post([self, path, source, callback, exec, fromCache] {
    DocumentSnapshot snap;
    Status status;
    {
      MutexLock lock(self->mu_);
      if (self->closed_) status = closedStatus();
    }
    if (status.ok()) {
      wire::GetRequest req;
      encodePath(path, req.mutable_path());
      wire::GetResponse resp;
      status = self->readFromServer(
          [&](grpc::ClientContext& ctx) { return self->rpc_->stub->GetDocument(&ctx, req, &resp); },
          [&](Client& c, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(c.mu_) {
            c.applyServerDocuments(nullptr, &path, &resp, out, nullptr);
            fromCache.operator()(c, snap, false);
            c.recompute({path}, out);
          },
          [&](Client& c, const grpc::Status& st) EXCLUSIVE_LOCKS_REQUIRED(c.mu_) {
            if (source != Source::Default || !isTransient(st)) return false;
            fromCache.operator()(c, snap, true);
            return true;
          });
    }
    exec([callback, snap, status] { callback(snap, status); });
  });
}

}  // namespace platform::docdb::internal
