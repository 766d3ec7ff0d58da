#pragma once
// Threads started through Setup::runT, and their records in thList.
#include <atomic>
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
  ManagedThread(std::string operation, std::function<void()> body);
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
  std::thread::id id() const noexcept;
  const std::string& operation() const noexcept { return operation_; }
  // Names the thread and its operation and says whether it still runs:
  // "<Thread(setApp, started 1407...)>", "stopped" once it has ended,
  // "initial" before it starts.
  std::string description() const;

private:
  struct State {
    std::atomic<std::thread::id> id{};
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
  };

  static void runBody(std::shared_ptr<State> state, std::function<void()> body,
                      std::string operation) noexcept;

  std::string operation_;
  std::function<void()> body_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::mutex joinMutex_;  // guards thread_ against two joiners
  std::thread thread_;
};

struct ThreadRecord {
  std::shared_ptr<ManagedThread> t;
  TArgs tArgs;
};

}  // namespace brightmote
