// library/spin_lock.h: a lock for what is changed rarely and one change at a time, such as the
// registrations of the encoding and the status codes' mappings. Not installed.

#ifndef SENTINEL_LIBRARY_SPIN_LOCK_H_
#define SENTINEL_LIBRARY_SPIN_LOCK_H_

#include <atomic>

namespace sentinel {
inline namespace v1 {
namespace internal {

// Holds `flag` for as long as it lives. A spin lock, which every platform's compilers have:
// std::mutex is missing from MinGW's of the win32 thread model.
class SpinLockHolder {
 public:
  explicit SpinLockHolder(std::atomic_flag& flag) noexcept : flag_(&flag) {
    while (flag_->test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinLockHolder() { flag_->clear(std::memory_order_release); }
  SpinLockHolder(const SpinLockHolder&) = delete;
  SpinLockHolder(SpinLockHolder&&) = delete;
  SpinLockHolder& operator=(const SpinLockHolder&) = delete;
  SpinLockHolder& operator=(SpinLockHolder&&) = delete;

 private:
  std::atomic_flag* flag_;
};

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_SPIN_LOCK_H_
