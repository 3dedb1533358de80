#pragma once
// CDialoguePaneNewDlg: the new-conversation dialog (template 22002, titled
// SMS_NEW_CHAT_STR, which the list window finds it by). One SMS goes to up
// to 50 receivers typed into the receivers box (";"-separated, numbers of
// contacts shown as "<name>number") or picked from the contacts in the
// picker panel; each entry also shows as a receiver button, and the counter
// says how many of the 50 are used. The list window runs it modally.
//
// The send runs on a thread that only hands records to the device layer,
// keeps the progress box going and posts each outcome; the dialog's thread
// greys the buttons of receivers not reached and restores the window at
// the end. The thread is joined before the dialog ends.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/conversations/ConversationsSend.h"
#include "plugins/conversations/NewConversation.h"
#include "plugins/conversations/SingleConversation.h"
#include "ui/toolkit/CategoryGroupsList.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CDialoguePaneDlg;

class CDialoguePaneNewDlg : public CDialog, public CCommonManager {
 public:
  explicit CDialoguePaneNewDlg(CDialoguePaneDlg* owner);
  ~CDialoguePaneNewDlg() override;

  void ApplySkin();
  void ApplyTexts();
  void CreateReceiverButtons();
  // Shows or hides the receivers box and the shown receiver buttons, and
  // enables or disables the compose box.
  void ShowReceivers(bool show);

  // The contact picker.
  void ShowPicker();
  void FillLocationBox();
  void LoadContacts(_MEC_LOCATION location);
  void AddContactRows(const std::vector<conversations::ContactFields>& contacts);
  void FillContactList();
  // The boxes the dialog shows: its own notice boxes until SetNotices hands
  // it others (the caller keeps them alive).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

  // ---- controls and state
  CEdit m_edCompose, m_edReceivers;
  CButtonST m_btContacts, m_btMinimise, m_btClose, m_btSend, m_btSearchPicture;
  CColorStatic m_stCount;
  CComboBox m_cbLocation, m_cbGroup;
  // PC store, phone, SIM card, second SIM card.
  std::vector<conversations::ContactFields> m_contacts[4];
  CDialoguePaneDlg* m_pOwner = nullptr;
  CListCtrl_Category_Groups m_lstContacts;
  std::vector<conversations::PickerRow> m_rows;
  CEdit m_edSearch;
  int m_bSearchHint = 1;
  // The receivers box text as last read.
  std::u16string m_strReceivers;
  std::array<std::unique_ptr<CButtonST>, conversations::kMaxReceiverEntries> m_receiverButtons;
  int m_nShownButtons = 0;
  // 1 connected, 2 not; set by the owner before the dialog runs.
  int m_nConnection = 2;
  CButtonST m_btPickerOk, m_btPickerCancel;
  CString m_strSkinFolder;
  CColorStatic m_stReceiverCount, m_stSent, m_stFailed;
  CColorStatic m_stTitle;
  // 0 one SIM card, 1 SIM 1, 2 SIM 2.
  int m_nSimChoice = 1;
  CButtonST m_btSendSim2;
  // The part count of the compose text, for the records of a send.
  int m_nParts = 0;
  std::atomic<int> m_nSending{0};
  // Set while the dialog puts its own rewrite into the receivers box.
  bool m_bSettingReceivers = false;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter does nothing; Esc ends the dialog, but never while a send runs.
  void OnOK() override {}
  void OnCancel() override;

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  void OnReceiversChange();
  void OnComposeChange();
  void OnContacts();
  void OnLocationChange();
  void OnPickerSearchChange();
  void OnPickerSearchSetFocus();
  void OnPickerSearchKillFocus();
  void OnPickerOk();
  void OnPickerCancel();
  void OnCloseButton() { OnCancel(); }
  void OnMinimise();
  void OnSend();
  void OnSendSim2();
  LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  void OnSendStep(const sms::SmsSendJob::Step& step);
  LRESULT OnSendFinished(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Checks the typed entry, marks the pressed button and starts the send
  // job: every target in order, each turn handed back (OnSendStep).
  void StartSend();
  void HidePicker();
  void EnableSendButtons(bool send, bool sim2);
  // Both send buttons by the boxes' texts, the link and the SIM settings.
  void UpdateSendButtons();
  void LockForSend(bool locked);
  CButtonST& PressedButton();
  CString PressedButtonText() const;

  conversations::ReceiversBox m_box;
  conversations::CountTexts m_countTexts;
  std::unique_ptr<conversations::NewConversationSendJob> m_pJob;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
