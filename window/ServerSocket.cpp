#include "window/ServerSocket.h"

namespace brightmote {

platform::Socket newListeningSocket() {
  platform::Socket socket = platform::Socket::tcp4();
  socket.setReuseAddress(true);
  return socket;
}

}  // namespace brightmote
