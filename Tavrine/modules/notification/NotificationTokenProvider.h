#pragma once
// Reads, writes and deletes the push-token record of one user. Each single
// makes one database call when subscribed, with no cache-first read, no
// listener and no retry; failures are logged and end the single with the
// database's error. Results arrive on the database's callback thread.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/modules/notification/NotificationToken.h"
#include "platform/docdb/Source.h"

namespace tavrine {

class TavrineDataReference;
class TavrineLogger;

class NotificationTokenProvider : public BaseProvider<NotificationTokenViewModel> {
 public:
  NotificationTokenProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                            std::shared_ptr<const TavrineDataReference> reference,
                            std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                            std::shared_ptr<const TavrineLogger> logger = nullptr);

  // Nothing for a user without a document, or one without data.
  virtual platform::rx::Single<std::optional<NotificationTokenViewModel>> getEntity(const std::string& entityId) const;
  // The same from this machine's cache only: it never waits on the server.
  platform::rx::Single<std::optional<NotificationTokenViewModel>> getCachedEntity(const std::string& entityId) const;
  // A full replacement of the document; yields the record as given.
  virtual platform::rx::Single<NotificationTokenViewModel> createOrUpdate(const NotificationTokenViewModel& entity) const;
  virtual platform::rx::Single<NotificationTokenViewModel> deleteEntity(const NotificationTokenViewModel& entity) const;

  platform::rx::Single<NotificationTokenViewModel> save(const NotificationTokenViewModel& record) override {
    return createOrUpdate(record);
  }
  platform::rx::Single<NotificationTokenViewModel> deleteRecord(const NotificationTokenViewModel& record) override {
    return deleteEntity(record);
  }

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;

 private:
  platform::rx::Single<std::optional<NotificationTokenViewModel>> read(const std::string& entityId,
                                                                       platform::docdb::Source source) const;
  std::shared_ptr<const TavrineLogger> logger_;
};

}  // namespace tavrine
