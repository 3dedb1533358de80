#pragma once
// CMessagesPaneNewDlg: the modal dialog in which the user writes one SMS to
// one or more receivers and saves it as a draft or sends it (template 9008,
// titled in the user's language; the messages window finds it by its role,
// kComposeRole). The
// messages window opens it for a new message, an edit, a reply or a forward,
// with itself as the opener; without an opener it saves to the PC store.
//
// A record Save makes goes to the opener with kMsgComposeSaved: the opener
// takes it over when it answers 1; a record nobody takes is freed here.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/smsshared/SmsText.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/MessagesSendJob.h"
#include "ui/smsshared/ReceiversRules.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CMessagesPaneDlg;

// The compose dialog's role among this process's windows (OwnWindows.h).
inline constexpr const char16_t* kComposeRole = u"VelmarSmsCompose";

class CMessagesPaneNewDlg : public CDialog, public CCommonManager {
 public:
  enum Mode { kNew = 0, kEdit = 1, kReply = 2, kForward = 3 };

  explicit CMessagesPaneNewDlg(CMessagesPaneDlg* opener);
  ~CMessagesPaneNewDlg() override;

  // Before DoModal. The message stays the opener's.
  void SetMessage(const messages::StoredMessage* message) { m_pMessage = message; }
  void SetConnectState(int state) { m_nConnectState = state; }
  // 0 new, 1 edit, 2 reply, 3 forward; another value changes nothing.
  void SetMode(int mode);
  // Receivers given by a caller without an opener.
  void SetReceivers(const CString& receivers) { m_strPresetReceivers = receivers; }

  // Counts `text` with the limits of the settings; writes the parts into the
  // latest segment count. 0, or sms::kCountFailed.
  int CountSmsSegments(const CString& text, sms::SmsCount& count, std::vector<uint16_t>* units = nullptr);
  // Whether the PC store (or `location`'s) cannot take the pending parts.
  bool IsStoreFull(int location);

  void ApplyTexts();
  void FillFromMessage();
  void UpdateSendButton();
  void ApplyPresetReceivers();

  // ---- controls and state
  CMessagesPaneDlg* m_pOpener = nullptr;
  const messages::StoredMessage* m_pMessage = nullptr;
  int m_nMode = kNew;
  CString m_strPresetReceivers;
  CColorStatic m_lbReceiver, m_lbContent, m_lbCounter;  // 9048, 9053, 9068
  CButtonST m_btSearch, m_btSave, m_btSend, m_btCancel, m_btClose;  // 9013, 9046, 9047, 2, 9066
  CString m_strProgress;
  CEdit m_edReceivers, m_edContent;  // 9043, 9045
  int m_nSegments = 0;
  uint8_t m_bEscapeCheck = 0;
  int m_nLatestSegments = 0;
  // The resolved flag, last entry count and previous separator count.
  sms::ReceiversRules m_receivers;
  CString m_strReceiversSnapshot;
  std::atomic<int> m_nConnectState{2};
  std::atomic<int> m_bSending{0};
  // A Save waits for the store's answer.
  bool m_bSaving = false;
  int m_nPendingSegments = 0;
  CColorStatic m_lbReceiversCount, m_lbTitle;  // 9100, 9101
  CString m_strContent;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter in an edit does not close the dialog.
  void OnOK() override {}
  // Never while a send runs: the receivers not yet reached would be lost.
  // Nor while a Save waits: a draft the store then refuses is only here.
  void OnCancel() override {
    if (!m_bSending && !m_bSaving) EndDialog(IDCANCEL);
  }

  virtual void OnSave();
  virtual void OnSend();
  virtual void OpenContactPicker();
  virtual void OnReceiversChange();
  virtual void OnContentChange();
  void OnCloseButton() { OnCancel(); }
  void OnTimer(UINT_PTR id);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnApplyTextsMessage(WPARAM, LPARAM);
  LRESULT OnDeviceState(WPARAM, LPARAM);
  // WM_CONTACTS_CHOSEN: wParam a CString of numbers, each followed by ";".
  LRESULT OnContactsChosen(WPARAM, LPARAM);
  // The send itself, after the Send command's checks: counts the receivers
  // and takes the SIM choice here, then sends as a job (ComposeSendJob),
  // whose end clears the sending flag.
  virtual void StartSendThread();
  // A receiver's turn (the send job's OnStep): notices, the progress box,
  // and the record reported to the messages window (kMsgSendProgress).
  void OnSendStep(const sms::SmsSendJob::Step& step);
  LRESULT OnSendEnded(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // One pass of the receivers rules over the field's text; true when it
  // rewrote the field.
  bool ReceiversPass();
  bool m_bRewritingReceivers = false;
  // The numbers of the receivers, or false after the box that says why not.
  bool CleanOrRefuse(const CString& receivers, std::u16string& clean);
  void SaveNew();
  void SaveEdited();
  // The draft saved as a new record, or over its stored self (`replace`),
  // on the dialog's store job; `ended` takes the record and the store's
  // result on the dialog's thread. The dialog and its opener go on taking
  // input while the store answers (the phone may keep its answer up to the
  // device layer's bound), the Save button saying so.
  using SaveEnded = std::function<void(std::unique_ptr<messages::StoredMessage>, _MEC_ERROR)>;
  void SaveByJob(std::unique_ptr<messages::StoredMessage> record, bool replace, SaveEnded ended);
  void SetSaving(bool saving);
  // Hands a saved record to the opener; frees it when nobody takes it.
  void Report(std::unique_ptr<messages::StoredMessage> record, bool saved);
  void Notice(const char16_t* key);
  CString ReceiversText();
  CString ContentText();
  // The send under way; the messages window its receivers are reported to.
  std::unique_ptr<messages::ComposeSendJob> m_sendJob;
  HWND m_hSendReport = nullptr;
  // The saves of a draft.
  toolkit::Job m_storeJob;
};
