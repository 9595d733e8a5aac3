// The watch stream: other clients' changes brought into the cache and the listeners.

#include "platform/docdb/internal/ClientShared.h"

namespace platform::docdb::internal {

void Client::watchLoop() {
  int backoffMs = 5;
  while (true) {
    grpc::ClientContext ctx;
    {
      MutexLock c(ctxMu_);
      if (stopping_) return;
      watchCtx_ = &ctx;
    }
    wire::WatchRequest req;
    {
      MutexLock lock(mu_);
      req.set_client_id(clientId_);
    }
    auto reader = rpc_->watchStub->Watch(&ctx, req);
    wire::WatchEvent ev;
    bool first = true;
    while (reader->Read(&ev)) {
      if (first) {
        first = false;
        backoffMs = 5;
        MutexLock lock(mu_);
        if (closed_) break;
        connected_ = true;
        // The cache holds nothing newer than the backend's version now.
        MutexLock c(cacheMu_);
        if (!versionsKnown_) {
          noteCachedVersion(ev.version());
          versionsKnown_ = true;
        }
        streamVersion_ = std::max(streamVersion_, ev.version());
        auto self = shared_from_this();
        for (auto& [id, l] : listeners_) {
          uint64_t lid = id;
          remote_->post([self, lid] { self->syncListener(lid); });
        }
        for (auto& [id, a] : arrivals_) {
          uint64_t aid = id;
          remote_->post([self, aid] { self->catchUpArrivals(aid); });
        }
        continue;
      }
      onRemoteEvent(&ev);
    }
    // Ended by the server when its sign-in ended (an expired token, a new
    // password): opened again with the token the program has by then,
    // which a refused one waits a little longer for.
    const bool signInEnded = reader->Finish().error_code() == grpc::StatusCode::UNAUTHENTICATED;
    {
      MutexLock c(ctxMu_);
      watchCtx_ = nullptr;
    }
    Outbox out;
    {
      MutexLock lock(mu_);
      if (closed_) return;
      if (connected_) {
        connected_ = false;
        for (auto& [id, l] : listeners_) l.synced = false;
        for (auto& [id, a] : arrivals_) a.caughtUp = false;
        recomputeAll(out);
      }
    }
    flush(out);
    MutexLock lock(mu_);
    const auto retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
    while (!closed_ && cv_.waitUntil(mu_, retryAt)) {
    }
    if (closed_) return;
    backoffMs = std::min(backoffMs * 2, signInEnded ? 2'000 : 200);
  }
}

void Client::onRemoteEvent(const void* raw) {
  const auto& ev = *static_cast<const wire::WatchEvent*>(raw);
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    MutexLock c(cacheMu_);
    leveldb::WriteBatch b;
    std::vector<ResourcePath> paths;
    std::map<uint64_t, std::vector<std::string>> arrived;
    try {
      for (auto& ch : ev.changes()) {
        ResourcePath path = decodePath(ch.path());
        bool relevant = false;
        for (auto& [id, l] : listeners_)
          relevant = relevant || (l.isDocument ? l.docPath == path : path.isChildOf(l.query->collection));
        std::vector<uint64_t> arrivals;
        for (auto& [id, a] : arrivals_)
          if (path.isChildOf(a.collection)) arrivals.push_back(id);
        std::string existing;
        const bool cached = cache_->get(DocumentStore::documentKey(path), &existing);
        if (!relevant && arrivals.empty() && !cached) continue;
        // Arrived: newer than the cache's (a stream event may bring what a catch-up read did).
        int64_t cachedVersion = -1;
        if (!arrivals.empty() && cached && !readCachedVersion(existing, &cachedVersion)) cachedVersion = -1;
        if (cachedVersion < ev.version())
          for (uint64_t id : arrivals) arrived[id].push_back(path.lastSegment());
        putRemote(b, path, ch.exists() ? &ch.document() : nullptr, ev.version());
        paths.push_back(std::move(path));
      }
      // A change of documents this client neither holds nor listens to
      // writes nothing (a member's program hears of every change it may read).
      if (!paths.empty()) cache_->write(b);
    } catch (const DocdbError& e) {
      // Listeners see the change once a server read brings it (an unreadable
      // change is left out whole).
      std::cerr << "docdb: " << e.what() << "\n";
      return;
    }
    streamVersion_ = std::max(streamVersion_, ev.version());
    recompute(paths, out);
    for (auto& [id, a] : arrivals_) {
      if (a.caughtUp) a.after = std::max(a.after, ev.version());
      if (auto it = arrived.find(id); it != arrived.end()) deliverArrivals(a, std::move(it->second), out);
    }
  }
  flush(out);
}

// A page of a read by pages into the cache: each of its documents stands
// alone (the page is limited, so nothing is taken for gone), and each was
// checked before it was handed on.
size_t Client::writeServerPage(QueryAnswer& resp, const ArrivalWatch& watch, std::vector<Arrived>& arrived) {
  if (!resp.ready) makeReady(resp);
  const QueryAnswer::Ready& ready = *resp.ready;
  const size_t count = ready.keys.size();
  std::vector<char> replace(count, 0), newer(count, 0);
  const bool versionsKnown = versionsKnown_;
  const int64_t maxCached = maxCachedVersion_;
  inArrivalRuns(count, [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const int64_t version = ready.versions[i];
      bool isNewer = false;
      replace[i] = replacesCached(ready.keys[i], version, std::max(version, resp.readVersion), versionsKnown,
                                  maxCached, watch.watches(version) ? &isNewer : nullptr);
      newer[i] = isNewer;
    }
  });
  const std::string prefix = DocumentStore::collectionPrefix(watch.collection);
  std::string unpacked;
  leveldb::WriteBatch b;
  int64_t newest = resp.readVersion;
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    newest = std::max(newest, ready.versions[i]);
    if (!replace[i]) continue;
    if (newer[i] && ready.keys[i].compare(0, prefix.size(), prefix) == 0) {
      // Before the cache takes it: its own pending writes are made over the cached one.
      try {
        const std::string id = ResourcePath::unescapeSegment(std::string_view(ready.keys[i]).substr(prefix.size()));
        bool exists;
        std::string_view fields;
        int64_t blob, blobWrite;
        if (readCachedFields(ready.records[i], &exists, &fields, &blob, &blobWrite, nullptr, &unpacked) &&
            othersChange(watch, watch.collection.appending(id), ready.keys[i], exists ? &fields : nullptr))
          arrived.push_back({id, ready.versions[i]});
      } catch (const DocdbError&) {
      }
    }
    b.Put(ready.keys[i], ready.records[i]);
    if (b.ApproximateSize() > kServerAnswerPart) {
      bytes += b.ApproximateSize();
      cache_->write(b);
      b.Clear();
    }
  }
  bytes += b.ApproximateSize();
  cache_->write(b);
  noteCachedVersion(newest);
  return bytes;
}

// Writes a server answer into the cache. For an unlimited query, cached
// documents that match it but were not returned are known to be gone.
void Client::applyServerDocuments(const QueryPlan* plan, const ResourcePath* docPath, const void* response,
                                  Outbox& out, std::vector<Document>* decoded, std::shared_ptr<const void> owner) {
  MutexLock c(cacheMu_);
  leveldb::WriteBatch b;
  // Whichever brings another client's change first, this answer or the
  // stream, tells the arrival listeners: the other finds it cached.
  const ArrivalWatch watch = arrivalWatch(plan ? plan->collection : docPath->parent());
  std::vector<Arrived> arrived;
  if (plan) {
    const auto& resp = *static_cast<const QueryAnswer*>(response);
    // Every write to the cache's documents holds cacheMu_, so between here
    // and the end only this answer's writes move the collection's count.
    const std::string prefix = DocumentStore::collectionPrefix(plan->collection);
    const uint64_t before = cache_->generation(prefix);
    const bool complete = plan->limit == 0 && !plan->start && !plan->end;
    // The cached documents the answer may have left out are those an index
    // of a filtered field names, as the cache stood before the answer.
    const FilterTerm* indexed = complete ? CacheIndex::indexableFilter(*plan) : nullptr;
    std::vector<CacheIndex::Entry*> hits;
    const bool fromIndex = indexed && index_.candidates(prefix, *indexed, before, &hits);
    std::vector<CacheIndex::Change> written;
    std::set<std::string, std::less<>> seen;
    if (decoded) decoded->reserve(decoded->size() + resp.documents.size());
    // The answer holds as of the read, so it replaces whatever the cache
    // guessed before it (a document taken for gone below). A large answer
    // goes into the cache in parts: each document stands alone, and one
    // batch of a whole collection would hold it twice more in memory.
    // What each document needs before the cache takes it, on several
    // threads at once for a large answer: its path and key, the check of
    // its fields (as the peer stored them) and whether the cache holds it
    // already. The cache changes only under cacheMu_, held here. A document
    // that fails its check fails the answer before anything is written.
    struct Arrival {
      ResourcePath path;
      std::string key;
      bool laidOut = false;
      bool replace = false;
      bool newer = false;  // than the cache's, for the arrival listeners
    };
    const size_t count = resp.documents.size();
    std::vector<Arrival> arrivals(count);
    const bool versionsKnown = versionsKnown_;
    const int64_t maxCached = maxCachedVersion_;
    inArrivalRuns(count, [&](size_t first, size_t end) {
      for (size_t i = first; i < end; ++i) {
        const RawDocument& d = resp.documents[i];
        Arrival& a = arrivals[i];
        a.path = decodeRawPath(d.path);
        a.key = DocumentStore::documentKey(a.path);
        bool plain;
        if (resp.checked)
          a.laidOut = resp.laidOut[i] != 0;
        else if (!checkEncodedMap(d.fields, &plain, &a.laidOut))
          throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
        a.replace = replacesCached(a.key, d.version, std::max(d.version, resp.readVersion), versionsKnown, maxCached,
                                   watch.watches(d.version) ? &a.newer : nullptr);
      }
    });
    std::string record;
    for (size_t i = 0; i < count; ++i) {
      const RawDocument& d = resp.documents[i];
      Arrival& a = arrivals[i];
      noteCachedVersion(std::max(d.version, resp.readVersion));
      if (a.replace) {
        if (a.newer && othersChange(watch, a.path, a.key, &d.fields)) arrived.push_back({a.path.lastSegment(), d.version});
        encodeCachedDocument(d.path, decodeRawTimestamp(d.updateTime), d.version, &d.fields, record, a.laidOut);
        b.Put(a.key, record);
        if (a.key.compare(0, prefix.size(), prefix) == 0 && a.key.find('/', prefix.size()) == std::string::npos)
          written.push_back({a.key.substr(prefix.size()), d.fields});
      }
      std::string fields;
      if (!owner) fields.assign(d.fields);
      ResourcePath path = std::move(a.path);
      seen.insert(std::move(a.key));
      if (decoded) {
        decoded->push_back(Document{std::move(path),
                                    owner ? DocumentData::fromShared(owner, d.fields)
                                          : DocumentData::fromEncoded(std::move(fields)),
                                    decodeRawTimestamp(d.updateTime), d.version});
      }
      if (b.ApproximateSize() > kServerAnswerPart) {
        cache_->write(b);
        b.Clear();
      }
    }
    // The scan below indexes the cache with the whole answer in it.
    if (complete && !fromIndex && !written.empty()) {
      cache_->write(b);
      b.Clear();
    }
    const uint64_t answered = cache_->generation(prefix);
    std::vector<std::string> gone;  // ids taken for gone
    std::optional<CacheIndex::Builder> building;
    if (complete) {
      // A document with a pending write may have left the results by that
      // write, applied at the backend and not yet acknowledged: its
      // acknowledgement settles it, and a guess here would outrank it.
      for (auto& batch : pending_)
        for (auto& w : *batch.writes)
          if (w.path.parent() == plan->collection) seen.insert(DocumentStore::documentKey(w.path));
      // A cached document older than the answer that matches the query is
      // gone. The tests run on several threads, each into a batch of its own.
      struct Gone {
        leveldb::WriteBatch batch;
        std::vector<std::string> ids;
      };
      auto testGone = [&](Gone& into, std::string_view key, std::string_view fields, int64_t version) {
        if (!plan->mayMatchEncoded(fields)) return;
        ResourcePath path;
        try {
          path = plan->collection.appending(ResourcePath::unescapeSegment(key.substr(prefix.size())));
        } catch (const DocdbError&) {
          return;
        }
        Document doc{path, DocumentData::fromEncoded(std::string(fields)), {}, version};
        if (!plan->matches(doc)) return;
        wire::Path p;
        encodePath(path, &p);
        std::string record;
        encodeCachedDocument(p, {}, resp.readVersion, nullptr, record);
        into.batch.Put(std::string(key), record);
        into.ids.emplace_back(key.substr(prefix.size()));
      };
      // Documents whose fields are in kept records are tested record by
      // record, each read once and not remembered: a collection's documents
      // in id order point into records all over, and remembering them would
      // churn the recent records a cache read relies on.
      struct InRecord {
        int64_t blob, blobWrite, version;
        size_t part, keyAt, keySize;  // in the part's `keys`
        bool test;                    // for gone; else only indexed
      };
      struct Part {
        Gone gone;
        std::vector<InRecord> inRecords;
        std::string keys;
        std::optional<CacheIndex::Builder> index;
        std::string unpacked;
      };
      const size_t threads = fromIndex ? 1 : DocumentStore::scanThreads();
      std::vector<Part> parts(threads);
      // Without an index the scan passes every document and builds one.
      if (indexed && !fromIndex)
        for (auto& part : parts) part.index.emplace(prefix, indexed->field, answered);
      std::atomic<bool> unindexable{false};
      auto visit = [&](size_t at, std::string_view key, std::string_view v) {
        Part& part = parts[at];
        bool test = seen.empty() || !seen.count(key);
        bool exists;
        std::string_view fields;
        int64_t blob, blobWrite, version = 0;
        if (part.index) {
          if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, nullptr, &part.unpacked)) {
            unindexable = true;
            return;
          }
          if (!exists) return;
          test = test && readCachedVersion(v, &version) && version < resp.readVersion;
          if (!blob) part.index->add(key.substr(prefix.size()), fields, 0, 0);
        } else {
          if (!test) return;
          // The version first: a document the answer is not newer than stays.
          if (!readCachedVersion(v, &version) || version >= resp.readVersion) return;
          if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, nullptr, &part.unpacked) || !exists) return;
        }
        if (!blob) {
          if (test) testGone(part.gone, key, fields, version);
          return;
        }
        part.inRecords.push_back({blob, blobWrite, version, at, part.keys.size(), key.size(), test});
        part.keys += key;
      };
      if (fromIndex) {
        // Each candidate's entry is read: its version decides as a scan's does.
        std::vector<std::string> keys;
        std::string key = prefix;
        for (CacheIndex::Entry* h : hits) {
          if (h->known && !filterMatchesValue(*indexed, &h->value)) continue;
          key.resize(prefix.size());
          key += h->id;
          if (!seen.count(key)) keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        cache_->getSorted(keys, [&](std::string_view k, std::string_view v) { visit(0, k, v); });
      } else {
        cache_->scanInParts(prefix, parts.size(), visit);
      }
      std::vector<InRecord> inRecords;
      for (auto& part : parts) inRecords.insert(inRecords.end(), part.inRecords.begin(), part.inRecords.end());
      std::stable_sort(inRecords.begin(), inRecords.end(),
                       [](const InRecord& x, const InRecord& y) { return x.blob < y.blob; });
      // Where each record's documents begin, and which records each thread takes.
      std::vector<size_t> runs;
      for (size_t i = 0; i < inRecords.size(); ++i)
        if (i == 0 || inRecords[i].blob != inRecords[i - 1].blob) runs.push_back(i);
      runs.push_back(inRecords.size());
      const size_t records = runs.size() - 1;
      struct InRecords {
        Gone gone;
        std::optional<CacheIndex::Builder> index;
      };
      std::vector<InRecords> goneInRecords(std::min(DocumentStore::scanThreads(), records));
      if (indexed && !fromIndex)
        for (auto& t : goneInRecords) t.index.emplace(prefix, indexed->field, answered);
      runInParallel(goneInRecords.size(), [&](size_t t) {
        // Each record is seen in place, without a copy of its megabytes.
        for (size_t r = records * t / goneInRecords.size(); r < records * (t + 1) / goneInRecords.size(); ++r) {
          const size_t from = runs[r], to = runs[r + 1];
          bool read = visitKeptFields(*cache_, inRecords[from].blob, [&](const std::vector<std::string_view>& fields) {
            for (size_t i = from; i < to; ++i) {
              const auto& e = inRecords[i];
              // An unreadable record's documents stay as they are, as cache reads fail on them.
              if (e.blobWrite < 0 || size_t(e.blobWrite) >= fields.size()) {
                unindexable = true;
                continue;
              }
              std::string_view key = std::string_view(parts[e.part].keys).substr(e.keyAt, e.keySize);
              if (goneInRecords[t].index)
                goneInRecords[t].index->add(key.substr(prefix.size()), fields[size_t(e.blobWrite)], e.blob,
                                            e.blobWrite);
              if (e.test) testGone(goneInRecords[t].gone, key, fields[size_t(e.blobWrite)], e.version);
            }
          });
          if (!read) unindexable = true;
        }
      });
      auto take = [&](Gone& g, std::optional<CacheIndex::Builder>& index) {
        b.Append(g.batch);
        std::move(g.ids.begin(), g.ids.end(), std::back_inserter(gone));
        if (!index) return;
        if (building)
          building->take(std::move(*index));
        else
          building = std::move(index);
      };
      for (auto& part : parts) take(part.gone, part.index);
      for (auto& t : goneInRecords) take(t.gone, t.index);
      if (unindexable) building.reset();
      noteCachedVersion(resp.readVersion);
    }
    cache_->write(b);
    // The indexes follow what this answer wrote, so the next answer's
    // reconciliation reads only its candidates too.
    index_.apply(prefix, before, answered, written);
    if (building) index_.store(std::move(*building));
    std::vector<CacheIndex::Change> removed;
    removed.reserve(gone.size());
    for (auto& id : gone) removed.push_back({std::move(id), std::nullopt});
    index_.apply(prefix, answered, cache_->generation(prefix), removed);
    tellArrived(watch, arrived, out);
    return;
  } else {
    const auto& resp = *static_cast<const wire::GetResponse*>(response);
    const auto& r = resp.result();
    // As the cache held it before: a document (or its deletion) newer than that is news.
    int64_t cachedVersion = -1;
    bool cachedExists = false;
    std::string key;
    if (!watch.listeners.empty()) {
      key = DocumentStore::documentKey(*docPath);
      std::string raw;
      std::string_view fields;
      int64_t blob, blobWrite;
      if (cache_->get(key, &raw)) {
        if (!readCachedVersion(raw, &cachedVersion)) cachedVersion = -1;
        if (!readCachedFields(raw, &cachedExists, &fields, &blob, &blobWrite)) cachedExists = false;
      }
    }
    if (r.exists()) {
      const int64_t version = r.document().version();
      const bool replaced = putRemote(b, *docPath, &r.document(), std::max(version, resp.read_version()));
      const std::string_view fields(r.document().fields());
      if (replaced && watch.watches(version) && cachedVersion < version && othersChange(watch, *docPath, key, &fields))
        arrived.push_back({docPath->lastSegment(), version});
      if (decoded) decoded->push_back(decodeDocument(r.document()));
    } else {
      // Gone since the cached version, so by a commit after it.
      const bool replaced = putRemote(b, *docPath, nullptr, resp.read_version());
      if (replaced && cachedExists && cachedVersion >= 0 && watch.watches(cachedVersion + 1) &&
          othersChange(watch, *docPath, key, nullptr))
        arrived.push_back({docPath->lastSegment(), cachedVersion + 1});
    }
  }
  cache_->write(b);
  tellArrived(watch, arrived, out);
}

void Client::syncListener(uint64_t id) {
  bool isDocument;
  ResourcePath docPath;
  std::shared_ptr<const QueryPlan> query;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    auto it = listeners_.find(id);
    if (it == listeners_.end() || !connected_) return;
    isDocument = it->second.isDocument;
    docPath = it->second.docPath;
    query = it->second.query;
  }
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  // The stream has its own connection: the reads' may still be coming up.
  ctx.set_wait_for_ready(true);
  ReadOut readOut(*this, ctx);
  wire::GetResponse getResp;
  QueryAnswer queryResp;
  grpc::Status st;
  if (isDocument) {
    wire::GetRequest req;
    encodePath(docPath, req.mutable_path());
    st = rpc_->stub->GetDocument(&ctx, req, &getResp);
  } else {
    st = runQuery(*rpc_->generic, ctx, *query, &queryResp);
  }
  if (!st.ok()) return;  // stays from-cache; the next connection syncs again
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    try {
      if (isDocument)
        applyServerDocuments(nullptr, &docPath, &getResp, out, nullptr);
      else
        applyServerDocuments(query.get(), nullptr, &queryResp, out, nullptr);
    } catch (const DocdbError& e) {
      std::cerr << "docdb: " << e.what() << "\n";
      return;
    }
    auto it = listeners_.find(id);
    if (it != listeners_.end() && connected_) it->second.synced = true;
    ResourcePath coll = isDocument ? docPath.parent() : query->collection;
    for (auto& [lid, l] : listeners_) {
      bool same = l.isDocument ? l.docPath.isChildOf(coll) : l.query->collection == coll;
      if (same || lid == id) recomputeListener(l, out);
    }
  }
  flush(out);
}

void Client::catchUpArrivals(uint64_t id) {
  auto plan = std::make_shared<QueryPlan>();
  {
    MutexLock lock(mu_);
    if (closed_ || !connected_) return;
    auto it = arrivals_.find(id);
    if (it == arrivals_.end()) return;
    plan->collection = it->second.collection;
    plan->filters.push_back({commitVersionField(), FilterOp::Greater, Value(it->second.after)});
  }
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  ctx.set_wait_for_ready(true);  // as a listener's sync read
  ReadOut readOut(*this, ctx);
  QueryAnswer resp;
  grpc::Status st = runQuery(*rpc_->generic, ctx, *plan, &resp);
  if (!st.ok()) {
    // Tried again at the next connection; until then the stream's events are not the whole story.
    if (st.error_code() != grpc::StatusCode::UNAVAILABLE && st.error_code() != grpc::StatusCode::CANCELLED)
      std::cerr << "docdb: cannot read what arrived while away: " << st.error_message() << "\n";
    return;
  }
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    try {
      // What it brings the cache first is told to every listener of the
      // collection it is new to, this one among them.
      applyServerDocuments(plan.get(), nullptr, &resp, out, nullptr);
    } catch (const DocdbError& e) {
      std::cerr << "docdb: " << e.what() << "\n";
      return;
    }
    recomputeCollection(plan->collection, out);
    auto it = arrivals_.find(id);
    if (it != arrivals_.end()) {
      it->second.after = std::max(it->second.after, resp.readVersion);
      if (connected_) it->second.caughtUp = true;
    }
  }
  flush(out);
}

}  // namespace platform::docdb::internal
