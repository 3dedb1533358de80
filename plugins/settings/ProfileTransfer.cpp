// The profile window's transfer between its pages and the profile file:
// load, save, the quality-of-service code, the defaults, and the APN match.
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/settings/ProfileApnTable.h"
#include "plugins/settings/ProfilePages.h"
#include "plugins/settings/ProfilePaneDlg.h"
#include "plugins/settings/ProfileRules.h"
#include "ui/toolkit/OffThread.h"

using namespace profile;

namespace {

void Pair(CButton& on, CButton& off) {
  on.SetCheck(BST_CHECKED);
  off.SetCheck(BST_UNCHECKED);
}

bool Checked(const CButton& b) { return b.GetCheck() == BST_CHECKED; }

// A stored address into its control: an empty text shows "0.0.0.0", any
// other is put in as the sockets' parser reads it.
void ShowAddress(CIPAddressCtrl& control, const CString& text) {
  if (text.IsEmpty()) control.SetWindowText(u"0.0.0.0");
  else control.SetAddress(ParseStoredAddress(text));
}

DWORD AddressOf(const CIPAddressCtrl& control) {
  DWORD address = 0;
  control.GetAddress(address);
  return address;
}

CString TextOf(const CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  return CutToEditLimit(text);
}

CString ChosenText(const CComboBox& list) {
  CString text;
  const int chosen = list.GetCurSel();
  if (chosen >= 0) list.GetLBText(chosen, text);
  return text;
}

void Choose(CComboBox& list, const char16_t* text) {
  const int index = list.FindStringExact(-1, text);
  if (index >= 0) list.SetCurSel(index);
}

}  // namespace

void CProfilePaneDlg::LoadProfile(CCommonConfig* file, const CString& section) {
  CUISetConnView* conn = ConnPage();
  CUISetProtacalView* protocol = ProtocolPage();
  CUISetTCPIPView* tcpIp = TcpIpPage();
  if (!file || section.IsEmpty() || !conn || !protocol || !tcpIp) return;
  const ProfileValues v = ReadProfileValues(*file, section);
  conn->m_edApn.SetWindowText(v.apn);
  conn->m_edUser.SetWindowText(v.userName);
  conn->m_edPassword.SetWindowText(v.password);
  conn->m_edNumber.SetWindowText(v.number);
  if (v.networkQos) {
    protocol->SetNetworkQos(true);
  } else {
    protocol->SetNetworkQos(false);
    SetQosCode(v.qosCode);
  }
  if (v.pdpIp) Pair(protocol->m_rbIp, protocol->m_rbPpp);
  else Pair(protocol->m_rbPpp, protocol->m_rbIp);
  if (v.authPap) Pair(protocol->m_rbPap, protocol->m_rbChap);
  else Pair(protocol->m_rbChap, protocol->m_rbPap);
  tcpIp->SetNetworkAddress(v.networkAddress);
  if (v.networkAddress) tcpIp->m_ipAddress.ClearAddress();
  else ShowAddress(tcpIp->m_ipAddress, v.assignedIp);
  tcpIp->SetNetworkDns(v.networkDns);
  if (v.networkDns) {
    tcpIp->m_ipMainDns.ClearAddress();
    tcpIp->m_ipStandbyDns.ClearAddress();
  } else {
    ShowAddress(tcpIp->m_ipMainDns, v.mainDns);
    ShowAddress(tcpIp->m_ipStandbyDns, v.standbyDns);
  }
}

int CProfilePaneDlg::SaveProfile(CCommonConfig* file, const CString& section) {
  CUISetConnView* conn = ConnPage();
  CUISetProtacalView* protocol = ProtocolPage();
  CUISetTCPIPView* tcpIp = TcpIpPage();
  if (!file || section.IsEmpty() || !conn || !protocol || !tcpIp) return 0;
  // The rates first: a pair without a code leaves the whole profile as it
  // was, never half of it written.
  const int code = GetQosCode();
  if (code < 0) return 0;
  StoredValues v;
  v.userName = TextOf(conn->m_edUser);
  v.password = TextOf(conn->m_edPassword);
  v.number = TextOf(conn->m_edNumber);
  v.apn = TextOf(conn->m_edApn);
  v.pdpIp = Checked(protocol->m_rbIp);
  v.authPap = Checked(protocol->m_rbPap);
  v.networkQos = Checked(protocol->m_rbNetworkQos);
  v.qosCode = code;
  v.networkAddress = Checked(tcpIp->m_rbNetworkAddress);
  v.address = AddressOf(tcpIp->m_ipAddress);
  v.networkDns = Checked(tcpIp->m_rbNetworkDns);
  v.mainDns = AddressOf(tcpIp->m_ipMainDns);
  v.standbyDns = AddressOf(tcpIp->m_ipStandbyDns);
  if (FixedDnsWithoutServer(v)) {
    // The dial would run without a name server: refused as an empty APN
    // is, nothing written, the window kept for the address.
    Notices().Notice(GetString(u"DATAREC_SET_DNS_NEEDED_STR"), CString(), 1);
    return 0;
  }
  if (!StoreUserProfile(*file, section, v)) {
    Notices().Notice(GetString(u"DATAREC_SET_NOT_STORED_STR"), CString(), 1);
    return 0;
  }
  return 1;
}

int CProfilePaneDlg::GetQosCode() {
  CUISetProtacalView* protocol = ProtocolPage();
  if (!protocol) return -1;
  if (Checked(protocol->m_rbNetworkQos)) return kQosNetworkDefault;
  const int code = QosCodeOf(ChosenText(protocol->m_cbUplink), ChosenText(protocol->m_cbDownlink));
  if (code < 0) Notices().Notice(GetString(u"DATAREC_STC_SETINGERROR"), CString(), 2);
  return code;
}

void CProfilePaneDlg::SetQosCode(int code) {
  CUISetProtacalView* protocol = ProtocolPage();
  if (!protocol) return;
  if (code == kQosNetworkDefault) {
    protocol->SetNetworkQos(true);
    return;
  }
  protocol->SetNetworkQos(false);
  if (const QosRates* rates = RatesOfQosCode(code)) {
    Choose(protocol->m_cbUplink, rates->uplink);
    Choose(protocol->m_cbDownlink, rates->downlink);
  }
}

void CProfilePaneDlg::RestoreDefaults() {
  CUISetConnView* conn = ConnPage();
  CUISetProtacalView* protocol = ProtocolPage();
  CUISetTCPIPView* tcpIp = TcpIpPage();
  if (!conn || !protocol || !tcpIp) return;
  conn->m_edApn.SetWindowText(u"cmnet");
  conn->m_edUser.SetWindowText(u"");
  conn->m_edPassword.SetWindowText(u"");
  conn->m_edNumber.SetWindowText(u"*99#");
  protocol->SetNetworkQos(false);
  protocol->m_cbUplink.SetCurSel(1);
  protocol->m_cbDownlink.SetCurSel(2);
  Pair(protocol->m_rbIp, protocol->m_rbPpp);
  Pair(protocol->m_rbPap, protocol->m_rbChap);
  tcpIp->SetNetworkAddress(true);
  tcpIp->SetNetworkDns(true);
}

int CProfilePaneDlg::MatchApn() {
  if (CCommonConfig(u"App.Config.ini").ReadInteger(u"UI_NETSET_SECTION", u"UI_AUTOMATCH_APN", 0) == 0) return 1;
  if (!m_pNetwork) return 0;
  // The phone's modem answers in up to seconds: asked on a job, the window
  // keeps painting meanwhile and its input waits until the answer is in.
  std::u16string operatorCode;
  profile::NetworkObject& network = *m_pNetwork;
  if (toolkit::RunJobToEnd(m_phoneJob, [&network, &operatorCode](toolkit::JobContext&) {
        return network.OperatorCode(operatorCode);
      }) != MEC_ERROR_SUCCESS)
    return 0;
  const int code = LeadingDecimal(operatorCode);
  _TYPE_CFG_NETWORK record{};
  std::fill(std::begin(m_szApnList), std::end(m_szApnList), u'\0');
  std::fill(std::begin(m_szNameList), std::end(m_szNameList), u'\0');
  bool matched = false;
  FindApnProfile(velmar::ProgramFolder() + "/" + velmar::Utf16ToUtf8(kApnTableFile), code, &record, m_szApnList,
                 m_szNameList, &matched);
  // No entry for this operator (or no table): the profile in use keeps what
  // it holds rather than being emptied.
  if (!matched || !m_pProfileFile) return 1;
  bool written = false;
  const MatchResult shown = WriteMatch(*m_pProfileFile, record, m_szApnList, m_szNameList, written);
  if (CUISetModemView* modem = ModemPage(); modem && written) {
    for (const std::u16string& apn : shown.apns) modem->m_cbApn.AddString(apn.c_str());
    for (const std::u16string& name : shown.names) modem->m_cbProfile.AddString(name.c_str());
  }
  return 1;
}
