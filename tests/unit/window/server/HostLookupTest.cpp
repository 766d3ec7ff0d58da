#include "platform/HostLookup.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace brightmote {

using platform::HostFacts;
using platform::InterfaceAddress;

namespace {

const InterfaceAddress lo{"lo", "127.0.0.1", true, true};
const InterfaceAddress eth0{"eth0", "192.168.1.20", true, false};
const InterfaceAddress docker0{"docker0", "172.17.0.1", true, false};
const InterfaceAddress wlanDown{"wlan0", "10.1.2.3", false, false};

struct ChoiceCase {
  const char* name;
  HostFacts facts;
  std::optional<std::string> expected;
};

class ChooseHostAddress : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseHostAddress, PicksAddressAPhoneCanReach) {
  EXPECT_EQ(platform::chooseHostAddress(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseHostAddress,
    testing::Values(
        // Debian's /etc/hosts maps the host name to 127.0.1.1.
        ChoiceCase{"DebianHostsEntryGivesDefaultRouteAddress", {{"127.0.1.1"}, "eth0", {lo, docker0, eth0}},
                   "192.168.1.20"},
        ChoiceCase{"FirstResolverAnswerOutsideLoopbackWins",
                   {{"127.0.1.1", "10.0.0.5", "10.0.0.6"}, "eth0", {lo, eth0}}, "10.0.0.5"},
        ChoiceCase{"ResolverAnswerBeatsDefaultRoute", {{"10.0.0.5"}, "eth0", {lo, eth0}}, "10.0.0.5"},
        ChoiceCase{"WithoutDefaultRouteFirstUpInterface", {{"127.0.1.1"}, std::nullopt, {lo, wlanDown, docker0, eth0}},
                   "172.17.0.1"},
        ChoiceCase{"DefaultRouteInterfaceWithoutIPv4FallsBack", {{"127.0.0.1"}, "ppp0", {lo, eth0}}, "192.168.1.20"},
        ChoiceCase{"InterfacesThatAreDownAreSkipped", {{"127.0.1.1"}, std::nullopt, {lo, wlanDown}}, "127.0.1.1"},
        ChoiceCase{"LoopbackAddressOnOtherInterfaceIsSkipped",
                   {{"127.0.1.1"}, "dummy0", {lo, {"dummy0", "127.0.0.9", true, false}}}, "127.0.1.1"},
        ChoiceCase{"ResolverFailureStillFindsNetworkAddress", {{}, "eth0", {lo, eth0}}, "192.168.1.20"},
        ChoiceCase{"OnlyLoopbackGivesFirstResolverAnswer", {{"127.0.1.1", "127.0.0.1"}, std::nullopt, {lo}},
                   "127.0.1.1"},
        ChoiceCase{"NothingAtAll", {{}, std::nullopt, {lo}}, std::nullopt}),
    [](const testing::TestParamInfo<ChoiceCase>& caseInfo) { return std::string(caseInfo.param.name); });

constexpr const char* kHead =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase {
  const char* name;
  std::string rows;
  std::optional<std::string> expected;
};

class DefaultRouteInterface : public testing::TestWithParam<RouteCase> {};

TEST_P(DefaultRouteInterface, ReadsRoutingTable) {
  EXPECT_EQ(platform::defaultRouteInterface(kHead + GetParam().rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultRouteInterface,
    testing::Values(
        RouteCase{"SingleDefault",
                  "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
                  "eth0"},
        RouteCase{"LowestMetricWins",
                  "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
                  "eth0"},
        // Metrics are decimal: read as hexadecimal, 99 would beat 100.
        RouteCase{"MetricIsDecimal",
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t99\t00000000\t0\t0\t0\n",
                  "wlan0"},
        RouteCase{"RouteNotUpIsIgnored", "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
                  std::nullopt},
        RouteCase{"NoDefaultRoute", "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", std::nullopt},
        RouteCase{"MalformedLinesAreSkipped",
                  "garbage\n"
                  "eth1\tzz\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
                  "eth0"},
        RouteCase{"EmptyTable", "", std::nullopt}),
    [](const testing::TestParamInfo<RouteCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(HostLookupOnThisMachine, AddressIsOwnAndReachable) {
  const std::string name = platform::hostName();
  ASSERT_FALSE(name.empty());
  const std::string address = platform::hostAddress(name);
  in_addr parsed{};
  ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;

  // It is an address of this machine: a socket binds to it.
  platform::Socket socket = platform::Socket::tcp4();
  EXPECT_NO_THROW(socket.bind(address, 0)) << address;

  // Where the machine has a network address, the loopback one is never
  // chosen: that is the address the phone has to reach.
  bool hasNetworkAddress = false;
  ifaddrs* raw = nullptr;
  ASSERT_EQ(getifaddrs(&raw), 0);
  for (const ifaddrs* it = raw; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    const auto host = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    if ((it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK) && (host >> 24) != 127) hasNetworkAddress = true;
  }
  freeifaddrs(raw);
  if (hasNetworkAddress) {
    EXPECT_NE(ntohl(parsed.s_addr) >> 24, 127u) << address;
  }
}

}  // namespace

}  // namespace brightmote
