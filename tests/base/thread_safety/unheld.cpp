// Compiled by clang with -Wthread-safety -Werror (tests/base/tests.cmake):
// a guarded member written without its lock, and one written under a shared
// hold; clang must refuse both.
#include "base/mutex.h"

namespace {

class Counter {
 public:
  void Add() { ++count_; }
  void Grow() {
    klyra::ReaderLock lock(table_);
    ++entries_;
  }

 private:
  klyra::Mutex mutex_;
  int count_ GUARDED_BY(mutex_) = 0;
  klyra::SharedMutex table_;
  int entries_ GUARDED_BY(table_) = 0;
};

}  // namespace

int main() {
  Counter counter;
  counter.Add();
  counter.Grow();
  return 0;
}
