#pragma once
// The two questions that end the main program. CQuitOKDlg, on the main
// window's close button: quit or minimise to the tray, and whether to
// remember the answer ([REMEMBER_SELECTION_SECTION] of App.Config.ini).
// CQuitHint, on the tray menu's and the system menu's quit: quit or not.
// Both are made on the caller's stack for one showing; the main window runs
// the quit itself once the answer is known.
#include "platform/controls/afxctl.h"
#include "platform/controls/shellapi.h"
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

class CTrayNotifyIcon;

namespace shell {
constexpr LPCWSTR kRememberSection = u"REMEMBER_SELECTION_SECTION";
constexpr LPCWSTR kQuitTrayKey = u"REMENER_SELECTION_QUIT_TRAY";
constexpr LPCWSTR kNoReminderKey = u"REMENER_SELECTION_NOREMINDER";
constexpr LPCWSTR kQuitConfirmedKey = u"REMENER_SELECTION_IDOK";
}  // namespace shell

class CQuitOKDlg : public CShellDialog {
 public:
  static constexpr UINT IDD = 154;
  explicit CQuitOKDlg(CWnd* parent = nullptr);
  ~CQuitOKDlg() override;

  // 1 quit, 0 minimise: the stored choice as read on opening and after each
  // radio click.
  int m_nQuitChoice = 0;
  // 1 after OK, 0 after Cancel or the close button.
  int m_nConfirmed = 0;
  // Handed over by the main window: its tray icon record, its tray icon
  // object and whether that blinks.
  NOTIFYICONDATAW m_trayData{};
  CTrayNotifyIcon* m_pTrayIcon = nullptr;
  BOOL m_bBlinking = FALSE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // Escape and Alt+F4: nothing is written.
  void OnCancel() override;
  void OnQuitChosen();
  void OnMinimiseChosen();
  void OnRemember();
  void OnCancelButton();
  void OnCloseButton();
  DECLARE_MESSAGE_MAP()

 private:
  CColorStatic m_stTitle, m_stQuestion;
  CTransparentBT m_btQuit, m_btMinimise, m_btRemember;
  CButtonST m_btOK, m_btCancel, m_btClose, m_btLogo;
};

class CQuitHint : public CShellDialog {
 public:
  static constexpr UINT IDD = 157;
  explicit CQuitHint(CWnd* parent = nullptr);

  // Set by OK: the caller quits.
  int m_nQuit = 0;
  // Set by Cancel or Escape.
  int m_nCancelled = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  CColorStatic m_stQuestion, m_stTitle;
  CButtonST m_btOK, m_btCancel;
};
