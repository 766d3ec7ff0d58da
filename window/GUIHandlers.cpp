// The log, the refresh button, the status labels, close and refresh.
#include "window/GUI.h"

#include "link/SetupClass.h"
#include "platform/Console.h"

namespace brightmote {

namespace {

constexpr std::size_t labelIndex(StatusLabel label) { return static_cast<std::size_t>(label); }

constexpr std::optional<std::string> LabelChange::*kProperties[] = {&LabelChange::text, &LabelChange::fg,
                                                                    &LabelChange::font};

// Adds to `pending` what `change` sets differently from `handed`, and
// records it in `handed`. False when the change asks for nothing new.
bool absorb(const LabelChange& change, LabelChange& handed, std::optional<LabelChange>& pending) {
  bool news = false;
  for (const auto property : kProperties) {
    const std::optional<std::string>& wanted = change.*property;
    if (!wanted || wanted == handed.*property) continue;
    handed.*property = wanted;
    if (!pending) pending.emplace();
    (*pending).*property = wanted;
    news = true;
  }
  return news;
}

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

// setRefBt and setLabel hand over at most one pending change each, and
// only one that asks for something new; the UI thread takes it whole.
void GUI::setRefBt(bool connection) {
  bool post = false;
  {
    std::lock_guard lock(pendingMutex_);
    if (handedRefBt_ == connection) return;
    handedRefBt_ = connection;
    post = !pendingRefBt_.has_value();
    pendingRefBt_ = connection;
  }
  if (ui->onUiThread()) {
    showPendingRefBt();
  } else if (post) {
    ui->post([this] { showPendingRefBt(); });
  }
}

void GUI::showPendingRefBt() {
  std::optional<bool> state;
  {
    std::lock_guard lock(pendingMutex_);
    state.swap(pendingRefBt_);
    // Without the button nothing was shown, so the next call is news.
    if (refButton.empty()) handedRefBt_.reset();
  }
  if (state && !refButton.empty()) applyRefBt(*state);
}

void GUI::applyRefBt(bool connection) {
  if (shownRefBt_ == connection) return;
  shownRefBt_ = connection;
  if (connection) {
    tk->eval({"grid", "remove", refButton});
  } else {
    grid(refButton, {{"-row", "0"}, {"-column", "3"}, {"-columnspan", "1"}, {"-sticky", "w"}, {"-padx", "15 0"}});
  }
}

void GUI::setLabel(StatusLabel label, const LabelChange& change) {
  const std::size_t index = labelIndex(label);
  bool post = false;
  {
    // A change still waiting absorbs the new one: what it sets wins, what
    // it leaves alone keeps the waiting value.
    std::lock_guard lock(pendingMutex_);
    std::optional<LabelChange>& pending = pendingLabels_.at(index);
    const bool queued = pending.has_value();
    if (!absorb(change, handedLabels_[index], pending)) return;
    post = !queued;
  }
  if (ui->onUiThread()) {
    showPendingLabel(label);
  } else if (post) {
    ui->post([this, label] { showPendingLabel(label); });
  }
}

const std::string& GUI::labelPath(StatusLabel label) const {
  const std::string* const widgets[] = {&connLable, &gyroLable, &mouseBtClick, &mouseLocX,
                                        &mouseLocY, &keyboard2, &genral2,      &genral3};
  return *widgets[labelIndex(label)];
}

void GUI::showPendingLabel(StatusLabel label) {
  const std::size_t index = labelIndex(label);
  const std::string& path = labelPath(label);
  std::optional<LabelChange> change;
  {
    std::lock_guard lock(pendingMutex_);
    change.swap(pendingLabels_[index]);
    // No status before the main layout exists; what was asked for is not
    // shown, so it must not count as handed over either.
    if (path.empty()) handedLabels_[index] = LabelChange{};
  }
  if (change && !path.empty()) applyLabel(label, *change);
}

void GUI::applyLabel(StatusLabel label, const LabelChange& change) {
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
  if (!options.empty()) configure(labelPath(label), options);
}

void GUI::onCloss() {
  if (endBegins) endBegins();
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
