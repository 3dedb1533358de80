/*
 * Offers the shortcuts of the favourites folder in a check-box tree and gathers copies of the
 * checked ones for the bookmarks window. OnInitDialog reads the folder, and AddFolderItems turns
 * the entries into items that point at records owned by m_records. OnTreeClick switches the boxes
 * and shows the address. OnImportOK copies the checked records into m_chosen before the tree and
 * its records are freed. Closing the window or losing the link frees them too but ends with
 * IDCANCEL, on which the caller leaves m_chosen unread.
 */
#include "plugins/bookmarks/LinksPaneImportDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/window/dialog_template.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace bookmarks;

namespace {

constexpr LPCWSTR kSection = u"UI_BOOKMARK_IMPORT_SECTION";
// The state image index of a tree item sits in bits 12 to 15 of its state, so Check(3) is 0x3000.
// Here 1 is a clear box and 3 a checked one.
UINT Check(int n) { return static_cast<UINT>(n) << 12; }

// CDialog is given only the template's id, so the template has to be registered before DoModal
// creates the window. The once flag keeps later dialogs from registering it again.
void RegisterImportTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateImport;
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    t.items.push_back({u"Static", u"", kIdCaptionTitle, {12, 6, 412, 24}, child});
    t.items.push_back({u"Button", u"", kIdClose, {614, 4, 634, 24}, button});
    t.items.push_back({u"Static", u"", kIdImportLabel, {12, 40, 612, 58}, child});
    t.items.push_back({WC_TREEVIEWW, u"", kIdImportTree, {12, 62, 628, 324},
                       child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS});
    t.items.push_back({u"Static", u"", kIdCaptionUrl, {12, 336, 92, 354}, child | SS_RIGHT});
    t.items.push_back({u"Edit", u"", kIdUrl, {96, 332, 628, 356}, child | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY});
    t.items.push_back({u"Button", u"", kIdImportOK, {448, 366, 528, 390}, button});
    t.items.push_back({u"Button", u"", kIdCancel, {544, 366, 624, 390}, button});
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CLinksPaneImportDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdClose, &CLinksPaneImportDlg::OnCloseImport)
ON_BN_CLICKED(kIdCancel, &CLinksPaneImportDlg::OnCloseImport)
ON_BN_CLICKED(kIdImportOK, &CLinksPaneImportDlg::OnImportOK)
ON_NOTIFY(NM_CLICK, kIdImportTree, &CLinksPaneImportDlg::OnTreeClick)
ON_MESSAGE(kMsgDeviceState, &CLinksPaneImportDlg::OnDeviceState)
END_MESSAGE_MAP()

CLinksPaneImportDlg::CLinksPaneImportDlg(CLinksPaneDlg* owner, std::string folder)
    : CDialog(kTemplateImport, owner), m_owner(owner), m_folder(std::move(folder)) {
  RegisterImportTemplate();
}

CLinksPaneImportDlg::~CLinksPaneImportDlg() = default;

void CLinksPaneImportDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdImportOK, m_btOK);
  DDX_Control(pDX, kIdCancel, m_btCancel);
  DDX_Control(pDX, kIdCaptionTitle, m_stTitle);
  DDX_Control(pDX, kIdImportLabel, m_stLabel);
  DDX_Control(pDX, kIdCaptionUrl, m_stUrl);
  DDX_Control(pDX, kIdUrl, m_edUrl);
  DDX_Control(pDX, kIdImportTree, m_tree);
}

// The base call runs DoDataExchange, so it comes before anything that touches the control members.
// ApplyTexts runs while m_hRoot is still null and skips the root, which InitTree then inserts with
// its text. The entries need that root as their parent.
BOOL CLinksPaneImportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"BOOKMARK_IMPORT_WIN_TITLE"));
  SetIniFileName(u"\\App.Config.ini");
  ApplySkin();
  ApplyTexts();
  InitTree();
  std::vector<Favourite> entries;
  std::vector<std::u16string> tooLong;
  if (!ReadFavourites(m_folder, entries, &tooLong)) {
    // No folder to walk: the tree stays empty and the user is told why.
    m_owner->Notice(GetString(u"BOOKMARK_IMPORT_LAB_FOLDER_NULL_STR"), 1);
  }
  // A shortcut whose address the phone cannot keep whole is not offered:
  // cut, it would be another address.
  if (!tooLong.empty()) {
    CString names;
    // Each name brings its line break in front, so a and b become two lines of their own below the
    // text before them.
    for (const std::u16string& n : tooLong) names += CString(u"\n") + n.c_str();
    CString told;
    told.Format(GetString(u"BOOKMARK_IMPORT_URL_TOO_LONG_STR").GetString(), names.GetString());
    m_owner->Notice(told, 1);
  }
  AddFolderItems(entries, m_hRoot);
  return TRUE;
}

void CLinksPaneImportDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_BOOKMARK_IMPORT_BG");
  const struct {
    int id;
    const char16_t* className;
    const char16_t* key;
  } entries[] = {
      {kIdClose, u"CButtonST", u"UI_BOOKMARK_IMPORT_BTN_CLOSE"},
      {kIdImportOK, u"CButtonST", u"UI_BOOKMARK_IMPORT_BTN_OK"},
      {kIdCancel, u"CButtonST", u"UI_BOOKMARK_IMPORT_BTN_CANCEL"},
      {kIdCaptionTitle, u"CColorStatic", u"UI_BOOKMARK_IMPORT_STA_TITLE"},
      {kIdImportLabel, u"CColorStatic", u"UI_BOOKMARK_IMPORT_STA_LABEL"},
      {kIdCaptionUrl, u"CColorStatic", u"UI_BOOKMARK_IMPORT_STA_URL"},
      {kIdUrl, u"CEdit", u"UI_BOOKMARK_IMPORT_ED_URL"},
      {kIdImportTree, u"CMutiTreeCtrl", u"UI_BOOKMARK_IMPORT_TREE"},
  };
  for (const auto& e : entries) LoadCtrlProperty(GetDlgItem(e.id), e.className, kSection, e.key);
}

void CLinksPaneImportDlg::ApplyTexts() {
  m_btOK.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_stTitle.SetText(GetString(u"BOOKMARK_IMPORT_LAB_TITLE"));
  m_stLabel.SetText(GetString(u"BOOKMARK_IMPORT_LAB_LABEL"));
  m_stUrl.SetText(GetString(u"BOOKMARK_IMPORT_LAB_URL"));
  if (m_hRoot) m_tree.SetItemText(m_hRoot, GetString(u"BOOKMARK_IMPORT_TREE_ROOT"));
}

void CLinksPaneImportDlg::InitTree() {
  LoadBookmarkTreeImages(m_stateImages, m_images);
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_tree.SetImageList(&m_stateImages, TVSIL_STATE);
  m_hRoot = m_tree.InsertItem(GetString(u"BOOKMARK_IMPORT_TREE_ROOT"), 0, 1, TVI_ROOT, TVI_LAST);
  m_tree.SetItemState(m_hRoot, Check(1), TVIS_STATEIMAGEMASK, FALSE);
}

// Adds one level and calls itself for each folder before going on to the next entry. The item data
// is a raw pointer: the record is allocated on its own, so it keeps its address when m_records
// grows. The parent is expanded last, since without children it has nothing to open.
void CLinksPaneImportDlg::AddFolderItems(const std::vector<Favourite>& entries, HTREEITEM parent) {
  for (const Favourite& f : entries) {
    auto record = std::make_unique<_MEC_BOOKMARK_RECORD>(f.record);
    HTREEITEM item = m_tree.InsertItem(CString(f.text.c_str()), 0, 0, parent, TVI_LAST);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(record.get()));
    m_records.push_back(std::move(record));
    m_tree.SetItemState(item, Check(1), TVIS_STATEIMAGEMASK, TRUE);
    if (f.IsFolder()) AddFolderItems(f.children, item);
  }
  m_tree.Expand(parent, TVE_EXPAND);
}

const _MEC_BOOKMARK_RECORD* CLinksPaneImportDlg::RecordOf(HTREEITEM item) const {
  if (!item || item == m_hRoot) return nullptr;
  return reinterpret_cast<const _MEC_BOOKMARK_RECORD*>(m_tree.GetItemData(item));
}

// The items go before the records their data point at. With m_hRoot null, ApplyTexts skips the
// root and OnImportOK reads its state as 0.
void CLinksPaneImportDlg::DeleteTreeItems() {
  m_tree.DeleteAllItems();
  m_hRoot = nullptr;
  m_records.clear();
}

// Goes into every item whatever its own box shows, so a checked shortcut inside an unchecked
// folder is still found. Only records located on the phone are taken, and as copies, because
// DeleteTreeItems frees the originals before the caller reads them.
void CLinksPaneImportDlg::CollectCheckedItems(HTREEITEM item) {
  for (HTREEITEM i = m_tree.GetChildItem(item); i; i = m_tree.GetNextSiblingItem(i)) {
    const _MEC_BOOKMARK_RECORD* r = RecordOf(i);
    if (r && m_tree.GetCheck(i) == 3 && r->eLocation == MEC_LOCATION_PHONE) m_chosen.push_back(*r);
    CollectCheckedItems(i);
  }
}

BOOL CLinksPaneImportDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CLinksPaneImportDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CLinksPaneImportDlg::OnCloseImport() {
  DeleteTreeItems();
  EndDialog(IDCANCEL);
}

void CLinksPaneImportDlg::OnImportOK() {
  m_chosen.clear();
  const int rootState = m_hRoot ? m_tree.GetCheck(m_hRoot) : 0;
  // A root state other than 2 or 3 skips the walk and leaves m_chosen empty. The dialog then stays
  // open after the notice, so IDOK implies at least one record.
  if (rootState == 2 || rootState == 3) CollectCheckedItems(m_hRoot);
  if (m_chosen.empty()) {
    m_owner->Notice(GetString(u"BOOKMARK_IMPORT_LAB_IMPORT_NULL_STR"), 1);
    return;
  }
  DeleteTreeItems();
  EndDialog(IDOK);
}

// NM_CLICK carries no position, so the point kept by the tree's last press is tested instead. A
// click on the box turns 3 into 1 and any other state into 3, then goes on to show the address as
// a click on the icon or label does. Clicks elsewhere, such as on the expand button, leave the
// address as it was.
void CLinksPaneImportDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  TVHITTESTINFO info{};
  info.pt = m_tree.m_ptLastPress;
  HTREEITEM item = m_tree.HitTest(&info);
  if (!item) return;
  if (info.flags & TVHT_ONITEMSTATEICON) {
    const int next = m_tree.GetCheck(item) == 3 ? 1 : 3;
    m_tree.SetItemState(item, Check(next), TVIS_STATEIMAGEMASK, TRUE);
  }
  if (!(info.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) return;
  const _MEC_BOOKMARK_RECORD* r = RecordOf(item);
  if (!r || m_tree.ItemHasChildren(item) || r->eLocation == kFolderLocation) {
    m_edUrl.SetWindowText(u"");
  } else {
    m_edUrl.SetWindowText(CString(FieldText(r->Url).c_str()));
  }
}

// Any state but kLinkUp drops what was chosen and ends the dialog, whatever the user was doing in
// it.
LRESULT CLinksPaneImportDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectionState = static_cast<int>(wParam);
  if (wParam != kLinkUp) {
    m_chosen.clear();
    DeleteTreeItems();
    EndDialog(IDCANCEL);
  }
  return 1;
}
