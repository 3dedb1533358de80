#include "device/services/dialup/NetworkProfile.h"

#include "platform/tracesink/TraceSink.h"

namespace dialup {

namespace {

constexpr const WCHAR* kSection = u"STR_NETWORK_CFG_DEFAULT";

template <size_t N>
void ReadText(const WCHAR* key, WCHAR (&field)[N]) {
  TraceSinkReadNetConfigString(kSection, key, u"", field, N);
}

int32_t ReadNumber(const WCHAR* key) { return TraceSinkReadNetConfigInt(kSection, key, 0); }

}  // namespace

void ReadNetworkProfile(_TYPE_CFG_NETWORK& p, bool withPdpAddressAndRate) {
  ReadText(u"APN", p.APN);
  ReadText(u"AuthType", p.AuthType);
  p.AskUserAndPwd = ReadNumber(u"AskUserAndPwd");
  p.AutoGetAPN = ReadNumber(u"AutoGetAPN");
  p.AutoGetDNS = ReadNumber(u"AutoGetDNS");
  p.AutoGetPDP = ReadNumber(u"AutoGetPDP");
  p.SaveUserAndPwd = ReadNumber(u"SaveUserAndPwd");
  ReadText(u"CfgName", p.CfgName);
  ReadText(u"Number", p.Number);
  ReadText(u"UserName", p.UserName);
  ReadText(u"PassWord", p.PassWord);
  ReadText(u"PDPType", p.PDPType);
  if (withPdpAddressAndRate) ReadText(u"AssignedIP", p.AssignedIP);
  ReadText(u"MainDNS", p.MainDNS);
  ReadText(u"StandbyDNS", p.StandbyDNS);
  if (withPdpAddressAndRate) p.NetSetValue = ReadNumber(u"NetSetValue");
}

}  // namespace dialup
