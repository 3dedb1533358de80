#pragma once
// CMessagesPaneDlg: the SMS and MMS window of the messages plug-in, a
// modeless skinned dialog (template 9000) with the folder tree of the
// stores on the left, the message list, the summary box under it, the
// search box and a row of command buttons. The plug-in object creates it
// hidden; the main program shows it and sends it its activation message.
//
// The window shows and drives; what it holds and decides is its model
// (MessagesModel.h: the store lists and the rules), the phone's stores are
// loaded by its load job (MessagesLoad.h: a thread of its own), and the
// device layer is reached through the device adapter (MessagesDevice.h),
// which hands out value types only. Tree and list controls are touched only
// on the window's thread.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/messages/ComposedMms.h"
#include "plugins/messages/KeptFiling.h"
#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesLoad.h"
#include "plugins/messages/MessagesModel.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/MessagesSendJob.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/toolkit/BatchJob.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/DropTreeCtrl.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/OwnWindows.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

namespace messages {

struct BackupContents;

// The skin section and the key of each control, in the order they are
// applied, with the class name the skin loader is told.
struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};
extern const SkinEntry kSkinEntries[30];
inline constexpr const char16_t* kSkinSection = u"UI_SMS_SECTION";

using toolkit::FindOwnWindow;
using toolkit::FindOwnWindowOfRole;
using toolkit::PostToOwnWindows;
using toolkit::PostToOwnWindowsOfRole;

// A tree label cut to the 260 characters a node text holds.
CString Cut260(const CString& text);

// The rows the message list shows (an owner-data list): the messages of the
// last fill, shared with the model's lists, and the texts made for them.
class MessageRows final : public IListRowSource {
 public:
  void Set(std::vector<MessageRef> rows, std::unique_ptr<RowFormatter> texts);
  void Clear();
  int Size() const { return static_cast<int>(m_rows.size()); }
  // The message of a row; null outside the rows.
  MessageRef At(int row) const;
  CString GetRowText(int row, int column) override;
  int GetRowImage(int row) override;

 private:
  std::vector<MessageRef> m_rows;
  std::unique_ptr<RowFormatter> m_texts;
};

}  // namespace messages

class CListPrinter;

// The folder tree: the drop target of rows dragged out of the list.
class CMyTreeCtrl : public CDropTreeCtrl {};

class CMessagesPaneDlg : public CDialog, public CCommonManager, public IDropTreeOwner {
 public:
  CMessagesPaneDlg();
  ~CMessagesPaneDlg() override;

  // Registers template 9000 (once per process) and creates the window
  // hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();

  // Close of the plug-in: frees what the window owns; the window stays.
  void Cleanup();
  // The host's question before it activates the window: 1 when a load of the
  // phone's stores with its wait window is due.
  int GetLoadState();

  // --- layout, skin and texts
  void ApplySkin();
  void ApplyTexts();

  // --- folder tree and list
  void BuildStoreTree();
  void BuildListColumns();
  void BuildListImages();
  void SetListHeader(int boxType);
  // Shows `records` in the list, sorted as the list is; their texts are
  // made for this fill (language texts and contacts' names looked up once).
  void FillList(const std::vector<messages::MessageRef>& records);
  void ClearList();
  void ShowFolderSummary(const _MEC_MSG_BOX* folder);
  void UpdateUnreadFlag();
  // Tells the main program that the unread flag was written.
  void NotifyUnreadFlag();
  void FreeNodeData(HTREEITEM item);
  void BuildBoxNodes(int location);
  void RebuildPhoneRoot();
  // Adds or removes the second SIM's node as the phone has a card there.
  void MatchSecondSimNode();
  void ShowFolder(int location, uint32_t boxId);
  // ReadStore, then the whole store in the list.
  void LoadStore(int location);
  void UpdateTreeCounts(HTREEITEM node);
  // A SIM node's label: StoreLabel(label) with the store's count (none for
  // a store the last load could not read).
  CString SimCountLabel(int label, int location);
  void UpdateAllTreeCounts();
  // The list-click rules: summary, selected message and the buttons.
  void HandleListClick();
  // Whether a tree item is the PC node or lies below it.
  bool InPcTree(HTREEITEM item) const;
  // Selects the PC node and shows its messages, as a click on it does.
  void ShowPcRoot();
  // Selects the tree's node of the folder at `location` with `boxId` (-1: the
  // store itself) and shows it as a click on it does, without reading the
  // store; false when the tree has no such node.
  bool ShowFolderAgain(int location, uint32_t boxId);
  // Starts the load of the phone-side stores and waits in the progress
  // window until it ends (a click on a store that was never loaded).
  virtual void LoadPhoneStoresWithProgress();
  // Starts the load job (MessagesLoad.h) for this window.
  void StartLoadThread(bool waitComing, HWND waitWindow = nullptr);
  // The same load with no wait window, for the unit of the hand-over queue
  // that waits for the phone's list (AfterPhoneLoad).
  void StartQuietLoad();
  // Stops a running load and waits for it; the stopped load closes no
  // window and leaves the phone's stores due unless it had read them all.
  void StopLoadThread();
  // 1 when the store of `location` cannot take the pending count more.
  int IsStoreFull(int location) { return m_model.IsFull(location, m_model.Pending()) ? 1 : 0; }
  void RelabelStore(int location);
  // A store's name in the current language: 0 the PC, 1 the phone, 2 the
  // SIM card, 3 the first and 4 the second of two (a SIM name may be a
  // format with its count). Read when used, so a language change reaches
  // every text made from it.
  CString StoreLabel(int index) const;
  // Opens the compose dialog (CMessagesPaneNewDlg::Mode) on `message`.
  void OpenCompose(int mode, const messages::StoredMessage* message);
  // Gives the entries of the record's store list that lack content the
  // record's content path.
  void SyncMessageData(const messages::StoredMessage& record);
  void EnableCommandButtons(BOOL enable);
  // --- sending stored messages again (MessagesResend.cpp): the selected
  // drafts and unsent messages, one record per receiver (SMS) or message
  // (MMS), sent by a job whose turns are reported to this window; each
  // command returns once its job has ended.
  void OnSendSelectedSms();
  void OnSendSelectedMms();
  // Opens the progress box of the job's plan and runs the job to its end.
  void RunResend(std::unique_ptr<messages::ResendJob> job);
  // The selected messages of a type, in list order, at most `most`.
  std::vector<messages::MessageRef> SelectedOfType(int type, size_t most);
  // The SIM that sends (0 on a one-SIM phone); false when the user cancelled.
  bool ChooseSendSim(int& sim);
  // The same, from a choice the settings made before.
  bool ChooseSendSim(const messages::SimChoice& choice, int& sim);
  void SendNotice(const char16_t* key);
  // --- the MMS composer (MessagesMmsEditor.cpp)
  // Starts the composer for a new MMS, or on an existing one's file.
  void StartMmsEditor();
  // A composer window this window started is open: it is brought to the
  // front and nothing of the edit changes (true); else false.
  bool RaiseOpenComposer();
  // The composer window of a process `ofProcess` accepts, or null.
  static HWND ComposerWindowOf(const std::function<bool(DWORD)>& ofProcess);
  // `edit`: the message the composer is opened for (edit, forward), bound
  // to that composer run.
  void OpenMmsEditor(const CString& subject, const CString& path, const CString& receivers,
                     const messages::StoredMessage* edit = nullptr);
  // A Send or a Save from the composer this window started (the notice's
  // texts, its process): taken as soon as the composed file is copied, the
  // composer answered at once (mmslink::DraftFiled), and carried out from
  // the queue (CarryOutHandOver); refused without waiting when its
  // receivers or a store full by count refuse it; answered with the number
  // of the one taken when its run handed one over before.
  void TakeHandOver(const messages::EditorTexts& notice, DWORD sender);
  // Carries out the next unit of the queue (the records a run before left,
  // then the hand-overs taken, in order) unless one is carried out now:
  // each from its start to its HandOverEnded, its SIM choice, job and
  // notices included.
  void CarryOutHandOver();
  void CarryOut(const messages::ComposedMms::HandOver& handOver);
  // The unit carried out has ended: the next one goes on.
  void HandOverEnded();
  // A hand-over of a composer left open across a restart: the message the
  // run before bound it to, looked up in its store (the PC's read first, on
  // the hand-over job, when the window has no current list of it; the
  // phone's loaded by the window's load, AfterPhoneLoad), then carried out
  // over that message, or as a new one when it is gone.
  void FindEditThenCarryOut(messages::ComposedMms::HandOver handOver);
  // A store's list read for a hand-over becomes the window's; one that
  // could not be read leaves the window's as is.
  void TakeStoreRead(messages::MessagesModel::ReadList& read);
  // Whether the window has loaded the phone's list and its folders.
  bool PhoneListKnown() const;
  // Runs `then` (the unit of the hand-over queue carried out now) once the
  // window holds the phone's list: at once when it does or the phone is not
  // linked; else once the window's load that runs has ended, or one started
  // now that no window waits for (a quiet one: the window stays as it is,
  // hidden or shown, and takes input). That load is the window's own (its
  // folders built, the phone loaded, no second one read beside it, Stop at
  // a close ends it at its next record); whatever it gave, `then` runs once.
  // The busy sign says `busyKey`'s text meanwhile.
  void AfterPhoneLoad(const char16_t* busyKey, std::function<void()> then);
  // The window's load has given its answer (ended, or stopped for good):
  // the unit that waits for it goes on.
  void PhoneLoadAnswered();
  // The composed message of `handOver` stored as a draft, or sent, after
  // the composer has ended, on the hand-over job (RunHandOverJob), with the
  // receivers, subject, store and SIM it was taken with, working on its
  // edit, the message its composer was opened for: the outcome is told at
  // the job's end, and a message no store took is kept as its copy, named.
  // The hand-over's record goes as soon as a store or the phone holds the
  // message (sent, or filed as unsent or as a draft), before anything is
  // said.
  void SaveComposedMms(const messages::ComposedMms::HandOver& handOver);
  void SendComposedMms(const messages::ComposedMms::HandOver& handOver);
  // Runs `work` on the hand-over job, the busy sign saying `busyKey`'s
  // text meanwhile; `ended` runs on this thread once the work has ended,
  // and then the unit ends (HandOverEnded) unless more of it follows
  // (`endsUnit` false: `ended` carries it on). The window goes on taking
  // input however long the phone keeps its answer (up to the device
  // layer's bound).
  void RunHandOverJob(toolkit::Job::Work work, const char16_t* busyKey, std::function<void()> ended,
                      bool endsUnit = true);
  // Whether a unit of the hand-over queue is being carried out (its end
  // not handled).
  bool HandOverBusy() const { return m_bHandOverBusy; }
  // Why no hand-over can be taken: "MMSHandOver" is no private folder.
  CString FolderNotice();
  void KeptComposedFile(const std::string& copy);
  // Files as drafts the hand-overs a run before took and no store holds
  // (KeptHandOvers.h, KeptFiling.h), once a run, as a unit of the
  // hand-over queue, on its job, and says so: each where it was meant to go
  // (the phone when it is linked and its folders are known, read from it
  // first when the window has not loaded them), else in the PC's drafts. A
  // message no store takes stays kept, and is named.
  void FileKeptHandOvers();
  void FileKeptHandOversNow();
  // What the filing did, said after `told` (the folder's refusal), with
  // the records that did not read (`refused`).
  void TellKeptFiled(CString told, messages::Filing filing, std::vector<std::string> refused);
  // The answer to the composer window of process `pid`, whichever it is,
  // about its hand-over `handOver`.
  static void AnswerComposerProcess(DWORD pid, mmslink::DraftFiled filed, uint32_t handOver);
  // The composer started, its hand-back and the edit it belongs to.
  messages::ComposedMms& Composed() { return m_composed; }
  const CString& ProgramFolder() const { return m_strProgramFolder; }
  // --- viewing (MessagesView.cpp)
  // Hands an MMS file to the preview library's PreviewMms; nothing while the
  // composer is open or without the library.
  void PreviewMmsFile(const CString& title, const CString& mmsPath);
  // The viewed message, read in its store: on the phone and in the store list.
  void MarkViewedRead(messages::StoredMessage& viewed);
  // --- the store job (MessagesBackupCmds.cpp): the reads and writes of
  // the stores and files a command makes and waits for (backup, restore,
  // MMS fetches, the read mark, copy and cut, clearing a folder). Runs `work` on it, the box following
  // `progress`; false when the window stopped it first.
  bool RunStoreJob(toolkit::Job::Work work, std::function<void(const toolkit::JobProgress&)> progress = nullptr);
  // ReadStore by the store job.
  void ReadStoreByJob(int location);
  // An MMS's content fetched from the phone by the store job; false when it
  // could not be.
  bool FetchMmsByJob(messages::StoredMessage& message);
  // The message saved as a new record, or over its stored self
  // (`replace`), by the store job.
  _MEC_ERROR SaveByJob(messages::StoredMessage& message, bool replace);
  void WriteBackupFile(const CString& path, const std::vector<messages::MessageRef>& list);
  // Saves records read from a backup file into the emptied store `target`
  // up to the first one it refuses or a Cancel; true when every record was
  // stored. `failure` says what stopped it, `saved` holds what was stored.
  bool RestoreBackupFile(std::vector<messages::StoredMessage> records, int target, CString& failure,
                         std::vector<messages::StoredMessage>& saved);
  CString BackupFaultText(const messages::BackupContents& contents);
  // The file a backup (save) or restore (open) dialog chose; empty when
  // cancelled.
  virtual CString AskBackupPath(bool save, bool phone);
  void RestoreInto(int target);
  int BackupNotice(const char16_t* key, int style);
  // --- buttons and menus (MessagesCommands.cpp)
  // The context menu and the Send menu loaded again with their texts.
  void ApplyMenuTexts();
  // The New and Reply buttons' drop-down menus, built with their texts.
  void BuildNewMenu();
  void BuildReplyMenu();
  // Enables or grays every command of the context menu and the command
  // buttons for the selection, the folder, the clipboard and the link.
  void UpdateMenuStates();
  HMENU ContextMenu() const { return m_hContextMenu; }
  HMENU SendMenu() const { return m_hSendMenu; }
  HMENU NewMenu() const { return m_hNewMenu; }
  HMENU ReplyMenu() const { return m_hReplyMenu; }
  // --- saving as text (MessagesTextExport.cpp)
  // The file's text without the byte-order mark: the column titles, then a
  // line per selected SMS or MMS row.
  CString BuildTextExport(CListCtrl& list);
  // --- the clipboard lists (MessagesClipboard.cpp)
  // Copies the selected SMS and MMS into the paste list (mode 0 copy, 1
  // cut), and the paste list into the copy or the cut list.
  void CollectSelection(int mode);
  // 1 when the paste list may be dropped on `item`; the item then becomes
  // the selected folder.
  int CanDropOn(HTREEITEM item);
  bool IsDragging() const override { return m_bDragging != 0; }
  void EndDragging() override { m_bDragging = FALSE; }
  // Rows of the list are dragged (the list's begin-drag, or a test's).
  void BeginDragging() { m_bDragging = TRUE; }
  bool CanDropOnNode(HTREEITEM node) override { return CanDropOn(node) == 1; }
  void DropOnNode(HTREEITEM) override { OnPaste(); }

  // State the host, the load and the tests read.
  int ConnectionState() const { return m_nConnectionState.load(); }
  int PhoneLoaded() const { return m_bPhoneLoaded.load(); }
  // The link and the phone's stores as the host and a load leave them, for
  // a window driven without them.
  void SetConnectionState(int state) { m_nConnectionState = state; }
  void SetPhoneLoaded(bool loaded) { m_bPhoneLoaded = loaded ? 1 : 0; }
  void SetNeedsLoad(bool due) { m_bNeedsLoad = due ? 1 : 0; }
  // Whether the search box shows its hint (its text then filters nothing).
  bool SearchHint() const { return m_bSearchHint != 0; }
  void SetSearchHint(bool shown) { m_bSearchHint = shown ? 1 : 0; }
  // What the last copy or cut collected came from a cut.
  bool CutMode() const { return m_bCut != 0; }
  // What the Send button sends of the selection.
  bool SendsSms() const { return m_bSendSms != 0; }
  bool SendsMms() const { return m_bSendMms != 0; }
  // The compose dialog's records reported sent in its running batch.
  int SentOk() const { return m_nSentOk; }
  // The load's progress window while it shows.
  const CDialog* LoadProgress() const { return m_pProgress; }
  // The last record the compose dialog saved; the store list shares it.
  const messages::MessageRef& LastSaved() const { return m_pSaved; }
  CImageList& ListImages() { return m_listImages; }
  CImageList& TreeImages() { return m_treeImages; }
  int NeedsLoad() const { return m_bNeedsLoad.load(); }
  int AutoLoad() const { return m_nAutoLoad.load(); }
  bool LoadRunning() const { return m_load.Running(); }
  const _MEC_MSG_BOX* RootRecord(int store) const { return m_rootBoxes[store].get(); }
  HTREEITEM RootItem(int store) const { return m_hRootItems[store]; }
  HMODULE PreviewLibrary() const { return m_hPreviewLibrary; }
  CMyTreeCtrl& Tree() { return m_tree; }
  CSortListCtrl& List() { return m_list; }
  messages::MessagesModel& Model() { return m_model; }
  // The folder records of box nodes the window owns now.
  size_t BoxRecordCount() const { return m_boxRecords.size(); }
  // The notice and progress boxes of the window's commands; tests hand it
  // recording ones.
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter in the list opens the selected message.
  void OnOK() override;
  void OnCancel() override {}

  // The message map's handlers. Each is virtual so that a derived window
  // (the tests' recorder) sees which one a message reached.
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual LRESULT OnNcHitTest(CPoint point);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  virtual void OnMinimise();
  virtual void OnHide();
  virtual void OnNewButton();
  virtual void OnEditMessage();
  virtual void OnNewSms();
  virtual void OnNewMms();
  virtual void OnCopy();
  virtual void OnCut();
  virtual void OnPaste();
  virtual void OnDelete();
  virtual void OnClearFolder();
  virtual void OnSendButton();
  virtual void OnSendSms();
  virtual void OnSendMms();
  virtual void OnReplySms();
  virtual void OnReplyMms();
  virtual void OnForward();
  virtual void OnView();
  virtual void OnSelectAll();
  virtual void OnSelectNone();
  virtual void OnSaveAsText();
  virtual void OnPrint();
  // The page header and footer of a printed list (MessagesPrint.cpp).
  static void PrintHeaderFooter(CListPrinter* printer, int page, BOOL isHeader);
  virtual void OnBackupPc();
  virtual void OnBackupPhone();
  virtual void OnRestorePc();
  virtual void OnRestorePhone();
  virtual void OnClearSearch();
  virtual void OnRefresh();
  virtual void OnSearchChange();
  virtual void OnSearchSetFocus();
  virtual void OnSearchKillFocus();
  virtual void OnSummarySetFocus();
  virtual void OnTreeClick(NMHDR* header, LRESULT* result);
  virtual void OnListClick(NMHDR* header, LRESULT* result);
  virtual void OnListContextMenu(NMHDR* header, LRESULT* result);
  virtual void OnListDoubleClick(NMHDR* header, LRESULT* result);
  virtual void OnListBeginDrag(NMHDR* header, LRESULT* result);
  virtual LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnNewMessage(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnIgnored(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnLanguageChanged(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnComposeSaved(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnSendProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnSendSourceDeleted(WPARAM wParam, LPARAM lParam);
  LRESULT OnFileKeptHandOvers(WPARAM wParam, LPARAM lParam);
  // One record of the Send command's job (wParam its step).
  void OnResendStep(const sms::SmsSendJob::Step& step);
  // The end of a send batch: the store's root shown and the summary box.
  void ShowSendSummary(const messages::SendReport& report, int location);
  virtual LRESULT OnConversationsLoaded(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnEditorNotice(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnPluginKey(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadFinished(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- controls and state, in the order of the window's data model (the
  // store shown, its box ids, the selection, the store, shown and clipboard
  // lists are the model's; the composer's hand-back is ComposedMms)
  CButtonST m_btClose, m_btMinimise;
  CImageList m_listImages;
  CButtonST m_btNew, m_btEdit, m_btDelete, m_btCopy, m_btCut, m_btSend, m_btPaste;
  CSortListCtrl m_list;
  CMyTreeCtrl m_tree;
  CString m_strSendProgress;
  CString m_strProgramFolder;
  std::unique_ptr<CDialog> m_pEditorNotice;  // the hidden "MMS_manageRas" window
  _MEC_MSG_BOX* m_pCurrentFolder = nullptr;
  int m_nTreeIcons[14] = {};
  int m_nListColumns = 0;
  int m_nSentOk = 0;
  // Records of the running send batch not sent and kept in the PC's outbox.
  int m_nKeptOnPc = 0;
  // Of those, the ones whose whole message went out and whose answer was
  // lost: kept as drafts of the PC.
  int m_nNotKnown = 0;
  std::atomic<int> m_nAutoLoad{0};
  HTREEITEM m_hRootItems[messages::kStoreCount] = {};
  HTREEITEM m_hPcDraftItem = nullptr, m_hPhoneDraftItem = nullptr, m_hPcSentItem = nullptr, m_hPhoneSentItem = nullptr;
  int m_nCurrentBoxId = -1;
  std::unique_ptr<_MEC_MSG_BOX> m_rootBoxes[messages::kStoreCount];
  std::unique_ptr<messages::StoredMessage> m_pViewed;
  HMODULE m_hPreviewLibrary = nullptr;
  CButtonST m_btSearch, m_btForward, m_btReply, m_btSearchPicture, m_btRefresh, m_btMessagesIcon;
  CEdit m_edSearch;
  std::atomic<int> m_nConnectionState{0};
  std::atomic<int> m_bShown{0};
  std::atomic<int> m_bPcShown{0};
  std::atomic<int> m_bPhoneLoaded{0};
  std::atomic<int> m_bNeedsLoad{1};
  // The last load state given to the host: it opens its wait window then.
  std::atomic<int> m_bHostWaits{0};
  // The last record the compose dialog saved; the store list shares it.
  messages::MessageRef m_pSaved;
  int m_nSelectedFolderKind = 6;
  _MEC_MSG_BOX* m_pSelectedFolder = nullptr;
  CEdit m_edSummary;
  int m_bCut = 0;
  HMENU m_hContextMenu = nullptr;
  HMENU m_hNewMenu = nullptr, m_hReplyMenu = nullptr;
  HMENU m_hSendMenu = nullptr;
  CButtonST m_btLogo;
  CColorStatic m_captions[11];
  CImageList m_treeImages;
  // Set by the list while rows are dragged (window thread only).
  BOOL m_bDragging = FALSE;
  int m_bSearchHint = 1;
  CDialog* m_pProgress = nullptr;
  // Why the last load failed (a language key), until it is told.
  const char16_t* m_pLoadFailure = nullptr;
  HTREEITEM m_hClickedItem = nullptr;
  int m_bSendSms = 0, m_bSendMms = 0;

  // The counts a folder's label shows (a sub-folder's messages; an inbox's
  // unread and read ones; an outbox's, drafts' or sent box's), read from
  // the stores, and the label made of them.
  struct BoxCounts {
    int first = 0, second = 0;
  };
  static BoxCounts ReadBoxCounts(const _MEC_MSG_BOX& box, bool subFolder);
  CString BoxText(const _MEC_MSG_BOX& box, bool subFolder, const BoxCounts& counts);
  // Runs `read` (the tree's reads of the stores: folders and counts) on the
  // store job and waits for it.
  void ReadStores(const std::function<void()>& read);
  void IconsOf(const _MEC_MSG_BOX& box, bool subFolder, bool first, int& image, int& selected) const;
  HTREEITEM InsertRoot(int store, int location, const CString& label, int iconPair, HTREEITEM after);
  // Frees one node's record: a root's goes back to its member, a box's out
  // of m_boxRecords.
  void ReleaseRecord(_MEC_MSG_BOX* record);
  // What a load that ended reported: the stores are read, and no load is
  // due; or a failure, which TellLoadFailure tells once the window shows
  // what the load left.
  void TakeLoadResult();
  void TellLoadFailure();
  // The fill itself: `rows` in the list with their texts, redrawn once.
  void ShowRows(std::vector<messages::MessageRef> rows, std::unique_ptr<messages::RowFormatter> texts);
  // Copy and cut: the selection onto the clipboard lists.
  void TakeSelection(int mode);
  void EnablePaste(bool enable);
  int Notice(const CString& text, int style);
  // The folder records of box nodes; a node's item data points into it.
  std::vector<std::unique_ptr<_MEC_MSG_BOX>> m_boxRecords;
  // Stops the window's jobs, which then tell it nothing more.
  void StopJobs();
  messages::MessagesModel m_model;
  messages::ComposedMms m_composed;
  // The message a composed draft stored over itself replaces, and whether
  // it was stored over itself, while its save report is handled
  // (OnComposeSaved): the edit mode may be another edit's by then.
  std::optional<messages::StoredMessage> m_replacedBySave;
  std::optional<bool> m_composedSaveEdit;
  // The composed MMS saved or sent now (those taken meanwhile wait in the
  // queue for its end).
  toolkit::Job m_handOverJob;
  bool m_bHandOverBusy = false;
  // The busy sign: a line over the list saying what the window waits for
  // (`key`'s text; null hides it).
  void ShowBusySign(const char16_t* key);
  // The busy sign's text while a message is stored in `location`.
  static const char16_t* SavingKey(int location);
  CColorStatic m_busySign;
  // The hand-overs a run before left were filed (once a run), or wait for
  // their turn in the queue.
  bool m_bKeptFiled = false;
  bool m_bKeptDue = false;
  // Files `kept` on the hand-over job from the stores as the window holds
  // them now, and tells it after `told` with the records `refused`.
  void FileKeptWithStores(std::vector<messages::KeptHandOver> kept, CString told, std::vector<std::string> refused);
  // What the unit of the queue carried out now does once the window's load
  // of the phone has answered (AfterPhoneLoad), and whether the load that
  // runs is the quiet one it started.
  std::function<void()> m_afterPhoneLoad;
  bool m_bQuietLoad = false;
  messages::MessageRows m_rows;
  messages::LoadJob m_load;
  // The Send command's job and whether its progress box shows.
  std::unique_ptr<messages::ResendJob> m_resend;
  bool m_bResendBox = false;
  // The commands' work on the stores and files (RunStoreJob).
  toolkit::Job m_storeJob;
  // The records of a delete, one at a time behind the box.
  toolkit::BatchJob m_batches;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
