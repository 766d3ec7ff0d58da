#pragma once
// The program's one desktop window: the Tk main window with the start
// picture, then the main layout of status labels, refresh button and log
// list, the listening socket and the connection thread it serves.
//
// Every widget change and every Tcl call happens on the UI thread, the
// thread that made the window and runs its event loop. The AppWindow
// operations may be called from any thread: off the UI thread they hand
// their change over through the UiQueue and return at once.
#include "link/AppWindow.h"
#include "window/TkInterp.h"
#include "window/UiQueue.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brightmote {

class Setup;

class GUI final : public AppWindow {
public:
  // Widget options and grid options: pairs of option name and value, each
  // value passed to Tk as one word.
  using Options = std::vector<std::pair<std::string, std::string>>;

  // Opens the main window with the start picture and arranges the main
  // layout 2500 ms later. Reads the pictures from "Images" and the icon
  // from "icon" in the working directory. Throws TclError when Tk can't
  // start or a picture or the icon can't be read.
  GUI();
  ~GUI() override;
  GUI(const GUI&) = delete;
  GUI& operator=(const GUI&) = delete;

  // Listening socket, host name and address, connection thread, QR code.
  void startServer();
  void displayQRCode(const std::string& ip);
  void setRefBt(bool connection) override;
  // The main layout; the 2500 ms timer runs it once.
  void mainWin();
  void addText(const std::string& text, bool isThread = false) override;
  // The path a resource file is read from. `bundleDir` is the folder of an
  // unpacked bundle; the program as delivered never has one.
  static std::string get_path(const std::string& filename,
                              const std::optional<std::string>& extraP = std::nullopt,
                              const std::optional<std::string>& bundleDir = std::nullopt);
  void onCloss();
  void refershW();

  void setLabel(StatusLabel label, const LabelChange& change) override;
  // Ends the event loop. Safe from any thread.
  void quit() override;
  // Runs the event loop until quit() or until the main window is destroyed.
  // An error in a callback is printed on standard error and the loop goes on.
  void mainloop();
  // After the loop: makes a connection thread that still runs finish, then
  // waits for it and for every worker the controller recorded.
  void waitForThreads();

  // Widget helpers, UI thread only. Each value is one word for Tk.
  void makeWidget(const std::string& kind, const std::string& path, const Options& options);
  void grid(const std::string& path, const Options& options);
  void configure(const std::string& path, const Options& options);

  // --- fields ---
  Setup* setup = nullptr;
  // Called on the UI thread when a close of the window begins the
  // program's end, before anything else the close does.
  std::function<void()> endBegins;
  std::string ip;
  // The log's lines, as the listbox lbx shows them: the newest kLogLines,
  // oldest first. UI thread only.
  static constexpr std::size_t kLogLines = 5000;
  std::deque<std::string> txList;

  // Tk picture names.
  std::string bgImgSt, bgImgMain, bgImgLable, bgImg1Lable, bgImgrefBt;
  std::string qrImg, qrLabel;

  // Tk widget path names; empty until the widget is made.
  std::string bgLable;
  std::string connLable, gyroLable, refButton, pcName1, pcName, pcIP1, pcIP, mouseLocX, mouseLocY,
      mouseLoc, mouseBtClick, mouseBt, keyboard2, keyboard1, genral2, genral3, genral1, shifterA,
      shifterB, lbx, lbxTital;

  // Declared before the queue: the queue's file handler goes first.
  std::unique_ptr<TkInterp> tk;
  std::unique_ptr<UiQueue> ui;

private:
  // A Tcl command that runs `body` as a window callback: an error is
  // reported on standard error and the event loop goes on.
  void callback(const std::string& name, std::function<void()> body);
  void loadPicture(std::string& field, const std::string& name, const std::string& file);
  // A picture that only ever shows on `background`, made opaque on it.
  void loadPlate(std::string& field, const std::string& name, const std::string& file,
                 const std::string& background);
  void setIcon(const std::string& path);
  // Carry out what is pending for the label or the button (UI thread).
  void showPendingLabel(StatusLabel label);
  const std::string& labelPath(StatusLabel label) const;
  void showPendingRefBt();
  void applyLabel(StatusLabel label, const LabelChange& change);
  void applyRefBt(bool connection);
  void appendLog(const std::string& text);
  void watchClose();

  std::atomic<bool> quitAsked_{false};

  // Status changes from the workers of a busy connection can come by the
  // thousand a second; only the newest state of each label and of the
  // button matters, so each keeps at most one pending change in the queue.
  std::mutex pendingMutex_;
  std::array<std::optional<LabelChange>, 8> pendingLabels_;
  std::optional<bool> pendingRefBt_;
  // What each label and the button show once everything handed over has
  // been carried out, as far as that is known (guarded by pendingMutex_).
  // A refresh runs after every receive pass and mostly repeats this: a
  // change that sets nothing new is dropped on the worker, so such a pass
  // doesn't wake the UI thread at all. What the UI thread could not show
  // (the main layout did not exist yet) is forgotten here again.
  std::array<LabelChange, 8> handedLabels_;
  std::optional<bool> handedRefBt_;

  // What each status label and the button show now (UI thread only).
  // Changes that cancel out while pending (A, then B, then A again) reach
  // the UI thread; re-configuring a Tk widget with its own values still
  // costs a redraw on the X server, which the pointer moves share.
  std::array<LabelChange, 8> shownLabels_;
  std::optional<bool> shownRefBt_;
};

}  // namespace brightmote
