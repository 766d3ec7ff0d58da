// The listening server: a minimal start, to be replaced by the full one
// (host look-up, QR code, "qrcode.png").
#include "window/GUI.h"

#include "link/SetupClass.h"
#include "platform/Console.h"
#include "platform/SystemError.h"

#include <arpa/inet.h>
#include <climits>
#include <netdb.h>
#include <unistd.h>

namespace {

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) throw platform::SystemError::fromErrno();
  return name;
}

std::string firstIpv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return "127.0.0.1";
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return text;
}

}  // namespace

void GUI::startServer() {
  platform::println("Starting Server");
  soc = std::make_shared<platform::Socket>(platform::Socket::tcp4());
  soc->setReuseAddress(true);
  const std::string host = hostName();
  const std::string address = firstIpv4(host);
  soc->bind(address, 9999);
  soc->listen(5);
  hn = host;
  ip = address;

  const std::string line = "PC IP Address is " + ip;
  const std::string hint = "Wait for Auto Scan or Type above IP Address in App";
  platform::println(line);
  platform::println(hint);
  addText(line);
  addText(hint);

  setup->runT([this](const std::vector<std::string>&, bool) { setup->update(); }, TArgs::update());

  configure(pcName1, {{"-text", hn}});
  configure(pcIP1, {{"-text", ip}});
  displayQRCode(ip);
}

void GUI::displayQRCode(const std::string& /*ip*/) {}
