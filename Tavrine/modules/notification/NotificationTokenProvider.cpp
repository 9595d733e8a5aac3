/*
 * Turns the database's callback calls into singles that start on subscription. One shared path
 * serves both lookups, which differ only in their source, and another serves replacement and
 * deletion, which pass in the call to make. Both paths can fail in two ways, by a status given to
 * the callback or by a DocdbError thrown while the call is started, and both ways log before they
 * end the single. The closures hold the reference and the logger by shared pointer and not the
 * provider itself, so a single can outlive it.
 */
#include "Tavrine/modules/notification/NotificationTokenProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/docdb/DocdbError.h"
#include "platform/rx/Single.h"

namespace tavrine {

namespace {

constexpr const char* kSourceFile = "modules/notification/NotificationTokenProvider";

using platform::docdb::DocdbError;
using platform::rx::Single;
using platform::rx::SingleObserver;

}  // namespace

// The parameters share their names with the members; inside each initializer's parentheses the
// name means the parameter, which is moved from.
NotificationTokenProvider::NotificationTokenProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                                     std::shared_ptr<const TavrineDataReference> reference,
                                                     std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                                     std::shared_ptr<const TavrineLogger> logger)
    : BaseProvider(std::move(networkQueue)),
      reference(std::move(reference)),
      networkScheduler(std::move(networkScheduler)),
      logger_(std::move(logger)) {}

namespace {

// Without a logger of the provider's own the failure goes to the free function logError. The line
// passed on is one in this helper, so it is the operation text that tells which call failed.
void logFailure(const std::shared_ptr<const TavrineLogger>& logger, const std::string& message,
                const std::exception_ptr& error, const char* operation) {
  if (logger) {
    logger->logError(message, error, kSourceFile, operation, __LINE__);
  } else {
    logError(message, error, kSourceFile, operation, __LINE__);
  }
}

}  // namespace

Single<std::optional<NotificationTokenViewModel>> NotificationTokenProvider::getEntity(
    const std::string& entityId) const {
  return read(entityId, platform::docdb::Source::Default);
}

Single<std::optional<NotificationTokenViewModel>> NotificationTokenProvider::getCachedEntity(
    const std::string& entityId) const {
  return read(entityId, platform::docdb::Source::Cache);
}

Single<std::optional<NotificationTokenViewModel>> NotificationTokenProvider::read(const std::string& entityId,
                                                                                  platform::docdb::Source source) const {
  using Result = std::optional<NotificationTokenViewModel>;
  // The id, source and pointers are captured by value because the body runs at subscription, when
  // the caller's string may be gone. A second subscription makes a second database call.
  return Single<Result>::create([reference = reference, logger = logger_, entityId, source](SingleObserver<Result> observer) {
    const std::string message = "encountered an error while retrieving a notification token for user: " + entityId;
    try {
      reference->document(entityId).getDocument(
          source,
          [observer, logger, message](const platform::docdb::DocumentSnapshot& snapshot,
                                      const platform::docdb::Status& status) {
            if (!status.ok()) {
              const auto error = std::make_exception_ptr(DocdbError(status));
              logFailure(logger, message, error, "getEntity(entityId:)");
              observer.onError(error);
              return;
            }
            // A document that exists but has no fields counts as no record. One with fields but no
            // "tokens" goes on to fromDocument and gives a record with no tokens.
            if (!snapshot.exists() || snapshot.data().empty()) {
              observer.onSuccess(std::nullopt);
              return;
            }
            observer.onSuccess(NotificationTokenViewModel::fromDocument(snapshot.documentID(), snapshot.dataCopy()));
          },
          platform::docdb::immediateExecutor());
    } catch (const DocdbError&) {
      // Reached when starting the call throws, so the subscriber gets an error through the single
      // and not an exception out of subscribe.
      const auto error = std::current_exception();
      logFailure(logger, message, error, "getEntity(entityId:)");
      observer.onError(error);
    }
    // No cancel action is tied to the database call here, so disposing the subscription does not
    // stop it.
    return platform::rx::Disposable();
  });
}

namespace {

// One write whose completion ends the single with `entity`.
Single<NotificationTokenViewModel> write(
    std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<const TavrineLogger> logger,
    NotificationTokenViewModel entity, const char* message, const char* operation,
    std::function<void(const platform::docdb::DocumentReference&, platform::docdb::Completion)> perform) {
  // Message and operation are captured as bare pointers and read when the write fails, possibly
  // much later, so callers must pass string literals or text that lives as long.
  return Single<NotificationTokenViewModel>::create(
      [reference, logger, entity, message, operation, perform](SingleObserver<NotificationTokenViewModel> observer) {
        const auto done = [observer, logger, entity, message, operation](const platform::docdb::Status& status) {
          if (status.ok()) {
            // Yields the record the caller gave, not one read back, so requiresRemoteSync keeps
            // its value although it is not stored.
            observer.onSuccess(entity);
            return;
          }
          const auto error = std::make_exception_ptr(DocdbError(status));
          logFailure(logger, message, error, operation);
          observer.onError(error);
        };
        try {
          // Passes a copy of done, which leaves the original usable in the catch below when
          // document or perform throws.
          perform(reference->document(entity.id), done);
        } catch (const DocdbError& e) {
          done(e.status());
        }
        return platform::rx::Disposable();
      });
}

}  // namespace

Single<NotificationTokenViewModel> NotificationTokenProvider::createOrUpdate(
    const NotificationTokenViewModel& entity) const {
  return write(reference, logger_, entity, "encountered an error while creating or updating notification tokens",
               "createOrUpdate(entity:)",
               [data = entity.toDictionary()](const platform::docdb::DocumentReference& document,
                                              platform::docdb::Completion done) {
                 // The map was built when createOrUpdate was called, so later changes to the
                 // caller's record do not reach the write. With false the document is replaced
                 // whole: fields that toDictionary does not produce are lost.
                 document.setData(data, false, std::move(done), platform::docdb::immediateExecutor());
               });
}

Single<NotificationTokenViewModel> NotificationTokenProvider::deleteEntity(
    const NotificationTokenViewModel& entity) const {
  // Only the entity's id decides what is deleted; its tokens are not compared with the stored
  // ones.
  return write(reference, logger_, entity, "encountered an error while deleting a notification token",
               "delete(entity:)",
               [](const platform::docdb::DocumentReference& document, platform::docdb::Completion done) {
                 document.deleteDocument(std::move(done), platform::docdb::immediateExecutor());
               });
}

}  // namespace tavrine
