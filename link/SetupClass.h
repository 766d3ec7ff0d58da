#pragma once
// The controller: the one object of the device link. It serves the device
// on the window's listening socket, turns its frames into pointer moves,
// buttons, keys and pasted text, and reports its state to the window.
//
// Its fields are public and shared by the UI thread, the connection thread
// and the short-lived workers. A field that one thread writes while another
// reads it is an atomic, or a Locked<> for texts and pairs; the fields
// that only the connection thread touches are plain.
//
// The operations are split over source files by concern: SetupClass.cpp
// (construction), SetupFrames.cpp (reading frames), SetupConnection.cpp
// (the connection thread), SetupThreads.cpp (workers and the end wait),
// SetupPointer.cpp (pointer and buttons), SetupKeys.cpp (keys and text),
// SetupStatus.cpp (the status refresh).
#include "link/AppWindow.h"
#include "link/DeviceFrame.h"
#include "link/Locked.h"
#include "link/Threads.h"
#include "link/allDefData.h"
#include "platform/Desktop.h"
#include "platform/Socket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brightmote {

class Moving_Average;
class dataBase;
class vecCalc;

// What the controller is given from outside: the desktop it drives, where
// the red-dot cursor file lives, and the clock (tests replace the clock so
// that the silence timer needs no real waiting).
struct SetupDeps {
  platform::Desktop* desktop = nullptr;
  std::string cursorPath;                 // empty: curssor::CURSOR_DEST_PATH()
  std::function<double()> now;            // seconds since the epoch; empty: system clock
  std::function<void(double)> sleep;      // empty: really sleep
};

struct GyroRecord {
  std::atomic<double> En{0};     // motion pointing on (flag value)
  std::atomic<double> gyroX{0};  // rate that moves the pointer vertically
  std::atomic<double> gyroY{0};
  std::atomic<double> gyroZ{0};  // rate that moves the pointer horizontally
};

class Setup {
public:
  explicit Setup(SetupDeps deps, bool CMD = true);
  ~Setup();
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;

  // --- operations ---
  std::pair<double, double> addRawPix(std::pair<double, double> rawPix);
  double translate(double value, double leftMin, double leftMax, double rightMin, double rightMax);
  void addPoint(double mX, double mY);
  std::optional<DeviceFrame> processa(platform::Socket& ct, int ndata);
  bool Values(const std::optional<DeviceFrame>& aData) const;
  bool connTest(const std::optional<DeviceFrame>& aData) const;
  bool closeConn(const std::optional<DeviceFrame>& aData) const;
  void setValues(const DeviceFrame& aData);
  void typeKey();
  void setApp(bool isThread = false);
  void moveMouse(std::pair<double, double> gyroPix);
  void checkIter();
  std::pair<std::string, std::string> getKeyboard(const std::array<double, 4>& aData);
  // The operation a thread of runT runs: the tuple's elements (empty for
  // none and "update") and its isThread argument (true but for "update").
  using ThreadFun = std::function<void(const std::vector<std::string>& args, bool isThread)>;
  // `operation` names the thread in the end wait's lines; empty gives
  // "update" for the connection thread and "worker" for the others.
  // Releases the records of threads that have ended before it records the
  // new one. The new thread never lets an exception out (ManagedThread).
  void runT(ThreadFun fun, TArgs tArgs = TArgs::none(), std::string operation = {});
  void checkThreads();
  // Waits until every recorded thread has ended; the caller's own record
  // is passed over. For the program's end, once the connection thread (the
  // only one that starts workers while it runs) has ended, so that nothing
  // appends to thList meanwhile.
  void joinThreads();
  void update();

  // --- fields ---
  AppWindow* app = nullptr;
  std::atomic<bool> endTask{false};
  std::atomic<bool> refreshApp{false};
  std::vector<ThreadRecord> thList;
  std::atomic<bool> Connection{false};
  int Ndata = static_cast<int>(kFrameValues);
  bool isNoneRecieved = false;
  double noneRecieveTime = 0;  // the constructor sets it to the time of construction
  GyroRecord Gyro;
  std::atomic<double> Centre{0};
  std::atomic<double> mouseLeft{0};
  std::atomic<double> mouseRight{0};
  std::atomic<double> mouseDbl{0};
  std::atomic<double> padX{0};
  std::atomic<double> padY{0};
  std::atomic<double> genA{0};
  std::int64_t genB = 0;
  std::string keyboaard1;                              // connection thread only
  Locked<std::optional<std::string>> keyboard;         // last text, waiting to be shown
  double keyIterP = 0;
  double itera = 0;
  double lastITER = 0;
  double missedDATA = 0;
  bool codePressedL = false;
  bool codePressedR = false;
  bool pointadded = false;
  std::optional<platform::Point> mpos;
  std::optional<std::pair<double, double>> tpos;
  Locked<std::optional<double>> mouseX;
  Locked<std::optional<double>> mouseY;
  std::unique_ptr<Moving_Average> MA;
  defData defD;
  bool Done = false;
  Locked<std::optional<std::string>> genralA;
  Locked<std::optional<std::string>> genralB;
  std::atomic<bool> cursorDot{false};
  std::unique_ptr<vecCalc> vecCal;
  std::unique_ptr<brightmote::dataBase> dataBase;

  // Called by runT on the caller's thread, with the operation's name, once
  // the new record is in thList and before its thread starts. Empty by
  // default; tests and benchmarks count status refreshes with it. Set it
  // before any thread runs.
  std::function<void(const std::string& operation)> threadStarted;

  // --- what construction was given ---
  platform::Desktop& desktop;
  std::string cursorPath;
  std::function<double()> now;
  std::function<void(double)> sleep;

private:
  // One status refresh at a time: the cursor swap acts on one reading of
  // cursorDot, and the refresh that reads the device state last is the one
  // that hands it over last, so an overtaken refresh never puts older
  // values back on the labels.
  std::mutex refreshing_;
  // Set while consecutive motion frames bring targets that can't be placed
  // (not finite, or beyond 32-bit pixels), so the console says so once per
  // run rather than at frame rate. Connection thread only.
  bool targetUnplaced_ = false;
  // Set by processa when its receive found the stream ended or the
  // connection failed: no release code can come from the device any more.
  // Connection thread only.
  bool streamEnded_ = false;
};

}  // namespace brightmote
