#include "platform/core/winsock.h"

#include <arpa/inet.h>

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

}  // namespace velmar::winsock
