/*
 * Finds Bluetooth devices through a library loaded at run time, lists them and pairs the one the
 * user picks. OnSearch starts a job and opens a modal wait window; the job runs Search and reports
 * its results back, SearchEnded turns them into rows and closes the wait window. OnPair then hands
 * a copy of the selected record to CBthAuthDlg, which makes the authentication call and leaves the
 * result in its m_nPaired. A list row and its entry in m_found share one index, so the two must be
 * filled and cleared together.
 */
#include "shell/BthDialogs.h"

#include <cstring>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/window/dialog_template.h"
#include "shell/ProcessDlg.h"

using namespace shell;

namespace {

constexpr LPCWSTR kSection = u"UI_BLUETOOTH_SECTION";
constexpr LPCWSTR kLibrary = u"RadioPair.dll";

// Each id ties a template item to its DDX_Control binding and, for the buttons, to a message map
// entry. Ids within one dialog must differ.
enum {
  IDC_AUTH_DEVNAME = 1131,
  IDC_AUTH_DEVADDR = 1132,
  IDC_AUTH_NAME_CAPTION = 1133,
  IDC_AUTH_ADDR_CAPTION = 1134,
  IDC_AUTH_CODE_CAPTION = 1135,
  IDC_AUTH_OK = 1136,
  IDC_AUTH_CANCEL = 1137,
  IDC_AUTH_CODE = 1143,
  IDC_SEARCH = 1130,
  IDC_LIST_TITLE = 1138,
  IDC_TIPS = 1139,
  IDC_DEVICE_LIST = 1140,
  IDC_PAIR = 1141,
  IDC_SEARCH_CANCEL = 1142,
};

void RegisterTemplates() {
  // Both dialogs call this from their constructors, in whatever order they are made, so the flag
  // makes one call register both templates and the later ones do nothing.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    velmar::DialogTemplate search;
    search.id = IDD_BTH_SEARCH;
    search.rect = {0, 0, 360, 280};
    search.style = WS_POPUP | DS_CENTER;
    // Item rectangles are left, top, right, bottom: {92, 240, 172, 264} is a button 80 wide and 24
    // high, and the next one starts at 180, leaving a gap of 8.
    search.items = {
        {u"Static", u"", IDC_LIST_TITLE, {12, 6, 300, 24}, label},
        {WC_LISTVIEW, u"", IDC_DEVICE_LIST, {16, 36, 344, 196},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {u"Static", u"", IDC_TIPS, {16, 204, 344, 222}, label},
        {u"Button", u"", IDC_SEARCH, {92, 240, 172, 264}, button},
        {u"Button", u"", IDC_PAIR, {180, 240, 260, 264}, button},
        {u"Button", u"", IDC_SEARCH_CANCEL, {268, 240, 348, 264}, button},
    };
    velmar::RegisterDialogTemplate(search);
    velmar::DialogTemplate auth;
    auth.id = IDD_BTH_AUTH;
    auth.rect = {0, 0, 360, 280};
    auth.style = WS_POPUP | DS_CENTER;
    auth.items = {
        {u"Static", u"", IDC_AUTH_NAME_CAPTION, {16, 44, 110, 62}, label},
        {u"Static", u"", IDC_AUTH_DEVNAME, {116, 44, 344, 62}, label},
        {u"Static", u"", IDC_AUTH_ADDR_CAPTION, {16, 72, 110, 90}, label},
        {u"Static", u"", IDC_AUTH_DEVADDR, {116, 72, 344, 90}, label},
        {u"Static", u"", IDC_AUTH_CODE_CAPTION, {16, 100, 110, 118}, label},
        {u"Edit", u"", IDC_AUTH_CODE, {116, 98, 344, 120}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {u"Button", u"", IDC_AUTH_OK, {180, 240, 260, 264}, button | BS_DEFPUSHBUTTON},
        {u"Button", u"", IDC_AUTH_CANCEL, {268, 240, 348, 264}, button},
    };
    velmar::RegisterDialogTemplate(auth);
  });
}

// Gives null both when the library is not loaded and when it has no export of that name, so
// callers test the pointer before calling. The cast is unchecked: F must match the export's real
// signature and calling convention.
template <typename F>
F Export(HMODULE library, const char* name) {
  return library ? reinterpret_cast<F>(GetProcAddress(library, name)) : nullptr;
}

}  // namespace

namespace shell {

// Returns a string literal, so the pointer stays valid and needs no freeing. A class value outside
// the four known ones falls to the default key instead of failing.
LPCWSTR BthClassTextKey(int deviceClass) {
  switch (deviceClass) {
    case BTH_CLASS_MOBILE: return u"BTH_DEVSEARCH_DEVTYPE_MOBILE";
    case BTH_CLASS_PDA: return u"BTH_DEVSEARCH_DEVTYPE_PDA";
    case BTH_CLASS_SMARTPHONE: return u"BTH_DEVSEARCH_DEVTYPE_SMARTPHONE";
    case BTH_CLASS_WIRELESS_MODEM: return u"BTH_DEVSEARCH_DEVTYPE_WIRELESSMODEM";
    default: return u"BTH_DEVSEARCH_DEVTYPE_UNCLASSIFYED";
  }
}

}  // namespace shell

// ---------------------------------------------------------------------------
// Pairing dialog

BEGIN_MESSAGE_MAP(CBthAuthDlg, CShellDialog)
ON_BN_CLICKED(IDC_AUTH_OK, &CBthAuthDlg::OnOK)
ON_BN_CLICKED(IDC_AUTH_CANCEL, &CBthAuthDlg::OnCancel)
END_MESSAGE_MAP()

CBthAuthDlg::CBthAuthDlg(CWnd* parent) : CShellDialog(IDD_BTH_AUTH, parent) {
  RegisterTemplates();
  // A failed load leaves the handle null and does not stop the dialog from opening; OnOK tries
  // again. Windows counts loads per process, so this handle and the search dialog's are each
  // released by their own FreeLibrary.
  m_hRadioPair = LoadLibrary(kLibrary);
}

CBthAuthDlg::~CBthAuthDlg() {
  if (m_hRadioPair) FreeLibrary(m_hRadioPair);
}

// Binds the members to their windows. OnInitDialog works on the controls through these members, so
// a control added to the template needs a line here before it can be used there.
void CBthAuthDlg::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AUTH_CODE, m_edCode);
  DDX_Control(pDX, IDC_AUTH_OK, m_btOK);
  DDX_Control(pDX, IDC_AUTH_CANCEL, m_btCancel);
  DDX_Control(pDX, IDC_AUTH_NAME_CAPTION, m_stNameCaption);
  DDX_Control(pDX, IDC_AUTH_DEVNAME, m_stName);
  DDX_Control(pDX, IDC_AUTH_ADDR_CAPTION, m_stAddressCaption);
  DDX_Control(pDX, IDC_AUTH_DEVADDR, m_stAddress);
  DDX_Control(pDX, IDC_AUTH_CODE_CAPTION, m_stCodeCaption);
}

BOOL CBthAuthDlg::OnInitDialog() {
  CShellDialog::OnInitDialog();
  // The record's texts end within their fields, whatever the library wrote.
  m_record.szName[std::size(m_record.szName) - 1] = 0;
  // Writing the last element costs a text its final character only when it fills the whole array;
  // a shorter one already ends earlier and is unchanged.
  m_record.szAddress[std::size(m_record.szAddress) - 1] = 0;
  LoadDialogImage(this, kSection, u"UI_BLUETOOTH_SEARCHANDAUTH_BG");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_BLUETOOTH_AUTH_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_BLUETOOTH_AUTH_CANCEL");
  LoadCtrlProperty(&m_stNameCaption, u"CColorStatic", kSection, u"UI_BLUETOOTH_STA_BTHDEV");
  LoadCtrlProperty(&m_stName, u"CColorStatic", kSection, u"UI_BLUETOOTH_STA_DEVNAME");
  LoadCtrlProperty(&m_stAddressCaption, u"CColorStatic", kSection, u"UI_BLUETOOTH_STA_BTHADDR");
  LoadCtrlProperty(&m_stAddress, u"CColorStatic", kSection, u"UI_BLUETOOTH_STA_DEVADDR");
  LoadCtrlProperty(&m_stCodeCaption, u"CColorStatic", kSection, u"UI_BLUETOOTH_STA_PARICODE");
  LoadCtrlProperty(&m_edCode, u"CEdit", kSection, u"UI_BLUETOOTH_EDIT_CODE");
  m_btOK.SetWindowText(GetString(u"BTH_BTN_OK"));
  m_btCancel.SetWindowText(GetString(u"BTH_BTN_CANCEL"));
  SetLabel(m_stNameCaption, GetString(u"BTH_STATIC_DEVNAME"));
  SetLabel(m_stName, CString(m_record.szName));
  SetLabel(m_stAddressCaption, GetString(u"BTH_STATIC_DEVADDR"));
  SetLabel(m_stAddress, CString(m_record.szAddress));
  SetLabel(m_stCodeCaption, GetString(u"BTH_STATIC_AUTHCODE"));
  m_edCode.SetWindowText(u"");
  m_edCode.SetFocus();
  // FALSE tells the dialog manager that the focus was set here, on the code field; TRUE would let
  // it choose the focus itself.
  return FALSE;
}

// Ends with IDOK even when the pairing failed, so a caller has to read m_nPaired as well as the
// result of DoModal. The library call is made on the dialog's own thread, which handles no input
// until it returns.
void CBthAuthDlg::OnOK() {
  CString code;
  m_edCode.GetWindowText(code);
  if (!m_hRadioPair) m_hRadioPair = LoadLibrary(kLibrary);
  auto authenticate = Export<PFN_AuthenticateRemoteBtDevice>(m_hRadioPair, "AuthenticateRemoteBtDevice");
  // The && binds before the ?:, so the result is 1 only when the export exists and returned 0. A
  // typed code of "1234" is passed with length 4, and an empty field is passed on with length 0.
  m_nPaired = authenticate && authenticate(m_record.szAddress, code.GetString(), code.GetLength()) == 0 ? 1 : 0;
  EndDialog(IDOK);
}

void CBthAuthDlg::OnCancel() {
  m_nPaired = 0;
  EndDialog(IDCANCEL);
}

// ---------------------------------------------------------------------------
// Search dialog

struct CBTDevSearch::Exports {
  // OnSearch fills these pointers and the job keeps its own copy, so it never reads m_hRadioPair.
  // Any of them may be null, and they hold only while the library stays loaded.
  PFN_InitBTConnection init;
  PFN_GetLocalRadioCount radios;
  PFN_SearchRemoteBthDevice search;
  PFN_GetRemoteBthDeviceCount count;
  PFN_GetRemoteBthDeviceInfo info;
};

BEGIN_MESSAGE_MAP(CBTDevSearch, CShellDialog)
ON_BN_CLICKED(IDC_SEARCH, &CBTDevSearch::OnSearch)
ON_BN_CLICKED(IDC_PAIR, &CBTDevSearch::OnPair)
ON_BN_CLICKED(IDC_SEARCH_CANCEL, &CBTDevSearch::OnCancel)
END_MESSAGE_MAP()

CBTDevSearch::CBTDevSearch(CWnd* parent) : CShellDialog(IDD_BTH_SEARCH, parent) {
  RegisterTemplates();
  m_hRadioPair = LoadLibrary(kLibrary);
  // One handler serves every search of this dialog. It captures this, so the job has to be stopped
  // before the dialog's members go.
  m_search.OnEnd([this](const toolkit::JobResult&) { SearchEnded(); });
}

CBTDevSearch::~CBTDevSearch() {
  // This comes before FreeLibrary for two reasons: the job may be executing library code, and
  // StopSearch needs the handle to look up CancelRemoteBthSearch.
  StopSearch();
  if (m_hRadioPair) FreeLibrary(m_hRadioPair);
}

void CBTDevSearch::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEVICE_LIST, m_list);
  DDX_Control(pDX, IDC_SEARCH, m_btSearch);
  DDX_Control(pDX, IDC_PAIR, m_btPair);
  DDX_Control(pDX, IDC_SEARCH_CANCEL, m_btCancel);
  DDX_Control(pDX, IDC_LIST_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_TIPS, m_stTips);
}

BOOL CBTDevSearch::OnInitDialog() {
  CShellDialog::OnInitDialog();
  // Clears what an earlier run of the same object may have chosen, so that a cancelled run leaves
  // no old device behind.
  memset(&m_chosen, 0, sizeof m_chosen);
  m_btPair.EnableWindow(FALSE);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_list.InsertColumn(0, GetString(u"BTH_DEVSEARCH_LISTTIT_NAME"), LVCFMT_LEFT, 100);
  m_list.InsertColumn(1, GetString(u"BTH_DEVSEARCH_LISTTIT_ADDR"), LVCFMT_LEFT, 100);
  m_list.InsertColumn(2, GetString(u"BTH_DEVSEARCH_LISTTIT_TYPE"), LVCFMT_LEFT, 85);
  m_list.InsertColumn(3, GetString(u"BTH_DEVSEARCH_LISTTIT_STAT"), LVCFMT_LEFT, 100);
  LoadDialogImage(this, kSection, u"UI_BLUETOOTH_SEARCHANDAUTH_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_BLUETOOTH_TIT_DECLIST");
  LoadCtrlProperty(&m_stTips, u"CColorStatic", kSection, u"UI_BLUETOOTH_SEARCH_TIPS");
  LoadCtrlProperty(&m_btSearch, u"CButtonST", kSection, u"UI_BLUETOOTH_BT_SEARCH");
  LoadCtrlProperty(&m_btPair, u"CButtonST", kSection, u"UI_BLUETOOTH_BT_AUTHBTH");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_BLUETOOTH_BT_SEARCHCANCEL");
  LoadCtrlProperty(&m_list, u"CListCtrl", kSection, u"UI_BLUETOOTH_LC_DECLIST");
  SetLabel(m_stTitle, GetString(u"BTH_DEVSEARCH_TIT"));
  m_btSearch.SetWindowText(GetString(u"BTH_BTN_SEARCH"));
  m_btPair.SetWindowText(GetString(u"BTH_BTN_PAIR"));
  m_btCancel.SetWindowText(GetString(u"BTH_BTN_CANCEL"));
  return TRUE;
}

void CBTDevSearch::OnSearch() {
  // A search whose wait window the user closed may still run: it ends
  // first, so one search runs at a time.
  StopSearch();
  m_list.DeleteAllItems();
  m_found.clear();
  m_btSearch.EnableWindow(FALSE);
  m_btPair.EnableWindow(FALSE);
  // Reset before the job starts, so the test after DoModal reacts to this search only.
  m_noticeDue = false;

  // The handle may be null even after a good first load, because SearchEnded releases the library
  // when initialising failed or no radio was found.
  if (!m_hRadioPair) m_hRadioPair = LoadLibrary(kLibrary);
  // The addresses are looked up anew for each search, since a reloaded library may sit elsewhere
  // in memory. With a null handle all five are null and Search ends at its first test with
  // InitFailed.
  const Exports calls{Export<PFN_InitBTConnection>(m_hRadioPair, "InitBTConnection"),
                      Export<PFN_GetLocalRadioCount>(m_hRadioPair, "GetLocalRadioCount"),
                      Export<PFN_SearchRemoteBthDevice>(m_hRadioPair, "SearchRemoteBthDevice"),
                      Export<PFN_GetRemoteBthDeviceCount>(m_hRadioPair, "GetRemoteBthDeviceCount"),
                      Export<PFN_GetRemoteBthDeviceInfo>(m_hRadioPair, "GetRemoteBthDeviceInfo")};
  // If the job ends without reporting, Stopped remains, and SearchEnded then adds no rows and
  // shows no notice.
  m_outcome = Outcome::Stopped;
  m_results.clear();
  // Start's result becomes m_searchPending, so when no job was started the wait window's
  // m_loadRuns test sees false as well.
  m_searchPending = m_search.Start([this, calls](toolkit::JobContext& job) {
    std::vector<BTH_REMOTE_DEVICE_INFO> results;
    const Outcome outcome = Search(calls, job, results);
    // Runs on the dialog's thread, which alone reads these fields.
    job.Report([&] {
      // The closure refers to the job's local variables, so it must have run before this body
      // returns. Moving the vector hands its records over without copying them.
      m_results = std::move(results);
      m_outcome = outcome;
    });
    // Success is returned whatever Search found; the real outcome travels in m_outcome, and the
    // end handler ignores the job's result.
    return MEC_ERROR_SUCCESS;
  });

  CProcessDlg wait(this);
  wait.m_strFirstText = GetString(u"BTH_ALERT_SEARCHING");
  // A search that ended before the window was up lets the user go at once.
  wait.m_loadRuns = [this] { return Searching(); };
  // Lets SearchEnded find the wait window. DoModal keeps handling messages on this thread, so the
  // search's end can arrive inside it; the pointer is cleared afterwards because the window object
  // lives on this stack frame.
  m_pWaitDlg = &wait;
  wait.DoModal();
  m_pWaitDlg = nullptr;
  if (m_noticeDue) ShowOutcomeNotice();
}

// Being static, it cannot reach the dialog's fields by accident. The stop flag is tested between
// library calls, so a cancelled search does not go on to the next step.
CBTDevSearch::Outcome CBTDevSearch::Search(const Exports& calls, const toolkit::JobContext& job,
                                           std::vector<BTH_REMOTE_DEVICE_INFO>& results) {
  int count = 0;
  if (!calls.init || calls.init() != 0) return Outcome::InitFailed;
  if (job.Stopping()) return Outcome::Stopped;
  if (!calls.radios) return Outcome::Failed;
  if (calls.radios() <= 0) return Outcome::NoRadio;
  if (job.Stopping()) return Outcome::Stopped;
  // A cancelled library search may also return an error, so the stop flag decides between Stopped
  // and Failed.
  if (!calls.search || calls.search() != 0) return job.Stopping() ? Outcome::Stopped : Outcome::Failed;
  // Zero devices counts as Failed, so Found means that at least one record was delivered.
  if (!calls.count || (count = calls.count()) <= 0) return Outcome::Failed;
  if (!calls.info) return Outcome::Failed;
  // The vector gets its full size before any address is taken, because growing it later would move
  // the records. With a count of 3, the library receives three pointers, one to each record.
  results.resize(static_cast<size_t>(count));
  std::vector<BTH_REMOTE_DEVICE_INFO*> pointers;
  for (auto& r : results) pointers.push_back(&r);
  if (calls.info(pointers.data(), count) == 0) return Outcome::Found;
  // Records filled before the failure are dropped, so a failed search never delivers part of a
  // list.
  results.clear();
  return Outcome::Failed;
}

void CBTDevSearch::StopSearch() {
  if (!m_search.Running()) {
    // Over, its end perhaps still on its way: nothing more of it comes.
    m_search.Stop();
    m_searchPending = false;
    return;
  }
  // The order matters: the flag is raised first, so that when the library's cancel makes its
  // search return, Search sees the stop. Stop comes last because it waits for the job.
  m_search.Cancel();
  // The library stays loaded until the job has left it.
  if (auto cancel = Export<PFN_CancelRemoteBthSearch>(m_hRadioPair, "CancelRemoteBthSearch")) cancel();
  m_search.Stop();
  m_searchPending = false;
}

void CBTDevSearch::SearchEnded() {
  m_searchPending = false;
  if (m_outcome == Outcome::InitFailed || m_outcome == Outcome::NoRadio) {
    // The next search loads the library again.
    if (m_hRadioPair) FreeLibrary(m_hRadioPair);
    m_hRadioPair = nullptr;
  }
  m_nameMissing = false;
  if (m_outcome == Outcome::Found) {
    for (const BTH_REMOTE_DEVICE_INFO& r : m_results) {
      // Each record gets its own heap copy, so its address stays the same while m_found grows.
      auto record = std::make_unique<BTH_REMOTE_DEVICE_INFO>(r);
      record->szName[std::size(record->szName) - 1] = 0;
      record->szAddress[std::size(record->szAddress) - 1] = 0;
      const int row = m_list.InsertItem(m_list.GetItemCount(), record->szName);
      // One device without a name is enough to raise the flag for the whole search; its row is
      // still added.
      if (record->szName[0] == 0) m_nameMissing = true;
      m_list.SetItemText(row, 1, record->szAddress);
      m_list.SetItemText(row, 2, GetString(BthClassTextKey(record->nDeviceClass)));
      // The state column joins two texts: a record with nPaired 1 and nConnected 0 shows the
      // paired text followed by the unconnected one.
      m_list.SetItemText(row, 3,
                         GetString(record->nPaired ? u"BTH_DEVSEARCH_DEVSTATE_PARIED" : u"BTH_DEVSEARCH_DEVSTATE_UNPAIR") +
                             GetString(record->nConnected ? u"BTH_DEVSEARCH_DEVSTATE_CONNECT"
                                                          : u"BTH_DEVSEARCH_DEVSTATE_UNCONNECT"));
      m_found.push_back(std::move(record));
    }
    if (!m_found.empty()) {
      m_list.SetFocus();
      m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  m_results.clear();
  m_btSearch.EnableWindow(TRUE);
  m_btPair.EnableWindow(m_list.GetItemCount() > 0);
  // The window handle is tested too, because the pointer is set before DoModal has created the
  // window. Without a window to close, the notice is shown directly, as it is when the user has
  // already closed the wait window.
  if (m_pWaitDlg && m_pWaitDlg->m_hWnd) {
    // The notice follows once the wait window has gone.
    m_noticeDue = true;
    m_pWaitDlg->PostMessage(WM_CLOSE);
  } else {
    ShowOutcomeNotice();
  }
}

// Speaks up only for a missing radio or a nameless device; InitFailed, Failed and Stopped end
// without a message.
void CBTDevSearch::ShowOutcomeNotice() {
  m_noticeDue = false;
  const CString caption = GetString(u"MAIN_LAB_TITLE_STR");
  if (m_outcome == Outcome::NoRadio) ShowModalMessageBox(GetString(u"BTH_ALERT_DANGLEFAIL"), caption, 1, 0, this, 0, 0);
  else if (m_outcome == Outcome::Found && m_nameMissing)
    ShowModalMessageBox(GetString(u"BTH_ALERT_NAMELOST"), caption, 1, 0, this, 0, 0);
}

void CBTDevSearch::OnPair() {
  const int selected = m_list.GetSelectionMark();
  // The mark is -1 when no row is marked. With three records, 0 to 2 pass and anything else brings
  // the prompt to choose a device.
  if (selected < 0 || static_cast<size_t>(selected) >= m_found.size()) {
    ShowModalMessageBox(GetString(u"BTH_ALERT_CHOOSEDEV"), GetString(u"MAIN_LAB_TITLE_STR"), 2, 0, this, 0, 0);
    return;
  }
  CBthAuthDlg pairing(this);
  // The record is copied before DoModal because the pairing dialog's OnInitDialog already shows
  // its name and address.
  pairing.m_record = *m_found[static_cast<size_t>(selected)];
  if (pairing.DoModal() != IDOK) {
    m_nPaired = 0;
    return;
  }
  m_nPaired = pairing.m_nPaired;
  // Only a successful pairing closes the search dialog. After a refused code the list stays open,
  // so the user can try again or take another device.
  if (m_nPaired) {
    m_chosen = pairing.m_record;
    EndDialog(IDOK);
    return;
  }
  memset(&m_chosen, 0, sizeof m_chosen);
}

// m_chosen is still zero here, since the one place that fills it closes the dialog at once.
void CBTDevSearch::OnCancel() {
  m_nPaired = 0;
  EndDialog(IDCANCEL);
}
