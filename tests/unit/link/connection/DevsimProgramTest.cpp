// The devsim program, run as a developer runs it, against a connection
// thread on loopback.
#include "tests/support/Checkout.h"
#include "tests/support/RunCommand.h"
#include "tests/unit/link/connection/ConnectionFixture.h"

namespace brightmote::testsupport {
namespace {

using ProgramRun = CommandRun;

ProgramRun runDevsim(const std::string& arguments) {
  return runCommand((buildDir() / "devsim").string() + " " + arguments + " 2>&1");
}

using DevsimProgram = ConnectionTest;

TEST_F(DevsimProgram, HelpAndBadUsage) {
  const ProgramRun help = runDevsim("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: devsim"), std::string::npos) << help.output;
  EXPECT_EQ(runDevsim("").status, 2);
  EXPECT_EQ(runDevsim("--port 1 fly").status, 2);
}

TEST_F(DevsimProgram, ProbesThenSendsDataAndSaysGoodbye) {
  startThread();
  const std::string portArg = std::to_string(port);
  const ProgramRun probe = runDevsim("--port " + portArg + " probe");
  EXPECT_EQ(probe.status, 0) << probe.output;
  EXPECT_NE(probe.output.find("host name reply: testhost"), std::string::npos) << probe.output;

  const ProgramRun session = runDevsim("--port " + portArg +
                                " misaligned:24 split:100:20 stream:3:10:pointing=0,padx=5 goodbye wait-close:10000");
  EXPECT_EQ(session.status, 0) << session.output;
  EXPECT_TRUE(console.waitForLine("Connection Closed By Client"));
  EXPECT_TRUE(console.waitForLine("waiting for Connection", 3));
}

TEST_F(DevsimProgram, AFailedStepEndsWithStatusOne) {
  // Nobody listens: the connection itself fails.
  window.soc->close();
  const ProgramRun run = runDevsim("--port " + std::to_string(port) + " goodbye");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("devsim: goodbye: "), std::string::npos) << run.output;
}

}  // namespace
}  // namespace brightmote::testsupport
