#pragma once
// Listening sockets of the simulator.
#include <cstdint>
#include <functional>
#include <string>

namespace phonesim {

// A TCP socket listening on host:port (0 picks a free port): the socket, and
// the port in `bound`; -1 when it cannot listen there.
int ListenTcpOn(const std::string& host, uint16_t port, int& bound);
// Accepts connections (non-blocking, without send delay) and hands each to
// `take`, until `wakeFd` becomes readable or `take` answers false.
void AcceptUntilWoken(int listenFd, int wakeFd, const std::function<bool(int fd)>& take);

}  // namespace phonesim
