// Creating, opening and closing the client, its settings, accounts and held
// batches, and the kept records cached documents point into.

#include "platform/docdb/internal/ClientShared.h"

namespace platform::docdb::internal {

std::shared_ptr<Client> Client::create(const std::filesystem::path& cacheFolder,
                                       std::shared_ptr<EmbeddedBackend> backend,
                                       std::shared_ptr<RemoteBackend> remote) {
  std::shared_ptr<Client> c(new Client(cacheFolder, std::move(backend), std::move(remote)));
  c->start();
  return c;
}

Client::Client(const std::filesystem::path& cacheFolder, std::shared_ptr<EmbeddedBackend> backend,
               std::shared_ptr<RemoteBackend> remote)
    : folder_(cacheFolder), backend_(std::move(backend)), remoteBackend_(std::move(remote)), rpc_(std::make_unique<Rpc>()) {
  if (!backend_ && !remoteBackend_) throw DocdbError(ErrorCode::InvalidArgument, "a database needs a backend");
  cache_ = DocumentStore::open(cacheFolder, "cache");
  leveldb::WriteBatch opening;
  // Batches sent again after a restart go under the id they were first sent
  // with, so the backend knows them and applies none twice.
  if (!cache_->get(kClientKey, &clientId_)) {
    clientId_ = randomId();
    opening.Put(kClientKey, clientId_);
  }
  // The ids beside the store too: each one the store holds (the one just
  // made among them) that the file lacks, also where a repair left it empty;
  // a damaged file is made anew from the store, which opened whole.
  {
    const NotedIds noted = idsNotedBeside(cacheFolder);
    std::vector<std::pair<std::string, std::string>> ids;
    cache_->scan(kClientKey, [&](std::string_view key, std::string_view v) { ids.emplace_back(key, v); });
    if (std::none_of(ids.begin(), ids.end(), [](const auto& id) { return id.first == kClientKey; }))
      ids.emplace_back(kClientKey, clientId_);
    if (!noted.damage.empty()) {
      std::cerr << "docdb: " << noted.damage << ": made anew from the cache\n";
      rewriteIdsBeside(cacheFolder, ids);
    } else {
      std::erase_if(ids, [&](const auto& id) {
        const auto at = noted.ids.find(id.first);
        return at != noted.ids.end() && at->second == id.second;
      });
      noteIdsBeside(cacheFolder, ids);
    }
  }
  noAccountId_ = clientId_;
  if (!cache_->get(kLegacyClientKey, &legacyClientId_)) legacyClientId_ = clientId_;
  cache_->get(kLegacyOwnerKey, &legacyOwner_);
  std::string text;
  int64_t highest = cache_->get(kLastBatchKey, &text) ? parseId(text) : 0;
  std::map<int64_t, std::string> sums;
  cache_->scan("c", [&](std::string_view key, std::string_view v) { sums.emplace(idOfKey(key), std::string(v)); });
  // Pending writes of an earlier run are sent again, in order, as stored.
  // Kept records no cached document points at any more are dropped.
  std::set<int64_t> kept;
  cache_->scan("a", [&](std::string_view key, std::string_view) { kept.insert(idOfKey(key)); });
  bool bad = false;
  int64_t damaged = 0;
  // The opening's scans: no other thread sees the client yet.
  cache_->scan("m", [&](std::string_view key, std::string_view v) NO_THREAD_SAFETY_ANALYSIS {
    std::string_view oldClient;
    int64_t id;
    std::vector<RawWrite> raw;
    auto writes = std::make_shared<std::vector<Write>>();
    int64_t keyId = idOfKey(key);
    highest = std::max(highest, keyId);
    if (kept.count(keyId)) {
      if (!parseCommitRecord(v, &oldClient, &id, &raw)) {
        bad = true;
        return;
      }
      if (!pointedAt(id, raw)) {
        opening.Delete(leveldb::Slice(key.data(), key.size()));
        opening.Delete(keptKey(id));
        opening.Delete(sumKey(id));
      }
      return;
    }
    // Records of older caches have no checksum.
    auto sum = sums.find(keyId);
    if (sum != sums.end() && sum->second != sumBytes(crc32c(v))) {
      if (!damaged) damaged = keyId;
      return;
    }
    try {
      if (!parseCommitRecord(v, &oldClient, &id, &raw)) throw DocdbError(ErrorCode::DataLoss, "unreadable");
      for (auto& w : raw) writes->push_back(decodeRawWrite(w));
    } catch (const DocdbError&) {
      bad = true;
      return;
    }
    PendingBatch& batch = pending_.emplace_back();
    batch.id = keyId;
    batch.writes = std::move(writes);
    batch.record = std::make_shared<const std::string>(v);
    batch.clientId = std::string(oldClient);
    // Until an account signs in, only batches made with nobody signed in go out.
    batch.held = batch.clientId != clientId_;
  });
  // Changes asked about and not answered yet, asked again when their account signs in.
  cache_->scan("q", [&](std::string_view key, std::string_view v) NO_THREAD_SAFETY_ANALYSIS {
    const int64_t id = idOfKey(key);
    highest = std::max(highest, id);
    HeldConflict conflict;
    if (!decodeConflict(v, id, conflict)) {
      std::cerr << "docdb: a change asked about could not be read back and was dropped\n";
      opening.Delete(leveldb::Slice(key.data(), key.size()));
      return;
    }
    // Its record, should a crash have left it, is not sent again.
    opening.Delete(batchKey(id));
    opening.Delete(sumKey(id));
    std::erase_if(pending_, [id](const PendingBatch& b) { return b.id == id; });
    conflicts_[id] = std::move(conflict);
  });
  cache_->scan("h", [&](std::string_view key, std::string_view v) NO_THREAD_SAFETY_ANALYSIS {
    const int64_t id = idOfKey(key);
    auto at = std::find_if(pending_.begin(), pending_.end(), [id](const PendingBatch& b) { return b.id == id; });
    if (at == pending_.end()) {
      opening.Delete(leveldb::Slice(key.data(), key.size()));
      return;
    }
    at->basesKnown = decodeBases(v, at->bases);
    if (!at->basesKnown) at->bases.clear();
  });
  // A repair drops what does not read whole, as it says.
  if (damaged)
    throw DamagedStoreError({cacheFolder, "cache", ""}, "pending write " + std::to_string(damaged) +
                                                           " in the cache at " + cacheFolder.string() +
                                                           " is damaged (its checksum does not match); nothing was "
                                                           "sent and the cache was left as it is");
  if (bad)
    throw DamagedStoreError({cacheFolder, "cache", ""}, "unreadable pending write in the cache at " + cacheFolder.string());
  // leveldb drops a log's torn or missing tail without a word; the mark
  // says what was stored.
  std::filesystem::path markPath = cacheFolder / kMarkFile;
  markFd_ = platform::fs::openPrivateFile(markPath, O_RDWR | O_CREAT);
  if (markFd_ < 0) {
    const int error = errno;
    const bool full = error == ENOSPC || error == EDQUOT;
    throw DocdbError(full ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     platform::fs::whyNotOpened(markPath, error));
  }
  char buf[32] = {};
  ssize_t n = ::pread(markFd_, buf, sizeof buf - 1, 0);
  marked_ = n > 0 ? parseId(std::string(buf, size_t(n))) : 0;
  std::string repaired;
  const int64_t repairedThrough = cache_->get(kRepairedThroughKey, &repaired) ? parseId(repaired) : 0;
  if (marked_ > highest && marked_ > repairedThrough) {
    localFailure_ = Status(ErrorCode::DataLoss,
                           "the local cache at " + cacheFolder.string() +
                               " lost pending writes: its log was cut short, and up to " +
                               std::to_string(marked_ - highest) +
                               " batches of writes stored last were never sent and are gone");
    std::cerr << "docdb: " << localFailure_.message() << "\n";
  }
  nextBatchId_ = std::max(highest, marked_) + 1;
  lastAcknowledged_ = highest;
  cache_->write(opening);
  rpc_->channel = remoteBackend_ ? remoteBackend_->channel() : backend_->server().channel();
  rpc_->stub = wire::DocumentService::NewStub(rpc_->channel);
  rpc_->watchChannel = remoteBackend_ ? remoteBackend_->watchChannel() : rpc_->channel;
  rpc_->watchStub = wire::DocumentService::NewStub(rpc_->watchChannel);
  rpc_->generic = std::make_unique<grpc::GenericStub>(rpc_->channel);
  ackBatch_ = std::make_unique<leveldb::WriteBatch>();
  callbacks_ = std::make_unique<SerialQueue>("docdb.callbacks");
  remote_ = std::make_unique<SerialQueue>("docdb.remote");
  acks_ = std::make_unique<SerialQueue>("docdb.acks");
  releases_ = std::make_unique<SerialQueue>("docdb.release");
}

bool Client::pendingWritesReadWhole(DocumentStore& cache) {
  std::set<int64_t> kept;
  cache.scan("a", [&](std::string_view key, std::string_view) { kept.insert(idOfKey(key)); });
  std::map<int64_t, std::string> sums;
  cache.scan("c", [&](std::string_view key, std::string_view v) { sums.emplace(idOfKey(key), std::string(v)); });
  bool whole = true;
  cache.scan("m", [&](std::string_view key, std::string_view v) {
    std::string_view client;
    int64_t batch = 0;
    std::vector<RawWrite> raw;
    const int64_t id = idOfKey(key);
    const auto sum = sums.find(id);
    if (!kept.count(id) && sum != sums.end() && sum->second != sumBytes(crc32c(v))) whole = false;
    try {
      if (!parseCommitRecord(v, &client, &batch, &raw)) whole = false;
      for (size_t i = 0; whole && !kept.count(id) && i < raw.size(); ++i) decodeRawWrite(raw[i]);
    } catch (const DocdbError&) {
      whole = false;
    }
  });
  return whole;
}

size_t Client::keepPendingWrites(DocumentStore& cache, const std::filesystem::path& folder,
                                 const std::filesystem::path& idsFrom, DocumentStore* into,
                                 const std::filesystem::path& intoFolder, std::vector<std::string>& lost,
                                 size_t& ownRecords) {
  ownRecords = 0;
  std::set<int64_t> kept;
  cache.scan("a", [&](std::string_view key, std::string_view) { kept.insert(idOfKey(key)); });
  std::map<int64_t, std::string> sums;
  cache.scan("c", [&](std::string_view key, std::string_view v) { sums.emplace(idOfKey(key), std::string(v)); });
  leveldb::WriteBatch out, dropped;
  size_t whole = 0;
  // The ids the cache knows its batches by: nobody's, each account's, and
  // one of before ids per account. A batch under an id the damage took away
  // would be held for good, neither sent nor seen.
  std::set<std::string> known;
  // Those the damage took from the store come back from beside it.
  leveldb::WriteBatch restored;
  const NotedIds noted = idsNotedBeside(idsFrom);
  for (const auto& [key, id] : noted.ids) {
    std::string there;
    if (key.rfind(kClientKey, 0) != 0 || cache.get(key, &there)) continue;
    restored.Put(key, id);
    if (key == kLegacyOwnerKey) continue;
    known.emplace(id);
  }
  cache.scan(kClientKey, [&](std::string_view key, std::string_view v) {
    if (key == kLegacyOwnerKey) return;
    known.emplace(v);
  });
  std::map<std::string, size_t> unknown;  // senders no id record names, with their batches
  cache.scan("m", [&](std::string_view key, std::string_view v) {
    const int64_t id = idOfKey(key);
    if (kept.count(id)) return;
    auto sum = sums.find(id);
    bool readable = sum == sums.end() || sum->second == sumBytes(crc32c(v));
    std::string_view client;
    int64_t batch = 0;
    std::vector<RawWrite> raw;
    try {
      readable = readable && parseCommitRecord(v, &client, &batch, &raw);
      for (size_t i = 0; readable && i < raw.size(); ++i) decodeRawWrite(raw[i]);
    } catch (const DocdbError&) {
      readable = false;
    }
    if (!readable) {
      lost.push_back("pending write " + std::to_string(id) + " (its record is damaged)");
      dropped.Delete(leveldb::Slice(key.data(), key.size()));
      dropped.Delete(sumKey(id));
      return;
    }
    ++whole;
    if (!known.count(std::string(client))) ++unknown[std::string(client)];
    out.Put(leveldb::Slice(key.data(), key.size()), leveldb::Slice(v.data(), v.size()));
    if (sum != sums.end()) out.Put(sumKey(id), sum->second);
  });
  // Held for good, not among the changes kept to be sent: whose they are
  // cannot be told, and given to whoever signs in first they could go out
  // under another account's name.
  if (!unknown.empty()) {
    size_t held = 0;
    for (const auto& [client, batches] : unknown) held += batches;
    whole -= held;
    lost.push_back(std::to_string(held) + (held == 1 ? " change" : " changes") + " not yet sent, of " +
                   std::to_string(unknown.size()) +
                   (unknown.size() == 1 ? " sender" : " senders") +
                   " whose records could not be saved: they cannot be sent, and stay held (the copy kept beside "
                   "the store has them)");
  }
  if (!noted.damage.empty())
    lost.push_back("the list of who made the changes not yet sent: " + noted.damage);
  else if (!unknown.empty() && noted.ids.empty())
    lost.push_back(std::string("the list of who made the changes not yet sent: ") + kIdsFile +
                   (noted.there ? " is empty" : " is missing"));
  // What the mark says was stored and is gone now, the repair's outcome tells.
  {
    char buf[32] = {};
    const int fd = platform::fs::openPrivateFile(folder / kMarkFile, O_RDONLY);
    const ssize_t n = fd >= 0 ? ::pread(fd, buf, sizeof buf - 1, 0) : -1;
    if (fd >= 0) ::close(fd);
    std::string earlier;
    if (n > 0) {
      (into ? out : dropped).Put(kRepairedThroughKey, std::to_string(parseId(std::string(buf, size_t(n)))));
      if (!cache.get(kRepairedThroughKey, &earlier)) ++ownRecords;  // else it stands for an earlier repair's
    }
  }
  // The list beside the repaired store made anew from what it holds now.
  auto rewriteIds = [](DocumentStore& store, const std::filesystem::path& at) {
    std::vector<std::pair<std::string, std::string>> ids;
    store.scan(kClientKey, [&](std::string_view key, std::string_view v) { ids.emplace_back(key, v); });
    rewriteIdsBeside(at, ids);
  };
  if (!into) {
    dropped.Append(restored);
    cache.write(dropped, true);
    rewriteIds(cache, folder);
    return whole;
  }
  out.Append(restored);
  std::string value;
  cache.scan(kClientKey, [&](std::string_view key, std::string_view v) {
    out.Put(leveldb::Slice(key.data(), key.size()), leveldb::Slice(v.data(), v.size()));
  });
  if (cache.get(kLastBatchKey, &value)) out.Put(kLastBatchKey, value);
  into->write(out, true);
  // Which writes were stored, so that one lost since is still told of.
  std::error_code ec;
  std::filesystem::copy_file(folder / kMarkFile, intoFolder / kMarkFile,
                             std::filesystem::copy_options::overwrite_existing, ec);
  rewriteIds(*into, intoFolder);
  return whole;
}

void Client::markStored(int64_t id) {
  MutexLock lock(markMu_);
  if (id <= marked_) return;
  marked_ = id;
  // Fixed width, so a shorter number leaves no digits of a longer one.
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, "%020lld\n", static_cast<long long>(id));
  if (markFd_ >= 0 && ::pwrite(markFd_, buf, size_t(n), 0) != n)
    std::cerr << "docdb: cannot note the stored batch in " << (folder_ / kMarkFile).string() << "\n";
}

Client::~Client() {
  close();
  if (markFd_ >= 0) ::close(markFd_);
}

void Client::start() {
  writer_ = std::thread([this] { writerLoop(); });
  watcher_ = std::thread([this] { watchLoop(); });
}


void Client::close() {
  {
    MutexLock lock(mu_);
    if (closed_ || stopping_) return;
    stopping_ = true;
    // Commits storing their records finish first.
    while (storing_ != 0) cv_.wait(mu_);
  }
  cv_.notifyAll();
  {
    MutexLock lock(ctxMu_);
    for (void* ctx : commitCtxs_) static_cast<grpc::ClientContext*>(ctx)->TryCancel();
    if (watchCtx_) static_cast<grpc::ClientContext*>(watchCtx_)->TryCancel();
    // No close waits on a server that does not answer a read.
    readsCancelled_ = true;
    for (void* ctx : readCtxs_) static_cast<grpc::ClientContext*>(ctx)->TryCancel();
  }
  if (writer_.joinable()) writer_.join();
  // Acknowledgements already received are applied, so they are not sent again.
  acks_->stop();
  releases_->stop();
  Outbox out;
  {
    MutexLock lock(mu_);
    closed_ = true;
    closedSeen_ = true;
    for (auto& [id, cb] : completions_) {
      auto c = cb.completion;
      out.emplace_back(cb.executor, [c] { c(closedStatus()); });
    }
    for (auto& [id, cb] : waiters_) {
      auto c = cb.completion;
      out.emplace_back(cb.executor, [c] { c(closedStatus()); });
    }
    completions_.clear();
    waiters_.clear();
    for (auto& [id, l] : listeners_) *l.active = false;
    listeners_.clear();
  }
  cv_.notifyAll();
  if (watcher_.joinable()) watcher_.join();
  remote_->stop();
  // No read's thread calls into the client (or what a program's exit takes down) after this.
  endPagedReads();
  flush(out);
  callbacks_->stop();
  MutexLock lock(mu_);
  cache_.reset();
  rpc_->stub.reset();
  rpc_->watchStub.reset();
  rpc_->channel.reset();
  rpc_->watchChannel.reset();
  backend_.reset();
  remoteBackend_.reset();
}

Executor Client::resolve(Executor e) {
  if (e) return e;
  SerialQueue* q = callbacks_.get();
  return [q](Task t) { q->post(std::move(t)); };
}

void Client::flush(Outbox& out) {
  for (auto& [exec, task] : out) {
    if (exec)
      exec(std::move(task));
    else
      callbacks_->post(std::move(task));
  }
  out.clear();
}

bool Client::pointedAt(int64_t id, const std::vector<RawWrite>& writes) {
  std::vector<std::string_view> segments;
  std::string entry;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (!storesFieldsWhole(writes[i].kind)) continue;
    try {
      splitRawPath(writes[i].path, &segments);
    } catch (const DocdbError&) {
      continue;
    }
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (cache_->get(DocumentStore::documentKey(segments), &entry) &&
        readCachedFields(entry, &exists, &fields, &blob, &blobWrite) && blob == id && blobWrite == int64_t(i))
      return true;
  }
  return false;
}

std::shared_ptr<const Client::Kept> Client::keptRecord(DocumentStore& store, int64_t id, bool remember) {
  {
    MutexLock lock(keptMu_);
    auto it = kept_.find(id);
    if (it != kept_.end()) return it->second;
  }
  // A record keeps its checksum: checked here in one pass by the processor's
  // instruction, it replaces leveldb's block checksums, which cost several
  // times as much on records of megabytes. Records kept by older caches
  // have none.
  std::string sum;
  bool summed = store.get(sumKey(id), &sum);
  // Read through the store's read, which gives the file's pages back once copied.
  std::string bytes;
  if (!store.read(batchKey(id), [&](std::string_view v) { bytes.assign(v); }, !summed)) return nullptr;
  if (summed && sum != sumBytes(crc32c(bytes))) return nullptr;
  std::string marker;
  const bool laidOut = summed && store.get(keptKey(id), &marker) && marker == sum;
  auto record = std::make_shared<const std::string>(std::move(bytes));
  std::string_view client;
  int64_t batchId;
  std::vector<RawWrite> raw;
  if (!parseCommitRecord(*record, &client, &batchId, &raw)) return nullptr;
  return keep(id, std::move(record), raw, laidOut, remember);
}

std::shared_ptr<const Client::Kept> Client::keptRecordInPlace(const std::shared_ptr<const DocumentStore>& store,
                                                              int64_t id, bool giveBack) {
  {
    MutexLock lock(keptMu_);
    auto it = kept_.find(id);
    if (it != kept_.end()) return it->second;
  }
  std::string sum;
  const bool summed = store->get(sumKey(id), &sum);
  std::shared_ptr<const void> holder;
  std::string_view bytes;
  DocumentStore::CheckedBlock block;
  if (!DocumentStore::pin(store, batchKey(id), &holder, &bytes, !summed, &block)) return nullptr;
  if (summed && !hasSum(bytes, sum, block)) return nullptr;
  std::string marker;
  const bool laidOut = summed && store->get(keptKey(id), &marker) && marker == sum;
  std::string_view client;
  int64_t batchId;
  std::vector<RawWrite> raw;
  if (!parseCommitRecord(bytes, &client, &batchId, &raw)) return nullptr;
  // The check and the parse read every page of it; its documents are read
  // one by one from here on, each faulting in only its own pages again.
  if (giveBack) store->giveBackResidentPages(bytes);
  return keep(id, std::move(holder), bytes.size(), raw, laidOut, false);
}

bool Client::visitKeptFields(DocumentStore& store, int64_t id,
                             const std::function<void(const std::vector<std::string_view>&)>& visit) {
  std::shared_ptr<const Kept> remembered;
  {
    MutexLock lock(keptMu_);
    auto it = kept_.find(id);
    if (it != kept_.end()) remembered = it->second;
  }
  if (remembered) {
    visit(remembered->fields);
    return true;
  }
  std::string sum;
  const bool summed = store.get(sumKey(id), &sum);
  bool readable = false;
  store.read(
      batchKey(id),
      [&](std::string_view bytes) {
        if (summed && sum != sumBytes(crc32c(bytes))) return;
        std::string_view client;
        int64_t batchId;
        std::vector<RawWrite> raw;
        if (!parseCommitRecord(bytes, &client, &batchId, &raw)) return;
        std::vector<std::string_view> fields;
        fields.reserve(raw.size());
        for (auto& w : raw) fields.push_back(w.fields);
        readable = true;
        visit(fields);
      },
      !summed);
  return readable;
}

std::shared_ptr<const Client::Kept> Client::keep(int64_t id, std::shared_ptr<const std::string> record,
                                                 const std::vector<RawWrite>& writes, bool laidOut, bool remember,
                                                 std::vector<std::shared_ptr<const Kept>>* dropped) {
  const size_t size = record->size();
  return keep(id, std::shared_ptr<const void>(std::move(record)), size, writes, laidOut, remember, dropped);
}

std::shared_ptr<const Client::Kept> Client::keep(int64_t id, std::shared_ptr<const void> holder, size_t size,
                                                 const std::vector<RawWrite>& writes, bool laidOut, bool remember,
                                                 std::vector<std::shared_ptr<const Kept>>* dropped) {
  auto k = std::make_shared<Kept>();
  k->id = id;
  k->laidOut = laidOut;
  k->record = std::move(holder);
  k->size = size;
  k->fields.reserve(writes.size());
  for (auto& w : writes) k->fields.push_back(w.fields);
  if (!remember) return k;
  // A record let go of may be its last holder: freed after the lock.
  std::vector<std::shared_ptr<const Kept>> old;
  auto& out = dropped ? *dropped : old;
  MutexLock lock(keptMu_);
  if (kept_.emplace(id, k).second) {
    keptOrder_.push_back(id);
    keptBytes_ += k->size;
    while (keptBytes_ > kKeptBytes && keptOrder_.size() > 1) {
      auto front = kept_.find(keptOrder_.front());
      keptBytes_ -= front->second->size;
      out.push_back(std::move(front->second));
      kept_.erase(front);
      keptOrder_.pop_front();
    }
  }
  return k;
}

bool Client::cachedFields(std::string_view entry, bool* exists, std::string_view* fields,
                          std::shared_ptr<const Kept>* pin, std::string* unpacked) {
  int64_t blob, blobWrite;
  if (!readCachedFields(entry, exists, fields, &blob, &blobWrite, nullptr, unpacked)) return false;
  return !*exists || blob == 0 || keptFields(blob, blobWrite, fields, pin);
}

std::optional<Map> Client::cachedMap(const std::string& key) {
  std::string raw;
  if (!cache_->get(key, &raw)) return std::nullopt;
  bool exists;
  std::string_view fields;
  std::shared_ptr<const Kept> pin;
  std::string unpacked;
  Map out;
  if (!cachedFields(raw, &exists, &fields, &pin, &unpacked) || !exists || !decodeFields(fields, out))
    return std::nullopt;
  return out;
}

bool Client::keptFields(int64_t blob, int64_t blobWrite, std::string_view* fields, std::shared_ptr<const Kept>* pin) {
  if (!*pin || (*pin)->id != blob) *pin = keptRecord(blob);
  if (!*pin || blobWrite < 0 || size_t(blobWrite) >= (*pin)->fields.size()) return false;
  *fields = (*pin)->fields[size_t(blobWrite)];
  return true;
}

Settings Client::settings() {
  MutexLock lock(mu_);
  return settings_;
}

void Client::setSettings(const Settings& s) {
  MutexLock lock(mu_);
  if (started_)
    throw DocdbError(ErrorCode::FailedPrecondition, "settings can only be changed before the database is first used");
  settings_ = s;
}

void Client::markStarted() {
  MutexLock lock(mu_);
  started_ = true;
}

void Client::setRejectionHandler(std::function<void(const Status&)> handler) {
  MutexLock lock(mu_);
  rejectionHandler_ = std::move(handler);
}

size_t Client::pendingWriteCount() {
  MutexLock lock(mu_);
  return size_t(std::count_if(pending_.begin(), pending_.end(), [](const PendingBatch& b) { return !b.held; }));
}

size_t Client::heldWriteCount() {
  MutexLock lock(mu_);
  return size_t(std::count_if(pending_.begin(), pending_.end(), [](const PendingBatch& b) { return b.held; }));
}

std::string Client::account() {
  MutexLock lock(accountMu_);
  return accountSeen_;
}

int64_t Client::cachedVersionAt(const std::string& key) {
  std::string raw;
  if (!cache_->get(key, &raw)) return -1;
  int64_t version;
  return readCachedVersion(raw, &version) ? version : -1;
}

bool Client::changedSinceHeld(const PendingBatch& batch) {
  MutexLock c(cacheMu_);
  for (const auto& base : batch.bases) {
    const int64_t now = cachedVersionAt(base.key);
    // Newer than when it was held; a document not cached then counts as changed once it is.
    if (now > base.version && now > 0) return true;
  }
  return false;
}

namespace {

// The value at a field's path in a document, if it is there.
const Value* valueAt(const std::optional<Map>& doc, const std::vector<std::string>& path) {
  if (!doc) return nullptr;
  const Map* map = &*doc;
  for (size_t i = 0; i < path.size(); ++i) {
    auto it = map->find(path[i]);
    if (it == map->end()) return nullptr;
    if (i + 1 == path.size()) return &it->second;
    if (it->second.type() != Value::Type::Map) return nullptr;
    map = &it->second.mapValue();
  }
  return nullptr;
}

bool sameAt(const Value* a, const Value* b) { return (!a && !b) || (a && b && *a == *b); }

// Who changed a value shown and when, beside its text, wherever theirs says
// so: also when theirs is as it was before (the same writer again) or mine
// did not set them. True when any was added.
bool addStampsBeside(HeldWriteConflict& conflict, const std::string& document, const std::optional<Map>& mine,
                     const std::optional<Map>& theirs) {
  std::vector<std::vector<std::string>> beside;
  for (const auto& f : conflict.fields) {
    if (f.document != document) continue;
    std::vector<std::string> names;
    for (size_t from = 0;;) {
      const size_t dot = f.field.find('.', from);
      names.push_back(f.field.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    if (names.size() < 2 || names.back() != "phrase") continue;
    for (const char* stamp : {"modifiedBy", "modifiedDate"}) {
      names.back() = stamp;
      beside.push_back(names);
    }
  }
  bool added = false;
  for (const auto& names : beside) {
    std::string dotted;
    for (const auto& part : names) dotted += (dotted.empty() ? "" : ".") + part;
    const bool asked = std::any_of(conflict.fields.begin(), conflict.fields.end(),
                                   [&](const auto& f) { return f.document == document && f.field == dotted; });
    const Value* m = valueAt(mine, names);
    const Value* t = valueAt(theirs, names);
    if (asked || !t) continue;
    conflict.fields.push_back(
        {document, dotted, m ? std::optional<Value>(*m) : std::nullopt, t ? std::optional<Value>(*t) : std::nullopt});
    added = true;
  }
  return added;
}

}  // namespace

HeldWriteConflict Client::describeConflict(const PendingBatch& batch) {
  HeldWriteConflict conflict;
  for (const auto& base : batch.bases) {
    std::optional<Map> theirs;
    {
      MutexLock c(cacheMu_);
      theirs = cachedMap(base.key);
    }
    std::optional<Map> mine = theirs;
    std::string document;
    for (const auto& w : *batch.writes)
      if (DocumentStore::documentKey(w.path) == base.key) {
        mine = applyWrite(mine, w, std::nullopt);
        document = w.path.canonical();
      }
    // The leaves where the batch would change what is there now, walked
    // without recursion; of those, the ones changed since the batch was held.
    struct Step {
      std::vector<std::string> path;
      const Map* a;
      const Map* b;
    };
    static const Map kEmpty;
    std::vector<Step> walk{{{}, mine ? &*mine : &kEmpty, theirs ? &*theirs : &kEmpty}};
    while (!walk.empty()) {
      Step at = std::move(walk.back());
      walk.pop_back();
      std::vector<std::string> names;
      for (const auto& [name, v] : *at.a) names.push_back(name);
      for (const auto& [name, v] : *at.b)
        if (!at.a->count(name)) names.push_back(name);
      for (const auto& name : names) {
        auto x = at.a->find(name);
        auto y = at.b->find(name);
        std::vector<std::string> path = at.path;
        path.push_back(name);
        if (x != at.a->end() && y != at.b->end() && x->second.type() == Value::Type::Map &&
            y->second.type() == Value::Type::Map) {
          walk.push_back({std::move(path), &x->second.mapValue(), &y->second.mapValue()});
          continue;
        }
        const Value* m = x != at.a->end() ? &x->second : nullptr;
        const Value* t = y != at.b->end() ? &y->second : nullptr;
        if (sameAt(m, t) || sameAt(t, valueAt(base.fields, path))) continue;
        std::string dotted;
        for (const auto& part : path) dotted += (dotted.empty() ? "" : ".") + part;
        conflict.fields.push_back({document, dotted, m ? std::optional<Value>(*m) : std::nullopt,
                                   t ? std::optional<Value>(*t) : std::nullopt});
      }
    }
    addStampsBeside(conflict, document, mine, theirs);
  }
  return conflict;
}

HeldWriteConflict Client::describeRefusedConflict(const std::vector<Write>& writes, std::vector<Write>* rebased,
                                                  std::vector<Write>* unasked) {
  HeldWriteConflict conflict;
  *rebased = writes;
  MutexLock c(cacheMu_);
  std::vector<std::vector<FieldPath>> changes(rebased->size());
  for (size_t n = 0; n < rebased->size(); ++n)
    if (!(*rebased)[n].seen.empty())
      changes[n] = changedSinceSeen(cachedMap(DocumentStore::documentKey((*rebased)[n].path)), (*rebased)[n]);
  // Part of a batch met newer values (an import over some texts a colleague changed meanwhile):
  // only those are asked about, the writes to the other documents go out again on their own.
  const bool inPart = std::any_of(changes.begin(), changes.end(), [](const auto& f) { return !f.empty(); });
  if (unasked && inPart) {
    std::set<std::string> asked;
    for (size_t n = 0; n < rebased->size(); ++n)
      if (!changes[n].empty()) asked.insert((*rebased)[n].path.canonical());
    std::vector<Write> kept;
    std::vector<std::vector<FieldPath>> keptChanges;
    for (size_t n = 0; n < rebased->size(); ++n) {
      if (asked.count((*rebased)[n].path.canonical())) {
        kept.push_back(std::move((*rebased)[n]));
        keptChanges.push_back(std::move(changes[n]));
      } else {
        unasked->push_back(std::move((*rebased)[n]));
      }
    }
    *rebased = std::move(kept);
    changes = std::move(keptChanges);
  }
  for (size_t n = 0; n < rebased->size(); ++n) {
    Write& w = (*rebased)[n];
    if (w.seen.empty()) continue;
    const std::optional<Map> theirs = cachedMap(DocumentStore::documentKey(w.path));
    const std::optional<Map> mine = applyWrite(theirs, w, std::nullopt);
    std::vector<FieldPath> changed = std::move(changes[n]);
    // The backend kept the newer document from this client (or it has not come yet): each field
    // the write was made over is shown, so that the question is never empty and never skipped.
    if (changed.empty() && !inPart)
      for (const auto& [field, seen] : w.seen) changed.push_back(field);
    auto add = [&](const std::vector<std::string>& names) {
      std::string dotted;
      for (const auto& part : names) dotted += (dotted.empty() ? "" : ".") + part;
      for (const auto& f : conflict.fields)
        if (f.document == w.path.canonical() && f.field == dotted) return;
      const Value* m = valueAt(mine, names);
      const Value* t = valueAt(theirs, names);
      conflict.fields.push_back({w.path.canonical(), dotted, m ? std::optional<Value>(*m) : std::nullopt,
                                 t ? std::optional<Value>(*t) : std::nullopt});
    };
    for (const auto& field : changed) {
      add(field.names());
      // Who changed it and when, where the value says so beside it.
      std::vector<std::string> around = field.names();
      around.pop_back();
      for (const char* stamp : {"modifiedBy", "modifiedDate"}) {
        std::vector<std::string> at = around;
        at.push_back(stamp);
        if (!sameAt(valueAt(mine, at), valueAt(theirs, at))) add(at);
      }
    }
    // Keep mine: made over what is there now.
    for (auto& [field, seen] : w.seen) {
      const Value* now = valueAt(theirs, field.names());
      seen = now ? std::optional<Value>(*now) : std::nullopt;
    }
  }
  return conflict;
}

void Client::setHeldConflictHandler(std::function<void(const HeldWriteConflict&)> handler) {
  Outbox out;
  {
    MutexLock lock(mu_);
    conflictHandler_ = std::move(handler);
    askAboutConflicts(out);
  }
  flush(out);
}

namespace {

bool isStampName(const std::string& name) { return name == "modifiedBy" || name == "modifiedDate"; }

// Whether two documents differ in more than who changed them when.
bool sameApartFromStamps(const Map& a, const Map& b) {
  auto x = a.begin(), y = b.begin();
  while (x != a.end() || y != b.end()) {
    if (x != a.end() && isStampName(x->first)) { ++x; continue; }
    if (y != b.end() && isStampName(y->first)) { ++y; continue; }
    if (x == a.end() || y == b.end() || x->first != y->first) return false;
    const Map* mx = x->second.ifMap();
    const Map* my = y->second.ifMap();
    if (mx && my ? !sameApartFromStamps(*mx, *my) : !(x->second == y->second)) return false;
    ++x;
    ++y;
  }
  return true;
}

bool startsWith(const std::vector<std::string>& path, const std::vector<std::string>& head) {
  return path.size() >= head.size() && std::equal(head.begin(), head.end(), path.begin());
}

// The dotted path's parts.
std::vector<std::string> namesOf(const std::string& dotted) {
  std::vector<std::string> names;
  for (size_t from = 0;;) {
    const size_t dot = dotted.find('.', from);
    names.push_back(dotted.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) return names;
    from = dot + 1;
  }
}

// The maps of `document` that go with the fields taken: the map around each
// (a value's text goes with its stamps); a map asked about whole goes alone.
std::vector<std::vector<std::string>> namesAround(const HeldWriteConflict& conflict, const std::string& document,
                                                  const std::vector<HeldWriteAnswer::Place>& taken) {
  std::vector<std::vector<std::string>> asked;
  for (const auto& place : taken) {
    if (place.document != document) continue;
    std::vector<std::string> names = namesOf(place.field);
    bool wholeMap = false;
    for (const auto& f : conflict.fields)
      if (f.document == place.document && f.field == place.field)
        wholeMap = (f.mine && f.mine->ifMap()) || (f.theirs && f.theirs->ifMap());
    if (names.size() > 1 && !wholeMap) names.pop_back();
    asked.push_back(std::move(names));
  }
  return asked;
}

// `writes` without the fields taken and the maps around them (namesAround),
// the rest as it was. A set or a deletion asked about goes whole.
std::vector<Write> withoutAsked(const std::vector<Write>& writes, const HeldWriteConflict& conflict,
                                const std::vector<HeldWriteAnswer::Place>& taken) {
  std::vector<Write> rest;
  for (const auto& w : writes) {
    const std::vector<std::vector<std::string>> asked = namesAround(conflict, w.path.canonical(), taken);
    if (asked.empty()) {
      rest.push_back(w);
      continue;
    }
    if (w.kind == Write::Kind::Set || w.kind == Write::Kind::Delete) continue;
    Write kept = w;
    if (w.kind == Write::Kind::Merge) {
      if (kept.fieldsEncoded && !decodeFields(kept.encodedFields, kept.fields)) continue;
      kept.fieldsEncoded = false;
      kept.encodedFields.clear();
      for (const auto& path : asked) {
        // Down the maps to the one around it, each copied on the way back up.
        std::function<void(Map&, size_t)> erase = [&](Map& m, size_t at) {
          auto it = m.find(path[at]);
          if (it == m.end()) return;
          if (at + 1 == path.size()) {
            m.erase(it);
            return;
          }
          if (const Map* inner = it->second.ifMap()) {
            Map copy = *inner;
            erase(copy, at + 1);
            it->second = Value(std::move(copy));
          }
        };
        erase(kept.fields, 0);
      }
    }
    std::erase_if(kept.updates, [&](const auto& u) {
      return std::any_of(asked.begin(), asked.end(), [&](const auto& p) { return startsWith(u.first.names(), p); });
    });
    std::erase_if(kept.seen, [&](const auto& f) {
      return std::any_of(asked.begin(), asked.end(), [&](const auto& p) { return startsWith(f.first.names(), p); });
    });
    rest.push_back(std::move(kept));
  }
  return rest;
}

// `value` put at `names` in `map` where the map already holds that field.
bool replaceAt(Map& map, const std::vector<std::string>& names, size_t at, const Value& value) {
  auto it = map.find(names[at]);
  if (it == map.end()) return false;
  if (at + 1 == names.size()) {
    it->second = value;
    return true;
  }
  const Map* inner = it->second.ifMap();
  if (!inner) return false;
  Map copy = *inner;
  if (!replaceAt(copy, names, at + 1, value)) return false;
  it->second = Value(std::move(copy));
  return true;
}

// Each value of `restamped` put over what the writes set there, where they set it.
void restamp(std::vector<Write>& writes, const std::vector<HeldWriteConflict::Field>& restamped) {
  for (const auto& r : restamped) {
    if (!r.mine) continue;
    const std::vector<std::string> names = namesOf(r.field);
    for (auto& w : writes) {
      if (w.path.canonical() != r.document) continue;
      if (w.kind == Write::Kind::Set || w.kind == Write::Kind::Merge) {
        if (w.fieldsEncoded && !decodeFields(w.encodedFields, w.fields)) continue;
        w.fieldsEncoded = false;
        w.encodedFields.clear();
        replaceAt(w.fields, names, 0, *r.mine);
      }
      for (auto& [field, value] : w.updates)
        if (field.names() == names) value = *r.mine;
    }
  }
}

}  // namespace

bool Client::resolveHeldConflict(int64_t id, bool keepMine) {
  HeldWriteAnswer answer;
  {
    MutexLock lock(mu_);
    auto it = conflicts_.find(id);
    if (it == conflicts_.end()) return false;
    if (!keepMine) answer = HeldWriteAnswer::takeAll(it->second.asked);
  }
  return resolveHeldConflict(id, answer);
}

bool Client::resolveHeldConflict(int64_t id, const HeldWriteAnswer& answer, Completion done, Executor executor) {
  HeldConflict conflict;
  {
    MutexLock lock(mu_);
    auto it = conflicts_.find(id);
    // Only its own account answers it.
    if (it == conflicts_.end() || closed_ || !ownedBySignedIn(it->second.clientId)) return false;
    conflict = std::move(it->second);
    conflicts_.erase(it);
  }
  const bool all = std::all_of(conflict.asked.fields.begin(), conflict.asked.fields.end(), [&](const auto& f) {
    return std::find(answer.taken.begin(), answer.taken.end(), HeldWriteAnswer::Place{f.document, f.field}) !=
           answer.taken.end();
  });
  // Theirs taken for what was asked about: what else the change held still goes out.
  std::vector<Write> out = all ? std::move(conflict.rest) : withoutAsked(*conflict.mine, conflict.asked, answer.taken);
  restamp(out, answer.restamped);
  // Nothing goes out that would change no more than who changed the documents when.
  {
    MutexLock c(cacheMu_);
    std::erase_if(out, [&](const Write& w) {
      const std::optional<Map> theirs = cachedMap(DocumentStore::documentKey(w.path));
      const std::optional<Map> made = applyWrite(theirs, w, std::nullopt);
      return theirs.has_value() == made.has_value() && (!theirs || sameApartFromStamps(*theirs, *made));
    });
  }
  // Stored before the question leaves the cache: a crash between sends it and asks again.
  if (!out.empty()) {
    commit(std::move(out), std::move(done), std::move(executor), true);
  } else if (done) {
    // Nothing to send: answered as soon as it is noted.
    Outbox now;
    now.emplace_back(executor ? executor : immediateExecutor(), [done] { done(Status()); });
    flush(now);
  }
  leveldb::WriteBatch b;
  b.Delete(conflictKey(id));
  try {
    cache_->write(b, true);
  } catch (const DocdbError& e) {
    std::cerr << "docdb: cannot note a conflict answered: " << e.what() << "\n";
  }
  return true;
}

std::optional<HeldWriteConflict> Client::refreshHeldConflict(int64_t id) {
  MutexLock lock(mu_);
  auto it = conflicts_.find(id);
  if (it == conflicts_.end() || closed_ || !ownedBySignedIn(it->second.clientId)) return std::nullopt;
  HeldConflict& held = it->second;
  std::vector<Write> rebased = *held.mine;
  bool changed = false;
  {
    MutexLock c(cacheMu_);
    std::set<std::string> done;
    for (auto& w : rebased) {
      const std::string key = DocumentStore::documentKey(w.path);
      const std::string document = w.path.canonical();
      // Not known here yet: what was shown stands.
      if (cachedVersionAt(key) < 0) continue;
      const std::optional<Map> theirs = cachedMap(key);
      const std::optional<Map> mine = applyWrite(theirs, w, std::nullopt);
      if (done.insert(document).second) {
        if (addStampsBeside(held.asked, document, mine, theirs)) changed = true;
        for (auto& f : held.asked.fields) {
          if (f.document != document) continue;
          const Value* now = valueAt(theirs, namesOf(f.field));
          if (sameAt(now, f.theirs ? &*f.theirs : nullptr)) continue;
          f.theirs = now ? std::optional<Value>(*now) : std::nullopt;
          changed = true;
        }
      }
      // Keep mine: made over what is there now.
      for (auto& [field, seen] : w.seen) {
        const Value* now = valueAt(theirs, field.names());
        std::optional<Value> next = now ? std::optional<Value>(*now) : std::nullopt;
        if (seen != next) changed = true;
        seen = std::move(next);
      }
    }
  }
  if (!changed) return held.asked;
  std::vector<HeldWriteAnswer::Place> asked;
  for (const auto& f : held.asked.fields) asked.push_back({f.document, f.field});
  held.rest = withoutAsked(rebased, held.asked, asked);
  held.mine = std::make_shared<const std::vector<Write>>(std::move(rebased));
  leveldb::WriteBatch b;
  b.Put(conflictKey(id), encodeConflict(id, held));
  try {
    // Not synced: a window of hundreds reads them all again at once, and one lost is read again
    // (or its Keep mine meets the newer text and is asked anew).
    cache_->write(b, false);
  } catch (const DocdbError& e) {
    std::cerr << "docdb: cannot note a conflict asked again: " << e.what() << "\n";
  }
  return held.asked;
}

std::vector<HeldWriteConflict> Client::heldConflicts() {
  MutexLock lock(mu_);
  std::vector<HeldWriteConflict> out;
  for (const auto& [id, c] : conflicts_)
    if (ownedBySignedIn(c.clientId)) out.push_back(c.asked);
  return out;
}

std::vector<HeldWriteConflict> Client::heldConflictsOfOthers() {
  MutexLock lock(mu_);
  std::vector<HeldWriteConflict> out;
  for (const auto& [id, c] : conflicts_)
    if (!ownedBySignedIn(c.clientId)) out.push_back(c.asked);
  return out;
}

void Client::keepConflict(int64_t id, const std::string& clientId, HeldWriteConflict conflict,
                          std::vector<Write> rebased, leveldb::WriteBatch& store, Outbox& out) {
  conflict.id = id;
  std::vector<HeldWriteAnswer::Place> asked;
  for (const auto& f : conflict.fields) asked.push_back({f.document, f.field});
  HeldConflict& kept = conflicts_[id];
  kept.clientId = clientId;
  kept.rest = withoutAsked(rebased, conflict, asked);
  kept.mine = std::make_shared<const std::vector<Write>>(std::move(rebased));
  kept.asked = std::move(conflict);
  store.Put(conflictKey(id), encodeConflict(id, kept));
  if (conflictHandler_ && ownedBySignedIn(clientId))
    out.emplace_back(immediateExecutor(), [h = conflictHandler_, asked = kept.asked] { h(asked); });
}

void Client::askAboutConflicts(Outbox& out) {
  if (!conflictHandler_) return;
  for (const auto& [id, c] : conflicts_)
    if (ownedBySignedIn(c.clientId))
      out.emplace_back(immediateExecutor(), [h = conflictHandler_, asked = c.asked] { h(asked); });
}

Client::AccountSwitch Client::setAccount(const std::string& uid) {
  AccountSwitch result;
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_ || stopping_ || uid == account_) return result;
    // A send under way goes out with the token of the account it was made for:
    // the switch waits for it (and no other starts), so calls asking for the
    // account's token meanwhile still get the one it was picked for. One the
    // backend does not answer soon is cancelled and sent again later.
    switchingAccount_ = true;
    const auto cancelAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sending_ > 0 && cv_.waitUntil(mu_, cancelAt)) {
    }
    if (sending_ > 0) {
      {
        MutexLock c(ctxMu_);
        for (void* ctx : commitCtxs_) static_cast<grpc::ClientContext*>(ctx)->TryCancel();
      }
      while (sending_ > 0) cv_.wait(mu_);
    }
    switchingAccount_ = false;
    if (closed_ || stopping_ || uid == account_) {
      cv_.notifyAll();
      return result;
    }
    leveldb::WriteBatch b;
    std::string id = noAccountId_;
    if (!uid.empty() && !cache_->get(std::string(kClientKey) + ":" + uid, &id)) {
      id = randomId();
      b.Put(std::string(kClientKey) + ":" + uid, id);
      // A cache of before ids per account: what it had pending under its one
      // id goes out with the first account that signs in (most likely the
      // one that made it, which stays signed in across restarts); nobody's
      // id is a new one from here.
      const bool legacyPending = legacyOwner_.empty() && std::any_of(pending_.begin(), pending_.end(), [&](const PendingBatch& p) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
                                   return p.clientId == legacyClientId_;
                                 });
      if (legacyPending) {
        legacyOwner_ = uid;
        noAccountId_ = randomId();
        b.Put(kLegacyClientKey, legacyClientId_);
        b.Put(kLegacyOwnerKey, legacyOwner_);
        b.Put(kClientKey, noAccountId_);
      }
      noteIdsBeside(folder_, legacyPending ? std::vector<std::pair<std::string, std::string>>{
                                                 {std::string(kClientKey) + ":" + uid, id},
                                                 {kLegacyClientKey, legacyClientId_},
                                                 {kLegacyOwnerKey, legacyOwner_},
                                                 {kClientKey, noAccountId_}}
                                           : std::vector<std::pair<std::string, std::string>>{
                                                 {std::string(kClientKey) + ":" + uid, id}});
      try {
        // Synced before a record carries the id: a restart knows whose it is.
        cache_->write(b, true);
      } catch (const DocdbError& e) {
        // The store takes no writes now anyway (writeStatus says why).
        std::cerr << "docdb: cannot note the client id of an account: " << e.what() << "\n";
      }
    }
    clientId_ = id;
    account_ = uid;
    ++accountSwitches_;
    {
      MutexLock a(accountMu_);
      accountSeen_ = uid;
    }
    // A batch held from now on notes the versions of the documents it was
    // made against; one that resumes goes out only if none changed since.
    leveldb::WriteBatch notes;
    std::vector<HeldWriteConflict> conflicting;
    for (auto& p : pending_) {
      const bool held = !ownedBySignedIn(p.clientId);
      if (held) {
        if (!p.held) ++result.keptForPrevious;
        // Also one held since the start, whose account was not the first set.
        if (!p.basesKnown) {
          MutexLock c(cacheMu_);
          p.bases.clear();
          for (const auto& w : *p.writes) {
            std::string key = DocumentStore::documentKey(w.path);
            if (std::any_of(p.bases.begin(), p.bases.end(), [&](const HeldBase& b) { return b.key == key; })) continue;
            HeldBase base;
            base.version = cachedVersionAt(key);
            base.fields = cachedMap(key);
            base.key = std::move(key);
            p.bases.push_back(std::move(base));
          }
          p.basesKnown = true;
          notes.Put(heldBaseKey(p.id), encodeBases(p.bases));
        }
      }
      if (!held && p.held) {
        HeldWriteConflict conflict;
        if (p.basesKnown && changedSinceHeld(p)) conflict = describeConflict(p);
        if (!conflict.fields.empty()) {
          conflict.id = p.id;
          conflicting.push_back(std::move(conflict));
        } else {
          ++result.resumed;
          if (p.basesKnown) notes.Delete(heldBaseKey(p.id));
          p.bases.clear();
          p.basesKnown = false;
        }
      }
      p.held = held;
    }
    // The conflicts kept from before for this account are asked about again.
    askAboutConflicts(out);
    for (HeldWriteConflict& conflict : conflicting) {
      const int64_t id = conflict.id;
      auto at = std::find_if(pending_.begin(), pending_.end(), [id](const PendingBatch& b) { return b.id == id; });
      // Kept mine, it goes out over what the account was shown as theirs.
      std::vector<Write> rebased;
      describeRefusedConflict(*at->writes, &rebased);
      const size_t askedWrites = rebased.size();
      // Not sent: kept aside, the newer documents stay as they are unless
      // the account keeps its own.
      keepConflict(id, at->clientId, std::move(conflict), std::move(rebased), notes, out);
      notes.Delete(batchKey(id));
      notes.Delete(sumKey(id));
      notes.Delete(heldBaseKey(id));
      {
        MutexLock c(cacheMu_);
        // The mark of stored batches says no more than this was stored.
        lastAcknowledged_ = std::max(lastAcknowledged_, id);
        notes.Put(kLastBatchKey, std::to_string(lastAcknowledged_));
      }
      pending_.erase(at);
      if (auto it = completions_.find(id); it != completions_.end()) {
        auto c = it->second.completion;
        out.emplace_back(it->second.executor, [c, askedWrites] { c(askedStatus(askedWrites)); });
        completions_.erase(it);
      }
    }
    if (notes.ApproximateSize() > leveldb::WriteBatch().ApproximateSize()) {
      try {
        cache_->write(notes, true);
      } catch (const DocdbError& e) {
        std::cerr << "docdb: cannot note the held writes' versions: " << e.what() << "\n";
      }
    }
    result.keptForOthers = size_t(std::count_if(pending_.begin(), pending_.end(), [](const PendingBatch& p) { return p.held; }));
    // What this account sees: the backend's documents and its own writes.
    recomputeAll(out);
    settleWaiters(out);
  }
  cv_.notifyAll();
  {
    // The stream of others' changes starts again under the new id, and the
    // listeners read again as the new account.
    MutexLock c(ctxMu_);
    if (watchCtx_) static_cast<grpc::ClientContext*>(watchCtx_)->TryCancel();
  }
  flush(out);
  return result;
}

Status Client::writeStatus() {
  MutexLock lock(mu_);
  return localFailure_.ok() ? sendFailure_ : localFailure_;
}

}  // namespace platform::docdb::internal
