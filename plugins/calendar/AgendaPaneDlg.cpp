/*
 * Runs the calendar window: a tree with a computer and a phone store, a date picker and four views
 * of the chosen store's entries. The entries live in m_model; handlers change it and then call
 * ShowStore, which passes its shown list to the current view and renews the counts. The computer's
 * entries are read at once, the phone's by the job m_load, whose result OnLoadFinished takes
 * exactly once. CreateHidden has to come first, and the editor exists only after the first
 * kMsgActivate.
 */
#include "plugins/calendar/AgendaPaneDlg.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "device/types/MecErrorText.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/ExchangeMenus.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/LoadJob.h"
#include "ui/toolkit/OwnWindows.h"

using namespace calendar;

namespace calendar {

namespace {

// The index ties three lists together: these captions, the commands in RegisterMainTemplate and
// the text keys in ApplyTexts. Place 3, for instance, is export in each, so a change of order has
// to be made in all three.
constexpr int kCaptionIds[9] = {kIdCaptionNew,    kIdCaptionEdit, kIdCaptionDelete, kIdCaptionExport, kIdCaptionImport,
                                kIdCaptionCopy,   kIdCaptionCut,  kIdCaptionPaste,  kIdCaptionRefresh};
// Indexed by view number. OnViewButton gets the view by subtracting kIdViewMonth from the button's
// id, so the ids must follow one another in this order.
constexpr int kViewButtonIds[kViewCount] = {kIdViewMonth, kIdViewWeek, kIdViewDay, kIdViewAll};
// The buttons that act on rows of the day and list views only.
constexpr int kListOnlyButtons[7] = {kIdEdit, kIdDelete, kIdExport, kIdImport, kIdCopy, kIdCut, kIdPaste};

// The main template; the skin places every control again.
void RegisterMainTemplate() {
  static std::once_flag once;
  // The template is registered for the whole process, so a second window uses the first one's
  // registration.
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    auto bt = [&](int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, style});
    };
    auto label = [&](int id, int x, int y, int w, DWORD style) {
      t.items.push_back({u"Static", u"", id, {x, y, x + w, y + 16}, style});
    };
    // Holds the default style without being visible, so none of the visible buttons is the
    // dialog's default.
    t.items.push_back({u"Button", u"", kIdDefault, {0, 0, 1, 1}, WS_CHILD | BS_DEFPUSHBUTTON});
    bt(kIdClose, 872, 5, 20, 20, button);
    bt(kIdMinimise, 848, 5, 20, 20, button);
    bt(kIdLogo, 8, 4, 32, 32, button);
    bt(kIdCalendarIcon, 44, 8, 24, 24, button);
    label(kIdTitle, 72, 12, 200, child);
    const int commands[9] = {kIdNew, kIdEdit, kIdDelete, kIdExport, kIdImport, kIdCopy, kIdCut, kIdPaste, kIdRefresh};
    // Columns are 64 apart. For i = 2 the button covers 148 to 188 and its caption 136 to 200, so
    // both are centred on 168.
    for (int i = 0; i < 9; ++i) {
      bt(commands[i], 20 + i * 64, 46, 40, 40, button);
      label(kCaptionIds[i], 8 + i * 64, 86, 64, child | SS_CENTER);
    }
    bt(kIdRestore, 0, 0, 1, 1, WS_CHILD | BS_PUSHBUTTON);
    bt(kIdBackup, 0, 0, 1, 1, WS_CHILD | BS_PUSHBUTTON);
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {8, 112, 208, 612},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS});
    t.items.push_back({DATETIMEPICK_CLASSW, u"", kIdPicker, {216, 112, 376, 136}, child | WS_TABSTOP});
    for (int v = 0; v < kViewCount; ++v) bt(kViewButtonIds[v], 600 + v * 73, 112, 70, 24, button);
    // Created hidden: it only marks the rectangle that ShowView measures for the views. The detail
    // box after it is hidden as well until a list view is shown.
    t.items.push_back({u"Static", u"", kIdViewArea, {216, 144, 892, 612}, WS_CHILD});
    t.items.push_back({u"Edit", u"", kIdDetail, {216, 478, 892, 612}, WS_CHILD | ES_MULTILINE | ES_READONLY});
    velmar::RegisterDialogTemplate(t);
  });
}

// Packs a date into one number, 6 May 2012 into 20120506, so that plain comparison follows the
// calendar. SetPickerDate takes it apart again.
int DateOf(const SYSTEMTIME& st) { return st.wYear * 10000 + st.wMonth * 100 + st.wDay; }

}  // namespace

// In the order the skin is applied.
const SkinEntry kSkinEntries[27] = {
    {kIdClose, u"CButtonST", u"UI_CAL_BT_CLOSE"},
    {kIdMinimise, u"CButtonST", u"UI_CAL_BT_MIN"},
    {kIdTree, u"CTreeCtrl", u"UI_CAL_TR_RECT"},
    {kIdDetail, u"CEdit", u"UI_CAL_DETAIL_RECT"},
    {kIdViewArea, u"CColorStatic", u"UI_CAL_EDIT_VIEW_MAX"},
    {kIdNew, u"CButtonST", u"UI_CAL_BT_NEW"},
    {kIdEdit, u"CButtonST", u"UI_CAL_BT_EDIT"},
    {kIdDelete, u"CButtonST", u"UI_CAL_BT_DELETE"},
    {kIdImport, u"CButtonST", u"UI_CAL_BT_IMPORT"},
    {kIdExport, u"CButtonST", u"UI_CAL_BT_EXPORT"},
    {kIdCopy, u"CButtonST", u"UI_CAL_BT_COPY"},
    {kIdCut, u"CButtonST", u"UI_CAL_BT_CUT"},
    {kIdPaste, u"CButtonST", u"UI_CAL_BT_PASTE"},
    {kIdCaptionNew, u"CColorStatic", u"UI_CAL_BT_STATIC_NEW"},
    {kIdCaptionEdit, u"CColorStatic", u"UI_CAL_BT_STATIC_EDIT"},
    {kIdCaptionDelete, u"CColorStatic", u"UI_CAL_BT_STATIC_DELETE"},
    {kIdCaptionExport, u"CColorStatic", u"UI_CAL_BT_STATIC_EXPORT"},
    {kIdCaptionImport, u"CColorStatic", u"UI_CAL_BT_STATIC_IMPORT"},
    {kIdCaptionCopy, u"CColorStatic", u"UI_CAL_BT_STATIC_COPY"},
    {kIdCaptionCut, u"CColorStatic", u"UI_CAL_BT_STATIC_CUT"},
    {kIdCaptionPaste, u"CColorStatic", u"UI_CAL_BT_STATIC_PASTE"},
    {kIdPicker, u"CDateTimeCtrl", u"UI_CAL_DATETIMEPICKER"},
    {kIdLogo, u"CButtonST", u"UI_CAL_LOGO"},
    {kIdCalendarIcon, u"CButtonST", u"UI_CAL_BT_CAL"},
    {kIdTitle, u"CColorStatic", u"UI_CAL_BT_STATIC_CAL_WORD"},
    {kIdRefresh, u"CButtonST", u"UI_CAL_BT_FRESH"},
    {kIdCaptionRefresh, u"CColorStatic", u"UI_CAL_BT_STATIC_FRESH"},
};

}  // namespace calendar

// --------------------------------------------------------------- lifetime

CAgendaPaneDlg::CAgendaPaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
}

CAgendaPaneDlg::~CAgendaPaneDlg() {
  // The job is stopped first, since its end calls back into this object.
  m_load.Stop();
  if (m_hExportMenu) DestroyMenu(m_hExportMenu);
  if (m_hImportMenu) DestroyMenu(m_hImportMenu);
  delete m_pEntryEditor;
  // Destroyed here, while the members that its messages use still exist.
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CAgendaPaneDlg::CreateHidden() {
  // Create looks the template up by its id, so it has to be registered by then.
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

// Attaches the control members to the template's controls. Until this has run they have no window,
// which is why several methods test GetSafeHwnd first.
void CAgendaPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdCalendarIcon, m_btCalendarIcon);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
  DDX_Control(pDX, kIdNew, m_btNew);
  DDX_Control(pDX, kIdEdit, m_btEdit);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdExport, m_btExport);
  DDX_Control(pDX, kIdImport, m_btImport);
  DDX_Control(pDX, kIdCopy, m_btCopy);
  DDX_Control(pDX, kIdCut, m_btCut);
  DDX_Control(pDX, kIdPaste, m_btPaste);
  DDX_Control(pDX, kIdRefresh, m_btRefresh);
  for (int v = 0; v < kViewCount; ++v) DDX_Control(pDX, kViewButtonIds[v], m_btViews[v]);
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, kCaptionIds[i], m_captions[i]);
  DDX_Control(pDX, kIdTree, m_tree);
  DDX_Control(pDX, kIdDetail, m_edDetail);
  DDX_Control(pDX, kIdViewArea, m_lbViewArea);
  DDX_Control(pDX, kIdPicker, m_picker);
}

BOOL CAgendaPaneDlg::OnInitDialog() {
  // The base call runs DoDataExchange, so the control members can be used only after it.
  CDialog::OnInitDialog();
  m_model.Reset();
  // Null until BuildStoreTree at the end; the count refresh inside ApplyTexts meets them in this
  // state and returns.
  m_hPcNode = m_hPhoneNode = nullptr;
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  m_tree.SetDropOwner(this);
  // The skin comes before the first ShowView, because each view takes its size from the view area
  // as the skin has placed it.
  ApplySkin();
  SetViewButtons(kViewMonth);
  ApplyTexts();
  // ShowView makes a view on its first call. Going through all four fills m_views, which later
  // handlers index without a check; the month view comes last so that it is the one left showing.
  ShowView(kViewWeek);
  ShowView(kViewDay);
  ShowView(kViewAll);
  ShowView(kViewMonth);
  m_nCurView = kViewMonth;
  m_nCurDate = GetPickerDate();
  for (auto& view : m_views) view->SetDate(m_nCurDate);
  BuildStoreTree();
  return TRUE;
}

// Lets go of the job, the editor and the tree's records while the window itself stays.
void CAgendaPaneDlg::ReleaseTreeData() {
  m_load.Stop();
  if (m_pEntryEditor) {
    m_pEntryEditor->DestroyWindow();
    delete m_pEntryEditor;
    m_pEntryEditor = nullptr;
  }
  if (m_tree.GetSafeHwnd()) {
    // The items hold plain pointers to the records. They are set to 0 before the records are
    // freed, so NodeRecord gives null afterwards instead of a dangling pointer.
    for (HTREEITEM node : {m_hPcNode, m_hPhoneNode})
      if (node) m_tree.SetItemData(node, 0);
  }
  m_nodeRecords.clear();
  m_backup.ReleaseDialog();
}

int CAgendaPaneDlg::GetLoadState() {
  // The setting is asked for again at each call, so the answer follows a change made while the
  // window exists.
  m_model.SetAutoLoad(AutoLoadSetting());
  // The activation's load runs on: the host keeps its wait window up.
  if (m_loadStart == LoadStart::Activation && m_load.Running()) return 1;
  return m_model.LoadState();
}

// Null for a number out of range and for a view not made yet; callers test for it.
CCalView* CAgendaPaneDlg::View(int view) const {
  return view >= 0 && view < kViewCount ? m_views[view].get() : nullptr;
}

// ----------------------------------------------------------- message map

BEGIN_MESSAGE_MAP(CAgendaPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_NOTIFY(NM_CLICK, kIdTree, &CAgendaPaneDlg::OnTreeClick)
ON_NOTIFY(DTN_DATETIMECHANGE, kIdPicker, &CAgendaPaneDlg::OnPickerChange)
ON_BN_CLICKED(kIdNew, &CAgendaPaneDlg::OnNewEntry)
ON_BN_CLICKED(kIdEdit, &CAgendaPaneDlg::OnEditEntry)
ON_BN_CLICKED(kIdDelete, &CAgendaPaneDlg::OnDelete)
ON_BN_CLICKED(kIdCopy, &CAgendaPaneDlg::OnCopy)
ON_BN_CLICKED(kIdCut, &CAgendaPaneDlg::OnCut)
ON_BN_CLICKED(kIdPaste, &CAgendaPaneDlg::OnPaste)
ON_BN_CLICKED(kIdExport, &CAgendaPaneDlg::OnNoCommand)
ON_BN_CLICKED(kIdImport, &CAgendaPaneDlg::OnNoCommand)
ON_BN_CLICKED(kIdMinimise, &CAgendaPaneDlg::OnMinimise)
ON_BN_CLICKED(kIdClose, &CAgendaPaneDlg::OnClose)
ON_COMMAND_RANGE(kIdViewMonth, kIdViewAll, &CAgendaPaneDlg::OnViewButton)
ON_MESSAGE(kMsgLanguageChanged, &CAgendaPaneDlg::OnLanguageChanged)
ON_MESSAGE(kMsgDeviceState, &CAgendaPaneDlg::OnDeviceState)
ON_MESSAGE(kMsgEntryAdded, &CAgendaPaneDlg::OnEntryAdded)
ON_MESSAGE(kMsgEntryChanged, &CAgendaPaneDlg::OnEntryChanged)
ON_MESSAGE(kMsgNewOnDate, &CAgendaPaneDlg::OnNewOnDate)
ON_MESSAGE(kMsgEditSelected, &CAgendaPaneDlg::OnEditSelected)
ON_MESSAGE(kMsgSelectionChanged, &CAgendaPaneDlg::OnSelectionChanged)
ON_MESSAGE(kMsgActivate, &CAgendaPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgViewDateChanged, &CAgendaPaneDlg::OnViewDateChanged)
ON_MESSAGE(kMsgPluginKey, &CAgendaPaneDlg::OnPluginKey)
ON_BN_CLICKED(kIdRefresh, &CAgendaPaneDlg::OnRefresh)
ON_COMMAND_RANGE(kMenuExportCsv, kMenuImportText, &CAgendaPaneDlg::OnExchangeMenuCommand)
END_MESSAGE_MAP()

BOOL CAgendaPaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// The window has no title bar: its body moves it.
LRESULT CAgendaPaneDlg::OnNcHitTest(CPoint point) {
  // During a drag the base's answer goes through unchanged, so the window's body is not taken for
  // a caption.
  if (m_bDragging) return CDialog::OnNcHitTest(point);
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// ------------------------------------------------------- skin and texts

void CAgendaPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSkinSection, u"UI_CAL_BG");
  for (const SkinEntry& entry : kSkinEntries) {
    LoadCtrlProperty(GetDlgItem(entry.id), entry.className, kSkinSection, entry.key);
  }
  RebuildExchangeMenus(0);
}

void CAgendaPaneDlg::ApplyTexts() {
  // Every view button sets the texts again: a title set to what it already
  // is would only repaint the window.
  const CString title = GetString(u"CAL_MAIN_CALENDAR");
  CString current;
  GetWindowText(current);
  if (current != title) SetWindowText(title);
  static const char16_t* const kViewKeys[kViewCount] = {u"CAL_VIEW_TYPE_MONTH", u"CAL_VIEW_TYPE_WEEK",
                                                         u"CAL_VIEW_TYPE_DAY", u"CAL_VIEW_TYPE_ALL"};
  for (int v = 0; v < kViewCount; ++v) m_btViews[v].SetWindowText(GetString(kViewKeys[v]));
  static const char16_t* const kCaptionKeys[9] = {
      u"UI_PUBLIC_NEW",  u"UI_PUBLIC_EDIT", u"UI_PUBLIC_DELETE", u"UI_PUBLIC_EXPORT_BACKUP", u"UI_PUBLIC_IMPORT_RECOVER",
      u"UI_PUBLIC_COPY", u"UI_PUBLIC_CUT",  u"UI_PUBLIC_PASTE",  u"UI_PUBLIC_REFRESH"};
  for (int i = 0; i < 9; ++i) m_captions[i].SetText(GetString(kCaptionKeys[i]));
  m_lbTitle.SetText(GetString(u"CAL_MAIN_CALENDAR"));
  // Puts the bare store names back, which removes the counts from the labels; RefreshStoreCounts
  // at the end adds them again. Before the tree is built there are no nodes and the loop skips
  // both.
  for (auto [location, key] : {std::pair{kLocationPc, u"UI_PUBLIC_COMPUTER_STR"}, std::pair{kLocationPhone, u"UI_PUBLIC_ME_STR"}}) {
    HTREEITEM node = FindStoreNode(location);
    if (!node) continue;
    // Cannot be null here: FindStoreNode returns only nodes that have a record.
    CalTreeNode* record = NodeRecord(node);
    record->text = GetString(key);
    m_tree.SetItemText(node, record->text);
  }
  RefreshStoreCounts();
}

// Loads the selected picture for one button and the plain one for the rest: for the day view,
// button 2 takes its _SEL key. The list commands are switched on or off as a group;
// EntryRowsSelected then narrows four of them to the selection.
void CAgendaPaneDlg::SetViewButtons(int view) {
  if (view < 0 || view >= kViewCount) return;
  static const char16_t* const kKeys[kViewCount][2] = {
      {u"UI_CAL_BT_MONTHVIEW", u"UI_CAL_BT_MONTHVIEW_SEL"},
      {u"UI_CAL_BT_WEEKVIEW", u"UI_CAL_BT_WEEKVIEW_SEL"},
      {u"UI_CAL_BT_DAYVIEW", u"UI_CAL_BT_DAYVIEW_SEL"},
      {u"UI_CAL_BT_ALLVIEW", u"UI_CAL_BT_ALLVIEW_SEL"}};
  for (int v = 0; v < kViewCount; ++v)
    LoadCtrlProperty(&m_btViews[v], u"CButtonST", kSkinSection, kKeys[v][v == view ? 1 : 0]);
  const BOOL listView = view == kViewDay || view == kViewAll;
  for (int id : kListOnlyButtons)
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(listView);
}

// --------------------------------------------------------------- views

void CAgendaPaneDlg::ShowView(int view) {
  if (view < 0 || view >= kViewCount) return;
  // Nothing to do when the view is already in front; this also keeps it from being hidden and
  // shown again.
  if (m_pCurView && m_pCurView == m_views[view].get()) return;
  if (m_pCurView) m_pCurView->Wnd().ShowWindow(SW_HIDE);
  if (!m_views[view]) {
    std::unique_ptr<CCalView> made;
    switch (view) {
      case kViewMonth: made = std::make_unique<CUICalMonthView>(); break;
      case kViewWeek: made = std::make_unique<CUICalWeekView>(); break;
      case kViewDay: made = std::make_unique<CUICalDayView>(); break;
      default: made = std::make_unique<CUICalAllView>(); break;
    }
    // GetWindowRect gives screen coordinates, while the view is a child and is placed in this
    // window's client coordinates.
    CRect area;
    m_lbViewArea.GetWindowRect(&area);
    ScreenToClient(&area);
    if (auto* list = dynamic_cast<CUICalView*>(made.get())) {
      // The list views leave the detail box under them free.
      list->SetMainWindow(this);
      CRect detail;
      m_edDetail.GetWindowRect(&detail);
      ScreenToClient(&detail);
      // With the template's numbers the area ends at 612 and the detail box starts at 478, so a
      // list view ends at 478. A detail box that does not start below the area's top leaves the
      // area as it is.
      if (detail.top > area.top) area.bottom = std::min(area.bottom, detail.top);
    }
    static const UINT kChildIds[kViewCount] = {kIdMonthView, kIdWeekView, kIdDayView, kIdAllView};
    made->CreateView(this, area, kChildIds[view]);
    made->OnInitialUpdate();
    // Stored only when fully set up. m_views owns the view; m_pCurView is a plain pointer to it.
    m_views[view] = std::move(made);
  } else {
    m_views[view]->Wnd().ShowWindow(SW_SHOW);
  }
  m_pCurView = m_views[view].get();
  if (m_edDetail.GetSafeHwnd()) m_edDetail.ShowWindow(view == kViewDay || view == kViewAll ? SW_SHOW : SW_HIDE);
}

// Hands the model's shown list to the view twice, to be drawn and to be stored. It does not choose
// the store; ShowStore does that before calling it.
void CAgendaPaneDlg::ShowEntriesInView(int view) {
  CCalView* target = View(view);
  if (!target) return;
  target->ShowEntries(m_model.Shown());
  target->StoreEntries(m_model.Shown());
}

// Also called directly by ShowEveryEntry and OnLanguageChanged, so it must not count on a real
// click or on the view being a different one.
void CAgendaPaneDlg::OnViewButton(UINT id) {
  const int view = static_cast<int>(id) - kIdViewMonth;
  SetViewButtons(view);
  ApplyTexts();
  ShowView(view);
  m_nCurView = view;
  // Month and week take the date from the picker, the day view takes the kept m_nCurDate, and the
  // list of all entries has no date to set.
  if (view == kViewMonth || view == kViewWeek) {
    m_views[view]->SetDate(GetPickerDate());
  } else if (view == kViewDay) {
    m_views[view]->SetDate(m_nCurDate);
  }
  ShowEntriesInView(view);
  if (view == kViewDay || view == kViewAll) {
    m_views[view]->SetDetailText(CString());
    ShowStoreSummary(view);
  }
  // Relabelling the skinned captions repaints the background under them;
  // the controls they do not cover are drawn again with it.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// --------------------------------------------------------------- picker

int CAgendaPaneDlg::GetPickerDate() const {
  SYSTEMTIME st{};
  // Without a picker window or a valid time in it, today's local date is used, so callers get a
  // real date in either case.
  if (!m_picker.GetSafeHwnd() || m_picker.GetTime(&st) != GDT_VALID) GetLocalTime(&st);
  return DateOf(st);
}

// Undoes DateOf: 20120506 gives year 2012, month 201205 % 100 = 5 and day 6. The range is not
// checked here; both callers bring the date through ClampDate first.
void CAgendaPaneDlg::SetPickerDate(int yyyymmdd) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(yyyymmdd / 10000);
  st.wMonth = static_cast<WORD>(yyyymmdd / 100 % 100);
  st.wDay = static_cast<WORD>(yyyymmdd % 100);
  m_picker.SetTime(&st);
}

void CAgendaPaneDlg::OnPickerChange(NMHDR*, LRESULT* result) {
  *result = 0;
  const int picked = GetPickerDate();
  // A date outside the allowed range is put back into the picker as the nearest one ClampDate
  // gives. m_nCurDate is then read from the picker, so the two agree.
  if (ClampDate(picked) != picked) SetPickerDate(ClampDate(picked));
  m_nCurDate = GetPickerDate();
  // Only the visible view is moved. The others get their date when OnViewButton brings them up.
  switch (m_nCurView) {
    case kViewMonth:
      m_views[kViewMonth]->SetDate(m_nCurDate);
      m_views[kViewMonth]->ShowEntries(m_model.Shown());
      break;
    case kViewWeek:
      m_views[kViewWeek]->SetDate(m_nCurDate);
      m_views[kViewWeek]->ShowEntries(m_model.Shown());
      break;
    case kViewDay:
      m_views[kViewDay]->SetDate(m_nCurDate);
      ShowEntriesInView(kViewDay);
      break;
    default: break;
  }
}

// The opposite way from OnPickerChange: a month or week grid has changed its own date, and the
// picker and m_nCurDate follow it. The grid is given the clamped date first, so all three end up
// equal.
LRESULT CAgendaPaneDlg::OnViewDateChanged(WPARAM, LPARAM) {
  if (m_nCurView != kViewMonth && m_nCurView != kViewWeek) return 1;
  CCalView* view = m_views[m_nCurView].get();
  view->SetDate(ClampDate(view->Date()));
  SetPickerDate(view->Date());
  m_nCurDate = GetPickerDate();
  return 1;
}

// ---------------------------------------------------------------- tree

calendar::CalTreeNode* CAgendaPaneDlg::NodeRecord(HTREEITEM node) const {
  // Null for no node, and for a node whose data was set to 0 by ReleaseTreeData.
  return node ? reinterpret_cast<CalTreeNode*>(m_tree.GetItemData(node)) : nullptr;
}

// Walks the top level only, where BuildStoreTree puts the stores; 3 is the kind it gives them.
HTREEITEM CAgendaPaneDlg::FindStoreNode(int location) const {
  for (HTREEITEM node = m_tree.GetRootItem(); node; node = m_tree.GetNextSiblingItem(node)) {
    const CalTreeNode* record = NodeRecord(node);
    if (record && record->kind == 3 && record->location == location) return node;
  }
  return nullptr;
}

void CAgendaPaneDlg::LoadTreeImages() {
  struct PictureKey {
    const char16_t* key;
    const char16_t* fallback;
  };
  static const PictureKey kPictures[4] = {{u"UI_CAL_PC.IMAGE", u"\\PC.png"},
                                          {u"UI_CAL_PC_SEL.IMAGE", u"\\PCSelect.png"},
                                          {u"UI_CAL_ME.IMAGE", u"\\Phone.png"},
                                          {u"UI_CAL_ME_SEL.IMAGE", u"\\phoneSelect.png"}};
  // The tree lets go of the list before the list is deleted, so it does not draw from a deleted
  // one.
  m_tree.SetImageList(nullptr, TVSIL_NORMAL);
  if (m_images.GetSafeHandle()) m_images.DeleteImageList();
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  const auto mask = static_cast<COLORREF>(
      GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", static_cast<int>(RGB(255, 0, 255))));
  for (int i = 0; i < 4; ++i) {
    // A missing picture leaves a blank in its place.
    const CString path = toolkit::JoinProgramFolder(m_strSkinFolder) +
                         GetSkinString(kSkinSection, kPictures[i].key, kPictures[i].fallback);
    // The places matter to BuildStoreTree: 0 and 1 are the computer plain and selected, 2 and 3
    // the phone.
    m_nImages[i] = toolkit::AddSkinPicture(m_images, path, mask);
  }
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_tree.Invalidate();
}

void CAgendaPaneDlg::BuildStoreTree() {
  // The items go before the records they point to. The pictures are loaded before the first
  // insert, because that fills m_nImages.
  m_tree.DeleteAllItems();
  m_nodeRecords.clear();
  LoadTreeImages();
  auto insert = [&](int location, const CString& text, int image, int selected) {
    auto record = std::make_unique<CalTreeNode>();
    record->kind = 3;
    record->location = location;
    record->text = text;
    HTREEITEM node = m_tree.InsertItem(text, m_nImages[image], m_nImages[selected], TVI_ROOT, TVI_LAST);
    // The tree keeps a plain pointer and m_nodeRecords owns the record. The pointer stays good
    // when the vector grows, since only the unique_ptr moves, not the record.
    m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(record.get()));
    m_nodeRecords.push_back(std::move(record));
    return node;
  };
  m_hPcNode = insert(kLocationPc, GetString(u"UI_PUBLIC_COMPUTER_STR"), 0, 1);
  m_hPhoneNode = insert(kLocationPhone, GetString(u"UI_PUBLIC_ME_STR"), 2, 3);
}

void CAgendaPaneDlg::UpdateStoreCount(HTREEITEM node) {
  const CalTreeNode* record = NodeRecord(node);
  if (!record) return;
  // The text read back may already carry the last call's count, as the counts are renewed often
  // without the bare name being set again. CountLabel is given it as it stands.
  const CString label = m_tree.GetItemText(node);
  if (record->location == kLocationPc) {
    m_tree.SetItemText(node, CountLabel(label, m_model.ReadPcCount(), kPcCapacity));
  } else {
    // The phone reports its own total along with the used number; the computer's limit is the
    // constant kPcCapacity.
    const PhoneCounts counts = m_model.ReadPhoneCounts();
    m_tree.SetItemText(node, CountLabel(label, counts.used, counts.total));
  }
}

// Sent, not posted: the command's handler has finished when this returns.
void CAgendaPaneDlg::PressButton(int button) { SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

void CAgendaPaneDlg::ShowDetail(const CString& text) {
  if (m_edDetail.GetSafeHwnd()) m_edDetail.SetWindowText(text);
}

// Delete, Copy and Cut need at least one selected row, Edit exactly one. With three rows the loop
// switches all four on and the last line takes Edit away again; with none all four are off.
void CAgendaPaneDlg::EntryRowsSelected(int selected) {
  for (CButtonST* button : {&m_btEdit, &m_btDelete, &m_btCopy, &m_btCut})
    if (button->GetSafeHwnd()) button->EnableWindow(selected > 0);
  if (selected != 1 && m_btEdit.GetSafeHwnd()) m_btEdit.EnableWindow(FALSE);
}

void CAgendaPaneDlg::ShowEveryEntry() { OnViewButton(kIdViewAll); }

void CAgendaPaneDlg::RefreshStoreCounts() {
  UpdateStoreCount(m_hPcNode);
  UpdateStoreCount(m_hPhoneNode);
}

// Writes the total into the detail box: the whole shown store for the list of all, only the
// entries of the view's date for the day view. The grid views have no detail box and return at
// once.
void CAgendaPaneDlg::ShowStoreSummary(int view) {
  if (view != kViewDay && view != kViewAll) return;
  m_edDetail.SetWindowText(u"");
  int number = m_model.ShownCount();
  // The list view counts every entry of the store; the day view the
  // entries of its day, and says which day.
  CString text = GetString(u"CAL_TREE_BOOT_ALL");
  if (view == kViewDay) {
    const int day = m_views[kViewDay]->Date();
    number = m_model.ShownOn(day);
    const bool dayFirst = GetString(u"UI_DATE_STYLE ").CompareNoCase(u"DDMMYYYY") == 0;
    text = toolkit::FormatText(GetString(u"CAL_DETAIL_DAY_ENTRIES"), EntryTimeText(day, 0, dayFirst));
  }
  text += u"\r\n";
  text += GetString(u"CAL_DETAIL_TOTAL_NUM");
  text += CString(velmar::Utf8ToUtf16(std::to_string(number)).c_str());
  m_views[view]->SetDetailText(text);
}

void CAgendaPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  UINT flags = 0;
  // The click notice brings no position, so the tree's last recorded press is tested. TVHT_ONITEM
  // leaves out the expand button and the empty space beside the label.
  HTREEITEM node = m_tree.HitTest(m_tree.m_ptLastPress, &flags);
  CalTreeNode* record = node && (flags & TVHT_ONITEM) ? NodeRecord(node) : nullptr;
  if (!record) return;
  // Set before a load is started, because OnLoadFinished shows whatever store the model names at
  // that time.
  m_model.SetShownLocation(record->location);
  m_tree.SelectItem(node);
  if (record->location == kLocationPc) {
    // The computer's store is read on the first click only; later clicks show what the model
    // already holds.
    if (!m_model.PcLoaded()) {
      LoadStore(kLocationPc);
      m_model.SetPcLoaded();
    }
  } else if (m_nShown && m_model.PhoneLinked() && !m_model.PhoneLoaded()) {
    // Its end shows the phone's entries.
    StartPhoneLoad(LoadStart::Click);
    return;
  }
  ShowStore(m_model.ShownLocation(), m_nCurView);
}

// ---------------------------------------------------------------- stores

// Reads the store's copy on the device side (the phone's mirror for the
// phone); the phone itself is read by the load job.
void CAgendaPaneDlg::LoadStore(int location) {
  // The reload comes first, since the view is then filled from the model's list. The counts in the
  // tree are not renewed here.
  m_model.Reload(location);
  ShowEntriesInView(m_nCurView);
}

// The usual way to bring the screen in line with the model: counts, choice of the store, view and
// summary, in that order. Handlers call it after a change of the entries.
void CAgendaPaneDlg::ShowStore(int location, int view) {
  if (view >= 0 && view < kViewCount) {
    RefreshStoreCounts();
    m_model.ShowStore(location);
    ShowEntriesInView(view);
  }
  ShowStoreSummary(view);
}

void CAgendaPaneDlg::StartPhoneLoad(LoadStart start) {
  // One load at a time; a second request is dropped without a word.
  if (m_load.Running()) return;
  toolkit::LoadTexts texts;
  texts.waitTitle = GetString(u"START_LOGO_WIN_STR");
  texts.label = GetString(u"UI_PUBLIC_SYN_MEDATA");
  toolkit::SetLoadTexts(texts);
  // Tells OnLoadFinished what to do at the end, and GetLoadState that the host is waiting, so it
  // has to be set before the job starts.
  m_loadStart = start;
  // Off for as long as the load runs; OnLoadFinished switches it on again if the phone is still
  // linked.
  m_btRefresh.EnableWindow(FALSE);
  if (start == LoadStart::Activation) {
    // The host's wait window shows the progress; the callback that feeds it
    // stays for every later load.
    m_bProgressRegistered = true;
    // Returns while the load runs on. Its end arrives later through the callback set in the
    // constructor.
    m_load.Start(true, true, nullptr);
    return;
  }
  AgendaPaneProcessDlg dlg(this);
  m_pProcessDlg = &dlg;
  // The load starts only when the progress window is up, since the job is given its handle. The
  // lambdas refer to dlg and this, which both outlast DoModal.
  dlg.m_onShown = [&] { m_load.Start(m_bProgressRegistered, false, dlg.GetSafeHwnd()); };
  dlg.m_loadOver = [&] { return !m_load.Running(); };
  dlg.CancelsJob(m_load);
  dlg.DoModal();
  // dlg is a local, so the pointer to it must not stay behind.
  m_pProcessDlg = nullptr;
  m_load.Stop();
  // The end may not have been handled inside the progress window's loop.
  OnLoadFinished(0, 0);
}

LRESULT CAgendaPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  // Hands the result out once. StartPhoneLoad calls this method again after the progress window,
  // and whichever call comes second finds nothing and returns.
  std::optional<LoadResult> result = m_load.TakeLoad();
  if (!result) return 1;
  // Kept in a local before the member is reset, because both the model and the last step still
  // need to know how the load began.
  const LoadStart start = m_loadStart;
  m_loadStart = LoadStart::None;
  // The phone went while it was read: what was read is not its contents.
  if (!m_model.PhoneLinked()) return 1;
  m_btRefresh.EnableWindow(TRUE);
  // 5: the phone's account calendars could not be read; its own entries were.
  if (result->load == MEC_ERROR_NOT_SUPPORTED)
    Notice(GetString(u"CAL_LOAD_GOOGLE_FAILED_TIPS"), 1, 0, 1);
  // Any other failure left the mirror as the last load made it: the user
  // learns why it is not new, unless he stopped the load himself.
  else if (result->load != MEC_ERROR_SUCCESS && !m_load.WasCancelled())
    Notice(toolkit::LoadFailureMessage(*this, u"CAL_LOAD_FAILED", MecErrorReasonKey(result->load)), 1, 0, 1);
  // Reached after a failed load as well. The entries are moved into the model, so the result must
  // not be read for them afterwards.
  m_model.PhoneRead(std::move(result->entries), start == LoadStart::Click);
  ShowStore(m_model.ShownLocation(), m_nCurView);
  // OnPluginShow returned early when it started this load, so the wait window is closed and this
  // window shown here instead.
  if (start == LoadStart::Activation) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    RefreshStoreCounts();
    ShowWindow(SW_SHOW);
    BringWindowToTop();
  }
  return 1;
}

void CAgendaPaneDlg::OnRefresh() {
  // A load runs already: its end shows the phone as it is.
  if (!m_model.PhoneLinked() || m_load.Running()) return;
  StartPhoneLoad(LoadStart::Refresh);
}

// -------------------------------------------------------------- commands

void CAgendaPaneDlg::OpenEditor() {
  // An editor still open from before starts over: it is shown afresh.
  if (m_pEntryEditor->IsWindowVisible()) m_pEntryEditor->ShowWindow(SW_HIDE);
  m_pEntryEditor->ShowWindow(SW_SHOWNORMAL);
}

// The link state and the store are set before the editor is shown, the date after OpenEditor has
// started it afresh. Does nothing before the first activation has made the editor.
void CAgendaPaneDlg::NewEntryOn(int yyyymmdd) {
  if (!m_pEntryEditor) return;
  m_pEntryEditor->SetConnectState(m_model.Link());
  m_pEntryEditor->SetLocation(m_model.ShownLocation());
  OpenEditor();
  m_pEntryEditor->SetDate(yyyymmdd);
}

void CAgendaPaneDlg::OnNewEntry() { NewEntryOn(m_nCurDate); }

void CAgendaPaneDlg::OnEditEntry() {
  // Nothing to hand the entry to before the editor is made.
  if (!m_pEntryEditor || !m_pCurView) return;
  // Empty when no entry is selected; the command then ends without a notice.
  const std::optional<uint32_t> id = m_pCurView->SelectedEntry();
  if (!id) return;
  if (const _MEC_CALENDAR* entry = m_model.FindShown(*id)) {
    // The editor is handed a copy, not the record inside the model's list.
    const auto copy = std::make_unique<_MEC_CALENDAR>(*entry);
    m_pEntryEditor->LoadEntry(*copy);
    OpenEditor();
  }
}

void CAgendaPaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

// Hides the window without destroying it, so its stores and views are kept for the next
// activation. With m_nShown at 0, keys are ignored and a click on the phone starts no load.
void CAgendaPaneDlg::OnClose() {
  ShowWindow(SW_HIDE);
  m_nShown = 0;
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// -------------------------------------------------------------- messages

LRESULT CAgendaPaneDlg::OnEntryAdded(WPARAM wParam, LPARAM) {
  // The message hands over ownership: wParam is an entry made with new, and it is freed here on
  // every path. The sender must not delete it or send the same pointer twice.
  std::unique_ptr<_MEC_CALENDAR> entry(reinterpret_cast<_MEC_CALENDAR*>(wParam));
  if (!entry) return 1;
  m_model.Added(*entry);
  ShowStore(m_model.ShownLocation(), m_nCurView);
  return 1;
}

LRESULT CAgendaPaneDlg::OnEntryChanged(WPARAM wParam, LPARAM) {
  // Taken over and freed just as in OnEntryAdded, so the same rule holds for the sender.
  std::unique_ptr<_MEC_CALENDAR> entry(reinterpret_cast<_MEC_CALENDAR*>(wParam));
  if (!entry) return 1;
  m_model.Changed(*entry);
  ShowStore(m_model.ShownLocation(), m_nCurView);
  return 1;
}

LRESULT CAgendaPaneDlg::OnNewOnDate(WPARAM wParam, LPARAM) {
  // wParam is the date as one number, such as 20120506.
  NewEntryOn(static_cast<int>(wParam));
  return 1;
}

LRESULT CAgendaPaneDlg::OnEditSelected(WPARAM, LPARAM) {
  OnEditEntry();
  return 1;
}

LRESULT CAgendaPaneDlg::OnSelectionChanged(WPARAM wParam, LPARAM) {
  // Only 0 and 1 change the buttons; with another value they stay as they are.
  if (wParam == 0 || wParam == 1) {
    m_btEdit.EnableWindow(wParam == 1);
    m_btDelete.EnableWindow(wParam == 1);
  }
  return 1;
}

LRESULT CAgendaPaneDlg::OnPluginShow(WPARAM wParam, LPARAM) {
  // Made at the first activation and kept. If its window cannot be created, the unique_ptr frees
  // the object, m_pEntryEditor stays null and the next activation tries again.
  if (!m_pEntryEditor) {
    auto editor = std::make_unique<CAgendaPaneNewDlg>(this);
    if (editor->CreateHidden()) m_pEntryEditor = editor.release();
  }
  m_model.SetAutoLoad(AutoLoadSetting());
  // Read again at each activation, unlike a click in the tree, so changes made in the meantime are
  // seen. The computer's store is also the one selected, whichever was shown before.
  LoadStore(kLocationPc);
  m_model.SetPcLoaded();
  m_tree.SelectItem(m_hPcNode);
  m_model.SetShownLocation(kLocationPc);
  ShowStore(kLocationPc, m_nCurView);
  m_nOneMinuteAlarm = OneMinuteAlarmFlag(AndroidSdkSetting(), m_nOneMinuteAlarm);
  if (m_pEntryEditor) m_pEntryEditor->SetOneMinuteAlarm(static_cast<BYTE>(m_nOneMinuteAlarm));
  // A cut left over from before this activation is not carried out by a later paste.
  m_model.ForgetCut();
  m_btRefresh.EnableWindow(m_model.PhoneLinked());
  if (m_model.ActivationLoadDue()) {
    // Set on this path too, as it returns before the assignment at the end of the method.
    m_nShown = static_cast<int>(wParam);
    // The load's end shows the window.
    StartPhoneLoad(LoadStart::Activation);
    return 1;
  }
  // The host's wait window is closed before this window comes up; OnLoadFinished does the same
  // after an activation's load.
  ForwardSysCommand(this, SC_CLOSE, 0);
  RefreshStoreCounts();
  ShowWindow(SW_SHOW);
  BringWindowToTop();
  m_nShown = static_cast<int>(wParam);
  return 1;
}

LRESULT CAgendaPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  // The model takes in the new state first, because the counts and the phone checks below ask it.
  // The result tells whether the entries on screen went with the phone.
  const bool shownGone = m_model.LinkChanged(static_cast<int>(wParam));
  if (wParam == static_cast<WPARAM>(kLinkUp)) {
    if (m_nShown && !m_model.PhoneLoaded() && m_model.AutoLoad()) m_btRefresh.EnableWindow(TRUE);
  } else if (wParam == static_cast<WPARAM>(kLinkDown)) {
    // When the computer's entries are shown they stay on screen, so the rows are cleared only if
    // the shown ones are gone.
    if (shownGone)
      for (auto& view : m_views)
        if (view) view->ClearRows();
    RefreshStoreCounts();
    m_btRefresh.EnableWindow(FALSE);
  }
  return 1;
}

LRESULT CAgendaPaneDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  for (int view : {kViewDay, kViewAll})
    if (auto* list = dynamic_cast<CUICalView*>(View(view))) {
      list->ApplyHeadingTexts();
      list->LoadContextMenu();
    }
  ShowEntriesInView(m_nCurView);
  // The grid views are brought up again in full through their own button's path; a list view has
  // had its headings and menu set above.
  if (m_nCurView == kViewMonth || m_nCurView == kViewWeek) OnViewButton(kIdViewMonth + m_nCurView);
  toolkit::PostToOwnWindowsOfRole(kEditorRole, kMsgEditorLanguage);
  m_picker.SetFormat(GetString(u"UI_DATE_STYLE") == CString(u"DDMMYYYY") ? u"dd-MM-yyyy" : u"yyyy-MM-dd");
  return 1;
}

LRESULT CAgendaPaneDlg::OnPluginKey(WPARAM wParam, LPARAM lParam) {
  // 0 leaves the key to the caller, 1 says it was dealt with. While the editor is open or the
  // window is not active the keys are not this window's; in the month and week views they are
  // taken but do nothing.
  if (!m_nShown || (m_pEntryEditor && m_pEntryEditor->IsWindowVisible())) return 0;
  if (m_nCurView != kViewDay && m_nCurView != kViewAll) return 1;
  // The high bit of GetKeyState is set while the key is held down, hence the mask for Ctrl.
  switch (KeyCommand(static_cast<UINT>(wParam), static_cast<UINT>(lParam), (GetKeyState(VK_CONTROL) & 0x8000) != 0)) {
    case KeyAction::Edit: OnEditEntry(); break;
    case KeyAction::New: OnNewEntry(); break;
    case KeyAction::SelectAll:
      if (CUICalView* list = CurrentList()) list->SelectAllRows(true);
      break;
    case KeyAction::Delete: OnDelete(); break;
    case KeyAction::Copy: OnCopy(); break;
    case KeyAction::Cut: OnCut(); break;
    case KeyAction::Paste: OnPaste(); break;
    default: break;
  }
  return 1;
}

// ------------------------------------------------------ delete, clipboard

CString CAgendaPaneDlg::NoticeTitle() { return GetString(u"MAIN_LAB_TITLE_STR"); }

void CAgendaPaneDlg::OnDelete() {
  if (m_nCurView == kViewMonth || m_nCurView == kViewWeek) {
    auto* grid = dynamic_cast<CUICalGridView*>(m_pCurView);
    const std::optional<uint32_t> id = grid ? grid->SelectedEntry() : std::nullopt;
    if (id && Notice(GetString(u"PB_LAB_DELETE_CONFIRM_STR"), 2, 0, 1) != 2) {
      // Looked up only after the question has been answered, since messages handled while the box
      // was open may have changed the list. Null then leads to the failure notice.
      const _MEC_CALENDAR* entry = m_model.FindShown(*id);
      if (entry && m_model.Delete(entry->Location, *id) == MEC_ERROR_SUCCESS) {
        // The selection is dropped before the redraw, as its entry no longer exists.
        grid->SetSelectedEntryId(-1);
        grid->ShowEntries(m_model.Shown());
        grid->StoreEntries(m_model.Shown());
      } else {
        Notice(GetString(u"CAL_DELETE_FAILED_TIPS"), 1, 0, 1);
      }
    }
  } else if (CUICalView* list = CurrentList(); list && list->SelectedEntryRowCount() > 0) {
    // The list views delete their selected rows themselves; this method only renews the counts
    // afterwards.
    list->DeleteCommand();
  }
  RefreshStoreCounts();
}

void CAgendaPaneDlg::OnCopy() { m_model.Copy(SelectedIndexes()); }

void CAgendaPaneDlg::OnCut() { m_model.Cut(SelectedIndexes()); }

// Gives the entries behind the selected rows, in row order. Rows that hold no entry are skipped
// even when selected, and in the month and week views the result is empty.
std::vector<uint32_t> CAgendaPaneDlg::SelectedIndexes() const {
  std::vector<uint32_t> indexes;
  CUICalView* list = CurrentList();
  if (!list || (m_nCurView != kViewDay && m_nCurView != kViewAll)) return indexes;
  for (int row = 0; row < list->GetItemCount(); ++row)
    if ((list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) && list->IsEntryRow(row))
      indexes.push_back(static_cast<uint32_t>(list->GetItemData(row)));
  return indexes;
}

void CAgendaPaneDlg::RunExchangeCommand(UINT command) {
  switch (command) {
    case kCmdExportCsv: m_files.ExportCsv(); break;
    case kCmdExportText: m_files.ExportText(); break;
    case kCmdImportCsv: m_files.ImportCsv(); break;
    case kCmdImportText: m_files.ImportText(); break;
    // Computer and phone share one call, which is not told which of the two commands was chosen.
    case kCmdBackupPc: case kCmdBackupPhone: m_backup.BackupXml(); break;
    case kCmdRestorePc: case kCmdRestorePhone: m_backup.RestoreXml(); break;
    case kCmdBackupVcs: m_backup.OnBackupVcalendar(); break;
    case kCmdRestoreVcs: m_backup.OnRestoreVcalendar(); break;
    case kCmdExportOutlook: m_appointments.ExportToOutlook(); break;
    case kCmdImportOutlook: m_appointments.ImportFromOutlook(); break;
    default: break;
  }
}

void CAgendaPaneDlg::OnPaste() {
  // Returns the key of a text that says why not, or null when pasting is allowed. Having nothing
  // to paste is a separate case and ends without a notice.
  if (const char16_t* refused = m_model.PasteRefusal()) {
    Notice(GetString(refused), 1, 0, 1);
    return;
  }
  if (!m_model.PasteWaiting()) return;
  // Covers this one paste; it is passed to the model to report on the batch while the entries are
  // written.
  NoticeBatchBox box(*this, GetString(u"CAL_PASTE_MSG"), m_model.PasteOperation());
  // The box has closed before the store's notice.
  if (const char16_t* full = m_model.Paste(m_batches, box)) Notice(GetString(full), 1, 0, 1);
  // Shown again even when Paste reports a problem, since part of the entries may have been written
  // by then.
  ShowStore(m_model.ShownLocation(), m_nCurView);
}

// ------------------------------------------------------------ drop on tree

bool CAgendaPaneDlg::CanDropOnNode(HTREEITEM node) {
  if (!node) return false;
  // Switched off first and on again only when the checks below pass, so a refused node leaves
  // Paste off.
  m_btPaste.EnableWindow(FALSE);
  const CalTreeNode* record = NodeRecord(node);
  if (!m_model.ClipboardHolds() || !record || record->kind != 3) return false;
  // The computer's store takes a drop regardless of the link, the phone's only while it is linked.
  if (record->location != kLocationPc && !(record->location == kLocationPhone && m_model.PhoneLinked()))
    return false;
  m_btPaste.EnableWindow(TRUE);
  // The store chosen before the drop is read if it was not yet.
  const int chosen = m_model.ShownLocation();
  // This concerns the store shown now, not the node under the mouse, which may be the other one.
  if (chosen == kLocationPc && !m_model.PcLoaded()) {
    LoadStore(kLocationPc);
    m_model.SetPcLoaded();
  } else if (chosen == kLocationPhone && m_model.PhoneLinked() && !m_model.PhoneLoaded()) {
    // The load's window is modal: the dragging list lets go of the mouse.
    ReleaseCapture();
    // Returns only after the progress window has closed and the load has ended, so the store has
    // been dealt with before the drop goes on.
    StartPhoneLoad(LoadStart::Click);
  }
  return true;
}

void CAgendaPaneDlg::SelectDropNode(HTREEITEM node) {
  CalTreeNode* record = NodeRecord(node);
  if (!record) return;
  m_model.SetShownLocation(record->location);
  m_tree.SelectItem(node);
}

void CAgendaPaneDlg::DropOnNode(HTREEITEM node) {
  // The paste is given no target of its own, so the node's store has to be made the shown one
  // before OnPaste runs.
  SelectDropNode(node);
  OnPaste();
}
