#pragma once
// Threads started through Setup::runT, and their records in thList.
#include "platform/Thread.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brightmote {

// runT's second argument: none, the text "update", or a tuple of texts.
struct TArgs {
  enum class Form { None, Update, Tuple };
  Form form = Form::None;
  std::vector<std::string> items;  // the tuple's elements

  static TArgs none() { return {}; }
  static TArgs update() { return {Form::Update, {}}; }
  static TArgs tuple(std::vector<std::string> elements) { return {Form::Tuple, std::move(elements)}; }
};

// Thrown to end the calling thread from deep inside its operation (the end
// wait after a close does this). Only the body of a ManagedThread may see
// it; it catches it and ends quietly. Deliberately not a std::exception,
// so that no handler for ordinary failures swallows it on the way out.
struct ThreadEnd {};

// A thread that runT made. It is made first, then recorded, then started.
//
// The body never lets an exception out of the thread: ThreadEnd ends it
// quietly, any other exception is printed on the console as one line with
// the operation's name, and the thread ends. The running thread holds only
// shared state of its own, so the object may be released by any thread at
// any time, also by the thread itself.
class ManagedThread {
public:
  // `stackBytes` 0 gives the system's default stack.
  ManagedThread(std::string operation, std::function<void()> body, std::size_t stackBytes = 0);
  ~ManagedThread();
  ManagedThread(const ManagedThread&) = delete;
  ManagedThread& operator=(const ManagedThread&) = delete;

  // Starts the thread. Throws std::system_error when it can't be started;
  // the object then stays "initial" and never runs.
  void start();
  // Started and not yet finished.
  bool running() const noexcept;
  // Started and its body has returned (or thrown).
  bool finished() const noexcept;
  // Waits until the thread has ended; returns at once for a thread that
  // never started, has been joined, or is the caller. Safe from several
  // threads at once.
  void join();
  // The thread's id, from the moment its body begins to run.
  std::thread::id id() const noexcept;
  const std::string& operation() const noexcept { return state_->operation; }
  // Names the thread and its operation and says whether it still runs:
  // "<Thread(setApp, started 1407...)>", "stopped" once it has ended,
  // "initial" before it starts.
  std::string description() const;

private:
  // What the running thread shares with this object.
  struct State {
    State(std::string name, std::function<void()> work) : operation(std::move(name)), body(std::move(work)) {}
    const std::string operation;
    std::function<void()> body;  // the running thread's own from start() on
    std::atomic<std::thread::id> id{};
    std::atomic<unsigned long> number{0};
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
  };

  static void runBody(State& state) noexcept;

  std::shared_ptr<State> state_;
  std::size_t stackBytes_;
  std::mutex joinMutex_;  // guards thread_ against two joiners
  platform::Thread thread_;
};

struct ThreadRecord {
  std::shared_ptr<ManagedThread> t;
  TArgs tArgs;
};

}  // namespace brightmote
