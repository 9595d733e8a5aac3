// The writer: commits stored and queued, sent to the backend, acknowledged.

#include <atomic>
#include <deque>

#include "platform/docdb/Database.h"
#include "platform/docdb/internal/ClientShared.h"

namespace platform::docdb {

namespace {
std::atomic<void (*)(const char*)> gWriteStepHook{nullptr};
}  // namespace

void setWriteStepHookForTests(void (*hook)(const char* step)) { gWriteStepHook.store(hook); }

}  // namespace platform::docdb

namespace platform::docdb::internal {

namespace {
void stepHook(const char* step) {
  if (auto hook = gWriteStepHook.load()) hook(step);
}
}  // namespace

void Client::commit(std::vector<Write> writes, Completion completion, Executor executor, bool validated,
                    std::string encoded, bool laidOut) {
  if (!validated)
    for (auto& w : writes) validateWrite(w);
  Outbox out;
  int64_t id = 0;
  std::string clientId;  // the signed-in account's, as the batch was made
  auto batch = std::make_shared<const std::vector<Write>>(std::move(writes));
  {
    MutexLock lock(mu_);
    if (closed_ || stopping_) {
      if (completion) out.emplace_back(resolve(std::move(executor)), [completion] { completion(closedStatus()); });
    } else {
      // Queued in id order; stored below, outside the lock.
      id = nextBatchId_++;
      ++storing_;
      PendingBatch& queued = pending_.emplace_back();
      queued.id = id;
      queued.writes = batch;
      queued.clientId = clientId = clientId_;
      if (completion) completions_[id] = Callback{std::move(completion), resolve(std::move(executor))};
      recompute(*batch, out);
    }
  }
  if (id == 0) {
    flush(out);
    return;
  }
  // The record (what is stored and sent, byte for byte) of the writes the
  // batch encoded as they were added, stored before the call returns; leveldb
  // writes the records of concurrent commits together.
  if (encoded.empty()) {
    encoded = encodeCommitRecord(clientId, id, *batch);
    laidOut = false;
  } else {
    finishCommitRecord(encoded, clientId, id);
  }
  if (encoded.size() >= kLargeRecord) recordSizeHint_.store(encoded.size(), std::memory_order_relaxed);
  auto record = std::make_shared<const std::string>(std::move(encoded));
  // Summed here, beside the other committing threads, rather than by the
  // one storing the records of all.
  const uint32_t sum = crc32c(*record);
  Status stored = storeRecord(id, *record, sum);
  std::function<void(const Status&)> handler;
  {
    MutexLock lock(mu_);
    // Still queued: nothing is sent or leaves the queue before it is stored.
    auto at = std::lower_bound(pending_.begin(), pending_.end(), id,
                               [](const PendingBatch& b, int64_t v) { return b.id < v; });
    if (stored.ok()) {
      at->record = std::move(record);
      at->sum = sum;
      at->summed = true;
      at->laidOut = laidOut;
    } else {
      pending_.erase(at);
      auto it = completions_.find(id);
      if (it != completions_.end()) {
        auto c = it->second.completion;
        out.emplace_back(it->second.executor, [c, stored] { c(stored); });
        completions_.erase(it);
      }
      localFailure_ = stored;
      recompute(*batch, out);
      settleWaiters(out);
      handler = rejectionHandler_;
    }
    --storing_;
  }
  cv_.notifyAll();
  if (!stored.ok()) {
    if (handler)
      handler(stored);
    else
      std::cerr << "docdb: a write could not be stored and was rolled back: " << stored.toString() << "\n";
  }
  // Callbacks may write again (an inline executor runs them right here).
  flush(out);
}

void Client::settleWaiters(Outbox& out) {
  // Writes held for another account do not hold those waiting for this one's.
  auto first = std::find_if(pending_.begin(), pending_.end(), [](const PendingBatch& b) { return !b.held; });
  int64_t firstPending = first == pending_.end() ? INT64_MAX : first->id;
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    if (it->first < firstPending) {
      auto c = it->second.completion;
      out.emplace_back(it->second.executor, [c] { c(Status()); });
      it = waiters_.erase(it);
    } else {
      ++it;
    }
  }
}

void Client::waitForPendingWrites(Completion completion, Executor executor) {
  Outbox out;
  {
    MutexLock lock(mu_);
    Executor e = resolve(std::move(executor));
    if (closed_) {
      out.emplace_back(e, [completion] { completion(closedStatus()); });
    } else if (!ackFailure_.ok() && !pending_.empty()) {
      out.emplace_back(e, [completion, failure = ackFailure_] { completion(failure); });
    } else if (sendFailure_.code() == ErrorCode::ResourceExhausted && !remoteBackend_ && !pending_.empty()) {
      out.emplace_back(e, [completion, failure = sendFailure_] { completion(failure); });
    } else {
      waiters_.emplace_back(nextBatchId_ - 1, Callback{std::move(completion), e});
    }
  }
  if (!out.empty()) {
    flush(out);
    return;
  }
  // Settled on the acknowledgements' queue: a batch that has just left the
  // queue may not have handed on its completion yet, and a waiter is told
  // only after the completions of the writes it waits for.
  auto settle = [self = shared_from_this()] {
    Outbox settled;
    {
      MutexLock lock(self->mu_);
      self->settleWaiters(settled);
    }
    self->flush(settled);
  };
  if (!acks_->post(settle)) settle();
}

// Sends stored batches in order: to a team server one send at a time, to
// the embedded backend up to a few, each naming the one before it, so the
// backend checks the next while it stores and syncs one. Answers are taken in
// the order the sends went out; acknowledgements are applied in order on
// their own queue.
void Client::writerLoop() {
  struct InFlight {
    std::vector<PendingBatch> batches;
    grpc::ClientContext ctx;
    std::shared_ptr<grpc::ByteBuffer> response = std::make_shared<grpc::ByteBuffer>();
    grpc::Status status;
    bool done = false;
    uint64_t as = 0;  // accountSwitches_ when it went out
  };
  // Batches waiting when a send goes out travel together (up to a limit), so
  // the backend works through them without a round trip for each.
  constexpr size_t kMaxBatchesPerSend = 8;
  constexpr size_t kMaxBytesPerSend = 16 << 20;
  // A team server takes a client's calls side by side and would take a batch
  // that came after a later one for one sent again: one send at a time.
  const size_t maxSends = backend_ ? 4 : 1;
  // The longest a send waits for batches still storing behind it.
  constexpr auto kJoinWait = std::chrono::milliseconds(20);
  constexpr auto kNoJoin = std::chrono::steady_clock::time_point::max();
  auto joinUntil = kNoJoin;
  // The sends under way, the oldest first.
  std::deque<std::unique_ptr<InFlight>> flights;
  // A send failed with later ones under way: those are cancelled and their
  // answers let go (the backend applied none of their batches after the
  // failed one's), then the batches go again from the first unanswered.
  bool draining = false;
  int backoffMs = 5;
  MutexLock lock(mu_);
  // The last batch answered of those the signed-in account sends.
  int64_t lastSent = 0;
  uint64_t sentAs = accountSwitches_;
  // Completions owed once mu_ is let go.
  Outbox told;
  // A failure other than being offline is said, not only retried.
  auto noteSendFailure = [&](const grpc::Status& st) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (st.error_code() == grpc::StatusCode::UNAVAILABLE || st.error_code() == grpc::StatusCode::CANCELLED) return;
    Status failure = fromGrpc(st);
    if (sendFailure_.code() != failure.code())
      std::cerr << "docdb: writes stay pending, the backend fails them: " << failure.toString() << "\n";
    sendFailure_ = failure;
    // The local backend's full disk: the writes stay pending and go again,
    // but each caller, and each waiter, hears of it now, as for the cache's.
    if (failure.code() != ErrorCode::ResourceExhausted || remoteBackend_) return;
    for (auto& [id, cb] : completions_) {
      auto c = cb.completion;
      told.emplace_back(cb.executor, [c, failure] { c(failure); });
    }
    completions_.clear();
    for (auto& [id, cb] : waiters_) {
      auto c = cb.completion;
      told.emplace_back(cb.executor, [c, failure] { c(failure); });
    }
    waiters_.clear();
  };
  auto retryAt = std::chrono::steady_clock::time_point::min();
  // The team server refuses a batch over one of its limits for good (a
  // local backend's full disk passes): it is rolled back, said, and the
  // batches behind it go on. A whole send refused so goes again a batch at a
  // time, so that only the batch over the limit is given up.
  const bool limitsAreFinal = remoteBackend_ != nullptr;
  auto retried = [&](const grpc::Status& s) {
    return isTransient(s) && !(limitsAreFinal && s.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED);
  };
  // The batches of the sends after the front one go again.
  auto sendAgainAfterFront = [&]() EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (flights.size() < 2) return;
    draining = true;
    MutexLock c(ctxMu_);
    for (size_t n = 1; n < flights.size(); ++n) flights[n]->ctx.TryCancel();
  };
  int64_t singlyThrough = 0;
  while (true) {
    if (!flights.empty() && flights.front()->done) {
      InFlight* flight = flights.front().get();
      {
        MutexLock c(ctxMu_);
        commitCtxs_.erase(&flight->ctx);
      }
      if (draining) {
        // Sent after one that failed: gone again once that one is.
        flights.pop_front();
        draining = !flights.empty();
        continue;
      }
      grpc::Status st = flight->status;
      std::vector<RawOutcome> outcomes;
      grpc::Slice whole;
      if (st.ok() && (!flight->response->DumpToSingleSlice(&whole).ok() ||
                      !parseCommitOutcomes(std::string_view(reinterpret_cast<const char*>(whole.begin()), whole.size()),
                                           &outcomes) ||
                      outcomes.size() != flight->batches.size()))
        st = grpc::Status(grpc::StatusCode::INTERNAL, "unreadable answer to a commit");
      if (!st.ok() && !retried(st) && isTransient(st) && flight->batches.size() > 1) {
        singlyThrough = flight->batches.back().id;
        sendAgainAfterFront();
        flights.pop_front();
        continue;
      }
      if (!st.ok() && retried(st)) {
        noteSendFailure(st);
        retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
        backoffMs = std::min(backoffMs * 2, 200);
        sendAgainAfterFront();
      } else {
        if (st.ok()) sendFailure_ = Status();
        backoffMs = 5;
        // The batches of one answer are acknowledged together: one cache write for all.
        std::vector<Answered> answered;
        for (size_t i = 0; i < flight->batches.size(); ++i) {
          const PendingBatch& batch = flight->batches[i];
          Status result = fromGrpc(st);
          std::string answer;
          if (st.ok()) {
            grpc::Status one(grpc::StatusCode(outcomes[i].code), std::string(outcomes[i].message));
            if (!one.ok() && retried(one)) {
              // Not applied, nor any after it: sent again from here.
              noteSendFailure(one);
              retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
              sendAgainAfterFront();
              break;
            }
            result = fromGrpc(one);
            answer = std::string(outcomes[i].response);
          }
          if (flight->as == accountSwitches_) lastSent = batch.id;
          answered.push_back(Answered{std::move(flight->batches[i]), std::move(answer), result});
        }
        if (!answered.empty())
          acks_->post([this, answered = std::move(answered)]() mutable { acknowledge(std::move(answered)); });
      }
      flights.pop_front();
      if (!told.empty()) {
        Outbox now = std::move(told);
        told.clear();
        lock.unlock();
        flush(now);
        lock.lock();
      }
      continue;
    }
    // Another account's batches wait, whatever came of them so far; this
    // one's held before go first (sent again, one answered but not yet
    // acknowledged is answered again and changes nothing).
    if (sentAs != accountSwitches_) {
      sentAs = accountSwitches_;
      lastSent = 0;
    }
    // The stored batches after the last one sent; a batch still storing
    // holds back those after it. A send under way for another account, not
    // yet taken, is taken before the next goes out.
    const bool mayAdd = flights.size() < maxSends && !draining &&
                        (flights.empty() || flights.back()->as == accountSwitches_);
    const int64_t sentThrough = flights.empty() || !mayAdd ? lastSent : flights.back()->batches.back().id;
    auto next = std::upper_bound(pending_.begin(), pending_.end(), sentThrough,
                                 [](int64_t v, const PendingBatch& b) { return v < b.id; });
    while (next != pending_.end() && next->held) ++next;
    bool sendable = next != pending_.end() && next->record;
    if (mayAdd && !stopping_ && !switchingAccount_ && sendable && std::chrono::steady_clock::now() >= retryAt) {
      // A batch storing its record right behind the stored ones is waited
      // for, a little: both go in one send, and the backend syncs its disk
      // once for them instead of once each (commits from several threads
      // store their records at about the same time).
      size_t stored = 0;
      auto after = next;
      for (; after != pending_.end() && after->record && stored < kMaxBatchesPerSend; ++after) stored += !after->held;
      const auto now = std::chrono::steady_clock::now();
      if (stored < kMaxBatchesPerSend && after != pending_.end() && !after->record) {
        if (joinUntil == kNoJoin) joinUntil = now + kJoinWait;
        if (now < joinUntil) {
          cv_.waitUntil(mu_, joinUntil);
          continue;
        }
      }
      joinUntil = kNoJoin;
      auto flight = std::make_unique<InFlight>();
      flight->as = accountSwitches_;
      size_t bytes = 0;
      std::vector<PendingBatch> unread;
      for (auto it = next; it != pending_.end() && it->record; ++it) {
        if (it->held) continue;
        if (flight->batches.size() == kMaxBatchesPerSend || (!flight->batches.empty() && it->id <= singlyThrough) ||
            (!flight->batches.empty() && bytes + it->record->size() > kMaxBytesPerSend))
          break;
        bytes += it->record->size();
        if (!it->parts) {
          it->parts = std::make_shared<RecordParts>();
          unread.push_back(*it);
        }
        flight->batches.push_back(*it);
      }
      // Read before the answer comes, on the queue its acknowledgement takes
      // (posted ahead of it): after the last store only the answer's own
      // part is left to do.
      if (!unread.empty())
        acks_->post([unread = std::move(unread)] {
          for (const PendingBatch& b : unread) readParts(b, *b.parts);
        });
      InFlight* f = flight.get();
      {
        MutexLock c(ctxMu_);
        commitCtxs_.insert(&f->ctx);
      }
      // The embedded backend's rules know the sender by what it names here (a
      // team server by the call's ID token alone).
      if (backend_) {
        if (service_.load())
          f->ctx.AddMetadata(BackendServer::kServiceHeader, "1");
        else
          f->ctx.AddMetadata(BackendServer::kAccountHeader, account_);
        // Applied after the send before it, whichever reaches the backend first.
        const int64_t before = flights.empty() ? 0 : flights.back()->batches.back().id;
        f->ctx.AddMetadata(BackendServer::kOrderHeader,
                           clientId_ + " " + std::to_string(before) + " " + std::to_string(f->batches.back().id));
      }
      flights.push_back(std::move(flight));
      ++sending_;
      lock.unlock();
      sendCommit(f->ctx, f->batches, f->response.get(), [this, f](grpc::Status s) {
        MutexLock l(mu_);
        f->status = std::move(s);
        f->done = true;
        --sending_;
        cv_.notifyAll();
      });
      lock.lock();
      continue;
    }
    if (stopping_ && flights.empty()) return;
    // Sendable but for its retry's time.
    if (mayAdd && !stopping_ && !switchingAccount_ && sendable)
      cv_.waitUntil(mu_, retryAt);
    else
      cv_.wait(mu_);
  }
}

Status Client::storeRecord(int64_t id, const std::string& record, uint32_t sum) {
  StoringRecord self{id, &record, sum, Status()};
  std::vector<StoringRecord*> group;
  {
    MutexLock lock(storeMu_);
    storeQueue_.push_back(&self);
    while (!self.done && (self.taken || storeBusy_)) storeCv_.wait(storeMu_);
    if (self.taken) {
      while (!self.done) storeCv_.wait(storeMu_);
      return self.result;
    }
    // In front: this thread stores its own record and what waits, the
    // oldest first, up to a limit.
    storeBusy_ = true;
    auto end = std::find(storeQueue_.begin(), storeQueue_.end(), &self) + 1;
    size_t bytes = 0;
    for (auto it = storeQueue_.begin(); it != end; ++it) bytes += (*it)->record->size();
    for (; end != storeQueue_.end() && bytes + (*end)->record->size() <= kMaxStoreGroupBytes; ++end)
      bytes += (*end)->record->size();
    group.assign(storeQueue_.begin(), end);
    storeQueue_.erase(storeQueue_.begin(), end);
    for (StoringRecord* r : group) r->taken = true;
  }
  // Reused by this thread: a fresh one of a batch's size costs more in page
  // faults than the copying itself.
  thread_local leveldb::WriteBatch b;
  b.Clear();
  int64_t highest = 0;
  uint64_t mark = 0;
  Status result;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const DocdbError& e) {
      result = e.status();
    } catch (const std::exception& e) {
      result = Status(ErrorCode::Internal, std::string("cannot store a write in the local cache: ") + e.what());
    }
  };
  // On the disk before the commit returns: a power cut keeps what was saved.
  // Whatever fails, the records that wait here are answered.
  attempt([&] {
    for (const StoringRecord* r : group) {
      b.Put(batchKey(r->id), *r->record);
      b.Put(sumKey(r->id), sumBytes(r->sum));
      highest = std::max(highest, r->id);
    }
    mark = cache_->writeToSync(b);
  });
  // Each committing thread keeps one; a big batch's memory goes back.
  if (b.ApproximateSize() > (4 << 20)) b = leveldb::WriteBatch();
  {
    MutexLock lock(storeMu_);
    storeBusy_ = false;
  }
  storeCv_.notifyAll();
  if (result.ok()) attempt([&] { cache_->syncThrough(mark); });
  if (result.ok()) markStored(highest);
  {
    MutexLock lock(storeMu_);
    for (StoringRecord* r : group) {
      r->result = result;
      r->done = true;
    }
  }
  storeCv_.notifyAll();
  return self.result;
}

void Client::sendCommit(grpc::ClientContext& ctx, const std::vector<PendingBatch>& batches,
                        grpc::ByteBuffer* response, std::function<void(grpc::Status)> done) {
  // A wire::CommitBatches whose slices hold the records themselves: no copy
  // on the way to the backend.
  std::vector<grpc::Slice> slices;
  slices.reserve(batches.size() * 2);
  for (auto& b : batches) {
    std::string head(1, char((1 << 3) | 2));  // field 1, length-delimited
    for (uint64_t n = b.record->size(); ; n >>= 7) {
      if (n < 0x80) {
        head += char(n);
        break;
      }
      head += char((n & 0x7f) | 0x80);
    }
    slices.emplace_back(head);
    auto* keep = new std::shared_ptr<const std::string>(b.record);
    slices.emplace_back(
        const_cast<char*>(b.record->data()), b.record->size(),
        [](void* p) {
          auto* record = static_cast<std::shared_ptr<const std::string>*>(p);
          sanitizerAcquire((*record)->data());
          delete record;
        },
        keep);
  }
  // Read only until the call ends.
  auto request = std::make_shared<grpc::ByteBuffer>(slices.data(), slices.size());
  rpc_->generic->UnaryCall(&ctx, "/platform.docdb.wire.DocumentService/Commit", grpc::StubOptions(), request.get(),
                           response, [request, done = std::move(done)](grpc::Status s) { done(std::move(s)); });
}

void Client::readParts(const PendingBatch& batch, RecordParts& parts) {
  std::string_view client;
  int64_t id;
  const auto& writes = *batch.writes;
  parts.raw.clear();
  parts.raw.reserve(writes.size());
  parseCommitRecord(*batch.record, &client, &id, &parts.raw);
  parts.keyBytes.clear();
  parts.keyEnds.clear();
  parts.keyEnds.reserve(parts.raw.size());
  // A key is about as long as its path's bytes.
  if (!parts.raw.empty()) parts.keyBytes.reserve(parts.raw.size() * (parts.raw.front().path.size() + 8));
  for (size_t i = 0; i < parts.raw.size(); ++i) {
    // From the record's bytes, just read, rather than each write's path
    // apart in memory; the same key, as the record holds the same segments.
    if (i < writes.size() && !DocumentStore::appendDocumentKey(parts.keyBytes, parts.raw[i].path)) {
      try {
        parts.keyBytes += DocumentStore::documentKey(writes[i].path);
      } catch (const DocdbError&) {
      }
    }
    parts.keyEnds.push_back(parts.keyBytes.size());
  }
  parts.read = true;
}

void Client::acknowledge(std::vector<Answered> answered) {
  // Encoded outside the lock; versions are checked under it. Each entry's
  // key and value lie end to end in its batch's `bytes`: no block of its own.
  struct Put {
    size_t keyAt;
    size_t valueAt;
    size_t end;
    int64_t version;
    bool pointsAtRecord = false;
  };
  struct Prepared {
    std::vector<Put> puts;
    std::string bytes;
    std::shared_ptr<RecordParts> parts;  // the record's writes, pointing into it
    std::string marker;                  // what the record's marker holds, should it be kept
    bool laidOut = false;
    bool keepRecord = false;
    std::string_view key(const Put& put) const {
      return std::string_view(bytes).substr(put.keyAt, put.valueAt - put.keyAt);
    }
    std::string_view value(const Put& put) const {
      return std::string_view(bytes).substr(put.valueAt, put.end - put.valueAt);
    }
    const std::vector<RawWrite>& raw() const {
      static const std::vector<RawWrite> none;
      return parts ? parts->raw : none;
    }
  };
  std::vector<Prepared> prepared(answered.size());
  // An answer may bring another client's change along with this client's
  // write (a merge over a version it had not seen yet): for the arrival
  // listeners that is an arrival, which no stream event or catch-up read
  // reports once the cache holds the answer's newer version.
  std::vector<ResourcePath> listened;
  {
    MutexLock lock(mu_);
    for (auto& [id, a] : arrivals_) listened.push_back(a.collection);
  }
  std::unordered_map<std::string, Map> answeredFields;  // this answer's documents, for later writes to them in it
  std::vector<ResourcePath> broughtAlong;
  auto listenedTo = [&](const ResourcePath& path) {
    return std::any_of(listened.begin(), listened.end(), [&](const ResourcePath& c) { return path.isChildOf(c); });
  };
  std::vector<RawResult> results;
  std::string record;  // each entry encoded here, then copied to its batch's bytes
  for (size_t n = 0; n < answered.size(); ++n) {
    PendingBatch& batch = answered[n].batch;
    Status& result = answered[n].result;
    Prepared& p = prepared[n];
    auto& puts = p.puts;
    Timestamp commitTime;
    int64_t commitVersion = 0;
    if (result.ok() && !parseCommitAnswer(answered[n].answer, &commitTime, &commitVersion, &results))
      result = Status(ErrorCode::Internal, "unreadable answer to a commit");
    // Refused as made over values changed since: the answer brings them, for the cache.
    answered[n].conflict = result.code() == ErrorCode::FailedPrecondition && !answered[n].answer.empty() &&
                           parseCommitAnswer(answered[n].answer, &commitTime, &commitVersion, &results);
    if (result.ok() || answered[n].conflict) {
      const auto& writes = *batch.writes;
      // Read when it was sent, else now.
      if (batch.parts && batch.parts->read) {
        p.parts = batch.parts;
      } else {
        p.parts = std::make_shared<RecordParts>();
        readParts(batch, *p.parts);
      }
      const RecordParts& parts = *p.parts;
      const auto& raw = parts.raw;
      puts.reserve(results.size());
      if (!results.empty()) p.bytes.reserve(results.size() * (results.front().path.size() * 2 + 48));
      for (auto& r : results) {
        // The write the answer names, when it is of this document.
        size_t at = raw.size();
        if (r.writeIndex >= 0 && size_t(r.writeIndex) < raw.size() && raw[size_t(r.writeIndex)].path == r.path)
          at = size_t(r.writeIndex);
        for (size_t i = raw.size(); at == raw.size() && i-- > 0;)
          if (raw[i].path == r.path) at = i;
        const RawWrite* written = at < raw.size() ? &raw[at] : nullptr;
        const size_t keyAt = p.bytes.size();
        if (written && !parts.key(at).empty()) {
          p.bytes += parts.key(at);
        } else {
          try {
            p.bytes +=
                written ? DocumentStore::documentKey(writes[at].path) : DocumentStore::documentKey(decodeRawPath(r.path));
          } catch (const DocdbError&) {
            continue;
          }
        }
        auto keyText = [&] { return p.bytes.substr(keyAt); };
        int64_t version = commitVersion;
        // A document stored as written points at the write in the record,
        // which is kept: its bytes are written once, not again on every ack.
        bool pointsAtRecord = r.exists && r.sameAsWritten && written && storesFieldsWhole(written->kind);
        if (pointsAtRecord) {
          encodeCachedReference(r.path, commitTime, version, batch.id, int64_t(at), record);
        } else if (r.exists && r.sameAsWritten && written) {
          encodeCachedDocument(r.path, commitTime, version, &written->fields, record);
        } else if (r.exists) {
          wire::Document d;
          bool plain, laidOut;
          std::string_view f;
          if (r.document.empty() || !d.ParseFromArray(r.document.data(), int(r.document.size())) ||
              !checkEncodedMap(f = d.fields(), &plain, &laidOut)) {
            p.bytes.resize(keyAt);
            continue;
          }
          version = d.version();
          encodeCachedDocument(d.path(), decodeTimestamp(d.update_time()), version, &f, record, laidOut);
          if (written && listenedTo(writes[at].path)) {
            // What this write made of the version this client had, beside what the backend made of its own.
            const std::string key = keyText();
            std::optional<Map> had;
            if (auto it = answeredFields.find(key); it != answeredFields.end()) had = it->second;
            else had = cachedMap(key);
            Map answeredDoc;
            if (decodeFields(f, answeredDoc)) {
              const auto made = applyWrite(had, writes[at], commitTime);
              if (!made || *made != answeredDoc) broughtAlong.push_back(writes[at].path);
              answeredFields[key] = std::move(answeredDoc);
            }
          }
        } else {
          encodeCachedDocument(r.path, {}, version, nullptr, record);
        }
        if (!(r.exists && !r.sameAsWritten) && !answeredFields.empty()) answeredFields.erase(keyText());
        const size_t valueAt = p.bytes.size();
        p.bytes += record;
        puts.push_back(Put{keyAt, valueAt, p.bytes.size(), version, pointsAtRecord});
      }
    }
    const auto& raw = p.raw();
    p.laidOut = std::any_of(puts.begin(), puts.end(), [](const Put& put) { return put.pointsAtRecord; }) &&
                (batch.laidOut ||
                 std::all_of(raw.begin(), raw.end(),
                             [](const RawWrite& w) { return !storesFieldsWhole(w.kind) || isLaidOut(w.fields); }));
    if (p.laidOut) p.marker = sumBytes(batch.summed ? batch.sum : crc32c(*batch.record));
  }
  Outbox out;
  std::function<void(const Status&)> handler;
  {
    // Only the batches still queued, in its order: those of the account that
    // sent them come first among its own, whatever other accounts left
    // before them (held).
    MutexLock lock(mu_);
    size_t front = 0;
    if (!closed_)
      while (front < answered.size()) {
        auto at = std::lower_bound(pending_.begin(), pending_.end(), answered[front].batch.id,
                                   [](const PendingBatch& b, int64_t v) { return b.id < v; });
        if (at == pending_.end() || at->id != answered[front].batch.id) break;
        ++front;
      }
    if (front == 0) return;
    answered.resize(front);
    prepared.resize(front);
  }
  Status stored;
  std::vector<std::shared_ptr<const Kept>> dropped;  // kept records let go of, freed with the writes
  // Written without the state lock, so sending and reading go on meanwhile;
  // cacheMu_ keeps version checks and writes of backend answers in order.
  // Until a batch leaves the queue below, reads apply its writes over
  // their own results, which changes nothing.
  {
    MutexLock c(cacheMu_);
    leveldb::WriteBatch& b = *ackBatch_;
    b.Clear();
    for (size_t n = 0; n < answered.size(); ++n) {
      const int64_t id = answered[n].batch.id;
      Prepared& p = prepared[n];
      for (auto& put : p.puts) {
        const std::string_view key = p.key(put);
        // Versions only grow: one newer than all the cache holds needs no look.
        if ((versionsKnown_ && put.version > maxCachedVersion_) || shouldReplace(std::string(key), put.version)) {
          const std::string_view value = p.value(put);
          b.Put(leveldb::Slice(key.data(), key.size()), leveldb::Slice(value.data(), value.size()));
          p.keepRecord = p.keepRecord || put.pointsAtRecord;
        }
      }
      if (p.keepRecord) {
        b.Put(keptKey(id), p.marker);
      } else if (!answered[n].conflict) {  // a conflict's record goes once the conflict is kept
        b.Delete(batchKey(id));
        b.Delete(sumKey(id));
      }
    }
    // Batches of several accounts are answered out of id order.
    lastAcknowledged_ = std::max(lastAcknowledged_, answered.back().batch.id);
    b.Put(kLastBatchKey, std::to_string(lastAcknowledged_));
    try {
      cache_->write(b);
      for (size_t n = 0; n < answered.size(); ++n) {
        for (auto& put : prepared[n].puts) noteCachedVersion(put.version);
        if (prepared[n].keepRecord)
          keep(answered[n].batch.id, answered[n].batch.record, prepared[n].raw(), prepared[n].laidOut, true,
               &dropped);
      }
    } catch (const DocdbError& e) {
      stored = e.status();
    }
    trim(b);
  }
  if (!stored.ok()) {
    // Not half applied: the batches stay pending, and the next open sends
    // them again (the backend knows them and answers as for the first time).
    // The store takes no writes until then, so no write still pending can
    // leave the queue: each one's caller, and each waiter, hears of the
    // failure now rather than at the next start.
    Outbox failed;
    {
      MutexLock lock(mu_);
      localFailure_ = Status(stored.code(), "an acknowledged write could not be stored in the local cache, so it "
                                            "stays pending until the database is opened again: " +
                                                stored.message());
      ackFailure_ = localFailure_;
      std::cerr << "docdb: " << localFailure_.message() << "\n";
      const Status failure = ackFailure_;
      for (auto& [id, cb] : completions_) {
        auto c = cb.completion;
        failed.emplace_back(cb.executor, [c, failure] { c(failure); });
      }
      completions_.clear();
      for (auto& [id, cb] : waiters_) {
        auto c = cb.completion;
        failed.emplace_back(cb.executor, [c, failure] { c(failure); });
      }
      waiters_.clear();
    }
    flush(failed);
    return;
  }
  stepHook("answer stored");
  {
    MutexLock lock(mu_);
    leveldb::WriteBatch asked;
    // The writes of batches refused in part that met no newer value go out
    // again as batches of their own, stored in the same synced write as the
    // question and the refused batch's removal: a crash anywhere leaves
    // either the batch, sent again and asked about again, or both its parts.
    std::vector<PendingBatch> resent;
    int64_t highestResent = 0;
    for (auto& a : answered) {
      auto at = std::lower_bound(pending_.begin(), pending_.end(), a.batch.id,
                                 [](const PendingBatch& b, int64_t v) { return b.id < v; });
      if (at != pending_.end() && at->id == a.batch.id) pending_.erase(at);
      size_t askedWrites = 0;
      if (a.conflict) {
        // Kept aside, not sent again: the account is asked, as for a held change.
        std::vector<Write> rebased, unasked;
        HeldWriteConflict conflict = describeRefusedConflict(*a.batch.writes, &rebased, &unasked);
        if (!unasked.empty()) {
          PendingBatch& again = resent.emplace_back();
          again.id = highestResent = nextBatchId_++;
          again.clientId = a.batch.clientId;
          again.held = !ownedBySignedIn(again.clientId);
          auto record = std::make_shared<const std::string>(encodeCommitRecord(again.clientId, again.id, unasked));
          again.sum = crc32c(*record);
          again.summed = true;
          asked.Put(batchKey(again.id), *record);
          asked.Put(sumKey(again.id), sumBytes(again.sum));
          again.record = std::move(record);
          again.writes = std::make_shared<const std::vector<Write>>(std::move(unasked));
        }
        askedWrites = rebased.size();
        keepConflict(a.batch.id, a.batch.clientId, std::move(conflict), std::move(rebased), asked, out);
        asked.Delete(batchKey(a.batch.id));
        asked.Delete(sumKey(a.batch.id));
      }
      auto it = completions_.find(a.batch.id);
      if (it != completions_.end()) {
        auto c = it->second.completion;
        out.emplace_back(it->second.executor, [c, result = a.conflict ? askedStatus(askedWrites) : a.result] { c(result); });
        completions_.erase(it);
      }
      // One asked about is seen again once its unchanged writes are queued again.
      if (!a.conflict) recompute(*a.batch.writes, out);
    }
    if (asked.ApproximateSize() > leveldb::WriteBatch().ApproximateSize()) {
      bool kept = true;
      try {
        cache_->write(asked, true);
      } catch (const DocdbError& e) {
        // Not kept, the batch's record stays: sent again at the next start,
        // it is asked about then, and its unchanged writes go with it.
        kept = false;
        std::cerr << "docdb: cannot keep a change asked about: " << e.what() << "\n";
      }
      if (kept && highestResent) markStored(highestResent);
      // Queued behind every batch stored before them (their ids are the highest).
      if (kept)
        for (auto& again : resent) pending_.push_back(std::move(again));
    }
    for (auto& a : answered)
      if (a.conflict) recompute(*a.batch.writes, out);
    for (auto& [id, a] : arrivals_) {
      std::vector<std::string> ids;
      for (const auto& path : broughtAlong)
        if (path.isChildOf(a.collection)) ids.push_back(path.lastSegment());
      if (!ids.empty()) deliverArrivals(a, std::move(ids), out);
    }
    settleWaiters(out);
    handler = rejectionHandler_;
  }
  cv_.notifyAll();
  stepHook("asked stored");
  // The batches' documents are freed on a thread of their own: a large one
  // takes milliseconds, which neither the next acknowledgement nor the
  // completions after it wait for.
  std::vector<std::shared_ptr<const std::vector<Write>>> freed;
  freed.reserve(answered.size());
  for (auto& a : answered) freed.push_back(std::move(a.batch.writes));
  releases_->post([freed = std::move(freed), dropped = std::move(dropped)] {});
  // A refusal is on record before anyone hears of it.
  for (const auto& a : answered) {
    if (a.result.ok() || a.conflict) continue;
    if (handler)
      handler(a.result);
    else
      std::cerr << "docdb: a write was refused by the backend and rolled back: " << a.result.toString() << "\n";
  }
  flush(out);
}

}  // namespace platform::docdb::internal
