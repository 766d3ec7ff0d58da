// The listening server: the socket on the PC's own address, the start
// lines, the connection thread and the QR code that tells the phone app
// where to connect.
#include "window/GUI.h"

#include "link/DeviceFrame.h"
#include "link/SetupClass.h"
#include "platform/Console.h"
#include "platform/HostLookup.h"
#include "window/QrCode.h"
#include "window/ServerSocket.h"

#include <memory>
#include <string>
#include <vector>

namespace brightmote {

// Nothing here is caught: a failing step ends the start, and the callback
// that ran it reports the error. What the earlier steps did stays done, so
// after a failed bind `soc` holds a socket that doesn't listen, the labels
// and the log are untouched and no connection thread runs; the refresh
// button starts again.
void GUI::startServer() {
  platform::println("Starting Server");
  soc = std::make_shared<platform::Socket>(newListeningSocket());
  // One look-up serves the bind and the address shown, so the phone is
  // never shown an address the socket doesn't listen on.
  const std::string name = platform::hostName();
  const std::string address = platform::hostAddress(name);
  soc->bind(address, kDevicePort);
  soc->listen(kBacklog);
  hn = name;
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

// The parameter is the `ip` of the declaration; named apart from the field.
void GUI::displayQRCode(const std::string& address) {
  const std::vector<unsigned char> png = encodePng(addressPicture(address));
  writeFile(png, "qrcode.png");

  // The photo takes the very bytes written to the file.
  const std::string photo = tk->eval({"image", "create", "photo", "-format", "png", "-data", TclWord::bytes(png)});
  // Tk names every new photo uniquely, so the label's path follows it;
  // the labels of earlier starts stay beneath the new one.
  const std::string label = ".qrLabel_" + photo;
  makeWidget("label", label, {{"-image", photo}});
  grid(label, {{"-row", "5"}, {"-column", "6"}, {"-padx", "10 10"}, {"-pady", "10 10"}});
  qrImg = photo;
  qrLabel = label;
}

}  // namespace brightmote
