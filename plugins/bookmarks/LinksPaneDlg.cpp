/*
 * Builds the bookmarks window and keeps its tree, detail fields and buttons in step with the phone
 * link and the last load. A load fills the model from a background job; TakeLoadResult then
 * rebuilds the tree from a copy of the model's list, and a click on a tree item puts its record
 * into the fields. Each tree item under the root points into m_records, as does m_pCurrent, so
 * items, records and pointer have to go together. When the link is lost, the job is stopped first,
 * and only then are the tree and the model emptied.
 */
#include "plugins/bookmarks/LinksPaneDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/window/dialog_template.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/LinksPaneProcess.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace bookmarks;

namespace {

constexpr LPCWSTR kSection = u"UI_BOOKMARK_SECTION";
constexpr UINT kCheckMask = TVIS_STATEIMAGEMASK;
// A tree item keeps the number of its state image in bits 12 to 15 of its state, so Check(1) is
// 0x1000 and Check(3) is 0x3000. In this window 3 is ticked and 1 is not.
UINT Check(int n) { return static_cast<UINT>(n) << 12; }

struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};
// ApplySkin walks this table and looks up every id with GetDlgItem, so a row needs a control of
// that id in the template. The class name tells the skin layer what kind of control it is setting
// up.
const SkinEntry kSkinEntries[] = {
    {kIdLogo, u"CButtonST", u"UI_BOOKMARK_BTN_LOGO"},
    {kIdBookmarkLogo, u"CButtonST", u"UI_BOOKMARK_BTN_BMLOGO"},
    {kIdMinimise, u"CButtonST", u"UI_BOOKMARK_BTN_MIN"},
    {kIdClose, u"CButtonST", u"UI_BOOKMARK_BTN_CLOSE"},
    {kIdLoad, u"CButtonST", u"UI_BOOKMARK_BTN_SYNC"},
    {kIdNew, u"CButtonST", u"UI_BOOKMARK_BTN_NEW"},
    {kIdDelete, u"CButtonST", u"UI_BOOKMARK_BTN_DEL"},
    {kIdImport, u"CButtonST", u"UI_BOOKMARK_BTN_IMPORT"},
    {kIdExport, u"CButtonST", u"UI_BOOKMARK_BTN_EXPORT"},
    {kIdOpen, u"CButtonST", u"UI_BOOKMARK_BTN_LINK"},
    {kIdSave, u"CButtonST", u"UI_BOOKMARK_BTN_SAVE"},
    {kIdCancel, u"CButtonST", u"UI_BOOKMARK_BTN_CANCEL"},
    {kIdHeading, u"CColorStatic", u"UI_BOOKMARK_STA_LABEL"},
    {kIdCaptionNew, u"CColorStatic", u"UI_BOOKMARK_STA_NEW"},
    {kIdCaptionDelete, u"CColorStatic", u"UI_BOOKMARK_STA_DEL"},
    {kIdCaptionImport, u"CColorStatic", u"UI_BOOKMARK_STA_IMPORT"},
    {kIdCaptionExport, u"CColorStatic", u"UI_BOOKMARK_STA_EXPORT"},
    {kIdCaptionLoad, u"CColorStatic", u"UI_BOOKMARK_STA_REFRESH"},
    {kIdCaptionTitle, u"CColorStatic", u"UI_BOOKMARK_STA_TITLE"},
    {kIdCaptionUrl, u"CColorStatic", u"UI_BOOKMARK_STA_URL"},
    {kIdCaptionTimes, u"CColorStatic", u"UI_BOOKMARK_STA_TIMES"},
    {kIdCaptionLastTime, u"CColorStatic", u"UI_BOOKMARK_STA_LASTTIME"},
    {kIdCaptionCreateTime, u"CColorStatic", u"UI_BOOKMARK_STA_CREATETIME"},
    {kIdCaptionNote, u"CColorStatic", u"UI_BOOKMARK_STA_NOTE"},
    {kIdTitle, u"CEdit", u"UI_BOOKMARK_ED_TITLE"},
    {kIdUrl, u"CEdit", u"UI_BOOKMARK_ED_URL"},
    {kIdTimes, u"CEdit", u"UI_BOOKMARK_ED_TIMES"},
    {kIdLastTime, u"CEdit", u"UI_BOOKMARK_ED_LASTTIME"},
    {kIdCreateTime, u"CEdit", u"UI_BOOKMARK_ED_CREATETIME"},
    {kIdNote, u"CEdit", u"UI_BOOKMARK_ED_NOTE"},
    {kIdBookmarkBox, u"CTransparentBT", u"UI_BOOKMARK_BTN_BM"},
    {kIdTree, u"CMutiTreeCtrl", u"UI_BOOKMARK_TREE"},
};

// The labels in m_labels with their texts.
struct Label {
  int id;
  const char16_t* key;
};
// Row i belongs to m_labels[i]: DoDataExchange attaches by this order and ApplyTexts writes the
// texts by it. Both loops run to 12, so a new row means changing the size here, the loops and the
// array together.
const Label kLabels[12] = {
    {kIdHeading, u"BOOKMARK_WIN_TITLE"},       {kIdCaptionNew, u"UI_PUBLIC_NEW"},
    {kIdCaptionDelete, u"UI_PUBLIC_DELETE"},   {kIdCaptionImport, u"BOOKMARK_LAB_IMPORT"},
    {kIdCaptionExport, u"BOOKMARK_LAB_EXPORT"}, {kIdCaptionLoad, u"UI_PUBLIC_REFRESH"},
    {kIdCaptionTitle, u"BOOKMARK_LAB_TITLE"},  {kIdCaptionUrl, u"BOOKMARK_LAB_URL"},
    {kIdCaptionTimes, u"BOOKMARK_LAB_TIMES"},  {kIdCaptionLastTime, u"BOOKMARK_LAB_LASTTIME"},
    {kIdCaptionCreateTime, u"BOOKMARK_LAB_CREATETIME"}, {kIdCaptionNote, u"BOOKMARK_LAB_NOTE"},
};

// Has to run before Create, which looks the template up by its id. The once flag keeps a second
// window from registering it again.
void RegisterMainTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    // The helpers take a width and height, but an item stores its right and bottom edges: the
    // close button at 872, 5 with size 20 by 20 is kept as 872, 5, 892, 25.
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button});
    };
    auto lb = [&](int id, int x, int y, int w) {
      t.items.push_back({u"Static", u"", id, {x, y, x + w, y + 16}, child | SS_CENTER});
    };
    auto ed = [&](int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({u"Edit", u"", id, {x, y, x + w, y + h}, static_cast<DWORD>(child | WS_TABSTOP | WS_BORDER | style)});
    };
    bt(kIdClose, 872, 5, 20, 20);
    bt(kIdMinimise, 848, 5, 20, 20);
    bt(kIdLogo, 8, 4, 32, 32);
    bt(kIdBookmarkLogo, 44, 8, 24, 24);
    lb(kIdHeading, 72, 12, 300);
    const int commands[] = {kIdLoad, kIdNew, kIdDelete, kIdImport, kIdExport};
    const int captions[] = {kIdCaptionLoad, kIdCaptionNew, kIdCaptionDelete, kIdCaptionImport, kIdCaptionExport};
    // Each caption is centred under its button. For i = 2 the button spans 148 to 188 and the
    // caption 136 to 200, both with their middle at 168.
    for (int i = 0; i < 5; ++i) {
      bt(commands[i], 20 + i * 64, 46, 40, 40);
      lb(captions[i], 8 + i * 64, 86, 64);
    }
    t.items.push_back({WC_TREEVIEWW, u"", kIdTree, {8, 112, 348, 612},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS});
    const int fieldCaptions[] = {kIdCaptionTitle, kIdCaptionUrl, kIdCaptionTimes, kIdCaptionLastTime,
                                 kIdCaptionCreateTime, kIdCaptionNote};
    // Captions step by 36 like the fields beside them, starting 4 lower to line up with the text:
    // for i = 3 the caption is at 224 and its field at 220.
    for (int i = 0; i < 6; ++i) lb(fieldCaptions[i], 360, 116 + i * 36, 120);
    ed(kIdTitle, 490, 112, 390, 24, ES_AUTOHSCROLL);
    ed(kIdUrl, 490, 148, 350, 24, ES_AUTOHSCROLL | ES_LOWERCASE);
    bt(kIdOpen, 848, 148, 32, 24);
    ed(kIdTimes, 490, 184, 390, 24, ES_READONLY);
    ed(kIdLastTime, 490, 220, 390, 24, ES_READONLY);
    ed(kIdCreateTime, 490, 256, 390, 24, ES_READONLY);
    ed(kIdNote, 490, 292, 390, 220, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL);
    bt(kIdSave, 700, 560, 80, 24);
    bt(kIdCancel, 800, 560, 80, 24);
    // Has no WS_VISIBLE, unlike the other controls, so it starts hidden.
    t.items.push_back({u"Button", u"", kIdBookmarkBox, {360, 560, 460, 584}, WS_CHILD | BS_AUTOCHECKBOX});
    velmar::RegisterDialogTemplate(t);
  });
}

CString Str(const std::u16string& s) { return CString(s.c_str()); }

}  // namespace

BEGIN_MESSAGE_MAP(CBookmarkTree, CMutiTreeCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CBookmarkTree::OnLButtonDown(UINT, CPoint point) {
  // Stored before Default, because the tree's own handling of the press can send NM_CLICK before
  // it returns, and OnTreeClick reads this point.
  m_ptLastPress = point;
  Default();
}

BEGIN_MESSAGE_MAP(CLinksPaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdMinimise, &CLinksPaneDlg::OnMinimise)
ON_BN_CLICKED(kIdClose, &CLinksPaneDlg::OnCloseButton)
ON_BN_CLICKED(kIdLoad, &CLinksPaneDlg::OnRefresh)
ON_NOTIFY(NM_CLICK, kIdTree, &CLinksPaneDlg::OnTreeClick)
ON_BN_CLICKED(kIdNew, &CLinksPaneDlg::OnNew)
ON_BN_CLICKED(kIdSave, &CLinksPaneDlg::OnSave)
ON_BN_CLICKED(kIdCancel, &CLinksPaneDlg::OnCancelEdit)
ON_BN_CLICKED(kIdDelete, &CLinksPaneDlg::OnDelete)
ON_BN_CLICKED(kIdOpen, &CLinksPaneDlg::OnOpenLink)
ON_BN_CLICKED(kIdImport, &CLinksPaneDlg::OnImport)
ON_BN_CLICKED(kIdExport, &CLinksPaneDlg::OnExport)
ON_EN_CHANGE(kIdTitle, &CLinksPaneDlg::OnFieldChange)
ON_EN_CHANGE(kIdUrl, &CLinksPaneDlg::OnFieldChange)
ON_EN_CHANGE(kIdNote, &CLinksPaneDlg::OnFieldChange)
ON_MESSAGE(kMsgActivate, &CLinksPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgDeviceState, &CLinksPaneDlg::OnDeviceState)
END_MESSAGE_MAP()

CLinksPaneDlg::CLinksPaneDlg() : CDialog(kTemplateMain, nullptr) {
  // The load's end comes through its job's one channel, on this thread.
  m_load.OnEnd([this](const toolkit::JobResult&) { OnLoadFinished(0, 0); });
}

CLinksPaneDlg::~CLinksPaneDlg() {
  // The job's end handler holds this object's pointer, so the job is stopped while the object and
  // its window still exist.
  StopLoadThread();
  if (GetSafeHwnd()) DestroyWindow();
}

// The template lacks WS_VISIBLE, so the window exists but stays unseen until OnPluginShow or the
// end of a load shows it.
BOOL CLinksPaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

void CLinksPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdBookmarkLogo, m_btBookmarkLogo);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdLoad, m_btLoad);
  DDX_Control(pDX, kIdNew, m_btNew);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdImport, m_btImport);
  DDX_Control(pDX, kIdExport, m_btExport);
  DDX_Control(pDX, kIdOpen, m_btOpen);
  DDX_Control(pDX, kIdSave, m_btSave);
  DDX_Control(pDX, kIdCancel, m_btCancel);
  DDX_Control(pDX, kIdTitle, m_edTitle);
  DDX_Control(pDX, kIdUrl, m_edUrl);
  DDX_Control(pDX, kIdTimes, m_edTimes);
  DDX_Control(pDX, kIdLastTime, m_edLastTime);
  DDX_Control(pDX, kIdCreateTime, m_edCreateTime);
  DDX_Control(pDX, kIdNote, m_edNote);
  DDX_Control(pDX, kIdBookmarkBox, m_btBookmarkBox);
  DDX_Control(pDX, kIdTree, m_tree);
  for (int i = 0; i < 12; ++i) DDX_Control(pDX, kLabels[i].id, m_labels[i]);
}

BOOL CLinksPaneDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; nothing below may touch
  // them before it.
  CDialog::OnInitDialog();
  SetIniFileName(u"\\App.Config.ini");
  ApplySkin();
  ApplyTexts();
  InitTree();
  EnableDetailFields(FALSE);
  // With FALSE this also switches Save and Cancel on, which is why the two lines after it switch
  // them off again. Keep that order.
  EnableListCommands(FALSE);
  m_btSave.EnableWindow(FALSE);
  m_btCancel.EnableWindow(FALSE);
  m_tree.EnableWindow(FALSE);
  return TRUE;
}

void CLinksPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_BOOKMARK_BG");
  for (const SkinEntry& e : kSkinEntries) LoadCtrlProperty(GetDlgItem(e.id), e.className, kSection, e.key);
  m_edTitle.SetLimitText(300);
  m_edUrl.SetLimitText(300);
  m_edNote.SetLimitText(500);
}

// Runs at creation and again at each OnPluginShow, so the texts are fetched anew every time the
// host shows the window.
void CLinksPaneDlg::ApplyTexts() {
  SetWindowText(GetString(u"BOOKMARK_WIN_TITLE"));
  for (int i = 0; i < 12; ++i) m_labels[i].SetText(GetString(kLabels[i].key));
  m_btSave.SetWindowText(GetString(u"UI_PUBLIC_SAVE"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  UpdateRootText();
  SetLoadTexts({GetString(u"START_LOGO_WIN_STR"), GetString(u"UI_PUBLIC_SYN_MEDATA")});
}

void LoadBookmarkTreeImages(CImageList& states, CImageList& images) {
  DrawCheckBoxImages(states);
  // Room for two 16 by 16 pictures, growing by one. The order of the keys below fixes their
  // numbers: 0 is the plain picture and 1 the selected one, as InitTree uses them for the root.
  images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
  // The skin's pictures leave out its transparent colour.
  const COLORREF mask = static_cast<COLORREF>(
      GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", static_cast<int>(RGB(255, 0, 255))));
  const CString folder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  for (const char16_t* key : {u"UI_BOOKMARK_IMG_ITEM", u"UI_BOOKMARK_IMG_ITEM_SEL"}) {
    toolkit::AddSkinPicture(images, folder + u"\\" + GetSkinString(kSection, key, u""), mask);
  }
}

// The root made here lives as long as the tree: DeleteTreeItems removes only what is below it, so
// m_hRoot stays valid through every reload.
void CLinksPaneDlg::InitTree() {
  LoadBookmarkTreeImages(m_stateImages, m_images);
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_tree.SetImageList(&m_stateImages, TVSIL_STATE);
  m_hRoot = m_tree.InsertItem(GetString(u"BOOKMARK_WIN_TITLE"), 0, 1, TVI_ROOT, TVI_LAST);
  m_tree.SetItemState(m_hRoot, Check(1), kCheckMask, FALSE);
}

void CLinksPaneDlg::UpdateRootText() {
  // ApplyTexts comes here during OnInitDialog before InitTree has made the root.
  if (!m_hRoot) return;
  CString text;
  // The number is asked of the phone memory, not taken from the model's list, so it can differ
  // from the items shown. The format string has to hold exactly one integer place.
  text.Format(GetString(u"BOOKMARK_ROOT_ME"), BookmarkModel::PhoneCount());
  m_tree.SetItemText(m_hRoot, text);
}

// Null for no item and for the root, which carries no record. Otherwise the pointer belongs to
// m_records and is good only until DeleteTreeItems.
const _MEC_BOOKMARK_RECORD* CLinksPaneDlg::RecordOf(HTREEITEM item) const {
  if (!item || item == m_hRoot) return nullptr;
  return reinterpret_cast<const _MEC_BOOKMARK_RECORD*>(m_tree.GetItemData(item));
}

void CLinksPaneDlg::DeleteTreeItems() {
  // Asks for the first child afresh each round, since a deleted item's handle cannot lead to the
  // next one.
  for (HTREEITEM child = m_tree.GetChildItem(m_hRoot); child; child = m_tree.GetChildItem(m_hRoot)) {
    m_tree.DeleteItem(child);
  }
  // The items go before the records their data points to. The current record was one of these too,
  // so its pointer is cleared along with them.
  m_records.clear();
  m_pCurrent = nullptr;
  m_hClicked = nullptr;
}

// Only adds, so the caller empties the tree first or every bookmark would appear twice.
void CLinksPaneDlg::FillTree() {
  for (const _MEC_BOOKMARK_RECORD& record : m_model.List()) {
    // Each record gets its own heap block: m_records may move its elements as it grows, but the
    // address kept in the item data stays the same.
    auto copy = std::make_unique<_MEC_BOOKMARK_RECORD>(record);
    HTREEITEM item = m_tree.InsertItem(Str(FieldText(record.Title)), 0, 0, m_hRoot, TVI_LAST);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(copy.get()));
    m_records.push_back(std::move(copy));
    m_tree.SetItemState(item, Check(1), kCheckMask, TRUE);
  }
  m_tree.Expand(m_hRoot, TVE_EXPAND);
}

// Disabling also empties all six fields, while enabling leaves their text alone. The three
// read-only fields stay enabled either way, and the check box stays disabled.
void CLinksPaneDlg::EnableDetailFields(BOOL enable) {
  m_edTitle.EnableWindow(enable);
  m_edUrl.EnableWindow(enable);
  m_edNote.EnableWindow(enable);
  m_btOpen.EnableWindow(enable);
  m_edTimes.EnableWindow(TRUE);
  m_edLastTime.EnableWindow(TRUE);
  m_edCreateTime.EnableWindow(TRUE);
  m_btBookmarkBox.EnableWindow(FALSE);
  if (!enable) {
    // Setting the text of a single-line edit sends EN_CHANGE at once; without this flag
    // OnFieldChange would take the clearing for typing by the user and might enable Save.
    m_bFilling = true;
    for (CEdit* e : {&m_edTitle, &m_edUrl, &m_edTimes, &m_edLastTime, &m_edCreateTime, &m_edNote}) {
      e->SetWindowText(u"");
    }
    m_bFilling = false;
  }
}

// Save and Cancel get the opposite of the list commands. TRUE therefore also means "nothing to
// save yet", and callers wanting everything off must disable the two themselves afterwards.
void CLinksPaneDlg::EnableListCommands(BOOL enable) {
  for (CButtonST* b : {&m_btNew, &m_btDelete, &m_btImport, &m_btExport, &m_btLoad}) b->EnableWindow(enable);
  m_btSave.EnableWindow(!enable);
  m_btCancel.EnableWindow(!enable);
}

void CLinksPaneDlg::ShowDetails(const _MEC_BOOKMARK_RECORD& record) {
  // Day first only when the style text is DDMMYYYY in any case; every other value gives the other
  // order.
  const Details d = DetailsOf(record, GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0);
  m_bFilling = true;
  m_edTitle.SetWindowText(Str(d.title));
  m_edUrl.SetWindowText(Str(d.url));
  m_edNote.SetWindowText(Str(d.notes));
  m_edTimes.SetWindowText(Str(d.accessTimes));
  m_edLastTime.SetWindowText(Str(d.lastTime));
  m_edCreateTime.SetWindowText(Str(d.createTime));
  m_bFilling = false;
}

// An edit enables Save and Cancel only while there is something to save:
// a bookmark clicked, or a new one being entered.
void CLinksPaneDlg::OnFieldChange() {
  if (m_bFilling) return;
  const bool target = m_pCurrent != nullptr || m_nEditMode == 0;
  m_btSave.EnableWindow(target);
  m_btCancel.EnableWindow(target);
}

int CLinksPaneDlg::Notice(const CString& text, int style) {
  return Notices().Notice(text, GetString(u"MAIN_LAB_TITLE_STR"), style);
}

BOOL CLinksPaneDlg::OnEraseBkgnd(CDC* dc) {
  // The default erase runs only when no skin background was drawn; otherwise it would paint over
  // the picture.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CLinksPaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CLinksPaneDlg::OnMinimise() { toolkit::PostMinimise(*this); }

// Hides the window without destroying it, so the loaded tree is still there when the host shows it
// again.
void CLinksPaneDlg::OnCloseButton() {
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// -------------------------------------------------------------- the load

int CLinksPaneDlg::NeedsLoad() {
  // Read on each call, so a changed setting counts at once; a missing entry counts as 1, load
  // automatically.
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"BM_AUTO_LOAD", 1);
  return LoadDue(m_nConnectionState, m_nAutoLoad, m_bFirstLoadPending) ? 1 : 0;
}

void CLinksPaneDlg::StartLoadThread(bool waitComing, HWND waitWindow) {
  StopLoadThread();
  m_load.Start(waitComing, waitWindow);
}

// Taking the result here throws it away. Otherwise the outcome of a stopped load could later be
// taken for that of the next one.
void CLinksPaneDlg::StopLoadThread() {
  m_load.Stop();
  m_load.TakeResult();
}

void CLinksPaneDlg::LoadWithProgress() {
  StopLoadThread();
  CLinksPaneProcess progress(this);
  // The job needs the progress window's handle, which exists only once the dialog is shown, so the
  // load starts from this callback and not before DoModal.
  progress.m_onShown = [this, &progress] { StartLoadThread(false, progress.m_hWnd); };
  progress.CancelsJob(m_load);
  progress.DoModal();
  // The dialog can close while the job still runs. The job was given that window's handle, so it
  // is stopped before the dialog object goes out of scope.
  if (m_load.Running()) m_load.Stop();
  TakeLoadResult(false);
}

LRESULT CLinksPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  TakeLoadResult(true);
  return 0;
}

// An empty result means no load outcome is waiting, true that the list was read, false that it was
// not. `fromFinish` is set when the job's own end leads here, and then the window is brought up
// even after a failure.
void CLinksPaneDlg::TakeLoadResult(bool fromFinish) {
  const std::optional<bool> result = m_load.TakeResult();
  if (!result && !fromFinish) return;
  if (result && *result) {
    m_bLoaded = true;
    m_bFirstLoadPending = false;
    DeleteTreeItems();
    FillTree();
    UpdateRootText();
    // The record the fields showed went with the old tree, so they are emptied; the next line
    // leaves Save and Cancel off.
    EnableDetailFields(FALSE);
    EnableListCommands(TRUE);
  }
  if (fromFinish) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
  }
  // The tree stays as the last load left it; the user learns why it is
  // not new, unless he stopped the load himself.
  if (result && !*result && !m_load.WasCancelled())
    Notice(toolkit::LoadFailureMessage(*this, u"BOOKMARK_LOAD_FAILED", m_load.FailureReason()), 1);
}

// ------------------------------------------------- the host's messages

LRESULT CLinksPaneDlg::OnPluginShow(WPARAM, LPARAM) {
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"BM_AUTO_LOAD", 1);
  ApplyTexts();
  // If any of these fails, the window appears at once. With automatic loading off and nothing
  // loaded, the user starts the load by clicking the root.
  if (m_nConnectionState == kLinkUp && !m_bLoaded && m_nAutoLoad == 1) {
    // The host opens its wait window right after this message; the load's
    // end shows the window.
    if (!m_load.Running()) StartLoadThread(true);
    return 1;
  }
  ForwardSysCommand(this, SC_CLOSE, 0);
  ShowWindow(SW_SHOW);
  BringWindowToTop();
  return 1;
}

// Link up only opens the tree and the load button; it starts no load itself. Any other state is
// treated as the link being gone and resets the window to how it was before the first load.
LRESULT CLinksPaneDlg::OnDeviceState(WPARAM wParam, LPARAM lParam) {
  m_nConnectionState = static_cast<int>(wParam);
  if (wParam == kLinkUp) {
    m_btLoad.EnableWindow(TRUE);
    m_tree.EnableWindow(TRUE);
    return 1;
  }
  // The load is over before anything it fills goes.
  StopLoadThread();
  m_bLoaded = false;
  // Makes NeedsLoad answer 1 again after the next link up, if automatic loading is on.
  m_bFirstLoadPending = true;
  DeleteTreeItems();
  m_model.Clear();
  EnableDetailFields(FALSE);
  EnableListCommands(FALSE);
  m_tree.EnableWindow(FALSE);
  // EnableListCommands(FALSE) has just enabled these two, so they go off after it.
  m_btSave.EnableWindow(FALSE);
  m_btCancel.EnableWindow(FALSE);
  m_tree.SetItemState(m_hRoot, Check(1), kCheckMask, TRUE);
  UpdateRootText();
  // The window is found by its title, so this must be the same text the import window carries. The
  // message is posted, so this handler does not wait for it to be dealt with.
  if (HWND import = FindOwnWindow(GetString(u"BOOKMARK_IMPORT_WIN_TITLE"))) {
    ::PostMessageW(import, kMsgDeviceState, wParam, lParam);
  }
  // The load this window was waiting for has been stopped above, so it is closed from here.
  if (HWND wait = FindOwnWindow(GetString(u"START_LOGO_WIN_STR"))) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  return 1;
}

void CLinksPaneDlg::OnRefresh() {
  if (m_nConnectionState == kLinkUp) {
    LoadWithProgress();
  } else {
    Notice(GetString(u"BOOKMARK_LAB_CONNECT_STR"), 1);
  }
}

void CLinksPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  TVHITTESTINFO info{};
  // NM_CLICK brings no position, so the point kept by CBookmarkTree is used; it is already in the
  // tree's client coordinates, as HitTest expects.
  info.pt = m_tree.m_ptLastPress;
  HTREEITEM item = m_tree.HitTest(&info);
  m_hClicked = item;
  if (item && (info.flags & TVHT_ONITEMSTATEICON)) {
    // A ticked item (3) goes back to 1, and any other state becomes 3.
    const int next = m_tree.GetCheck(item) == 3 ? 1 : 3;
    m_tree.SetItemState(item, Check(next), kCheckMask, TRUE);
  }
  // Cleared before the branches, so that every early return below leaves no bookmark current.
  m_pCurrent = nullptr;
  if (!item || !(info.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
    // Nothing current: the fields go, and Save with them, so no edit can
    // be saved to no bookmark.
    EnableDetailFields(FALSE);
    m_btSave.EnableWindow(FALSE);
    m_btCancel.EnableWindow(FALSE);
    return;
  }
  if (item == m_hRoot) {
    EnableDetailFields(FALSE);
    if (m_bLoaded) {
      EnableListCommands(TRUE);
    } else {
      EnableListCommands(FALSE);
      m_btSave.EnableWindow(FALSE);
      m_btCancel.EnableWindow(FALSE);
      // Runs a modal dialog and may rebuild the tree, so no item handle or record other than the
      // root may be used after it.
      if (m_nConnectionState == kLinkUp) LoadWithProgress();
    }
    return;
  }
  const _MEC_BOOKMARK_RECORD* record = RecordOf(item);
  if (!record || record->eLocation != MEC_LOCATION_PHONE) return;
  m_pCurrent = record;
  // 1 means an existing bookmark is being changed; OnFieldChange takes 0 as a new one being
  // entered.
  m_nEditMode = 1;
  ShowDetails(*record);
  EnableDetailFields(TRUE);
  // Comes after the fields are filled and leaves Save off until the user really edits something.
  EnableListCommands(TRUE);
  if (!CanOpen(FieldText(record->Url))) m_btOpen.EnableWindow(FALSE);
}
