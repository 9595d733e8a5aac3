/*
 * Reloads a project's keys after another client's writes to them have gone quiet. The first load
 * starts at once, and its first result opens a one-value gate; only then is the snapshot listener
 * registered. From there each remote signal goes through the debounce, and flatMapLatest drops a
 * load still running in favour of a new one.
 */
#include "Tavrine/modules/translations/keys/RemoteKeyChanges.h"

#include <set>

#include "Tavrine/data/FirestoreReference.h"
#include "platform/docdb/Query.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;

rx::Observable<std::vector<TranslationKeyViewModel>> keysReloadedOnRemoteChanges(
    std::shared_ptr<FirestoreReference> database, const std::string& projectId,
    std::function<rx::Observable<std::vector<TranslationKeyViewModel>>()> load, std::chrono::milliseconds quietTime,
    rx::SchedulerPtr scheduler) {
  // Taken before the first load, so writes that land before the listener is registered still match
  // its query.
  const auto since = docdb::Timestamp::now();
  // Replayed: a load that delivers at once does so before the listener's side is subscribed.
  auto loaded = std::make_shared<rx::ReplaySubject<bool>>(1);
  // take(1) keeps later reloads from registering a second listener. startWith comes after the
  // debounce, so the first load does not wait out the quiet time. With 1000 ms, signals at 0, 400
  // and 900 ms give one reload at about 1900 ms.
  return loaded->asObservable()
      .take(1)
      .flatMapLatest([database, projectId, since](bool) { return remoteKeyChanges(database, projectId, since); })
      .debounce(quietTime, std::move(scheduler))
      .startWith(true)
      .flatMapLatest([load = std::move(load)](bool) { return load(); })
      // Passed on as they came: the list takes the provider's array over, no key copied.
      .map([loaded](std::vector<TranslationKeyViewModel> keys) {
        loaded->onNext(true);
        return keys;
      });
}

rx::Observable<bool> remoteKeyChanges(std::shared_ptr<FirestoreReference> database, const std::string& projectId,
                                      docdb::Timestamp since) {
  return rx::Observable<bool>::create([database, projectId, since](rx::AnyObserver<bool> observer) {
    auto ownWrites = std::make_shared<std::set<std::string>>();
    auto registration =
        database->projectReference.subCollection(ProjectSubCollection::translationKeys, projectId)
            .whereField("modifiedDate", docdb::FilterOp::Greater, since)
            .addSnapshotListener([observer, ownWrites](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
              if (!status.ok()) return;
              bool remote = false;
              for (const auto& change : snapshot.documentChanges) {
                const std::string& id = change.document.documentID();
                // A pending change puts its id in the set; the acknowledged one takes it out,
                // erase returns 1 and nothing is reported. An id not in the set gives 0 and counts
                // as remote.
                if (change.document.metadata().hasPendingWrites) {
                  ownWrites->insert(id);
                } else if (ownWrites->erase(id) == 0) {
                  remote = true;
                }
              }
              if (remote) observer.onNext(true);
            });
    return rx::Disposable::create([registration] { registration.remove(); });
  });
}

}  // namespace tavrine
