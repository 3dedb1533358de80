#pragma once
// CDialoguePaneSingle: the one-conversation window (template 22001, titled
// SMS_CHAT_SINGLE_STR, which the list window finds it by). It shows every
// message of one number from the list window's cache, newest first, each as
// a group of rows (header, text wrapped to 66 units a line, direction and
// time), searches their texts, and answers the number from its compose box
// on SIM 1 or SIM 2. The list window runs it modally.
//
// The messages it shows are copies that own their texts, so a rebuild of the
// list window's cache (a new message arriving during a send) frees nothing
// the window reads. A send runs on a thread that only hands the record to
// the device layer and posts the result; the window's thread does all the
// rest, and the thread is joined before the window ends.
#include <atomic>
#include <memory>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/conversations/ConversationsSend.h"
#include "plugins/conversations/ChatMessage.h"
#include "plugins/conversations/MultiLineListCtrl.h"
#include "plugins/conversations/SingleConversation.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CDialoguePaneDlg;

class CDialoguePaneSingle : public CDialog, public CCommonManager {
 public:
  // `title`: the conversation as the list shows it, "name<number>".
  CDialoguePaneSingle(CDialoguePaneDlg* owner, const CString& title);
  ~CDialoguePaneSingle() override;

  void ApplySkin();
  void ApplyTexts();
  // Collects the conversation's messages from the owner's cache (read
  // anew), unless a send runs, and shows them.
  void LoadConversation();
  // Shows the conversation's messages as they are.
  void ShowMessages();

  // [USIM_SECTION] "HAVE_DOUBLE_CARD" is 1.
  static bool TwoSims();
  // The boxes the window shows: its own notice boxes until SetNotices hands
  // it others (the caller keeps them alive).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

  // ---- controls and state
  CButtonST m_btClose, m_btPicture;
  CColorStatic m_stName;
  CButtonST m_btSave;
  CEdit m_edSearch;
  CButtonST m_btSearchPicture, m_btSend;
  CEdit m_edCompose;
  CDialoguePaneDlg* m_pOwner = nullptr;
  CColorStatic m_stCount;
  CString m_strTitle;
  // The bare number once the first load has read it from the title.
  CString m_strNumber;
  std::vector<conversations::ChatMessage> m_messages;
  std::atomic<int> m_nSending{0};
  CString m_strSkinFolder;
  int m_bSearchHint = 1;
  conversations::CMultiLineSingleSessionListCtrl m_list;
  // The list row at which each message's entry begins.
  std::vector<int> m_rowStarts;
  int m_nConnection = 2;
  // 0 one SIM card, 1 SIM 1, 2 SIM 2.
  int m_nSimChoice = 1;
  CButtonST m_btSendSim2;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter and Esc end the window, but never while a send runs.
  void OnOK() override;
  void OnCancel() override;

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  void OnSearchChange();
  void OnSearchSetFocus();
  void OnSearchKillFocus();
  void OnComposeChange();
  void OnCloseButton();
  void OnSend();
  void OnSendSim2();
  void OnNothing() {}
  void OnListClick(NMHDR* header, LRESULT* result);
  void OnListQuiet(NMHDR* header, LRESULT* result) { *result = 0; }
  LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  LRESULT OnNewSms(WPARAM wParam, LPARAM lParam);
  LRESULT OnSmsFull(WPARAM, LPARAM) { return 1; }
  LRESULT OnSendFinished(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Marks the pressed button, locks the window and starts the send thread.
  void StartSend();
  void EndWindow(int result);
  // The pressed button and its text when no send runs.
  CButtonST& PressedButton();
  CString PressedButtonText() const;

  conversations::CountTexts m_countTexts;
  std::unique_ptr<conversations::SingleSendJob> m_pJob;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
