#pragma once
// The firewall step of start-up: two netsh command lines that switch on the
// program's own rule and the "Virtual Machine Monitoring" group. Both rules
// must already exist; nothing here creates one.

namespace brightmote {

// Switches on the ICMPv6 echo rule; no caller runs it.
inline constexpr const char* defCommand =
    "netsh advfirewall firewall set rule name=\"Core Networking Diagnostics - ICMP Echo Request (ICMPv6-Out)\" "
    "new enable=yes";
inline constexpr const char* defCommand2 = "netsh advfirewall firewall set rule name=\"brightmote\" new enable=yes";
inline constexpr const char* defCommand3 =
    "netsh advfirewall firewall set rule Group=\"Virtual Machine Monitoring\" new enable=yes";

class callCM {
public:
  callCM() = default;
  // Prints each command line and runs it to its end, `command` first. A
  // command that runs and fails changes nothing; one that can't be started
  // throws, and then `command2` is not run.
  void callCommand(const char* command = defCommand2, const char* command2 = defCommand3) const;
};

}  // namespace brightmote
