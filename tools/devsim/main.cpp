// devsim: connects to Brightmote like the phone app and runs a list of
// steps, so a developer can drive the PC side by hand or from a script.
#include "tools/devsim/DeviceSim.h"

#include "platform/Console.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace brightmote;

namespace {

constexpr const char* kUsage = R"(usage: devsim [--host ADDRESS] [--port PORT] STEP...

Connects to Brightmote (default 127.0.0.1:9999) like the phone app and runs
the steps in order, printing one line per step.

Steps:
  data[:KEY=VALUE,...]         one data frame
  stream:N:MS[:KEY=VALUE,...]  N data frames MS ms apart; the frame counter
                               counts up from frame= (default 1)
  probe                        a probe frame; prints the host name replied
  goodbye                      a goodbye frame
  kindless[:F1]                a valid frame of no kind (field 1 = F1, default 3)
  split:BYTES:MS[:KEY=VALUE,...]
                               a data frame in two sends, BYTES bytes first,
                               then MS ms of silence, then the rest
  misaligned:BYTES             one 168-byte block that starts BYTES bytes into
                               a data frame and runs into the next
  raw:COUNT                    COUNT zero bytes (moves the stream off the grid)
  silence:MS                   send nothing for MS ms
  halfclose                    shut down the sending side
  reset                        reset the connection
  wait-close[:MS]              wait until the PC closes (default 10000 ms)
  reconnect                    close and connect again

Data frame keys (numbers unless noted): pointing rx ry rz centre left right
padx pady touch group key counter frame, and text=WORDS (raw bytes, at most
23; must come last, it takes the rest of the step). Values may be nan/inf.

Example:
  devsim probe reconnect data:pointing=1,rz=0.5,frame=1 \
         data:text=Hi,counter=1,frame=2 goodbye

Exit status: 0 when every step worked, 1 when one failed, 2 on bad usage.
)";

// The usage text spells these out.
static_assert(kDevicePort == 9999 && kFrameBytes == 168 && kMaxTextBytes == 23);

// Marks mistakes in the command line or a step's text, which exit with 2, while other exceptions
// exit with 1. It is a std::exception too, so its handler has to come first.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Cuts at the first maxParts - 1 separators and leaves later ones in the last part:
// "split:50:20:text=a:b" with 4 gives "split", "50", "20" and "text=a:b". There is always at least
// one part, empty for an empty text, so callers may read parts[0] unchecked.
std::vector<std::string> splitOn(const std::string& text, char separator, std::size_t maxParts) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (parts.size() + 1 < maxParts) {
    const std::size_t next = text.find(separator, at);
    if (next == std::string::npos) break;
    parts.push_back(text.substr(at, next - at));
    at = next + 1;
  }
  parts.push_back(text.substr(at));
  return parts;
}

double number(const std::string& text) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    throw UsageError("not a number: '" + text + "'");
  }
  // stod stops at the first character it can't use. For "12ms" it reads 12 and used is 2 of 4, so
  // the trailing letters are refused here.
  if (used != text.size()) throw UsageError("not a number: '" + text + "'");
  return value;
}

long count(const std::string& text) {
  const double value = number(text);
  // The round trip through long catches fractions: 2.5 comes back as 2 and is refused, while "1e3"
  // passes as 1000.
  if (value < 0 || value != static_cast<double>(static_cast<long>(value))) {
    throw UsageError("not a count: '" + text + "'");
  }
  return static_cast<long>(value);
}

devsim::DataFrame dataFrame(const std::string& keys) {
  devsim::DataFrame frame;
  const std::map<std::string, double devsim::DataFrame::*> fields = {
      {"pointing", &devsim::DataFrame::pointing}, {"rx", &devsim::DataFrame::rateX},
      {"ry", &devsim::DataFrame::rateY},          {"rz", &devsim::DataFrame::rateZ},
      {"centre", &devsim::DataFrame::centre},     {"left", &devsim::DataFrame::left},
      {"right", &devsim::DataFrame::right},       {"padx", &devsim::DataFrame::padX},
      {"pady", &devsim::DataFrame::padY},         {"touch", &devsim::DataFrame::touch},
      {"group", &devsim::DataFrame::keyGroup},    {"key", &devsim::DataFrame::keyCode},
      {"counter", &devsim::DataFrame::textCounter}, {"frame", &devsim::DataFrame::frameCounter}};
  std::string rest = keys;
  while (!rest.empty()) {
    if (rest.rfind("text=", 0) == 0) {
      frame.text = rest.substr(5);
      break;
    }
    const std::vector<std::string> head = splitOn(rest, ',', 2);
    const std::vector<std::string> pair = splitOn(head[0], '=', 2);
    if (pair.size() != 2) throw UsageError("expected KEY=VALUE: '" + head[0] + "'");
    const auto found = fields.find(pair[0]);
    if (found == fields.end()) throw UsageError("unknown data frame key: '" + pair[0] + "'");
    frame.*(found->second) = number(pair[1]);
    rest = head.size() > 1 ? head[1] : "";
  }
  if (frame.text.size() > kMaxTextBytes) {
    throw UsageError("a text holds at most " + std::to_string(kMaxTextBytes) + " bytes");
  }
  return frame;
}

// Carries out one step per call of run and keeps the connection between calls. A step either
// reports with say or throws; main turns the exception into the exit status.
class Runner {
public:
  Runner(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

  void run(const std::string& step) {
    const std::vector<std::string> parts = splitOn(step, ':', 4);
    const std::string& name = parts[0];
    // A missing argument reads as an empty string, which number refuses, so a bare "raw" or
    // "silence" ends as a usage error.
    const auto arg = [&](std::size_t i) -> std::string { return i < parts.size() ? parts[i] : ""; };
    const std::vector<std::string> nameAndRest = splitOn(step, ':', 2);
    // Everything after the first colon, uncut, so "data:text=a:b:c:d" keeps all its colons. parts
    // would be right only up to its fourth piece.
    const std::string rest = nameAndRest.size() > 1 ? nameAndRest[1] : "";

    if (name == "data") {
      device().send(dataFrame(rest).frame());
      say("sent data frame");
    } else if (name == "stream") {
      const std::vector<std::string> args = splitOn(step, ':', 4);
      if (args.size() < 3) throw UsageError("stream needs N and MS");
      const long n = count(args[1]);
      const long ms = count(args[2]);
      devsim::DataFrame frame = dataFrame(args.size() > 3 ? args[3] : "");
      // 0 stands for "not given", so an explicit frame=0 starts at 1 as well.
      if (frame.frameCounter == 0) frame.frameCounter = 1;
      // With an N of 0 nothing is sent, and no connection is opened either, since device() is
      // first called inside the loop.
      for (long i = 0; i < n; ++i) {
        device().send(frame.frame());
        frame.frameCounter += 1;
        // Pauses lie between frames, with none after the last: 3 frames 20 ms apart take two
        // pauses, 40 ms.
        if (i + 1 < n) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }
      say("sent " + std::to_string(n) + " data frames");
    } else if (name == "probe") {
      device().send(devsim::probeFrame());
      const std::optional<std::string> name_ = device().readHostNameReply(std::chrono::seconds(5));
      if (!name_) throw std::runtime_error("no host name reply");
      say("host name reply: " + *name_);
    } else if (name == "goodbye") {
      device().send(devsim::goodbyeFrame());
      say("sent goodbye frame");
    } else if (name == "kindless") {
      device().send(devsim::kindlessFrame(parts.size() > 1 ? number(arg(1)) : 3));
      say("sent frame of no kind");
    } else if (name == "split") {
      const std::vector<std::string> args = splitOn(step, ':', 4);
      if (args.size() < 3) throw UsageError("split needs BYTES and MS");
      device().sendSplit(dataFrame(args.size() > 3 ? args[3] : "").frame(),
                         static_cast<std::size_t>(count(args[1])), std::chrono::milliseconds(count(args[2])));
      say("sent split data frame");
    } else if (name == "misaligned") {
      devsim::DataFrame later;
      // The two frames differ in this counter alone, which shows whether the PC read any of the
      // second one.
      later.frameCounter = 1;
      device().sendMisaligned(devsim::DataFrame{}.frame(), later.frame(),
                              static_cast<std::size_t>(count(arg(1))));
      say("sent misaligned block");
    } else if (name == "raw") {
      // The vector's elements are value-initialised, which makes them zero bytes.
      device().sendBytes(std::vector<std::byte>(static_cast<std::size_t>(count(arg(1)))));
      say("sent " + arg(1) + " zero bytes");
    } else if (name == "silence") {
      // Doesn't touch device(), so as a first step it waits without connecting.
      std::this_thread::sleep_for(std::chrono::milliseconds(count(arg(1))));
      say("silent for " + arg(1) + " ms");
    } else if (name == "halfclose") {
      // device_ is kept, so a following wait-close can still read on this connection.
      device().halfClose();
      say("half-closed");
    } else if (name == "reset") {
      device().reset();
      // The line above resets the TCP connection; this one empties the optional, so that the next
      // step to call device() connects anew.
      device_.reset();
      say("reset");
    } else if (name == "wait-close") {
      const long ms = parts.size() > 1 ? count(arg(1)) : 10000;
      // The closed connection stays in device_ afterwards. Steps that send more need a reconnect
      // first.
      const devsim::Device::Received got = device().receiveUntilClosed(std::chrono::milliseconds(ms));
      if (!got.closed) throw std::runtime_error("the PC kept the connection open");
      say("closed by the PC");
    } else if (name == "reconnect") {
      device_.reset();
      // Connects at once instead of at the next step, so a refused connection is reported against
      // this step.
      device();
      say("reconnected");
    } else {
      throw UsageError("unknown step: '" + step + "'");
    }
  }

private:
  // Opens the connection when a step first needs it and returns the same one until device_ is
  // emptied. If connecting throws, device_ stays empty.
  devsim::Device& device() {
    if (!device_) {
      device_.emplace(devsim::Device::connect(host_, port_));
      const platform::Peer self = device_->localAddress();
      say("connected from " + self.address + ":" + std::to_string(self.port));
    }
    return *device_;
  }
  static void say(const std::string& text) { platform::println(text); }

  std::string host_;
  std::uint16_t port_;
  std::optional<devsim::Device> device_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  long port = kDevicePort;
  std::vector<std::string> steps;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        platform::print(kUsage);
        return 0;
      }
      if (arg == "--host" || arg == "--port") {
        if (i + 1 >= argc) throw UsageError(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--host") {
          host = value;
        } else {
          port = count(value);
          if (port < 1 || port > 65535) throw UsageError("port out of range: " + value);
        }
        continue;
      }
      steps.push_back(arg);
    }
    if (steps.empty()) throw UsageError("no steps given");
  } catch (const UsageError& error) {
    platform::eprintln(std::string("devsim: ") + error.what());
    platform::eprintln("try 'devsim --help'");
    return 2;
  }

  Runner runner(host, static_cast<std::uint16_t>(port));
  for (const std::string& step : steps) {
    try {
      runner.run(step);
    } catch (const UsageError& error) {
      platform::eprintln(std::string("devsim: ") + error.what());
      return 2;
    } catch (const std::exception& error) {
      platform::eprintln("devsim: " + step + ": " + error.what());
      return 1;
    }
  }
  return 0;
}
