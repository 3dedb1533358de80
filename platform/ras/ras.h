#pragma once
// Dial-up connections: our own interface to the calls a dial-up client makes
// of a remote-access service (devices, phone-book entries, an asynchronous
// dial that reports its progress to a window, hang-up, traffic counters,
// the end of a connection signalled on an event), with two backends:
//
//   PppdRas      (ras_pppd.h)      dials through Debian's pppd and chat
//   ScriptedRas  (ras_scripted.h)  played by tests
//
// One backend serves the process (`Api()`); the pppd one unless another was
// set. Results are ERROR_SUCCESS or one of the codes below, which the
// dial-up program shows with `ErrorText`.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/sysinfo.h"
#include "platform/core/types.h"

struct HRASCONN__;
using HRASCONN = HRASCONN__*;

// How far a dial has come, as the dial notices carry it (wParam).
enum RASCONNSTATE : DWORD {
  RASCS_OpenPort = 0,
  RASCS_PortOpened = 1,
  RASCS_ConnectDevice = 2,
  RASCS_DeviceConnected = 3,
  RASCS_AllDevicesConnected = 4,
  RASCS_Authenticate = 5,
  RASCS_Authenticated = 14,
  RASCS_Connected = 0x2000,
  RASCS_Disconnected = 0x2001,
  // After RASCS_Connected, at most once, one of these two: the entry's own
  // name servers could not be given to the machine's resolver, which (or
  // the authorization it asked for) refused them; or no resolver answered
  // (no system bus, no resolver on it). The link stays up without them.
  RASCS_NameServersNotSet = 0x3000,
  RASCS_NameServersNoResolver = 0x3001,
};

// The device type of a modem.
inline constexpr WCHAR RASDT_Modem[] = u"modem";

// Entry options.
constexpr DWORD RASEO_SpecificIpAddr = 0x00000002;
constexpr DWORD RASEO_SpecificNameServers = 0x00000004;
constexpr DWORD RASEO_RemoteDefaultGateway = 0x00000010;
constexpr DWORD RASEO_RequirePAP = 0x00040000;
constexpr DWORD RASEO_RequireCHAP = 0x00100000;
// Network protocols, framing and entry type.
constexpr DWORD RASNP_Ip = 0x00000004;
constexpr DWORD RASFP_Ppp = 0x00000001;
constexpr DWORD RASET_Phone = 1;

// Result codes beside ERROR_SUCCESS, ERROR_INVALID_HANDLE (no such
// connection), ERROR_INVALID_PARAMETER and ERROR_ALREADY_EXISTS.
constexpr DWORD ERROR_INVALID_NAME = 123;             // not a usable entry name
constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
constexpr DWORD ERROR_CANNOT_WRITE_PHONEBOOK = 621;
constexpr DWORD ERROR_PORT_DISCONNECTED = 619;        // the line went down while dialling
constexpr DWORD ERROR_HARDWARE_FAILURE = 630;         // the modem went away: the link to the phone ended
constexpr DWORD ERROR_USER_DISCONNECTION = 631;       // hung up by the user
constexpr DWORD ERROR_PORT_ALREADY_OPEN = 633;        // the modem is in use
constexpr DWORD ERROR_LINE_BUSY = 676;
constexpr DWORD ERROR_NO_ANSWER = 678;
constexpr DWORD ERROR_NO_CARRIER = 679;
constexpr DWORD ERROR_NO_DIALTONE = 680;
constexpr DWORD ERROR_AUTHENTICATION_FAILURE = 691;
constexpr DWORD ERROR_PORT_OR_DEVICE = 692;           // the modem could not be opened
constexpr DWORD ERROR_CANNOT_START = 711;             // the dialler could not run
constexpr DWORD ERROR_PPP_TIMEOUT = 718;              // PPP negotiation failed
constexpr DWORD ERROR_DEVICE_DOES_NOT_EXIST = 797;

namespace velmar::ras {

struct IpAddress {
  BYTE a = 0, b = 0, c = 0, d = 0;
  bool operator==(const IpAddress&) const = default;
};

// One running connection.
struct Connection {
  HRASCONN handle = nullptr;
  std::u16string entryName;
  std::u16string deviceType;
  std::u16string deviceName;
};

// One device a connection can be dialled through.
struct Device {
  std::u16string type;  // RASDT_Modem
  std::u16string name;
};

// A phone-book entry: what a dial through it does.
struct Entry {
  DWORD options = 0;  // RASEO_*
  std::u16string localPhoneNumber;
  IpAddress ipAddress;
  IpAddress dns;
  IpAddress dnsAlt;
  std::u16string deviceType;
  std::u16string deviceName;
  DWORD netProtocols = 0;  // RASNP_*
  DWORD framingProtocol = 0;  // RASFP_*
  DWORD type = 0;  // RASET_*
  // The access point the modem is set to before it dials (empty: the modem
  // keeps its own), with its PDP type and context id.
  std::u16string apn;
  std::u16string pdpType;
  DWORD contextId = 1;
};

// What one dial uses beside its entry. The password is used for this dial
// only: it is never written to the phone book or logged.
struct DialParams {
  std::u16string entryName;
  std::u16string phoneNumber;  // empty: the entry's number
  std::u16string callbackNumber;
  std::u16string userName;
  std::u16string password;
  std::u16string domain;
};

// Bytes since the connection started or its counters were last cleared.
struct Statistics {
  ULONGLONG bytesSent = 0;
  ULONGLONG bytesReceived = 0;
  DWORD connectDurationMs = 0;
};

struct ConnectionStatus {
  RASCONNSTATE state = RASCS_OpenPort;
  DWORD error = 0;  // what ended the dial, 0 while all is well
  std::u16string deviceType;
  std::u16string deviceName;
};

class RasApi {
 public:
  virtual ~RasApi() = default;

  virtual DWORD EnumConnections(std::vector<Connection>& out) = 0;
  virtual DWORD EnumDevices(std::vector<Device>& out) = 0;

  // Phone book: ERROR_SUCCESS when `name` is free, ERROR_ALREADY_EXISTS
  // when an entry has it, ERROR_INVALID_NAME when no entry can have it.
  virtual DWORD ValidateEntryName(const std::u16string& name) = 0;
  virtual DWORD SetEntryProperties(const std::u16string& name, const Entry& entry) = 0;
  virtual DWORD GetEntryProperties(const std::u16string& name, Entry& entry) = 0;
  virtual DWORD DeleteEntry(const std::u16string& name) = 0;
  // The file of the phone book (an INI file, one section per entry).
  virtual std::string PhoneBookPath() = 0;

  // Dials the entry of `params` and returns at once with the connection's
  // handle. The progress is posted to `window` as `message`: wParam the
  // RASCONNSTATE reached, lParam 0; or lParam an error code when the dial
  // failed in that state. RASCS_Connected is the last notice of a dial
  // that succeeds. An error in the return value means nothing was started.
  virtual DWORD Dial(const DialParams& params, HWND window, UINT message, HRASCONN* handle) = 0;
  // Ends the connection or the dial; the handle is invalid afterwards.
  virtual DWORD HangUp(HRASCONN handle) = 0;
  virtual DWORD GetConnectStatus(HRASCONN handle, ConnectionStatus& out) = 0;
  virtual DWORD GetConnectionStatistics(HRASCONN handle, Statistics& out) = 0;
  virtual DWORD ClearConnectionStatistics(HRASCONN handle) = 0;
  // Sets `event` once when the connection ends.
  virtual DWORD ConnectionNotification(HRASCONN handle, HANDLE event) = 0;
};

// The backend of this process.
std::shared_ptr<RasApi> Api();
// Replaces it (null: back to the pppd backend); returns the one it replaced.
std::shared_ptr<RasApi> SetApi(std::shared_ptr<RasApi> api);

// The text for a result code in `language` (German, else English); empty
// for a code this layer does not know.
std::u16string ErrorText(DWORD code, LANGID language = GetUserDefaultLangID());

// Where the phone book lives unless a backend is told otherwise:
// "Data\rasphone.pbk" in the program folder.
std::string DefaultPhoneBookPath();

// "a.b.c.d" for an address.
std::string ToText(const IpAddress& address);

// The phone book as an INI file, for the backends.
class PhoneBook {
 public:
  explicit PhoneBook(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  DWORD Validate(const std::u16string& name) const;
  // A new entry is bound to the network client and server components
  // ("ms_msclient", "ms_server" 1); rewriting an entry keeps its bindings.
  DWORD Set(const std::u16string& name, const Entry& entry) const;
  DWORD Get(const std::u16string& name, Entry& entry) const;
  DWORD Delete(const std::u16string& name) const;
  static bool ValidName(const std::u16string& name);

 private:
  std::string path_;
};

}  // namespace velmar::ras
