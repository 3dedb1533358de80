#include "shell/PhoneAccess.h"

#include <cstring>
#include <mutex>

#include "device/types/DialProfile.h"
#include "device/types/PhoneTransportOrdinals.h"
#include "platform/core/launch.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "shell/FacadeLink.h"
#include "shell/ModuleViews.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

constexpr int IDC_SIM_CANCEL = 1010;
constexpr int IDC_SIM_OK = 1077;
constexpr int IDC_SIM_TITLE = 1081;
constexpr int IDC_SIM1 = 1082;
constexpr int IDC_SIM2 = 1083;
constexpr LPCWSTR kNetworkSection = u"UI_NETWORK_SECTION";
constexpr LPCWSTR kUsimSection = u"USIM_SECTION";
// The phone's mass-storage switch takes a moment to show as a mounted disk.
constexpr int kMountWaitMs = 1800;

std::mutex g_locatorLock;
velmar::desktop::DiskLocator g_locator;

velmar::desktop::DiskLocator Locator() {
  std::lock_guard<std::mutex> lock(g_locatorLock);
  return g_locator;
}

// The profile keys a SIM's section hands to the default one, in order, and
// what each holds. Four names end in a blank, which the profile functions
// ignore when they look a key up.
enum class KeyKind { Text, Number, RateChoice };
struct ProfileKey {
  LPCWSTR name;
  KeyKind kind;
};
constexpr KeyKind kText = KeyKind::Text, kNumber = KeyKind::Number;
constexpr ProfileKey kProfileKeys[] = {
    {u"UserName", kText},        {u"PassWord", kText},         {u"Number", kText},
    {u"CfgName", kText},         {u"APN", kText},              {u"AutoGetAPN", kNumber},
    {u"AutoGetDNS", kNumber},    {u"MainDNS ", kText},         {u"StandbyDNS ", kText},
    {u"AutoGetQos", kNumber},    {u"NetSetValue", KeyKind::RateChoice},
    {u"AutoGetPDP", kNumber},    {u"AssignedIP ", kText},      {u"PDPType ", kText},
    {u"AuthType", kText},        {u"AskUserAndPwd", kNumber},  {u"SaveUserAndPwd", kNumber},
    {u"UserEdited", kNumber},
};

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_SEL_SIM;
    // The size of its background, the notice boxes' picture.
    t.rect = {0, 0, 400, 170};
    t.style = WS_POPUP | DS_CENTER;
    const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    t.items = {
        {u"Static", u"", IDC_SIM_TITLE, {12, 6, 300, 24}, WS_CHILD | WS_VISIBLE},
        {u"Button", u"", IDC_SIM1, {40, 60, 320, 80}, radio | WS_GROUP},
        {u"Button", u"", IDC_SIM2, {40, 92, 320, 112}, radio},
        {u"Button", u"", IDC_SIM_OK, {112, 130, 192, 154}, button | BS_DEFPUSHBUTTON},
        {u"Button", u"", IDC_SIM_CANCEL, {208, 130, 288, 154}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

namespace shell {

void SetDiskLocator(const velmar::desktop::DiskLocator& locator) {
  std::lock_guard<std::mutex> lock(g_locatorLock);
  g_locator = locator;
}

std::string WanLinkerPath() { return velmar::ProgramFolder() + "/WanLinker"; }

CString NetworkConfigPath() { return toolkit::JoinProgramFolder(u"\\NetWorkConfig.ini"); }

}  // namespace shell

// ---------------------------------------------------------------------------
// USB storage

void CUIBasicView::OnUsbStorage() {
  auto notice = [this](LPCWSTR key, int style) {
    return ShowModalMessageBox(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), style, 0, this, 0, 0);
  };
  const _MEC_DEVICE_INFO* phone = m_foundDevices.empty() ? nullptr : &m_foundDevices.front();
  std::string serial;
  if (phone) serial.assign(phone->szDeviceName, strnlen(phone->szDeviceName, sizeof phone->szDeviceName));
  CString lowered(velmar::Utf8ToUtf16(serial));
  lowered.MakeLower();
  const std::string key = velmar::Utf16ToUtf8(lowered.str());
  const velmar::desktop::DiskLocator locator = Locator();
  velmar::desktop::Disk disk;
  if (key.empty() || !locator.Find(key, disk)) {
    notice(u"PB_UMS_DISCONNECTED", 1);
    return;
  }
  // A disk the system has not mounted has no folder to show.
  auto open = [&](const velmar::desktop::Disk& d) {
    if (!d.mountPoint.empty() && velmar::launch::OpenWithDesktop(d.mountPoint)) return true;
    notice(u"PB_UMS_DISCONNECTED", 1);
    return false;
  };
  if (m_bStorageOpened) {
    open(disk);
    return;
  }
  const int sdk = GetIniInt(u"ANDROID_PROP_SECTION", u"ANDROID_SDK", 1);
  if (sdk >= 8) {
    if (notice(u"PB_UMS_VER22_INTRO", 2) != 1) {
      m_bStorageOpened = 0;
      return;
    }
    // The user switched the phone over meanwhile: look again.
    locator.WaitForMount(key, 0, disk);
    m_bStorageOpened = open(disk) ? 1 : 0;
  } else if (sdk == 7) {
    // The device layer switches the phone over with its adb (PhoneTransport
    // as this process has loaded it, bound by name and ordinal; it stays
    // loaded, as the device layer's libraries do).
    HMODULE transport = LoadLibraryW(u"PhoneTransport.dll");
    auto enable = transport ? reinterpret_cast<PFN_AdbEnableUsbStorage>(
                                  GetProcAddress(transport, MAKEINTRESOURCEA(PT_ORDINAL_ADB_ENABLE_USB_STORAGE)))
                            : nullptr;
    const _MEC_ERROR switched = enable ? enable(serial.c_str()) : MEC_ERROR_NOT_STARTED;
    if (switched != MEC_ERROR_SUCCESS) {
      m_bStorageOpened = 0;
      notice(u"PB_UMS_DISCONNECTED", 1);
      return;
    }
    locator.WaitForMount(key, kMountWaitMs, disk);
    m_bStorageOpened = open(disk) ? 1 : 0;
  } else if (sdk == 0) {
    notice(u"PB_UMS_DISCONNECTED", 1);
  }
}

// ---------------------------------------------------------------------------
// Dial-up

void CUIBasicView::CopyNetworkProfile(int sim) {
  if (sim != 1 && sim != 2) return;
  const LPCWSTR source = sim == 1 ? u"USIM_CARD1" : u"USIM_CARD2";
  const CString file = NetworkConfigPath();
  // The profile holds the dial-up password: the file is the user's alone
  // before anything is written to it.
  velmar::desktop::MakeOwnerOnly(velmar::NormalizePath(velmar::Utf16ToUtf8(file.str())));
  for (const ProfileKey& key : kProfileKeys) {
    // A key the SIM's profile lacks goes from the profile in use too: the
    // dial-up service reads a missing key as the network offers it (its
    // rates, name servers, packet type IP), where a 0 or an empty text
    // would ask for the slowest rates. So does a rate choice that is no
    // whole number: written as the 0 it reads as, it would ask for them.
    WCHAR probe[kRateChoiceTextChars] = {};
    const DWORD length =
        GetPrivateProfileStringW(source, key.name, u"\x01", probe, kRateChoiceTextChars, file.GetString());
    const bool missing = length == 1 && probe[0] == u'\x01';
    if (missing || (key.kind == KeyKind::RateChoice && !RateChoiceOfText(std::u16string_view(probe, length)))) {
      WritePrivateProfileStringW(u"STR_NETWORK_CFG_DEFAULT", key.name, nullptr, file.GetString());
      continue;
    }
    if (key.kind != KeyKind::Text) {
      const int value = static_cast<int>(GetPrivateProfileIntW(source, key.name, 0, file.GetString()));
      CString text;
      text.Format(u"%d", value);
      WritePrivateProfileStringW(u"STR_NETWORK_CFG_DEFAULT", key.name, text.GetString(), file.GetString());
    } else {
      WCHAR text[2048] = {};
      GetPrivateProfileStringW(source, key.name, u"", text, 2048, file.GetString());
      WritePrivateProfileStringW(u"STR_NETWORK_CFG_DEFAULT", key.name, text, file.GetString());
    }
  }
  // Which SIM the profile in use is now: the profile window stores the
  // user's edits of that SIM into it as well.
  WritePrivateProfileStringW(u"STR_NETWORK_CFG_DEFAULT", u"ProfileOfSim", sim == 1 ? u"1" : u"2", file.GetString());
}

void CUIBasicView::OnNetWork() {
  if (GetIniInt(kUsimSection, u"HAVE_DOUBLE_CARD ", 0) == 1) {
    if (GetIniInt(u"UI_NETSET_SECTION", u"VELMAR_CONNECTED", 0) == 0) {
      ShowModalMessageBox(GetString(u"DATAREC_STC_NOCONN_HINT"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, this, 0, 0);
      return;
    }
    int choice = GetIniInt(kUsimSection, u"USIM_NET_SELECT", 0);
    if (choice == 0) {
      CWanLinkerSelSimDlg dialog(this);
      dialog.DoModal();
      choice = dialog.m_nChoice;
      if (choice == 0) return;
    }
    FacadeLink& facade = FacadeLink::Get();
    int sim = 1;
    if (choice == 1) {
      if (facade.GetCurrentModem() == 0) facade.SetCurrentModem(1);
    } else if (choice == 2) {
      if (facade.GetCurrentModem() == 1) facade.SetCurrentModem(0);
      sim = 2;
    }
    CopyNetworkProfile(sim);
  }
  // The dial-up program refuses a second instance itself.
  velmar::launch::Start({WanLinkerPath()});
}

// ---------------------------------------------------------------------------
// SIM dialog

BEGIN_MESSAGE_MAP(CWanLinkerSelSimDlg, CShellDialog)
ON_BN_CLICKED(IDC_SIM_OK, &CWanLinkerSelSimDlg::OnOK)
ON_BN_CLICKED(IDC_SIM_CANCEL, &CWanLinkerSelSimDlg::OnCancel)
END_MESSAGE_MAP()

CWanLinkerSelSimDlg::CWanLinkerSelSimDlg(CWnd* parent) : CShellDialog(IDD_SEL_SIM, parent) { RegisterTemplate(); }

void CWanLinkerSelSimDlg::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SIM_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_SIM1, m_btSim1);
  DDX_Control(pDX, IDC_SIM2, m_btSim2);
  DDX_Control(pDX, IDC_SIM_OK, m_btOK);
  DDX_Control(pDX, IDC_SIM_CANCEL, m_btCancel);
}

BOOL CWanLinkerSelSimDlg::OnInitDialog() {
  CShellDialog::OnInitDialog();
  m_nChoice = 0;
  SetIniFileName(u"\\App.Config.ini");
  LoadDialogImage(this, u"UI_QUIT_HINT_SECTION", u"UI_QUIT_HINT_IMAGE");
  LoadCtrlProperty(&m_btSim1, u"CTransparentBT", kNetworkSection, u"UI_SET_SIM_SEL_SIM1");
  LoadCtrlProperty(&m_btSim2, u"CTransparentBT", kNetworkSection, u"UI_SET_SIM_SEL_SIM2");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kNetworkSection, u"UI_SET_SIM_SEL_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kNetworkSection, u"UI_SET_SIM_SEL_CANCEL");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kNetworkSection, u"UI_SET_SEL_SIM_TITLE");
  m_btSim1.SetWindowText(GetString(u"DATA_SEL_SIM1"));
  m_btSim2.SetWindowText(GetString(u"DATA_SEL_SIM2"));
  m_btOK.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  SetLabel(m_stTitle, GetString(u"DATA_TITLE_SEL_SIM_TITLE"));

  const int sim1 = GetIniInt(kUsimSection, u"USIM1_STATUS", 0), sim2 = GetIniInt(kUsimSection, u"USIM2_STATUS", 0);
  const bool known = (sim1 == 0 || sim1 == 1) && (sim2 == 0 || sim2 == 1);
  if (known) {
    m_btSim1.EnableButton(sim1 == 1);
    m_btSim2.EnableButton(sim2 == 1);
    // SIM 2 is checked only when it is the one present.
    const bool second = sim1 == 0 && sim2 == 1;
    m_btSim1.SetCheck(second ? BST_UNCHECKED : BST_CHECKED);
    m_btSim2.SetCheck(second ? BST_CHECKED : BST_UNCHECKED);
    m_btOK.EnableWindow(sim1 == 1 || sim2 == 1);
  }
  return TRUE;
}

void CWanLinkerSelSimDlg::OnOK() {
  if (m_btSim1.GetCheck() == BST_CHECKED) m_nChoice = 1;
  else if (m_btSim2.GetCheck() == BST_CHECKED) m_nChoice = 2;
  EndDialog(IDOK);
}

void CWanLinkerSelSimDlg::OnCancel() {
  m_nChoice = 0;
  EndDialog(IDCANCEL);
}
