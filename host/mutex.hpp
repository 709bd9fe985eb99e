// A mutex that the thread-safety analysis knows (see thread_annotations.hpp), and the lock held
// on it for a scope, which a condition variable waits with.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "host/thread_annotations.hpp"

namespace sniplist {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds the mutex from here to the end of the scope; may give it up and take it again in
// between, within the same function (the analysis follows that, not a lock handed to another).
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void lock() ACQUIRE() { lock_.lock(); }
  void unlock() RELEASE() { lock_.unlock(); }

  // Gives the mutex up while waiting for `changed`, and holds it again on return. A predicate
  // that reads guarded members is marked EXCLUSIVE_LOCKS_REQUIRED of that mutex.
  template <typename Predicate>
  void wait(std::condition_variable& changed, Predicate until) {
    changed.wait(lock_, until);
  }
  template <typename Rep, typename Period>
  void wait_for(std::condition_variable& changed, std::chrono::duration<Rep, Period> at_most) {
    changed.wait_for(lock_, at_most);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace sniplist
