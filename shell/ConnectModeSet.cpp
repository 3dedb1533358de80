/*
 * Lets the user choose between a USB and a Bluetooth connection and leaves the choice in
 * m_nConnectMode for the caller. OnInitDialog puts the radio buttons, the field and the hint in
 * step on USB; after that each radio click updates the field and the hint together. OK and Cancel
 * only end the dialog, Cancel also setting m_bCancelled.
 */
#include "shell/ConnectModeSet.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "shell/ShellDefs.h"

using namespace shell;

namespace {

constexpr LPCWSTR kSection = u"UI_BLUETOOTH_SECTION";
constexpr int IDC_OK = 1121;
// The two radio ids must stay next to each other, with no other control's id between them:
// CheckRadioButton treats 1122 to 1123 as a range and clears every button in it but the chosen
// one.
constexpr int IDC_USB = 1122;
constexpr int IDC_BLUETOOTH = 1123;
constexpr int IDC_PROMPT = 1124;
constexpr int IDC_TITLE = 1146;
constexpr int IDC_HINT = 1147;
constexpr int IDC_CANCEL_BUTTON = 1148;

// Called by each constructor; the once flag keeps a second dialog object from registering the
// template again.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_CONNECT_MODE;
    t.rect = {0, 0, 360, 220};
    t.style = WS_POPUP | DS_CENTER;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    // Auto radio buttons clear the others of their group by themselves. WS_GROUP on the USB button
    // alone opens the group, and the Bluetooth button after it belongs to the same one.
    const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    t.items = {
        {u"Static", u"", IDC_TITLE, {12, 6, 300, 24}, label},
        {u"Static", u"", IDC_PROMPT, {16, 40, 344, 58}, label},
        {u"Button", u"", IDC_USB, {40, 68, 320, 88}, radio | WS_GROUP},
        {u"Button", u"", IDC_BLUETOOTH, {40, 94, 320, 114}, radio},
        {u"Static", u"", IDC_HINT, {16, 124, 344, 172}, label},
        {u"Button", u"", IDC_OK, {96, 182, 176, 206}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW},
        {u"Button", u"", IDC_CANCEL_BUTTON, {184, 182, 264, 206}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CConnectModeSet, CShellDialog)
ON_BN_CLICKED(IDC_OK, &CConnectModeSet::OnOK)
ON_BN_CLICKED(IDC_USB, &CConnectModeSet::OnUsbChosen)
ON_BN_CLICKED(IDC_BLUETOOTH, &CConnectModeSet::OnBluetoothChosen)
ON_BN_CLICKED(IDC_CANCEL_BUTTON, &CConnectModeSet::OnCancelButton)
END_MESSAGE_MAP()

CConnectModeSet::CConnectModeSet(CWnd* parent) : CShellDialog(IDD_CONNECT_MODE, parent) { RegisterTemplate(); }

void CConnectModeSet::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OK, m_btOK);
  DDX_Control(pDX, IDC_CANCEL_BUTTON, m_btCancel);
  DDX_Control(pDX, IDC_USB, m_btUsb);
  DDX_Control(pDX, IDC_BLUETOOTH, m_btBluetooth);
  DDX_Control(pDX, IDC_PROMPT, m_stPrompt);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_HINT, m_stHint);
}

BOOL CConnectModeSet::OnInitDialog() {
  CShellDialog::OnInitDialog();
  // Every run starts from USB, whatever the last one ended with.
  CheckRadioButton(IDC_USB, IDC_BLUETOOTH, IDC_USB);
  // Set by hand because CheckRadioButton sends no click, so OnUsbChosen does not run. Without this
  // line a reused dialog could show USB while still holding the Bluetooth mode.
  m_nConnectMode = MEC_CONNECT_USB;
  m_bCancelled = false;
  LoadDialogImage(this, kSection, u"UI_BLUETOOTH_CONNMODESET_BG");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_BLUETOOTH_BT_CONN");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_BLUETOOTH_BT_CONNMODE_CANCEL");
  LoadCtrlProperty(&m_stPrompt, u"CColorStatic", kSection, u"UI_BLUETOOTH_CONNMODE_TIPS");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_BLUETOOTH_CONNMODE_TITLE");
  LoadCtrlProperty(&m_btUsb, u"CTransparentBT", kSection, u"UI_BLUETOOTH_CONNMODE_USB");
  LoadCtrlProperty(&m_btBluetooth, u"CTransparentBT", kSection, u"UI_BLUETOOTH_CONNMODE_BTH");
  LoadCtrlProperty(&m_stHint, u"CColorStatic", kSection, u"UI_BLUETOOTH_BT_CONNMODE_ALERTBOX");
  // USB has no hint, so the label starts empty, just as OnUsbChosen leaves it.
  SetLabel(m_stHint, CString());
  m_btOK.SetWindowText(GetString(u"BTH_BTN_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  SetLabel(m_stPrompt, GetString(u"BTH_STATIC_CONNMODECHOOSE"));
  SetLabel(m_stTitle, GetString(u"BTH_STATIC_CONNMODETIT"));
  m_btUsb.SetWindowText(GetString(u"BTH_STATIC_CONNMODE_USB"));
  m_btBluetooth.SetWindowText(GetString(u"BTH_STATIC_CONNMODE_BTH"));
  return TRUE;
}

void CConnectModeSet::OnUsbChosen() {
  m_nConnectMode = MEC_CONNECT_USB;
  SetLabel(m_stHint, CString());
  m_btOK.EnableWindow(TRUE);
}

// Bluetooth is the choice that comes with a hint; going back to USB removes it again.
void CConnectModeSet::OnBluetoothChosen() {
  m_nConnectMode = MEC_CONNECT_BLUETOOTH;
  SetLabel(m_stHint, GetString(u"BTH_ALERT_CONNMODE_TIP"));
  m_btOK.EnableWindow(TRUE);
}

// Nothing is stored here, since the radio handlers have kept m_nConnectMode current.
void CConnectModeSet::OnOK() { EndDialog(IDOK); }

// m_nConnectMode keeps the last button clicked even on cancel, so a caller must check m_bCancelled
// or the IDCANCEL result before using it.
void CConnectModeSet::OnCancelButton() {
  m_bCancelled = true;
  EndDialog(IDCANCEL);
}
