/*
 * Runs the call-log window: a tree of call kinds beside a virtual list, skinned and driven by the
 * host's messages. Rows go from the load job into the model, and FillList copies those of one kind
 * into m_shown, which the list reads by row number; FreeListRows detaches the list before those
 * rows change. m_kinds ties tree nodes to kinds and is filled by a successful load, so until then
 * the root has no record. The connection state, m_bLoaded and m_bLoadFinished decide whether a
 * click or a show loads, lists or does nothing.
 */
#include "plugins/calllog/HistoryPaneDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/window/dialog_template.h"
#include "plugins/calllog/CallLogIds.h"
#include "plugins/calllog/HistoryPaneProcess.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace calllog;

namespace {

constexpr LPCWSTR kSection = u"UI_CALLLOG_SECTION";
constexpr COLORREF kDefaultMask = RGB(255, 0, 255);

struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};
const SkinEntry kSkinEntries[] = {
    {kIdLogo, u"CButtonST", u"UI_CALLLOG_BTN_LOGO"},
    {kIdMinimise, u"CButtonST", u"UI_CALLLOG_BTN_MIN"},
    {kIdClose, u"CButtonST", u"UI_CALLLOG_BTN_CLOSE"},
    {kIdLoad, u"CButtonST", u"UI_CALLLOG_BTN_SYNC"},
    {kIdAdd, u"CButtonST", u"UI_CALLLOG_BTN_ADD"},
    {kIdDelete, u"CButtonST", u"UI_CALLLOG_BTN_DEL"},
    {kIdExport, u"CButtonST", u"UI_CALLLOG_BTN_EXPORT"},
    {kIdCaptionLoad, u"CColorStatic", u"UI_CALLLOG_LABEL_LOAD"},
    {kIdCaptionAdd, u"CColorStatic", u"UI_CALLLOG_LABEL_ADD"},
    {kIdCaptionDelete, u"CColorStatic", u"UI_CALLLOG_LABEL_DEL"},
    {kIdCaptionExport, u"CColorStatic", u"UI_CALLLOG_LABEL_EXPORT"},
    {kIdList, u"CSortListCtrl", u"UI_CALLLOG_LIST"},
    {kIdTree, u"CTreeCtrl", u"UI_CALLLOG_TR_RECT"},
    {kIdCaptionAll, u"CColorStatic", u"UI_CALLLOG_INFO_ALL"},
    {kIdCaptionIn, u"CColorStatic", u"UI_CALLLOG_INFO_INCOM"},
    {kIdCaptionOut, u"CColorStatic", u"UI_CALLLOG_INFO_OUTGO"},
    {kIdTotalAll, u"CColorStatic", u"UI_CALLLOG_NUM_ALL"},
    {kIdTotalIn, u"CColorStatic", u"UI_CALLLOG_NUM_IN"},
    {kIdTotalOut, u"CColorStatic", u"UI_CALLLOG_NUM_OUT"},
    {kIdOrnament, u"CButtonST", u"UI_CALLLOG_BT_CL"},
    {kIdHeading, u"CColorStatic", u"UI_CALLLOG_STA_TITLE"},
};

// The labels in m_labels, with their texts (none for the totals).
struct Label {
  int id;
  const char16_t* key;
};
// The order is fixed: m_labels takes the same positions, and other methods address them by number,
// 5 to 7 for the captions of the totals and 8 to 10 for the totals themselves.
const Label kLabels[11] = {
    {kIdHeading, u"CALLLOG_RAD_ALL"},        {kIdCaptionAdd, u"CALLLOG_BTN_ADD"},
    {kIdCaptionDelete, u"UI_PUBLIC_DELETE"}, {kIdCaptionExport, u"UI_PUBLIC_EXPORT"},
    {kIdCaptionLoad, u"UI_PUBLIC_REFRESH "}, {kIdCaptionAll, u"CALLLOG_STATIC_INFO_ALL"},
    {kIdCaptionIn, u"CALLLOG_STATIC_INFO_INCOM"}, {kIdCaptionOut, u"CALLLOG_STATIC_INFO_OUTGO"},
    {kIdTotalAll, nullptr},                  {kIdTotalIn, nullptr},
    {kIdTotalOut, nullptr},
};

// Template: the window without a title bar; the skin places every control
// again, these places only serve a skin that leaves one out.
void RegisterMainTemplate() {
  // The template is registered once per process, however many windows are created, and before
  // Create asks for it by its id.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD label = child | SS_CENTER;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button});
    };
    auto lb = [&](int id, int x, int y, int w) { t.items.push_back({u"Static", u"", id, {x, y, x + w, y + 16}, label}); };
    bt(kIdClose, 872, 5, 20, 20);
    bt(kIdMinimise, 848, 5, 20, 20);
    bt(kIdLogo, 8, 4, 32, 32);
    bt(kIdOrnament, 44, 8, 24, 24);
    lb(kIdHeading, 72, 12, 300);
    const int commands[] = {kIdLoad, kIdAdd, kIdDelete, kIdExport};
    const int captions[] = {kIdCaptionLoad, kIdCaptionAdd, kIdCaptionDelete, kIdCaptionExport};
    // Each caption is centred under its button: for i = 1 the button spans 84 to 124 and the
    // caption 72 to 136, both around 104.
    for (int i = 0; i < 4; ++i) {
      bt(commands[i], 20 + i * 64, 46, 40, 40);
      lb(captions[i], 8 + i * 64, 86, 64);
    }
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {8, 112, 208, 612},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS});
    // LVS_OWNERDATA makes the list virtual: it keeps no texts of its own and asks its row source
    // for each cell it draws.
    t.items.push_back({WC_LISTVIEWW, u"", kIdList, {216, 112, 892, 560},
                       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA});
    const int totals[] = {kIdCaptionAll, kIdTotalAll, kIdCaptionIn, kIdTotalIn, kIdCaptionOut, kIdTotalOut};
    for (int i = 0; i < 6; ++i) lb(totals[i], 216 + i * 112, 580, 110);
    velmar::RegisterDialogTemplate(t);
  });
}

CString Str(const std::u16string& s) { return CString(s.c_str()); }

}  // namespace

// ------------------------------------------------------------- list rows

namespace calllog {

void ShownRows::Set(std::vector<CallLogRow> rows, const RowTexts& texts) {
  m_rows = std::move(rows);
  m_durations.clear();
  m_durations.reserve(m_rows.size());
  // Durations are formatted once per fill rather than at each repaint. The vector runs parallel to
  // m_rows, so the two must change together.
  for (const CallLogRow& r : m_rows) m_durations.push_back(FormatDuration(static_cast<uint32_t>(r.Duration), texts));
}

// The pointer goes into m_rows and holds only until the next Set or Clear; a number out of range
// gives null.
const CallLogRow* ShownRows::At(int row) const {
  return row >= 0 && row < Size() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

CString ShownRows::GetRowText(int row, int column) {
  const CallLogRow* r = At(row);
  if (!r) return CString();
  // The column numbers have to match the order of the titles in the heading text. An unknown row
  // or column gives an empty text.
  switch (column) {
    case 0: return Str(r->DateText);
    case 1: return Str(r->Number);
    case 2: return Str(r->Name);
    case 3: return Str(r->TypeText);
    case 4: return Str(m_durations[static_cast<size_t>(row)]);
    default: return CString();
  }
}

}  // namespace calllog

// ------------------------------------------------------------- the tree

BEGIN_MESSAGE_MAP(CKindTreeCtrl, CTreeCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CKindTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  // The NM_CLICK notification carries no position, so the press point is kept for OnTreeClick's
  // hit test. Default then lets the tree handle the press as usual.
  m_ptLastPress = point;
  Default();
}

// --------------------------------------------------------------- lifetime

BEGIN_MESSAGE_MAP(CHistoryPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdMinimise, &CHistoryPaneDlg::OnMinimise)
ON_BN_CLICKED(kIdClose, &CHistoryPaneDlg::OnCloseButton)
ON_BN_CLICKED(kIdLoad, &CHistoryPaneDlg::OnRefresh)
ON_NOTIFY(NM_CLICK, kIdTree, &CHistoryPaneDlg::OnTreeClick)
ON_MESSAGE(kMsgActivate, &CHistoryPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgDeviceState, &CHistoryPaneDlg::OnDeviceState)
ON_MESSAGE(kMsgContactsUpdated, &CHistoryPaneDlg::OnContactsUpdated)
ON_NOTIFY(NM_CLICK, kIdList, &CHistoryPaneDlg::OnListClick)
ON_NOTIFY(NM_RCLICK, kIdList, &CHistoryPaneDlg::OnListRightClick)
ON_BN_CLICKED(kIdDelete, &CHistoryPaneDlg::OnDelete)
ON_COMMAND(kCmdDelete, &CHistoryPaneDlg::OnDelete)
ON_COMMAND(kCmdDeleteAll, &CHistoryPaneDlg::OnDeleteAll)
ON_BN_CLICKED(kIdAdd, &CHistoryPaneDlg::OnAddContact)
ON_COMMAND(kCmdAddContact, &CHistoryPaneDlg::OnAddContact)
ON_COMMAND(kCmdSelectAll, &CHistoryPaneDlg::OnSelectAll)
ON_COMMAND(kCmdDeselectAll, &CHistoryPaneDlg::OnDeselectAll)
ON_COMMAND(kCmdExportText, &CHistoryPaneDlg::OnExportTextCommand)
ON_COMMAND(kCmdMenuExportText, &CHistoryPaneDlg::OnExportTextCommand)
ON_COMMAND(kCmdExportSheet, &CHistoryPaneDlg::OnExportExcelCommand)
ON_COMMAND(kCmdMenuExportSheet, &CHistoryPaneDlg::OnExportExcelCommand)
END_MESSAGE_MAP()

CHistoryPaneDlg::CHistoryPaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
}

CHistoryPaneDlg::~CHistoryPaneDlg() {
  // The load works on this object's model, so it is stopped before anything else is taken down.
  StopLoadThread();
  if (m_hExportMenu) DestroyMenu(m_hExportMenu);
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CHistoryPaneDlg::CreateHidden() {
  RegisterMainTemplate();
  // The template has no WS_VISIBLE, so the window stays hidden until OnPluginShow or the end of a
  // load shows it.
  return Create(kTemplateMain, nullptr);
}

void CHistoryPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdLoad, m_btLoad);
  DDX_Control(pDX, kIdAdd, m_btAdd);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdExport, m_btExport);
  DDX_Control(pDX, kIdOrnament, m_btOrnament);
  DDX_Control(pDX, kIdList, m_list);
  DDX_Control(pDX, kIdTree, m_tree);
  for (int i = 0; i < 11; ++i) DDX_Control(pDX, kLabels[i].id, m_labels[i]);
}

BOOL CHistoryPaneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bShown = false;
  // True means that no load is running, which lets OnTreeClick react.
  m_bLoadFinished = true;
  SetWindowText(GetString(kTitleKey));
  SetIniFileName(u"\\App.Config.ini");
  InitListHeader();
  ApplySkin();
  // Has to come before InsertRoot, which uses the image index stored here for the root.
  InitTreeImages();
  ApplyTexts();
  InsertRoot();
  m_btDelete.EnableWindow(FALSE);
  m_btAdd.EnableWindow(FALSE);
  m_btExport.EnableWindow(FALSE);
  // Refresh stays off until OnDeviceState reports the link up.
  m_btLoad.EnableWindow(FALSE);
  return TRUE;
}

// ---------------------------------------------------------- skin, texts

void CHistoryPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_CALLLOG_BG");
  for (const SkinEntry& e : kSkinEntries) LoadCtrlProperty(GetDlgItem(e.id), e.className, kSection, e.key);
}

void CHistoryPaneDlg::InitListHeader() {
  const CString titles = GetString(u"CALLLOG_LIST_HEADDER_STR");
  const CString widths = GetSkinString(kSection, u"UI_CALLLOG_LIST_HEADER", u"");
  // One column per title, its width the number at the same place.
  CString headings;
  int t = 0, w = 0;
  // Tokenize turns the position negative once nothing is left, and that ends the loop. Missing
  // widths become 0: titles "A,B,C" with widths "120,80" give "A,120;B,80;C,0".
  for (;;) {
    CString title = titles.Tokenize(u",", t);
    if (t < 0) break;
    CString width = w >= 0 ? widths.Tokenize(u",", w) : CString();
    if (w < 0) width.Empty();
    if (!headings.IsEmpty()) headings += u";";
    headings += title + u"," + (width.IsEmpty() ? CString(u"0") : width);
  }
  m_list.SetHeadings(headings);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // The rows come in the phone's order, so no heading claims a sort until
  // the user clicks one.
}

void CHistoryPaneDlg::InitTreeImages() {
  m_treeImages.DeleteImageList();
  m_treeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  // Pixels of this colour are masked out of the tree pictures; magenta serves when the skin names
  // no colour.
  const COLORREF mask = static_cast<COLORREF>(
      GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", static_cast<int>(kDefaultMask)));
  struct Picture {
    const char16_t* key;
    const char16_t* fallback;
  };
  // By kind: all, incoming, outgoing, missed incoming, missed outgoing.
  static const Picture kPictures[5] = {
      {u"UI_CALLLOG_ME_TR_IMG_ROOT", u"\\File_ME_Phone.PNG"},
      {u"UI_CALLLOG_ME_TR_IMG_CALLIN", u"\\huru.png"},
      {u"UI_CALLLOG_ME_TR_IMG_CALLOUT", u"\\huchu.png"},
      {u"UI_CALLLOG_ME_TR_IMG_CALLINMISS", u"\\huruweijie.png"},
      {u"UI_CALLLOG_ME_TR_IMG_CALLOUTMISS", u"\\huchuweijie.png"},
  };
  const CString folder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  // The loop number is the kind itself, so m_nImages can later be indexed directly by a node's
  // kind.
  for (int kind = 0; kind < 5; ++kind) {
    // A blank image keeps the indices of the later ones.
    m_nImages[kind] = toolkit::AddSkinPicture(
        m_treeImages, folder + u"\\" + GetSkinString(kSection, kPictures[kind].key, kPictures[kind].fallback), mask);
  }
  m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
}

CString CHistoryPaneDlg::NodeText(int kind, int count) {
  CString text;
  // A count of -1, for a log that could not be counted, shows as (0).
  text.Format(u"%s(%d)", GetString(KindKey(kind)).GetString(), calllog::Shown(count));
  return text;
}

void CHistoryPaneDlg::ApplyTexts() {
  SetWindowText(GetString(kTitleKey));
  m_list.SetHeadingTexts(GetString(u"CALLLOG_LIST_HEADDER_STR"));
  for (int i = 0; i < 11; ++i) {
    if (kLabels[i].key) m_labels[i].SetText(GetString(kLabels[i].key));
  }
  m_rowTexts = RowTexts::Read(*this);
  // OnInitDialog calls this before InsertRoot, when there are no nodes to relabel and no counts to
  // ask for.
  if (m_hRoot) {
    // The root is handled apart from the loop because it has no entry in m_kinds until a load
    // succeeds.
    m_tree.SetItemText(m_hRoot, NodeText(0, CallLogModel::Count(MEC_CALLLOG_ALL)));
    for (auto& [node, record] : m_kinds) {
      if (node == m_hRoot) continue;
      m_tree.SetItemText(node, NodeText(record.Type, CallLogModel::Count(record.Type)));
    }
    ShowTotals(m_hRoot);
  }
  SetLoadTexts({GetString(u"START_LOGO_WIN_STR"), GetString(u"UI_PUBLIC_SYN_MEDATA")});
  // The menu's texts were copied in when it was built, so a language change needs a new one.
  BuildExportMenu();
}

BOOL CHistoryPaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CHistoryPaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CHistoryPaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

void CHistoryPaneDlg::OnCloseButton() {
  // Closing only hides the window; its rows, tree and connection state stay for the next show.
  // With m_bShown false, contact updates are passed over until then.
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
  m_bShown = false;
}

// ------------------------------------------------------------- the tree

void CHistoryPaneDlg::InsertRoot() {
  m_hRoot = m_tree.InsertItem(NodeText(0, 0), m_nImages[0], m_nImages[0], TVI_ROOT, TVI_LAST);
}

CHistoryPaneDlg::KindRecord* CHistoryPaneDlg::RecordOf(HTREEITEM node) {
  if (!node) return nullptr;
  for (auto& [item, record] : m_kinds) {
    if (item == node) return &record;
  }
  return nullptr;
}

// Returns -1 for a node without a record, which keeps it apart from 0, the root's kind for the
// whole log.
int CHistoryPaneDlg::KindOf(HTREEITEM node) const {
  for (const auto& [item, record] : m_kinds) {
    if (item == node) return record.Type;
  }
  return -1;
}

void CHistoryPaneDlg::ClearAll() {
  FreeListRows();
  // The records hold node handles, which die with the tree's items, so both go together. The root
  // gets a new handle too, and a caller that kept the old one has to read m_hRoot again.
  m_kinds.clear();
  m_tree.DeleteAllItems();
  m_hRoot = nullptr;
  InsertRoot();
}

void CHistoryPaneDlg::RefreshCounts() {
  for (auto& [node, record] : m_kinds) {
    record.Count = CallLogModel::Count(record.Type);
    m_tree.SetItemText(node, NodeText(record.Type, record.Count));
  }
}

void CHistoryPaneDlg::SetTotals(const Totals& totals) {
  // TotalsFor has already raised negative values to 0, so the cast to unsigned cannot turn one
  // into a huge duration.
  m_labels[8].SetText(Str(FormatDuration(static_cast<uint32_t>(totals.all), m_rowTexts)));
  m_labels[9].SetText(Str(FormatDuration(static_cast<uint32_t>(totals.incoming), m_rowTexts)));
  m_labels[10].SetText(Str(FormatDuration(static_cast<uint32_t>(totals.outgoing), m_rowTexts)));
  // A total that gets shorter repaints the background under it; the
  // captions beside it are drawn again after that.
  for (int i = 5; i < 8; ++i) m_labels[i].Invalidate();
}

void CHistoryPaneDlg::ShowTotals(HTREEITEM node) {
  // The root is recognised by its handle and not by its record, so its totals work before a load
  // as well. Any other node without a record gets only the total of all calls.
  SetTotals(TotalsFor(node == m_hRoot, KindOf(node), CallLogModel::Duration));
}

CString CHistoryPaneDlg::TotalText(int which) const {
  // 0 is the total of all calls, 1 incoming and 2 outgoing.
  return m_labels[8 + which].m_strText;
}

// ------------------------------------------------------------- the list

void CHistoryPaneDlg::FreeListRows() {
  // The list lets go of its source before the rows are cleared; otherwise a repaint could ask for
  // rows that no longer exist. The export menu is rebuilt last, so it sees the empty list and
  // grays its items.
  m_list.SetRowSource(nullptr, 0);
  m_shown.Clear();
  BuildExportMenu();
}

void CHistoryPaneDlg::FillList(int kind) {
  m_rowTexts = RowTexts::Read(*this);
  // Callers run FreeListRows first, so the rows are replaced while the list has no source.
  m_shown.Set(m_model.RowsOf(kind), m_rowTexts);
  // Drawing is held back until the rows are attached and sorted, so the unsorted order does not
  // flash up.
  m_list.SetRedraw(FALSE);
  m_list.SetRowSource(&m_shown, m_shown.Size());
  // A sort the user chose holds for every list shown after it: another
  // kind, the names looked up again, a new load.
  if (m_list.GetSortColumn() >= 0) m_list.Sort(m_list.GetSortColumn(), m_list.IsSortAscending());
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
  BuildExportMenu();
}

// -------------------------------------------------------------- the load

int CHistoryPaneDlg::NeedsLoad() {
  // The setting is read at each call, so a change takes effect without a restart; without an entry
  // auto-load counts as on.
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"CL_AUTO_LOAD", 1);
  return LoadDue(m_nConnectionState, m_nAutoLoad, m_bFirstLoadPending) ? 1 : 0;
}

void CHistoryPaneDlg::StartLoadThread(bool waitComing, HWND waitWindow) {
  StopLoadThread();
  // StopLoadThread sets this flag to true, so it is cleared after that call and before the new
  // load starts.
  m_bLoadFinished = false;
  m_load.Start(waitComing, waitWindow);
}

void CHistoryPaneDlg::StopLoadThread() {
  m_load.Stop();
  // A stopped load's rows are not taken: whoever stopped it clears or
  // loads again.
  m_load.TakeResult();
  m_bLoadFinished = true;
}

void CHistoryPaneDlg::LoadWithProgress() {
  StopLoadThread();
  CHistoryPaneProcess progress(this);
  // The load starts only once the progress window is up, because it is given that window's handle.
  // DoModal keeps this method, and with it the local progress object, alive until the window
  // closes.
  progress.m_onShown = [this, &progress] { StartLoadThread(false, progress.m_hWnd); };
  progress.CancelsJob(m_load);
  m_pProgress = &progress;
  progress.DoModal();
  m_pProgress = nullptr;
  // The load's end closed the window; its result waits in the queue. Should
  // something else have closed it, the load is over before the tree is built.
  if (m_load.Running()) {
    m_load.Stop();
  }
  // False, because the window is already on screen here and need not be shown again.
  TakeLoadResult(false);
}

LRESULT CHistoryPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  TakeLoadResult(true);
  return 0;
}

void CHistoryPaneDlg::TakeLoadResult(bool fromFinish) {
  // No value means there was no result to take, false that the load failed or was stopped, and
  // true that the store holds a new log.
  const std::optional<bool> result = m_load.TakeResult();
  // Clicks wait only while a load runs: one that failed or was cancelled
  // left the tree and the list as they were, to be used as before.
  if (result || !m_load.Running()) m_bLoadFinished = true;
  // Without a result the progress path has nothing more to do, while the end delegate still has to
  // bring up the window below.
  if (!result) {
    if (!fromFinish) return;
  } else if (*result) {
    // The tree anew below the root, the root with its record.
    m_kinds.clear();
    for (HTREEITEM child = m_tree.GetChildItem(m_hRoot); child;) {
      // The next sibling is fetched first, since the handle of a deleted item can no longer be
      // asked for it.
      HTREEITEM next = m_tree.GetNextSiblingItem(child);
      m_tree.DeleteItem(child);
      child = next;
    }
    m_tree.SelectItem(m_hRoot);
    m_kinds.push_back({m_hRoot, KindRecord{MEC_CALLLOG_ALL, calllog::Shown(CallLogModel::Count(MEC_CALLLOG_ALL))}});
    m_tree.SetItemText(m_hRoot, NodeText(0, m_kinds.back().second.Count));
    // The tree follows the order of kChildKinds, each missed kind after its direction, while the
    // images are indexed by the kind's own value.
    for (int kind : kChildKinds) {
      const int count = calllog::Shown(CallLogModel::Count(kind));
      HTREEITEM node = m_tree.InsertItem(NodeText(kind, count), m_nImages[kind], m_nImages[kind], m_hRoot, TVI_LAST);
      m_kinds.push_back({node, KindRecord{kind, count}});
    }
    m_tree.Expand(m_hRoot, TVE_EXPAND);
    if (!m_tree.GetSelectedItem()) m_tree.SelectItem(m_hRoot);
    FreeListRows();
    // The selection was moved to the root above, so a new load starts with the whole log listed.
    if (KindRecord* record = RecordOf(m_tree.GetSelectedItem())) {
      record->Count = CallLogModel::Count(record->Type);
      FillList(record->Type);
    }
    ShowTotals(m_hRoot);
    // The new list has no selected row, so Delete and Add have nothing to work on; Export depends
    // only on there being rows.
    m_btDelete.EnableWindow(FALSE);
    m_btAdd.EnableWindow(FALSE);
    m_btExport.EnableWindow(m_shown.Size() > 0);
    // Both flags change only after a successful read, so a failed or cancelled first load remains
    // due.
    m_bFirstLoadPending = false;
    m_bLoaded = true;
  }
  if (fromFinish) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
  }
  // The lists stay as the last load left them; the user learns why they
  // are not new, unless he stopped the load himself.
  if (result && !*result && !m_load.WasCancelled())
    Notice(toolkit::LoadFailureMessage(*this, u"CL_LOAD_FAILED", m_load.FailureReason()), 1);
}

// ------------------------------------------------- the host's messages

LRESULT CHistoryPaneDlg::OnPluginShow(WPARAM, LPARAM) {
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"CL_AUTO_LOAD", 1);
  ApplyTexts();
  m_bShown = true;
  if (m_nConnectionState == kLinkUp) {
    // With nothing loaded and auto-load on, the method returns without showing the window. With
    // auto-load off, it goes on to show the window with its empty tree, and a click on the root
    // loads.
    if (!m_bLoaded && m_nAutoLoad == 1) {
      // The host opens its wait window right after this message; the load's
      // end shows the window.
      if (!m_load.Running()) StartLoadThread(true);
      return 1;
    }
    if (m_bLoaded) {
      FreeListRows();
      // Contact updates that came while the window was hidden were passed over, so the names are
      // looked up again at each show of a loaded log.
      m_model.ResolveNames();
      HTREEITEM selected = m_tree.GetSelectedItem();
      if (!selected) return 1;
      if (KindRecord* record = RecordOf(selected)) FillList(record->Type);
    }
  } else {
    // Without a link the window is shown at once, as there is no load to wait for.
    ForwardSysCommand(this, SC_CLOSE, 0);
    ShowWindow(SW_SHOWNORMAL);
    BringWindowToTop();
    return 1;
  }
  ForwardSysCommand(this, SC_CLOSE, 0);
  ShowWindow(SW_SHOW);
  BringWindowToTop();
  return 1;
}

LRESULT CHistoryPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectionState = static_cast<int>(wParam);
  if (wParam == kLinkUp) {
    // A new link starts no load by itself; it only enables Refresh, and NeedsLoad or OnPluginShow
    // decide about loading.
    m_btLoad.EnableWindow(TRUE);
  } else if (wParam == kLinkDown) {
    // The load is stopped and joined before anything it uses goes.
    StopLoadThread();
    m_bLoaded = false;
    // Makes NeedsLoad report a load as due again once a phone is back.
    m_bFirstLoadPending = true;
    m_model.Clear();
    ClearAll();
    // Zeros are set directly because ShowTotals would ask the device for durations, and the phone
    // has gone.
    SetTotals({});
    m_btLoad.EnableWindow(FALSE);
    m_btAdd.EnableWindow(FALSE);
    m_btDelete.EnableWindow(FALSE);
    m_btExport.EnableWindow(FALSE);
    // A load the host was waiting for has just been stopped, so its wait window is told to close.
    // The message is posted, so this handler does not wait for that window.
    if (HWND wait = FindOwnWindow(GetString(u"START_LOGO_WIN_STR"))) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  }
  return 1;
}

LRESULT CHistoryPaneDlg::OnContactsUpdated(WPARAM, LPARAM) {
  if (!m_bShown) return 0;
  m_model.ResolveNames();
  // m_shown holds copies of the rows, so new names reach the list only through another fill.
  FreeListRows();
  const int kind = KindOf(m_tree.GetSelectedItem());
  if (kind >= 0) FillList(kind);
  return 0;
}

void CHistoryPaneDlg::OnRefresh() {
  // Any state other than up or down leaves everything as it is.
  if (m_nConnectionState == kLinkUp) {
    // The tree and the list stay until a load has read the phone: its end
    // builds them anew, and one that fails or is cancelled leaves them as
    // they were, as its notice says.
    LoadWithProgress();
  } else if (m_nConnectionState == kLinkDown) {
    ClearAll();
    Notices().Notice(GetString(u"CALLLOG_LAB_CONNECT_STR "), GetString(u"MAIN_LAB_TITLE_STR"), 1);
  }
}

void CHistoryPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // While a load runs its end may rebuild the tree, so clicks are ignored until then.
  if (!m_bLoadFinished) return;
  TVHITTESTINFO info{};
  info.pt = m_tree.m_ptLastPress;
  HTREEITEM hit = m_tree.HitTest(&info);
  // The buttons go off before the hit is judged: a click beside the nodes leaves them off, and
  // Export comes back only for a node that has a record.
  m_btAdd.EnableWindow(FALSE);
  m_btDelete.EnableWindow(FALSE);
  m_btExport.EnableWindow(FALSE);
  if (m_nConnectionState != kLinkUp || !hit) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (!m_bLoaded && hit == m_hRoot) {
    ClearAll();
    LoadWithProgress();
    // ClearAll deleted the clicked node and inserted a new root, so the old handle must not be
    // used any further.
    hit = m_hRoot;
  }
  // After a failed or cancelled first load the root has no record, so nothing is listed and only
  // the cursor is restored.
  if (KindRecord* record = RecordOf(hit)) {
    FreeListRows();
    FillList(record->Type);
    m_btExport.EnableWindow(CallLogModel::Count(record->Type) != 0);
    ShowTotals(hit);
  }
  SetCursor(previous);
}
