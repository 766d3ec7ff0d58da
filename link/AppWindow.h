#pragma once
// What the controller needs of the window. The real window (GUI) and the
// tests' recording window implement it. Every operation here is safe to
// call from any thread and never waits for the UI thread: a change asked
// for from another thread is handed over to it and carried out later, in
// the order handed over.
#include "link/Threads.h"
#include "platform/Socket.h"

#include <memory>
#include <optional>
#include <string>

namespace brightmote {

// The eight status labels that the status refresh writes.
enum class StatusLabel { connLable, gyroLable, mouseBtClick, mouseLocX, mouseLocY, keyboard2, genral2, genral3 };

// The properties one label change sets; the others keep their values.
struct LabelChange {
  std::optional<std::string> text;
  std::optional<std::string> fg;    // Tk colour
  std::optional<std::string> font;  // Tk font description, "Helvetica 12 bold"
};

class AppWindow {
public:
  virtual ~AppWindow() = default;

  // Appends a line to the log list. With isThread true the caller is a
  // worker that ends right after this call returns.
  virtual void addText(const std::string& text, bool isThread = false) = 0;
  // Shows the refresh button while `connection` is false, hides it else.
  virtual void setRefBt(bool connection) = 0;
  // Ends the event loop.
  virtual void quit() = 0;
  virtual void setLabel(StatusLabel label, const LabelChange& change) = 0;

  // Colours.
  const std::string Red = "#F10A0A";
  const std::string BG = "#FFA4A4";
  const std::string Black = "#5B5656";
  const std::string Green = "#3AC418";
  const std::string DarkGray = "#524c2f";

  // The listening socket, the host name and the connection thread. The
  // server start replaces soc and hn only while no connection thread runs;
  // the connection thread reads soc before every accept and hn for probes.
  std::shared_ptr<platform::Socket> soc;
  std::string hn;
  std::shared_ptr<ManagedThread> t;
};

}  // namespace brightmote
