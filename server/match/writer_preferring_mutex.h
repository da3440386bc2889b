// A reader-writer lock under which a waiting writer goes first: readers that
// come after it wait until it is done. std::shared_mutex on glibc lets new
// readers in while a writer waits, so under a steady stream of queries an
// Add waited for seconds. A lock clang's thread-safety analysis tracks, held
// through the scoped holders of base/mutex.h; it also meets the SharedMutex
// requirements, for a std::shared_lock that must move (SegmentSet::Reader).
// A thread must not take the shared lock again while it holds it: with a
// writer waiting, that would deadlock.
#pragma once

#include <pthread.h>

#include <cstring>
#include <string>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "server/match/segment_error.h"

namespace klyra::server {

class CAPABILITY("shared mutex") WriterPreferringMutex {
 public:
  // Raises SegmentError (kSystem) when the lock cannot be made.
  WriterPreferringMutex() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    const int error = pthread_rwlock_init(&lock_, &attributes);
    pthread_rwlockattr_destroy(&attributes);
    if (error != 0) {
      throw SegmentError(SegmentError::Code::kSystem,
                         std::string("pthread_rwlock_init: ") + std::strerror(error));
    }
  }
  ~WriterPreferringMutex() { pthread_rwlock_destroy(&lock_); }
  WriterPreferringMutex(const WriterPreferringMutex&) = delete;
  WriterPreferringMutex& operator=(const WriterPreferringMutex&) = delete;

  void lock() ACQUIRE() { pthread_rwlock_wrlock(&lock_); }
  void unlock() RELEASE() { pthread_rwlock_unlock(&lock_); }
  void lock_shared() ACQUIRE_SHARED() { pthread_rwlock_rdlock(&lock_); }
  void unlock_shared() RELEASE_SHARED() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};

// Its scoped holders.
using WriteLock = WriterLock<WriterPreferringMutex>;
using ReadLock = ReaderLock<WriterPreferringMutex>;

}  // namespace klyra::server
