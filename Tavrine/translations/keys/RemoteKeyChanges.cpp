#include "Tavrine/translations/keys/RemoteKeyChanges.h"

#include "Tavrine/data/FirestoreReference.h"
#include "platform/docdb/Database.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

rx::Observable<std::vector<TranslationKeyViewModel>> keysReloadedOnRemoteChanges(
    std::shared_ptr<FirestoreReference> database, const std::string& projectId,
    std::function<rx::Observable<std::vector<TranslationKeyViewModel>>()> load, std::chrono::milliseconds quietTime,
    rx::SchedulerPtr scheduler, rx::Observable<bool> alsoOn) {
  using Keys = std::vector<TranslationKeyViewModel>;
  return rx::Observable<Keys>::create([database, projectId, load = std::move(load), quietTime,
                                       scheduler = std::move(scheduler),
                                       alsoOn = std::move(alsoOn)](rx::AnyObserver<Keys> observer) {
    // Listening from the start, so that what arrives while the first keys load is not missed:
    // replayed, it is one reload once they are out. Replayed too: a load that delivers at once
    // does so before the arrivals' side is subscribed.
    auto arrived = std::make_shared<rx::ReplaySubject<bool>>(1);
    auto loaded = std::make_shared<rx::ReplaySubject<bool>>(1);
    rx::Disposable listening = rx::merge(remoteKeyChanges(database, projectId), alsoOn)
                                   .subscribe([arrived](const bool&) { arrived->onNext(true); });
    rx::Disposable keys = loaded->asObservable()
                              .take(1)
                              .flatMapLatest([arrived](bool) { return arrived->asObservable(); })
                              .debounce(quietTime, scheduler)
                              .startWith(true)
                              .flatMapLatest([load](bool) { return load(); })
                              // Passed on as they came: the list takes the provider's array over, no key copied.
                              .map([loaded](Keys loadedKeys) {
                                loaded->onNext(true);
                                return loadedKeys;
                              })
                              .subscribeRaw(observer.observer());
    return rx::Disposable::create([listening, keys] {
      listening.dispose();
      keys.dispose();
    });
  });
}

rx::Observable<bool> remoteKeyChanges(std::shared_ptr<FirestoreReference> database, const std::string& projectId) {
  return rx::Observable<bool>::create([database, projectId](rx::AnyObserver<bool> observer) {
    auto registration = database->firestoreDb->addArrivalListener(
        database->projectReference.subCollection(ProjectSubCollection::translationKeys, projectId),
        [observer](const std::vector<std::string>&) { observer.onNext(true); });
    return rx::Disposable::create([registration] { registration.remove(); });
  });
}

}  // namespace tavrine
