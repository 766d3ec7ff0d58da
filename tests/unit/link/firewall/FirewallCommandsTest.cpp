#include "link/callCMD.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/SystemError.h"
#include "tests/support/Checkout.h"
#include "tests/support/RunCommand.h"
#include "tests/support/StandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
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
  const int file = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const int savedStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(file, STDOUT_FILENO);
  platform::runCommandLine("/bin/ls -l /proc/self/fd/");
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(savedStdout);
  ::close(file);

  std::ifstream in(listing);
  const std::string fds{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(fds.find(" 1 -> " + listing), std::string::npos) << fds;
  EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
}

}  // namespace brightmote
