#pragma once
// The dial-up profile in memory: one section of "NetWorkConfig.ini" as the
// dial-up service's network objects hold it, receive it by value and hand it
// across a library boundary, so its layout is fixed.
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
