#include "platform/Thread.h"

#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace brightmote::platform {

namespace {

void* runBody(void* raw) noexcept {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

// Owns a pthread attribute object for one pthread_create.
class Attributes {
public:
  Attributes() {
    if (const int error = ::pthread_attr_init(&attr_); error != 0) {
      throw std::system_error(error, std::generic_category(), "pthread_attr_init");
    }
  }
  ~Attributes() { ::pthread_attr_destroy(&attr_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  pthread_attr_t* get() { return &attr_; }

private:
  pthread_attr_t attr_{};
};

}  // namespace

Thread::Thread(std::size_t stackBytes, std::function<void()> body) {
  Attributes attributes;
  if (stackBytes > 0) {
    if (const int error = ::pthread_attr_setstacksize(attributes.get(), stackBytes); error != 0) {
      throw std::system_error(error, std::generic_category(), "pthread_attr_setstacksize");
    }
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  if (const int error = ::pthread_create(&handle_, attributes.get(), runBody, owned.get()); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_create");
  }
  owned.release();  // the new thread owns it now
  joinable_ = true;
}

Thread::Thread(Thread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (joinable_) std::terminate();
    handle_ = other.handle_;
    joinable_ = std::exchange(other.joinable_, false);
  }
  return *this;
}

Thread::~Thread() {
  if (joinable_) std::terminate();
}

void Thread::join() {
  if (!joinable_) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "join");
  if (isCurrent()) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur), "join");
  if (const int error = ::pthread_join(handle_, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_join");
  }
  joinable_ = false;
}

void Thread::detach() {
  if (!joinable_) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "detach");
  ::pthread_detach(handle_);
  joinable_ = false;
}

bool Thread::isCurrent() const noexcept { return joinable_ && ::pthread_equal(handle_, ::pthread_self()) != 0; }

unsigned long Thread::number() const noexcept { return static_cast<unsigned long>(handle_); }

unsigned long Thread::currentNumber() noexcept { return static_cast<unsigned long>(::pthread_self()); }

}  // namespace brightmote::platform
