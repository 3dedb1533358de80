#pragma once
// The two small notices at the bottom right of the screen, just above a
// taskbar at the bottom: CMessagesPaneReceiverDlg says how many new messages
// came since it last appeared, CMessagesPaneFullDlg that the phone's message
// store is full. The main window creates both once, hidden and without a
// parent; the new-message notice thread shows one and sends it WM_NEW_SMS or
// WM_SMS_FULL. Each hides itself 3000 ms after the last message it got.
// Other windows find them by their titles "SMS ReivDlg" and "SMS FullDlg".
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/SkinStatics.h"

// What both notices share: a label, the placement, the hide timer.
class CMessageNoticeDlg : public CShellDialog {
 public:
  static constexpr int kWidth = 248;
  static constexpr int kHeight = 118;
  static constexpr UINT_PTR kHideTimer = 1;
  static constexpr UINT kHideMs = 3000;

  // Creates the window hidden, without a parent.
  BOOL CreateHidden();
  // Moves the window to the bottom right of the screen, above a taskbar at
  // the bottom (the screen's height less the work area's bottom); where the
  // work area cannot be read, the window stays where it is.
  void PlaceAboveTaskbar();
  const CString& LabelText() const { return m_stLabel.m_strText; }

 protected:
  CMessageNoticeDlg(UINT templateId, int labelId, LPCWSTR title);
  // The label's text in the current language.
  virtual CString NoticeText() = 0;
  // The timer has hidden the window.
  virtual void OnHidden() {}
  // A notice came: placed, its text set and drawn at once, brought to the
  // top, and hidden again 3000 ms after the last one.
  LRESULT ShowNotice();

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnTimer(UINT_PTR id);
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void SetNoticeText();

  UINT m_nTemplate;
  int m_nLabelId;
  CString m_strTitle;
  CColorStatic m_stLabel;
};

class CMessagesPaneReceiverDlg : public CMessageNoticeDlg {
 public:
  static constexpr UINT IDD = 156;
  static constexpr int IDC_LABEL = 1054;
  // The label holds at most this many characters.
  static constexpr int kTextChars = 259;
  CMessagesPaneReceiverDlg();
  int Count() const { return m_nCount; }

 protected:
  CString NoticeText() override;
  void OnHidden() override { m_nCount = 0; }
  LRESULT OnNewSms(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // New messages since the window last hid itself.
  int m_nCount = 0;
};

class CMessagesPaneFullDlg : public CMessageNoticeDlg {
 public:
  static constexpr UINT IDD = 164;
  static constexpr int IDC_LABEL = 1150;
  CMessagesPaneFullDlg();

 protected:
  CString NoticeText() override;
  LRESULT OnSmsFull(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
