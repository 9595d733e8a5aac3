// The per-element classes of the stream types most of the program uses,
// compiled once here; their headers declare them extern.

#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"

namespace platform::rx {

PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_OBSERVER_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_OBSERVABLE_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_PUBLISH_RELAY_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_BEHAVIOR_RELAY_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_PUBLISH_SUBJECT_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_BEHAVIOR_SUBJECT_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_REPLAY_SUBJECT_INSTANCES, )

namespace detail {

PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_SINK_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_SUBJECT_CORE_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_RELAY_OBSERVER_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_SCHEDULING_INSTANCES, )
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_FLAT_MAP_INSTANCES, )

}  // namespace detail

}  // namespace platform::rx
