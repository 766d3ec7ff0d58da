#pragma once
// Running the whole program as its users meet it: a folder to start it
// from, its window, the address it announces, what it costs the machine,
// and a device that asks it who it is.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace brightmote::devsim {
class Device;
}

namespace brightmote::testsupport {

// A fresh folder under the working directory holding Images/ and icon/
// (links, or copies that leave out the files named).
std::filesystem::path scratchFolder(const std::string& name, const std::vector<std::string>& leaveOut = {});

// The program's top-level window, once it is mapped.
std::optional<unsigned long> waitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The address from the program's "PC IP Address is " line; empty before it.
std::string shownAddress(const std::string& out);

// The host name as this machine reports it, which the probe reply carries.
std::string hostName();

// Waits until no program listens on port 9999 of this host's address:
// other test programs on a shared machine may hold it for a while.
void waitUntilPortFree(std::chrono::milliseconds timeout = std::chrono::seconds(90));

class ChildProgram;
// Starts the program in `folder` and waits for its server lines. Another
// test program on this machine may take the port in the 2.5 s before our
// server starts; then the run is ended and started again. Null when the
// server never came up (the last run's output is in `failure`).
std::unique_ptr<ChildProgram> startServing(const std::filesystem::path& folder, std::string& failure,
                                           const std::string& launcher = "");

// Whether this build runs under AddressSanitizer, whose quarantine keeps
// freed memory resident on purpose: resident-memory bounds say nothing then.
constexpr bool kAddressSanitizer =
#ifdef __SANITIZE_ADDRESS__
    true;
#else
    false;
#endif

// VmRSS and Threads of /proc/<pid>/status; -1 when the process is gone.
long residentKiB(pid_t pid);
long threadCount(pid_t pid);

// Connects to port 9999 of `address`, sends a probe and reads the reply:
// the host name replied, or nothing when no whole reply came in `timeout`.
// A device still being served keeps the next one waiting in the backlog,
// so the timeout covers that wait as well.
std::optional<std::string> probeName(const std::string& address,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Sends goodbye frames, one send each and a little apart, until the PC
// closes the connection. A stream that lost its 168-byte grid regains it
// once the PC has read what was there, so a later goodbye lands whole.
bool sayGoodbye(devsim::Device& device, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace brightmote::testsupport
