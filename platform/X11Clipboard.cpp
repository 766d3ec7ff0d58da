#include "platform/X11Clipboard.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace brightmote::platform::x11 {
namespace {

// A steady clock, so a change of the system time can't stretch or cut a deadline.
std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// STRING is Latin-1: what it can't hold becomes "?".
std::string latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    std::size_t length = 1;
    if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
      // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, which fits. C4 80 gives 0x100, the first
      // value that doesn't, and becomes "?".
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      length = 2;
    } else if (c >= 0xE0) {
      code = 0x100;  // beyond Latin-1
      // The whole sequence is skipped at once, so a three-byte character gives one "?" and not
      // three.
      length = c >= 0xF0 ? 4 : 3;
    }
    out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
    i += length;
  }
  return out;
}

}  // namespace

Clipboard::Clipboard(std::function<void()> beforeServing)
    : beforeServing_(std::move(beforeServing)), display_(openDisplay("the clipboard")), trap_(display_.get()) {
  Display* dpy = display_.get();
  window_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, window_, PropertyChangeMask);
  clipboard_ = XInternAtom(dpy, "CLIPBOARD", False);
  targets_ = XInternAtom(dpy, "TARGETS", False);
  utf8String_ = XInternAtom(dpy, "UTF8_STRING", False);
  text_ = XInternAtom(dpy, "TEXT", False);
  timestamp_ = XInternAtom(dpy, "TIMESTAMP", False);
  stampProperty_ = XInternAtom(dpy, "BRIGHTMOTE_TIME", False);
  XSync(dpy, False);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the clipboard's wake-up pipe");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  thread_ = std::thread([this] { run(); });
}

Clipboard::~Clipboard() {
  {
    // The lock must be gone before the join, as run() needs it to see stop_.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  const char byte = 0;
  [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
  // The thread uses the same display connection and window, so it has to end before they are torn
  // down.
  thread_.join();
  XDestroyWindow(display_.get(), window_);
  XSync(display_.get(), False);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void Clipboard::setText(const std::string& utf8) {
  std::lock_guard call(callMutex_);
  std::unique_lock lock(mutex_);
  const std::uint64_t id = ++requested_;
  request_ = Request{id, utf8};
  const char byte = 0;
  [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
  // The owner thread answers within its own 0.5 s limit; the extra margin
  // only guards against a server that stopped answering altogether.
  if (!done_.wait_for(lock, std::chrono::seconds(3), [&] { return answered_ == id; })) {
    // Served later, the text would replace whatever the user has copied
    // since: a request nobody waits for any more is dropped.
    givenUp_ = id;
    if (request_ && request_->id == id) request_.reset();
    throw std::runtime_error("Error calling OpenClipboard (the X server does not answer)");
  }
  if (failure_) throw std::runtime_error("Error calling OpenClipboard (" + *failure_ + ")");
}

void Clipboard::run() {
  for (;;) {
    std::optional<Request> request;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      request = std::exchange(request_, std::nullopt);
    }
    if (request) {
      serve(*request);
      continue;
    }
    // Nothing pending when last looked, under the lock: a request or the
    // stop that comes after that writes a wake-up, which this wait sees.
    // The waits inside serve() empty the pipe too, so this look is taken
    // again before every wait without a time limit.
    waitAndHandle(-1);
  }
}

void Clipboard::serve(const Request& request) {
  if (beforeServing_) beforeServing_();
  {
    std::lock_guard lock(mutex_);
    if (request.id <= givenUp_) return;
  }
  auto failure = acquire(request.text);
  {
    std::lock_guard lock(mutex_);
    answered_ = request.id;
    failure_ = std::move(failure);
  }
  done_.notify_all();
}

void Clipboard::waitAndHandle(int ms) {
  Display* dpy = display_.get();
  // Events may already sit in Xlib's own queue, where polling the socket wouldn't notice them.
  // XPending also flushes waiting output.
  if (XPending(dpy) == 0) {
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    ::poll(fds, 2, ms);
    if (fds[1].revents & POLLIN) {
      char buffer[64];
      // The read end is non-blocking, so this ends when the pipe is empty; several wake-ups count
      // as one.
      while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
      }
    }
  }
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == SelectionRequest) {
      answer(event.xselectionrequest);
    } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
      // Another program took the clipboard: our text is gone from it.
      owner_ = false;
      owned_.clear();
    }
  }
}

std::optional<Time> Clipboard::serverTime(std::int64_t deadlineMs) {
  // A zero-length append changes nothing but makes the server send a
  // PropertyNotify that carries its current time.
  Display* dpy = display_.get();
  XChangeProperty(dpy, window_, stampProperty_, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(dpy);
  for (;;) {
    XEvent event;
    // Takes only property events, leaving requests from other programs queued for waitAndHandle().
    while (XCheckTypedWindowEvent(dpy, window_, PropertyNotify, &event)) {
      if (event.xproperty.atom == stampProperty_) return event.xproperty.time;
    }
    const auto left = deadlineMs - nowMs();
    if (left <= 0) return std::nullopt;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left));
    XEventsQueued(dpy, QueuedAfterReading);
  }
}

std::optional<std::string> Clipboard::acquire(const std::string& text) {
  Display* dpy = display_.get();
  const std::int64_t deadline = nowMs() + 500;
  std::string reason = "the X server gave no time stamp";
  for (;;) {
    if (const auto time = serverTime(deadline)) {
      XSetSelectionOwner(dpy, clipboard_, window_, *time);
      if (XGetSelectionOwner(dpy, clipboard_) == window_) {
        owned_ = text;
        owner_ = true;
        ownedSince_ = *time;
        return std::nullopt;
      }
      reason = "another program keeps the clipboard";
    }
    if (nowMs() >= deadline) return reason;
    waitAndHandle(10);
  }
}

void Clipboard::answer(const XSelectionRequestEvent& request) {
  Display* dpy = display_.get();
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // None tells the requestor that it was refused; it stays so unless a branch below stores the
  // data.
  reply.property = None;
  // Clients older than ICCCM 2 give no property: the target names it.
  const Atom property = request.property == None ? request.target : request.property;
  // A request stamped earlier than our ownership was meant for the owner before us. CurrentTime
  // carries no stamp and is accepted.
  const bool ours = owner_ && request.selection == clipboard_ &&
                    (request.time == CurrentTime || request.time >= ownedSince_);
  // Texts from the device are tiny; anything too big for one request
  // would need INCR transfers, which we don't offer.
  const auto fits = [&](std::size_t bytes) {
    // XMaxRequestSize counts units of four bytes, and 64 bytes are kept for the request's own
    // header. At 65535 units the limit is 262140 bytes, so a text of 262075 bytes still fits.
    return bytes + 64 < static_cast<std::size_t>(XMaxRequestSize(dpy)) * 4;
  };
  if (ours) {
    if (request.target == targets_) {
      const Atom offered[] = {targets_, timestamp_, utf8String_, XA_STRING, text_};
      XChangeProperty(dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 5);
      reply.property = property;
    } else if (request.target == timestamp_) {
      // Xlib takes format 32 data as an array of long, even where long has 64 bits.
      const long stamp = static_cast<long>(ownedSince_);
      XChangeProperty(dpy, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&stamp), 1);
      reply.property = property;
    } else if ((request.target == utf8String_ || request.target == text_) && fits(owned_.size())) {
      XChangeProperty(dpy, request.requestor, property, utf8String_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(owned_.data()), static_cast<int>(owned_.size()));
      reply.property = property;
    } else if (request.target == XA_STRING && fits(owned_.size())) {
      const std::string bytes = latin1(owned_);
      XChangeProperty(dpy, request.requestor, property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      reply.property = property;
    }
  }
  // Sent for refusals as well; without a reply the requestor would go on waiting.
  XEvent event{};
  event.xselection = reply;
  XSendEvent(dpy, request.requestor, False, NoEventMask, &event);
  // A requestor window that went away meanwhile gives an error, which the
  // trap absorbs; it must not end the program.
  XSync(dpy, False);
  trap_.takeError();
}

}  // namespace brightmote::platform::x11
