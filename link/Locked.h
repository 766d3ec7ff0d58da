#pragma once
// A value shared across threads that is replaced whole and read whole: a
// text or a pair behind a small lock. exchange() makes take-and-empty one
// step, so a value stored by another thread in between is never lost.
#include <mutex>
#include <utility>

namespace brightmote {

template <class T>
class Locked {
public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::move(value));
  }

private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace brightmote
