#pragma once
// The key list's keys kept current with what other members write: the project's keys loaded
// again once another client's writes to them have been quiet for a while.
// Threads: the listener reports on the database's thread; loads start on `scheduler`.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class FirestoreReference;

inline constexpr std::chrono::milliseconds remoteKeyChangesQuietTime{1000};

// The keys of `load`, loaded again after other clients added, changed or deleted keys of the
// project and then stayed quiet for `quietTime`; this client's own saves are in its keys already.
// Changes are looked for from the subscription on, by when they reach the team's store, not by
// the keys' own dates: an edit made offline elsewhere before the list opened and delivered later
// reloads the keys too. What arrives while the first keys load is one reload after them.
// `alsoOn` reloads them the same way: this client's writes that bypass its keys (an import).
platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysReloadedOnRemoteChanges(
    std::shared_ptr<FirestoreReference> database, const std::string& projectId,
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>()> load,
    std::chrono::milliseconds quietTime, platform::rx::SchedulerPtr scheduler,
    platform::rx::Observable<bool> alsoOn = platform::rx::Observable<bool>::never());

// True each time other clients' writes to the project's keys arrive in this client's cache
// (see Database::addArrivalListener); this client's own writes are left out. Keeps
// nothing of the keys, whatever the project's size.
platform::rx::Observable<bool> remoteKeyChanges(std::shared_ptr<FirestoreReference> database,
                                                const std::string& projectId);

}  // namespace tavrine
