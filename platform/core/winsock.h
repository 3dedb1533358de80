#pragma once
// Windows Sockets' address conversion: dotted IPv4 texts in every form the
// sockets accept ("a.b.c.d", "a.b.c", "a.b", "a"; parts in decimal, octal
// with a leading 0, or hex with 0x), the byte order of addresses, and a
// line asked of a service on the loopback address.
#include <string>

#include "platform/core/types.h"

namespace velmar::winsock {

inline constexpr ULONG kInaddrNone = 0xFFFFFFFFu;

// The address in network byte order; kInaddrNone for a text the sockets
// refuse (null, empty, a part out of range, other characters).
ULONG inet_addr(const char* text);
// Byte order. Not named ntohl and htonl: the C library makes those macros
// in optimised builds.
ULONG NetworkToHostLong(ULONG networkOrder);
ULONG HostToNetworkLong(ULONG hostOrder);

// One request line to a TCP service of this machine (127.0.0.1:port) and
// its one answer line, without the line end: "" when it cannot be reached
// or sends no whole line within `timeoutMs` of each read.
std::string AskLoopbackLine(int port, const std::string& request, int timeoutMs);

}  // namespace velmar::winsock
