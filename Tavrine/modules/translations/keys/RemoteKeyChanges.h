#pragma once
// The key list's keys kept current with what other members write: the project's keys loaded
// again once another client's writes to them have been quiet for a while.
// Threads: the listener reports on the database's thread; loads start on `scheduler`.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class FirestoreReference;

inline constexpr std::chrono::milliseconds remoteKeyChangesQuietTime{1000};

// The keys of `load`, loaded again after other clients added, changed or deleted keys of the
// project and then stayed quiet for `quietTime`; this client's own saves are in its keys already.
// Changes are looked for from the call on, but the listener (a cache query on the database's
// thread) registers only once the first keys are out, so it never delays them.
platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysReloadedOnRemoteChanges(
    std::shared_ptr<FirestoreReference> database, const std::string& projectId,
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>()> load,
    std::chrono::milliseconds quietTime, platform::rx::SchedulerPtr scheduler);

// True once per snapshot of the project's keys written after `since` in which another client's
// write arrived. A write of this client shows first as pending and then as acknowledged: both are
// left out.
platform::rx::Observable<bool> remoteKeyChanges(std::shared_ptr<FirestoreReference> database,
                                                const std::string& projectId, platform::docdb::Timestamp since);

}  // namespace tavrine
