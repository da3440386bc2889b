// Compiled by clang with -Wthread-safety -Werror (tests/base/tests.cmake):
// every guarded member is read or written with its lock held, so this must
// compile.
#include <condition_variable>

#include "base/mutex.h"

namespace {

class Counter {
 public:
  void Add() EXCLUDES(mutex_) {
    klyra::MutexLock lock(mutex_);
    ++count_;
    added_.notify_all();
  }
  void WaitForOne() EXCLUDES(mutex_) {
    klyra::MutexLock lock(mutex_);
    added_.wait(lock.Native(), [this]() REQUIRES(mutex_) { return count_ > 0; });
  }
  int Shared() EXCLUDES(table_) {
    klyra::ReaderLock lock(table_);
    return entries_;
  }
  void Grow() EXCLUDES(table_) {
    klyra::WriterLock lock(table_);
    ++entries_;
  }

 private:
  klyra::Mutex mutex_;
  std::condition_variable added_;
  int count_ GUARDED_BY(mutex_) = 0;
  klyra::SharedMutex table_;
  int entries_ GUARDED_BY(table_) = 0;
};

}  // namespace

int main() {
  Counter counter;
  counter.Add();
  counter.WaitForOne();
  counter.Grow();
  return counter.Shared() == 1 ? 0 : 1;
}
