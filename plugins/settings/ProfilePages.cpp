/*
 * Makes up the five pages that the profile window shows in its placeholder: for each a table of
 * skin and text keys, a dialog template built in code, and the code that keeps its controls in
 * step. A page's constructor hands template id and table to CProfilePage and registers the
 * template, which has to happen before the window is created from it. ShowPage then creates the
 * window and calls OnInitialUpdate, which attaches the control members and applies skin and texts.
 * Nothing here reads or writes the profile file.
 */
#include "plugins/settings/ProfilePages.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/window/dialog_template.h"
#include "plugins/settings/ProfileIds.h"
#include "plugins/settings/ProfileRules.h"

using namespace profile;
using toolkit::SkinnedControl;

namespace {

// The profile window uses the same section for its own controls, so the skin keys of the window
// and of its pages lie side by side there.
constexpr LPCWSTR kSection = u"UI_NETWORK_SECTION";

// One table serves both the skin and the text pass. The last column is nullptr where no language
// text belongs, as in the edits, whose content is the user's.
const SkinnedControl kConnControls[] = {
    {kIdApnLabel, u"CColorStatic", u"UI_SET_CONN_ST_APNCFG", u"DATAREC_SET_APN_STR"},
    {kIdApnEdit, u"CEdit", u"UI_SET_CONN_EDIT_APNCFG", nullptr},
    {kIdUserLabel, u"CColorStatic", u"UI_SET_CONN_ST_USERNAME", u"DATAREC_SET_USER_STR"},
    {kIdUserEdit, u"CEdit", u"UI_SET_CONN_EDIT_USERNAME", nullptr},
    {kIdPasswordLabel, u"CColorStatic", u"UI_SET_CONN_ST_PWD", u"DATAREC_SET_PWD_STR"},
    {kIdPasswordEdit, u"CEdit", u"UI_SET_CONN_EDIT_PWD", nullptr},
    {kIdNumberLabel, u"CColorStatic", u"UI_SET_CONN_ST_NUM", u"DATAREC_SET_NUM_STR"},
    {kIdNumberEdit, u"CEdit", u"UI_SET_CONN_EDIT_NUM", nullptr},
};

// The profile list and the profile edit name the same skin key, and so do the APN list and the APN
// edit: each pair shares one place, as it does in the template.
const SkinnedControl kModemControls[] = {
    {kIdProfileLabel, u"CColorStatic", u"UI_SET_CONN_ST_PROFILE", u"DATAREC_SET_Profile_STR"},
    {kIdProfileList, u"CEdit", u"UI_SET_CONN_EDIT_PROFILE", nullptr},
    {kIdAuthLabel, u"CColorStatic", u"UI_SET_CONN_ST_NAME", u"DATAREC_SET_AUTH_STR"},
    {kIdAuthList, u"CComboBox", u"UI_SET_CONN_EDIT_NAME", nullptr},
    {kIdModemApnLabel, u"CColorStatic", u"UI_SET_CONN_ST_APN", u"DATAREC_SET_APN_STR"},
    {kIdModemApnList, u"CEdit", u"UI_SET_CONN_EDIT_APN", nullptr},
    {kIdModemProfileEdit, u"CEdit", u"UI_SET_CONN_EDIT_PROFILE", nullptr},
    {kIdModemApnEdit, u"CEdit", u"UI_SET_CONN_EDIT_APN", nullptr},
};

// The rate radios other than the adaptive ones keep their template texts
// (rates, the same in every language).
const SkinnedControl kRateControls[] = {
    {kIdUplinkLabel, u"CColorStatic", u"UI_SET_STC_UPRATE", u"DATAREC_STC_UPRATE_STR"},
    {kIdDownlinkLabel, u"CColorStatic", u"UI_SET_STC_DLRATE", u"DATAREC_STC_DLRATE_STR"},
    {kIdUplinkAdaptive, u"CTransparentBT", u"UI_SET_CHK_RADIO8", u"DATAREC_STC_CHKBTN_STR"},
    {kIdUplink64, u"CTransparentBT", u"UI_SET_CHK_RADIO1", nullptr},
    {kIdUplink128, u"CTransparentBT", u"UI_SET_CHK_RADIO3", nullptr},
    {kIdUplink384, u"CTransparentBT", u"UI_SET_CHK_RADIO5", nullptr},
    {kIdDownlinkAdaptive, u"CTransparentBT", u"UI_SET_CHK_RADIO9", u"DATAREC_STC_CHKBTN_STR"},
    {kIdDownlink64, u"CTransparentBT", u"UI_SET_CHK_RADIO2", nullptr},
    {kIdDownlink128, u"CTransparentBT", u"UI_SET_CHK_RADIO4", nullptr},
    {kIdDownlink384, u"CTransparentBT", u"UI_SET_CHK_RADIO6", nullptr},
    {kIdDownlink2048, u"CTransparentBT", u"UI_SET_CHK_RADIO7", nullptr},
};

const SkinnedControl kTcpIpControls[] = {
    {kIdNetworkAddress, u"CTransparentBT", u"UI_SET_DEFIP_STR", u"DATAREC_RAD_DEFIP_STR"},
    {kIdFixedAddress, u"CTransparentBT", u"UI_SET_CUSIP_STR", u"DATAREC_RAD_CUSIP_STR"},
    {kIdAddress, u"CIPAddressCtrl", u"UI_SET_ADDRIP_STR", nullptr},
    {kIdNetworkDns, u"CTransparentBT", u"UI_SET_DEFDNS_STR", u"DATAREC_RAD_DEFDNS_STR"},
    {kIdFixedDns, u"CTransparentBT", u"UI_SET_CUSDNS_STR", u"DATAREC_RAD_CUSDNS_STR"},
    {kIdMainDnsLabel, u"CColorStatic", u"UI_SET_PREDNS_STR", u"DATAREC_STC_PREDNS_STR"},
    {kIdMainDns, u"CIPAddressCtrl", u"UI_SET_ADDRPREDNS_STR", nullptr},
    {kIdStandbyDnsLabel, u"CColorStatic", u"UI_SET_SPADNS_STR", u"DATAREC_STC_SPADNS_STR"},
    {kIdStandbyDns, u"CIPAddressCtrl", u"UI_SET_ADDSPAEDNS_STR", nullptr},
};

const SkinnedControl kProtocolControls[] = {
    {kIdQosLabel, u"CColorStatic", u"UI_SET_QOS_STR", u"DATAREC_STC_QOS_STR"},
    {kIdNetworkQos, u"CTransparentBT", u"UI_SET_DEFQOS_RAD", u"DATAREC_RAD_DEFAULTQOS_STR"},
    {kIdCustomQos, u"CTransparentBT", u"UI_SET_CUSQOS_RAD", u"DATAREC_RAD_CUSQOS_STR"},
    {kIdUplinkListLabel, u"CColorStatic", u"UI_SET_UPLOAD_STR", u"DATAREC_STC_UPLOAD_STR"},
    {kIdUplinkList, u"CComboBox", u"UI_SET_UPEDIT_STR", nullptr},
    {kIdDownlinkListLabel, u"CColorStatic", u"UI_SET_DOWNLOAD_STR", u"DATAREC_STC_DOWNLOAD_STR"},
    {kIdDownlinkList, u"CComboBox", u"UI_SET_DOWNEDIT_STR", nullptr},
    {kIdPacketLabel, u"CColorStatic", u"UI_SET_PACKPRO_STR", u"DATAREC_STC_PACKPRO_STR"},
    {kIdPdpIp, u"CTransparentBT", u"UI_SET_RAD_IP_STR", u"DATAREC_STC_IP_STR"},
    {kIdPdpPpp, u"CTransparentBT", u"UI_SET_RAD_PPP_STR", u"DATAREC_STC_PPP_STR"},
    {kIdAuthProtocolLabel, u"CColorStatic", u"UI_SET_AUTHPRO_STR", u"DATAREC_STC_AUTHPRO_STR"},
    {kIdPap, u"CTransparentBT", u"UI_SET_RAD_PAP_STR", u"DATAREC_STC_PAP_STR"},
    {kIdChap, u"CTransparentBT", u"UI_SET_RAD_CHAP_STR", u"DATAREC_STC_CHAP_STR"},
};

// Templates: the skin places every control again; these places serve a
// skin that leaves one out. Every page fills the window's page area
// (432 x 300).
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// ES_AUTOHSCROLL lets the text run on past the visible width; without it an edit takes no more
// than fits in its field.
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The drop-down lists' places are their closed fields: the list opens
// below as a window of its own.
constexpr DWORD kList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// An auto radio unchecks the other radios of its own group only, so how WS_GROUP is spread over
// the items decides which choices exclude each other.
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;

// Collects the items of one page and hands them over in Register, which therefore comes after the
// last Add. The order of the Add calls is the tab order and also settles where a radio group ends.
struct PageTemplate {
  velmar::DialogTemplate t;
  explicit PageTemplate(UINT id) {
    t.id = id;
    // The size of the window's placeholder, {152, 52, 584, 352}: 584 - 152 = 432 and 352 - 52 =
    // 300. ShowPage creates the pages in that control's rectangle, so the two sizes belong
    // together.
    t.rect = {0, 0, 432, 300};
    // Without WS_VISIBLE: a form view's template is an invisible child, and ShowPage asks for
    // visibility when it creates the page.
    t.style = WS_CHILD;
  }
  // Callers give a corner and a size, the template keeps edges: 150, 24, 250, 24 becomes {150, 24,
  // 400, 48}.
  void Add(const char16_t* cls, int id, int x, int y, int w, int h, DWORD style, const char16_t* text = u"") {
    t.items.push_back({cls, text, id, {x, y, x + w, y + h}, style});
  }
  void Label(int id, int x, int y, int w = 120) { Add(u"Static", id, x, y, w, 20, kChild); }
  // The first radio of a pair or group starts a group of its own.
  void Radio(int id, int x, int y, int w, bool first, const char16_t* text = u"") {
    // A group runs on until the next item with WS_GROUP, so a radio added with `first` false joins
    // the group opened above it.
    Add(u"Button", id, x, y, w, 20, kRadio | (first ? WS_GROUP : 0), text);
  }
  void Register() { velmar::RegisterDialogTemplate(t); }
};

// Runs for every page object made, but the once_flag lets only the first call in the process build
// and register the template. The other Register functions work the same way.
void RegisterConnTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    PageTemplate p(kTemplateConnPage);
    // Each row holds the label's id, the edit's id and the top of the edit.
    const int rows[][3] = {{kIdApnLabel, kIdApnEdit, 24},
                           {kIdUserLabel, kIdUserEdit, 64},
                           {kIdPasswordLabel, kIdPasswordEdit, 104},
                           {kIdNumberLabel, kIdNumberEdit, 144}};
    for (const auto& row : rows) {
      // The label is 20 high and the edit 24, so 2 more at the top centres them on each other: in
      // the first row the label covers 26 to 46 and the edit 24 to 48.
      p.Label(row[0], 24, row[2] + 2);
      p.Add(u"Edit", row[1], 150, row[2], 250, 24, kEdit | (row[1] == kIdPasswordEdit ? ES_PASSWORD : 0));
    }
    p.Register();
  });
}

void RegisterModemTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    PageTemplate p(kTemplateModemPage);
    p.Label(kIdProfileLabel, 24, 26);
    p.Add(u"ComboBox", kIdProfileList, 150, 24, 250, 24, kList);
    p.Label(kIdAuthLabel, 24, 66);
    p.Add(u"ComboBox", kIdAuthList, 150, 64, 250, 24, kList);
    p.Label(kIdModemApnLabel, 24, 106);
    p.Add(u"ComboBox", kIdModemApnList, 150, 104, 250, 24, kList);
    // The two edits lie exactly over the profile and APN lists and start hidden, lacking
    // WS_VISIBLE. Code that shows one has to hide the list in the same place.
    p.Add(u"Edit", kIdModemProfileEdit, 150, 24, 250, 24, WS_CHILD | ES_AUTOHSCROLL);
    p.Add(u"Edit", kIdModemApnEdit, 150, 104, 250, 24, WS_CHILD | ES_AUTOHSCROLL);
    p.Register();
  });
}

void RegisterRateTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    PageTemplate p(kTemplateRatePage);
    p.Label(kIdUplinkLabel, 24, 16, 180);
    p.Label(kIdDownlinkLabel, 224, 16, 180);
    p.Radio(kIdUplinkAdaptive, 40, 46, 160, true);
    p.Radio(kIdUplink64, 40, 72, 160, false, u"64kbps");
    p.Radio(kIdUplink128, 40, 98, 160, false, u"128kbps");
    p.Radio(kIdUplink384, 40, 124, 160, false, u"384kbps");
    // WS_GROUP here ends the uplink group. Without it all nine radios would be one group, and
    // choosing a downlink rate would clear the uplink choice. With two proper groups this page
    // needs no click handlers.
    p.Radio(kIdDownlinkAdaptive, 240, 46, 160, true);
    p.Radio(kIdDownlink64, 240, 72, 160, false, u"64kbps");
    p.Radio(kIdDownlink128, 240, 98, 160, false, u"128kbps");
    p.Radio(kIdDownlink384, 240, 124, 160, false, u"384kbps");
    p.Radio(kIdDownlink2048, 240, 150, 160, false, u"2048kbps");
    p.Register();
  });
}

void RegisterTcpIpTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    PageTemplate p(kTemplateTcpIpPage);
    // Every radio of this page opens a group of its own, so Windows never unchecks its partner.
    // The click handlers do that through SetNetworkAddress and SetNetworkDns.
    p.Radio(kIdNetworkAddress, 24, 16, 380, true);
    // Narrower than the other radios because the address field shares its row: it ends at 24 + 150
    // = 174, and the field starts at 190.
    p.Radio(kIdFixedAddress, 24, 44, 150, true);
    p.Add(WC_IPADDRESSW, kIdAddress, 190, 42, 180, 24, kChild | WS_TABSTOP | WS_BORDER);
    p.Radio(kIdNetworkDns, 24, 96, 380, true);
    p.Radio(kIdFixedDns, 24, 124, 380, true);
    p.Label(kIdMainDnsLabel, 48, 156, 136);
    p.Add(WC_IPADDRESSW, kIdMainDns, 190, 154, 180, 24, kChild | WS_TABSTOP | WS_BORDER);
    p.Label(kIdStandbyDnsLabel, 48, 190, 136);
    p.Add(WC_IPADDRESSW, kIdStandbyDns, 190, 188, 180, 24, kChild | WS_TABSTOP | WS_BORDER);
    p.Register();
  });
}

void RegisterProtocolTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    PageTemplate p(kTemplateProtocolPage);
    p.Label(kIdQosLabel, 24, 12, 380);
    // As on the TCP/IP page, each radio is a group by itself, and the three pairs are kept
    // exclusive by CheckPair, called from the page's handlers. A radio added here needs a handler
    // too.
    p.Radio(kIdNetworkQos, 40, 38, 360, true);
    p.Radio(kIdCustomQos, 40, 64, 360, true);
    p.Label(kIdUplinkListLabel, 64, 96, 120);
    p.Add(u"ComboBox", kIdUplinkList, 190, 94, 120, 24, kList);
    p.Label(kIdDownlinkListLabel, 64, 128, 120);
    p.Add(u"ComboBox", kIdDownlinkList, 190, 126, 120, 24, kList);
    p.Label(kIdPacketLabel, 24, 166, 380);
    p.Radio(kIdPdpIp, 40, 192, 120, true);
    p.Radio(kIdPdpPpp, 190, 192, 120, true);
    p.Label(kIdAuthProtocolLabel, 24, 226, 380);
    p.Radio(kIdPap, 40, 252, 120, true);
    p.Radio(kIdChap, 190, 252, 120, true);
    p.Register();
  });
}

void Enable(CWnd& control, bool enable) { control.EnableWindow(enable ? TRUE : FALSE); }

}  // namespace

// ---------------------------------------------------------------------------
// The page base

IMPLEMENT_DYNAMIC(CProfilePage, CFormView)

BEGIN_MESSAGE_MAP(CProfilePage, CFormView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CProfilePage::CProfilePage(UINT templateId, std::span<const SkinnedControl> controls)
    : CFormView(templateId), m_controls(controls) {}

// The base goes first: its data exchange runs DoDataExchange, which ties the control members to
// their windows, so the skin and the texts meet attached controls.
void CProfilePage::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  ApplySkin();
  ApplyTexts();
}

void CProfilePage::ApplySkin() { toolkit::ApplyControlSkins(*this, *this, kSection, m_controls); }

// Kept apart from ApplySkin because the window repeats it alone: ApplyAllTexts calls it for every
// page that exists when the language changes and each time the window is brought up.
void CProfilePage::ApplyTexts() { toolkit::ApplyControlTexts(*this, *this, m_controls); }

BOOL CProfilePage::OnEraseBkgnd(CDC* dc) { return EraseWithParentBackground(this, dc); }

// SetCheck raises no BN_CLICKED, so the click handlers can call this without being entered again.
// It sets both radios outright, whatever their state was before.
void CProfilePage::CheckPair(CButton& on, CButton& off) {
  on.SetCheck(BST_CHECKED);
  off.SetCheck(BST_UNCHECKED);
}

// ---------------------------------------------------------------------------
// The connection page

IMPLEMENT_DYNCREATE(CUISetConnView, CProfilePage)

BEGIN_MESSAGE_MAP(CUISetConnView, CProfilePage)
ON_CONTROL_RANGE(EN_CHANGE, kIdUserEdit, kIdApnEdit, &CUISetConnView::OnEditChange)
END_MESSAGE_MAP()

CUISetConnView::CUISetConnView() : CProfilePage(kTemplateConnPage, kConnControls) { RegisterConnTemplate(); }

// DDX_Control attaches a member on the first exchange and leaves an attached one alone, so later
// UpdateData calls do no harm. Each id named here must exist in the page's template, or the
// exchange fails.
void CUISetConnView::DoDataExchange(CDataExchange* pDX) {
  CProfilePage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdApnLabel, m_lbApn);
  DDX_Control(pDX, kIdApnEdit, m_edApn);
  DDX_Control(pDX, kIdUserLabel, m_lbUser);
  DDX_Control(pDX, kIdUserEdit, m_edUser);
  DDX_Control(pDX, kIdPasswordLabel, m_lbPassword);
  DDX_Control(pDX, kIdPasswordEdit, m_edPassword);
  DDX_Control(pDX, kIdNumberLabel, m_lbNumber);
  DDX_Control(pDX, kIdNumberEdit, m_edNumber);
}

// Follows every change of the four edits: keeps the text, cut to the limit, in the matching
// member, and writes it back to the edit only when something was cut. The message map sends a
// whole range of ids here, so any other id in it leaves through the default case. An edit can also
// report a change before its member is attached, which the window test below catches.
void CUISetConnView::OnEditChange(UINT id) {
  CEdit* edit = nullptr;
  CString* text = nullptr;
  switch (id) {
    case kIdApnEdit: edit = &m_edApn, text = &m_strApn; break;
    case kIdUserEdit: edit = &m_edUser, text = &m_strUser; break;
    case kIdPasswordEdit: edit = &m_edPassword, text = &m_strPassword; break;
    case kIdNumberEdit: edit = &m_edNumber, text = &m_strNumber; break;
    default: return;
  }
  // Putting the cut text back changes the edit again.
  if (m_bLimiting || !edit->GetSafeHwnd()) return;
  // With 70 characters pasted into an empty edit, `now` holds 70 and *text the first 64.
  CString now;
  edit->GetWindowText(now);
  *text = CutToEditLimit(now);
  // The member is already up to date at this point, so the usual keystroke ends here and the caret
  // is not disturbed.
  if (*text == now) return;
  // SetWindowText resets the selection, so it is read first and then put back within the new
  // length: a caret at 70 goes to 64, one at 10 stays at 10.
  int start = 0, end = 0;
  edit->GetSel(start, end);
  // SetWindowText sends EN_CHANGE before it returns; the flag makes that nested call leave at
  // once, with the member and the selection untouched.
  m_bLimiting = true;
  edit->SetWindowText(*text);
  edit->SetSel(std::min(start, text->GetLength()), std::min(end, text->GetLength()));
  m_bLimiting = false;
}

// ---------------------------------------------------------------------------
// The modem page

IMPLEMENT_DYNCREATE(CUISetModemView, CProfilePage)

BEGIN_MESSAGE_MAP(CUISetModemView, CProfilePage)
ON_CBN_SELCHANGE(kIdProfileList, &CUISetModemView::OnProfileChosen)
ON_CBN_SELCHANGE(kIdModemApnList, &CUISetModemView::OnApnChosen)
END_MESSAGE_MAP()

CUISetModemView::CUISetModemView() : CProfilePage(kTemplateModemPage, kModemControls) { RegisterModemTemplate(); }

void CUISetModemView::DoDataExchange(CDataExchange* pDX) {
  CProfilePage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdProfileLabel, m_lbProfile);
  DDX_Control(pDX, kIdProfileList, m_cbProfile);
  DDX_Control(pDX, kIdAuthLabel, m_lbAuth);
  DDX_Control(pDX, kIdAuthList, m_cbAuth);
  DDX_Control(pDX, kIdModemApnLabel, m_lbApn);
  DDX_Control(pDX, kIdModemApnList, m_cbApn);
  DDX_Control(pDX, kIdModemProfileEdit, m_edProfile);
  DDX_Control(pDX, kIdModemApnEdit, m_edApn);
}

// The first three entries of the two lists belong together (a profile name
// and its APN); later ones do not.
void CUISetModemView::OnProfileChosen() {
  // GetCurSel gives -1 when nothing is chosen, which the lower bound drops. Entry 1 here selects
  // entry 1 of the APN list, while entry 3 leaves that list as it was. If the APN list is shorter
  // than the index, SetCurSel clears its selection.
  const int chosen = m_cbProfile.GetCurSel();
  if (chosen >= 0 && chosen <= 2) m_cbApn.SetCurSel(chosen);
}

// The same rule in the other direction. The two handlers do not set each other off, since
// SetCurSel sends no CBN_SELCHANGE; only the user's own choice does.
void CUISetModemView::OnApnChosen() {
  const int chosen = m_cbApn.GetCurSel();
  if (chosen >= 0 && chosen <= 2) m_cbProfile.SetCurSel(chosen);
}

// ---------------------------------------------------------------------------
// The rate page

IMPLEMENT_DYNCREATE(CUISetRateView, CProfilePage)

CUISetRateView::CUISetRateView() : CProfilePage(kTemplateRatePage, kRateControls) { RegisterRateTemplate(); }

// The order of the ids fixes the index of each radio: m_rbUplink[0] is the adaptive one and
// m_rbUplink[2] is 128 kbps.
void CUISetRateView::DoDataExchange(CDataExchange* pDX) {
  CProfilePage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdUplinkLabel, m_lbUplink);
  DDX_Control(pDX, kIdDownlinkLabel, m_lbDownlink);
  const int uplink[] = {kIdUplinkAdaptive, kIdUplink64, kIdUplink128, kIdUplink384};
  const int downlink[] = {kIdDownlinkAdaptive, kIdDownlink64, kIdDownlink128, kIdDownlink384, kIdDownlink2048};
  // The loops are bounded by the id lists, not by the member arrays, so a rate added above also
  // needs a larger array in the header (now 4 and 5), or the loop runs past its end.
  for (size_t i = 0; i < std::size(uplink); ++i) DDX_Control(pDX, uplink[i], m_rbUplink[i]);
  for (size_t i = 0; i < std::size(downlink); ++i) DDX_Control(pDX, downlink[i], m_rbDownlink[i]);
}

// ---------------------------------------------------------------------------
// The TCP/IP page

IMPLEMENT_DYNCREATE(CUISetTCPIPView, CProfilePage)

BEGIN_MESSAGE_MAP(CUISetTCPIPView, CProfilePage)
ON_BN_CLICKED(kIdNetworkAddress, &CUISetTCPIPView::OnNetworkAddress)
ON_BN_CLICKED(kIdFixedAddress, &CUISetTCPIPView::OnFixedAddress)
ON_BN_CLICKED(kIdNetworkDns, &CUISetTCPIPView::OnNetworkDns)
ON_BN_CLICKED(kIdFixedDns, &CUISetTCPIPView::OnFixedDns)
END_MESSAGE_MAP()

CUISetTCPIPView::CUISetTCPIPView() : CProfilePage(kTemplateTcpIpPage, kTcpIpControls) { RegisterTcpIpTemplate(); }

void CUISetTCPIPView::DoDataExchange(CDataExchange* pDX) {
  CProfilePage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdNetworkAddress, m_rbNetworkAddress);
  DDX_Control(pDX, kIdFixedAddress, m_rbFixedAddress);
  DDX_Control(pDX, kIdAddress, m_ipAddress);
  DDX_Control(pDX, kIdNetworkDns, m_rbNetworkDns);
  DDX_Control(pDX, kIdFixedDns, m_rbFixedDns);
  DDX_Control(pDX, kIdMainDnsLabel, m_lbMainDns);
  DDX_Control(pDX, kIdMainDns, m_ipMainDns);
  DDX_Control(pDX, kIdStandbyDnsLabel, m_lbStandbyDns);
  DDX_Control(pDX, kIdStandbyDns, m_ipStandbyDns);
}

// Sets the radios as well as the field, so it can be called from code as well as from a click. The
// address field is only disabled, not emptied: what was typed is there again when the fixed
// address is chosen once more.
void CUISetTCPIPView::SetNetworkAddress(bool network) {
  if (network) CheckPair(m_rbNetworkAddress, m_rbFixedAddress);
  else CheckPair(m_rbFixedAddress, m_rbNetworkAddress);
  Enable(m_ipAddress, !network);
}

// Independent of the address choice: a fixed address may go with the network's DNS servers and the
// other way round. The main and standby fields are switched together.
void CUISetTCPIPView::SetNetworkDns(bool network) {
  if (network) CheckPair(m_rbNetworkDns, m_rbFixedDns);
  else CheckPair(m_rbFixedDns, m_rbNetworkDns);
  Enable(m_ipMainDns, !network);
  Enable(m_ipStandbyDns, !network);
}

// ---------------------------------------------------------------------------
// The protocol page

IMPLEMENT_DYNCREATE(CUISetProtacalView, CProfilePage)

BEGIN_MESSAGE_MAP(CUISetProtacalView, CProfilePage)
ON_BN_CLICKED(kIdNetworkQos, &CUISetProtacalView::OnNetworkQos)
ON_BN_CLICKED(kIdCustomQos, &CUISetProtacalView::OnCustomQos)
ON_BN_CLICKED(kIdPdpIp, &CUISetProtacalView::OnIp)
ON_BN_CLICKED(kIdPdpPpp, &CUISetProtacalView::OnPpp)
ON_BN_CLICKED(kIdPap, &CUISetProtacalView::OnPap)
ON_BN_CLICKED(kIdChap, &CUISetProtacalView::OnChap)
END_MESSAGE_MAP()

CUISetProtacalView::CUISetProtacalView() : CProfilePage(kTemplateProtocolPage, kProtocolControls) {
  // The base has already been given the template id by now, but the template itself is looked up
  // only when ShowPage creates the window, after this constructor has finished.
  RegisterProtocolTemplate();
}

void CUISetProtacalView::DoDataExchange(CDataExchange* pDX) {
  CProfilePage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdQosLabel, m_lbQos);
  DDX_Control(pDX, kIdNetworkQos, m_rbNetworkQos);
  DDX_Control(pDX, kIdCustomQos, m_rbCustomQos);
  DDX_Control(pDX, kIdUplinkListLabel, m_lbUplink);
  DDX_Control(pDX, kIdUplinkList, m_cbUplink);
  DDX_Control(pDX, kIdDownlinkListLabel, m_lbDownlink);
  DDX_Control(pDX, kIdDownlinkList, m_cbDownlink);
  DDX_Control(pDX, kIdPacketLabel, m_lbPacket);
  DDX_Control(pDX, kIdPdpIp, m_rbIp);
  DDX_Control(pDX, kIdPdpPpp, m_rbPpp);
  DDX_Control(pDX, kIdAuthProtocolLabel, m_lbAuth);
  DDX_Control(pDX, kIdPap, m_rbPap);
  DDX_Control(pDX, kIdChap, m_rbChap);
}

// The base call attaches the two lists, so it has to come before they are filled. Each call
// appends the rates again; ShowPage calls this once, right after it has created the page.
void CUISetProtacalView::OnInitialUpdate() {
  CProfilePage::OnInitialUpdate();
  for (const char16_t* rate : kUplinkRates) m_cbUplink.AddString(rate);
  for (const char16_t* rate : kDownlinkRates) m_cbDownlink.AddString(rate);
  // Positions in the two rate arrays, not rates. The lists have no CBS_SORT and keep the arrays'
  // order, so an entry put in front of these would change which rates start out chosen.
  m_cbUplink.SetCurSel(1);
  m_cbDownlink.SetCurSel(2);
}

// The two rate lists can be used only with the custom choice; disabled, they keep their selection,
// so going to the network's quality and back loses nothing.
void CUISetProtacalView::SetNetworkQos(bool network, bool focus) {
  if (network) CheckPair(m_rbNetworkQos, m_rbCustomQos);
  else CheckPair(m_rbCustomQos, m_rbNetworkQos);
  Enable(m_cbUplink, !network);
  Enable(m_cbDownlink, !network);
  // Comes after Enable because a disabled window cannot take the focus. OnCustomQos asks for it
  // after a click; by default it is off, so that setting the page from code does not move the
  // keyboard.
  if (!network && focus) m_cbUplink.SetFocus();
}
