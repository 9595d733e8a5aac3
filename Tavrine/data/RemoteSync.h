#pragma once
// When each kind of record was last synchronised, per query (the current
// store: entity type "." query identifier -> date, a binary property list
// under entitySyncDateKey) and per parent id (three per-type stores). Kept in
// the user defaults. Saves return at once and run on the user-settings queue;
// lastSyncDate runs synchronously on it (never call it from that queue).
// Create with std::make_shared: queued work holds the object weakly.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/DataEntityType.h"
#include "platform/docdb/Timestamp.h"

namespace platform::prefs {
class UserDefaults;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class TavrineLogger;

class RemoteSync {
 public:
  virtual ~RemoteSync() = default;
  virtual void saveLastSyncDate(DataEntityType type, platform::docdb::Timestamp timestamp,
                                const std::string& identifier) = 0;
  virtual std::optional<platform::docdb::Timestamp> lastSyncDate(DataEntityType type,
                                                                 const std::string& identifier) const = 0;
  // Read directly, not on the queue.
  virtual std::optional<platform::docdb::Timestamp> lastTranslationKeysSyncDate(const std::string& projectId) const = 0;
  // Keeps a stored date that is not earlier; other types than translationKey,
  // membership and apiKey store nothing.
  virtual void saveTypeSyncDate(const std::string& parentId, platform::docdb::Timestamp timestamp,
                                DataEntityType type) = 0;
};

class RemoteSyncImpl : public RemoteSync, public std::enable_shared_from_this<RemoteSyncImpl> {
 public:
  const std::string translationKeyDictionaryKey = "io.tavrine.desk.remote_sync.translationKeysSyncDate";
  const std::string membershipDictionaryKey = "io.tavrine.desk.remote_sync.membershipSyncDate";
  const std::string apiKeyDictionaryKey = "io.tavrine.desk.remote_sync.apiKeySyncDate";
  const std::string entitySyncDateKey = "io.tavrine.desk.remote_sync.entitySyncDate";

  RemoteSyncImpl(std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue,
                 std::shared_ptr<platform::prefs::UserDefaults> userDefaults, std::shared_ptr<TavrineLogger> logger);

  void saveLastSyncDate(DataEntityType type, platform::docdb::Timestamp timestamp,
                        const std::string& identifier) override;
  std::optional<platform::docdb::Timestamp> lastSyncDate(DataEntityType type,
                                                         const std::string& identifier) const override;
  std::optional<platform::docdb::Timestamp> lastTranslationKeysSyncDate(const std::string& projectId) const override;
  void saveTypeSyncDate(const std::string& parentId, platform::docdb::Timestamp timestamp,
                        DataEntityType type) override;

  static std::string entryKey(DataEntityType type, std::string_view identifier);

 private:
  std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue_;
  std::shared_ptr<platform::prefs::UserDefaults> userDefaults_;
  std::shared_ptr<TavrineLogger> logger_;
};

}  // namespace tavrine
