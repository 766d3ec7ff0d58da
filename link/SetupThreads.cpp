// Worker threads and the connection thread's end wait.
#include "link/SetupClass.h"

#include "platform/Console.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace brightmote {

void Setup::runT(ThreadFun fun, TArgs tArgs, std::string operation) {
  // A silent device costs about 200 refresh workers a second, for hours:
  // records of ended threads are released here (their handles joined), so
  // thList holds only threads that still ran at the last call, plus one.
  std::erase_if(thList, [](const ThreadRecord& record) { return !record.t->running(); });

  std::function<void()> body;
  switch (tArgs.form) {
    case TArgs::Form::None:
      body = [fun] { fun({}, true); };
      break;
    case TArgs::Form::Update:
      body = [fun] { fun({}, false); };
      break;
    case TArgs::Form::Tuple:
      body = [fun, items = tArgs.items] { fun(items, true); };
      break;
  }
  if (operation.empty()) operation = tArgs.form == TArgs::Form::Update ? "update" : "worker";

  auto thread = std::make_shared<ManagedThread>(operation, std::move(body));
  // The refresh handler waits on app->t: it must hold the thread before the
  // thread can run at all.
  if (tArgs.form == TArgs::Form::Update && app) app->t = thread;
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
