#pragma once
// The dial-up profile in memory: one section of "NetWorkConfig.ini" as the
// dial-up service's network objects hold it, receive it by value and hand it
// across a library boundary, so its layout is fixed.
#include <array>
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

// The characters a reader of "NetSetValue" reads, its terminator included:
// a longer text reaches it cut, so RateChoiceOfText refuses a text that
// fills them.
inline constexpr size_t kRateChoiceTextChars = 64;

// The rate choice a stored "NetSetValue" names: a whole decimal number, with
// blanks around it and a sign allowed, in fewer than kRateChoiceTextChars - 1
// characters. Any other text ("abc", "0x7", "7k", or 63 characters and more,
// whatever they are, as a reader that reads it whole and one that reads it
// cut both see) names no choice, and every reader takes it as the key
// missing (the network's own rates), never as the 0 a leading-digits read
// would make of it, which asks the network for its slowest rates.
inline std::optional<int32_t> RateChoiceOfText(std::u16string_view text) {
  if (text.size() >= kRateChoiceTextChars - 1) return std::nullopt;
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

// A stored dotted address as the dial uses it: the first part must be a
// number of one to three digits up to 255 (else the address is 0.0.0.0);
// each later part that is one fills the next byte, others are passed over.
inline std::array<uint8_t, 4> DialAddressOfText(std::u16string_view text) {
  std::array<uint8_t, 4> out{};
  auto number = [](std::u16string_view part, int& v) {
    if (part.empty() || part.size() > 3) return false;
    v = 0;
    for (char16_t c : part) {
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    return v <= 255;
  };
  size_t filled = 0;
  for (size_t start = 0; filled < out.size();) {
    const size_t dot = text.find(u'.', start);
    int v = 0;
    if (number(text.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start), v))
      out[filled++] = static_cast<uint8_t>(v);
    else if (start == 0)
      return out;
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Whether a stored name server's text ("MainDNS", "StandbyDNS") names no
// server the dial could ask: blank, unreadable, or 0.0.0.0 (how a blank
// field of the profile window was once stored). A fixed DNS whose two texts
// name none has no server, and every reader takes the network's then.
inline bool NamesNoServer(std::u16string_view text) { return DialAddressOfText(text) == std::array<uint8_t, 4>{}; }
