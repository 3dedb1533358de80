#pragma once
// The dial-up profile window's rules without a window: which section of
// "NetWorkConfig.ini" the pages edit, the quality-of-service codes, the
// addresses, and what the pages show and store of one section. The window
// (ProfilePaneDlg.h) moves these values in and out of its controls.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/CommonConfig.h"

namespace profile {

inline constexpr LPCWSTR kProfileFile = u"NetWorkConfig.ini";
inline constexpr LPCWSTR kDefaultSection = u"STR_NETWORK_CFG_DEFAULT";
inline constexpr LPCWSTR kSim1Section = u"USIM_CARD1";
inline constexpr LPCWSTR kSim2Section = u"USIM_CARD2";
// The SIM whose profile the window shows; the key ends in a blank.
inline constexpr LPCWSTR kCurrentSimKey = u"CURSETTINGSIM ";
// 1 in a section the user stored through the profile window: the automatic
// APN match leaves such a profile as the user set it (it only fills it where
// it has no APN). The main program copies it with the SIM's profile.
inline constexpr LPCWSTR kUserEditedKey = u"UserEdited";
// Of the profile in use on a phone with two SIM cards: the SIM whose profile
// the main program copied into it (1 or 2), so that a store into that SIM's
// section reaches the profile dialling reads too.
inline constexpr LPCWSTR kProfileOfSimKey = u"ProfileOfSim";

// The section the pages load from and save to: the profile in use on a
// phone with one SIM card, else the checked SIM's; empty when neither SIM
// is checked (nothing is loaded or saved then).
CString ProfileSection(bool haveDoubleCard, bool sim1Checked, bool sim2Checked);

// Quality of service ("NetSetValue"): codes 0 to 8 name a pair of rates in
// kbit/s, 9 the network's default. No code has a downlink slower than the
// uplink.
inline constexpr int kQosNetworkDefault = 9;
struct QosRates {
  const char16_t* uplink;
  const char16_t* downlink;
};
inline constexpr std::array<QosRates, 9> kQosCodes = {{{u"64", u"64"},
                                                       {u"64", u"128"},
                                                       {u"64", u"384"},
                                                       {u"64", u"2048"},
                                                       {u"128", u"128"},
                                                       {u"128", u"384"},
                                                       {u"128", u"2048"},
                                                       {u"384", u"384"},
                                                       {u"384", u"2048"}}};
// The lists of the protocol page, in order.
inline constexpr std::array<const char16_t*, 3> kUplinkRates = {u"64", u"128", u"384"};
inline constexpr std::array<const char16_t*, 4> kDownlinkRates = {u"64", u"128", u"384", u"2048"};
// The code of a pair of list texts (compared exactly); -1 when none.
int QosCodeOf(const CString& uplink, const CString& downlink);
// The rates of codes 0 to 8; null for any other code.
const QosRates* RatesOfQosCode(int code);

// Dotted addresses. A stored text is read as the sockets' address parser
// reads it (shorter forms, octal and hex parts; a text it refuses gives
// 255.255.255.255); the result is the address with its first octet in the
// high byte, as the IP address control takes it. The text is cut to 128
// bytes of UTF-8 first.
DWORD ParseStoredAddress(const CString& text);
// "%u.%u.%u.%u", first octet first.
CString FormatAddress(DWORD address);

// What the pages show of one section.
struct ProfileValues {
  CString apn, userName, password, number;
  bool networkQos = false;  // "AutoGetQos" 1
  int qosCode = 0;          // "NetSetValue"
  bool pdpIp = false;       // "PDPType" exactly "IP"; else PPP
  bool authPap = false;     // "AuthType" exactly "PAP"; else CHAP
  bool networkAddress = false;  // "AutoGetPDP" 1
  CString assignedIp;
  bool networkDns = false;  // "AutoGetDNS" 1
  CString mainDns, standbyDns;
};

// Reads the section: texts with "" as defaults; a key the section lacks
// (a fresh profile) reads as the network's rates, address and name servers
// (a rate choice that is no whole number too: RateChoiceOfText),
// an empty packet type as IP, fixed name servers that name no server
// (NamesNoServer) as the network's: what the dial-up service dials with.
ProfileValues ReadProfileValues(const CCommonConfig& file, const CString& section);

// What the pages store: the rate code has been checked (QosCodeOf), the
// addresses come from the controls.
struct StoredValues {
  CString userName, password, number, apn;
  bool pdpIp = false, authPap = false, networkQos = false;
  int qosCode = 0;
  bool networkAddress = false;
  DWORD address = 0;
  bool networkDns = false;
  DWORD mainDns = 0, standbyDns = 0;
};

// The profile file holds the dial-up password as typed (PPP needs it): it
// is kept readable by its owner alone, and made so (empty when it does not
// exist yet) before anything is written to it. False when it cannot be.
bool KeepProfileFileOwnerOnly();

// Fixed DNS servers with neither field holding a server (both blank or
// 0.0.0.0): a dial would have no name server to ask. Refused before
// anything is written.
bool FixedDnsWithoutServer(const StoredValues& values);

// Writes the section in the order the keys have always been written, then
// the user's mark (kUserEditedKey); stops at the first write that fails.
// False then, or when the file could not be kept owner-only or the values
// are a fixed DNS without a server (nothing written).
bool WriteProfileValues(const CCommonConfig& file, const CString& section, const StoredValues& values);

// The user's store of `section`: the section, and the profile in use as well
// when `section` is the SIM section it was copied from (kProfileOfSimKey),
// so that what the user stored is what the next dial uses.
bool StoreUserProfile(const CCommonConfig& file, const CString& section, const StoredValues& values);

// The SIM radio a window checks when it opens on a phone with two SIM
// cards: the remembered SIM ("CURSETTINGSIM "), else the SIM of the profile
// in use, else SIM 1; `remembered` and `inUse` as read (0 when absent).
int SimToShow(int remembered, int inUse);

// Cuts an edit's text to its first 64 characters (never inside a surrogate
// pair); the text as it was when it is not longer.
inline constexpr int kEditLimit = 64;
CString CutToEditLimit(const CString& text);

// The leading decimal value of a text as the C library reads one (blanks,
// a sign, digits; 0 when there are none), held within int.
int LeadingDecimal(std::u16string_view text);

}  // namespace profile
