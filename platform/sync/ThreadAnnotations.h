// Lock rules the compiler checks. clang's thread-safety analysis
// (-Wthread-safety, the `make thread-safety` build) reads these attributes;
// other compilers see nothing. Each is defined only when no header before
// this one defined it.
#pragma once

#if defined(__clang__)
#define TAVRINE_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TAVRINE_THREAD_ATTRIBUTE(x)
#endif

// A type that is a lock (platform::Mutex).
#ifndef LOCKABLE
#define LOCKABLE TAVRINE_THREAD_ATTRIBUTE(capability("mutex"))
#endif

// A type whose objects hold a lock for their lifetime (platform::MutexLock).
#ifndef SCOPED_LOCKABLE
#define SCOPED_LOCKABLE TAVRINE_THREAD_ATTRIBUTE(scoped_lockable)
#endif

// A member read and written only with the lock held.
#ifndef GUARDED_BY
#define GUARDED_BY(x) TAVRINE_THREAD_ATTRIBUTE(guarded_by(x))
#endif

// A pointer whose target is read and written only with the lock held.
#ifndef PT_GUARDED_BY
#define PT_GUARDED_BY(x) TAVRINE_THREAD_ATTRIBUTE(pt_guarded_by(x))
#endif

// A function called with the locks held.
#ifndef EXCLUSIVE_LOCKS_REQUIRED
#define EXCLUSIVE_LOCKS_REQUIRED(...) TAVRINE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#endif

// A function called without the locks (it takes them itself).
#ifndef LOCKS_EXCLUDED
#define LOCKS_EXCLUDED(...) TAVRINE_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#endif

#ifndef EXCLUSIVE_LOCK_FUNCTION
#define EXCLUSIVE_LOCK_FUNCTION(...) TAVRINE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#endif

#ifndef EXCLUSIVE_TRYLOCK_FUNCTION
#define EXCLUSIVE_TRYLOCK_FUNCTION(...) TAVRINE_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#endif

#ifndef UNLOCK_FUNCTION
#define UNLOCK_FUNCTION(...) TAVRINE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#endif

#ifndef ASSERT_EXCLUSIVE_LOCK
#define ASSERT_EXCLUSIVE_LOCK(...) TAVRINE_THREAD_ATTRIBUTE(assert_capability(__VA_ARGS__))
#endif

// For the few functions whose locking the analysis cannot follow; say why beside it.
#ifndef NO_THREAD_SAFETY_ANALYSIS
#define NO_THREAD_SAFETY_ANALYSIS TAVRINE_THREAD_ATTRIBUTE(no_thread_safety_analysis)
#endif
