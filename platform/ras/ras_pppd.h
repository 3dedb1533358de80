#pragma once
// The dial-up backend of Linux: every dial runs Debian's pppd on the modem's
// serial port with an argument vector, chat as its connect script, and the
// password in an options file of mode 0600 that is removed as soon as pppd
// has read it. pppd runs in the foreground ("nodetach") and writes its log
// to a pipe of ours; the dial's progress is read from it: the serial
// connection, the PPP link, the authentication, the IP addresses (the
// moment pppd runs its ip-up scripts) and the end (when it runs ip-down and
// exits; its exit status gives the error). Traffic comes from the
// interface's counters in /sys/class/net. An entry's own name servers go to
// the system's resolver for the link's interface while it is up
// (resolver.h), on a thread of the link once it is reported up, so neither
// the connected notice nor a hang-up waits for the resolver; a refusal is
// told once (RASCS_NameServersNotSet), and so is a machine where no
// resolver answers (RASCS_NameServersNoResolver). The network's come by
// pppd's usepeerdns.
//
// The modems are the device keys of the registry with a "FriendlyName" and
// a "Device Parameters\PortName" (the machine's USB serial ports among them).
// pppd runs as the user (Debian's is setuid root for group dip): what only
// root may ask of it (noauth: the phone's network does not authenticate
// itself to us; replacedefaultroute: the link's route replaces a LAN's) is
// in the root-owned peers file /etc/ppp/peers/velmar (velmar.peers beside
// this file, installed by tools/install-deps.sh), named by "call"; the rest
// of the options are a user's. Real dialling needs a kernel with PPP and a
// user of groups dip (pppd) and dialout (the modem's port).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ras/ras.h"

namespace velmar::ras {

struct PppdSettings {
  std::string pppd = "/usr/sbin/pppd";
  std::string chat = "/usr/sbin/chat";
  std::string sysClassNet = "/sys/class/net";
  std::string phoneBook;  // empty: DefaultPhoneBookPath() at each call
  std::string peers = "velmar";  // the peers file pppd reads by "call"
  unsigned hangUpWaitMs = 5000;  // SIGTERM to the dial's group, then SIGKILL after this long
  // Once pppd has exited, how long what is left of its dial may hold its log
  // open before the dial's group is ended; after as long again the log is
  // given up.
  unsigned leftoverWaitMs = 1000;

  // The defaults, with the program in place of pppd and the folder of the
  // interface counters taken from VELMAR_PPPD and VELMAR_PPPD_NET where they
  // are set: a machine whose kernel has no PPP runs a stand-in that plays
  // pppd on the modem and keeps its counters in a folder of its own
  // (tools/pppdstandin, started so by ./run.sh --phonesim).
  static PppdSettings FromEnvironment();
};

class PppdRas : public RasApi {
 public:
  // PppdSettings::FromEnvironment().
  PppdRas();
  explicit PppdRas(PppdSettings settings);
  // Hangs up every connection it dialled.
  ~PppdRas() override;
  PppdRas(const PppdRas&) = delete;
  PppdRas& operator=(const PppdRas&) = delete;

  DWORD EnumConnections(std::vector<Connection>& out) override;
  DWORD EnumDevices(std::vector<Device>& out) override;
  DWORD ValidateEntryName(const std::u16string& name) override;
  DWORD SetEntryProperties(const std::u16string& name, const Entry& entry) override;
  DWORD GetEntryProperties(const std::u16string& name, Entry& entry) override;
  DWORD DeleteEntry(const std::u16string& name) override;
  std::string PhoneBookPath() override;
  DWORD Dial(const DialParams& params, HWND window, UINT message, HRASCONN* handle) override;
  DWORD HangUp(HRASCONN handle) override;
  DWORD GetConnectStatus(HRASCONN handle, ConnectionStatus& out) override;
  DWORD GetConnectionStatistics(HRASCONN handle, Statistics& out) override;
  DWORD ClearConnectionStatistics(HRASCONN handle) override;
  DWORD ConnectionNotification(HRASCONN handle, HANDLE event) override;

  // The serial port of a modem by its device name; empty when none.
  std::string PortOf(const std::u16string& deviceName);

 private:
  struct Link;
  std::shared_ptr<Link> Find(HRASCONN handle);
  void Follow(std::shared_ptr<Link> link);
  // Signals the dial's process group and nothing else; with the lock held.
  void SignalDial(Link& link, int sig);
  // The entry's own name servers to the resolver for the link's interface;
  // a refusal is posted as RASCS_NameServersNotSet, no resolver as
  // RASCS_NameServersNoResolver, while the link is up.
  void GiveNameServers(const std::shared_ptr<Link>& link, int ifindex);
  bool Counters(const Link& link, ULONGLONG& sent, ULONGLONG& received);
  // The interface's index (its "ifindex" in sysClassNet); 0 when unknown.
  int InterfaceIndex(const std::string& iface);
  // Every backend of the process: a process that ends through quick_exit
  // (its display lost) runs no destructor, and its dials would go on
  // holding the modem and the link. This sends each dial's group the
  // hang-up's SIGTERM and removes its folder (the password's file with
  // it), waiting for nothing.
  static void EndEveryDialAtQuickExit();

  PppdSettings settings_;
  std::mutex lock_;
  std::map<HRASCONN, std::shared_ptr<Link>> links_;
  uintptr_t nextHandle_ = 0x5000;
};

// pppd's argument vector for a dial of `entry` on `port`: the program, the
// port, "call" of the peers file, the options the entry asks for, the user
// name, the connect command running chat on `chatFile`, and "file" of
// `optionsFile` (the password). Only options pppd takes from any user.
std::vector<std::string> PppdArguments(const PppdSettings& settings, const std::string& port, const Entry& entry,
                                       const std::u16string& userName, const std::string& chatFile,
                                       const std::string& optionsFile);

// What pppd's exit status says of a dial that did not connect.
DWORD PppdExitError(int status);

}  // namespace velmar::ras
