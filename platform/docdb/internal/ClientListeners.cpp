// The local view (pending writes over the cache) and the listeners it feeds.

#include "platform/docdb/internal/ClientShared.h"

namespace platform::docdb::internal {

std::vector<Client::LocalDoc> Client::overlayAndRun(const QueryPlan& plan, std::vector<Document> base,
                                                   QueryPlan::Known known) {
  known.resize(base.size());
  std::set<ResourcePath> pendingPaths;
  bool any = false;
  for (auto& b : pending_)
    if (!b.held)
      for (auto& w : *b.writes)
        if (w.path.isChildOf(plan.collection)) any = true;
  if (any) {
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < base.size(); ++i) index.emplace(base[i].path.canonical(), i);
    std::vector<bool> gone(base.size(), false);
    for (auto& b : pending_)
      for (auto& w : *b.writes) {
        if (b.held || !w.path.isChildOf(plan.collection)) continue;
        pendingPaths.insert(w.path);
        auto key = w.path.canonical();
        auto it = index.find(key);
        std::optional<Map> cur;
        if (it != index.end() && !gone[it->second]) cur = base[it->second].fields();
        auto next = applyWrite(cur, w, std::nullopt);
        if (it == index.end()) {
          if (!next) continue;
          index.emplace(key, base.size());
          base.push_back(Document{w.path, DocumentData::make(std::move(*next)), {}, 0});
          gone.push_back(false);
          known.resize(base.size());
        } else if (next) {
          base[it->second].data = DocumentData::make(std::move(*next));
          gone[it->second] = false;
          known.forget(it->second);
        } else {
          gone[it->second] = true;
        }
      }
    std::vector<Document> kept;
    QueryPlan::Known keptKnown;
    kept.reserve(base.size());
    for (size_t i = 0; i < base.size(); ++i)
      if (!gone[i]) {
        kept.push_back(std::move(base[i]));
        keptKnown.matched.push_back(known.matched[i]);
        keptKnown.firstKey.push_back(known.firstKey[i]);
      }
    base = std::move(kept);
    known = std::move(keptKnown);
  }
  std::vector<Document> result = plan.run(std::move(base), &known);
  std::vector<LocalDoc> out;
  out.reserve(result.size());
  for (auto& d : result) {
    bool p = !pendingPaths.empty() && pendingPaths.count(d.path);
    out.push_back(LocalDoc{std::move(d.path), std::move(d.data), p});
  }
  return out;
}

std::vector<Client::LocalDoc> Client::localQuery(const QueryPlan& plan) {
  bool bad = false;
  // Keys hold the escaped path, so a document's path comes from its key
  // without parsing the head of its record.
  std::string prefix = DocumentStore::collectionPrefix(plan.collection);
  // Filters are tested on the stored bytes, so a query decodes only what it
  // may return; documents a pending write changes are tested after it.
  bool filtered = plan.looksAtFields();
  std::set<std::string, std::less<>> changed;
  if (filtered)
    for (auto& b : pending_)
      if (!b.held)
        for (auto& w : *b.writes)
          if (w.path.isChildOf(plan.collection)) changed.insert(DocumentStore::documentKey(w.path));
  // Documents that point into kept records get their fields after the scan,
  // from each record once; a document's path is made only once it passed
  // the filters.
  struct Candidate {
    std::string id;  // escaped, as in the key
    std::shared_ptr<const DocumentData> data;
    int64_t blob = 0, blobWrite = 0;
    bool test = false;
    bool matched = false;  // every filter and ordering decided on the bytes
    const FilterTerm* passed = nullptr;  // a filter the index already tested
    const Value* firstKey = nullptr;     // the first ordering's value, from the index
  };
  std::vector<Candidate> found;
  std::vector<size_t> pointers;
  // A filter an index answers: the index is built by the first scan and
  // used until the collection is written again.
  const FilterTerm* indexed = CacheIndex::indexableFilter(plan);
  std::optional<CacheIndex::Builder> building;
  CacheIndex::Entry* filling = nullptr;  // the index entry of the document visited, to keep its fields
  std::string unpacked;
  auto visit = [&](std::string_view key, std::string_view v) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (bad) return;
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, nullptr, &unpacked)) {
      bad = true;
      return;
    }
    if (!exists) return;
    // Fields in a kept record are indexed once they are read below.
    if (building && !blob) building->add(key.substr(prefix.size()), fields, 0, 0);
    std::shared_ptr<const std::string> shared;
    if (filling && !blob) {
      shared = std::make_shared<const std::string>(fields);
      index_.keepBytes(*filling, shared);
    }
    bool test = filtered && !changed.count(key);
    bool sure = false;
    if (!blob && test && !plan.mayMatchEncoded(fields, nullptr, &sure)) return;
    Candidate& c = found.emplace_back();
    c.matched = sure;
    c.id = key.substr(prefix.size());
    if (blob) {
      c.blob = blob;
      c.blobWrite = blobWrite;
      c.test = test;
      pointers.push_back(found.size() - 1);
    } else {
      c.data = shared ? DocumentData::fromShared(shared, *shared) : DocumentData::fromEncoded(std::string(fields));
    }
  };
  std::vector<std::string> ids;
  if (plan.idLookups(&ids)) {
    // Named documents are looked up, not scanned for.
    std::vector<std::string> keys;
    for (auto& id : ids) {
      std::string key = prefix;
      ResourcePath::appendEscaped(key, id);
      keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string v;
    for (auto& key : keys)
      if (cache_->get(key, &v)) visit(key, v);
  } else {
    uint64_t generation = cache_->generation(prefix);
    std::vector<CacheIndex::Entry*> hits;
    bool done = false;
    if (indexed && index_.candidates(prefix, *indexed, generation, &hits)) {
      // Candidates in kept records are read from them, and those whose fields
      // the index keeps from there, in the index's order; the others from the
      // store in one ordered pass, with the documents that pending writes
      // change (tested after them, whatever the index says).
      std::vector<std::pair<std::string, CacheIndex::Entry*>> reads;
      std::string key = prefix;
      // The index's values order the results when the query orders by its field first.
      auto orders = plan.effectiveOrders();
      bool ordersByIndexed = orders.front().field == indexed->field;
      for (CacheIndex::Entry* h : hits) {
        if (h->known && !filterMatchesValue(*indexed, &h->value)) continue;
        key.resize(prefix.size());
        key += h->id;
        if (!changed.empty() && changed.count(key)) continue;
        const FilterTerm* passed = h->known ? indexed : nullptr;
        if (h->bytes) {
          bool sure = false;
          if (!plan.mayMatchEncoded(*h->bytes, passed, &sure)) continue;
          Candidate& c = found.emplace_back();
          c.id = h->id;
          c.matched = sure;
          if (ordersByIndexed && h->known) c.firstKey = &h->value;
          c.data = DocumentData::fromShared(h->bytes, *h->bytes);
          continue;
        }
        if (!h->blob) {
          reads.emplace_back(key, h);
          continue;
        }
        Candidate& c = found.emplace_back();
        c.id = h->id;
        c.blob = h->blob;
        c.blobWrite = h->blobWrite;
        c.test = filtered;
        c.passed = passed;
        if (ordersByIndexed && h->known) c.firstKey = &h->value;
        pointers.push_back(found.size() - 1);
      }
      std::sort(reads.begin(), reads.end());
      std::vector<std::string> keys(changed.begin(), changed.end());
      for (auto& r : reads) keys.push_back(r.first);
      std::sort(keys.begin(), keys.end());
      size_t next = 0;
      cache_->getSorted(keys, [&](std::string_view k, std::string_view v) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
        while (next < reads.size() && reads[next].first < k) ++next;
        filling = next < reads.size() && reads[next].first == k ? reads[next].second : nullptr;
        visit(k, v);
        filling = nullptr;
      });
      // A write that ran meanwhile may have moved documents into the range.
      done = cache_->generation(prefix) == generation;
      if (!done) {
        found.clear();
        pointers.clear();
        bad = false;
      }
    }
    if (!done) {
      if (indexed) building.emplace(prefix, indexed->field, generation);
      cache_->scan(prefix, visit);
    }
  }
  // Each record is read once: the results share its bytes, so it stays for the query anyway.
  std::unordered_map<int64_t, std::shared_ptr<const Kept>> records;
  std::shared_ptr<const Kept> pin;
  for (size_t i : pointers) {
    Candidate& c = found[i];
    if (pin && pin->id != c.blob) {
      records.emplace(pin->id, pin);
      auto it = records.find(c.blob);
      if (it != records.end()) pin = it->second;
    }
    std::string_view fields;
    if (bad || !keptFields(c.blob, c.blobWrite, &fields, &pin)) {
      bad = true;
      break;
    }
    if (building) building->add(c.id, fields, c.blob, c.blobWrite);
    // Documents share their record's bytes: no copy each.
    if (!c.test || plan.mayMatchEncoded(fields, c.passed, &c.matched))
      c.data = DocumentData::fromShared(pin, fields, pin->laidOut);
  }
  if (building && !bad && cache_->generation(prefix) == building->generation()) index_.store(std::move(*building));
  if (bad) throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache at " + folder_.string());
  std::vector<Document> docs;
  QueryPlan::Known known;
  docs.reserve(found.size());
  try {
    for (auto& c : found)
      if (c.data) {
        docs.push_back(Document{plan.collection.appending(ResourcePath::unescapeSegment(c.id)), std::move(c.data), {}, 0});
        known.matched.push_back(c.matched);
        known.firstKey.push_back(c.firstKey);
      }
  } catch (const DocdbError&) {
    throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache at " + folder_.string());
  }
  return overlayAndRun(plan, std::move(docs), std::move(known));
}

std::optional<Client::LocalDoc> Client::localDocument(const ResourcePath& path, bool* pending) {
  // The cached fields stay encoded unless a pending write changes them.
  std::shared_ptr<const DocumentData> cached;
  std::string raw;
  if (cache_->get(DocumentStore::documentKey(path), &raw)) {
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    std::string unpacked;
    if (!readCachedFields(raw, &exists, &fields, &blob, &blobWrite, nullptr, &unpacked))
      throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache");
    if (exists && blob) {
      // One document of a record of megabytes: the record is read where the
      // store holds it and not remembered, and the document copies its own
      // fields. Reads by id over keys written in other batches than their
      // neighbours' would otherwise copy and hold a whole record each.
      auto kept = keptRecordInPlace(cache_, blob);
      if (!kept || blobWrite < 0 || size_t(blobWrite) >= kept->fields.size())
        throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache");
      auto own = std::make_shared<const std::string>(kept->fields[size_t(blobWrite)]);
      cached = DocumentData::fromShared(own, *own, kept->laidOut);
    } else if (exists) {
      cached = DocumentData::fromEncoded(fields.data() == unpacked.data() ? std::move(unpacked) : std::string(fields));
    }
  }
  *pending = false;
  std::optional<Map> cur;
  for (auto& b : pending_)
    for (auto& w : *b.writes)
      if (!b.held && w.path == path) {
        if (!*pending && cached) cur = cached->map();
        cur = applyWrite(cur, w, std::nullopt);
        *pending = true;
      }
  if (!*pending) {
    if (!cached) return std::nullopt;
    return LocalDoc{path, std::move(cached), false};
  }
  if (!cur) return std::nullopt;
  return LocalDoc{path, DocumentData::make(std::move(*cur)), true};
}

bool Client::shouldReplace(const std::string& key, int64_t version) {
  // Versions only grow: one newer than all the cache holds replaces without a look.
  if (versionsKnown_ && version > maxCachedVersion_) return true;
  std::string raw;
  if (!cache_->get(key, &raw)) return true;
  int64_t cached;
  if (!readCachedVersion(raw, &cached)) return true;
  return cached <= version;
}

bool Client::shouldReplaceWith(const std::string& key, int64_t docVersion, int64_t version) {
  return replacesCached(key, docVersion, version, versionsKnown_, maxCachedVersion_);
}

bool Client::replacesCached(const std::string& key, int64_t docVersion, int64_t version, bool versionsKnown,
                            int64_t maxCachedVersion, bool* newer) const {
  if (newer) *newer = true;
  if (versionsKnown && docVersion > maxCachedVersion) return true;
  std::string raw;
  if (!cache_->get(key, &raw)) return true;
  int64_t cached;
  if (!readCachedVersion(raw, &cached)) return true;
  if (newer) *newer = cached < docVersion;
  // The cache holds this very version of the document (versions are the
  // backend's commits): writing it again would only cost the store its
  // bytes, a whole collection's on a sync of what the cache already has.
  if (cached == docVersion) {
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (readCachedFields(raw, &exists, &fields, &blob, &blobWrite) && exists) return false;
  }
  return cached <= version;
}

bool Client::putRemote(leveldb::WriteBatch& batch, const ResourcePath& path, const wire::Document* doc,
                       int64_t version, std::string* fieldsOut) {
  if (doc) {
    const std::string pathBytes = doc->path().SerializeAsString();
    const std::string time = doc->update_time().SerializeAsString();
    return putRemote(batch, path, RawDocument{pathBytes, doc->fields(), time, doc->version()}, version, fieldsOut);
  }
  // A known absence.
  std::string key = DocumentStore::documentKey(path);
  bool replace = shouldReplace(key, version);
  noteCachedVersion(version);
  if (replace) {
    std::string record;
    wire::Path p;
    encodePath(path, &p);
    encodeCachedDocument(p, {}, version, nullptr, record);
    batch.Put(key, record);
  }
  if (fieldsOut) fieldsOut->clear();
  return replace;
}

bool Client::putRemote(leveldb::WriteBatch& batch, const ResourcePath& path, const RawDocument& doc, int64_t version,
                       std::string* fieldsOut) {
  std::string key = DocumentStore::documentKey(path);
  // The fields come as the peer stored them: checked before the cache takes them.
  bool plain, laidOut = false;
  if (!checkEncodedMap(doc.fields, &plain, &laidOut))
    throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
  bool replace = shouldReplaceWith(key, doc.version, version);
  noteCachedVersion(version);
  if (replace) {
    std::string record;
    encodeCachedDocument(doc.path, decodeRawTimestamp(doc.updateTime), doc.version, &doc.fields, record, laidOut);
    batch.Put(key, record);
  }
  if (fieldsOut) fieldsOut->assign(doc.fields);
  return replace;
}

QuerySnapshot Client::makeQuerySnapshot(std::vector<LocalDoc>&& docs, bool fromCache) {
  QuerySnapshot s;
  auto self = shared_from_this();
  s.documents.reserve(docs.size());
  s.documentChanges.reserve(docs.size());
  for (auto& d : docs) {
    s.metadata.hasPendingWrites = s.metadata.hasPendingWrites || d.pending;
    s.documents.emplace_back(self, std::move(d.path), std::move(d.fields), SnapshotMetadata{fromCache, d.pending});
  }
  s.metadata.fromCache = fromCache;
  for (size_t i = 0; i < s.documents.size(); ++i)
    s.documentChanges.push_back({DocumentChange::Type::Added, s.documents[i], -1, int(i)});
  return s;
}

// ---- listeners ----

void Client::deliver(Listener& l, Task call, Outbox& out) {
  // Outboxes are flushed after mu_ is let go, so two threads may post their
  // tasks out of order: each task calls the oldest snapshot not yet called,
  // and each snapshot's changes follow from the one before.
  {
    MutexLock lock(l.mailbox->mu);
    l.mailbox->calls.push_back(std::move(call));
  }
  out.emplace_back(l.executor, [mailbox = l.mailbox] {
    Task next;
    {
      MutexLock lock(mailbox->mu);
      next = std::move(mailbox->calls.front());
      mailbox->calls.pop_front();
    }
    next();
  });
}

void Client::recomputeListener(Listener& l, Outbox& out) {
  bool fromCache = !(l.synced && connected_);
  auto self = shared_from_this();
  if (l.isDocument) {
    bool pending = false;
    auto doc = localDocument(l.docPath, &pending);
    std::vector<LocalDoc> now;
    if (doc) now.push_back(std::move(*doc));
    SnapshotMetadata meta{fromCache, pending};
    if (l.sentAny && meta == l.lastMeta && sameDocs(now, l.last)) return;
    l.sentAny = true;
    l.lastMeta = meta;
    std::shared_ptr<const DocumentData> data;
    if (!now.empty()) data = now[0].fields;
    l.last = ResultList(std::move(now));
    DocumentSnapshot snap(self, l.docPath, std::move(data), meta);
    auto cb = l.documentCallback;
    auto active = l.active;
    deliver(l, [cb, active, snap] {
      if (*active) cb(snap, Status());
    }, out);
    return;
  }
  std::vector<LocalDoc> now = localQuery(*l.query);
  SnapshotMetadata meta{fromCache, false};
  for (auto& d : now) meta.hasPendingWrites = meta.hasPendingWrites || d.pending;
  if (l.sentAny && meta == l.lastMeta && sameDocs(now, l.last)) return;
  QuerySnapshot snap;
  snap.metadata = meta;
  std::unordered_map<std::string, std::pair<int, const LocalDoc*>> oldIndex;
  {
    int i = 0;
    l.last.forEach([&](const LocalDoc& d) { oldIndex.emplace(d.path.canonical(), std::pair{i++, &d}); });
  }
  std::set<std::string> present;
  for (auto& d : now) present.insert(d.path.canonical());
  {
    int i = 0;
    l.last.forEach([&](const LocalDoc& d) {
      if (!present.count(d.path.canonical()))
        snap.documentChanges.push_back({DocumentChange::Type::Removed, snapshotOf(self, d, fromCache), i, -1});
      ++i;
    });
  }
  for (size_t i = 0; i < now.size(); ++i) {
    auto it = oldIndex.find(now[i].path.canonical());
    if (it == oldIndex.end()) {
      snap.documentChanges.push_back({DocumentChange::Type::Added, snapshotOf(self, now[i], fromCache), -1, int(i)});
    } else {
      const LocalDoc& old = *it->second.second;
      if (!old.fields->sameAs(*now[i].fields) || old.pending != now[i].pending)
        snap.documentChanges.push_back(
            {DocumentChange::Type::Modified, snapshotOf(self, now[i], fromCache), it->second.first, int(i)});
    }
  }
  l.sentAny = true;
  l.lastMeta = meta;
  l.pendingDocs = 0;
  for (auto& d : now) l.pendingDocs += d.pending;
  l.last = ResultList(std::move(now));
  l.byId.clear();
  l.byIdBuilt = false;
  snap.documents = QueryDocuments(std::make_shared<ResultDocuments>(self, l.last, fromCache));
  auto cb = l.queryCallback;
  auto active = l.active;
  deliver(l, [cb, active, snap = std::move(snap)] {
    if (*active) cb(snap, Status());
  }, out);
}

void Client::applyChanges(Listener& l, const std::vector<const ResourcePath*>& paths, Outbox& out) {
  const QueryPlan& plan = *l.query;
  // A limit lets documents outside the last result in when one leaves it.
  if (!l.sentAny || plan.limit > 0) return recomputeListener(l, out);
  bool fromCache = !(l.synced && connected_);
  auto self = shared_from_this();
  bool byIdOnly = l.orders.size() == 1 && l.orders[0].field.isDocumentId();
  if (!byIdOnly && !l.byIdBuilt) {
    l.byId.reserve(l.last.size());
    l.last.forEach([&](const LocalDoc& d) { l.byId.emplace(d.path.lastSegment(), d.fields); });
    l.byIdBuilt = true;
  }
  // Where a document goes in the result by its order.
  auto placeOf = [&](const ResourcePath& path, const DocumentData& data) {
    return l.last.partitionPoint([&](const LocalDoc& d) {
      return QueryPlan::compare(l.orders, d.path, *d.fields, path, data) < 0;
    });
  };
  // Where a document of the result is in it, found by its order.
  auto locate = [&](const ResourcePath& path, const DocumentData& data) -> std::optional<size_t> {
    size_t at = placeOf(path, data);
    if (at == l.last.size() || !(l.last[at].path == path)) return std::nullopt;
    return at;
  };
  std::vector<size_t> removed;  // positions in the last result
  struct Entered {
    LocalDoc doc;
    std::optional<size_t> was;
  };
  std::vector<Entered> entered;
  std::set<std::string_view> done;
  for (const ResourcePath* p : paths) {
    if (!done.insert(p->lastSegment()).second) continue;
    std::optional<size_t> was;
    if (byIdOnly) {
      if (!l.last.empty()) was = locate(*p, *l.last.front().fields);
    } else {
      auto it = l.byId.find(p->lastSegment());
      if (it != l.byId.end()) was = locate(*p, *it->second);
    }
    bool pending = false;
    std::optional<LocalDoc> now = localDocument(*p, &pending);
    if (now && !(plan.matches(Document{now->path, now->fields, {}, 0}) &&
                 plan.withinCursors(l.orders, now->path, *now->fields)))
      now.reset();
    if (was) {
      const LocalDoc& old = l.last[*was];
      if (now && old.pending == now->pending && old.fields->sameAs(*now->fields)) continue;
      removed.push_back(*was);
    }
    if (now) entered.push_back(Entered{std::move(*now), was});
  }
  SnapshotMetadata meta{fromCache, false};
  size_t pendingDocs = l.pendingDocs;
  for (size_t i : removed) pendingDocs -= l.last[i].pending;
  for (auto& e : entered) pendingDocs += e.doc.pending;
  meta.hasPendingWrites = pendingDocs > 0;
  if (removed.empty() && entered.empty() && meta == l.lastMeta) return;

  QuerySnapshot snap;
  snap.metadata = meta;
  std::sort(removed.begin(), removed.end());
  std::set<size_t> stayed;
  for (auto& en : entered)
    if (en.was) stayed.insert(*en.was);
  for (size_t i : removed)
    if (!stayed.count(i))
      snap.documentChanges.push_back({DocumentChange::Type::Removed, snapshotOf(self, l.last[i], fromCache), int(i), -1});
  std::sort(entered.begin(), entered.end(), [&](const Entered& a, const Entered& b) {
    return QueryPlan::compare(l.orders, a.doc.path, *a.doc.fields, b.doc.path, *b.doc.fields) < 0;
  });
  if (!byIdOnly) {
    for (size_t i : removed) l.byId.erase(l.last[i].path.lastSegment());
    for (auto& e : entered) l.byId.insert_or_assign(e.doc.path.lastSegment(), e.doc.fields);
  }
  // The new result: what left or changed taken out, then what entered put
  // in at its place, in order, so each one's place is its place in the end.
  for (auto i = removed.rbegin(); i != removed.rend(); ++i) l.last.erase(*i);
  for (auto& en : entered) {
    size_t at = placeOf(en.doc.path, *en.doc.fields);
    if (en.was)
      snap.documentChanges.push_back(
          {DocumentChange::Type::Modified, snapshotOf(self, en.doc, fromCache), int(*en.was), int(at)});
    else
      snap.documentChanges.push_back({DocumentChange::Type::Added, snapshotOf(self, en.doc, fromCache), -1, int(at)});
    l.last.insert(at, std::move(en.doc));
  }
  snap.documents = QueryDocuments(std::make_shared<ResultDocuments>(self, l.last, fromCache));
  l.pendingDocs = pendingDocs;
  l.lastMeta = meta;
  auto cb = l.queryCallback;
  auto active = l.active;
  deliver(l, [cb, active, snap = std::move(snap)] {
    if (*active) cb(snap, Status());
  }, out);
}

void Client::recompute(const std::vector<ResourcePath>& paths, Outbox& out) {
  std::vector<const ResourcePath*> touched;
  for (auto& [id, l] : listeners_) {
    if (l.isDocument) {
      if (std::find(paths.begin(), paths.end(), l.docPath) != paths.end()) recomputeListener(l, out);
      continue;
    }
    touched.clear();
    for (auto& p : paths)
      if (p.isChildOf(l.query->collection)) touched.push_back(&p);
    if (!touched.empty()) applyChanges(l, touched, out);
  }
}

void Client::recompute(const std::vector<Write>& writes, Outbox& out) {
  std::vector<const ResourcePath*> touched;
  for (auto& [id, l] : listeners_) {
    if (l.isDocument) {
      if (std::any_of(writes.begin(), writes.end(), [&l = l](const Write& w) { return w.path == l.docPath; }))
        recomputeListener(l, out);
      continue;
    }
    touched.clear();
    for (auto& w : writes)
      if (w.path.isChildOf(l.query->collection)) touched.push_back(&w.path);
    if (!touched.empty()) applyChanges(l, touched, out);
  }
}

void Client::recomputeCollection(const ResourcePath& collection, Outbox& out) {
  for (auto& [id, l] : listeners_)
    if (!l.isDocument && l.query->collection == collection) recomputeListener(l, out);
}

void Client::recomputeAll(Outbox& out) {
  for (auto& [id, l] : listeners_) recomputeListener(l, out);
}

uint64_t Client::listenDocument(const ResourcePath& path, DocumentCallback callback, Executor executor) {
  Listener l;
  l.isDocument = true;
  l.docPath = path;
  l.documentCallback = std::move(callback);
  l.executor = resolve(std::move(executor));
  return addListener(std::move(l));
}

void refuseCommitVersionFilters(const QueryPlan& query) {
  for (auto& f : query.filters)
    if (isCommitVersionField(f.field))
      throw DocdbError(ErrorCode::InvalidArgument, "queries do not filter on the commit version");
}

uint64_t Client::listenQuery(std::shared_ptr<const QueryPlan> query, QueryCallback callback, Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  Listener l;
  l.orders = query->effectiveOrders();
  l.query = std::move(query);
  l.queryCallback = std::move(callback);
  l.executor = resolve(std::move(executor));
  return addListener(std::move(l));
}

uint64_t Client::listenArrivals(const ResourcePath& collection, ArrivalCallback callback, Executor executor) {
  if (!collection.isCollection()) throw DocdbError(ErrorCode::InvalidArgument, "not a collection path");
  Arrivals a;
  a.collection = collection;
  a.callback = std::move(callback);
  a.executor = resolve(std::move(executor));
  return addListener(std::move(a));
}

uint64_t Client::addListener(std::variant<Listener, Arrivals> added) {
  Outbox out;
  uint64_t id;
  {
    MutexLock lock(mu_);
    if (closed_) throw DocdbError(closedStatus());
    id = nextListenerId_++;
    if (auto* arrivals = std::get_if<Arrivals>(&added)) {
      Arrivals& a = arrivals_[id] = std::move(*arrivals);
      a.active = std::make_shared<std::atomic<bool>>(true);
      if (connected_) {
        // What commits come next, the stream brings.
        a.after = streamVersion_;
        a.caughtUp = true;
      } else {
        // The backend was at least at the newest version cached when the call
        // came: commits after that are read once the backend answers.
        a.after = std::max(streamVersion_, newestCachedVersion(a.collection));
      }
      return id;
    }
    Listener& l = listeners_[id] = std::move(std::get<Listener>(added));
    l.id = id;
    l.active = std::make_shared<std::atomic<bool>>(true);
    recomputeListener(l, out);
    if (connected_) {
      auto self = shared_from_this();
      remote_->post([self, id] { self->syncListener(id); });
    }
  }
  flush(out);
  return id;
}

int64_t Client::newestCachedVersion(const ResourcePath& collection) {
  std::vector<int64_t> newest(DocumentStore::scanThreads(), 0);
  try {
    cache_->scanInParts(DocumentStore::collectionPrefix(collection), newest.size(),
                        [&](size_t at, std::string_view, std::string_view v) {
                          int64_t version;
                          if (readCachedVersion(v, &version)) newest[at] = std::max(newest[at], version);
                        });
  } catch (const DocdbError& e) {
    std::cerr << "docdb: " << e.what() << "\n";  // the catch-up then reads more than it must
  }
  return *std::max_element(newest.begin(), newest.end());
}

Client::ArrivalWatch Client::arrivalWatch(const ResourcePath& collection) {
  ArrivalWatch watch;
  watch.collection = collection;
  for (auto& [id, a] : arrivals_)
    if (a.collection == collection) {
      watch.listeners.emplace_back(id, a.after);
      watch.after = std::min(watch.after, a.after);
    }
  if (!watch.listeners.empty())
    for (const auto& batch : pending_)
      if (!batch.held) watch.pending.push_back(batch.writes);
  return watch;
}

bool Client::othersChange(const ArrivalWatch& watch, const ResourcePath& path, const std::string& key,
                          const std::string_view* fields) {
  // A read may return this client's own writes before their answers come: a
  // document just as its pending writes make it of the cached version is
  // its own (what another client changed beside them comes with it).
  std::optional<Map> made;
  bool pending = false;
  for (const auto& writes : watch.pending)
    for (const auto& write : *writes)
      if (write.path == path) {
        if (!pending) made = cachedMap(key);
        pending = true;
        made = applyWrite(made, write, std::nullopt);
      }
  if (!pending) return true;
  if (!fields) return made.has_value();
  Map server;
  return !made || !decodeFields(*fields, server) || !(server == *made);
}

void Client::tellArrived(const ArrivalWatch& watch, const std::vector<Arrived>& arrived, Outbox& out) {
  if (arrived.empty()) return;
  for (const auto& [id, after] : watch.listeners) {
    auto it = arrivals_.find(id);
    if (it == arrivals_.end()) continue;
    std::vector<std::string> ids;
    for (const auto& a : arrived)
      if (a.version > after) ids.push_back(a.id);
    if (!ids.empty()) deliverArrivals(it->second, std::move(ids), out);
  }
}

void Client::deliverArrivals(Arrivals& a, std::vector<std::string> ids, Outbox& out) {
  {
    MutexLock lock(a.mailbox->mu);
    a.mailbox->calls.push_back([callback = a.callback, active = a.active, ids = std::move(ids)] {
      if (*active) callback(ids);
    });
  }
  out.emplace_back(a.executor, [mailbox = a.mailbox] {
    Task next;
    {
      MutexLock lock(mailbox->mu);
      next = std::move(mailbox->calls.front());
      mailbox->calls.pop_front();
    }
    next();
  });
}

void Client::removeListener(uint64_t id) {
  MutexLock lock(mu_);
  if (auto a = arrivals_.find(id); a != arrivals_.end()) {
    *a->second.active = false;
    arrivals_.erase(a);
    return;
  }
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  *it->second.active = false;
  listeners_.erase(it);
}

}  // namespace platform::docdb::internal
