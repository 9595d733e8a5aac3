#pragma once
// The distribution's gRPC is built without the thread sanitizer, so the
// ordering its slice reference counts give is invisible to it: the backend's
// reads of a batch record the client sent in a slice of its own, then the
// client's release of that record once gRPC drops the slice's last
// reference. These mark that ordering on the record's bytes for the
// sanitizer; in other builds they do nothing.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::docdb::internal {

#if defined(__SANITIZE_THREAD__)
inline void sanitizerRelease(const void* bytes) { __tsan_release(const_cast<void*>(bytes)); }
inline void sanitizerAcquire(const void* bytes) { __tsan_acquire(const_cast<void*>(bytes)); }
#else
inline void sanitizerRelease(const void*) {}
inline void sanitizerAcquire(const void*) {}
#endif

}  // namespace platform::docdb::internal
