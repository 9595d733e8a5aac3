#include "Tavrine/translations/keys/TranslationKeyProvider2.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/translations/keys/FirstRowIds.h"
#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "Tavrine/translations/keys/KeyIdRules.h"
#include "Tavrine/translations/keys/KeyImportDocument.h"
#include "Tavrine/translations/keys/OrderLockFields.h"
#include "Tavrine/translations/keys/PackedTranslationValues.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/HeapArenas.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QueryParts.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/RxError.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;
using Keys = std::vector<TranslationKeyViewModel>;

namespace {

// Lines written at once share one time stamp: formatting it reads the
// host's zone and builds a formatter each time.
void printProgress(const std::vector<std::string>& lines) {
  const auto time = docdb::Timestamp::now();
  const double now = static_cast<double>(time.seconds()) + time.nanoseconds() / 1e9;
  const std::string stamp = formattedInCurrentTimeZone(now, DateFormat::logStamp);
  for (const auto& text : lines) std::printf("%s%s\n", stamp.c_str(), text.c_str());
  std::fflush(stdout);
}
void printProgress(const std::string& text) { printProgress(std::vector<std::string>{text}); }

template <class T>
std::map<std::string, T> byId(const std::vector<T>& records) {
  std::map<std::string, T> out;
  for (const auto& r : records) out.emplace(r.id, r);
  return out;
}

// Keys from the server past which a load hands its freed memory back.
constexpr std::size_t kLargeServerDelta = 5000;
// Keys of a cache read whose packed values share one block (tens of KB).
constexpr std::size_t kKeysPerSlab = 32;

// One document to one key in `key`, a key as default-made, read in one pass
// from `fields`, the document's stored entries: the data with the load's
// project id and the document id over what it holds.
void storedKey(docdb::FieldCursor fields, std::string_view documentId, const std::string& projectId,
               const KeyConversionContext& foreign, StoredValueLanguages* languages, TranslationKeyViewModel& key,
               PackedValueSlab* slab = nullptr) {
  TranslationKeyDbModel::viewModelFromStored(fields, foreign, languages, key, slab);
  // Copies made at their size: assigned into the empty ids, a long one would
  // get room to grow, which the list would hold with the key.
  key.projectId = std::string(projectId);
  key.id = std::string(documentId);
  key.key = AttributedText(key.id);
}
// Documents to keys in snapshot order, each built in its place; a deleted
// key of a cache read gives none.
Keys keyViewModels(const docdb::QuerySnapshot& snapshot, const std::string& projectId, bool fromCache,
                   const KeyConversionContext& foreign) {
  Keys keys;
  keys.reserve(snapshot.documents.size());
  StoredValueLanguages languages(*foreign.languageProvider);
  for (const auto& document : snapshot.documents) {
    storedKey(document.storedFields(), document.documentID(), projectId, foreign, &languages, keys.emplace_back());
    if (fromCache && keys.back().isDeleted) keys.pop_back();
  }
  return keys;
}

// Where a stored key goes in a load, read before the rest of it: its bucket
// as the bucket-ordered queries see it (a number, ints and doubles alike;
// anything else has no place in any group) and its deletion mark. The first
// entry of a name stands, as when decoding.
struct StoredKeyPlace {
  std::optional<double> bucket;
  bool deleted = false;
};
StoredKeyPlace placeOfStoredKey(docdb::FieldCursor entries) {
  StoredKeyPlace place;
  bool bucketSeen = false, deletedSeen = false;
  while ((!bucketSeen || !deletedSeen) && entries.next()) {
    const std::string_view name = entries.name();
    if (!bucketSeen && name == "bucket") {
      bucketSeen = true;
      if (const auto i = entries.integer()) {
        place.bucket = static_cast<double>(*i);
      } else if (entries.type() == docdb::Value::Type::Double) {
        const double d = *entries.value().ifDouble();
        if (d == d) place.bucket = d;  // NaN sorts before every bucket
      }
    } else if (!deletedSeen && name == "isDeleted") {
      deletedSeen = true;
      place.deleted = entries.boolean().value_or(false);
    }
  }
  return place;
}

// Whether a cache read of `groupCount` bucket groups holds a key of this bucket.
bool inSomeGroup(double bucket, int groupCount) {
  const int span = TranslationKeyProvider2::bucketCount / groupCount;
  for (int g = 0; g < groupCount; ++g) {
    if (bucket >= g * span && bucket <= g * span + span - 1) return true;
  }
  return false;
}

// The cache read of a load: the collection's parts are read and converted at
// once on the keys queue, each part building its live keys straight into the
// places of its documents in one array (deleted keys and buckets in no group
// are left out, read from those two fields alone). Once every part is
// converted, the keys are ordered by bucket and then by document id in that
// array, as the groups' queries ordered by "bucket" would give them one after
// another.
struct CachedPartsRead {
  std::string projectId;
  std::shared_ptr<const KeyConversionContext> foreign;
  int groupCount = 4;
  int bucketSpan = 6;
  // One place per document; a place without a live key keeps no bucket.
  Keys slots;
  std::vector<std::optional<double>> buckets;
  platform::Mutex mutex;
  std::exception_ptr error GUARDED_BY(mutex);
  std::atomic<bool> finished{false};

  void fail(std::exception_ptr e) {
    platform::MutexLock lock(mutex);
    if (!error) error = std::move(e);
  }

  bool failed() { return failure() != nullptr; }

  std::exception_ptr failure() {
    platform::MutexLock lock(mutex);
    return error;
  }

  // Parts as the scan hands them on, by range and place in it, put in one
  // array once all have come. Each part's keys are mapped on their own, so
  // that the part's memory goes back to the system as it is moved into the
  // array: a project's key array, beside its parts still resident, doubled
  // it at the end of the load.
  struct Part {
    std::vector<TranslationKeyViewModel, MappedBlocks<TranslationKeyViewModel>> keys;
    std::vector<std::optional<double>> buckets;
  };
  std::map<std::pair<std::size_t, std::size_t>, Part> parts GUARDED_BY(mutex);

  void convertStreamed(std::size_t range, std::size_t first, const std::vector<docdb::StoredDocument>& documents) {
    Part part;
    part.keys.resize(documents.size());
    part.buckets.resize(documents.size());
    convertInto(documents, part.keys.data(), part.buckets.data());
    platform::MutexLock lock(mutex);
    parts.emplace(std::make_pair(range, first), std::move(part));
  }

  void dropParts() {
    platform::MutexLock lock(mutex);
    parts = {};
  }

  // The streamed parts in their order, each let go once moved; then in id
  // order, which the keys of the batches this client stored leave where
  // they were written in another order (they come record by record), as
  // does a stored id with "%" or "/" in it.
  void joinParts() {
    // Waits for a preview still pointing into the parts.
    platform::MutexLock lock(mutex);
    std::size_t total = 0;
    for (const auto& [at, part] : parts) total += part.keys.size();
    slots.reserve(total);
    buckets.reserve(total);
    for (auto& [at, part] : parts) {
      // The fresh pages each part is written into, at once.
      populateForWriting(slots.data() + slots.size(), part.keys.size() * sizeof(TranslationKeyViewModel));
      std::move(part.keys.begin(), part.keys.end(), std::back_inserter(slots));
      buckets.insert(buckets.end(), part.buckets.begin(), part.buckets.end());
      part = {};
    }
    parts.clear();
    const std::string* previous = nullptr;
    bool inOrder = true;
    for (std::size_t place = 0; place < slots.size() && inOrder; ++place) {
      if (!buckets[place]) continue;
      inOrder = !previous || *previous < slots[place].id;
      previous = &slots[place].id;
    }
    if (inOrder) return;
    // The live keys by id, then the others as they came: ordered in a
    // small array (each id's first eight bytes, its whole id where those
    // tie) and moved along the order's cycles in place, without a second
    // array of keys (15 MB at the peak of a load of 100,000).
    struct Rank {
      bool dead;
      std::uint64_t prefix;
      std::uint32_t place;
    };
    const auto count = static_cast<std::uint32_t>(slots.size());
    std::vector<Rank> ranks(count);
    for (std::uint32_t place = 0; place < count; ++place) {
      const std::string& id = slots[place].id;
      std::uint64_t prefix = 0;
      for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0u);
      ranks[place] = {!buckets[place], prefix, place};
    }
    std::sort(ranks.begin(), ranks.end(), [&](const Rank& a, const Rank& b) {
      if (a.dead != b.dead) return !a.dead;
      if (!a.dead && a.prefix != b.prefix) return a.prefix < b.prefix;
      if (!a.dead)
        if (const int c = slots[a.place].id.compare(slots[b.place].id)) return c < 0;
      return a.place < b.place;
    });
    // Place i takes the key at ranks[i].place; a place done points at itself.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (ranks[i].place == i) continue;
      TranslationKeyViewModel key = std::move(slots[i]);
      const std::optional<double> bucket = buckets[i];
      for (std::uint32_t at = i;;) {
        const std::uint32_t from = ranks[at].place;
        ranks[at].place = at;
        if (from == i) {
          slots[at] = std::move(key);
          buckets[at] = bucket;
          break;
        }
        slots[at] = std::move(slots[from]);
        buckets[at] = buckets[from];
        at = from;
      }
    }
  }

  void convertInto(const std::vector<docdb::StoredDocument>& documents, TranslationKeyViewModel* keys,
                   std::optional<double>* keyBuckets) {
    StoredValueLanguages languages(*foreign->languageProvider);
    try {
      // The packed values of a few dozen keys at a time in one block: what a
      // copy of one key keeps alive stays small.
      PackedValueSlab slab;
      for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto& document = documents[i];
        const auto place = placeOfStoredKey(document.fields);
        if (place.bucket && !place.deleted && groupOf(*place.bucket) >= 0) {
          storedKey(document.fields, document.id, projectId, *foreign, &languages, keys[i], &slab);
          keyBuckets[i] = *place.bucket;
          if (slab.size() == kKeysPerSlab) slab.seal();
        }
      }
      slab.seal();
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // The live places ordered by bucket and then by place, with room for the
  // other places after them. Whole buckets, as keys are written, are counted
  // into place; a fraction in a group takes a stable sort of the places,
  // which come in order.
  std::vector<std::uint32_t> liveInOrder() const {
    const auto whole = static_cast<std::size_t>(groupCount * bucketSpan);
    std::vector<std::uint32_t> starts(whole + 1, 0);
    std::size_t count = 0;
    bool counted = true;
    for (const auto& bucket : buckets) {
      if (!bucket) continue;
      ++count;
      const double b = *bucket;
      if (b >= 0 && b < static_cast<double>(whole) && b == static_cast<double>(static_cast<std::size_t>(b))) {
        ++starts[static_cast<std::size_t>(b) + 1];
      } else {
        counted = false;
      }
    }
    std::vector<std::uint32_t> order;
    order.reserve(slots.size());
    if (counted) {
      order.resize(count);
      for (std::size_t b = 1; b <= whole; ++b) starts[b] += starts[b - 1];
      for (std::uint32_t place = 0; place < buckets.size(); ++place) {
        if (buckets[place]) order[starts[static_cast<std::size_t>(*buckets[place])]++] = place;
      }
      return order;
    }
    for (std::uint32_t place = 0; place < buckets.size(); ++place) {
      if (buckets[place]) order.push_back(place);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return *buckets[a] < *buckets[b]; });
    return order;
  }

  // The keys in one array, ordered, and where each group ends in it.
  std::pair<Keys, std::vector<std::size_t>> ordered() {
    // Which place's key goes to each place: the live ones in order, the rest after them.
    std::vector<std::uint32_t> source = liveInOrder();
    const std::size_t live = source.size();
    std::vector<std::size_t> groupEnds(static_cast<std::size_t>(groupCount), 0);
    for (std::size_t rank = 0; rank < live; ++rank) {
      groupEnds[static_cast<std::size_t>(groupOf(*buckets[source[rank]]))] = rank + 1;
    }
    for (std::uint32_t place = 0; place < slots.size(); ++place) {
      if (!buckets[place]) source.push_back(place);
    }
    buckets = {};
    for (std::size_t g = 1; g < groupEnds.size(); ++g) groupEnds[g] = std::max(groupEnds[g], groupEnds[g - 1]);
    // In place, cycle by cycle, each key moved once (one held aside per
    // cycle): no second array of keys. The places a cycle visits are
    // scattered over the array, so the keys a few steps ahead are fetched
    // while the current one moves.
    constexpr int ahead = 6;
    auto fetch = [&](std::uint32_t place) {
      const auto* bytes = reinterpret_cast<const char*>(&slots[place]);
      for (std::size_t line = 0; line < sizeof(TranslationKeyViewModel); line += 64) {
        __builtin_prefetch(bytes + line, 1);
      }
    };
    std::vector<bool> placed(slots.size(), false);
    for (std::uint32_t start = 0; start < slots.size(); ++start) {
      if (placed[start] || source[start] == start) continue;
      TranslationKeyViewModel held = std::move(slots[start]);
      std::uint32_t at = start;
      std::uint32_t next = start;
      for (int step = 0; step < ahead; ++step) fetch(next = source[next]);
      while (source[at] != start) {
        fetch(next = source[next]);
        slots[at] = std::move(slots[source[at]]);
        placed[at] = true;
        at = source[at];
      }
      slots[at] = std::move(held);
      placed[at] = true;
    }
    slots.resize(live);
    return {std::move(slots), std::move(groupEnds)};
  }

  // The keys in one array, or cut into one array per group.
  std::vector<Keys> groups(bool joined) {
    auto [keys, groupEnds] = ordered();
    std::vector<Keys> out;
    if (joined) {
      out.push_back(std::move(keys));
      return out;
    }
    std::size_t from = 0;
    for (const auto end : groupEnds) {
      out.emplace_back(std::make_move_iterator(keys.begin() + static_cast<std::ptrdiff_t>(from)),
                       std::make_move_iterator(keys.begin() + static_cast<std::ptrdiff_t>(end)));
      from = end;
    }
    return out;
  }

  // The live keys converted so far; `visit` sees each. They stay where they
  // are while `mutex` is held.
  template <class Visit>
  void visitLive(Visit visit) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    for (const auto& [at, part] : parts)
      for (std::size_t i = 0; i < part.keys.size(); ++i)
        if (part.buckets[i]) visit(part.keys[i]);
  }

  int groupOf(double bucket) const {
    for (int g = 0; g < groupCount; ++g) {
      if (bucket >= g * bucketSpan && bucket <= g * bucketSpan + bucketSpan - 1) return g;
    }
    return -1;
  }
};

}  // namespace

// Who watches a project's first sync for its first rows.
struct TranslationKeyProvider2::SyncPreviews {
  struct Watcher {
    std::string projectId;
    SortAndOrder sorting;
    std::size_t rows = 0;
    rx::AnyObserver<Keys> observer;
  };
  platform::Mutex mutex;
  std::uint64_t next GUARDED_BY(mutex) = 0;
  std::map<std::uint64_t, Watcher> watchers GUARDED_BY(mutex);
  // Whole loads of never synced projects still to give their keys.
  std::map<std::string, int> loads GUARDED_BY(mutex);

  // 0: no load of the project is on its way, so no sync is to come.
  std::uint64_t add(Watcher watcher) {
    platform::MutexLock lock(mutex);
    if (loads[watcher.projectId] == 0) return 0;
    watchers.emplace(++next, std::move(watcher));
    return next;
  }
  void beginLoad(const std::string& projectId) {
    platform::MutexLock lock(mutex);
    ++loads[projectId];
  }
  void endLoad(const std::string& projectId) {
    bool last;
    {
      platform::MutexLock lock(mutex);
      last = --loads[projectId] == 0;
    }
    if (last) complete(projectId);
  }
  // A whole load on its way, from its subscription to its first keys or its end.
  struct PendingLoad {
    std::shared_ptr<SyncPreviews> previews;
    std::string projectId;
    std::atomic<bool> ended{false};
    PendingLoad(std::shared_ptr<SyncPreviews> p, std::string id) : previews(std::move(p)), projectId(std::move(id)) {
      previews->beginLoad(projectId);
    }
    ~PendingLoad() { end(); }
    void end() {
      if (!ended.exchange(true)) previews->endLoad(projectId);
    }
  };
  void remove(std::uint64_t id) {
    platform::MutexLock lock(mutex);
    watchers.erase(id);
  }
  std::vector<Watcher> of(const std::string& projectId) {
    std::vector<Watcher> out;
    platform::MutexLock lock(mutex);
    for (const auto& [id, w] : watchers)
      if (w.projectId == projectId) out.push_back(w);
    return out;
  }
  // Ends the watchers of the project.
  void complete(const std::string& projectId) {
    std::vector<Watcher> ended;
    {
      platform::MutexLock lock(mutex);
      for (auto it = watchers.begin(); it != watchers.end();) {
        if (it->second.projectId != projectId) {
          ++it;
          continue;
        }
        ended.push_back(std::move(it->second));
        it = watchers.erase(it);
      }
    }
    for (auto& w : ended) w.observer.onCompleted();
  }
};

namespace {

// Whether what the query's client has cached so far reached the disk.
bool cacheSynced(const docdb::Query& query) {
  try {
    docdb::syncCache(query);
    return true;
  } catch (const docdb::DocdbError& e) {
    std::printf("the keys read from the server could not be synced to the disk: %s\n", e.what());
    return false;
  }
}

// Between two previews of a first sync's keys: about what a list repaints in.
constexpr auto kPreviewInterval = std::chrono::milliseconds(300);

// A first sync's pages, converted on the keys queue in parts as they come;
// ends once the last page is converted, or at the first failure.
struct ServerPages : std::enable_shared_from_this<ServerPages> {
  docdb::Query collection;
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue, keysQueue;
  std::size_t pageSize = 4000, firstPageSize = 1000, partSize = 250;
  std::size_t ranges = 2;
  bool joined = true;
  CachedPartsRead read;
  std::function<void(TranslationKeyProvider2::PagedServerRead)> done;
  std::function<void(bool cached, std::size_t answered)> whenCached;

  platform::Mutex mutex;
  Keys outside GUARDED_BY(mutex);
  std::size_t converting GUARDED_BY(mutex) = 0;  // parts not yet converted
  bool lastArrived GUARDED_BY(mutex) = false;
  // On the page's callback, one at a time: each range's pages so far, and the documents.
  std::vector<std::size_t> pages;
  std::size_t answered = 0;
  std::atomic<bool> ended{false};
  // The cache's end and the conversions', whichever comes first waiting for the other.
  std::optional<bool> cacheWhole GUARDED_BY(mutex), convertedWhole GUARDED_BY(mutex);
  std::optional<TranslationKeyProvider2::PagedServerRead> failed GUARDED_BY(mutex);
  std::shared_ptr<TranslationKeyProvider2::SyncPreviews> previews;
  platform::Mutex previewMutex;
  std::optional<std::chrono::steady_clock::time_point> lastPreview GUARDED_BY(previewMutex);

  explicit ServerPages(docdb::Query query) : collection(std::move(query)) {}

  void start() {
    docdb::readServerPagesInRanges(
        collection, firstPageSize, pageSize, ranges,
        [self = shared_from_this()](std::size_t range, const docdb::QuerySnapshot& page, bool last,
                                    const docdb::Status& status) { self->arrived(range, page, last, status); },
        [self = shared_from_this()](const docdb::Status& status) { self->cached(status); },
        [queue = networkQueue](docdb::Task task) { queue->async(std::move(task)); });
  }

  // Every page in the cache and on the disk, or why not: the sync's date is
  // kept apart from the cache, and stored only after it.
  void cached(const docdb::Status& status) {
    if (!status.ok()) std::printf("the keys read from the server could not be cached: %s\n", status.message().c_str());
    std::optional<TranslationKeyProvider2::PagedServerRead> failure;
    {
      platform::MutexLock lock(mutex);
      cacheWhole = status.ok();
      failure.swap(failed);
    }
    // A failed read goes on to the cache's keys once the cache holds every page it read.
    if (failure) done(std::move(*failure));
    settle();
  }

  // A read that never started: nothing goes into the cache.
  void abandon() {
    {
      platform::MutexLock lock(mutex);
      cacheWhole = false;
    }
    end(false);
  }

  void settle() {
    bool whole;
    {
      platform::MutexLock lock(mutex);
      if (!cacheWhole || !convertedWhole) return;
      whole = *cacheWhole && *convertedWhole;
    }
    if (whenCached) whenCached(whole, answered);
  }

  void arrived(std::size_t range, const docdb::QuerySnapshot& snapshot, bool last, const docdb::Status& status) {
    if (ended) return;
    if (!status.ok()) return end(false);
    if (pages.size() <= range) pages.resize(range + 1, 0);
    // The ranges follow each other in id order, and so do each one's pages:
    // the parts join in id order.
    const std::size_t page = (range << 32) | pages[range]++;
    auto documents = std::make_shared<const docdb::QueryDocuments>(snapshot.documents);
    const std::size_t count = documents->size();
    answered += count;
    const std::size_t parts = (count + partSize - 1) / partSize;
    {
      platform::MutexLock lock(mutex);
      converting += parts;
      lastArrived = last;
    }
    for (std::size_t first = 0; first < count; first += partSize) {
      keysQueue->async(
          [self = shared_from_this(), documents, page, first, n = std::min(partSize, count - first)]() mutable {
            self->convert(std::move(documents), page, first, n);
          });
    }
    if (parts == 0) finishIfConverted();
  }

  // Each part lets go of its page's answer before it counts as converted: the
  // last one ends the read, which should not hold a page's answer meanwhile.
  void convert(std::shared_ptr<const docdb::QueryDocuments> documents, std::size_t page, std::size_t first,
               std::size_t n) {
    if (!ended && !read.failed()) {
      std::vector<docdb::StoredDocument> part;
      part.reserve(n);
      for (std::size_t i = first; i < first + n; ++i)
        part.push_back({(*documents)[i].documentID(), (*documents)[i].storedFields()});
      read.convertStreamed(page, first, part);
      // The live keys of no group's bucket, which a cache read leaves out.
      Keys others;
      try {
        StoredValueLanguages languages(*read.foreign->languageProvider);
        for (const auto& document : part) {
          const auto place = placeOfStoredKey(document.fields);
          if (place.deleted || (place.bucket && inSomeGroup(*place.bucket, read.groupCount))) continue;
          storedKey(document.fields, document.id, read.projectId, *read.foreign, &languages, others.emplace_back());
        }
      } catch (...) {
        read.fail(std::current_exception());
      }
      if (!others.empty()) {
        platform::MutexLock lock(mutex);
        std::move(others.begin(), others.end(), std::back_inserter(outside));
      }
    }
    documents.reset();
    {
      platform::MutexLock lock(mutex);
      --converting;
    }
    preview();
    finishIfConverted();
  }

  // The first rows of the keys converted so far to each watcher: the first
  // time at once, then once an interval has passed.
  void preview() {
    if (!previews || ended) return;
    const auto watchers = previews->of(read.projectId);
    if (watchers.empty()) return;
    if (!previewMutex.try_lock()) return;
    platform::MutexLock emitting(previewMutex, std::adopt_lock);
    const auto now = std::chrono::steady_clock::now();
    if (lastPreview && now - *lastPreview < kPreviewInterval) return;
    lastPreview = now;
    for (const auto& w : watchers) {
      Keys first;
      {
        // The keys pointed at stay put until copied: the end's join waits.
        platform::MutexLock converted(read.mutex);
        std::vector<const TranslationKeyViewModel*> live;
        read.visitLive([&](const TranslationKeyViewModel& k) { live.push_back(&k); });
        platform::MutexLock lock(mutex);
        for (const auto& k : outside) live.push_back(&k);
        const auto rows = std::min(w.rows, live.size());
        const auto precedes = [&](const TranslationKeyViewModel* a, const TranslationKeyViewModel* b) {
          return keyPrecedes(*a, *b, w.sorting);
        };
        std::partial_sort(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(rows), live.end(), precedes);
        first.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i) first.push_back(*live[i]);
      }
      w.observer.onNext(std::move(first));
    }
  }

  void finishIfConverted() {
    {
      platform::MutexLock lock(mutex);
      if (!lastArrived || converting > 0) return;
    }
    end(!read.failed());
  }

  void end(bool succeeded) {
    if (ended.exchange(true)) return;
    TranslationKeyProvider2::PagedServerRead result;
    result.answered = answered;
    if (succeeded) {
      read.joinParts();
      result.groups = std::make_shared<std::vector<Keys>>(read.groups(joined));
      platform::MutexLock lock(mutex);
      result.outside = std::make_shared<Keys>(std::move(outside));
      result.succeeded = true;
    }
    read.slots = {};
    read.dropParts();
    if (previews) previews->complete(read.projectId);
    bool now = succeeded;
    {
      platform::MutexLock lock(mutex);
      convertedWhole = succeeded;
      if (!succeeded && !cacheWhole) {
        failed = std::move(result);
        now = false;
      } else {
        now = true;
      }
    }
    if (now) done(std::move(result));
    settle();
  }
};

std::string contentType(SupportedFileUti uti) {
  switch (uti) {
    case SupportedFileUti::png: return "image/png";
    case SupportedFileUti::jpeg: return "image/jpeg";
    case SupportedFileUti::svg: return "image/svg+xml";
    case SupportedFileUti::pdf: return "application/pdf";
    case SupportedFileUti::json: return "application/json";
    default: return "application/octet-stream";
  }
}

// Every single, each once; the values in order. An empty list succeeds at once.
template <class T>
rx::Single<std::vector<T>> all(std::vector<rx::Single<T>> singles) {
  if (singles.empty()) return rx::Single<std::vector<T>>::just({});
  std::vector<rx::Observable<T>> sources;
  for (auto& s : singles) sources.push_back(s.asObservable());
  return rx::combineLatest(std::move(sources)).take(1).asSingle();
}

}  // namespace

TranslationKeyProvider2::TranslationKeyProvider2(Dependencies dependencies)
    : TranslationKeyProvider2(std::move(dependencies), Behaviour()) {}

TranslationKeyProvider2::TranslationKeyProvider2(Dependencies dependencies, Behaviour behaviour)
    : d_(std::move(dependencies)), behaviour_(behaviour), previews_(std::make_shared<SyncPreviews>()) {
  if (!d_.keysImported) d_.keysImported = std::make_shared<const platform::rx::PublishSubject<std::string>>();
  if (!d_.keysSaved) d_.keysSaved = std::make_shared<const platform::rx::PublishSubject<TranslationKeyViewModel>>();
  if (!d_.savesRefused) d_.savesRefused = std::make_shared<const platform::rx::PublishSubject<RefusedKeySave>>();
}

rx::Observable<std::shared_ptr<const KeyConversionContext>> TranslationKeyProvider2::conversionContexts(
    const std::string& projectId, const std::string& organizationId) {
  auto& f = *d_.foreignRecords;
  auto first = rx::combineLatest(f.statuses(projectId).distinctUntilChanged(), f.platforms(projectId).distinctUntilChanged(),
                                 f.tags(projectId).distinctUntilChanged());
  auto second = rx::combineLatest(f.features(projectId).distinctUntilChanged(),
                                  f.milestones(projectId).distinctUntilChanged(), f.terms(organizationId).distinctUntilChanged());
  auto languages = d_.languageProvider;
  auto files = d_.fileCacher;
  return rx::combineLatest(first, second)
      .observeOn(d_.networkScheduler)
      .map([languages, files](const auto& tuple) {
        const auto& [a, b] = tuple;
        auto context = std::make_shared<KeyConversionContext>();
        context->languageProvider = languages.get();
        context->fileCacher = files.get();
        context->statuses = byId(std::get<0>(a));
        context->platforms = byId(std::get<1>(a));
        context->tags = byId(std::get<2>(a));
        context->features = byId(std::get<0>(b));
        context->milestones = byId(std::get<1>(b));
        context->terms = std::get<2>(b);
        // Keep the language table alive as long as the context.
        context->languageOwner = languages;
        context->fileCacherOwner = files;
        return std::shared_ptr<const KeyConversionContext>(std::move(context));
      });
}

rx::Observable<Keys> TranslationKeyProvider2::keysWithAttributes(const std::string& projectId,
                                                                 const std::string& organizationId) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  auto contexts = conversionContexts(projectId, organizationId);
  // The first load starts at once; changes that follow within the quiet time
  // are taken together, the newest at its end.
  if (behaviour_.quietTime) contexts = contexts.throttle(*behaviour_.quietTime, d_.networkScheduler);
  // Watchers of a first sync's first rows wait for a load of a project never synced.
  auto previews = previews_;
  auto remoteSync = d_.remoteSync;
  auto announced = [previews, remoteSync, projectId](rx::Observable<Keys> whole) {
    return rx::Observable<Keys>::deferred([previews, remoteSync, projectId, whole] {
      if (!remoteSync || remoteSync->lastTranslationKeysSyncDate(projectId)) return whole;
      auto pending = std::make_shared<SyncPreviews::PendingLoad>(previews, projectId);
      rx::DoHooks<Keys> hooks;
      hooks.onNext = [pending](const Keys&) { pending->end(); };
      hooks.onError = [pending](std::exception_ptr) { pending->end(); };
      hooks.onCompleted = [pending] { pending->end(); };
      hooks.onDispose = [pending] { pending->end(); };
      return whole.doOn(std::move(hooks));
    });
  };
  return announced(contexts
      .flatMapLatest([weak, projectId](const std::shared_ptr<const KeyConversionContext>& context) {
        auto self = weak.lock();
        if (!self) return rx::Observable<KeyGroups>::empty();
        return self->loadKeyGroups(projectId, context, cacheGroupCount, true);
      })
      // The cached groups arrive one after another in one array.
      .map([weak, projectId, keysQueue = d_.keysIoScheduler](const KeyGroups& groups) {
        const bool large = !groups->empty() && groups->front().size() >= kLargeServerDelta;
        auto keys = mergeKeyGroups(std::move(*groups), 1);
        // A large delta (a first sync) peaked at several times what the keys
        // hold; its answer and the cached keys it replaced are freed by now,
        // and that memory goes back to the system.
        if (large) keysQueue->schedule([] { releaseFreedHeap(); });
        if (auto self = weak.lock()) self->keepFirstRows(projectId, keys);
        return keys;
      }));
}

void TranslationKeyProvider2::keepFirstRows(const std::string& projectId, const Keys& keys) {
  if (d_.firstRowsFolder.empty()) return;
  auto rows = std::make_shared<const FirstRowIds>(firstRowIdsOf(projectId, keys));
  {
    platform::MutexLock lock(firstRowsMutex_);
    auto& kept = firstRowsKept_[projectId];
    if (kept && *kept == *rows) return;
    kept = rows;
  }
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  d_.keysIoScheduler->schedule([weak, projectId, rows] {
    auto self = weak.lock();
    if (!self) return;
    // One write at a time, the newest only: an older list never lands over a newer one.
    platform::MutexLock writing(self->firstRowsWriteMutex_);
    {
      platform::MutexLock lock(self->firstRowsMutex_);
      if (self->firstRowsKept_[projectId] != rows) return;
    }
    storeFirstRowIds(self->d_.firstRowsFolder, *rows);
  });
}

rx::Observable<Keys> TranslationKeyProvider2::firstKeys(const std::string& projectId, const std::string& organizationId,
                                                        SortAndOrder sorting) {
  // A project never synced has no first rows kept: its first sync's pages give them, after.
  auto synced = firstSyncedKeys(projectId, sorting, FirstRowIds::rowsKept);
  if (d_.firstRowsFolder.empty()) return synced;
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  // The stored ids and their documents, read while the joined records are read.
  using Documents = std::shared_ptr<const std::vector<docdb::DocumentSnapshot>>;
  auto documents = rx::Single<Documents>::create([weak, projectId, sorting](rx::SingleObserver<Documents> observer) {
    auto out = std::make_shared<std::vector<docdb::DocumentSnapshot>>();
    auto self = weak.lock();
    if (!self) return rx::Disposable();  // stays silent
    auto rows = readFirstRowIds(self->d_.firstRowsFolder, projectId);
    if (rows) {
      {
        platform::MutexLock lock(self->firstRowsMutex_);
        auto& kept = self->firstRowsKept_[projectId];
        if (!kept) kept = std::make_shared<const FirstRowIds>(*rows);
      }
      const auto collection = self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId);
      const auto& ids = rows->ids(sorting);
      out->reserve(ids.size());
      for (const auto& id : ids) {
        collection.document(id).getDocument(
            docdb::Source::Cache,
            [out](const docdb::DocumentSnapshot& document, const docdb::Status& status) {
              if (status.ok() && document.exists()) out->push_back(document);
            },
            docdb::immediateExecutor());
      }
    }
    observer.onSuccess(std::move(out));
    return rx::Disposable();
  });
  auto stored = rx::zip(conversionContexts(projectId, organizationId).take(1),
                 documents.subscribeOn(d_.keysIoScheduler).asObservable())
      .observeOn(d_.keysIoScheduler)
      .map([projectId](const std::tuple<std::shared_ptr<const KeyConversionContext>, Documents>& read) {
        const auto& [foreign, documents] = read;
        Keys keys;
        keys.reserve(documents->size());
        StoredValueLanguages languages(*foreign->languageProvider);
        for (const auto& document : *documents) {
          // What the whole load would leave out stays out: deleted keys, keys of no bucket.
          const auto place = placeOfStoredKey(document.storedFields());
          if (place.deleted || !place.bucket || !inSomeGroup(*place.bucket, cacheGroupCount)) continue;
          storedKey(document.storedFields(), document.documentID(), projectId, *foreign, &languages, keys.emplace_back());
        }
        return keys;
      })
      // No first rows are no failure: the whole load tells of what went wrong.
      .catchAndReturn(Keys{});
  return rx::concat(std::move(stored), std::move(synced));
}

rx::Observable<std::vector<Keys>> TranslationKeyProvider2::syncKeys(const std::string& projectId,
                                                                    std::shared_ptr<const KeyConversionContext> foreign,
                                                                    int groupCount) {
  return loadKeyGroups(projectId, std::move(foreign), groupCount, false).map([](const KeyGroups& groups) {
    return std::move(*groups);
  });
}

rx::Observable<TranslationKeyProvider2::KeyGroups> TranslationKeyProvider2::loadKeyGroups(
    const std::string& projectId, std::shared_ptr<const KeyConversionContext> foreign, int groupCount, bool joined) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Observable<KeyGroups>::deferred([weak, projectId, foreign, groupCount, joined]() {
    auto self = weak.lock();
    if (!self) return rx::Observable<KeyGroups>::empty();
    const auto now = docdb::Timestamp::now();
    auto last = self->d_.remoteSync ? self->d_.remoteSync->lastTranslationKeysSyncDate(projectId) : std::nullopt;
    if (last) {
      std::printf("last time we synced the keys was on: %s\n",
                  formattedInCurrentTimeZone(static_cast<double>(last->seconds()), DateFormat::logStamp).c_str());
    } else {
      std::printf("we never synced the keys for this project %s\n", projectId.c_str());
    }
    const auto bound = last ? last->addingSeconds(-self->behaviour_.deltaOverlapSeconds) : referenceDate();
    const bool fromNewest = self->behaviour_.syncDateFromNewestModification;

    // The new date is stored only once the delta it covers has been read, so
    // that a failed delta is asked for again next time.
    auto remoteSync = self->d_.remoteSync;
    auto server = self->readServerDelta(projectId, bound, foreign)
                      .map([remoteSync, projectId, now, fromNewest](const ServerRead& read) {
                        if (read.succeeded && remoteSync) {
                          if (!fromNewest) {
                            remoteSync->saveTypeSyncDate(projectId, now, DataEntityType::translationKey);
                          } else if (read.newestModification) {
                            remoteSync->saveTypeSyncDate(projectId, *read.newestModification,
                                                         DataEntityType::translationKey);
                          }
                        }
                        return read.keys;
                      })
                      .observeOn(self->d_.networkScheduler);
    // The scan runs where it is subscribed: on the keys queue, so that the network
    // queue stays free for the other records an open reads meanwhile.
    auto cached = self->readCachedGroups(projectId, groupCount, joined, foreign)
                      .subscribeOn(self->d_.keysIoScheduler)
                      .observeOn(self->d_.keysIoScheduler);
    auto join = [](const std::shared_ptr<Keys>& serverKeys, KeyGroups& groups) {
      auto all = std::make_shared<std::vector<Keys>>();
      all->reserve(groups->size() + 1);
      all->push_back(std::move(*serverKeys));
      for (auto& group : *groups) all->push_back(std::move(group));
      return all;
    };
    if (!last && !fromNewest) {
      // A first sync reads every key from the server page by page, each
      // page cached and converted as the next one comes. The date is stored
      // once the last page is: a sync cut short (a failed page, the program
      // closed) leaves it unset, so that the next load syncs again; the pages
      // before are cached by then, and a cache read shows them with the rest.
      auto weakSelf = std::weak_ptr<TranslationKeyProvider2>(self);
      // The list has the keys before the cache has them all: the date goes
      // once the cache does, and the pages' memory back to the system.
      auto keysQueue = self->d_.keysIoScheduler;
      auto whenCached = [remoteSync, projectId, now, keysQueue](bool whole, std::size_t answered) {
        if (whole && remoteSync) remoteSync->saveTypeSyncDate(projectId, now, DataEntityType::translationKey);
        if (answered >= kLargeServerDelta) keysQueue->schedule([] { releaseFreedHeap(); });
      };
      return self->readServerPages(projectId, foreign, groupCount, joined, whenCached)
          .flatMap([weakSelf, projectId, groupCount, joined, foreign, join](const PagedServerRead& read) {
            auto self = weakSelf.lock();
            if (!self) return rx::Single<KeyGroups>::never();
            auto keysQueue = self->d_.keysIoScheduler;
            if (read.succeeded) {
              KeyGroups groups = read.groups;
              return rx::Single<KeyGroups>::just(join(read.outside, groups));
            }
            return self->readCachedGroups(projectId, groupCount, joined, foreign)
                .subscribeOn(keysQueue)
                .observeOn(keysQueue)
                .map([join](KeyGroups groups) { return join(std::make_shared<Keys>(), groups); });
          })
          .asObservable()
          .observeOn(self->d_.networkScheduler);
    }
    // The delta is asked for first: the backend answers it while the cache
    // is read.
    return rx::zip(server, cached)
        .map([](const std::tuple<std::shared_ptr<Keys>, KeyGroups>& reads) {
          const auto& [serverKeys, groups] = reads;
          auto all = std::make_shared<std::vector<Keys>>();
          all->reserve(groups->size() + 1);
          all->push_back(std::move(*serverKeys));
          for (auto& group : *groups) all->push_back(std::move(group));
          return all;
        })
        .asObservable()
        .observeOn(self->d_.networkScheduler);
  });
}

rx::Single<TranslationKeyProvider2::KeyGroups> TranslationKeyProvider2::readCachedGroups(
    const std::string& projectId, int groupCount, bool joined, std::shared_ptr<const KeyConversionContext> foreign) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<KeyGroups>::create([weak, projectId, groupCount, joined,
                                        foreign](rx::SingleObserver<KeyGroups> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();  // stays silent
    auto queue = self->d_.keysIoQueue;
    const auto partSize = std::max<std::size_t>(1, self->behaviour_.cachedPartSize);
    auto read = std::make_shared<CachedPartsRead>();
    read->projectId = projectId;
    read->foreign = foreign;
    read->groupCount = groupCount;
    read->bucketSpan = bucketCount / groupCount;
    auto finish = [read, observer, joined](const docdb::Status& status) {
      if (read->finished.exchange(true)) return;
      if (!status.ok()) read->fail(std::make_exception_ptr(docdb::DocdbError(status)));
      if (!read->failed()) read->joinParts();
      if (auto failure = read->failure()) {
        read->slots = {};
        read->dropParts();
        observer.onError(std::make_exception_ptr(
            TavrineError::cannotDownloadTranslationKeys(failureInWords(failure))));
        return;
      }
      auto groups = std::make_shared<std::vector<Keys>>(read->groups(joined));
      // Logged once the keys are on their way, off the load's path.
      observer.onSuccess(groups);
      std::vector<std::string> lines;
      for (int g = 0; g < read->groupCount; ++g) {
        lines.push_back(" - downloading of data from firestore db is finished for bucket: " +
                        std::to_string(g * read->bucketSpan));
      }
      printProgress(lines);
    };
    docdb::ParallelParts parts;
    // Converted as the scan reads them, so that the load ends about when the scan does.
    parts.streamedPart = [read](std::size_t range, std::size_t first,
                                const std::vector<docdb::StoredDocument>& documents) {
      if (!read->failed()) read->convertStreamed(range, first, documents);
    };
    parts.end = finish;
    parts.readers = self->behaviour_.cachedReaders ? self->behaviour_.cachedReaders
                                                   : std::min<std::size_t>(defaultCachedReaders, heapArenaLimit());
    try {
      docdb::readDocumentsInParallelParts(
          self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId), docdb::Source::Cache,
          partSize, std::move(parts), [queue](docdb::Task task) { queue->async(std::move(task)); });
    } catch (...) {
      read->fail(std::current_exception());
      finish(docdb::Status());
    }
    return rx::Disposable();
  });
}

rx::Single<TranslationKeyProvider2::PagedServerRead> TranslationKeyProvider2::readServerPages(
    const std::string& projectId, std::shared_ptr<const KeyConversionContext> foreign, int groupCount, bool joined,
    std::function<void(bool cached, std::size_t answered)> whenCached) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<PagedServerRead>::create([weak, projectId, foreign, groupCount, joined,
                                              whenCached](rx::SingleObserver<PagedServerRead> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    printProgress(" - download from the remote started");
    auto pages = std::make_shared<ServerPages>(
        self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId));
    pages->networkQueue = self->d_.networkQueue;
    pages->keysQueue = self->d_.keysIoQueue;
    pages->pageSize = std::max<std::size_t>(1, self->behaviour_.serverPageSize);
    pages->firstPageSize = std::max<std::size_t>(1, self->behaviour_.firstServerPageSize);
    pages->ranges = std::clamp<std::size_t>(self->behaviour_.serverReadRanges, 1, 16);
    pages->partSize = std::max<std::size_t>(1, self->behaviour_.cachedPartSize);
    pages->joined = joined;
    pages->read.projectId = projectId;
    pages->read.foreign = foreign;
    pages->read.groupCount = groupCount;
    pages->read.bucketSpan = bucketCount / groupCount;
    pages->previews = self->previews_;
    pages->whenCached = whenCached;
    pages->done = [observer](PagedServerRead read) {
      if (read.succeeded) printProgress(" - downloading of data from remote firestore db is finished");
      observer.onSuccess(std::move(read));
    };
    try {
      pages->start();
    } catch (...) {
      pages->abandon();
    }
    return rx::Disposable();
  });
}

rx::Observable<Keys> TranslationKeyProvider2::firstSyncedKeys(const std::string& projectId, SortAndOrder sorting,
                                                               std::size_t rows) {
  auto previews = previews_;
  auto remoteSync = d_.remoteSync;
  return rx::Observable<Keys>::create([previews, remoteSync, projectId, sorting,
                                       rows](rx::AnyObserver<Keys> observer) {
    auto synced = [&] { return !remoteSync || remoteSync->lastTranslationKeysSyncDate(projectId).has_value(); };
    if (synced()) {
      observer.onCompleted();
      return rx::Disposable::create();
    }
    const auto id = previews->add({projectId, sorting, rows, observer});
    // No load on its way, or a sync that ended meanwhile: nothing more comes.
    if (id == 0) {
      observer.onCompleted();
      return rx::Disposable::create();
    }
    if (synced()) {
      previews->remove(id);
      observer.onCompleted();
    }
    return rx::Disposable::create([previews, id] { previews->remove(id); });
  });
}

rx::Single<Keys> TranslationKeyProvider2::readCachedKeys(const std::string& projectId, int fromBucket, int toBucket,
                                                         std::shared_ptr<const KeyConversionContext> foreign) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<Keys>::create([weak, projectId, fromBucket, toBucket, foreign](rx::SingleObserver<Keys> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();  // stays silent
    auto queue = self->d_.keysIoQueue;
    self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId)
        .orderBy("bucket")
        .startAt({fromBucket})
        .endAt({toBucket})
        .getDocuments(
            docdb::Source::Cache,
            [observer, projectId, foreign, fromBucket](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
              if (!status.ok()) {
                observer.onError(std::make_exception_ptr(TavrineError::cannotDownloadTranslationKeys(storeFailureText(status))));
                return;
              }
              auto keys = keyViewModels(snapshot, projectId, true, *foreign);
              printProgress(" - downloading of data from firestore db is finished for bucket: " + std::to_string(fromBucket));
              observer.onSuccess(keys);
            },
            [queue](docdb::Task task) { queue->async(std::move(task)); });
    return rx::Disposable();
  });
}

rx::Single<TranslationKeyProvider2::ServerRead> TranslationKeyProvider2::readServerDelta(
    const std::string& projectId, docdb::Timestamp since, std::shared_ptr<const KeyConversionContext> foreign) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<ServerRead>::create([weak, projectId, since, foreign](rx::SingleObserver<ServerRead> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    printProgress(" - download from the remote started");
    auto queue = self->d_.networkQueue;
    // By the server's commits since the account's last read, which no
    // member's clock moves; the date filter goes (the whole project the
    // first time for the account).
    auto delta = self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId)
                     .whereField("modifiedDate", docdb::FilterOp::Greater, since);
    docdb::getChangesSinceLastRead(
        delta, "modifiedDate",
        [observer, projectId, foreign, delta](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
          // A failed delta still lets the cached keys through.
          if (!status.ok()) return observer.onSuccess(ServerRead{});
          auto keys = std::make_shared<Keys>(keyViewModels(snapshot, projectId, false, *foreign));
          std::optional<docdb::Timestamp> newest;
          for (const auto& k : *keys) {
            if (!newest || k.modifiedDate > *newest) newest = k.modifiedDate;
          }
          printProgress(" - downloading of data from remote firestore db is finished");
          // The answer counts as read (its date kept, apart from the cache) only once it is on the disk.
          const bool durable = cacheSynced(delta);
          observer.onSuccess(ServerRead{std::move(keys), durable, newest});
        },
        [queue](docdb::Task task) { queue->async(std::move(task)); });
    return rx::Disposable();
  });
}

rx::Single<Keys> TranslationKeyProvider2::readModifiedKeys(const std::string& projectId, docdb::Timestamp since,
                                                           std::shared_ptr<const KeyConversionContext> foreign) {
  return readServerDelta(projectId, since, std::move(foreign)).map([](const ServerRead& read) { return *read.keys; });
}

std::size_t TranslationKeyProvider2::upsert(Keys& keys, const TranslationKeyViewModel& key) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].id == key.id) {
      keys[i] = key;
      return i;
    }
  }
  keys.push_back(key);
  return keys.size() - 1;
}

void TranslationKeyProvider2::cachedKeyViewModel(const docdb::DocumentSnapshot& document, const std::string& projectId,
                                                 const KeyConversionContext& foreign, StoredValueLanguages* languages,
                                                 TranslationKeyViewModel& into) {
  storedKey(document.storedFields(), document.documentID(), projectId, foreign, languages, into);
}

Keys TranslationKeyProvider2::mergeKeyGroups(const std::vector<Keys>& groups, int groupCount) {
  return mergeKeyGroups(std::vector<Keys>(groups), groupCount);
}

// The cached groups in order, then each server key: a deleted one removes the
// first key with its id, any other replaces it in place or is appended. Ids
// index the positions of the live keys, so a large delta costs no scans.
Keys TranslationKeyProvider2::mergeKeyGroups(std::vector<Keys>&& groups, int groupCount) {
  Keys result;
  if (groups.size() < static_cast<std::size_t>(groupCount) + 1) return result;
  std::size_t cached = 0;
  for (int g = 1; g <= groupCount; ++g) cached += groups[g].size();
  // A load's cached keys come in one array: it becomes the result, unmoved.
  int first = 1;
  if (groupCount >= 1) {
    result = std::move(groups[1]);
    first = 2;
  }
  result.reserve(cached);
  for (int g = first; g <= groupCount; ++g) std::move(groups[g].begin(), groups[g].end(), std::back_inserter(result));
  if (groups[0].empty()) return result;

  std::unordered_map<std::string, std::deque<std::size_t>> live;
  live.reserve(result.size());
  for (std::size_t i = 0; i < result.size(); ++i) live[result[i].id].push_back(i);
  std::vector<bool> removed(result.size(), false);
  for (auto& key : groups[0]) {
    auto it = live.find(key.id);
    const bool present = it != live.end() && !it->second.empty();
    if (key.isDeleted) {
      if (present) {
        removed[it->second.front()] = true;
        it->second.pop_front();
      }
    } else if (present) {
      result[it->second.front()] = std::move(key);
    } else {
      live[key.id].push_back(result.size());
      removed.push_back(false);
      result.push_back(std::move(key));
    }
  }
  if (std::find(removed.begin(), removed.end(), true) == removed.end()) return result;
  Keys kept;
  kept.reserve(result.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (!removed[i]) kept.push_back(std::move(result[i]));
  }
  return kept;
}

namespace {

// What a save of `key` changed (against `baseline`, the key as its editor
// loaded it; every text when none), should the server refuse it.
RefusedKeySave refusedKeySave(const TranslationKeyViewModel& key, const std::optional<TranslationKeyViewModel>& baseline) {
  RefusedKeySave saved{key.projectId.str(), key.id, key.key.string, {}, {}};
  for (const auto& [id, value] : key.translationValues) {
    const std::string& text = value.phrase.string;
    if (baseline) {
      auto was = baseline->translationValues.find(id);
      if (was != baseline->translationValues.end() ? was->second.phrase.string == text : text.empty()) continue;
    } else if (text.empty()) {
      continue;
    }
    const auto& language = value.language.get();
    std::string named = language.localizedName.empty() ? value.localeId.str() : language.localizedName;
    if (key.isPlural) named += ", " + std::string(toRaw(value.pluralForm));
    saved.values.push_back({id, std::move(named), text});
  }
  return saved;
}

// A stored file's deletion by path: blank paths succeed at once; the cached
// copy goes first; a missing object counts as deleted. Failing silently, any
// other failure gives false instead of an error.
rx::Single<bool> deleteStoredFile(const std::shared_ptr<RemoteFileStorageImpl>& storage,
                                  const std::shared_ptr<FileCacher>& files, const std::string& path, bool silently,
                                  const rx::SchedulerPtr& scheduler) {
  if (isBlank(path) || !storage) return rx::Single<bool>::just(true);
  auto reference = storage->rootReference().child(path);
  auto removeCached = files ? files->deleteCachedFile(reference.fullPath()) : rx::Single<bool>::just(true);
  return removeCached.flatMap([storage, reference, silently](bool) {
                       return silently ? storage->makeDeleteSingleFailingSilently(reference)
                                       : storage->makeDeleteSingle(reference);
                     })
      .observeOn(scheduler);
}

}  // namespace

rx::Single<TranslationKeyViewModel> TranslationKeyProvider2::save(const TranslationKeyViewModel& key) {
  if (auto reason = unstorableKeyNameReason(key.id)) {
    return rx::Single<TranslationKeyViewModel>::error(
        std::make_exception_ptr(TavrineError::cannotCreateOrUpdateTranslationKey(*reason)));
  }
  auto self = shared_from_this();
  auto storage = d_.remoteFileStorage;
  auto files = d_.fileCacher;
  auto scheduler = d_.networkScheduler;
  const std::optional<TranslationKeyViewModel> baseline = takeEditBaseline(key);

  // The screenshots of a key never saved before go first: the key document
  // is written only once they are stored.
  auto stored = rx::Single<TranslationKeyViewModel>::just(key).observeOn(scheduler);
  if (key.creationDate == key.modifiedDate && !key.screenshots().empty() && d_.screenshotProvider) {
    auto screenshots = d_.screenshotProvider;
    stored = stored.flatMap([screenshots, scheduler](const TranslationKeyViewModel& k) {
      std::vector<rx::Observable<ScreenshotViewModel>> saves;
      for (const auto& shot : k.screenshots()) saves.push_back(screenshots->save(shot).asObservable());
      return rx::combineLatest(std::move(saves))
          .take(1)
          .asSingle()
          .observeOn(scheduler)
          .retry(5)
          .map([k](const std::vector<ScreenshotViewModel>&) { return k; });
    });
  }

  std::vector<rx::Single<FileBytes>> uploads;
  std::vector<std::string> replaced;
  for (const auto& [id, value] : key.translationValues) {
    if (!value.localizableContent) continue;
    const auto& content = *value.localizableContent;
    if (content.previousRelativePath) replaced.push_back(*content.previousRelativePath);
    if (content.tempFileReference && storage) {
      const auto& file = *content.tempFileReference;
      FileBytes bytes(file.dataContents.begin(), file.dataContents.end());
      uploads.push_back(storage->uploadData(storage->rootReference().child(content.relativePath), bytes,
                                            contentType(file.fileUti))
                            .observeOn(scheduler)
                            .retry(5));
    }
  }
  // Upload first, delete what they replace only after: a failed upload leaves
  // the record pointing at a file that still exists.
  return stored
      .flatMap([uploads](const TranslationKeyViewModel& k) {
        return all(uploads).map([k](const std::vector<FileBytes>&) { return k; });
      })
      .flatMap([storage, files, replaced, scheduler](const TranslationKeyViewModel& k) {
        std::vector<rx::Single<bool>> deletions;
        for (const auto& path : replaced) {
          if (isBlank(path)) continue;
          deletions.push_back(deleteStoredFile(storage, files, path, true, scheduler).retry(5));
        }
        return all(std::move(deletions)).map([k](const std::vector<bool>&) { return k; });
      })
      .flatMap([self, baseline](const TranslationKeyViewModel& k) {
        return rx::Single<TranslationKeyViewModel>::create([self, k, baseline](rx::SingleObserver<TranslationKeyViewModel> observer) {
                 auto record = k.toDbModel();
                 auto document =
                     self->d_.reference->subCollection(ProjectSubCollection::translationKeys, k.projectId).document(k.id);
                 // The server's answer comes long after (offline, at the next start): a refusal
                 // is told to the views of the key, which still show what was refused.
                 std::weak_ptr<const platform::rx::PublishSubject<RefusedKeySave>> refused = self->d_.savesRefused;
                 auto answered = [refused, saved = refusedKeySave(k, baseline)](const platform::docdb::Status& status) {
                   using platform::docdb::ErrorCode;
                   // The refusals the store rolls back; a local failure keeps the write pending.
                   if (status.code() != ErrorCode::PermissionDenied && status.code() != ErrorCode::InvalidArgument &&
                       status.code() != ErrorCode::FailedPrecondition)
                     return;
                   auto told = saved;
                   told.reason = status.message();
                   if (auto subject = refused.lock()) subject->onNext(told);
                 };
                 if (baseline) {
                   // Only what this edit changed; the key's identity goes along so the
                   // document stays whole even if it was removed meanwhile.
                   auto changes = changedFields(baseline->toDbModel().toDictionary(), record.toDictionary());
                   auto whole = record.toDictionary();
                   for (const char* field : {"id", "projectId", "bucket", "creationDate", "createdBy"})
                     if (auto it = whole.find(field); it != whole.end()) changes.insert_or_assign(field, it->second);
                   // Made over the texts the edit started from: a colleague's newer one is asked about, not replaced.
                   auto seen = valueTextsSeen(baseline->toDbModel().toDictionary(), changes, whole);
                   if (seen.empty())
                     document.setData(std::move(changes), true, std::move(answered));
                   else
                     document.mergeIfUnchanged(std::move(changes), std::move(seen), std::move(answered));
                 } else {
                   document.setData(record.toDictionary(), std::move(answered));
                 }
                 self->d_.keysSaved->onNext(k);
                 observer.onSuccess(k);
                 return rx::Disposable();
               })
            .subscribeOn(self->d_.networkScheduler);
      })
      .map([](const TranslationKeyViewModel& k) {
        TranslationValueMap values;
        for (const auto& [id, value] : k.translationValues) {
          auto copy = value;
          if (copy.localizableContent) {
            auto content = *copy.localizableContent;
            content.tempFileReference.reset();
            content.previousRelativePath.reset();
            copy.localizableContent = std::move(content);
          }
          values.emplace(id, std::move(copy));
        }
        return k.withTranslationValues(std::move(values), k.modifiedDate);
      });
}

void TranslationKeyProvider2::signOutCleanUp() {
  {
    platform::MutexLock lock(editsMutex_);
    edits_.clear();
  }
  platform::MutexLock lock(firstRowsMutex_);
  firstRowsKept_.clear();
}

void TranslationKeyProvider2::expectEdit(const TranslationKeyViewModel& edited, const TranslationKeyViewModel& baseline) {
  if (edited.id != baseline.id || edited.projectId != baseline.projectId) return;
  platform::MutexLock lock(editsMutex_);
  edits_.insert_or_assign({edited.projectId, edited.id}, std::make_pair(edited, baseline));
}

std::optional<TranslationKeyViewModel> TranslationKeyProvider2::takeEditBaseline(const TranslationKeyViewModel& key) {
  platform::MutexLock lock(editsMutex_);
  auto it = edits_.find({key.projectId, key.id});
  if (it == edits_.end() || !(it->second.first == key)) return std::nullopt;
  auto baseline = std::move(it->second.second);
  edits_.erase(it);
  return baseline;
}

rx::Single<TranslationKeyViewModel> TranslationKeyProvider2::_deleteScreenshotsIfNecessary(
    const TranslationKeyViewModel& originalKey) {
  if (!d_.screenshotProvider) return rx::Single<TranslationKeyViewModel>::just(originalKey);
  DbQueryParams params;
  params.projectId = originalKey.projectId;
  params.keyId = originalKey.id;
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  auto scheduler = d_.networkScheduler;
  return d_.screenshotProvider->fetchEntities(params, true)
      .observeOn(scheduler)
      .take(1)
      .asSingle()
      .flatMap([weak, originalKey, scheduler](const std::vector<ScreenshotViewModel>& screenshots) {
        auto self = weak.lock();
        if (!self) return rx::Single<TranslationKeyViewModel>::never();
        std::vector<rx::Single<bool>> deletions;
        for (const auto& shot : screenshots) {
          deletions.push_back(
              deleteStoredFile(self->d_.remoteFileStorage, self->d_.fileCacher, shot.relativePath, false, scheduler));
        }
        auto logger = self->d_.logger;
        return all(std::move(deletions))
            .retry(5)
            .map([originalKey](const std::vector<bool>&) { return originalKey; })
            .catchError([logger, originalKey](std::exception_ptr error) {
              if (logger) {
                logger->logError("cannot delete screenshots while deleting a key", error, __FILE__,
                                 "_deleteScreenshotsIfNecessary(originalKey:)", __LINE__);
              }
              return rx::Single<TranslationKeyViewModel>::just(originalKey);
            });
      });
}

rx::Single<TranslationKeyViewModel> TranslationKeyProvider2::update(const TranslationKeyViewModel& key) {
  if (auto reason = unstorableKeyNameReason(key.id)) {
    return rx::Single<TranslationKeyViewModel>::error(
        std::make_exception_ptr(TavrineError::cannotDeleteTranslationKey(*reason)));
  }
  auto self = shared_from_this();
  auto scheduler = d_.networkScheduler;
  return rx::Single<TranslationKeyViewModel>::just(key)
      .observeOn(scheduler)
      .flatMap([self](const TranslationKeyViewModel& k) { return self->_deleteScreenshotsIfNecessary(k); })
      .flatMap([self, scheduler](const TranslationKeyViewModel& k) {
        std::vector<rx::Single<bool>> deletions;
        for (const auto& [id, value] : k.translationValues) {
          if (!value.localizableContent) continue;
          deletions.push_back(deleteStoredFile(self->d_.remoteFileStorage, self->d_.fileCacher,
                                               value.localizableContent->relativePath, true, scheduler)
                                  .retry(5));
        }
        return all(std::move(deletions)).map([k](const std::vector<bool>&) { return k; });
      })
      .flatMap([self](const TranslationKeyViewModel& k) {
        return rx::Single<TranslationKeyViewModel>::create([self, k](rx::SingleObserver<TranslationKeyViewModel> observer) {
                 auto record = k.toDbModel();
                 self->d_.reference->subDocument(ProjectSubCollection::translationKeys, k.projectId, k.id)
                     .setData({{"isDeleted", true}, {"modifiedDate", record.modifiedDate}, {"modifiedBy", record.modifiedBy}},
                              true);
                 auto deleted = k;
                 deleted.isDeleted = true;
                 self->d_.keysSaved->onNext(deleted);
                 observer.onSuccess(k);
                 return rx::Disposable();
               })
            .subscribeOn(self->d_.networkScheduler);
      });
}

rx::Single<bool> TranslationKeyProvider2::lockKeys(const OrderKeyLock& order) {
  const auto projectId = order.projectId;
  const auto confirmationCode = order.confirmationCode;
  const auto createdBy = order.createdBy;
  const auto snapshots = order.keySnapshots;
  const auto jobs = order.jobs;
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<bool>::create([weak, projectId, confirmationCode, createdBy, snapshots,
                                   jobs](rx::SingleObserver<bool> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();  // stays silent
    try {
      auto batch = self->d_.batchWriteProvider->writeBatch();
      auto keys = self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId);
      for (const auto& snapshot : snapshots) {
        // A name that cannot be a document id has no document to lock.
        if (unstorableKeyNameReason(snapshot.id)) continue;
        const auto now = docdb::Timestamp::now();
        docdb::Map translations;
        for (const auto& job : jobs) {
          if (job.keyId != snapshot.id) continue;
          const std::string form(toRaw(job.pluralForm));
          translations[translationValueId(job.localeId, form)] = docdb::Map{
              {"localeId", job.localeId},     {"pluralForm", form}, {"associatedConfirmationCode", confirmationCode},
              {"creationDate", now},          {"modifiedDate", now}, {"createdBy", createdBy},
              {"modifiedBy", createdBy}};
        }
        // Marks the values, sets no text: made over none.
        ValuesMadeOver().merge(batch, keys.document(snapshot.id),
                               {{"translations", std::move(translations)},
                                {"modifiedBy", createdBy},
                                {"modifiedDate", now},
                                {"secondaryId", snapshot.secondaryId}});
      }
      batch.commit([observer](const docdb::Status& status) {
        if (!status.ok()) {
          observer.onError(std::make_exception_ptr(TavrineError::translationKeysAreNotLocked(storeFailureText(status))));
          return;
        }
        observer.onSuccess(true);
      });
    } catch (const std::exception& e) {
      observer.onError(std::make_exception_ptr(TavrineError::translationKeysAreNotLocked(e.what())));
    }
    return rx::Disposable();
  });
}

std::optional<docdb::Timestamp> TranslationKeyProvider2::lastKeysSync(const std::string& projectId) const {
  return d_.remoteSync ? d_.remoteSync->lastTranslationKeysSyncDate(projectId) : std::nullopt;
}

namespace {

// What writing `keys` changes of the server's `stored` keys (KeysOverwritten).
KeysOverwritten overwrittenIn(const std::vector<docdb::DocumentSnapshot>& stored, const Keys& keys,
                              const std::string& importer) {
  KeysOverwritten found;
  auto serverTexts = std::make_shared<std::unordered_map<std::string, std::map<std::string, std::string>>>();
  // Indexed only where the server holds keys: a new project's import of
  // 150,000 keys paid for an index it never read.
  std::unordered_map<std::string_view, const TranslationKeyViewModel*> written;
  if (!stored.empty()) {
    written.reserve(keys.size());
    for (const auto& key : keys) written.emplace(key.id, &key);
  }
  auto text = [](const docdb::Map& m, const char* name) {
    auto it = m.find(name);
    return it != m.end() && it->second.ifString() ? *it->second.ifString() : std::string();
  };
  for (const auto& doc : stored) {
    auto key = written.find(doc.documentID());
    if (key == written.end()) continue;
    const docdb::Map data = doc.data();
    auto values = data.find("translations");
    auto& texts = (*serverTexts)[doc.documentID()];
    if (values != data.end() && values->second.ifMap())
      for (const auto& [valueId, value] : values->second.mapValue())
        if (const auto* v = value.ifMap(); v && v->count("phrase")) texts.emplace(valueId, text(*v, "phrase"));
    if (auto deleted = data.find("isDeleted"); deleted != data.end() && deleted->second == docdb::Value(true)) {
      found.broughtBack.push_back(doc.documentID());
      continue;
    }
    if (values == data.end() || !values->second.ifMap()) continue;
    for (const auto& [valueId, value] : key->second->translationValues) {
      auto stored = values->second.mapValue().find(valueId);
      if (stored == values->second.mapValue().end() || !stored->second.ifMap()) continue;
      const docdb::Map& v = stored->second.mapValue();
      const std::string theirs = text(v, "phrase"), by = text(v, "modifiedBy");
      if (theirs.empty() || theirs == value.phrase.string || by == importer || by.empty()) continue;
      std::optional<docdb::Timestamp> at;
      if (auto it = v.find("modifiedDate"); it != v.end() && it->second.type() == docdb::Value::Type::Timestamp)
        at = it->second.timestampValue();
      found.replaced.push_back({doc.documentID(), valueId, theirs, by, at});
    }
  }
  found.serverTexts = std::move(serverTexts);
  return found;
}

}  // namespace

namespace {
// Nothing weighed when the server's keys could not be read; whether it was
// out of reach is told.
KeysOverwritten unweighed(const docdb::Status& status) {
  KeysOverwritten found;
  found.serverUnreachable = status.code() == docdb::ErrorCode::Unavailable;
  return found;
}
}  // namespace

rx::Single<KeysOverwritten> TranslationKeyProvider2::overwrittenBy(std::shared_ptr<const Keys> keys,
                                                                   std::string importer) {
  if (!keys || keys->empty() || !d_.reference) return rx::Single<KeysOverwritten>::just({});
  // Every key as the server has it now: a colleague's save that this program
  // synced a second later is replaced as much as one it never saw.
  docdb::Query all = d_.reference->subCollection(ProjectSubCollection::translationKeys, keys->front().projectId);
  return rx::Single<KeysOverwritten>::create([all, keys, importer](rx::SingleObserver<KeysOverwritten> observer) {
    all.getDocuments(docdb::Source::Server, [observer, keys, importer](const docdb::QuerySnapshot& snapshot,
                                                                      const docdb::Status& status) {
      if (!status.ok()) return observer.onSuccess(unweighed(status));
      observer.onSuccess(overwrittenIn(snapshot.documents.all(), *keys, importer));
    });
    return rx::Disposable();
  });
}

rx::Single<KeysOverwritten> TranslationKeyProvider2::overwrittenBy(std::shared_ptr<IncomingKeys> keys,
                                                                   const std::string& projectId, std::string importer) {
  if (!keys || !d_.reference) return rx::Single<KeysOverwritten>::just({});
  docdb::Query all = d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId);
  return rx::Single<KeysOverwritten>::create([all, keys, importer](rx::SingleObserver<KeysOverwritten> observer) {
    all.getDocuments(docdb::Source::Server, [observer, keys, importer](const docdb::QuerySnapshot& snapshot,
                                                                      const docdb::Status& status) {
      if (!status.ok()) return observer.onSuccess(unweighed(status));
      // A project the server holds no key of: nothing to weigh, whatever keys are still to come.
      if (snapshot.documents.all().empty()) return observer.onSuccess(overwrittenIn({}, {}, importer));
      // Else every key is weighed against the server's, once all are in.
      auto held = std::make_shared<docdb::QuerySnapshot>(snapshot);
      keys->whenComplete([observer, keys, importer, held] {
        if (auto failure = keys->now().failure) return observer.onError(failure);
        observer.onSuccess(overwrittenIn(held->documents.all(), *keys->whole(), importer));
      });
    });
    return rx::Disposable();
  });
}

rx::Single<BatchImportResult> TranslationKeyProvider2::batchImport(const Keys& keys, bool replace) {
  return batchImport(std::make_shared<const Keys>(keys), replace);
}

rx::Single<BatchImportResult> TranslationKeyProvider2::batchImport(std::shared_ptr<const Keys> keys, bool replace,
                                                                   std::shared_ptr<const KeysMadeOver> madeOver,
                                                                   bool waitForServer) {
  KeyMadeOver over;
  if (madeOver && !replace)
    over = [madeOver](const TranslationKeyViewModel& key, ValuesMadeOver&) -> const ValuesMadeOver* {
      const auto it = madeOver->find(key.id);
      return it == madeOver->end() ? nullptr : &it->second;
    };
  return importChunks(std::move(keys), replace, std::move(over), waitForServer);
}

rx::Single<BatchImportResult> TranslationKeyProvider2::batchImport(std::shared_ptr<const Keys> keys, KeyMadeOver madeOver,
                                                                   bool waitForServer) {
  return importChunks(std::move(keys), false, std::move(madeOver), waitForServer);
}

rx::Single<BatchImportResult> TranslationKeyProvider2::batchImport(std::shared_ptr<IncomingKeys> keys, KeyMadeOver madeOver,
                                                                   bool waitForServer) {
  // A name the writes must skip moves every key after it: those are written once all are in.
  if (keys->heldUntilComplete()) {
    std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
    return rx::Single<BatchImportResult>::create([weak, keys, madeOver, waitForServer](
                                                     rx::SingleObserver<BatchImportResult> observer) {
      keys->whenComplete([weak, keys, madeOver, waitForServer, observer] {
        auto self = weak.lock();
        if (!self) return;
        if (auto failure = keys->now().failure) return observer.onError(failure);
        self->importChunks(keys->whole(), false, madeOver, waitForServer)
            .subscribe([observer](const BatchImportResult& result) { observer.onSuccess(result); },
                       [observer](std::exception_ptr error) { observer.onError(error); });
      });
      return rx::Disposable();
    });
  }
  ChunkSource source;
  source.most = keys->room();
  source.waitFor = [keys](std::size_t end) { return keys->waitFor(end); };
  source.whole = [keys] { return keys->whole(); };
  return writeChunks(std::move(source), {}, false, std::move(madeOver), waitForServer);
}

rx::Single<BatchImportResult> TranslationKeyProvider2::importChunks(std::shared_ptr<const Keys> keys, bool replace,
                                                                    KeyMadeOver madeOver, bool waitForServer) {
  if (!keys) keys = std::make_shared<const Keys>();
  // The chunks each write a range of the storable keys, which become the
  // result's keys: the caller's own list unless a name must be skipped.
  std::vector<SkippedKey> skipped;
  std::shared_ptr<const Keys> storable = keys;
  for (std::size_t i = 0; i < keys->size(); ++i) {
    if (!unstorableKeyNameReason((*keys)[i].id)) continue;
    auto kept = std::make_shared<Keys>(keys->begin(), keys->begin() + static_cast<std::ptrdiff_t>(i));
    for (; i < keys->size(); ++i) {
      const auto& key = (*keys)[i];
      if (auto reason = unstorableKeyNameReason(key.id)) {
        skipped.push_back({key.id, *reason});
      } else {
        kept->push_back(key);
      }
    }
    storable = std::move(kept);
  }
  ChunkSource source;
  source.most = storable->size();
  source.waitFor = [storable](std::size_t) { return IncomingKeys::Ready{storable->data(), storable->size(), true, nullptr}; };
  source.whole = [storable] { return storable; };
  return writeChunks(std::move(source), std::move(skipped), replace, std::move(madeOver), waitForServer);
}

rx::Single<BatchImportResult> TranslationKeyProvider2::writeChunks(ChunkSource source, std::vector<SkippedKey> skipped,
                                                                   bool replace, KeyMadeOver madeOver, bool waitForServer) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  // The chunks are made and committed off the network queue, which the rest
  // of the program shares, by a few lanes on the keys queue, each taking the
  // next chunk not yet taken: a lane slowed by the others' syncs or the heap's
  // locks takes fewer, rather than ending last with its fixed share. The
  // cache stores the records of the commits that meet with one write and one
  // sync, so the lanes that wait while one syncs go to the disk together next.
  const auto scheduler = d_.keysIoScheduler ? d_.keysIoScheduler : d_.networkScheduler;
  const std::size_t chunks = (source.most + importBatchSize - 1) / importBatchSize;
  const std::size_t lanes = std::min<std::size_t>(chunks, importLanes);
  // A failed chunk does not stop the others: each lane reports the first
  // error of its chunks as a value, and the first one ends the import once
  // every chunk has run.
  using ChunkOutcome = std::exception_ptr;
  std::vector<rx::Single<ChunkOutcome>> jobs;
  auto nextChunk = std::make_shared<std::atomic<std::size_t>>(0);
  auto asked = std::make_shared<std::atomic<std::size_t>>(0);
  const bool importMap = behaviour_.importMapForm;
  auto later = importMap && !waitForServer ? std::make_shared<rx::BehaviorRelay<std::size_t>>(0) : nullptr;
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    jobs.push_back(rx::Single<ChunkOutcome>::create([weak, waitFor = source.waitFor, nextChunk, asked, later, importMap, replace, madeOver,
                                                     waitForServer](rx::SingleObserver<ChunkOutcome> observer) {
                     auto self = weak.lock();
                     if (!self) return rx::Disposable();
                     // The lane ends when the last of its commits is answered.
                     struct Lane {
                       platform::Mutex mutex;
                       std::size_t open GUARDED_BY(mutex) = 1;  // the loop below until it ends
                       ChunkOutcome first GUARDED_BY(mutex);
                     };
                     auto state = std::make_shared<Lane>();
                     auto settle = [state, observer](ChunkOutcome error) {
                       ChunkOutcome outcome;
                       {
                         platform::MutexLock lock(state->mutex);
                         if (error && !state->first) state->first = error;
                         if (--state->open > 0) return;
                         outcome = state->first;
                       }
                       observer.onSuccess(outcome);
                     };
                     auto logger = self->d_.logger;
                     for (;;) {
                       const std::size_t start = nextChunk->fetch_add(importBatchSize);
                       // Waits for the chunk's keys where they are still being read.
                       const auto ready = waitFor(start + importBatchSize);
                       // After a failed read only whole chunks go, each as it would have.
                       if (start >= ready.count || (ready.failure && ready.count < start + importBatchSize)) {
                         if (ready.failure) {
                           platform::MutexLock lock(state->mutex);
                           if (!state->first) state->first = ready.failure;
                         }
                         break;
                       }
                       const std::size_t end = std::min(ready.count, start + importBatchSize);
                       auto batch = self->d_.batchWriteProvider->writeBatch();
                       try {
                         // The keys of one project share their collection, whose path is made once.
                         std::optional<docdb::CollectionReference> collection;
                         const std::string* collectionProject = nullptr;
                         ValuesMadeOver room;
                         for (std::size_t i = start; i < end; ++i) {
                           const auto& key = ready.keys[i];
                           if (!collectionProject || *collectionProject != key.projectId) {
                             collection.emplace(
                                 self->d_.reference->subCollection(ProjectSubCollection::translationKeys, key.projectId));
                             collectionProject = &key.projectId.str();
                           }
                           auto document = collection->document(key.id);
                           if (const ValuesMadeOver* over = madeOver ? madeOver(key, room) : nullptr)
                             over->merge(batch, std::move(document), keyImportFields(key, over));
                           else if (importMap)
                             batch.setData(std::move(document), keyImportFields(key), !replace);
                           else
                             batch.setData(std::move(document), key.toDbModel().toDictionary(), !replace);
                         }
                       } catch (...) {
                         // A chunk the database refuses to take fails alone.
                         platform::MutexLock lock(state->mutex);
                         if (!state->first) state->first = std::current_exception();
                         continue;
                       }
                       // Stored here once commit() returns: offline, the import ends there and
                       // its writes go out when the server is back (one meeting a newer text is asked then).
                       if (!importMap) {
                         batch.commit();
                         continue;
                       }
                       if (!waitForServer) {
                         // The answers come on the database's one callback thread, so the counts go up in order.
                         batch.commit([asked, later](const docdb::Status& status) {
                           if (status.code() == docdb::ErrorCode::Aborted) later->accept(*asked += status.askedWrites());
                         });
                         continue;
                       }
                       {
                         platform::MutexLock lock(state->mutex);
                         ++state->open;
                       }
                       // The older import waits for the server; offline it finishes when the connection returns.
                       batch.commit([settle, logger, asked](const docdb::Status& status) {
                         // Met a newer text: asked about in the held-changes window, not failed.
                         if (status.ok() || status.code() == docdb::ErrorCode::Aborted) {
                           *asked += status.askedWrites();
                           settle(nullptr);
                           return;
                         }
                         if (logger) {
                           logger->logEvent(LogEvent::batchCommitErrorForKeys, nullptr,
                                            "while saving keys to db in batches", __FILE__, "batchImport(keys:)", __LINE__);
                         }
                         settle(std::make_exception_ptr(docdb::DocdbError(status)));
                       });
                     }
                     settle(nullptr);
                     return rx::Disposable();
                   }).subscribeOn(scheduler));
  }
  auto shared = std::make_shared<std::vector<SkippedKey>>(std::move(skipped));
  return all(std::move(jobs)).map([weak, whole = source.whole, shared, asked, later,
                                   waitForServer](const std::vector<ChunkOutcome>& chunks) {
    // Every lane has ended: its keys are all in, or their read failed.
    std::shared_ptr<const Keys> storable = whole();
    // Lists open on the project load its keys again, whatever part of the import was written.
    if (auto self = weak.lock(); self && !storable->empty()) self->d_.keysImported->onNext(storable->front().projectId);
    for (const auto& error : chunks) {
      if (error) std::rethrow_exception(error);
    }
    BatchImportResult result;
    result.keys = storable;
    result.skipped = *shared;
    result.waitingForServer = !waitForServer && !storable->empty();
    result.askedWrites = later ? 0 : asked->load();
    result.askedLater = later;
    return result;
  });
}

}  // namespace tavrine
