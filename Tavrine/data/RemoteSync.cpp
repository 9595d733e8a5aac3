/*
 * Keeps synchronisation dates in the user defaults in two forms: one encoded map for the dates per
 * query, and a dictionary per type for the dates per parent. Both go through the same microsecond
 * conversions. A save reads the whole store, changes one entry and writes everything back, so it
 * relies on the queue running one block at a time; otherwise two saves could lose an entry. The
 * two kinds of save differ: the per-query one overwrites whatever is there, while the per-parent
 * one never moves a date backwards.
 */
#include "Tavrine/data/RemoteSync.h"

#include <cstdio>
#include <map>

#include "Tavrine/shared/TavrineLogger.h"
#include "platform/plist/Coding.h"
#include "platform/prefs/UserDefaults.h"
#include "platform/rx/DispatchQueue.h"

namespace tavrine {

using platform::docdb::Timestamp;
namespace plist = platform::plist;

namespace {

using DateMap = std::map<std::string, plist::Date>;

// Digits below a microsecond are cut off: 200 s and 500000000 ns become 200500000 microseconds,
// but 1500 ns comes back as 1000 ns.
plist::Date toPlistDate(Timestamp t) {
  using namespace std::chrono;
  return plist::Date(microseconds(t.seconds() * 1'000'000 + t.nanoseconds() / 1000));
}

Timestamp toTimestamp(plist::Date d) {
  const auto micros = d.time_since_epoch().count();
  auto seconds = micros / 1'000'000;
  auto rest = micros % 1'000'000;
  // Division rounds towards zero, so a time before the epoch leaves a negative rest, while the
  // nanoseconds should count forwards. For -250000 microseconds, seconds 0 and rest -250000 become
  // -1 and 750000, giving Timestamp(-1, 750000000).
  if (rest < 0) {
    rest += 1'000'000;
    --seconds;
  }
  return Timestamp(seconds, static_cast<int32_t>(rest * 1000));
}

// The current store, or the decoding failure.
std::optional<DateMap> decodeStore(const platform::prefs::UserDefaults& defaults, const std::string& key,
                                   std::exception_ptr* error) {
  // An absent store is reported as an error too, so a caller that sees it as normal must check for
  // the data first. The error pointer is written without a check and must not be null.
  const auto data = defaults.data(key);
  if (!data) {
    *error = std::make_exception_ptr(plist::DecodingError(plist::DecodingError::Kind::keyNotFound, "no sync dates stored"));
    return std::nullopt;
  }
  try {
    return plist::decode<DateMap>(*data);
  } catch (...) {
    *error = std::current_exception();
    return std::nullopt;
  }
}

}  // namespace

RemoteSyncImpl::RemoteSyncImpl(std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue,
                               std::shared_ptr<platform::prefs::UserDefaults> userDefaults,
                               std::shared_ptr<TavrineLogger> logger)
    : userSettingsQueue_(std::move(userSettingsQueue)), userDefaults_(std::move(userDefaults)), logger_(std::move(logger)) {}

std::string RemoteSyncImpl::entryKey(DataEntityType type, std::string_view identifier) {
  return std::string(toRaw(type)) + "." + std::string(identifier);
}

// The date is stored even if it is earlier than the present one.
void RemoteSyncImpl::saveLastSyncDate(DataEntityType type, Timestamp timestamp, const std::string& identifier) {
  std::weak_ptr<RemoteSyncImpl> weak = weak_from_this();
  userSettingsQueue_->async([weak, type, timestamp, identifier] {
    auto self = weak.lock();
    if (!self) return;
    DateMap store;
    // The first save finds no data, which is no failure, so it starts from an empty map without
    // logging.
    if (self->userDefaults_->data(self->entitySyncDateKey)) {
      std::exception_ptr error;
      if (auto decoded = decodeStore(*self->userDefaults_, self->entitySyncDateKey, &error)) {
        store = std::move(*decoded);
      } else {
        // After logging, the save goes on with the empty map. The unreadable store is thus
        // replaced by one that holds just the new entry.
        self->logger_->logEvent(LogEvent::failureToDecodeRemoteSyncInfo, error, "", __FILE__,
                                "saveLastSyncDate(for:timestamp:using:)", __LINE__);
      }
    }
    store[entryKey(type, identifier)] = toPlistDate(timestamp);
    try {
      self->userDefaults_->set(self->entitySyncDateKey, plist::Value(plist::encode(store)));
    } catch (...) {
      self->logger_->logEvent(LogEvent::failureToEncodeRemoteSyncInfo, std::current_exception(), "", __FILE__,
                              "saveLastSyncDate(for:timestamp:using:)", __LINE__);
    }
  });
}

// Going through the queue lets a read see the saves queued before it, provided the queue is
// serial. The block may capture locals by reference because the call waits for its result.
std::optional<Timestamp> RemoteSyncImpl::lastSyncDate(DataEntityType type, const std::string& identifier) const {
  std::weak_ptr<const RemoteSyncImpl> weak = weak_from_this();
  const std::string key = entryKey(type, identifier);
  return userSettingsQueue_->syncResult([&]() -> std::optional<Timestamp> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    std::exception_ptr error;
    auto store = decodeStore(*self->userDefaults_, self->entitySyncDateKey, &error);
    if (!store) {
      std::printf("last sync date for %s cannot be decoded\n", key.c_str());
      std::fflush(stdout);
      return std::nullopt;
    }
    auto it = store->find(key);
    // A readable store without this entry gives no date and prints nothing, unlike a store that is
    // absent or unreadable.
    if (it == store->end()) return std::nullopt;
    return toTimestamp(it->second);
  });
}

// A save that is still queued is not seen here. A value that is not a date counts as no date.
std::optional<Timestamp> RemoteSyncImpl::lastTranslationKeysSyncDate(const std::string& projectId) const {
  const auto dictionary = userDefaults_->dictionary(translationKeyDictionaryKey);
  if (!dictionary) return std::nullopt;
  const plist::Value* value = dictionary->find(projectId);
  if (!value || !value->asDate()) return std::nullopt;
  return toTimestamp(*value->asDate());
}

void RemoteSyncImpl::saveTypeSyncDate(const std::string& parentId, Timestamp timestamp, DataEntityType type) {
  std::weak_ptr<RemoteSyncImpl> weak = weak_from_this();
  userSettingsQueue_->async([weak, parentId, timestamp, type] {
    auto self = weak.lock();
    if (!self) return;
    // Points into the object, which the locked self keeps alive until the block ends.
    const std::string* key = nullptr;
    switch (type) {
      case DataEntityType::translationKey: key = &self->translationKeyDictionaryKey; break;
      case DataEntityType::membership: key = &self->membershipDictionaryKey; break;
      case DataEntityType::apiKey: key = &self->apiKeyDictionaryKey; break;
      default: return;
    }
    const plist::Date date = toPlistDate(timestamp);
    auto dictionary = self->userDefaults_->dictionary(*key);
    if (!dictionary) {
      self->userDefaults_->set(*key, plist::Value(plist::Dictionary{{parentId, plist::Value(date)}}));
      return;
    }
    const plist::Value* old = dictionary->find(parentId);
    // Compared after conversion, so dates that differ by less than a microsecond may count as
    // equal and skip the write. An old value that is not a date is replaced.
    if (old && old->asDate() && *old->asDate() >= date) return;
    dictionary->set(parentId, plist::Value(date));
    self->userDefaults_->set(*key, plist::Value(std::move(*dictionary)));
  });
}

}  // namespace tavrine
