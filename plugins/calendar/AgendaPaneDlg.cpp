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
#include "plugins/calendar/CalendarStores.h"
#include "plugins/calendar/ExchangeMenus.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/LoadJob.h"

using namespace calendar;

namespace calendar {

namespace {

constexpr int kCaptionIds[9] = {kIdCaptionNew,    kIdCaptionEdit, kIdCaptionDelete, kIdCaptionExport, kIdCaptionImport,
                                kIdCaptionCopy,   kIdCaptionCut,  kIdCaptionPaste,  kIdCaptionRefresh};
constexpr int kViewButtonIds[kViewCount] = {kIdViewMonth, kIdViewWeek, kIdViewDay, kIdViewAll};
// The buttons that act on rows of the day and list views only.
constexpr int kListOnlyButtons[7] = {kIdEdit, kIdDelete, kIdExport, kIdImport, kIdCopy, kIdCut, kIdPaste};

// The main template; the skin places every control again.
void RegisterMainTemplate() {
  static std::once_flag once;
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
    t.items.push_back({u"Button", u"", kIdDefault, {0, 0, 1, 1}, WS_CHILD | BS_DEFPUSHBUTTON});
    bt(kIdClose, 872, 5, 20, 20, button);
    bt(kIdMinimise, 848, 5, 20, 20, button);
    bt(kIdLogo, 8, 4, 32, 32, button);
    bt(kIdCalendarIcon, 44, 8, 24, 24, button);
    label(kIdTitle, 72, 12, 200, child);
    const int commands[9] = {kIdNew, kIdEdit, kIdDelete, kIdExport, kIdImport, kIdCopy, kIdCut, kIdPaste, kIdRefresh};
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
    t.items.push_back({u"Static", u"", kIdViewArea, {216, 144, 892, 612}, WS_CHILD});
    t.items.push_back({u"Edit", u"", kIdDetail, {216, 478, 892, 612}, WS_CHILD | ES_MULTILINE | ES_READONLY});
    velmar::RegisterDialogTemplate(t);
  });
}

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

CAgendaPaneDlg::CAgendaPaneDlg() : CDialog(kTemplateMain, nullptr) {}

CAgendaPaneDlg::~CAgendaPaneDlg() {
  m_load.Stop();
  if (m_hExportMenu) DestroyMenu(m_hExportMenu);
  if (m_hImportMenu) DestroyMenu(m_hImportMenu);
  delete m_pEntryEditor;
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CAgendaPaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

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
  CDialog::OnInitDialog();
  m_nConnectState = 0;
  m_bMeLoaded = 0;
  m_bPcLoaded = 0;
  m_nShowCount = 0;
  m_bFirstLoadPending = 1;
  m_nCurLocation = kLocationPc;
  m_hPcNode = m_hPhoneNode = nullptr;
  m_vecPcCalendar.clear();
  m_vecMeCalendar.clear();
  m_vecShowCalendar.clear();
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  m_tree.SetDropOwner(this);
  ApplySkin();
  SetViewButtons(kViewMonth);
  ApplyTexts();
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

void CAgendaPaneDlg::ReleaseTreeData() {
  m_load.Stop();
  if (m_pEntryEditor) {
    m_pEntryEditor->DestroyWindow();
    delete m_pEntryEditor;
    m_pEntryEditor = nullptr;
  }
  if (m_tree.GetSafeHwnd()) {
    for (HTREEITEM node : {m_hPcNode, m_hPhoneNode})
      if (node) m_tree.SetItemData(node, 0);
  }
  m_nodeRecords.clear();
  m_pSelectedNode = nullptr;
  m_backup.ReleaseDialog();
}

int CAgendaPaneDlg::GetLoadState() {
  m_bAutoLoad = AutoLoadSetting();
  // The activation's load runs on: the host keeps its wait window up.
  if (m_loadStart == LoadStart::Activation && m_load.Running()) return 1;
  return LoadState({m_bFirstLoadPending != 0, m_bAutoLoad, m_bMeLoaded != 0, m_nConnectState});
}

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
ON_MESSAGE(kMsgLoadFinished, &CAgendaPaneDlg::OnLoadFinished)
ON_BN_CLICKED(kIdRefresh, &CAgendaPaneDlg::OnRefresh)
ON_COMMAND_RANGE(kMenuExportCsv, kMenuImportText, &CAgendaPaneDlg::OnExchangeMenuCommand)
END_MESSAGE_MAP()

BOOL CAgendaPaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// The window has no title bar: its body moves it.
LRESULT CAgendaPaneDlg::OnNcHitTest(CPoint point) {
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
  for (auto [location, key] : {std::pair{kLocationPc, u"UI_PUBLIC_COMPUTER_STR"}, std::pair{kLocationPhone, u"UI_PUBLIC_ME_STR"}}) {
    HTREEITEM node = FindStoreNode(location);
    if (!node) continue;
    CalTreeNode* record = NodeRecord(node);
    record->text = GetString(key);
    m_tree.SetItemText(node, record->text);
  }
  RefreshStoreCounts();
}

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
    CRect area;
    m_lbViewArea.GetWindowRect(&area);
    ScreenToClient(&area);
    if (auto* list = dynamic_cast<CUICalView*>(made.get())) {
      // The list views leave the detail box under them free.
      list->SetMainWindow(this);
      CRect detail;
      m_edDetail.GetWindowRect(&detail);
      ScreenToClient(&detail);
      if (detail.top > area.top) area.bottom = std::min(area.bottom, detail.top);
    }
    static const UINT kChildIds[kViewCount] = {kIdMonthView, kIdWeekView, kIdDayView, kIdAllView};
    made->CreateView(this, area, kChildIds[view]);
    made->OnInitialUpdate();
    m_views[view] = std::move(made);
  } else {
    m_views[view]->Wnd().ShowWindow(SW_SHOW);
  }
  m_pCurView = m_views[view].get();
  if (m_edDetail.GetSafeHwnd()) m_edDetail.ShowWindow(view == kViewDay || view == kViewAll ? SW_SHOW : SW_HIDE);
}

void CAgendaPaneDlg::ShowEntriesInView(std::vector<_MEC_CALENDAR> entries, int view) {
  CCalView* target = View(view);
  if (!target) return;
  target->ShowEntries(entries);
  target->StoreEntries(m_vecShowCalendar);
}

void CAgendaPaneDlg::OnViewButton(UINT id) {
  const int view = static_cast<int>(id) - kIdViewMonth;
  SetViewButtons(view);
  ApplyTexts();
  ShowView(view);
  m_nCurView = view;
  if (view == kViewMonth || view == kViewWeek) {
    m_views[view]->SetDate(GetPickerDate());
  } else if (view == kViewDay) {
    m_views[view]->SetDate(m_nCurDate);
  }
  ShowEntriesInView(m_vecShowCalendar, view);
  if (view == kViewDay || view == kViewAll) {
    m_views[view]->SetDetailText(CString());
    ShowStoreSummary(FindStoreNode(m_nCurLocation), view);
  }
  // Relabelling the skinned captions repaints the background under them;
  // the controls they do not cover are drawn again with it.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// --------------------------------------------------------------- picker

int CAgendaPaneDlg::GetPickerDate() const {
  SYSTEMTIME st{};
  if (!m_picker.GetSafeHwnd() || m_picker.GetTime(&st) != GDT_VALID) GetLocalTime(&st);
  return DateOf(st);
}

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
  if (ClampDate(picked) != picked) SetPickerDate(ClampDate(picked));
  m_nCurDate = GetPickerDate();
  switch (m_nCurView) {
    case kViewMonth:
      m_views[kViewMonth]->SetDate(m_nCurDate);
      m_views[kViewMonth]->ShowEntries(m_vecShowCalendar);
      break;
    case kViewWeek:
      m_views[kViewWeek]->SetDate(m_nCurDate);
      m_views[kViewWeek]->ShowEntries(m_vecShowCalendar);
      break;
    case kViewDay:
      m_views[kViewDay]->SetDate(m_nCurDate);
      ShowEntriesInView(m_vecShowCalendar, kViewDay);
      break;
    default: break;
  }
}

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
  return node ? reinterpret_cast<CalTreeNode*>(m_tree.GetItemData(node)) : nullptr;
}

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
  m_tree.SetImageList(nullptr, TVSIL_NORMAL);
  if (m_images.GetSafeHandle()) m_images.DeleteImageList();
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  const auto mask = static_cast<COLORREF>(
      GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", static_cast<int>(RGB(255, 0, 255))));
  for (int i = 0; i < 4; ++i) {
    // A missing picture leaves a blank in its place.
    const CString path = toolkit::JoinProgramFolder(m_strSkinFolder) +
                         GetSkinString(kSkinSection, kPictures[i].key, kPictures[i].fallback);
    m_nImages[i] = toolkit::AddSkinPicture(m_images, path, mask);
  }
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_tree.Invalidate();
}

void CAgendaPaneDlg::BuildStoreTree() {
  m_tree.DeleteAllItems();
  m_nodeRecords.clear();
  m_pSelectedNode = nullptr;
  LoadTreeImages();
  auto insert = [&](int location, const CString& text, int image, int selected) {
    auto record = std::make_unique<CalTreeNode>();
    record->kind = 3;
    record->location = location;
    record->text = text;
    HTREEITEM node = m_tree.InsertItem(text, m_nImages[image], m_nImages[selected], TVI_ROOT, TVI_LAST);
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
  const CString label = m_tree.GetItemText(node);
  if (record->location == kLocationPc) {
    m_nPcCount = calendar::PcCount();
    m_tree.SetItemText(node, CountLabel(label, m_nPcCount, kPcCapacity));
  } else {
    const PhoneCounts counts = calendar::PhoneCount();
    m_nMeTotal = counts.total;
    m_nMeUsed = counts.used;
    m_tree.SetItemText(node, CountLabel(label, m_nMeUsed, m_nMeTotal));
  }
}

void CAgendaPaneDlg::PressButton(int button) { SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

void CAgendaPaneDlg::ShowDetail(const CString& text) {
  if (m_edDetail.GetSafeHwnd()) m_edDetail.SetWindowText(text);
}

void CAgendaPaneDlg::EntryRowsSelected(int selected) {
  for (CButtonST* button : {&m_btEdit, &m_btDelete, &m_btCopy, &m_btCut})
    if (button->GetSafeHwnd()) button->EnableWindow(selected > 0);
  if (selected != 1 && m_btEdit.GetSafeHwnd()) m_btEdit.EnableWindow(FALSE);
}

void CAgendaPaneDlg::StoreEntriesChanged(int location, const std::vector<_MEC_CALENDAR>& entries) {
  if (location == kLocationPc) m_vecPcCalendar = entries;
  else if (location == kLocationPhone) m_vecMeCalendar = entries;
  m_vecShowCalendar = entries;
  m_nShowCount = static_cast<int>(m_vecShowCalendar.size());
}

bool CAgendaPaneDlg::PhoneLinked() const { return m_nConnectState == kLinkUp; }

int CAgendaPaneDlg::ReadPcCount() { return m_nPcCount = calendar::PcCount(); }

std::vector<_MEC_CALENDAR>& CAgendaPaneDlg::StoreCopy(int location) {
  return location == kLocationPc ? m_vecPcCalendar : m_vecMeCalendar;
}

void CAgendaPaneDlg::ShowEveryEntry() { OnViewButton(kIdViewAll); }

void CAgendaPaneDlg::RefreshStoreCounts() {
  UpdateStoreCount(m_hPcNode);
  UpdateStoreCount(m_hPhoneNode);
}

void CAgendaPaneDlg::ShowStoreSummary(HTREEITEM, int view) {
  if (view != kViewDay && view != kViewAll) return;
  m_edDetail.SetWindowText(u"");
  int number = m_nShowCount;
  // The list view counts every entry of the store; the day view the
  // entries of its day, and says which day.
  CString text = GetString(u"CAL_TREE_BOOT_ALL");
  if (view == kViewDay) {
    const int day = m_views[kViewDay]->Date();
    number = 0;
    for (const _MEC_CALENDAR& e : m_vecShowCalendar)
      if (e.StartDate == day) ++number;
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
  HTREEITEM node = m_tree.HitTest(m_tree.m_ptLastPress, &flags);
  CalTreeNode* record = node && (flags & TVHT_ONITEM) ? NodeRecord(node) : nullptr;
  if (!record) return;
  m_pSelectedNode = record;
  m_nCurLocation = record->location;
  m_tree.SelectItem(node);
  if (record->location == kLocationPc) {
    if (!m_bPcLoaded) {
      LoadStore(kLocationPc);
      m_bPcLoaded = 1;
    }
  } else if (m_nShown && m_nConnectState == kLinkUp && !m_bMeLoaded) {
    // Its end shows the phone's entries.
    StartPhoneLoad(LoadStart::Click);
    return;
  }
  ShowStore(m_nCurLocation, m_nCurView);
}

// ---------------------------------------------------------------- stores

// Reads the store's copy on the device side (the phone's mirror for the
// phone); the phone itself is read by the load job.
void CAgendaPaneDlg::LoadStore(int location) {
  std::vector<_MEC_CALENDAR>& list = location == kLocationPc ? m_vecPcCalendar : m_vecMeCalendar;
  list = calendar::ReadStore(location);
  m_vecShowCalendar = list;
  ShowEntriesInView(m_vecShowCalendar, m_nCurView);
  m_nShowCount = static_cast<int>(m_vecShowCalendar.size());
}

void CAgendaPaneDlg::ShowStore(int location, int view) {
  if (view >= 0 && view < kViewCount) {
    RefreshStoreCounts();
    const std::vector<_MEC_CALENDAR> shown = location == kLocationPc      ? m_vecPcCalendar
                                             : location == kLocationPhone ? m_vecMeCalendar
                                                                          : std::vector<_MEC_CALENDAR>{};
    m_vecShowCalendar = shown;
    m_nShowCount = static_cast<int>(m_vecShowCalendar.size());
    ShowEntriesInView(m_vecShowCalendar, view);
  }
  ShowStoreSummary(FindStoreNode(location), view);
}

void CAgendaPaneDlg::StartPhoneLoad(LoadStart start) {
  if (m_load.Running()) return;
  toolkit::LoadTexts texts;
  texts.waitTitle = GetString(u"START_LOGO_WIN_STR");
  texts.label = GetString(u"UI_PUBLIC_SYN_MEDATA");
  toolkit::SetLoadTexts(texts);
  m_loadStart = start;
  m_btRefresh.EnableWindow(FALSE);
  if (start == LoadStart::Activation) {
    // The host's wait window shows the progress; the callback that feeds it
    // stays for every later load.
    m_bProgressRegistered = true;
    m_load.Start(GetSafeHwnd(), true, true, nullptr);
    return;
  }
  AgendaPaneProcessDlg dlg(this);
  m_pProcessDlg = &dlg;
  dlg.m_onShown = [&] { m_load.Start(GetSafeHwnd(), m_bProgressRegistered, false, dlg.GetSafeHwnd()); };
  dlg.m_loadOver = [&] { return !m_load.Running(); };
  dlg.CancelsJob(m_load);
  dlg.DoModal();
  m_pProcessDlg = nullptr;
  m_load.Stop();
  // The end may not have been handled inside the progress window's loop.
  OnLoadFinished(0, 0);
}

LRESULT CAgendaPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  std::optional<LoadResult> result = m_load.TakeLoad();
  if (!result) return 1;
  const LoadStart start = m_loadStart;
  m_loadStart = LoadStart::None;
  // The phone went while it was read: what was read is not its contents.
  if (m_nConnectState != kLinkUp) return 1;
  m_btRefresh.EnableWindow(TRUE);
  // 5: the phone's account calendars could not be read; its own entries were.
  if (result->load == MEC_ERROR_NOT_SUPPORTED)
    Notice(GetString(u"CAL_LOAD_GOOGLE_FAILED_TIPS"), 1, 0, 1);
  // Any other failure left the mirror as the last load made it: the user
  // learns why it is not new, unless he stopped the load himself.
  else if (result->load != MEC_ERROR_SUCCESS && !m_load.WasCancelled())
    Notice(toolkit::LoadFailureMessage(*this, u"CAL_LOAD_FAILED", MecErrorReasonKey(result->load)), 1, 0, 1);
  m_vecMeCalendar = std::move(result->entries);
  if (start == LoadStart::Click) {
    m_bMeLoaded = 1;
    m_bFirstLoadPending = 0;
  }
  ShowStore(m_nCurLocation, m_nCurView);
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
  if (m_nConnectState != kLinkUp || m_load.Running()) return;
  StartPhoneLoad(LoadStart::Refresh);
}

// -------------------------------------------------------------- commands

void CAgendaPaneDlg::OpenEditor() {
  // An editor still open from before starts over: it is shown afresh.
  if (m_pEntryEditor->IsWindowVisible()) m_pEntryEditor->ShowWindow(SW_HIDE);
  m_pEntryEditor->ShowWindow(SW_SHOWNORMAL);
}

void CAgendaPaneDlg::NewEntryOn(int yyyymmdd) {
  if (!m_pEntryEditor) return;
  m_pEntryEditor->SetConnectState(m_nConnectState);
  m_pEntryEditor->SetLocation(m_nCurLocation);
  OpenEditor();
  m_pEntryEditor->SetDate(yyyymmdd);
}

void CAgendaPaneDlg::OnNewEntry() { NewEntryOn(m_nCurDate); }

void CAgendaPaneDlg::OnEditEntry() {
  // Nothing to hand the entry to before the editor is made.
  if (!m_pEntryEditor || !m_pCurView) return;
  const std::optional<uint32_t> id = m_pCurView->SelectedEntry();
  if (!id) return;
  for (const _MEC_CALENDAR& e : m_vecShowCalendar)
    if (e.CalendarIndex == *id) {
      const auto copy = std::make_unique<_MEC_CALENDAR>(e);
      m_pEntryEditor->LoadEntry(*copy);
      OpenEditor();
      return;
    }
}

void CAgendaPaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

void CAgendaPaneDlg::OnClose() {
  ShowWindow(SW_HIDE);
  m_nShown = 0;
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// -------------------------------------------------------------- messages

LRESULT CAgendaPaneDlg::OnEntryAdded(WPARAM wParam, LPARAM) {
  std::unique_ptr<_MEC_CALENDAR> entry(reinterpret_cast<_MEC_CALENDAR*>(wParam));
  if (!entry) return 1;
  if (entry->Location == kLocationPc) m_vecPcCalendar.push_back(*entry);
  else if (entry->Location == kLocationPhone) m_vecMeCalendar.push_back(*entry);
  ShowStore(m_nCurLocation, m_nCurView);
  return 1;
}

LRESULT CAgendaPaneDlg::OnEntryChanged(WPARAM wParam, LPARAM) {
  std::unique_ptr<_MEC_CALENDAR> entry(reinterpret_cast<_MEC_CALENDAR*>(wParam));
  if (!entry) return 1;
  if (entry->Location == kLocationPc) ReplaceEntry(m_vecPcCalendar, *entry);
  else if (entry->Location == kLocationPhone) ReplaceEntry(m_vecMeCalendar, *entry);
  ShowStore(m_nCurLocation, m_nCurView);
  return 1;
}

LRESULT CAgendaPaneDlg::OnNewOnDate(WPARAM wParam, LPARAM) {
  NewEntryOn(static_cast<int>(wParam));
  return 1;
}

LRESULT CAgendaPaneDlg::OnEditSelected(WPARAM, LPARAM) {
  OnEditEntry();
  return 1;
}

LRESULT CAgendaPaneDlg::OnSelectionChanged(WPARAM wParam, LPARAM) {
  if (wParam == 0 || wParam == 1) {
    m_btEdit.EnableWindow(wParam == 1);
    m_btDelete.EnableWindow(wParam == 1);
  }
  return 1;
}

LRESULT CAgendaPaneDlg::OnPluginShow(WPARAM wParam, LPARAM) {
  if (!m_pEntryEditor) {
    auto editor = std::make_unique<CAgendaPaneNewDlg>(this);
    if (editor->CreateHidden()) m_pEntryEditor = editor.release();
  }
  m_bAutoLoad = AutoLoadSetting();
  LoadStore(kLocationPc);
  m_bPcLoaded = 1;
  m_tree.SelectItem(m_hPcNode);
  m_pSelectedNode = NodeRecord(m_hPcNode);
  m_nCurLocation = kLocationPc;
  ShowStore(kLocationPc, m_nCurView);
  m_nOneMinuteAlarm = OneMinuteAlarmFlag(AndroidSdkSetting(), m_nOneMinuteAlarm);
  if (m_pEntryEditor) m_pEntryEditor->SetOneMinuteAlarm(static_cast<BYTE>(m_nOneMinuteAlarm));
  m_bCutMode = false;
  if (m_nConnectState != kLinkUp) {
    m_btRefresh.EnableWindow(FALSE);
    m_bMeLoaded = 0;
    m_bFirstLoadPending = 1;
  } else {
    m_btRefresh.EnableWindow(TRUE);
    if (m_bFirstLoadPending && m_bAutoLoad && !m_bMeLoaded) {
      m_bFirstLoadPending = 0;
      m_bMeLoaded = 1;
      m_nShown = static_cast<int>(wParam);
      // The load's end shows the window.
      StartPhoneLoad(LoadStart::Activation);
      return 1;
    }
  }
  ForwardSysCommand(this, SC_CLOSE, 0);
  RefreshStoreCounts();
  ShowWindow(SW_SHOW);
  BringWindowToTop();
  m_nShown = static_cast<int>(wParam);
  return 1;
}

LRESULT CAgendaPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectState = static_cast<int>(wParam);
  if (wParam == static_cast<WPARAM>(kLinkUp)) {
    if (m_nShown && !m_bMeLoaded && m_bAutoLoad) m_btRefresh.EnableWindow(TRUE);
  } else if (wParam == static_cast<WPARAM>(kLinkDown)) {
    m_bFirstLoadPending = 1;
    m_bMeLoaded = 0;
    m_vecMeCalendar.clear();
    if (m_nCurLocation == kLocationPhone) {
      m_vecShowCalendar.clear();
      m_nShowCount = 0;
      for (auto& view : m_views)
        if (view) view->ClearRows();
    }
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
  ShowEntriesInView(m_vecShowCalendar, m_nCurView);
  if (m_nCurView == kViewMonth || m_nCurView == kViewWeek) OnViewButton(kIdViewMonth + m_nCurView);
  const DWORD self = GetCurrentProcessId();
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, u"NewCalDialog"); w;
       w = FindWindowExW(nullptr, w, nullptr, u"NewCalDialog")) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == self) ::PostMessageW(w, kMsgEditorLanguage, 0, 0);
  }
  m_picker.SetFormat(GetString(u"UI_DATE_STYLE") == CString(u"DDMMYYYY") ? u"dd-MM-yyyy" : u"yyyy-MM-dd");
  return 1;
}

LRESULT CAgendaPaneDlg::OnPluginKey(WPARAM wParam, LPARAM lParam) {
  if (!m_nShown || (m_pEntryEditor && m_pEntryEditor->IsWindowVisible())) return 0;
  if (m_nCurView != kViewDay && m_nCurView != kViewAll) return 1;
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
      const auto it = std::find_if(m_vecShowCalendar.begin(), m_vecShowCalendar.end(),
                                   [&](const _MEC_CALENDAR& e) { return e.CalendarIndex == *id; });
      const int location = it != m_vecShowCalendar.end() ? it->Location : 0;
      if (it != m_vecShowCalendar.end() &&
          calendar::DeleteEntry(it->Location, it->CalendarIndex) == MEC_ERROR_SUCCESS) {
        m_vecShowCalendar.erase(it);
        m_nShowCount = static_cast<int>(m_vecShowCalendar.size());
        grid->SetSelectedEntryId(-1);
        grid->ShowEntries(m_vecShowCalendar);
        grid->StoreEntries(m_vecShowCalendar);
        if (location == kLocationPc) m_vecPcCalendar = m_vecShowCalendar;
        else if (location == kLocationPhone) m_vecMeCalendar = m_vecShowCalendar;
      } else {
        Notice(GetString(u"CAL_DELETE_FAILED_TIPS"), 1, 0, 1);
      }
    }
  } else if (CUICalView* list = CurrentList(); list && list->SelectedEntryRowCount() > 0) {
    list->DeleteCommand();
  }
  RefreshStoreCounts();
}

void CAgendaPaneDlg::OnCopy() {
  if (!m_bCopyMode) {
    m_bCopyMode = true;
    m_bCutMode = false;
  }
  m_nClipLocation = m_nCurLocation;
  CollectSelection();
}

void CAgendaPaneDlg::OnCut() {
  if (!m_bCutMode) {
    m_bCutMode = true;
    m_bCopyMode = false;
  }
  m_nClipLocation = m_nCurLocation;
  CollectSelection();
}

void CAgendaPaneDlg::CollectSelection() {
  // An export collects into its own list: the clipboard (and a cut waiting
  // in it) stays as it is.
  const bool exporting = m_bExportSelection;
  m_bExportSelection = false;
  std::vector<_MEC_CALENDAR>& target = exporting ? m_vecExportCalendar : m_vecClipboard;
  target.clear();
  if (!exporting && !m_bCopyMode && !m_bCutMode) return;
  CUICalView* list = CurrentList();
  if (!list || (m_nCurView != kViewDay && m_nCurView != kViewAll)) return;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    if (!(list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) || !list->IsEntryRow(row)) continue;
    const auto index = static_cast<uint32_t>(list->GetItemData(row));
    const auto it = std::find_if(m_vecShowCalendar.begin(), m_vecShowCalendar.end(),
                                 [&](const _MEC_CALENDAR& e) { return e.CalendarIndex == index; });
    if (it != m_vecShowCalendar.end()) target.push_back(*it);
  }
}

void CAgendaPaneDlg::RunExchangeCommand(UINT command) {
  // An export writes the selection: it collects into its own list.
  switch (command) {
    case kCmdExportCsv:
      m_bExportSelection = true;
      m_files.ExportCsv();
      break;
    case kCmdExportText:
      m_bExportSelection = true;
      m_files.ExportText();
      break;
    case kCmdImportCsv: m_files.ImportCsv(); break;
    case kCmdImportText: m_files.ImportText(); break;
    case kCmdBackupPc: case kCmdBackupPhone: m_backup.BackupXml(); break;
    case kCmdRestorePc: case kCmdRestorePhone: m_backup.RestoreXml(); break;
    case kCmdBackupVcs: m_backup.OnBackupVcalendar(); break;
    case kCmdRestoreVcs: m_backup.OnRestoreVcalendar(); break;
    case kCmdExportOutlook: m_appointments.ExportToOutlook(); break;
    case kCmdImportOutlook: m_appointments.ImportFromOutlook(); break;
    default: break;
  }
}

bool CAgendaPaneDlg::ReadStoreCounts() {
  m_nPcCount = calendar::PcCount();
  m_nMeTotal = m_nMeUsed = 0;
  // A phone whose counts could not be read is not held to them.
  if (m_nConnectState != kLinkUp) return false;
  const PhoneCounts counts = calendar::PhoneCount();
  m_nMeTotal = counts.total;
  m_nMeUsed = counts.used;
  return counts.total > 0;
}

void CAgendaPaneDlg::OnPaste() {
  const int target = m_nCurLocation;
  if (target == kLocationPhone && m_nConnectState != kLinkUp) {
    Notice(GetString(u"CAL_PASTE_PHONE_DISCONNECT"), 1, 0, 1);
    return;
  }
  if (target == m_nClipLocation && m_bCutMode) {
    Notice(GetString(u"CAL_COPY_CUT_TYPE_FAILED_TIPS"), 1, 0, 1);
    return;
  }
  if (!m_bCutMode && !m_bCopyMode) return;
  const bool cut = m_bCutMode;
  const std::vector<_MEC_CALENDAR> work = m_vecClipboard;
  const int n = static_cast<int>(work.size());
  const bool phoneCounted = ReadStoreCounts();
  // A phone whose counts could not be read holds nothing back.
  int room = -1;
  if (target == kLocationPc) room = std::max(kPcCapacity - m_nPcCount, 0);
  else if (target == kLocationPhone && phoneCounted) room = std::max(m_nMeTotal - m_nMeUsed, 0);
  NoticeBatchBox box(*this, GetString(u"CAL_PASTE_MSG"), PasteOperation(target, m_nClipLocation, cut));
  const PasteOutcome outcome = PasteEntries(work, target, cut, room, n > 1 ? &box : nullptr);
  for (const _MEC_CALENDAR& e : outcome.moved) {
    std::vector<_MEC_CALENDAR>& source = e.Location == kLocationPc ? m_vecPcCalendar : m_vecMeCalendar;
    source.erase(std::remove_if(source.begin(), source.end(),
                                [&](const _MEC_CALENDAR& s) { return s.CalendarIndex == e.CalendarIndex; }),
                 source.end());
  }
  std::vector<_MEC_CALENDAR>& into = target == kLocationPc ? m_vecPcCalendar : m_vecMeCalendar;
  into.insert(into.end(), outcome.pasted.begin(), outcome.pasted.end());
  // The box has closed before the store's notice.
  if (outcome.full) Notice(GetString(outcome.full), 1, 0, 1);
  ShowStore(m_nCurLocation, m_nCurView);
  if (cut) {
    m_vecClipboard.clear();
    m_bCutMode = m_bCopyMode = false;
  }
}

// ------------------------------------------------------------ drop on tree

bool CAgendaPaneDlg::CanDropOnNode(HTREEITEM node) {
  if (!node) return false;
  m_btPaste.EnableWindow(FALSE);
  const CalTreeNode* record = NodeRecord(node);
  if (m_vecClipboard.empty() || !record || record->kind != 3) return false;
  if (record->location != kLocationPc && !(record->location == kLocationPhone && m_nConnectState == kLinkUp))
    return false;
  m_btPaste.EnableWindow(TRUE);
  if (m_pSelectedNode && m_pSelectedNode->location == kLocationPc && !m_bPcLoaded) {
    LoadStore(kLocationPc);
    m_bPcLoaded = 1;
  } else if (m_pSelectedNode && m_pSelectedNode->location == kLocationPhone && m_nConnectState == kLinkUp &&
             !m_bMeLoaded) {
    // The load's window is modal: the dragging list lets go of the mouse.
    ReleaseCapture();
    StartPhoneLoad(LoadStart::Click);
  }
  return true;
}

void CAgendaPaneDlg::SelectDropNode(HTREEITEM node) {
  CalTreeNode* record = NodeRecord(node);
  if (!record) return;
  m_pSelectedNode = record;
  m_nCurLocation = record->location;
  m_tree.SelectItem(node);
}

void CAgendaPaneDlg::DropOnNode(HTREEITEM node) {
  SelectDropNode(node);
  OnPaste();
}
