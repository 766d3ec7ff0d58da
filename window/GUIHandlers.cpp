// The log, the refresh button, the status labels, close and refresh.
#include "window/GUI.h"

#include "link/SetupClass.h"
#include "platform/Console.h"

namespace brightmote {

namespace {

constexpr std::size_t labelIndex(StatusLabel label) { return static_cast<std::size_t>(label); }

}  // namespace

void GUI::addText(const std::string& text, bool /*isThread*/) {
  // A worker that logs ends right after this returns; it must not wait for
  // the UI thread, which may itself be waiting for the connection thread.
  if (ui->onUiThread()) {
    appendLog(text);
    return;
  }
  ui->post([this, text] { appendLog(text); });
}

void GUI::appendLog(const std::string& text) {
  // A host that keeps connecting and probing adds lines for as long as the
  // program runs; the oldest leave the list and its copy together.
  txList.push_back(text);
  if (!lbx.empty()) tk->eval({lbx, "insert", "end", text});
  while (txList.size() > kLogLines) {
    txList.pop_front();
    if (!lbx.empty()) tk->eval({lbx, "delete", "0"});
  }
}

void GUI::setRefBt(bool connection) {
  if (ui->onUiThread()) {
    applyRefBt(connection);
    return;
  }
  bool queued;
  {
    std::lock_guard lock(pendingMutex_);
    queued = pendingRefBt_.has_value();
    pendingRefBt_ = connection;
  }
  if (queued) return;
  ui->post([this] {
    std::optional<bool> state;
    {
      std::lock_guard lock(pendingMutex_);
      state.swap(pendingRefBt_);
    }
    if (state) applyRefBt(*state);
  });
}

void GUI::applyRefBt(bool connection) {
  if (refButton.empty()) return;
  if (shownRefBt_ == connection) return;
  shownRefBt_ = connection;
  if (connection) {
    tk->eval({"grid", "remove", refButton});
  } else {
    grid(refButton, {{"-row", "0"}, {"-column", "3"}, {"-columnspan", "1"}, {"-sticky", "w"}, {"-padx", "15 0"}});
  }
}

void GUI::setLabel(StatusLabel label, const LabelChange& change) {
  if (ui->onUiThread()) {
    applyLabel(label, change);
    return;
  }
  const std::size_t index = labelIndex(label);
  bool queued;
  {
    // A change still waiting absorbs the new one: what it sets wins, what
    // it leaves alone keeps the waiting value.
    std::lock_guard lock(pendingMutex_);
    auto& pending = pendingLabels_.at(index);
    queued = pending.has_value();
    if (!queued) pending = LabelChange{};
    if (change.text) pending->text = change.text;
    if (change.fg) pending->fg = change.fg;
    if (change.font) pending->font = change.font;
  }
  if (queued) return;
  ui->post([this, label, index] {
    std::optional<LabelChange> state;
    {
      std::lock_guard lock(pendingMutex_);
      state.swap(pendingLabels_.at(index));
    }
    if (state) applyLabel(label, *state);
  });
}

void GUI::applyLabel(StatusLabel label, const LabelChange& change) {
  std::string* const widgets[] = {&connLable, &gyroLable, &mouseBtClick, &mouseLocX,
                                  &mouseLocY, &keyboard2, &genral2,      &genral3};
  const std::string& path = *widgets[labelIndex(label)];
  if (path.empty()) return;  // no status before the main layout exists
  LabelChange& shown = shownLabels_[labelIndex(label)];
  Options options;
  const auto take = [&options](const char* option, const std::optional<std::string>& wanted,
                               std::optional<std::string>& now) {
    if (!wanted || wanted == now) return;
    options.emplace_back(option, *wanted);
    now = wanted;
  };
  take("-text", change.text, shown.text);
  take("-fg", change.fg, shown.fg);
  take("-font", change.font, shown.font);
  if (!options.empty()) configure(path, options);
}

void GUI::onCloss() {
  if (setup) setup->endTask.store(true);
  if (soc) soc->close();
  platform::println("Closed");
  watchClose();
}

void GUI::watchClose() {
  // After a close only the connection thread's end wait ends the event
  // loop. With no thread running (the server start failed, or the thread
  // ended on a failure) nothing would, so the loop is ended from here; a
  // thread still running is looked at again until it has ended.
  if (!t || !t->running()) {
    quit();
    return;
  }
  tk->eval({"after", "250", "bm_watchClose"});
}

void GUI::refershW() {
  platform::println("App ref Clicked");
  if (setup) setup->refreshApp.store(true);
  if (soc) soc->close();
  platform::println("Joined");
  // Waits on the UI thread; safe because the connection thread and its
  // workers never wait for the UI thread.
  if (t) t->join();
  // The thread a refresh ends clears the flag itself. When no thread ran
  // (the last server start failed) nothing would, and the new thread would
  // refresh at once on its first pass.
  if (setup) setup->refreshApp.store(false);
  startServer();
}

}  // namespace brightmote
