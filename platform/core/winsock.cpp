/*
 * Wraps the C library's IPv4 address parsing and byte-order calls, and holds a small blocking
 * client that sends one line to a loopback TCP port and reads one line back.
 */
#include "platform/core/winsock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmar::winsock {

ULONG inet_addr(const char* text) {
  if (!text || !*text) return kInaddrNone;
  in_addr address{};
  // inet_aton reads the same forms and, unlike inet_addr, tells a refused
  // text from 255.255.255.255.
  return ::inet_aton(text, &address) ? address.s_addr : kInaddrNone;
}

ULONG NetworkToHostLong(ULONG networkOrder) { return ntohl(networkOrder); }
ULONG HostToNetworkLong(ULONG hostOrder) { return htonl(hostOrder); }

std::string AskLoopbackLine(int port, const std::string& request, int timeoutMs) {
  if (port <= 0 || port > 65535) return {};
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  const std::string line = request + "\n";
  // A partial send counts as failure. MSG_NOSIGNAL turns a peer that has closed into an error
  // instead of a SIGPIPE that would end the process.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
    char buffer[512];
    while (answer.find('\n') == std::string::npos && answer.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      // The timeout starts anew for each read, so a service that answers in pieces can take longer
      // in total.
      if (poll(&p, 1, timeoutMs) <= 0) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  // An answer without a line end, cut off by timeout, close or the size limit, is dropped whole.
  const size_t nl = answer.find('\n');
  return nl == std::string::npos ? std::string() : answer.substr(0, nl);
}

}  // namespace velmar::winsock
