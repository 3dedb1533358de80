#pragma once
// The dial-up profile: section [STR_NETWORK_CFG_DEFAULT] of
// "NetWorkConfig.ini" in the program folder, held in memory as a
// _TYPE_CFG_NETWORK (device/types/DialProfile.h). The dial-up program and the
// profile plug-in copy the record in and out of the network objects by value,
// so its layout is fixed.
#include <cstddef>
#include <cstdint>

#include "device/types/DialProfile.h"
#include "platform/core/types.h"

// Which phone interface the port look-up finds.
enum TransferMode : int32_t {
  TRANSFER_MODE_MODEM = 0,  // the modem interface (AT commands)
  TRANSFER_MODE_DIAG = 1,   // the diagnostic interface
};

// The phone's modem-settings record as the diagnostic side reads and writes
// it. UTF-16 texts, zero-terminated; what the four texts and the number mean
// is the phone's business.
struct _MEC_FILE_SYSTEM_MODEM {
  WCHAR szText1[25];
  WCHAR wReserved;
  WCHAR szText2[101];
  uint32_t uNumber;
  WCHAR szText3[34];
  WCHAR szText4[65];
};
static_assert(offsetof(_MEC_FILE_SYSTEM_MODEM, szText2) == 52);
static_assert(offsetof(_MEC_FILE_SYSTEM_MODEM, uNumber) == 256);
static_assert(offsetof(_MEC_FILE_SYSTEM_MODEM, szText3) == 260);
static_assert(offsetof(_MEC_FILE_SYSTEM_MODEM, szText4) == 328);

namespace dialup {

// The phone-book entry's name of a profile that names none: the name is
// internal, and no page of the profile window asks for it.
inline constexpr char16_t kDefaultEntryName[] = u"Velmar";
// The packet-data number of a profile that has none.
inline constexpr char16_t kDefaultNumber[] = u"*99#";
// The quality-of-service choice of the network's own (subscribed) rates.
inline constexpr int32_t kNetworkQos = 9;

// Reads [STR_NETWORK_CFG_DEFAULT] of "NetWorkConfig.ini" into `profile`,
// texts with an empty default, numbers with 0; a text longer than its field
// is cut at a character boundary. "AssignedIP" and "NetSetValue" are read
// only with `withPdpAddressAndRate` (the connection class leaves them).
// What a fresh profile lacks dials as the network offers it: a key absent
// reads as the network's address, name servers and rates (so does a rate
// choice that is no whole number, RateChoiceOfText), an empty
// "PDPType" as "IP", fixed name servers that name no server (blank or
// 0.0.0.0, NamesNoServer) as the network's, an empty "CfgName" as kDefaultEntryName and an empty "Number"
// as kDefaultNumber.
void ReadNetworkProfile(_TYPE_CFG_NETWORK& profile, bool withPdpAddressAndRate);

}  // namespace dialup
