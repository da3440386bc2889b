// Clang's thread-safety attributes as macros: which mutex guards a member,
// which lock a function needs, takes or gives back. Clang checks them with
// -Wthread-safety (cmake/Warnings.cmake); under GCC they expand to nothing.
// Header only; the annotated mutex and lock types are in base/mutex.h.
#pragma once

#if defined(__clang__)
#define KLYRA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KLYRA_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are a lock ("mutex") the analysis tracks.
#define CAPABILITY(x) KLYRA_THREAD_ANNOTATION(capability(x))
// On a class: an object that holds a lock from construction to destruction.
#define SCOPED_CAPABILITY KLYRA_THREAD_ANNOTATION(scoped_lockable)

// On a member: read or written only with the lock held.
#define GUARDED_BY(x) KLYRA_THREAD_ANNOTATION(guarded_by(x))
// On a pointer member: what it points to is read or written only with the lock held.
#define PT_GUARDED_BY(x) KLYRA_THREAD_ANNOTATION(pt_guarded_by(x))

// On a function: the caller holds the lock(s), exclusively or shared.
#define REQUIRES(...) KLYRA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) KLYRA_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// On a function: the caller does not hold the lock(s) (the function takes them).
#define EXCLUDES(...) KLYRA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// On a function: it takes the lock(s) and returns holding them.
#define ACQUIRE(...) KLYRA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) KLYRA_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
// On a function: it gives back the lock(s) the caller held.
#define RELEASE(...) KLYRA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) KLYRA_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
// On a function: it returns true when it took the lock.
#define TRY_ACQUIRE(...) KLYRA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))

// On a function: it returns a reference to the lock named.
#define RETURN_CAPABILITY(x) KLYRA_THREAD_ANNOTATION(lock_returned(x))
// On a function: the analysis skips its body (say why where it is used).
#define NO_THREAD_SAFETY_ANALYSIS KLYRA_THREAD_ANNOTATION(no_thread_safety_analysis)
