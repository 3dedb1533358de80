#pragma once
// CMessagesPaneViewDlg: a received or sent SMS shown whole (template 9014,
// "SMS View"): the other party, the text and the time, with Reply and
// Forward. The dialog only shows; Reply and Forward end it with their
// command id, and the messages window then answers or forwards the message.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CMessagesPaneViewDlg : public CDialog, public CCommonManager {
 public:
  // What DoModal returns for the two commands that go on in the window.
  static constexpr int kReply = 9074;
  static constexpr int kForward = 9067;

  explicit CMessagesPaneViewDlg(CWnd* owner);

  // Before DoModal. The message stays the caller's.
  void SetMessage(const messages::StoredMessage* message) { m_pMessage = message; }
  void SetConnectState(int state) { m_nConnectState = state; }
  // 1 a received message (the default), 0 a sent one.
  void SetReceived(int received) { m_bReceived = received; }

  void ApplyTexts();
  void FillFields();

  const messages::StoredMessage* m_pMessage = nullptr;
  int m_nConnectState = 0;
  int m_bReceived = 1;
  CColorStatic m_lbSender, m_lbContent, m_lbTime;  // 9069, 9070, 9072
  CColorStatic m_lbTitle;                           // 9101, on the title band
  CEdit m_edSender, m_edContent, m_edTime;         // 9068, 9071, 9073
  CButtonST m_btReply, m_btForward, m_btCancel, m_btClose;  // 9074, 9067, 2, 9092

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override { EndDialog(IDCANCEL); }
  void OnReply() { EndDialog(kReply); }
  void OnForward() { EndDialog(kForward); }
  void OnCloseButton() { OnCancel(); }
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnApplyTextsMessage(WPARAM, LPARAM);
  LRESULT OnDeviceState(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
