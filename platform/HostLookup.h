#pragma once
// The PC's host name and the IPv4 address a phone on the same network can
// reach it at.
//
// Windows resolves its own host name to the address of its network card.
// Debian and Ubuntu map the host name to 127.0.1.1 (or 127.0.0.1) in
// /etc/hosts, which no phone can reach, so the plain resolver answer is
// not enough here. The address is chosen in this order:
//   1. the first IPv4 answer of the resolver outside 127.0.0.0/8;
//   2. the first IPv4 address of the interface carrying the default route;
//   3. the first IPv4 address of an interface that is up and not loopback;
//   4. the first loopback answer of the resolver.
// The choice is a pure function over the gathered facts, so it can be
// tested without the machine; hostAddress() gathers them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brightmote::platform {

struct InterfaceAddress {
  std::string interface;  // "eth0"
  std::string address;    // dotted IPv4 text
  bool up = false;
  bool loopback = false;
};

struct HostFacts {
  std::vector<std::string> resolved;               // resolver answers, in order
  std::optional<std::string> defaultRouteInterface; // from the routing table
  std::vector<InterfaceAddress> interfaces;         // in getifaddrs order
};

// The address by the order above, or nothing when no step finds one.
std::optional<std::string> chooseHostAddress(const HostFacts& facts);

// The interface of the default route in the text of /proc/net/route: the
// up route with destination and mask 0 and the lowest metric. Nothing
// when the table has none or can't be read as one.
std::optional<std::string> defaultRouteInterface(std::string_view procNetRoute);

// The host name as the system reports it now. Throws SystemError.
std::string hostName();

// The IPv4 address of `name` by the order above. Throws SystemError with
// the resolver's error when no address is found at all.
std::string hostAddress(const std::string& name);

}  // namespace brightmote::platform
