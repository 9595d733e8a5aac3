#pragma once
// The per-element classes of a stream type that many files use, compiled once:
// the type's header declares them with PLATFORM_RX_ELEMENT_INSTANCES(Type, extern)
// after the type, and one file of its library defines them with
// PLATFORM_RX_ELEMENT_INSTANCES(Type, ). At namespace scope outside any namespace;
// a type with a comma in its name goes through an alias.

#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"

#define PLATFORM_RX_ELEMENT_INSTANCES(T, E)        \
    namespace platform::rx {                       \
    PLATFORM_RX_OBSERVER_INSTANCES(T, E)           \
    PLATFORM_RX_OBSERVABLE_INSTANCES(T, E)         \
    PLATFORM_RX_PUBLISH_RELAY_INSTANCES(T, E)      \
    PLATFORM_RX_BEHAVIOR_RELAY_INSTANCES(T, E)     \
    PLATFORM_RX_PUBLISH_SUBJECT_INSTANCES(T, E)    \
    PLATFORM_RX_BEHAVIOR_SUBJECT_INSTANCES(T, E)   \
    PLATFORM_RX_REPLAY_SUBJECT_INSTANCES(T, E)     \
    namespace detail {                             \
    PLATFORM_RX_SINK_INSTANCES(T, E)               \
    PLATFORM_RX_SUBJECT_CORE_INSTANCES(T, E)       \
    PLATFORM_RX_RELAY_OBSERVER_INSTANCES(T, E)     \
    PLATFORM_RX_SCHEDULING_INSTANCES(T, E)         \
    PLATFORM_RX_FLAT_MAP_INSTANCES(T, E)           \
    }                                              \
    }
