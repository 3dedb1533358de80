#include "plugins/settings/ProfilePaneDlg.h"

#include <mutex>

#include "platform/core/profile.h"
#include "platform/window/dialog_template.h"
#include "plugins/settings/ProfilePages.h"
#include "plugins/settings/ProfileRules.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/HostMessages.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace profile;
using toolkit::SkinnedControl;

namespace {

constexpr LPCWSTR kSection = u"UI_NETWORK_SECTION";
constexpr LPCWSTR kTitleKey = u"DATAREC_BTN_NETWORK_STR";

const SkinnedControl kControls[] = {
    {kIdMinimize, u"CButtonST", u"UI_SET_BTN_MIN", nullptr},
    {kIdClose, u"CButtonST", u"UI_SET_BTN_CLOSE", nullptr},
    {kIdApply, u"CButtonST", u"UI_SET_BTN_APPLY", u"DATAREC_BTN_APPLY_STR"},
    {kIdConnButton, u"CButtonST", u"UI_NET_BT_CONNVIEW", u"DATAREC_BTN_CONNSET_STR"},
    {kIdModemButton, u"CButtonST", u"UI_NET_BT_MODEMVIEW", u"DATAREC_BTN_MODEMSET_STR"},
    {kIdPagePlace, u"CStatic", u"UI_SET_STATIC_VIEW", nullptr},
    {kIdOk, u"CButtonST", u"UI_SET_BTN_OK", u"UI_PUBLIC_OK"},
    {kIdCancel, u"CButtonST", u"UI_SET_BTN_CANCEL", u"UI_PUBLIC_CANCEL"},
    {kIdLogo, u"CButtonST", u"UI_NET_BT_LOGO", nullptr},
    {kIdRateButton, u"CButtonST", u"UI_NET_BT_RATESET", u"DATAREC_STC_RATESET_STR"},
    {kIdIcon, u"CButtonST", u"UI_NETSET_BTN_ICON", nullptr},
    {kIdTitle, u"CColorStatic", u"UI_NETSET_STA_SET", kTitleKey},
    {kIdTcpIpButton, u"CButtonST", u"UI_NET_BT_TCPIPSET", u"DATAREC_STC_TCPIPSET_STR"},
    {kIdProtocolButton, u"CButtonST", u"UI_NET_BT_PROSET", u"DATAREC_STC_PROSET_STR"},
    {kIdRestore, u"CButtonST", u"UI_NET_BT_RESTORE", u"DATAREC_BTN_RESTORE_STR"},
    {kIdSim1, u"CTransparentBT", u"UI_SET_SEL_SIM1", u"DATAREC_SET_SIM1_STR"},
    {kIdSim2, u"CTransparentBT", u"UI_SET_SEL_SIM2", u"DATAREC_SET_SIM2_STR"},
};

// The pages: run-time class and the button that shows each, by index.
const CRuntimeClass* PageClass(int n) {
  switch (n) {
    case PAGE_CONN: return RUNTIME_CLASS(CUISetConnView);
    case PAGE_MODEM: return RUNTIME_CLASS(CUISetModemView);
    case PAGE_RATE: return RUNTIME_CLASS(CUISetRateView);
    case PAGE_TCPIP: return RUNTIME_CLASS(CUISetTCPIPView);
    case PAGE_PROTOCOL: return RUNTIME_CLASS(CUISetProtacalView);
    default: return nullptr;
  }
}

int PageOfButton(UINT id) {
  switch (id) {
    case kIdConnButton: return PAGE_CONN;
    case kIdModemButton: return PAGE_MODEM;
    case kIdRateButton: return PAGE_RATE;
    case kIdTcpIpButton: return PAGE_TCPIP;
    case kIdProtocolButton: return PAGE_PROTOCOL;
    default: return -1;
  }
}

// A default argument may not name a local variable (GCC holds to that).
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;

// Template: a popup without a title bar, the settings windows' size; the
// skin places every control again, these places only serve a skin that
// leaves one out. The modem and rate page buttons start hidden.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateWindow;
    t.rect = {0, 0, 600, 400};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    auto bt = [&](int id, int x, int y, int w, int h, DWORD style = kButtonStyle) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, style});
    };
    bt(kIdLogo, 6, 0, 32, 32);
    bt(kIdIcon, 44, 8, 24, 24);
    t.items.push_back({u"Static", u"", kIdTitle, {52, 10, 352, 30}, WS_CHILD | WS_VISIBLE});
    bt(kIdMinimize, 548, 10, 20, 20);
    bt(kIdClose, 572, 10, 20, 20);
    const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    bt(kIdSim1, 16, 54, 120, 20, radio | WS_GROUP);
    bt(kIdSim2, 16, 78, 120, 20, radio);
    bt(kIdConnButton, 16, 108, 120, 28);
    bt(kIdTcpIpButton, 16, 144, 120, 28);
    bt(kIdProtocolButton, 16, 180, 120, 28);
    bt(kIdRateButton, 16, 216, 120, 28, kButtonStyle & ~WS_VISIBLE);
    bt(kIdModemButton, 16, 252, 120, 28, kButtonStyle & ~WS_VISIBLE);
    t.items.push_back({u"Static", u"", kIdPagePlace, {152, 52, 584, 352}, WS_CHILD});
    bt(kIdRestore, 16, 362, 120, 28);
    bt(kIdOk, 328, 364, 80, 24, kButtonStyle | BS_DEFPUSHBUTTON);
    bt(kIdCancel, 416, 364, 80, 24);
    bt(kIdApply, 504, 364, 80, 24);
    velmar::RegisterDialogTemplate(t);
  });
}

CString ProfileFilePath() { return toolkit::JoinProgramFolder(CString(u"\\") + kProfileFile); }

}  // namespace

BEGIN_MESSAGE_MAP(CProfilePaneDlg, CDialog)
ON_MESSAGE(kMsgLanguage, &CProfilePaneDlg::OnLanguage)
ON_MESSAGE(kMsgPluginShow, &CProfilePaneDlg::OnPluginShow)
ON_MESSAGE(kMsgNoApn, &CProfilePaneDlg::OnNoApn)
ON_MESSAGE(kMsgMatchApn, &CProfilePaneDlg::OnAutoMatchApn)
ON_BN_CLICKED(kIdMinimize, &CProfilePaneDlg::OnMinimize)
ON_BN_CLICKED(kIdOk, &CProfilePaneDlg::OnOK)
ON_BN_CLICKED(kIdApply, &CProfilePaneDlg::OnApply)
ON_BN_CLICKED(kIdCancel, &CProfilePaneDlg::OnClose)
ON_BN_CLICKED(kIdClose, &CProfilePaneDlg::OnClose)
ON_COMMAND_RANGE(kIdConnButton, kIdProtocolButton, &CProfilePaneDlg::OnPageButton)
ON_BN_CLICKED(kIdRestore, &CProfilePaneDlg::OnRestoreDefaults)
ON_BN_CLICKED(kIdSim1, &CProfilePaneDlg::OnSim1)
ON_BN_CLICKED(kIdSim2, &CProfilePaneDlg::OnSim2)
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CProfilePaneDlg::CProfilePaneDlg() : CDialog(kTemplateWindow, nullptr) {}

CProfilePaneDlg::~CProfilePaneDlg() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CProfilePaneDlg::CreateHidden() {
  RegisterTemplate();
  return Create(kTemplateWindow, nullptr);
}

void CProfilePaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdMinimize, m_btMinimize);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdApply, m_btApply);
  DDX_Control(pDX, kIdConnButton, m_btConn);
  DDX_Control(pDX, kIdModemButton, m_btModem);
  DDX_Control(pDX, kIdPagePlace, m_stPagePlace);
  DDX_Control(pDX, kIdOk, m_btOk);
  DDX_Control(pDX, kIdCancel, m_btCancel);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdRateButton, m_btRate);
  DDX_Control(pDX, kIdIcon, m_btIcon);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
  DDX_Control(pDX, kIdTcpIpButton, m_btTcpIp);
  DDX_Control(pDX, kIdProtocolButton, m_btProtocol);
  DDX_Control(pDX, kIdRestore, m_btRestore);
  DDX_Control(pDX, kIdSim1, m_rbSim1);
  DDX_Control(pDX, kIdSim2, m_rbSim2);
}

BOOL CProfilePaneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pNetwork = MakeNetworkObject();
  ApplySkin();
  ApplyTexts();
  // Every page but the rate page exists from the start; the connection page
  // is the one left showing.
  for (int n : {PAGE_MODEM, PAGE_TCPIP, PAGE_PROTOCOL, PAGE_CONN}) ShowPage(n);
  if (CCommonConfig(u"App.Config.ini").ReadInteger(u"UI_NETSET_SECTION", u"UI_HAVING_RATESET", 0) != 0) {
    m_btRate.ShowWindow(SW_SHOW);
    ShowPage(PAGE_RATE);
  }
  m_pProfileFile = std::make_unique<CCommonConfig>(kProfileFile);
  m_pMatchNetwork = MakeNetworkObject();
  m_phoneJob.OnEnd([this](const toolkit::JobResult& result) { MatchEnded(result); });
  MatchApn();
  return TRUE;
}

void CProfilePaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_SET_BG");
  toolkit::ApplyControlSkins(*this, *this, kSection, kControls);
  // The pages take the placeholder's place; it is never seen itself.
  m_stPagePlace.ShowWindow(SW_HIDE);
}

void CProfilePaneDlg::ApplyTexts() {
  SetWindowText(GetString(kTitleKey));
  toolkit::ApplyControlTexts(*this, *this, kControls);
}

void CProfilePaneDlg::ApplyAllTexts() {
  ApplyTexts();
  for (CProfilePage* page : m_pPages)
    if (page) page->ApplyTexts();
}

CUISetConnView* CProfilePaneDlg::ConnPage() const { return static_cast<CUISetConnView*>(m_pPages[PAGE_CONN]); }
CUISetModemView* CProfilePaneDlg::ModemPage() const { return static_cast<CUISetModemView*>(m_pPages[PAGE_MODEM]); }
CUISetRateView* CProfilePaneDlg::RatePage() const { return static_cast<CUISetRateView*>(m_pPages[PAGE_RATE]); }
CUISetTCPIPView* CProfilePaneDlg::TcpIpPage() const { return static_cast<CUISetTCPIPView*>(m_pPages[PAGE_TCPIP]); }
CUISetProtacalView* CProfilePaneDlg::ProtocolPage() const {
  return static_cast<CUISetProtacalView*>(m_pPages[PAGE_PROTOCOL]);
}

void CProfilePaneDlg::ShowPage(int n) {
  const CRuntimeClass* type = PageClass(n);
  if (!type) return;
  if (m_pCurrentPage && m_pCurrentPage->IsKindOf(type)) return;
  if (m_pCurrentPage) m_pCurrentPage->ShowWindow(SW_HIDE);
  if (CProfilePage* existing = m_pPages[n]) {
    existing->ShowWindow(SW_SHOW);
    m_pCurrentPage = existing;
    return;
  }
  auto* page = static_cast<CProfilePage*>(type->CreateObject());
  m_pCurrentPage = nullptr;
  if (!page) return;
  CRect place;
  m_stPagePlace.GetWindowRect(&place);
  ScreenToClient(&place);
  if (!page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, this, static_cast<UINT>(kPageChildIds[n]))) {
    // No window: the view was never attached to one, so nothing deletes it
    // but this.
    delete page;
    return;
  }
  page->OnInitialUpdate();
  m_pPages[n] = page;
  m_pCurrentPage = page;
  if (n == PAGE_MODEM)
    for (LPCWSTR auth : {u"PAP", u"CHAP", u"NONE"}) ModemPage()->m_cbAuth.AddString(auth);
}

CString CProfilePaneDlg::CurrentSection() const {
  const bool twoSims = CCommonConfig(u"App.Config.ini").ReadInteger(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0) != 0;
  return ProfileSection(twoSims, m_rbSim1.GetCheck() == BST_CHECKED, m_rbSim2.GetCheck() == BST_CHECKED);
}

LRESULT CProfilePaneDlg::OnLanguage(WPARAM, LPARAM) {
  ApplyAllTexts();
  return 1;
}

void CProfilePaneDlg::CheckSimShown() {
  const CString file = ProfileFilePath();
  int sim = static_cast<int>(GetPrivateProfileIntW(kDefaultSection, kCurrentSimKey, 0, file.GetString()));
  // A phone with two SIM cards always shows one SIM's profile: with none
  // remembered, the one dialling uses.
  if (CCommonConfig(u"App.Config.ini").ReadInteger(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0) != 0)
    sim = SimToShow(sim, static_cast<int>(GetPrivateProfileIntW(kDefaultSection, kProfileOfSimKey, 0, file.GetString())));
  if (sim == 1 || sim == 2) {
    m_rbSim1.SetCheck(sim == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_rbSim2.SetCheck(sim == 2 ? BST_CHECKED : BST_UNCHECKED);
  }
}

CString CProfilePaneDlg::ChooseNoApnSection() {
  if (CCommonConfig(u"App.Config.ini").ReadInteger(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0) == 0)
    return kDefaultSection;
  // Not the SIM the window showed last: what is typed must reach the
  // profile the next dial reads, and no other SIM's.
  const int inUse =
      static_cast<int>(GetPrivateProfileIntW(kDefaultSection, kProfileOfSimKey, 0, ProfileFilePath().GetString()));
  m_rbSim1.SetCheck(inUse == 1 ? BST_CHECKED : BST_UNCHECKED);
  m_rbSim2.SetCheck(inUse == 2 ? BST_CHECKED : BST_UNCHECKED);
  if (inUse == 1) return kSim1Section;
  if (inUse == 2) return kSim2Section;
  return kDefaultSection;
}

LRESULT CProfilePaneDlg::OnPluginShow(WPARAM, LPARAM) {
  m_noApnSection.Empty();
  ApplyAllTexts();
  CheckSimShown();
  if (m_pNetwork && m_pNetwork->ProfileApn().empty()) MatchApn();
  ShowWindow(SW_SHOWNORMAL);
  LoadProfile(m_pProfileFile.get(), CurrentSection());
  return 1;
}

LRESULT CProfilePaneDlg::OnNoApn(WPARAM, LPARAM) {
  ApplyAllTexts();
  m_noApnSection = ChooseNoApnSection();
  ShowWindow(SW_SHOWNORMAL);
  LoadProfile(m_pProfileFile.get(), m_noApnSection);
  ShowPage(PAGE_CONN);
  return 1;
}

LRESULT CProfilePaneDlg::OnAutoMatchApn(WPARAM what, LPARAM) {
  switch (what) {
    case hostmsg::kMatchApnStop:
      StopMatch();
      return 1;
    case hostmsg::kMatchApnUnderWay:
      return m_matchNumber;
    default:
      return MatchApn();
  }
}

bool CProfilePaneDlg::SaveCurrent() {
  // A two-SIM phone with neither SIM chosen has no profile here to store:
  // what was typed is not stored, so this is no success.
  const CString section = m_noApnSection.IsEmpty() ? CurrentSection() : m_noApnSection;
  if (section.IsEmpty()) return false;
  if (!m_noApnSection.IsEmpty() && ConnPage()) {
    // The dial-up program cannot dial without an APN: a profile stored
    // without one would only bring its notice back at the next Connect.
    CString apn;
    ConnPage()->m_edApn.GetWindowText(apn);
    if (apn.Trim().IsEmpty()) {
      Notices().Notice(GetString(u"DATAREC_SET_APN_NEEDED_STR"), CString(), 1);
      return false;
    }
  }
  return SaveProfile(m_pProfileFile.get(), section) == 1;
}

void CProfilePaneDlg::OnOK() {
  // A pair of rates without a code, or a file that could not be written,
  // has been told; the window stays so the choice can be put right.
  if (!SaveCurrent()) return;
  OnClose();
}

void CProfilePaneDlg::OnClose() {
  m_noApnSection.Empty();
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

void CProfilePaneDlg::OnMinimize() { toolkit::PostMinimise(*this); }

void CProfilePaneDlg::OnPageButton(UINT id) {
  const int n = PageOfButton(id);
  if (n >= 0) ShowPage(n);
}

void CProfilePaneDlg::ChooseSim(int sim) {
  CButton& chosen = sim == 1 ? m_rbSim1 : m_rbSim2;
  CButton& other = sim == 1 ? m_rbSim2 : m_rbSim1;
  chosen.SetCheck(BST_CHECKED);
  other.SetCheck(BST_UNCHECKED);
  // Another SIM chosen by hand is ordinary editing, no more the "no APN".
  if (m_noApnSection != (sim == 1 ? kSim1Section : kSim2Section)) m_noApnSection.Empty();
  CString value;
  value.Format(u"%d", sim);
  if (KeepProfileFileOwnerOnly())
    WritePrivateProfileStringW(kDefaultSection, kCurrentSimKey, value.GetString(), ProfileFilePath().GetString());
  // What was edited of the other SIM's profile and not stored is gone.
  LoadProfile(m_pProfileFile.get(), sim == 1 ? kSim1Section : kSim2Section);
}

void CProfilePaneDlg::OnDestroy() {
  // A match under way lets the modem go at once.
  StopMatch();
  m_phoneJob.Stop();
  m_matchNumber = 0;
  // The pages go with their windows, after this one's.
  m_pCurrentPage = nullptr;
  for (CProfilePage*& page : m_pPages) page = nullptr;
  CDialog::OnDestroy();
}

LRESULT CProfilePaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

BOOL CProfilePaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}
