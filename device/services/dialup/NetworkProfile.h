#pragma once
// The dial-up profile: section [STR_NETWORK_CFG_DEFAULT] of
// "NetWorkConfig.ini" in the program folder, held in memory as a
// _TYPE_CFG_NETWORK. The dial-up program and the profile plug-in copy the
// record in and out of the network objects by value, so its layout is fixed.
#include <cstddef>
#include <cstdint>

#include "platform/core/types.h"

// Texts are UTF-16 and zero-terminated within their field.
struct _TYPE_CFG_NETWORK {
  WCHAR CfgName[68];     // profile (phone-book entry) name
  WCHAR UserName[104];
  WCHAR PassWord[104];   // never logged
  WCHAR Number[20];      // dial number, "*99#" or "*99*<context id>#"
  int32_t AutoGetAPN;
  WCHAR APN[104];
  int32_t AutoGetDNS;
  WCHAR MainDNS[25];     // dotted text
  WCHAR StandbyDNS[25];
  int32_t AutoGetPDP;
  WCHAR AssignedIP[50];  // PDP address, dotted text
  WCHAR PDPType[5];      // "IP" or "PPP"
  WCHAR AuthType[5];     // "CHAP" selects CHAP; anything else PAP
  int32_t AskUserAndPwd;
  int32_t SaveUserAndPwd;
  int32_t NetSetValue;   // rate choice for the quality-of-service request; negative: none
};
static_assert(sizeof(_TYPE_CFG_NETWORK) == 1044);
static_assert(offsetof(_TYPE_CFG_NETWORK, UserName) == 136);
static_assert(offsetof(_TYPE_CFG_NETWORK, PassWord) == 344);
static_assert(offsetof(_TYPE_CFG_NETWORK, Number) == 552);
static_assert(offsetof(_TYPE_CFG_NETWORK, AutoGetAPN) == 592);
static_assert(offsetof(_TYPE_CFG_NETWORK, APN) == 596);
static_assert(offsetof(_TYPE_CFG_NETWORK, AutoGetDNS) == 804);
static_assert(offsetof(_TYPE_CFG_NETWORK, MainDNS) == 808);
static_assert(offsetof(_TYPE_CFG_NETWORK, StandbyDNS) == 858);
static_assert(offsetof(_TYPE_CFG_NETWORK, AutoGetPDP) == 908);
static_assert(offsetof(_TYPE_CFG_NETWORK, AssignedIP) == 912);
static_assert(offsetof(_TYPE_CFG_NETWORK, PDPType) == 1012);
static_assert(offsetof(_TYPE_CFG_NETWORK, AuthType) == 1022);
static_assert(offsetof(_TYPE_CFG_NETWORK, AskUserAndPwd) == 1032);
static_assert(offsetof(_TYPE_CFG_NETWORK, SaveUserAndPwd) == 1036);
static_assert(offsetof(_TYPE_CFG_NETWORK, NetSetValue) == 1040);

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

// Reads [STR_NETWORK_CFG_DEFAULT] of "NetWorkConfig.ini" into `profile`,
// texts with an empty default, numbers with 0; a text longer than its field
// is cut at a character boundary. "AssignedIP" and "NetSetValue" are read
// only with `withPdpAddressAndRate` (the connection class leaves them).
void ReadNetworkProfile(_TYPE_CFG_NETWORK& profile, bool withPdpAddressAndRate);

}  // namespace dialup
