#pragma once
// Windows Sockets' address conversion: dotted IPv4 texts in every form the
// sockets accept ("a.b.c.d", "a.b.c", "a.b", "a"; parts in decimal, octal
// with a leading 0, or hex with 0x), and the byte order of addresses.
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

}  // namespace velmar::winsock
