// The connection thread: waits for a device on the window's listening
// socket, serves it frame by frame, answers its probe, drops it when it
// falls silent, and obeys the window's close and refresh requests.
#include "link/SetupClass.h"

#include "link/HostNameReply.h"
#include "link/Rounding.h"
#include "platform/Console.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cmath>
#include <exception>
#include <string>

namespace brightmote {

namespace {

constexpr double kRecvTimeout = 0.005;  // seconds; the only pacing of the receive loop
constexpr double kSilenceLimit = 5.0;   // seconds without a frame before the drop
constexpr double kShortagePause = 0.1;  // seconds between accepts while descriptors or memory run short

// Starts a worker. A worker that can't be started costs its one log line
// or refresh, never the service.
void startWorker(Setup& setup, Setup::ThreadFun fun, TArgs tArgs, const char* operation) {
  try {
    setup.runT(std::move(fun), std::move(tArgs), operation);
  } catch (const std::exception& error) {
    platform::println(std::string("Could not start a worker thread: ") + error.what());
  }
}

// Hands `text` to the window's log through a worker of its own.
void logLine(Setup& setup, const std::string& text) {
  AppWindow* window = setup.app;
  startWorker(
      setup,
      [window](const std::vector<std::string>& args, bool isThread) {
        if (window && !args.empty()) window->addText(args.front(), isThread);
      },
      TArgs::tuple({text}), "addText");
}

void printAndLog(Setup& setup, const std::string& text) {
  platform::println(text);
  logLine(setup, text);
}

void refreshStatus(Setup& setup) {
  startWorker(
      setup, [&setup](const std::vector<std::string>&, bool isThread) { setup.setApp(isThread); },
      TArgs::none(), "setApp");
}

// Everything one data frame asks for, after its arrival was counted. The
// one place where a failure inside a frame is contained: a bad key code,
// text that is not UTF-8, a refused key operation or clipboard, a pointer
// target out of range. The cause is printed, the rest of that part of the
// frame's handling is dropped, and the device goes on being served.
//
// Keys and text fail apart from buttons and pointer: a device that sends a
// bad key code in every frame must still have its buttons released and
// its pointer moved. The buttons' and pointer's fields are stored before
// anything in setValues can fail.
void handleDataFrame(Setup& setup, const DeviceFrame& aData) {
  const auto contained = [](auto&& step) {
    try {
      step();
    } catch (const std::exception& error) {
      platform::println(std::string("Error handling frame: ") + error.what());
    }
  };
  contained([&] {
    setup.setValues(aData);
    setup.typeKey();
  });
  contained([&] {
    setup.checkIter();
    std::pair<double, double> Pix;
    if (isSet(setup.Gyro.En)) {
      Pix = setup.addRawPix({roundTenth(setup.Gyro.gyroZ), roundTenth(setup.Gyro.gyroX)});
    } else {
      Pix = {setup.padX, setup.padY};
    }
    setup.moveMouse(Pix);
  });
}

// Lets go of every key and button the device still holds down, as its
// release codes would, once it can send none: at the end of its connection,
// or already when its stream has ended. Left down, the X server would
// repeat a held key for as long as the program runs, and the pairing flag
// would swallow the next connection's first press.
void releaseDeviceInput(Setup& setup) {
  setup.desktop.releaseHeld();
  setup.codePressedL = false;
  setup.codePressedR = false;
  if (setup.Done) setup.genralB.set(std::string());
  setup.Done = false;
}

// Sends the probe reply. True when it went out; a failure is printed and
// logged and the connection goes on.
bool sendProbeReply(Setup& setup, platform::Socket& clientsocket) {
  try {
    const std::vector<std::byte> reply = HostNameReply::encode(setup.app ? setup.app->hn : "");
    clientsocket.send(reply);
    return true;
  } catch (const std::exception& error) {
    platform::println(std::string("error2:  ") + error.what());
    logLine(setup, error.what());
    return false;
  }
}

// The next device on the listening socket. Out of descriptors or memory,
// accept fails at once however long it is tried; the shortage is said
// once and waited out, a little at a time, so the service comes back by
// itself. Only a closed socket, or an error of another kind, ends it.
platform::Socket acceptDevice(platform::Socket& listening, platform::Peer& address) {
  bool said = false;
  for (;;) {
    try {
      return listening.accept(&address);
    } catch (const platform::SystemError& error) {
      if (!platform::Socket::isShortage(error)) throw;
      if (!said) platform::println(std::string("Cannot accept a connection now, retrying: ") + error.what());
      said = true;
      listening.waitForClose(kShortagePause);
    }
  }
}

std::string addressText(const platform::Peer& peer) {
  return "('" + peer.address + "', " + std::to_string(peer.port) + ")";
}

}  // namespace

void Setup::update() {
  // The silence timer belongs to this thread: it starts from the
  // controller's values and is never written back, so every connection
  // thread starts with it off.
  bool timerOn = isNoneRecieved;
  double timerStart = noneRecieveTime;

  try {
    for (;;) {
      if (endTask) break;
      Connection = false;
      printAndLog(*this, "waiting for Connection");

      platform::Socket clientsocket;
      platform::Peer address;
      try {
        // soc is read anew for every accept: a refresh gives the next
        // connection thread a new socket.
        const std::shared_ptr<platform::Socket> listening = app ? app->soc : nullptr;
        if (!listening) throw platform::SystemError::fromErrno(EBADF);
        clientsocket = acceptDevice(*listening, address);
        // A device that closed its side or reset the connection without a
        // goodbye is only dropped by the silence timer; until then its
        // passes last the time-out, as a silent device's do.
        clientsocket.setRecvTimeout(kRecvTimeout, platform::Socket::AtEnd::WaitOutTimeOut);
      } catch (const std::exception& error) {
        platform::println(std::string("eroor1:  ") + error.what());
        refreshApp = false;
        break;
      }
      printAndLog(*this, "Checking connection with : " + addressText(address));

      bool Stop = false;
      bool released = false;  // what the device held was let go after its last data frame
      while (!Stop) {
        const std::optional<DeviceFrame> aData = processa(clientsocket, Ndata);
        // The connection stays served until the silence drop, but what the
        // device holds is let go now.
        if (streamEnded_ && !released) {
          releaseDeviceInput(*this);
          released = true;
        }

        if (Values(aData)) {
          Connection = true;
          timerOn = false;
          released = false;
          handleDataFrame(*this, *aData);
        } else if (connTest(aData)) {
          Connection = false;
          printAndLog(*this, "Connection ready click " + (app ? app->hn : std::string()) +
                                 " to begin Brightmote");
          if (sendProbeReply(*this, clientsocket)) {
            Stop = true;
            timerOn = false;
          }
        }

        if (closeConn(aData)) {
          Connection = false;
          timerOn = false;
          printAndLog(*this, "Connection Closed By Client");
          break;
        }
        if (!aData) {
          if (!timerOn) {
            timerOn = true;
            timerStart = now();
          }
          if (now() - timerStart > kSilenceLimit) {
            printAndLog(*this, "Client Not Responding Recheck Connection");
            Connection = false;
            timerOn = false;
            break;
          }
        }

        if (endTask) break;
        if (!endTask) refreshStatus(*this);  // a second read: the close may come in between
        if (refreshApp) {
          platform::println("Refreshing...");
          refreshApp = false;
          break;
        }
      }

      Connection = false;
      if (!released) releaseDeviceInput(*this);  // before the refresh, so it shows no key
      if (!endTask) refreshStatus(*this);
      clientsocket.close();
    }
  } catch (const std::exception& error) {
    // Nothing above is expected to fail here; if something does, the
    // thread still takes its normal end steps, so a close still ends the
    // program.
    platform::println(std::string("Connection thread stopped: ") + error.what());
    refreshApp = false;
    releaseDeviceInput(*this);
  }

  checkThreads();
}

}  // namespace brightmote
