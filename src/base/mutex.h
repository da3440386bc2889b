// std::mutex and std::shared_mutex as locks clang's thread-safety analysis
// tracks (libstdc++ leaves its own unannotated), with scoped holders. A
// member marked GUARDED_BY(mutex_) is then checked at compile time. Same
// cost as the standard types: each is one of them. Not copyable or movable.
// Waiting on a std::condition_variable: MutexLock::Native() gives the
// std::unique_lock it wants; the analysis counts the lock as held throughout,
// and a predicate lambda that reads guarded members is marked REQUIRES(mutex).
#pragma once

#include <mutex>
#include <shared_mutex>

#include "base/thread_annotations.h"

namespace klyra {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  bool TryLock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // For std::condition_variable::wait and its kin, which unlock and lock
  // again before they return.
  std::unique_lock<std::mutex>& Native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

// The standard's SharedLockable names, so that the holders below serve any
// lock that has them (and a std::shared_lock may hold one).
class CAPABILITY("shared mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  void lock_shared() ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void unlock_shared() RELEASE_SHARED() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

// Holds a shared lock (SharedMutex, or another annotated one with the same
// names) exclusively from construction to destruction.
template <class Shared = SharedMutex>
class SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(Shared& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~WriterLock() RELEASE() { mutex_.unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  Shared& mutex_;
};

// Holds a shared lock shared from construction to destruction.
template <class Shared = SharedMutex>
class SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(Shared& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.lock_shared(); }
  ~ReaderLock() RELEASE() { mutex_.unlock_shared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  Shared& mutex_;
};

}  // namespace klyra
