#pragma once
// The name servers of a dial-up link in the machine's resolver, for an entry
// that names its own (pppd's usepeerdns covers the network's): given to
// systemd-resolved over the system bus for the link's interface when the
// link carries IP, and taken back when it ends. Where there is no system bus
// or no resolved, or it refuses, the link stays up without them.
//
// Setting a link's servers is an administrator's right on a stock desktop
// (polkit's auth_admin_keep for resolved's set-dns-servers and revert): the
// calls allow interactive authorization, so the desktop's polkit agent asks
// the user rather than resolved refusing at once.
#include <atomic>
#include <vector>

#include "platform/ras/ras.h"

namespace velmar::ras {

// How long setting the servers waits for resolved: long enough for a user
// to answer the authorization's password prompt.
inline constexpr unsigned kNameServerAnswerMs = 120000;
// How long taking them back waits: a hang-up never waits longer for a
// resolver that does not answer (the interface is gone by then anyway, and
// resolved forgets a link that is gone).
inline constexpr unsigned kNameServerRevertMs = 1000;

// What became of a link's name servers: given; refused (resolved, or the
// authorization it asks for, said no: an administrator may allow it); or
// no resolver answered (no system bus, no resolved on it, no answer in
// time, or the call was stopped).
enum class NameServerAnswer { Given, Refused, NoResolver };

// SetLinkDNS of the interface `ifindex`: `servers` in order (IPv4). Waits
// until resolved answers, kNameServerAnswerMs pass or `stop` is set (seen
// within a tenth of a second).
NameServerAnswer SetLinkNameServers(int ifindex, const std::vector<IpAddress>& servers,
                                    const std::atomic<bool>& stop);
// RevertLink: the interface's resolver settings go; waits at most
// kNameServerRevertMs.
bool RevertLinkNameServers(int ifindex);

}  // namespace velmar::ras
