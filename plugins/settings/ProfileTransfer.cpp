// The profile window's transfer between its pages and the profile file:
// load, save, the quality-of-service code, the defaults, and the APN match.
#include <utility>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/settings/ProfileApnTable.h"
#include "plugins/settings/ProfilePages.h"
#include "plugins/settings/ProfilePaneDlg.h"
#include "plugins/settings/ProfileRules.h"
#include "ui/toolkit/HostMessages.h"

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

unsigned CProfilePaneDlg::MatchApn() {
  if (CCommonConfig(u"App.Config.ini").ReadInteger(u"UI_NETSET_SECTION", u"UI_AUTOMATCH_APN", 0) == 0) return 0;
  // One question to the phone at a time: the one under way answers.
  if (m_matchNumber) return m_matchNumber;
  if (!m_pMatchNetwork) return 0;
  // The modem answers in up to seconds (ten for each of its commands): the
  // window and its host take input meanwhile, and the host may stop it.
  auto answer = std::make_shared<MatchAnswer>();
  if (!m_phoneJob.Start([network = m_pMatchNetwork, answer](toolkit::JobContext& job) {
        return network->OperatorCode(answer->operatorCode, job.StopFlag(), answer->linkEnded);
      }))
    return 0;
  m_matchAnswer = std::move(answer);
  m_matchNumber = ++m_lastMatch == 0 ? ++m_lastMatch : m_lastMatch;
  return m_matchNumber;
}

void CProfilePaneDlg::StopMatch() {
  if (!m_matchNumber) return;
  m_phoneJob.Cancel();
  if (m_pMatchNetwork) m_pMatchNetwork->StopWaiting();
}

void CProfilePaneDlg::MatchEnded(const toolkit::JobResult& result) {
  const unsigned number = std::exchange(m_matchNumber, 0);
  const std::shared_ptr<MatchAnswer> answer = std::move(m_matchAnswer);
  WPARAM how = hostmsg::kMatchFailed;
  if (result.end == toolkit::JobResult::End::Cancelled) {
    how = hostmsg::kMatchStopped;
  } else if (result.Done() && answer) {
    FillFromTable(answer->operatorCode);
    how = hostmsg::kMatchAnswered;
  } else if (answer && answer->linkEnded) {
    how = hostmsg::kMatchLinkEnded;
  }
  if (m_hHostWnd && number) ::PostMessageW(m_hHostWnd, kMsgMatchEnded, how, static_cast<LPARAM>(number));
}

void CProfilePaneDlg::FillFromTable(const std::u16string& operatorCode) {
  const int code = LeadingDecimal(operatorCode);
  _TYPE_CFG_NETWORK record{};
  std::fill(std::begin(m_szApnList), std::end(m_szApnList), u'\0');
  std::fill(std::begin(m_szNameList), std::end(m_szNameList), u'\0');
  bool matched = false;
  FindApnProfile(velmar::ProgramFolder() + "/" + velmar::Utf16ToUtf8(kApnTableFile), code, &record, m_szApnList,
                 m_szNameList, &matched);
  // No entry for this operator (or no table): the profile in use keeps what
  // it holds rather than being emptied.
  if (!matched || !m_pProfileFile) return;
  bool written = false;
  const MatchResult shown = profile::WriteMatch(*m_pProfileFile, record, m_szApnList, m_szNameList, written);
  if (!written) return;
  if (CUISetModemView* modem = ModemPage()) {
    for (const std::u16string& apn : shown.apns) modem->m_cbApn.AddString(apn.c_str());
    for (const std::u16string& name : shown.names) modem->m_cbProfile.AddString(name.c_str());
  }
  // A showing loaded the pages before the answer came: they show what was
  // matched, unless the user has typed into them meanwhile.
  const CString section = m_noApnSection.IsEmpty() ? CurrentSection() : m_noApnSection;
  CUISetConnView* conn = ConnPage();
  if (!IsWindowVisible() || section != kDefaultSection || !conn) return;
  for (const CEdit* edit : {&conn->m_edApn, &conn->m_edUser, &conn->m_edPassword, &conn->m_edNumber})
    if (edit->GetModify()) return;
  LoadProfile(m_pProfileFile.get(), section);
}
