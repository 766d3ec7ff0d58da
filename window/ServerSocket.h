#pragma once
// The listening socket of the device link (its port and backlog are
// link/DeviceFrame.h's).
#include "platform/Socket.h"

namespace brightmote {

// A TCP/IPv4 stream socket, blocking and close-on-exec, not yet bound,
// with SO_REUSEADDR set. Without it, every bind to the port fails for a
// minute after the PC closed a connection (TIME_WAIT): after a probe
// reply, a refresh or a restart. On Linux it still refuses a second
// listener on the same address and port. Throws platform::SystemError.
platform::Socket newListeningSocket();

}  // namespace brightmote
