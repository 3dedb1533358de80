/*
 * Converts a dial-up profile between the keys of its section in the file and the plain values the
 * pages work with. Reading leaves addresses as text, which the caller passes through
 * ParseStoredAddress; storing takes them as numbers, which WriteProfileValues turns back into
 * dotted text. A user's store enters at StoreUserProfile, which runs WriteProfileValues for the
 * section and, where needed, again for the profile in use. The functions keep nothing between
 * calls, so the profile file is the only state they share.
 */
#include "plugins/settings/ProfileRules.h"

#include <climits>

#include "device/types/DialProfile.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/core/winsock.h"
#include "platform/desktop/desktop.h"

namespace profile {

CString ProfileSection(bool haveDoubleCard, bool sim1Checked, bool sim2Checked) {
  if (!haveDoubleCard) return kDefaultSection;
  if (sim1Checked) return kSim1Section;
  if (sim2Checked) return kSim2Section;
  return CString();
}

int QosCodeOf(const CString& uplink, const CString& downlink) {
  // The code is the pair's index in the table, so reordering the entries would change the meaning
  // of values already stored: "128" and "2048" give 6, while "128" and "64" match no entry and
  // give -1.
  for (size_t code = 0; code < kQosCodes.size(); ++code)
    if (uplink == kQosCodes[code].uplink && downlink == kQosCodes[code].downlink) return static_cast<int>(code);
  return -1;
}

const QosRates* RatesOfQosCode(int code) {
  return code >= 0 && code < static_cast<int>(kQosCodes.size()) ? &kQosCodes[static_cast<size_t>(code)] : nullptr;
}

DWORD ParseStoredAddress(const CString& text) {
  char narrow[128] = {};
  velmar::Utf16ToUtf8Bounded(text.str(), narrow, sizeof narrow);
  return velmar::winsock::NetworkToHostLong(velmar::winsock::inet_addr(narrow));
}

CString FormatAddress(DWORD address) {
  CString text;
  text.Format(u"%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
  return text;
}

ProfileValues ReadProfileValues(const CCommonConfig& file, const CString& section) {
  ProfileValues v;
  v.apn = file.ReadString(section, u"APN", u"");
  v.userName = file.ReadString(section, u"UserName", u"");
  v.password = file.ReadString(section, u"PassWord", u"");
  v.number = file.ReadString(section, u"Number", u"");
  // What the user never chose shows as the network offers it, as the
  // dial-up service reads it: packet type IP, the network's rates, address
  // and name servers.
  v.networkQos = file.ReadInteger(section, u"AutoGetQos", 1) == 1;
  v.qosCode = RateChoiceOfText(file.ReadString(section, u"NetSetValue", u"").str()).value_or(kQosNetworkDefault);
  const CString pdpType = file.ReadString(section, u"PDPType", u"");
  v.pdpIp = pdpType.IsEmpty() || pdpType == u"IP";
  v.authPap = file.ReadString(section, u"AuthType", u"") == u"PAP";
  v.networkAddress = file.ReadInteger(section, u"AutoGetPDP", 1) == 1;
  v.assignedIp = file.ReadString(section, u"AssignedIP", u"");
  v.mainDns = file.ReadString(section, u"MainDNS", u"");
  v.standbyDns = file.ReadString(section, u"StandbyDNS", u"");
  // Needs both server texts read above: even a stored 0 counts as the network's choice when
  // neither text names a server.
  v.networkDns = file.ReadInteger(section, u"AutoGetDNS", 1) == 1 ||
                 (NamesNoServer(v.mainDns.str()) && NamesNoServer(v.standbyDns.str()));
  return v;
}

bool KeepProfileFileOwnerOnly() {
  const CString path = toolkit::JoinProgramFolder(CString(u"\\") + kProfileFile);
  return velmar::desktop::MakeOwnerOnly(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str())));
}

bool FixedDnsWithoutServer(const StoredValues& v) { return !v.networkDns && v.mainDns == 0 && v.standbyDns == 0; }

bool WriteProfileValues(const CCommonConfig& file, const CString& section, const StoredValues& v) {
  if (FixedDnsWithoutServer(v) || !KeepProfileFileOwnerOnly()) return false;
  auto text = [&](LPCWSTR key, const CString& value) { return file.WriteString(section, key, value); };
  auto number = [&](LPCWSTR key, int value) { return file.WriteInteger(section, key, value); };
  if (!text(u"UserName", v.userName) || !text(u"PassWord", v.password) || !text(u"Number", v.number) ||
      !text(u"APN", v.apn) || !text(u"PDPType", v.pdpIp ? u"IP" : u"PPP") ||
      !text(u"AuthType", v.authPap ? u"PAP" : u"CHAP") || !number(u"AutoGetQos", v.networkQos ? 1 : 0) ||
      !number(u"NetSetValue", v.qosCode))
    return false;
  // The order guards against a write failing midway: the switch to the network's address sets the
  // flag before blanking the text, the switch to a fixed one stores the address before clearing
  // the flag. The flag therefore never turns to fixed ahead of its address. The name servers below
  // follow the same order.
  if (v.networkAddress) {
    if (!number(u"AutoGetPDP", 1) || !text(u"AssignedIP", u"")) return false;
  } else if (!text(u"AssignedIP", FormatAddress(v.address)) || !number(u"AutoGetPDP", 0)) {
    return false;
  }
  if (v.networkDns) {
    if (!number(u"AutoGetDNS", 1) || !text(u"MainDNS", u"") || !text(u"StandbyDNS", u"")) return false;
  } else if (!text(u"MainDNS", FormatAddress(v.mainDns)) || !text(u"StandbyDNS", FormatAddress(v.standbyDns)) ||
             !number(u"AutoGetDNS", 0)) {
    return false;
  }
  // Comes last, so a store that failed earlier does not newly mark the section as the user's.
  return number(kUserEditedKey, 1);
}

bool StoreUserProfile(const CCommonConfig& file, const CString& section, const StoredValues& values) {
  if (!WriteProfileValues(file, section, values)) return false;
  const int sim = section == kSim1Section ? 1 : section == kSim2Section ? 2 : 0;
  // A failure of the second write returns false although the SIM's own section has already been
  // stored.
  if (sim == 0 || file.ReadInteger(kDefaultSection, kProfileOfSimKey, 0) != sim) return true;
  return WriteProfileValues(file, kDefaultSection, values);
}

int SimToShow(int remembered, int inUse) {
  if (remembered == 1 || remembered == 2) return remembered;
  if (inUse == 1 || inUse == 2) return inUse;
  return 1;
}

CString CutToEditLimit(const CString& text) {
  if (text.GetLength() <= kEditLimit) return text;
  return CString(text.str().substr(0, velmar::Utf16CutPoint(text.str(), kEditLimit)));
}

int LeadingDecimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Holding the value at 2147483648 keeps long digit strings from overflowing, and is one past
    // INT_MAX so that its negation is exactly INT_MIN: "-2147483649" gives -2147483648,
    // "2147483649" gives 2147483647.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace profile
