#pragma once

#include <chrono>

namespace TestSupport::Loopback {

// A TCP port on 127.0.0.1 that was free a moment ago (another process may take it before use).
int FreePort();
// A connected socket to 127.0.0.1:port (TCP_NODELAY), or -1; a timeout above zero bounds the
// connect (a listener whose queue is full leaves it hanging).
int Connect(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
// Whether something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

} // namespace TestSupport::Loopback
