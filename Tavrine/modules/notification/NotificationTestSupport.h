/*
 * Opens the pieces a push-token test needs in dependency order: backend, database and reference
 * over it, serial queue, scheduler on that queue, then the provider. The members stay public so a
 * test can reach the same backend and documents beside the provider it exercises.
 */
#pragma once
// A push-token provider over an embedded database of the test's own.

#include <memory>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/modules/notification/NotificationTokenProvider.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine::notification_testing {

struct TokenDatabase {
  explicit TokenDatabase(std::shared_ptr<const TavrineLogger> logger = nullptr) {
    const auto dir = test::makeTempDir("db");
    backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
    // The database keeps its cache in a directory beside the backend's, both under one temporary
    // directory.
    ref = std::make_shared<FirestoreReference>(platform::docdb::Database::open({dir / "cache", backend}));
    auto queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
    scheduler = platform::rx::SerialDispatchQueueScheduler::make(queue);
    // The aliasing pointer refers to a member of ref but shares ownership of the whole
    // FirestoreReference, so the provider keeps it alive.
    provider = std::make_shared<NotificationTokenProvider>(
        queue, std::shared_ptr<const TavrineDataReference>(ref, &ref->notificationTokenReference), scheduler,
        std::move(logger));
  }

  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<platform::rx::Scheduler> scheduler;
  std::shared_ptr<NotificationTokenProvider> provider;
};

}  // namespace tavrine::notification_testing
