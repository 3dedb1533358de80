// The main window's look and what it shows: skin, texts, the system menu,
// the results of the update process window and the localized message box.
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/pump.h"
#include "ui/toolkit/AboutDlg.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/HostMessages.h"
#include "updater/ChoiceDlg.h"
#include "updater/TraceLog.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterMainDlg.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace updater;

namespace {

constexpr LPCWSTR kSection = u"UPDATER_SECTION";
constexpr UINT kAboutCommand = 16;
constexpr UINT kCloseCommand = 32;
constexpr UINT kLanguageChanged = hostmsg::kMsgLanguageChanged;

// The action-hint text of a result of the update process window; null for a
// code that changes no hint.
const char16_t* ResultText(WPARAM code) {
  switch (code) {
    case 4: return u"UPDATER_CANCELDOWNLOAD_STR";
    case 5: return u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR";
    case 8: return u"UPDATER_CANCELUNPACK_STR";
    case 10: return u"UPDATER_PACKAGEUNPACK_FAILED_STR";
    case 11: return u"UPDATER_DRIVERINSTALL_FAILED_STR";
    case 12: return u"UPDATER_UPDATE_FIRMWARE_FAILED_STR";
    case 13: return u"UPDATER_UPDATE_FIRMWARE_CANCELED_STR";
    default: return nullptr;
  }
}

}  // namespace

void CUpdaterMainDlg::ApplySkin() {
  SetPropertyFileName(u"\\App.Config.ini");
  LoadDialogImage(this, kSection, u"UI_UPDATE_MAIN_DLG");
  const toolkit::SkinnedMember controls[] = {
      {m_stTitle, u"CColorStatic", u"UI_UPDATE_MAIN_DLGTITLE"},
      {m_stLogo, u"CTransparentImage", u"UI_UPDATE_MAIN_LOGO"},
      {m_stStatusCap, u"CColorStatic", u"UI_UPDATE_MAIN_DEVICE_STATUS_LABEL"},
      {m_stStatus, u"CColorStatic", u"UI_UPDATE_MAIN_DEVICE_STATUS_CONTENT"},
      {m_stNameCap, u"CColorStatic", u"UI_UPDATE_MAIN_DEVICE_NAME_LABEL"},
      {m_stName, u"CColorStatic", u"UI_UPDATE_MAIN_DEVICE_NAME_CONTENT"},
      {m_stFirmwareCap, u"CColorStatic", u"UI_UPDATE_MAIN_FIRMWARE_VERSION_LABEL"},
      {m_stFirmware, u"CColorStatic", u"UI_UPDATE_MAIN_FIRMWARE_VERSION_CONTENT"},
      {m_stSoftwareCap, u"CColorStatic", u"UI_UPDATE_MAIN_SOFTWARE_VERSION_LABEL"},
      {m_stSoftware, u"CColorStatic", u"UI_UPDATE_MAIN_SOFTWARE_VERSION_CONTENT"},
      {m_stGroup, u"CColorStatic", u"UI_UPDATE_MAIN_GRPBOX_WHAT_DOING"},
      {m_stHint, u"CColorStatic", u"UI_UPDATE_MAIN_ACTION_HINT"},
      {m_btClose, u"CButtonST", u"UI_UPDATE_MAIN_BTN_CLOSE"},
  };
  toolkit::ApplyControlSkins(*this, kSection, controls);
}

void CUpdaterMainDlg::SetLabel(CColorStatic& label, const CString& text) {
  label.SetWindowText(text);
  label.SetText(text);
  // Hidden and shown again: the label repaints over the background.
  if (label.IsWindowVisible()) {
    label.ShowWindow(SW_HIDE);
    label.ShowWindow(SW_SHOW);
  }
}

void CUpdaterMainDlg::ApplyCaptions() {
  UpdateSystemMenuTexts();
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  // The status of the phone now (its flashing mode too), so a window shown
  // again while a phone is attached does not call it not ready.
  SetLabel(m_stStatus, GetDeviceStatusText(m_deviceWatch.ShownLabel()));
  SetLabel(m_stTitle, GetString(u"UPDATER_CAPTION_STR"));
  SetLabel(m_stStatusCap, GetString(u"UPDATER_MAIN_LBL_DeviceStatus_Cap"));
  SetLabel(m_stNameCap, GetString(u"UPDATER_MAIN_LBL_DeviceName_Cap"));
  SetLabel(m_stFirmwareCap, GetString(u"UPDATER_MAIN_LBL_FirmwareVersion_Cap"));
  SetLabel(m_stSoftwareCap, GetString(u"UPDATER_MAIN_LBL_SoftwareVersion_Cap"));
}

void CUpdaterMainDlg::SetCloseText(const char16_t* key) {
  m_closeKey = key;
  m_btClose.SetWindowText(GetString(key));
  m_btClose.ShowWindow(SW_HIDE);
  m_btClose.ShowWindow(SW_SHOW);
}

void CUpdaterMainDlg::ApplyTexts() {
  ApplyCaptions();
  SetLabel(m_stHint, GetString(u"UPDATER_MAIN_Searching_DeviceStatus_STR"));
  SetCloseText(u"UPDATER_STR_CANCEL");
  m_btClose.EnableWindow(TRUE);
}

LRESULT CUpdaterMainDlg::OnLanguageChanged(WPARAM, LPARAM) {
  // The labels in the language the main program switched to; the phone's
  // values and the hint stay as they are.
  ApplyCaptions();
  SetCloseText(m_closeKey);
  // The update windows, open or not, take it as well.
  for (CWnd* window : {static_cast<CWnd*>(m_pConfirmDlg.get()), static_cast<CWnd*>(m_pChoiceDlg.get()),
                       static_cast<CWnd*>(m_pProcessDlg.get())})
    if (window && window->m_hWnd) window->SendMessage(kLanguageChanged, 0, 0);
  return 0;
}

void CUpdaterMainDlg::ClearDeviceValues() {
  SetLabel(m_stName, CString());
  SetLabel(m_stFirmware, CString());
  SetLabel(m_stSoftware, CString());
}

void CUpdaterMainDlg::ApplyLanguage() {
  ApplyTexts();
  ClearDeviceValues();
}

void CUpdaterMainDlg::BuildSystemMenu() {
  const CString about = GetString(u"UI_PUBLIC_SYSMENU_ABOUT");
  if (about.IsEmpty()) return;
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  ::DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kAboutCommand, about);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kCloseCommand, GetString(u"UI_PUBLIC_SYSMENU_CLOSE"));
  ::ModifyMenuW(menu, SC_MOVE, MF_BYCOMMAND | MF_STRING, SC_MOVE, GetString(u"UI_PUBLIC_SYSMENU_MOVE"));
}

void CUpdaterMainDlg::UpdateSystemMenuTexts() {
  const CString about = GetString(u"UI_PUBLIC_SYSMENU_ABOUT");
  if (about.IsEmpty()) return;
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  ::ModifyMenuW(menu, kAboutCommand, MF_BYCOMMAND | MF_STRING, kAboutCommand, about);
  ::ModifyMenuW(menu, kCloseCommand, MF_BYCOMMAND | MF_STRING, kCloseCommand, GetString(u"UI_PUBLIC_SYSMENU_CLOSE"));
  ::ModifyMenuW(menu, SC_MOVE, MF_BYCOMMAND | MF_STRING, SC_MOVE, GetString(u"UI_PUBLIC_SYSMENU_MOVE"));
}

void CUpdaterMainDlg::SetActionHint(const CString& text) {
  if (m_stHint.m_hWnd) SetLabel(m_stHint, text);
}

CString CUpdaterMainDlg::ActionHint() const { return m_stHint.m_strText; }

CString CUpdaterMainDlg::LabelText(int id) const {
  CString text;
  if (CWnd* label = GetDlgItem(id)) label->GetWindowText(text);
  return text;
}

void CUpdaterMainDlg::ShowMainDlg() {
  UPDATER_TRACE(u"Start to ShowMainDlg");
  if (m_context.Attached()) ApplyTexts();
  BringUp(*this);
}

LRESULT CUpdaterMainDlg::OnResultMessage(WPARAM wParam, LPARAM) {
  const char16_t* key = ResultText(wParam);
  // Shown first: attached, showing applies every text again, which would
  // put the searching text over the outcome and Cancel on the button.
  if (key) ShowMainDlg();
  if (key) {
    // The run's own outcome says why, when the run was told (a refusal's
    // reason, a phone left in its flashing mode); a declined offer has no
    // reason of an earlier run's.
    std::u16string hint = GetString(key).str();
    if (m_pProcessDlg) {
      const std::u16string reason = m_pProcessDlg->Process().ReasonOfOutcomeBeingTold();
      if (!reason.empty()) hint += u" " + reason;
    }
    SetActionHint(CString(hint));
  }
  SetCloseText(u"UPDATER_STR_OK");
  return 1;
}

int CUpdaterMainDlg::ShowLocalizedMessageBox(CWnd* owner, const CString& text, const CString& caption, UINT type) {
  // The box is made with the language file's texts on its buttons.
  toolkit::WindowNotices notices(*this, owner);
  return notices.LocalizedMessage(text, caption, type, GetString(u"UPDATER_STR_OK"), GetString(u"UPDATER_STR_CANCEL"));
}

void CUpdaterMainDlg::OnSysCommand(UINT command, LPARAM lParam) {
  if ((command & 0xFFF0) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  switch (command) {
    case SC_PREVWINDOW:
      ShowWindow(SW_SHOW);
      BringWindowToTop();
      return;
    case SC_CLOSE:
      ShowWindow(SW_HIDE);
      return;
    case kCloseCommand:
      OnCloseButton();
      return;
    default:
      CDialog::OnSysCommand(command, lParam);
      return;
  }
}

BOOL CUpdaterMainDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

HBRUSH CUpdaterMainDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, control, kind);
  if (kind == WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX) dc->SetBkMode(TRANSPARENT);
  return brush;
}

LRESULT CUpdaterMainDlg::OnNcHitTest(CPoint point) {
  // Dragged from anywhere in it.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CUpdaterMainDlg::OnPaint() {
  if (IsIconic() && m_hIcon) {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawIcon(dc.GetSafeHdc(), (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2,
             (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2, m_hIcon);
    return;
  }
  CDialog::OnPaint();
}

HCURSOR CUpdaterMainDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }
