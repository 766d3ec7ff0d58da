#pragma once
// Threads started through Setup::runT, and their records in thList.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// runT's second argument: none, the text "update", or a tuple of texts.
struct TArgs {
  enum class Form { None, Update, Tuple };
  Form form = Form::None;
  std::vector<std::string> items;  // the tuple's elements

  static TArgs none() { return {}; }
  static TArgs update() { return {Form::Update, {}}; }
  static TArgs tuple(std::vector<std::string> elements) { return {Form::Tuple, std::move(elements)}; }
};

// A thread that runT made. It is made first, then recorded, then started.
class ManagedThread {
public:
  ManagedThread(std::string operation, std::function<void()> body);
  ~ManagedThread();
  ManagedThread(const ManagedThread&) = delete;
  ManagedThread& operator=(const ManagedThread&) = delete;

  // Starts the thread. Throws std::system_error when it can't be started.
  void start();
  // Started and not yet finished.
  bool running() const noexcept;
  // Waits until the thread has ended; returns at once for a thread that
  // never started or has been joined. One joiner at a time.
  void join();
  std::thread::id id() const noexcept;
  // Names the thread and its operation and says whether it still runs.
  std::string description() const;

private:
  std::string name_;
  std::string operation_;
  std::function<void()> body_;
  std::thread thread_;
  std::atomic<std::thread::id> id_{};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
};

struct ThreadRecord {
  std::shared_ptr<ManagedThread> t;
  TArgs tArgs;
};
