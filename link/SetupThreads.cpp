// Worker threads and the connection thread's end wait.
#include "link/SetupClass.h"

#include "platform/Console.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace brightmote {

namespace {

// A status refresh (a cursor swap on the X server included) and a log
// line run in 32 KiB of stack even under AddressSanitizer. A quarter of a
// MiB leaves them a wide margin; the default would reserve 8 MiB for each
// of the couple of hundred workers a second. The connection thread keeps
// the default.
constexpr std::size_t kWorkerStackBytes = 256 * 1024;

}  // namespace

void Setup::runT(ThreadFun fun, TArgs tArgs, std::string operation) {
  // A silent device costs about 200 refresh workers a second, for hours:
  // records of ended threads are released here (without waiting out the
  // threads' exit), so thList holds only threads that still ran at the
  // last call, plus one.
  std::erase_if(thList, [](const ThreadRecord& record) { return !record.t->running(); });

  std::function<void()> body;
  switch (tArgs.form) {
    case TArgs::Form::None:
      body = [fun = std::move(fun)] { fun({}, true); };
      break;
    case TArgs::Form::Update:
      body = [fun = std::move(fun)] { fun({}, false); };
      break;
    case TArgs::Form::Tuple:
      body = [fun = std::move(fun), items = tArgs.items] { fun(items, true); };
      break;
  }
  const bool connectionThread = tArgs.form == TArgs::Form::Update;
  if (operation.empty()) operation = connectionThread ? "update" : "worker";

  auto thread =
      std::make_shared<ManagedThread>(operation, std::move(body), connectionThread ? 0 : kWorkerStackBytes);
  // The refresh handler waits on app->t: it must hold the thread before the
  // thread can run at all.
  if (connectionThread && app) app->t = thread;
  thList.push_back({thread, std::move(tArgs)});
  if (threadStarted) threadStarted(operation);
  thread->start();
}

void Setup::checkThreads() {
  const std::thread::id self = std::this_thread::get_id();
  for (const ThreadRecord& record : thList) {
    const ManagedThread& t = *record.t;
    while (t.running()) {
      platform::println("Running:  " + t.description() + " args: ");
      if (t.id() == self) break;
      sleep(1.0);
    }
    platform::println("Joined: " + t.description());
  }
  if (endTask) {
    // Handed over to the UI thread; this thread does not wait for it.
    if (app) app->quit();
    platform::println("System Closed");
    throw ThreadEnd{};
  }
}

void Setup::joinThreads() {
  for (const ThreadRecord& record : thList) record.t->join();
}

}  // namespace brightmote
