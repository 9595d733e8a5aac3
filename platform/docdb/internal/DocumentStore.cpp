#include "platform/docdb/internal/DocumentStore.h"

#include <system_error>

#include <leveldb/cache.h>
#include <leveldb/filter_policy.h>

#include "platform/docdb/DocdbError.h"

namespace platform::docdb::internal {

static const char* const kFormatKey = "!format";

static std::atomic<leveldb::Env*> gTestEnv{nullptr};

void DocumentStore::setEnvForTests(leveldb::Env* env) { gTestEnv = env; }

// Files leveldb keeps its data in (not its LOCK, LOG or CURRENT).
static bool isDataFile(const std::string& name) {
  auto endsWith = [&](const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
  };
  return endsWith(".ldb") || endsWith(".sst") || endsWith(".log") || name.rfind("MANIFEST-", 0) == 0;
}

static bool isDiskFull(const leveldb::Status& s) {
  std::string text = s.ToString();
  return text.find("No space left on device") != std::string::npos ||
         text.find("Disk quota exceeded") != std::string::npos;
}

[[noreturn]] static void fail(const std::filesystem::path& folder, const leveldb::Status& s, const char* what) {
  ErrorCode code = s.IsCorruption() ? ErrorCode::DataLoss : ErrorCode::Internal;
  throw DocdbError(code, std::string(what) + " " + folder.string() + ": " + s.ToString());
}

std::unique_ptr<DocumentStore> DocumentStore::open(const std::filesystem::path& folder, const std::string& kind) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw DocdbError(ErrorCode::Internal, "cannot create " + folder.string() + ": " + ec.message());
  if (!std::filesystem::exists(folder / "CURRENT", ec)) {
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (isDataFile(entry.path().filename().string()))
        throw DocdbError(ErrorCode::DataLoss, "the document store at " + folder.string() +
                                                  " holds data files but no CURRENT file naming them, so it cannot "
                                                  "be opened without losing them; it was left as it is");
  }
  leveldb::Options options;
  if (leveldb::Env* env = gTestEnv.load()) options.env = env;
  options.create_if_missing = true;
  options.paranoid_checks = true;
  options.write_buffer_size = 32 << 20;
  // Documents are small records written in bursts: CPU on a burst is
  // scarcer than disk space.
  options.compression = leveldb::kNoCompression;
  // Whole collections are read at once; keep their blocks decompressed in memory.
  std::unique_ptr<leveldb::Cache> blockCache(leveldb::NewLRUCache(64 << 20));
  options.block_cache = blockCache.get();
  // Writes look up the version they replace; most keys are new.
  std::unique_ptr<const leveldb::FilterPolicy> filter(leveldb::NewBloomFilterPolicy(10));
  options.filter_policy = filter.get();
  leveldb::DB* raw = nullptr;
  leveldb::Status s = leveldb::DB::Open(options, folder.string(), &raw);
  if (!s.ok()) {
    // A folder that is not a store at all reads as corrupt too.
    if (s.IsInvalidArgument() || s.IsIOError())
      throw DocdbError(ErrorCode::DataLoss, "the document store at " + folder.string() +
                                                " cannot be opened (corrupt?): " + s.ToString());
    fail(folder, s, "the document store is corrupt at");
  }
  std::unique_ptr<DocumentStore> store(
      new DocumentStore(folder, std::unique_ptr<leveldb::DB>(raw), std::move(blockCache), std::move(filter)));
  std::string expected = "docdb-1:" + kind;
  std::string format;
  if (store->get(kFormatKey, &format)) {
    if (format != expected)
      throw DocdbError(ErrorCode::DataLoss, "the store at " + folder.string() + " is \"" + format +
                                                "\", expected \"" + expected + "\"");
  } else {
    std::unique_ptr<leveldb::Iterator> it(store->db_->NewIterator(leveldb::ReadOptions()));
    it->SeekToFirst();
    if (it->Valid())
      throw DocdbError(ErrorCode::DataLoss, "the store at " + folder.string() + " has no format record");
    leveldb::WriteBatch b;
    b.Put(kFormatKey, expected);
    store->write(b);
  }
  return store;
}

std::string DocumentStore::documentKey(const ResourcePath& path) {
  std::string key = "d";
  key += char((path.size() >> 8) & 0xff);
  key += char(path.size() & 0xff);
  key += path.canonical();
  return key;
}

std::string DocumentStore::documentKey(const std::vector<std::string_view>& segments) {
  size_t n = 3 + segments.size();
  for (auto s : segments) n += s.size();
  std::string key;
  key.reserve(n);
  key += 'd';
  key += char((segments.size() >> 8) & 0xff);
  key += char(segments.size() & 0xff);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) key += '/';
    ResourcePath::appendEscaped(key, segments[i]);
  }
  return key;
}

std::string DocumentStore::collectionPrefix(const ResourcePath& collection) {
  size_t n = collection.size() + 1;
  std::string key = "d";
  key += char((n >> 8) & 0xff);
  key += char(n & 0xff);
  key += collection.canonical();
  key += '/';
  return key;
}

bool DocumentStore::get(const std::string& key, std::string* value, bool verify) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = verify;
  leveldb::Status s = db_->Get(ro, key, value);
  if (s.IsNotFound()) return false;
  if (!s.ok()) fail(folder_, s, "cannot read the document store at");
  return true;
}

void DocumentStore::scan(const std::string& prefix,
                         const std::function<void(std::string_view, std::string_view)>& visit, bool verify) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = verify;
  // A cached block is not checked again when read: only checked ones go there.
  ro.fill_cache = verify;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  std::string last;
  for (it->Seek(prefix); it->Valid(); it->Next()) {
    leveldb::Slice k = it->key();
    if (!k.starts_with(prefix)) break;
    leveldb::Slice v = it->value();
    if (!verify) last.assign(k.data(), k.size());
    visit(std::string_view(k.data(), k.size()), std::string_view(v.data(), v.size()));
  }
  if (!it->status().ok()) fail(folder_, it->status(), "cannot read the document store at");
  if (verify) return;
  // A damaged key can end an unchecked scan early: where it ended is read
  // again, checked (a block or two), and must be the same.
  leveldb::ReadOptions checked;
  checked.verify_checksums = true;
  checked.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> again(db_->NewIterator(checked));
  again->Seek(last.empty() ? prefix : last);
  if (!last.empty() && again->Valid() && again->key() == leveldb::Slice(last)) again->Next();
  if (!again->status().ok()) fail(folder_, again->status(), "cannot read the document store at");
  const bool endedThere = again->Valid() ? it->Valid() && again->key() == it->key() : !it->Valid();
  if (!endedThere) fail(folder_, leveldb::Status::Corruption("a scan ended at a damaged key"), "cannot read the document store at");
}

void DocumentStore::getSorted(const std::vector<std::string>& keys,
                              const std::function<void(std::string_view, std::string_view)>& visit) const {
  leveldb::ReadOptions ro;
  ro.verify_checksums = true;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(ro));
  bool positioned = false;
  for (auto& key : keys) {
    // A few steps forward cost less than a seek, which repositions every level.
    int steps = 0;
    if (positioned)
      while (it->Valid() && it->key().compare(key) < 0 && steps++ < 16) it->Next();
    if (!positioned || !it->Valid() || it->key().compare(key) < 0) {
      it->Seek(key);
      positioned = true;
    }
    if (!it->Valid()) break;
    if (it->key() == leveldb::Slice(key)) {
      leveldb::Slice v = it->value();
      visit(key, std::string_view(v.data(), v.size()));
    }
  }
  if (!it->status().ok()) fail(folder_, it->status(), "cannot read the document store at");
}

static size_t generationSlot(std::string_view prefix) { return std::hash<std::string_view>{}(prefix) % 64; }

uint64_t DocumentStore::generation(std::string_view prefix) const {
  return generations_[generationSlot(prefix)].load(std::memory_order_acquire);
}

void DocumentStore::write(leveldb::WriteBatch& batch) {
  if (failed_) throw DocdbError(writeFailure());
  // The collections the batch touches, by the slots of their counters.
  struct Touched : leveldb::WriteBatch::Handler {
    uint64_t slots = 0;
    void Put(const leveldb::Slice& key, const leveldb::Slice&) override { note(key); }
    void Delete(const leveldb::Slice& key) override { note(key); }
    void note(const leveldb::Slice& key) {
      std::string_view k(key.data(), key.size());
      size_t slash = k.rfind('/');
      if (k.empty() || k[0] != 'd' || slash == std::string_view::npos) return;
      slots |= uint64_t(1) << generationSlot(k.substr(0, slash + 1));
    }
  } touched;
  static_assert(kGenerationSlots == 64, "one bit of `slots` per counter");
  if (!batch.Iterate(&touched).ok()) touched.slots = ~uint64_t(0);
  auto bump = [&] {
    for (size_t i = 0; i < kGenerationSlots; ++i)
      if (touched.slots & (uint64_t(1) << i)) generations_[i].fetch_add(1, std::memory_order_acq_rel);
  };
  bump();
  leveldb::Status s = db_->Write(leveldb::WriteOptions(), &batch);
  bump();
  if (s.ok()) return;
  Status failure =
      isDiskFull(s)
          ? Status(ErrorCode::ResourceExhausted, "the disk is full: cannot write the document store at " +
                                                     folder_.string() + " (" + s.ToString() +
                                                     "); it takes no more writes until it is opened again")
          : Status(s.IsCorruption() ? ErrorCode::DataLoss : ErrorCode::Internal,
                   "cannot write the document store at " + folder_.string() + ": " + s.ToString());
  {
    std::lock_guard lock(failureMu_);
    if (failure_.ok()) failure_ = failure;
    failure = failure_;
  }
  failed_ = true;
  throw DocdbError(failure);
}

Status DocumentStore::writeFailure() const {
  std::lock_guard lock(failureMu_);
  return failure_;
}

}  // namespace platform::docdb::internal
