// What a connected device costs the program that serves it, in percent of
// one core: while the device streams motion frames at 60 a second, and
// while it is connected and silent (a keep-alive frame every 2 s, so that
// the 5-second silence timer keeps it).
//
//   bench-device-cpu [-n rounds] [-s seconds] <address> <port> <pid> [...]
//
// Each round measures both situations for every program in turn, so a
// change in the machine's load meets all of them alike; a program not
// being measured waits for a device. A measurement connects, lets the
// program settle for a second, and then takes the process's user and
// system time (all its threads, ended ones included) from /proc/<pid>/stat
// before and after `seconds` of the situation. Prints one line per program
// and situation, medians over the rounds:
//   cpu target=<i> situation=<streaming|silent> rounds=<n> median_pct=<m>
// or "cpu target=<i> failed: <why>". Exits 2 when any program failed.
#include "bench/common/BenchCommon.h"
#include "platform/Socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace brightmote;

namespace {

constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr auto kKeepAlive = std::chrono::seconds(2);
// After a goodbye, the program's last pass and its refresh are not charged
// to the next measurement.
constexpr auto kBetween = std::chrono::milliseconds(300);

enum class Situation { Streaming, Silent };
constexpr Situation kSituations[] = {Situation::Streaming, Situation::Silent};
const char* nameOf(Situation s) { return s == Situation::Streaming ? "streaming" : "silent"; }

struct Subject {
  bench::Target target;
  pid_t pid = 0;
  std::vector<double> percent[2];  // per situation
  std::string failure;
};

// User plus system time of the whole process, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) throw std::runtime_error("process " + std::to_string(pid) + " has gone");
  // The name in parentheses may hold spaces; the fields after it are plain.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void sendFrame(platform::Socket& device, double& counter) {
  const auto frame = bench::motionFrame(++counter);
  std::span<const std::byte> rest(frame);
  while (!rest.empty()) rest = rest.subspan(device.send(rest));
}

// Plays the situation until `until`, each frame on its own schedule.
void play(platform::Socket& device, Situation situation, bench::Clock::time_point until, double& counter) {
  const auto period = situation == Situation::Streaming ? std::chrono::duration_cast<bench::Clock::duration>(kFramePeriod)
                                                        : std::chrono::duration_cast<bench::Clock::duration>(kKeepAlive);
  for (auto next = bench::Clock::now() + period; next < until; next += period) {
    std::this_thread::sleep_until(next);
    sendFrame(device, counter);
  }
  std::this_thread::sleep_until(until);
}

double measure(const bench::PointerWatch& pointer, Subject& subject, Situation situation,
               std::chrono::duration<double> length) {
  // The motion frames move the pointer 5 pixels left each: room for all.
  pointer.place(pointer.width() - 10, pointer.height() / 2);
  platform::Socket device = platform::Socket::tcp4();
  device.connect(subject.target.address, subject.target.port);
  const int noDelay = 1;
  ::setsockopt(device.fd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  double counter = 0;
  sendFrame(device, counter);
  play(device, situation, bench::Clock::now() + kSettle, counter);

  const double cpu0 = cpuSeconds(subject.pid);
  const auto start = bench::Clock::now();
  play(device, situation, start + std::chrono::duration_cast<bench::Clock::duration>(length), counter);
  const double cpu1 = cpuSeconds(subject.pid);
  const double wall = bench::seconds(bench::Clock::now() - start);

  const auto goodbye = bench::goodbyeFrame();
  device.send(goodbye);
  device = platform::Socket();
  std::this_thread::sleep_for(kBetween);
  return 100 * (cpu1 - cpu0) / wall;
}

}  // namespace

int main(int argc, char** argv) try {
  int rounds = 3;
  double seconds = 5;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const std::string option = argv[i];
    if (option == "-n") rounds = std::atoi(argv[i + 1]);
    else if (option == "-s") seconds = std::atof(argv[i + 1]);
    else break;
  }
  if (rounds <= 0 || !(seconds > 0) || i >= argc || (argc - i) % 3 != 0) {
    std::fprintf(stderr, "usage: %s [-n rounds] [-s seconds] <address> <port> <pid> [...]\n", argv[0]);
    return 64;
  }
  std::vector<Subject> subjects;
  for (; i < argc; i += 3) {
    Subject& subject = subjects.emplace_back();
    subject.target = {argv[i], static_cast<unsigned short>(std::atoi(argv[i + 1]))};
    subject.pid = static_cast<pid_t>(std::atol(argv[i + 2]));
  }
  const bench::PointerWatch pointer;

  for (int r = 0; r < rounds; ++r) {
    for (const Situation situation : kSituations) {
      for (Subject& subject : subjects) {
        if (!subject.failure.empty()) continue;
        try {
          subject.percent[static_cast<int>(situation)].push_back(
              measure(pointer, subject, situation, std::chrono::duration<double>(seconds)));
        } catch (const std::exception& e) {
          subject.failure = e.what();
        }
      }
    }
  }

  int status = 0;
  for (std::size_t t = 0; t < subjects.size(); ++t) {
    const Subject& subject = subjects[t];
    if (!subject.failure.empty()) {
      std::printf("cpu target=%zu failed: %s\n", t, subject.failure.c_str());
      status = 2;
      continue;
    }
    for (const Situation situation : kSituations) {
      const auto& samples = subject.percent[static_cast<int>(situation)];
      std::printf("cpu target=%zu situation=%s rounds=%zu median_pct=%.2f\n", t, nameOf(situation), samples.size(),
                  bench::percentile(samples, 0.5));
    }
  }
  return status;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench-device-cpu: %s\n", e.what());
  return 2;
}
