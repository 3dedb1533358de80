#pragma once
// CDialoguePaneDlg: the conversation list window of the conversations
// plug-in, a modeless skinned dialog (template 22000): the SMS of the PC
// store, the phone and the SIM cards grouped by number, newest conversation
// first, each two rows high, with buttons to start, delete and clear, a
// refresh and a search box. The plug-in object creates it hidden; the main
// program shows it and sends it its activation message.
//
// What the window holds and decides is its model (ConversationsModel.h);
// the phone is loaded by its load job (ConversationsLoad.h, a thread of its
// own that touches no control); the device layer is reached through the
// model (which asks the adapter, ConversationsDevice.h), a delete that may
// take long as a job while the window paints; every box goes through
// Notices(). Controls are touched on the window's thread only.
#include <atomic>
#include <functional>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/ConversationsLoad.h"
#include "plugins/conversations/ConversationsModel.h"
#include "plugins/conversations/MultiLineListCtrl.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

// Writes `value` under `key` in section "UI_SMS_CHAT_SECTION" of the skin
// file: "Config.ini" in the program folder followed by [APP_SECTION]
// APP_SKIN_FOLDER, "\SKIN\DEFAULT\" when unset (the folder the skin is read
// from). The new-conversation dialog places its contact buttons with it.
void WriteSkinInt(LPCWSTR key, int value);

class CDialoguePaneDlg : public CDialog, public CCommonManager {
 public:
  CDialoguePaneDlg();
  ~CDialoguePaneDlg() override;

  // Registers template 22000 (once per process) and creates the window
  // hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();
  // Close of the plug-in: forgets the messages plug-in and ends what the
  // window runs; the window stays.
  void Cleanup();
  // 1 when a phone is connected and its load is due (the host then waits).
  int GetLoadState() const { return m_nConnectionState == conversations::kLinkUp && m_bLoadPending ? 1 : 0; }

  void ApplyTexts();
  // Reads the cache anew, groups it and fills the list.
  void BuildConversationList();
  // Fills the list from the conversations as they are (after a search).
  void ShowFilteredConversations();
  void UpdateButtons();
  // The first selected row's conversation (its position among those
  // shown); -1 when no row is selected.
  int SelectedConversation() const;

  // The one-conversation window reads the cache anew through this: the
  // cache is read again and the list follows it, so the list's rows and the
  // conversations they stand for never disagree. The phone itself is
  // loaded by the load job (a load is due here only without a link).
  void ReloadMessageCache() { BuildConversationList(); }

  // Runs the one-conversation window modally with the conversation's title
  // ("name<number>"); tests put an opener of their own here.
  std::function<void(const CString& title)> m_runConversation;
  // The new-conversation dialog, likewise.
  std::function<void()> m_runNewConversation;

  conversations::ConversationsModel& Model() { return m_model; }
  conversations::CMultiLineListCtrl& List() { return m_list; }
  // The boxes the window's commands show: the window's own notice boxes
  // until SetNotices hands it others (the caller keeps them alive).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  bool LoadRunning() const { return m_load.Running(); }

  // ---- controls and state
  CButtonST m_btClose, m_btMinimise, m_btLogo, m_btNew, m_btDelete, m_btClear, m_btSearchPicture;
  CString m_strSkinFolder;
  PluginModule** m_pMessagePlugin = nullptr;  // kept, read by nothing
  CEdit m_edSearch;
  CString m_strSelected;
  std::atomic<int> m_nConnectionState{0};
  int m_bConversationOpen = 0;
  std::atomic<int> m_bLoadPending{1};
  int m_bShown = 0;
  int m_bSearchHint = 1;
  CButtonST m_btRefresh;
  CColorStatic m_stColour;
  CColorStatic m_stTitle;
  CDialog* m_pProgress = nullptr;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  LRESULT OnSmsLoaded(WPARAM wParam, LPARAM lParam);
  LRESULT OnNewSms(WPARAM wParam, LPARAM lParam);
  LRESULT OnSmsFull(WPARAM wParam, LPARAM lParam);
  LRESULT OnOpenConversation(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadFinished(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  void OnListClick(NMHDR* header, LRESULT* result);
  void OnSearchSetFocus();
  void OnSearchKillFocus();
  void OnSearchChange();
  void OnNewConversation();
  void OnDeleteConversation();
  void OnClearAll();
  void OnRefresh();
  void OnCloseButton();
  void OnMinimise();
  DECLARE_MESSAGE_MAP()

 private:
  // The load with the host's wait window (activation) or with the progress
  // window (refresh); its end arrives through the job's end delegate.
  void StartLoad(bool waitComing, HWND waitWindow);
  // Takes a load's end: the conversations built from what it read.
  bool TakeLoadResult();
  // The conversations were built while the link still asked the phone its
  // clock: they are grouped again once the distance has come (a PC copy
  // without the phone's stamp pairs by it).
  void AwaitPhoneClock(bool asking);
  void Fill();
  // The head row of the first selected row (-1 when none).
  int SelectedHeadRow() const;

  conversations::ConversationsModel m_model;
  conversations::CMultiLineListCtrl m_list;
  conversations::ConversationsLoad m_load;
  // A command's phone calls that may take long (a conversation's delete,
  // the clear of every store).
  toolkit::Job m_phoneJob;
  // Looks at the phone's clock taken while AwaitPhoneClock waits.
  int m_clockLooks = 0;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
