/*
 * Shows slides in a tab strip and a page with a picture, a sound symbol and a text. Setters fill
 * the page and show a hint over each part that is empty. Pictures arrive later: SetPicture notes
 * the path and asks a source or the page's own loader, and ShowPicture accepts the result only
 * while that path is still current. Double clicks go the other way, as messages to the top-level
 * window. The page window must exist before the setters are used, since they act on its controls.
 */
#include "mms/composer/FramePage.h"

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerTemplates.h"
#include "mms/composer/SlideModel.h"
#include "platform/core/utf.h"
#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"

using namespace composer;

namespace {

constexpr LPCWSTR kSection = u"UI_TAB_FRAME_DLG_SECTION";

}  // namespace

// ------------------------------------------------------------------- CMyTab

BEGIN_MESSAGE_MAP(CMyTab, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, &CMyTab::OnSelChanging)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, &CMyTab::OnSelChange)
END_MESSAGE_MAP()

void CMyTab::PreSubclassWindow() {
  CTabCtrl::PreSubclassWindow();
  // Screen coordinates at the moment the control is attached; nothing here refreshes them when the
  // window moves.
  GetWindowRect(&m_rcTab);
}

void CMyTab::AddPage(LPCWSTR text, CWnd* page) {
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<LPWSTR>(text);
  item.lParam = reinterpret_cast<LPARAM>(page);
  // The count serves as the insert position, so code that removes a tab must lower m_nPageCount as
  // well.
  InsertItem(m_nPageCount, &item);
  // A tab without a page window is still inserted and counted. If the first tab is such a one,
  // later pages are all hidden and m_pPage stays unset.
  if (page && page->GetSafeHwnd()) {
    page->SetWindowPos(nullptr, m_nPageX, m_nPageY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    page->ShowWindow(m_nPageCount == 0 ? SW_SHOW : SW_HIDE);
    if (m_nPageCount == 0) m_pPage = page;
  }
  ++m_nPageCount;
}

// A result of 0 lets the selection change go ahead; a nonzero one would block it.
void CMyTab::OnSelChanging(NMHDR*, LRESULT* result) {
  GetCurSel();
  *result = 0;
}

void CMyTab::OnSelChange(NMHDR*, LRESULT* result) {
  GetCurSel();
  *result = 0;
}

// ------------------------------------------------------------ CFramePageDlg

BEGIN_MESSAGE_MAP(CFramePageDlg, CDialog)
ON_WM_ERASEBKGND()
ON_STN_DBLCLK(kIdPagePicture, &CFramePageDlg::OnPictureDblClk)
ON_STN_DBLCLK(kIdPageText, &CFramePageDlg::OnTextDblClk)
ON_STN_DBLCLK(kIdPageMusic, &CFramePageDlg::OnMusicDblClk)
ON_STN_DBLCLK(kIdPagePictureHint, &CFramePageDlg::OnPictureDblClk)
ON_STN_DBLCLK(kIdPageTextHint, &CFramePageDlg::OnTextDblClk)
ON_STN_DBLCLK(kIdPageMusicHint, &CFramePageDlg::OnMusicDblClk)
END_MESSAGE_MAP()

CFramePageDlg::CFramePageDlg(CWnd* parent) : CDialog(kTemplatePage, parent) { RegisterComposerTemplates(); }

CFramePageDlg::~CFramePageDlg() {
  // Stopped before anything is torn down, because the ready callback holds `this` and uses
  // m_stPicture. The window is then destroyed here, while the control members still exist.
  m_ownPictures.Stop();
  if (m_hWnd) DestroyWindow();
}

BOOL CFramePageDlg::CreatePage(CWnd* parent) { return Create(kTemplatePage, parent); }

void CFramePageDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdPagePicture, m_stPicture);
  DDX_Control(pDX, kIdPageMusic, m_stMusic);
  DDX_Control(pDX, kIdPageText, m_stText);
  DDX_Control(pDX, kIdPagePictureHint, m_stPictureHint);
  DDX_Control(pDX, kIdPageMusicHint, m_stMusicHint);
  DDX_Control(pDX, kIdPageTextHint, m_stTextHint);
}

BOOL CFramePageDlg::OnInitDialog() {
  // Runs DoDataExchange, which attaches the control members; the lines below depend on it.
  CDialog::OnInitDialog();
  for (CPictureArea* area : {&m_stPicture, &m_stMusic}) area->SetWhiteCard(true);
  // The area keeps the address of m_musicIcon, so SetMusic can change the image in place and then
  // report it with PictureChanged.
  m_stMusic.Hold(&m_musicIcon);
  CRect shown;
  m_stPicture.GetClientRect(&shown);
  // One size is asked for, hence read[0] in the callback below. The later move uses SWP_NOSIZE, so
  // the measured size stays right.
  m_ownPictures.SetSizes({{shown.Width(), shown.Height()}});
  m_ownPictures.OnReady([this](const std::u16string& path, const pictureview::PictureLoader::Shown& read) {
    ShowPicture(path, read.empty() ? nullptr : read[0]);
  });
  const struct {
    CWnd& area;
    int x, y;
  } areas[] = {{m_stPicture, 10, 7}, {m_stMusic, 178, 11}, {m_stText, 178, 86}};
  for (const auto& a : areas) {
    a.area.SetWindowPos(nullptr, a.x, a.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    a.area.ShowWindow(SW_SHOW);
  }
  LoadDialogImage(this, kSection, u"UI_TAB_FRAME_DLG_IMAGE");
  for (const auto& h : Hints()) {
    LoadCtrlProperty(&h.hint, u"CColorStatic", kSection, h.skinKey);
    // Set after the skin's properties, so this colour replaces one the skin may have given.
    h.hint.SetTextColor(m_crHint);
  }
  ApplyTexts();
  m_stText.m_nFormat = DT_LEFT;
  SetWindowText(u"MMSFrame");
  return TRUE;
}

std::array<CFramePageDlg::Hint, 3> CFramePageDlg::Hints() {
  return {{{m_stPictureHint, u"UI_TAB_FRAME_DLG_INSERT_PIC_HINT", u"UI_CLICK_TO_INSERT_PIC"},
           {m_stMusicHint, u"UI_TAB_FRAME_DLG_INSERT_MUSIC_HINT", u"UI_CLICK_TO_INSERT_MUSIC"},
           {m_stTextHint, u"UI_TAB_FRAME_DLG_INSERT_TEXT_HINT", u"UI_CLICK_TO_INSERT_TEXT"}}};
}

void CFramePageDlg::ApplyTexts() {
  for (const auto& h : Hints()) h.hint.SetText(GetString(h.textKey));
}

BOOL CFramePageDlg::OnEraseBkgnd(CDC* dc) {
  // Zero means no background was drawn, and the dialog's plain erase takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

void CFramePageDlg::SetPicture(const CString& path) {
  m_stPictureHint.ShowWindow(path.IsEmpty() ? SW_SHOW : SW_HIDE);
  const std::u16string wide = path.GetString();
  m_stPicture.Show(nullptr);
  // Must be set before loading starts, or ShowPicture would turn the result away.
  m_picturePath = wide;
  Invalidate();
  // Read off the window's thread, whatever its kind: ShowPicture brings it.
  if (m_pictureSource) {
    if (!wide.empty()) m_pictureSource(wide);
    return;
  }
  m_ownPictures.Load(wide);
}

void CFramePageDlg::ShowPicture(const std::u16string& path, std::shared_ptr<const pictureview::ShownPicture> shown) {
  // If B is chosen while A is still being read, A's late picture is dropped here.
  if (path.empty() || path != m_picturePath) return;
  m_stPicture.Show(std::move(shown));
}

void CFramePageDlg::SetText(const CString& text) {
  m_stTextHint.ShowWindow(text.IsEmpty() ? SW_SHOW : SW_HIDE);
  m_strText = text;
  m_stText.SetText(text);
  m_stText.SetWindowText(text);
}

void CFramePageDlg::SetMusic(const CString& musicPath, const CString& symbolFolder) {
  m_stMusicHint.ShowWindow(musicPath.IsEmpty() ? SW_SHOW : SW_HIDE);
  // The old symbol goes first, so an empty path leaves none. The music path itself is only tested
  // for being empty; the image comes from symbolFolder.
  m_musicIcon.ReleaseImage();
  if (!musicPath.IsEmpty()) {
    const std::string symbol = velmar::Utf16ToUtf8(symbolFolder.GetString()) + "/music.png";
    m_musicIcon.OpenImageFromFile(symbol.c_str());
  }
  m_stMusic.PictureChanged();
  Invalidate();
}

void CFramePageDlg::AskOwner(UINT message, CColorStatic& hint) {
  // The window the page lies in, never a window of another program that
  // happens to carry the composer's title.
  HWND owner = ::GetAncestor(m_hWnd, GA_ROOT);
  // GA_ROOT returns the page itself when it has no parent; sending then would only reach the page.
  if (!owner || owner == m_hWnd) return;
  // Hidden before the send, which returns only once the owner has handled it. The matching setter
  // shows the hint again if the part is still empty.
  hint.ShowWindow(SW_HIDE);
  ::SendMessageW(owner, message, 0, 0);
}

void CFramePageDlg::OnPictureDblClk() { AskOwner(WM_SLIDE_EDIT_PICTURE, m_stPictureHint); }
void CFramePageDlg::OnTextDblClk() { AskOwner(WM_SLIDE_EDIT_TEXT, m_stTextHint); }
void CFramePageDlg::OnMusicDblClk() { AskOwner(WM_SLIDE_EDIT_MUSIC, m_stMusicHint); }
