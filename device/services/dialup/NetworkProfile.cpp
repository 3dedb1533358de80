#include "device/services/dialup/NetworkProfile.h"

#include <algorithm>
#include <string_view>

#include "platform/tracesink/TraceSink.h"

namespace dialup {

namespace {

constexpr const WCHAR* kSection = u"STR_NETWORK_CFG_DEFAULT";

template <size_t N>
void ReadText(const WCHAR* key, WCHAR (&field)[N]) {
  TraceSinkReadNetConfigString(kSection, key, u"", field, N);
}

int32_t ReadNumber(const WCHAR* key, int32_t absent = 0) { return TraceSinkReadNetConfigInt(kSection, key, absent); }

// The rate choice, or kNetworkQos where the key is missing or names none.
int32_t ReadRateChoice() {
  WCHAR text[kRateChoiceTextChars] = {};
  const DWORD n = TraceSinkReadNetConfigString(kSection, u"NetSetValue", u"", text, kRateChoiceTextChars);
  return RateChoiceOfText(std::u16string_view(text, n)).value_or(kNetworkQos);
}

template <size_t N>
void FillIfEmpty(WCHAR (&field)[N], std::u16string_view text) {
  if (field[0] != u'\0') return;
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  field[n] = u'\0';
}

}  // namespace

void ReadNetworkProfile(_TYPE_CFG_NETWORK& p, bool withPdpAddressAndRate) {
  ReadText(u"APN", p.APN);
  ReadText(u"AuthType", p.AuthType);
  p.AskUserAndPwd = ReadNumber(u"AskUserAndPwd");
  p.AutoGetAPN = ReadNumber(u"AutoGetAPN");
  p.AutoGetDNS = ReadNumber(u"AutoGetDNS", 1);
  p.AutoGetPDP = ReadNumber(u"AutoGetPDP", 1);
  p.SaveUserAndPwd = ReadNumber(u"SaveUserAndPwd");
  ReadText(u"CfgName", p.CfgName);
  ReadText(u"Number", p.Number);
  ReadText(u"UserName", p.UserName);
  ReadText(u"PassWord", p.PassWord);
  ReadText(u"PDPType", p.PDPType);
  if (withPdpAddressAndRate) ReadText(u"AssignedIP", p.AssignedIP);
  ReadText(u"MainDNS", p.MainDNS);
  ReadText(u"StandbyDNS", p.StandbyDNS);
  if (withPdpAddressAndRate) p.NetSetValue = ReadRateChoice();
  // What the user never chose must still dial: the phone-book entry needs a
  // name (no page asks for one) and the modem a number, it refuses a PDP
  // context without a type, and a link without name servers is of no use.
  FillIfEmpty(p.CfgName, kDefaultEntryName);
  FillIfEmpty(p.Number, kDefaultNumber);
  FillIfEmpty(p.PDPType, u"IP");
  if (p.AutoGetDNS == 0 && NamesNoServer(p.MainDNS) && NamesNoServer(p.StandbyDNS)) p.AutoGetDNS = 1;
}

}  // namespace dialup
