#include "link/callCMD.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/SystemError.h"
#include "tests/support/Checkout.h"
#include "tests/support/RunCommand.h"
#include "tests/support/StandIn.h"
#include "window/SignalWatch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sys/wait.h>

namespace brightmote {

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitByTheWindowsRules) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {defCommand2, {"netsh", "advfirewall", "firewall", "set", "rule", "name=brightmote", "new", "enable=yes"}},
      {defCommand3,
       {"netsh", "advfirewall", "firewall", "set", "rule", "Group=Virtual Machine Monitoring", "new", "enable=yes"}},
      {defCommand,
       {"netsh", "advfirewall", "firewall", "set", "rule",
        "name=Core Networking Diagnostics - ICMP Echo Request (ICMPv6-Out)", "new", "enable=yes"}},
      {"  p \t a  b ", {"", "p", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {R"(p a\b a\\b)", {"p", R"(a\b)", R"(a\\b)"}},
      {R"(p a\"b a\\"b c")", {"p", R"(a"b)", R"(a\b c)"}},
      {R"(p a\\\"b "x""y" "")", {"p", R"(a\"b)", R"(x"y)", ""}},
      {R"(p "unclosed quote)", {"p", "unclosed quote"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::splitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, ProgramIsNeverTakenFromTheCurrentDirectory) {
  testsupport::ScratchDir cwd;
  cwd.enter();
  std::ofstream("tool") << "#!/bin/sh\n";
  fs::permissions("tool", fs::perms::owner_all);
  const testsupport::ScopedPath path(":.:relative");
  EXPECT_EQ(platform::findProgram("tool"), "");
  EXPECT_EQ(platform::findProgram("./tool"), "./tool");  // a path is used as given
}

TEST(CommandLine, OwnFolderComesBeforePath) {
  const fs::path own = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path probe = own / "bm-own-folder-probe";
  testsupport::RecordingStandIn onPath("bm-own-folder-probe");
  EXPECT_EQ(platform::findProgram("bm-own-folder-probe"), onPath.folder() + "/bm-own-folder-probe");
  std::ofstream(probe) << "#!/bin/sh\n";
  fs::permissions(probe, fs::perms::owner_all);
  EXPECT_EQ(platform::findProgram("bm-own-folder-probe"), probe.string());
  fs::remove(probe);
}

TEST(FirewallCommands, RunsBothLinesInOrderAndWaitsForEach) {
  const testsupport::RecordingStandIn netsh("netsh");
  CaptureStdout();
  callCM().callCommand();
  EXPECT_EQ(GetCapturedStdout(), std::string(defCommand2) + "\nnetsh ran\n" + defCommand3 + "\nnetsh ran\n");
  EXPECT_EQ(netsh.runs(),
            (std::vector<Args>{
                {"netsh", "advfirewall", "firewall", "set", "rule", "name=brightmote", "new", "enable=yes"},
                {"netsh", "advfirewall", "firewall", "set", "rule", "Group=Virtual Machine Monitoring", "new",
                 "enable=yes"},
            }));
}

TEST(FirewallCommands, ProgramThatCannotStartEndsAtTheFirstCommand) {
  const testsupport::ScratchDir empty;
  const testsupport::ScopedPath path(empty.path().string());
  CaptureStdout();
  try {
    callCM().callCommand();
    ADD_FAILURE() << "no error";
  } catch (const platform::SystemError& error) {
    EXPECT_STREQ(error.what(), "[Errno 2] No such file or directory: 'netsh'");
  }
  EXPECT_EQ(GetCapturedStdout(), std::string(defCommand2) + "\n");
}

namespace {

// Runs the built stand-in netsh with `args`; its output and exit status.
std::pair<std::string, int> runStandIn(const std::string& args) {
  const testsupport::CommandRun run = testsupport::runCommand((testsupport::buildDir() / "netsh").string() + " " + args);
  return {run.output, run.status};
}

}  // namespace

TEST(StandInNetsh, NoRuleMatchesOnLinux) {
  for (const char* args : {R"(advfirewall firewall set rule "name=brightmote" new enable=yes)",
                           R"(advfirewall firewall set rule "Group=Virtual Machine Monitoring" new enable=yes)",
                           R"(ADVFIREWALL Firewall SET rule NAME=x NEW ENABLE=YES)"}) {
    EXPECT_EQ(runStandIn(args), (std::pair<std::string, int>{"\nNo rules match the specified criteria.\n\n", 1}))
        << args;
  }
}

TEST(StandInNetsh, AnythingElseIsAUsageError) {
  for (const char* args : {"", "advfirewall firewall set rule name=x new enable=no",
                           "advfirewall firewall add rule name=x", "advfirewall firewall set rule name= new enable=yes"}) {
    const auto [output, status] = runStandIn(args);
    EXPECT_EQ(output.rfind("The following command was not found: ", 0), 0u) << args << ": " << output;
    EXPECT_EQ(status, 1) << args;
  }
}

namespace {

// Runs `commandLine` with our standard output on `file` meanwhile; what
// the child wrote there.
std::string runWithOutputTo(const std::string& file, const std::string& commandLine) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot open " + file;
  const int savedStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(fd, STDOUT_FILENO);
  platform::runCommandLine(commandLine);
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(savedStdout);
  ::close(fd);
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The calling thread's signal mask and the SIGPIPE action, put back at the end.
class SignalStateKept {
public:
  SignalStateKept() {
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    ::sigaction(SIGPIPE, nullptr, &pipe_);
  }
  ~SignalStateKept() {
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    ::sigaction(SIGPIPE, &pipe_, nullptr);
  }
  SignalStateKept(const SignalStateKept&) = delete;
  SignalStateKept& operator=(const SignalStateKept&) = delete;

private:
  sigset_t mask_{};
  struct sigaction pipe_ {};
};

}  // namespace

TEST(CommandLine, ChildInheritsTheConsoleButNoneOfOurSockets) {
  platform::Socket listener = platform::Socket::tcp4();
  listener.bind("127.0.0.1", 0);
  listener.listen(5);
  platform::Socket client = platform::Socket::tcp4();
  client.connect("127.0.0.1", listener.localAddress().port);
  platform::Socket accepted = listener.accept();

  // Standard output goes to a file for the child's listing of its descriptors.
  const testsupport::ScratchDir dir;
  const std::string listing = (dir / "fds.txt").string();
  const std::string fds = runWithOutputTo(listing, "/bin/ls -l /proc/self/fd/");
  EXPECT_NE(fds.find(" 1 -> " + listing), std::string::npos) << fds;
  EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
}

TEST(CommandLine, ChildStartsWithNoSignalHeldBackOrIgnored) {
  const SignalStateKept kept;
  // What main does first thing, before the firewall step.
  holdEndSignals();
  ignoreBrokenPipes();
  const testsupport::ScratchDir dir;
  const std::string status = runWithOutputTo((dir / "status.txt").string(), "/bin/grep ^Sig /proc/self/status");
  // A set of signals as /proc shows it: hexadecimal, bit n - 1 for signal n.
  const auto signalSet = [&status](const std::string& name) -> std::uint64_t {
    const auto at = status.find(name + ":\t");
    if (at == std::string::npos) return ~0ull;
    return std::strtoull(status.c_str() + at + name.size() + 2, nullptr, 16);
  };
  // Signals 1 to 31. glibc's posix_spawn leaves its two internal real-time
  // signals ignored in every child; they are none of ours.
  constexpr std::uint64_t kStandard = (1ull << 31) - 1;
  EXPECT_EQ(signalSet("SigBlk") & kStandard, 0u) << status;
  EXPECT_EQ(signalSet("SigIgn") & kStandard, 0u) << status;
}

}  // namespace brightmote
