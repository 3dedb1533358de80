#pragma once
// The name servers of a dial-up link in the machine's resolver, for an entry
// that names its own (pppd's usepeerdns covers the network's): given to
// systemd-resolved over the system bus for the link's interface when the
// link carries IP, and taken back when it ends. Where there is no system bus
// or no resolved, or it refuses, the link stays up without them (false).
#include <vector>

#include "platform/ras/ras.h"

namespace velmar::ras {

// SetLinkDNS of the interface `ifindex`: `servers` in order (IPv4).
bool SetLinkNameServers(int ifindex, const std::vector<IpAddress>& servers);
// RevertLink: the interface's resolver settings go.
bool RevertLinkNameServers(int ifindex);

}  // namespace velmar::ras
