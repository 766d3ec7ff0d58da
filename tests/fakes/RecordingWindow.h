#pragma once
// An AppWindow for tests of the controller: it records every call in
// order, from any thread, and can wait for a condition on what it saw.
#include "link/AppWindow.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brightmote::fakes {

class RecordingWindow final : public AppWindow {
public:
  struct LabelCall {
    StatusLabel label;
    LabelChange change;
  };

  void addText(const std::string& text, bool isThread = false) override;
  void setRefBt(bool connection) override;
  void quit() override;
  void setLabel(StatusLabel label, const LabelChange& change) override;

  std::vector<std::string> log() const;        // addText texts, in order
  std::vector<bool> refBtCalls() const;         // setRefBt arguments, in order
  std::vector<LabelCall> labelCalls() const;    // setLabel calls, in order
  int quitCount() const;

  // Waits up to `timeout` until `done()` holds, re-checking after every
  // recorded call. `done` runs under the recorder's lock: it may read the
  // recorded vectors through the `View` it is given, and nothing else.
  struct View {
    const std::vector<std::string>& log;
    const std::vector<bool>& refBt;
    const std::vector<LabelCall>& labels;
    int quits;
  };
  bool waitFor(const std::function<bool(const View&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> log_;
  std::vector<bool> refBt_;
  std::vector<LabelCall> labels_;
  int quits_ = 0;
};

}  // namespace brightmote::fakes
