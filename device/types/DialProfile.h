#pragma once
// The dial-up profile in memory: one section of "NetWorkConfig.ini" as the
// dial-up service's network objects hold it, receive it by value and hand it
// across a library boundary, so its layout is fixed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// The rate choice a stored "NetSetValue" names: a whole decimal number, with
// blanks around it and a sign allowed. Any other text ("abc", "0x7", "7k")
// names no choice, and every reader takes it as the key missing (the
// network's own rates), never as the 0 a leading-digits read would make of
// it, which asks the network for its slowest rates.
inline std::optional<int32_t> RateChoiceOfText(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    // Beyond int32 it is no choice either.
    value = value * 10 + (c - u'0');
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}
