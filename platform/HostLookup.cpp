#include "platform/HostLookup.h"

#include "platform/SystemError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fstream>
#include <ifaddrs.h>
#include <limits>
#include <memory>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <unistd.h>

namespace brightmote::platform {
namespace {

bool isLoopbackAddress(const std::string& address) {
  in_addr a{};
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  return (ntohl(a.s_addr) >> 24) == 127;
}

std::optional<unsigned long> numberField(const std::string& text, int base) {
  // std::stoul accepts a leading minus and wraps the value round, so signs are turned away before
  // it runs.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::size_t used = 0;
  try {
    const unsigned long value = std::stoul(text, &used, base);
    // std::stoul stops at the first bad character; "12x" uses 2 of 3 characters and is refused
    // here.
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<unsigned long> hexField(const std::string& text) { return numberField(text, 16); }
std::optional<unsigned long> decimalField(const std::string& text) { return numberField(text, 10); }

// The cast holds only for an AF_INET address, so callers check the family first.
std::string addressText(const sockaddr* sa) {
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
  ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  return text;
}

struct AddrInfoFree {
  void operator()(addrinfo* list) const noexcept { ::freeaddrinfo(list); }
};
struct IfAddrsFree {
  void operator()(ifaddrs* list) const noexcept { ::freeifaddrs(list); }
};

std::vector<InterfaceAddress> interfaceAddresses() {
  ifaddrs* raw = nullptr;
  if (::getifaddrs(&raw) != 0) return {};
  const std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);
  std::vector<InterfaceAddress> out;
  for (const ifaddrs* it = list.get(); it != nullptr; it = it->ifa_next) {
    // ifa_addr is null for an interface that has no address.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    out.push_back(InterfaceAddress{it->ifa_name ? it->ifa_name : "", addressText(it->ifa_addr),
                                   (it->ifa_flags & IFF_UP) != 0, (it->ifa_flags & IFF_LOOPBACK) != 0});
  }
  return out;
}

std::optional<std::string> readDefaultRouteInterface() {
  std::ifstream file("/proc/net/route");
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return defaultRouteInterface(text.str());
}

}  // namespace

std::optional<std::string> chooseHostAddress(const HostFacts& facts) {
  for (const auto& address : facts.resolved) {
    if (!isLoopbackAddress(address)) return address;
  }
  // A phone can't reach a loopback address, so every fallback skips them
  // even on an interface not flagged as loopback.
  auto usable = [](const InterfaceAddress& a) { return !a.loopback && !isLoopbackAddress(a.address); };
  if (facts.defaultRouteInterface) {
    for (const auto& a : facts.interfaces) {
      if (a.interface == *facts.defaultRouteInterface && usable(a)) return a.address;
    }
  }
  for (const auto& a : facts.interfaces) {
    if (a.up && usable(a)) return a.address;
  }
  // Only loopback answers can be left in resolved at this point.
  if (!facts.resolved.empty()) return facts.resolved.front();
  return std::nullopt;
}

std::optional<std::string> defaultRouteInterface(std::string_view procNetRoute) {
  std::istringstream lines{std::string(procNetRoute)};
  std::string line;
  std::getline(lines, line);  // the column heads
  std::optional<std::string> best;
  unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
    // A line with fewer than eight fields is skipped; columns after the mask are ignored.
    if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask)) continue;
    // Addresses, masks and flags are hexadecimal in the kernel's table;
    // the metric is decimal.
    const auto dest = hexField(destination);
    const auto msk = hexField(mask);
    const auto flg = hexField(flags);
    const auto metricValue = decimalField(metric);
    if (!dest || !msk || !flg || !metricValue) continue;
    if (*dest != 0 || *msk != 0 || (*flg & RTF_UP) == 0) continue;
    // The strict comparison keeps the earlier route on equal metrics: wlan0 at 600 followed by
    // eth0 at 100 gives eth0, but a later route at 100 doesn't replace it.
    if (!best || *metricValue < bestMetric) {
      best = iface;
      bestMetric = *metricValue;
    }
  }
  return best;
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name) != 0) throw SystemError::fromErrno();
  // A truncated name may come back without its terminator, so one is forced.
  name[HOST_NAME_MAX] = '\0';
  return name;
}

std::string hostAddress(const std::string& name) {
  HostFacts facts;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type the resolver would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &raw);
  const std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
  if (status == 0) {
    for (const addrinfo* it = list.get(); it != nullptr; it = it->ai_next) {
      if (it->ai_family == AF_INET) facts.resolved.push_back(addressText(it->ai_addr));
    }
  }
  facts.defaultRouteInterface = readDefaultRouteInterface();
  facts.interfaces = interfaceAddresses();
  // The resolver's status is looked at only after this, because an interface address is good
  // enough even when the lookup failed.
  if (auto chosen = chooseHostAddress(facts)) return *chosen;
  if (status == EAI_SYSTEM) throw SystemError::fromErrno();
  if (status != 0) throw SystemError(status, ::gai_strerror(status));
  throw SystemError(EAI_NODATA, "No address associated with hostname");
}

}  // namespace brightmote::platform
