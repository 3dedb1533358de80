/*
 * Drives a window with two panes, the phone's folders and files on the left and the local file
 * system on the right. On the phone side, a link coming up or the window being shown starts
 * m_load, which fills m_model; TreeLoaded then builds the tree, and RefreshPhoneList lists the
 * selected folder. On the PC side, folders are read from disk on demand, and ReadPcFolder puts the
 * entries into m_pcEntries before FillPcList shows them. Tree items and list rows carry positions
 * in the vectors behind them, so items and vectors have to change together. Controls can be used
 * only after OnInitDialog has bound them.
 */
#include "plugins/files/StoragePaneDlg.h"

#include <cstdlib>
#include <mutex>

#include "device/types/MecErrorText.h"
#include "platform/controls/commctrl.h"
#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/files/FilesIds.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/LoadJob.h"
#include "ui/toolkit/OffThread.h"

using namespace files;

namespace {

constexpr const char16_t* kSection = u"UI_FM_SECTION";

// Template 20000: the skin places every control again; these places serve
// a skin that leaves one out.
void RegisterMainTemplate() {
  // The flag lasts as long as the process, so a second window finds the template registered and
  // adds no duplicate.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    velmar::DialogTemplate t;
    t.id = kTemplateMain;
    t.rect = {0, 0, 900, 620};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    // Takes a position and a size, while a template item wants edges: the Close button's 872, 5,
    // 20, 20 becomes {872, 5, 892, 25}.
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", u"", id, {x, y, x + w, y + h}, button});
    };
    bt(kIdClose, 872, 5, 20, 20);
    bt(kIdMinimise, 848, 5, 20, 20);
    bt(kIdLogo, 8, 4, 32, 32);
    bt(kIdFilesIcon, 44, 8, 24, 24);
    t.items.push_back({u"Static", u"", kIdTitle, {72, 6, 372, 34}, child | SS_LEFT});
    // The two arrays run in parallel: position i has to name a button and its own caption.
    const int commands[] = {kIdDelete, kIdCopy, kIdCut, kIdPaste};
    const int captions[] = {kIdCaptionDelete, kIdCaptionCopy, kIdCaptionCut, kIdCaptionPaste};
    for (int i = 0; i < 4; ++i) {
      // The button is 40 wide and its caption 64, with the caption starting 12 further left, so
      // both share a centre. For i = 2 the button spans 148 to 188 and the caption 136 to 200,
      // both centred on 168.
      bt(commands[i], 20 + i * 64, 46, 40, 40);
      t.items.push_back({u"Static", u"", captions[i], {8 + i * 64, 86, 72 + i * 64, 102}, child | SS_CENTER});
    }
    // LVS_SHOWSELALWAYS keeps the chosen rows visible when the focus moves away, for instance to a
    // toolbar button that acts on them.
    const DWORD list = child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS;
    const DWORD tree = child | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS;
    t.items.push_back({WC_TREEVIEWW, u"", kIdPhoneTree, {8, 112, 178, 612}, tree | TVS_LINESATROOT});
    t.items.push_back({WC_LISTVIEWW, u"", kIdPhoneList, {182, 112, 448, 612}, list});
    // Without TVS_LINESATROOT the PC root gets no expand button of its own, which is why
    // InitPcTree expands it in code.
    t.items.push_back({WC_TREEVIEWW, u"", kIdPcTree, {456, 112, 626, 612}, tree});
    t.items.push_back({WC_LISTVIEWW, u"", kIdPcList, {630, 112, 892, 612}, list});
    velmar::RegisterDialogTemplate(t);
  });
}

// Ties a control id to the class name, skin section and key that ApplySkin hands to
// LoadCtrlProperty for it.
struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* section;
  const char16_t* key;
};
// The logo is the one entry read from a section other than kSection.
const SkinEntry kSkinEntries[] = {
    {kIdClose, u"CButtonST", kSection, u"UI_FM_BT_CLOSE"},
    {kIdMinimise, u"CButtonST", kSection, u"UI_FM_BT_MIN"},
    {kIdCopy, u"CButtonST", kSection, u"UI_FM_BT_FMCOPY"},
    {kIdCaptionCopy, u"CColorStatic", kSection, u"UI_FM_BT_STATIC_COPY"},
    {kIdCut, u"CButtonST", kSection, u"UI_FM_BT_FMCUT"},
    {kIdCaptionCut, u"CColorStatic", kSection, u"UI_FM_BT_STATIC_CUT"},
    {kIdPaste, u"CButtonST", kSection, u"UI_FM_BT_FMPASTE"},
    {kIdCaptionPaste, u"CColorStatic", kSection, u"UI_FM_BT_STATIC_PASTE"},
    {kIdDelete, u"CButtonST", kSection, u"UI_FM_BT_FMDELETE"},
    {kIdCaptionDelete, u"CColorStatic", kSection, u"UI_FM_BT_STATIC_DEL"},
    {kIdPcList, u"CSortListCtrl", kSection, u"UI_FM_PC_LS_RECT"},
    {kIdPhoneList, u"CSortListCtrl", kSection, u"UI_FM_ME_LS_RECT"},
    {kIdPcTree, u"CTreeCtrl", kSection, u"UI_FM_PC_TR_RECT"},
    {kIdPhoneTree, u"CTreeCtrl", kSection, u"UI_FM_ME_TR_RECT"},
    {kIdLogo, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_LOGO"},
    {kIdFilesIcon, u"CButtonST", kSection, u"UI_FM_BT_FILES"},
};

// "Name,Size,Type,Time" and "180,70,90,120" into "Name,180;Size,70;...".
CString Headings(const CString& titles, const CString& widths) {
  // The titles decide how many columns there are: a width without a title is dropped, and a title
  // without a width gets 100. "Name,Size,Type" with "180,,90" gives "Name,180;Size,100;Type,90".
  std::vector<CString> t, w;
  auto split = [](const CString& text, std::vector<CString>& out) {
    int start = 0;
    for (int comma; (comma = text.Find(u',', start)) >= 0; start = comma + 1) out.push_back(text.Mid(start, comma - start));
    // The piece after the last comma is added even when it is empty, so an empty text yields one
    // empty piece, not none.
    out.push_back(text.Mid(start));
  };
  split(titles, t);
  split(widths, w);
  CString headings;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i) headings += u";";
    headings += t[i] + u"," + (i < w.size() && !w[i].IsEmpty() ? w[i] : CString(u"100"));
  }
  return headings;
}

// An unset, empty or relative HOME gives "/". Trailing slashes are cut down to a single leading
// one at most, so "/home/u//" becomes "/home/u" and InitPcTree can compare the result with "/".
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string h = home && *home == '/' ? home : "/";
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// Paths are kept in UTF-8 and control texts in UTF-16; GoToPcFolder needs this form to compare a
// path part with an item's text.
CString W(const std::string& utf8) { return CString(velmar::Utf8ToUtf16(utf8).c_str()); }

}  // namespace

BEGIN_MESSAGE_MAP(CPcTreeCtrl, CTreeCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CPcTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  // Stored before the default handling runs, so that a click notification sent from within it
  // already finds the new point.
  m_ptLastPress = point;
  Default();
}

// --------------------------------------------------------------- lifetime

CStoragePaneDlg::CStoragePaneDlg()
    : CDialog(kTemplateMain, nullptr), m_preview(velmar::PrivateSubfolder(velmar::TempFolder(), "preview") + "/") {}

// The loader's callback captures `this` and the loader works on m_model, so it is stopped first.
// The window is destroyed here, while the member controls bound to it still exist.
CStoragePaneDlg::~CStoragePaneDlg() {
  m_load.Stop();
  if (GetSafeHwnd()) DestroyWindow();
}

// The template has to be registered before Create looks it up by its id. Create also runs
// OnInitDialog, so the controls are filled when it returns.
BOOL CStoragePaneDlg::CreateHidden() {
  RegisterMainTemplate();
  return Create(kTemplateMain, nullptr);
}

void CStoragePaneDlg::ReleaseData() {
  // The loader is joined before anything it works for goes.
  m_load.Stop();
  // Without a window there are no controls to empty, and the method ends after the join.
  if (!GetSafeHwnd()) return;
  // Rows go before the tree, because folder rows hold positions in m_dirs, which DeletePhoneTree
  // clears. No new root is inserted here, in contrast to ResetPhoneSide; m_hPhoneRoot stays null
  // until one is.
  ClearPhoneList();
  DeletePhoneTree();
  m_phoneImages.DeleteImageList();
  m_preview.Clean();
}

// Binds each control member to its window. The base OnInitDialog triggers this, and before it the
// members have no window handle.
void CStoragePaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdMinimise, m_btMinimise);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdFilesIcon, m_btFilesIcon);
  DDX_Control(pDX, kIdDelete, m_btDelete);
  DDX_Control(pDX, kIdCopy, m_btCopy);
  DDX_Control(pDX, kIdCut, m_btCut);
  DDX_Control(pDX, kIdPaste, m_btPaste);
  // The order in m_captions is delete, copy, cut, paste; ApplyTexts sets the texts by these
  // positions.
  DDX_Control(pDX, kIdCaptionDelete, m_captions[0]);
  DDX_Control(pDX, kIdCaptionCopy, m_captions[1]);
  DDX_Control(pDX, kIdCaptionCut, m_captions[2]);
  DDX_Control(pDX, kIdCaptionPaste, m_captions[3]);
  DDX_Control(pDX, kIdPcList, m_pcList);
  DDX_Control(pDX, kIdPhoneList, m_phoneList);
  DDX_Control(pDX, kIdPcTree, m_pcTree);
  DDX_Control(pDX, kIdPhoneTree, m_phoneTree);
}

BOOL CStoragePaneDlg::OnInitDialog() {
  // Has to come first: it runs DoDataExchange, and each step below works on the bound controls.
  CDialog::OnInitDialog();
  // Set before InitPhoneImages, which already reads the skin folder setting.
  SetIniFileName(u"\\App.Config.ini");
  InitPhoneImages();
  m_strSkinFolder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  ApplySkin();
  InitPcTree();
  InsertPhoneRoot();
  // Comes last because it retitles the list columns made by ApplySkin and the two root items made
  // just above.
  ApplyTexts();
  return TRUE;
}

// --------------------------------------------------------------- skin, texts

void CStoragePaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_FM_BG");
  // Titles come from the language texts and widths from the skin, so the two lists are joined into
  // one heading text here.
  m_pcList.SetHeadings(Headings(GetString(u"FILE_LAB_PC_LIST_HEADDER_STR"), GetSkinString(kSection, u"UI_FM_PC_LS_STR_WIDTH", u"")));
  m_phoneList.SetHeadings(
      Headings(GetString(u"FILE_LAB_ME_LIST_HEADDER_STR"), GetSkinString(kSection, u"UI_FM_ME_LS_STR_WIDTH", u"")));
  for (CSortListCtrl* list : {&m_pcList, &m_phoneList}) list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (const SkinEntry& e : kSkinEntries) LoadCtrlProperty(GetDlgItem(e.id), e.className, e.section, e.key);
}

void CStoragePaneDlg::ApplyTexts() {
  // The window's name, as the window manager and the task bar show it, is
  // its title, in the user's language.
  SetWindowText(GetString(u"FILE_DIALOG_TITLE"));
  if (CWnd* title = GetDlgItem(kIdTitle)) title->SetWindowText(GetString(u"FILE_DIALOG_TITLE"));
  // The plain title list is passed, without widths: the columns have theirs from ApplySkin, and a
  // language change replaces only the words.
  m_pcList.SetHeadingTexts(GetString(u"FILE_LAB_PC_LIST_HEADDER_STR"));
  m_phoneList.SetHeadingTexts(GetString(u"FILE_LAB_ME_LIST_HEADDER_STR"));
  // The root handle is null after DeletePhoneTree until InsertPhoneRoot runs again.
  if (m_hPhoneRoot) m_phoneTree.SetItemText(m_hPhoneRoot, GetString(u"FILE_LAB_MEROOT_NAME_STR"));
  if (m_hPcRoot) m_pcTree.SetItemText(m_hPcRoot, GetString(u"FILE_LAB_PCROOT_NAME_STR"));
  m_captions[0].SetText(GetString(u"UI_PUBLIC_DELETE"));
  m_captions[1].SetText(GetString(u"UI_PUBLIC_COPY"));
  m_captions[2].SetText(GetString(u"UI_PUBLIC_CUT"));
  m_captions[3].SetText(GetString(u"UI_PUBLIC_PASTE"));
}

void CStoragePaneDlg::InitPhoneImages() {
  m_phoneImages.DeleteImageList();
  // Pictures are 16 by 16, with room for 64 at first and growth by 64 when that is full.
  m_phoneImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  // The default is magenta, whose red and blue parts are equal, so it reads the same in RGB and in
  // COLORREF byte order.
  const auto mask = static_cast<COLORREF>(GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", 0xff00ff));
  // The position in this table is the image number that tree items and rows use. Number 1, the
  // common folder, is also what they fall back on for an icon out of range, so the order must not
  // change.
  static const std::pair<const char16_t*, const char16_t*> kImages[9] = {
      {u"UI_FM_ME_TR_IMG_FOLDER_OPENED", u"\\File_ME_Opened.bmp"}, {u"UI_FM_ME_TR_IMG_FOLDER_COMMON", u"\\File_ME_Common.bmp"},
      {u"UI_FM_ME_TR_IMG_FOLDER_PIC", u"\\File_ME_Pic.bmp"},       {u"UI_FM_ME_TR_IMG_FOLDER_RING", u"\\File_ME_Ring.bmp"},
      {u"UI_FM_ME_TR_IMG_FOLDER_DATA", u"\\File_ME_Data.bmp"},     {u"UI_FM_ME_TR_IMG_FOLDER_VIDEO", u"\\File_ME_Video.bmp"},
      {u"UI_FM_ME_TR_IMG_FOLDER_OTHER", u"\\File_ME_Other.bmp"},   {u"UI_FM_ME_TR_IMG_FOLDER_PHONE", u"\\File_ME_Phone.bmp"},
      {u"UI_FM_ME_TR_IMG_FILE", u"\\File_ME_File.bmp"},
  };
  const CString folder =
      toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  for (const auto& [key, fallback] : kImages) {
    // A picture the skin lacks leaves a blank in its place, so the images
    // after it keep their numbers.
    toolkit::AddSkinPicture(m_phoneImages, folder + GetSkinString(kSection, key, fallback), mask);
  }
  // Tree and list share the one image list, so a number means the same picture in both.
  m_phoneTree.SetImageList(&m_phoneImages, TVSIL_NORMAL);
  m_phoneList.SetImageList(&m_phoneImages, LVSIL_SMALL);
}

// --------------------------------------------------------------- handlers

BEGIN_MESSAGE_MAP(CStoragePaneDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR()
ON_COMMAND(kIdMinimise, &CStoragePaneDlg::OnMinimize)
ON_COMMAND(kIdClose, &CStoragePaneDlg::OnCloseButton)
ON_COMMAND(kCmdPhoneUp, &CStoragePaneDlg::OnPhoneUp)
ON_COMMAND(kCmdPcUp, &CStoragePaneDlg::OnPcUp)
ON_COMMAND(kCmdPhoneOpen, &CStoragePaneDlg::OnPhoneOpen)
ON_COMMAND(kCmdPcOpen, &CStoragePaneDlg::OnPcOpen)
ON_NOTIFY(TVN_SELCHANGED, kIdPhoneTree, &CStoragePaneDlg::OnPhoneTreeSelChanged)
ON_NOTIFY(NM_CLICK, kIdPhoneTree, &CStoragePaneDlg::OnPhoneTreeClick)
ON_NOTIFY(NM_CLICK, kIdPcTree, &CStoragePaneDlg::OnPcTreeClick)
ON_NOTIFY(TVN_ITEMEXPANDING, kIdPcTree, &CStoragePaneDlg::OnPcTreeExpanding)
ON_NOTIFY(NM_DBLCLK, kIdPhoneList, &CStoragePaneDlg::OnPhoneListDblClk)
ON_NOTIFY(NM_DBLCLK, kIdPcList, &CStoragePaneDlg::OnPcListDblClk)
ON_MESSAGE(kMsgDeviceState, &CStoragePaneDlg::OnDeviceState)
ON_MESSAGE(kMsgPluginShow, &CStoragePaneDlg::OnPluginShow)
ON_MESSAGE(kMsgLanguageChanged, &CStoragePaneDlg::OnLanguageChanged)
ON_MESSAGE(kMsgFileProgressQuery, &CStoragePaneDlg::OnFileProgressQuery)
ON_COMMAND(kCmdPcCopy, &CStoragePaneDlg::OnPcCopy)
ON_COMMAND(kCmdPcCut, &CStoragePaneDlg::OnPcCut)
ON_COMMAND(kCmdPcPaste, &CStoragePaneDlg::OnPcPaste)
ON_COMMAND(kCmdPhoneCopy, &CStoragePaneDlg::OnPhoneCopy)
ON_COMMAND(kCmdPhoneCut, &CStoragePaneDlg::OnPhoneCut)
ON_COMMAND(kCmdPhonePaste, &CStoragePaneDlg::OnPhonePaste)
ON_COMMAND(kCmdPhoneDelete, &CStoragePaneDlg::OnPhoneDelete)
ON_COMMAND(kCmdPcDelete, &CStoragePaneDlg::OnPcDelete)
ON_COMMAND(kCmdPcRename, &CStoragePaneDlg::OnPcRename)
ON_COMMAND(kCmdPcSelectAll, &CStoragePaneDlg::OnPcSelectAll)
ON_COMMAND(kCmdPcUnselect, &CStoragePaneDlg::OnPcUnselect)
ON_COMMAND(kCmdPhoneSelectAll, &CStoragePaneDlg::OnPhoneSelectAll)
ON_COMMAND(kCmdPhoneUnselect, &CStoragePaneDlg::OnPhoneUnselect)
ON_COMMAND(kIdDelete, &CStoragePaneDlg::OnDeleteButton)
ON_COMMAND(kIdCopy, &CStoragePaneDlg::OnCopyButton)
ON_COMMAND(kIdCut, &CStoragePaneDlg::OnCutButton)
ON_COMMAND(kIdPaste, &CStoragePaneDlg::OnPasteButton)
ON_NOTIFY(NM_CLICK, kIdPcList, &CStoragePaneDlg::OnPcListClick)
ON_NOTIFY(NM_CLICK, kIdPhoneList, &CStoragePaneDlg::OnPhoneListClick)
ON_NOTIFY(NM_RCLICK, kIdPcList, &CStoragePaneDlg::OnPcListRClick)
ON_NOTIFY(NM_RCLICK, kIdPhoneList, &CStoragePaneDlg::OnPhoneListRClick)
END_MESSAGE_MAP()

BOOL CStoragePaneDlg::OnEraseBkgnd(CDC* dc) {
  // A zero result means that no background was drawn; the default erasing then takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CStoragePaneDlg::OnNcHitTest(CPoint point) {
  // The default answer is worked out first and passed along, so the helper can keep it or replace
  // it. The template gives the window no system caption to drag it by.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

HBRUSH CStoragePaneDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
  if (window && window->GetDlgCtrlID() == kIdTitle) {
    // Made at the first painting and kept as a member, since the device context goes on using the
    // selected font after this handler returns. The size is in tenths of a point: 160 is 16
    // points.
    if (!m_titleFont.GetSafeHandle()) m_titleFont.CreatePointFont(160, u"Sans");  // the desktop's own sans-serif face
    dc->SelectObject(&m_titleFont);
    dc->SetTextColor(RGB(0x2E, 0x2E, 0x2E));
  }
  // Labels are drawn over the skin's background.
  if (kind == WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX) {
    // `kind` is counted from WM_CTLCOLORMSGBOX, so a static control is 0x0138 - 0x0132 = 6.
    // Transparent text alone would still leave a filled box behind it; the null brush keeps that
    // from being painted. The title is a static too and passes here with its font and colour set.
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return brush;
}

void CStoragePaneDlg::OnMinimize() { toolkit::PostMinimise(*this); }

// Hides the window and destroys nothing, so trees, lists and the current folders are still there
// at the next show. With m_bShown at 0, a link that comes up meanwhile starts no load.
void CStoragePaneDlg::OnCloseButton() {
  ShowWindow(SW_HIDE);
  m_bShown = 0;
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

// A running load is not disturbed: when it succeeds, BuildPhoneTree fills the list again, with the
// new language's texts.
LRESULT CStoragePaneDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  // Folder and file rows carry language texts in their type and size.
  if (m_nConnection == kLinkUp && !m_load.Running()) RefreshPhoneList();
  // Filled again from m_pcEntries, with no disk access, whereas the phone list's refresh asks the
  // phone for its files once more.
  FillPcList();
  return 1;
}

// States other than kLinkUp and kLinkDown are only recorded in m_nConnection.
LRESULT CStoragePaneDlg::OnDeviceState(WPARAM state, LPARAM) {
  m_nConnection = static_cast<int>(state);
  if (state == kLinkUp) {
    // A hidden window leaves the load to OnPluginShow, which starts it while m_bReloadNeeded is
    // set, as it is at the start and after a lost link.
    if (m_bShown) StartPhoneLoad();
    FilesModel::RegisterProgress();
  } else if (state == kLinkDown) {
    m_bReloadNeeded = 1;
    // The load's phone calls may wait for their time-outs: the window lets
    // it go rather than wait with it.
    m_load.Cancel();
    // The emptied tree stays empty even if the cancelled load still reports its end, since
    // TreeLoaded checks the load's number and the link.
    ResetPhoneSide();
  }
  return 0;
}

LRESULT CStoragePaneDlg::OnPluginShow(WPARAM shown, LPARAM) {
  // The load runs on a thread of its own, so the window appears below without waiting for it.
  if (m_nConnection == kLinkUp && m_bReloadNeeded) StartPhoneLoad();
  ForwardSysCommand(this, SC_CLOSE, 0);
  ShowWindow(SW_SHOWNORMAL);
  m_bShown = static_cast<int>(shown);
  return 0;
}

// ------------------------------------------------------------- phone side

bool CStoragePaneDlg::StartPhoneLoad() {
  // One loader at a time: a second start finds the first one's tree.
  if (!m_load.Start([this](unsigned number, _MEC_ERROR result) { TreeLoaded(number, result); })) return false;
  // Cleared only when a load has really started. A failed load or a lost link sets it again, which
  // makes the next show try once more.
  m_bReloadNeeded = 0;
  return true;
}

// The number tells a late report from the current one: when Current() has moved on to 4, the end
// of load 3 is dropped and cannot rebuild the tree.
void CStoragePaneDlg::TreeLoaded(unsigned number, _MEC_ERROR result) {
  // A load stopped by a lost link has nothing to show.
  if (number != m_load.Current() || m_nConnection != kLinkUp) return;
  if (result != MEC_ERROR_SUCCESS) {
    // The tree stays as it was; the next show tries again, and the user
    // learns why the folders are not new.
    m_bReloadNeeded = 1;
    Notices().Notice(
        toolkit::LoadFailureMessage(*this, u"FILE_LOAD_FAILED", MecErrorReasonKey(static_cast<int32_t>(result))),
        CString(), 1);
    return;
  }
  BuildPhoneTree();
}

void CStoragePaneDlg::InsertPhoneRoot() {
  m_hPhoneRoot = m_phoneTree.InsertItem(GetString(u"FILE_LAB_MEROOT_NAME_STR"), kImagePhone, kImagePhone);
  // 0 marks an item without a directory, because directories carry their position plus one.
  m_phoneTree.SetItemData(m_hPhoneRoot, 0);
  // With no last item, the next selection counts as a change and gets listed.
  m_hLastPhoneItem = nullptr;
  m_strPhoneFolderName.Empty();
}

// The item handles die with the items, so they are set to null. Callers clear m_phoneRows first:
// OnPhoneOpen uses a folder row's position in m_dirs without checking its range.
void CStoragePaneDlg::DeletePhoneTree() {
  m_phoneTree.DeleteAllItems();
  m_hPhoneRoot = nullptr;
  m_hLastPhoneItem = nullptr;
  m_dirs.clear();
}

// Goes further than DeletePhoneTree: the model's directories are dropped too, and a bare root
// remains.
void CStoragePaneDlg::ResetPhoneSide() {
  ClearPhoneList();
  DeletePhoneTree();
  m_model.ClearDirs();
  InsertPhoneRoot();
}

void CStoragePaneDlg::BuildPhoneTree() {
  ClearPhoneList();
  DeletePhoneTree();
  InsertPhoneRoot();
  // The window keeps its own list, so the positions stored in the items still fit when a later
  // load changes the model.
  m_dirs = m_model.Dirs();
  // Each directory comes after its parent: the items of the ids seen so far.
  std::vector<std::pair<uint16_t, HTREEITEM>> items;
  const int images = m_phoneImages.GetSafeHandle() ? m_phoneImages.GetImageCount() : 0;
  for (size_t i = 0; i < m_dirs.size(); ++i) {
    const PhoneDir& d = m_dirs[i];
    HTREEITEM parent = m_hPhoneRoot;
    if (d.parentId) {
      // Searched from the end, where the parent of a depth-first listing is near; if an id occurs
      // twice, the later item wins. A parent that is not found leaves the directory under the
      // root.
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->first == d.parentId) {
          parent = it->second;
          break;
        }
      }
    }
    // Item texts stop at 64 UTF-16 units. OnPhoneOpen cuts the name in the same way to find this
    // item by its text, so the two limits have to stay equal.
    std::u16string name = d.name.substr(0, 64);
    // With nine images an icon of 12 becomes 1, the common folder. The second image number is the
    // one shown while the item is selected.
    const int image = static_cast<int>(d.icon) < images ? static_cast<int>(d.icon) : 1;
    HTREEITEM item = m_phoneTree.InsertItem(name.c_str(), image, kImageOpened, parent);
    // m_dirs[0] is stored as 1, m_dirs[1] as 2; DirOf takes the one off again.
    m_phoneTree.SetItemData(item, i + 1);
    items.emplace_back(d.id, item);
  }
  m_phoneTree.Expand(m_hPhoneRoot, TVE_EXPAND);
  m_phoneTree.SelectItem(m_hPhoneRoot);
  // Listed directly, since the selection's handler returns early while m_load still counts as
  // running. Setting m_hLastPhoneItem afterwards records the root as the folder on show.
  RefreshPhoneList();
  m_hLastPhoneItem = m_hPhoneRoot;
  m_strPhoneFolderName = m_phoneTree.GetItemText(m_hPhoneRoot);
}

// Gives null for no item, for the root and for a position out of range. The pointer goes into
// m_dirs and holds only until that vector changes.
const PhoneDir* CStoragePaneDlg::DirOf(HTREEITEM item) const {
  if (!item) return nullptr;
  const DWORD_PTR data = m_phoneTree.GetItemData(item);
  return data >= 1 && data <= m_dirs.size() ? &m_dirs[data - 1] : nullptr;
}

void CStoragePaneDlg::OnPhoneTreeSelChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  // A folder the user chose in the tree is the phone side's folder for the
  // Paste button, as a click into its list is.
  const UINT action = reinterpret_cast<NMTREEVIEWW*>(header)->action;
  // A selection made by code carries another action, so moving through the tree with SelectItem
  // leaves the Paste side alone.
  if (action == TVC_BYMOUSE || action == TVC_BYKEYBOARD) ChoosePasteSide(2);
  HTREEITEM selected = m_phoneTree.GetSelectedItem();
  if (m_load.Running() || !selected || m_nConnection != kLinkUp) return;
  if (m_hLastPhoneItem != selected) {
    // Set before the refresh, so that a further notification for the same item does not list the
    // folder a second time; a listing costs calls to the phone.
    m_hLastPhoneItem = selected;
    RefreshPhoneList();
  }
  m_strPhoneFolderName = m_phoneTree.GetItemText(selected);
}

void CStoragePaneDlg::OnPhoneTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // A click on the folder that is chosen already changes no selection, yet
  // chooses that folder for the Paste button as much as a click on another.
  ChoosePasteSide(2);
}

void CStoragePaneDlg::ClearPhoneList() {
  // The rows' item data are positions in m_phoneRows, so the list is emptied together with the
  // vector.
  if (m_phoneList.GetSafeHwnd()) m_phoneList.DeleteAllItems();
  m_phoneRows.clear();
}

void CStoragePaneDlg::RefreshPhoneList() {
  ClearPhoneList();
  if (m_nConnection == kLinkDown) {
    // This calls ClearPhoneList again, which finds nothing left, and does not come back to this
    // method.
    ResetPhoneSide();
    return;
  }
  HTREEITEM selected = m_phoneTree.GetSelectedItem();
  if (!selected) return;
  auto addRow = [&](const CString& name, const CString& size, const CString& type, const CString& time, int image,
                    PhoneRow row) {
    // The record is stored only when the list has accepted the row, so a refused row leaves no
    // orphan. Its position goes into the item data, and the record is found through that and not
    // through the row's place on the screen.
    const int at = m_phoneList.AddItem(name.GetString(), size.GetString(), type.GetString(), time.GetString());
    if (at < 0) return;
    m_phoneRows.push_back(std::move(row));
    m_phoneList.SetItemData(at, m_phoneRows.size() - 1);
    m_phoneList.SetItem(at, 0, LVIF_IMAGE, nullptr, image, 0, 0, 0);
  };
  // Folders first, in tree order, then the files in the phone's order.
  const CString dirText = GetString(u"FILE_LAB_DIR_STR");
  for (HTREEITEM child = m_phoneTree.GetChildItem(selected); child; child = m_phoneTree.GetNextSiblingItem(child)) {
    const DWORD_PTR data = m_phoneTree.GetItemData(child);
    // An item without a valid directory gets no row; data - 1 would otherwise point outside
    // m_dirs.
    if (data < 1 || data > m_dirs.size()) continue;
    const PhoneDir& d = m_dirs[data - 1];
    const int images = m_phoneImages.GetImageCount();
    PhoneRow row;
    row.folder = true;
    row.dir = data - 1;
    addRow(m_phoneTree.GetItemText(child), CString(), dirText, CString(), static_cast<int>(d.icon) < images ? d.icon : 1,
           row);
  }
  const PhoneDir* dir = DirOf(selected);
  if (!dir) return;  // the root lists folders only
  const CString kb = GetString(u"DATAREC_UNIT_KB_STR");
  const CString fileText = GetString(u"FILE_LAB_FILETYPE_FILE_STR");
  // A call to the phone per file: the window paints meanwhile.
  std::vector<FilesModel::ListedFile> listed;
  // The id is copied, so the job does not depend on m_dirs. `listed` can be taken by reference
  // because this call returns only when the job has ended.
  toolkit::RunJobToEnd(m_phoneJob, [id = dir->id, &listed](toolkit::JobContext&) {
    listed = FilesModel::PhoneListing(id);
    return MEC_ERROR_SUCCESS;
  });
  for (FilesModel::ListedFile& l : listed) {
    const PhoneFile& f = l.file;
    const std::u16string name = velmar::Utf8ToUtf16(f.name);
    PhoneRow row;
    // A copy, so that `f` can still be read for the columns in the same call that moves `row`
    // away.
    row.file = f;
    // The ellipsis is added to the shown text only; the row's file keeps nameCut, by which a
    // command can recognise it. The time column stays empty for such a row.
    if (f.nameCut) {
      // Shown as what it is, a name that goes on.
      addRow(CString((name + u"\u2026").c_str()), FormatPhoneSize(f.size, kb), GetString(u"FILE_LAB_NAME_TOO_LONG"),
             CString(), kImageFile, std::move(row));
      continue;
    }
    addRow(CString(name.c_str()), FormatPhoneSize(f.size, kb), FormatPhoneType(name, fileText), FormatStamp(l.time),
           kImageFile, std::move(row));
  }
}

// A row of -1, the result of FirstSelected when nothing is chosen, gives null. The pointer holds
// until the list is refreshed.
const CStoragePaneDlg::PhoneRow* CStoragePaneDlg::PhoneRowAt(int row) const {
  if (row < 0 || row >= m_phoneList.GetItemCount()) return nullptr;
  const DWORD_PTR i = m_phoneList.GetItemData(row);
  return i < m_phoneRows.size() ? &m_phoneRows[i] : nullptr;
}

int CStoragePaneDlg::FirstSelected(CListCtrl& list) const { return list.GetNextItem(-1, LVNI_SELECTED); }

// Looks at direct children only and compares the whole text; of several children with the same
// name the first is returned.
HTREEITEM CStoragePaneDlg::ChildNamed(CTreeCtrl& tree, HTREEITEM parent, const CString& name) const {
  for (HTREEITEM c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c)) {
    if (tree.GetItemText(c) == name) return c;
  }
  return nullptr;
}

void CStoragePaneDlg::OnPhoneUp() {
  HTREEITEM selected = m_phoneTree.GetSelectedItem();
  HTREEITEM parent = selected ? m_phoneTree.GetParentItem(selected) : nullptr;
  if (!parent) return;
  m_phoneTree.SelectItem(parent);
  // The handler of the selection has normally listed the parent and recorded it already. This
  // covers the cases where it returned early, without listing the folder twice.
  if (m_hLastPhoneItem != parent) RefreshPhoneList();
  m_hLastPhoneItem = parent;
}

void CStoragePaneDlg::OnPhoneOpen() {
  const PhoneRow* row = PhoneRowAt(FirstSelected(m_phoneList));
  if (!row) return;
  if (!row->folder) {
    PreviewPhoneFile(*row);
    return;
  }
  HTREEITEM selected = m_phoneTree.GetSelectedItem();
  if (!selected) return;
  m_phoneTree.Expand(selected, TVE_EXPAND);
  // The name gets the same 64-unit cut as in BuildPhoneTree; a longer name compared in full would
  // match no item.
  HTREEITEM child = ChildNamed(m_phoneTree, selected, CString(m_dirs[row->dir].name.substr(0, 64).c_str()));
  if (!child) return;
  m_phoneTree.SetFocus();
  m_phoneTree.Expand(child, TVE_EXPAND);
  // The selection's notification lists the folder.
  m_phoneTree.SelectItem(child);
}

void CStoragePaneDlg::OnPhoneListDblClk(NMHDR*, LRESULT* result) {
  *result = 0;
  if (FirstSelected(m_phoneList) >= 0) OnPhoneOpen();
}

// ---------------------------------------------------------------- PC side

void CStoragePaneDlg::InitPcTree() {
  m_hPcRoot = m_pcTree.InsertItem(GetString(u"FILE_LAB_PCROOT_NAME_STR"));
  // The root counts as filled, because its children are inserted right here and not read from
  // disk.
  m_pcTree.SetItemData(m_hPcRoot, 1);
  const std::string home = HomeFolder();
  // The order matters to GoToPcFolder, which takes the first top folder that matches. When the
  // home folder is "/" itself, it is listed once.
  for (const std::string& top : home == "/" ? std::vector<std::string>{"/"} : std::vector<std::string>{home, "/"}) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = m_hPcRoot;
    insert.hInsertAfter = TVI_LAST;
    const CString text = W(top);
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text.GetString());
    // Claims children without looking, which gives the item an expand button; 0 as item data says
    // that they are still to be read.
    insert.item.cChildren = 1;
    insert.item.lParam = 0;
    m_pcTree.InsertItem(&insert);
  }
  m_pcTree.Expand(m_hPcRoot, TVE_EXPAND);
  m_hPcItem = m_hPcRoot;
}

void CStoragePaneDlg::FillPcChildren(HTREEITEM item) {
  // Item data 1: the children are there.
  if (!item || m_pcTree.GetItemData(item) == 1) return;
  // Marked before the read, so a folder that is empty or cannot be read is not tried again at each
  // expansion.
  m_pcTree.SetItemData(item, 1);
  std::vector<std::u16string> chain;
  // Collects the names from the item upwards, without the root: "docs" below "/home/u" gives
  // {"docs", "/home/u"}, the deepest name first.
  for (HTREEITEM i = item; i && i != m_hPcRoot; i = m_pcTree.GetParentItem(i)) {
    chain.push_back(m_pcTree.GetItemText(i).GetString());
  }
  const std::string path = PcPathFromChain(chain);
  // An empty path is treated like a folder that cannot be read: no children are added.
  auto entries = path.empty() ? std::nullopt : files::ReadPcFolder(path);
  bool any = false;
  if (entries) {
    for (const PcEntry& e : *entries) {
      if (!e.folder) break;  // folders come first
      TVINSERTSTRUCTW insert{};
      insert.hParent = item;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
      insert.item.pszText = const_cast<LPWSTR>(e.name.c_str());
      // A guess, made without opening the subfolder. It is put right when that folder is filled in
      // its turn; its item data is 0 from the empty initialiser.
      insert.item.cChildren = 1;
      m_pcTree.InsertItem(&insert);
      any = true;
    }
  }
  // Takes the expand button away from a folder that turned out to have no subfolders or could not
  // be read.
  if (!any) {
    TVITEMW it{};
    it.mask = TVIF_CHILDREN;
    it.hItem = item;
    it.cChildren = 0;
    m_pcTree.SetItem(&it);
  }
}

void CStoragePaneDlg::OnPcTreeExpanding(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
  // This notification comes before the item opens, so the children are in place when it does.
  // Collapsing needs no reading.
  if (nm->action == TVE_EXPAND) FillPcChildren(nm->itemNew.hItem);
}

// Makes the item the current one and lists its folder. The root also becomes current, although it
// has no path and the list and m_strPcPath keep what they had.
void CStoragePaneDlg::ShowPcItem(HTREEITEM item) {
  if (!item) return;
  m_hPcItem = item;
  std::vector<std::u16string> chain;
  for (HTREEITEM i = item; i && i != m_hPcRoot; i = m_pcTree.GetParentItem(i)) {
    chain.push_back(m_pcTree.GetItemText(i).GetString());
  }
  const std::string path = PcPathFromChain(chain);
  // The root names no folder: the list stays as it is.
  if (path.empty()) return;
  m_strPcPath = path;
  ReadPcFolder(path);
}

void CStoragePaneDlg::OnPcTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  TVHITTESTINFO hit{};
  // The click notification carries no position, so the point kept by CPcTreeCtrl is used; a press
  // on empty space hits no item and changes nothing.
  hit.pt = m_pcTree.m_ptLastPress;
  HTREEITEM item = m_pcTree.HitTest(&hit);
  if (!item) return;
  ShowPcItem(item);
  // A folder chosen in the tree is the PC side's folder for the Paste
  // button, as a click into its list is.
  if (m_hPcItem == item && item != m_hPcRoot) ChoosePasteSide(1);
}

void CStoragePaneDlg::ReadPcFolder(const std::string& path) {
  // The qualifier is needed: the bare name would find this member and not the function of the
  // namespace.
  auto entries = files::ReadPcFolder(path);
  if (!entries) return;
  // The entries are replaced only after a successful read and before FillPcList, which numbers its
  // rows by them.
  m_pcEntries = std::move(*entries);
  FillPcList();
}

void CStoragePaneDlg::FillPcList() {
  if (!m_pcList.GetSafeHwnd()) return;
  m_pcList.DeleteAllItems();
  const CString dirText = GetString(u"FILE_LAB_DIR_STR");
  const CString fileText = GetString(u"FILE_LAB_FILETYPE_FILE_STR");
  const CString kb = GetString(u"DATAREC_UNIT_KB_STR");
  for (size_t i = 0; i < m_pcEntries.size(); ++i) {
    const PcEntry& e = m_pcEntries[i];
    const CString size = e.folder ? CString() : FormatPcSize(e.bytes, kb);
    const CString type = e.folder ? dirText : FormatPhoneType(e.name, fileText);
    const int row = m_pcList.AddItem(e.name.c_str(), size.GetString(), type.GetString(), e.time.c_str());
    // The position in m_pcEntries, which PcEntryAt uses to get from a row back to its entry.
    if (row >= 0) m_pcList.SetItemData(row, i);
  }
}

// A pointer into m_pcEntries; the next ReadPcFolder that succeeds makes it invalid.
const PcEntry* CStoragePaneDlg::PcEntryAt(int row) const {
  if (row < 0 || row >= m_pcList.GetItemCount()) return nullptr;
  const DWORD_PTR i = m_pcList.GetItemData(row);
  return i < m_pcEntries.size() ? &m_pcEntries[i] : nullptr;
}

void CStoragePaneDlg::OnPcUp() {
  if (!m_hPcItem || m_hPcItem == m_hPcRoot) return;
  HTREEITEM parent = m_pcTree.GetParentItem(m_hPcItem);
  if (!parent || parent == m_hPcRoot) {
    // Above the top folders: the list empties, the path stays.
    m_hPcItem = m_hPcRoot;
    m_pcList.DeleteAllItems();
    m_pcEntries.clear();
    return;
  }
  m_pcTree.Expand(parent, TVE_EXPAND);
  m_pcTree.SelectItem(parent);
  m_hPcItem = parent;
  // Emptied before the read: ReadPcFolder leaves the list alone on failure, and the child folder's
  // entries would otherwise stay under the parent's path.
  m_pcList.DeleteAllItems();
  m_pcEntries.clear();
  m_strPcPath = ParentFolder(m_strPcPath);
  ReadPcFolder(m_strPcPath);
}

void CStoragePaneDlg::OnPcOpen() {
  const PcEntry* e = PcEntryAt(FirstSelected(m_pcList));
  if (!e || !m_hPcItem) return;
  if (!e->folder) {
    // The name is appended directly, which relies on m_strPcPath ending with "/".
    velmar::launch::OpenWithDesktop(m_strPcPath + velmar::Utf16ToUtf8(e->name));
    return;
  }
  const CString name(e->name.c_str());
  // Expanding lets OnPcTreeExpanding fill in the children, among which ChildNamed looks next.
  m_pcTree.Expand(m_hPcItem, TVE_EXPAND);
  HTREEITEM child = ChildNamed(m_pcTree, m_hPcItem, name);
  if (!child) return;
  m_pcTree.SetFocus();
  m_pcTree.Expand(child, TVE_EXPAND);
  m_pcTree.SelectItem(child);
  // Set by hand, because the message map has no handler for a changed selection in the PC tree;
  // only clicks reach ShowPcItem from there.
  m_hPcItem = child;
  // Built before the read, since `e` points into m_pcEntries, which ReadPcFolder replaces.
  const std::string path = m_strPcPath + velmar::Utf16ToUtf8(e->name) + "/";
  m_strPcPath = path;
  ReadPcFolder(path);
}

void CStoragePaneDlg::OnPcListDblClk(NMHDR*, LRESULT* result) {
  *result = 0;
  // A double click with no row selected opens nothing.
  if (FirstSelected(m_pcList) >= 0) OnPcOpen();
}

bool CStoragePaneDlg::GoToPcFolder(const std::string& path) {
  // The top folder that holds the path: the home folder before "/".
  HTREEITEM item = nullptr;
  std::string rest;
  for (HTREEITEM top = m_pcTree.GetChildItem(m_hPcRoot); top; top = m_pcTree.GetNextSiblingItem(top)) {
    std::string base = velmar::Utf16ToUtf8(m_pcTree.GetItemText(top).GetString());
    // The closing slash makes the comparison stop at whole names: "/home/u/" does not match
    // "/home/user2/". The top folder "/" already has it.
    if (base.back() != '/') base += '/';
    if (path.compare(0, base.size(), base) == 0) {
      item = top;
      rest = path.substr(base.size());
      break;
    }
  }
  if (!item) return false;
  // Walks down one name at a time: "docs/work/" gives "docs", then "work", and ends with start at
  // 10, the length. A last name without a slash works too, and empty parts from doubled slashes
  // are skipped.
  for (size_t start = 0; start < rest.size();) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    const std::string part = rest.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    m_pcTree.Expand(item, TVE_EXPAND);
    item = ChildNamed(m_pcTree, item, W(part));
    // Items opened on the way stay open, but the selection, the current item and the list are
    // unchanged.
    if (!item) return false;
  }
  m_pcTree.Expand(item, TVE_EXPAND);
  m_pcTree.SelectItem(item);
  // Selecting alone lists nothing on the PC side, so the folder is shown explicitly.
  ShowPcItem(item);
  return true;
}
