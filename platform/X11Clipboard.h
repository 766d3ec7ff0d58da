#pragma once
// The CLIPBOARD selection on X11. X has no clipboard store: the text stays
// available only while a client owns the selection and answers requests
// for it. This class keeps a thread with its own connection and an unmapped
// owner window that does exactly that, until another program takes the
// clipboard or the object is destroyed.
#include "platform/X11Handles.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace brightmote::platform::x11 {

class Clipboard {
public:
  // Connects to the X server and starts the owner thread; throws
  // std::runtime_error without a server. `beforeServing`, if given, runs on
  // the owner thread before it serves each request: a way for tests to
  // stall the thread.
  explicit Clipboard(std::function<void()> beforeServing = {});
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Makes `utf8` the clipboard's text and returns once the owner window is
  // the confirmed owner. Ownership is retried every 10 ms for up to 0.5 s;
  // then throws std::runtime_error("Error calling OpenClipboard (reason)"),
  // and so does a call the owner thread has not answered within 3 s; such
  // a request is dropped, never served later. Safe from any thread; one
  // call at a time is served.
  void setText(const std::string& utf8);

private:
  struct Request {
    std::uint64_t id;
    std::string text;
  };

  void run();
  // Makes the request's text the clipboard's and answers it, unless its
  // caller has given up on it meanwhile.
  void serve(const Request& request);
  // Why the text could not be made the clipboard's; nothing on success.
  std::optional<std::string> acquire(const std::string& text);
  std::optional<Time> serverTime(std::int64_t deadlineMs);
  void answer(const XSelectionRequestEvent& request);
  // Waits up to `ms` for the X connection or a wake-up, then handles what
  // arrived.
  void waitAndHandle(int ms);

  std::function<void()> beforeServing_;
  DisplayPtr display_;
  ErrorTrap trap_;
  Window window_ = 0;
  Atom clipboard_, targets_, utf8String_, text_, timestamp_, stampProperty_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;

  // Owner thread only.
  std::string owned_;
  bool owner_ = false;
  Time ownedSince_ = CurrentTime;

  // Hand-over between callers and the owner thread. Every request has its
  // own id, and an answer names the request it belongs to: the late answer
  // to a call that gave up waiting must not count for the next call.
  std::mutex callMutex_;  // one setText at a time
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Request> request_;
  std::uint64_t requested_ = 0;
  std::uint64_t answered_ = 0;
  std::optional<std::string> failure_;  // of request `answered_`
  std::uint64_t givenUp_ = 0;           // the last request whose caller stopped waiting
  bool stop_ = false;

  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace brightmote::platform::x11
