#include "mms/preview/UIPreviewDlg.h"

#include <algorithm>

#include "mms/preview/PreviewIds.h"
#include "platform/controls/commdlg.h"
#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/SkinnedControls.h"

namespace preview {

namespace {

constexpr LPCWSTR kSection = u"UI_MMS_PREVIEW_SECTION";
constexpr COLORREF kWhite = RGB(255, 255, 255);

CString C(const std::u16string& text) { return CString(text.c_str()); }

}  // namespace

// ----------------------------------------------------------- CUIPreviewDlg

BEGIN_MESSAGE_MAP(CUIPreviewDlg, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_MESSAGE(kMsgTellTooLarge, &CUIPreviewDlg::OnTellTooLarge)
ON_BN_CLICKED(kIdClose, &CUIPreviewDlg::OnCloseButton)
ON_BN_CLICKED(kIdPrevious, &CUIPreviewDlg::OnPrevious)
ON_BN_CLICKED(kIdNext, &CUIPreviewDlg::OnNext)
ON_BN_CLICKED(kIdSaveAttachments, &CUIPreviewDlg::OnViewAttachment)
END_MESSAGE_MAP()

CUIPreviewDlg::CUIPreviewDlg(CWnd* parent)
    : CDialog(kTemplatePreview, parent), m_model(velmar::ProgramFolder()), m_programFolder(velmar::ProgramFolder()) {
  RegisterPreviewTemplate();
  SetIniFileName(u"\\App.Config.ini");
}

CUIPreviewDlg::~CUIPreviewDlg() {
  if (m_hWnd) DestroyWindow();
}

void CUIPreviewDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  const struct {
    int id;
    CWnd& control;
  } controls[] = {
      {kIdPicture, m_stPicture},        {kIdText, m_edText},         {kIdMusicIcon, m_stMusicIcon},
      {kIdClose, m_btClose},            {kIdPrevious, m_btPrevious}, {kIdNext, m_btNext},
      {kIdSubjectCaption, m_stSubjectCaption}, {kIdSubject, m_stSubject}, {kIdIndicator, m_stIndicator},
      {kIdSaveAttachments, m_btSaveAttachments},
  };
  for (const auto& c : controls) DDX_Control(pDX, c.id, c.control);
}

// ---------------------------------------------------------------- loading

int CUIPreviewDlg::LoadPreviewFile(const CString& title, const CString& path) {
  const auto read = m_model.Load(title.GetString(), velmar::Utf16ToUtf8(path.GetString()));
  return read == DecodedMessage::Read::NotDecoded || read == DecodedMessage::Read::TooLarge ? 0 : 1;
}

void CUIPreviewDlg::OnViewAttachment() {
  const CString title = GetString(u"UI_MMS_ATTACHMENT_FOLDER");
  BROWSEINFOW info{};
  info.hwndOwner = m_hWnd;
  info.lpszTitle = title.GetString();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  // Cancel writes nothing.
  if (!chosen) return;
  char16_t folder[MAX_PATH] = {};
  const BOOL named = SHGetPathFromIDListW(chosen, folder);
  CoTaskMemFree(chosen);
  if (!named || !folder[0]) return;
  const SaveCount saved = m_model.SaveAttachments(velmar::Utf16ToUtf8(folder));
  CString told = GetString(saved.failed ? u"UI_MMS_ATTACHMENTS_PARTLY_SAVED" : u"UI_MMS_ATTACHMENTS_SAVED");
  told.Replace(u"%1", C(velmar::Utf8ToUtf16(std::to_string(saved.written))));
  told.Replace(u"%2", C(velmar::Utf8ToUtf16(std::to_string(saved.failed))));
  told.Replace(u"%3", CString(folder));
  m_pNotices->Notice(told, CString(), 1);
}

// ------------------------------------------------------------ the window

BOOL CUIPreviewDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return FALSE;
  m_stMusicIcon.Hold(&m_musicIcon);
  // The area keeps its size wherever a slide puts it. Setting it forgets
  // what an earlier preview kept: the part files have the same names.
  CRect area;
  m_stPicture.GetClientRect(&area);
  m_pictures.SetSizes({{area.Width(), area.Height()}});
  m_pictures.OnReady([this](const std::u16string& path, const pictureview::PictureLoader::Shown& shown) {
    PictureRead(path, shown);
  });
  m_skinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\Resource\\SKIN\\DEFAULT\\");
  ApplySkin();
  m_stSubjectCaption.SetTextColor(kWhite);
  SetLabel(m_stSubjectCaption, GetString(u"UI_MMS_SUBJECT_HINT"));
  m_btSaveAttachments.SetWindowText(GetString(u"UI_MMS_VIEW_ATTACHMENT"));
  CreatePlayer();
  if (m_playerReady) m_player.SetAutoStart(false);
  m_stSubject.SetTextColor(kWhite);
  SetLabel(m_stSubject, C(m_model.ShownTitle()));
  LayoutSlide(CString(), CString(), CString());
  ShowSlide(m_model.Start());
  m_btSaveAttachments.ShowWindow(m_model.AttachmentCount() > 0 ? SW_SHOW : SW_HIDE);
  // Said once the window is up: an empty show alone looked like a message
  // without slides.
  if (m_model.TooLarge()) PostMessage(kMsgTellTooLarge);
  return TRUE;
}

LRESULT CUIPreviewDlg::OnTellTooLarge(WPARAM, LPARAM) {
  if (!m_model.TooLarge()) return 0;
  CString told = GetString(u"UI_MMS_PREVIEW_TOO_LARGE");
  told.Replace(u"%s", C(velmar::Utf8ToUtf16(std::to_string(DecodedMessage::kMaxMessageBytes >> 20))));
  m_pNotices->Notice(told, CString(), 1);
  // Nothing of it can be shown.
  OnCloseButton();
  return 1;
}

void CUIPreviewDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_MMS_PREVIEW_IMAGE");
  const toolkit::SkinnedMember skinned[] = {
      {m_btClose, u"CButtonST", u"UI_MMS_PREVIEW_CLOSE"},
      {m_btPrevious, u"CButtonST", u"UI_MMS_PREVIEW_LEFT"},
      {m_btNext, u"CButtonST", u"UI_MMS_PREVIEW_RIGHT"},
      {m_stSubjectCaption, u"CColorStatic", u"UI_MMS_PREVIEW_SUBJECT"},
      {m_stSubject, u"CColorStatic", u"UI_MMS_PREVIEW_SUBJECT_CONTENT"},
      {m_stIndicator, u"CColorStatic", u"UI_MMS_PREVIEW_FRAMECAL"},
      {m_btSaveAttachments, u"CButtonST", u"UI_MMS_PREVIEW_VIEW_ATTACHMENT"},
  };
  toolkit::ApplyControlSkins(*this, kSection, skinned);
}

void CUIPreviewDlg::CreatePlayer() {
  m_playerReady = m_player.Create(u"", WS_POPUP | WS_CHILD, CRect(0, 0, 1, 1), this, kIdPlayer) != FALSE;
  if (!m_playerReady) {
    // The preview goes on without sound.
    m_pNotices->Message(GetString(u"UI_PREVIEW_FAIL_CREATE_MEDIAPLAYER"), CString(), MB_OK);
  }
}

void CUIPreviewDlg::SetLabel(CColorStatic& label, const CString& text) {
  label.SetText(text);
  label.SetWindowText(text);
}

// ---------------------------------------------------------------- slides

void CUIPreviewDlg::ShowSlide(std::optional<int> index) {
  SetLabel(m_stIndicator, C(m_model.Indicator()));
  const CMMSResContent* shown = index ? m_model.Slide(*index) : nullptr;
  if (!shown) return;
  const CMMSResContent& slide = *shown;
  // The slide before is over; this one's time starts when its picture shows.
  KillTimer(kTimerSlideShow);
  m_edText.SetWindowText(C(slide.text));
  const CString picture = C(slide.picture);
  const bool waited = ShowPicture(picture);
  PlayAudio(C(slide.music));
  ShowMusicIcon(C(slide.music));
  // A picture is laid out while it is read (a refused one is laid out
  // again as none once that is known).
  LayoutSlide(waited ? picture : CString(), C(slide.text), C(slide.music));
  if (waited) {
    // Asked last: a picture kept from before comes at once, into the
    // layout made for it.
    m_waitedPicture = slide.picture;
    m_pictures.Load(slide.picture);
    return;
  }
  StartSlideTime();
}

bool CUIPreviewDlg::ShowPicture(const CString& path) {
  m_stPicture.Show(nullptr);
  m_waitedPicture.clear();
  m_pictures.Load({});
  Invalidate();
  return !path.IsEmpty();
}

void CUIPreviewDlg::PictureRead(const std::u16string& path, const pictureview::PictureLoader::Shown& shown) {
  if (path.empty() || path != m_waitedPicture) return;
  m_waitedPicture.clear();
  const std::shared_ptr<const pictureview::ShownPicture> picture = shown.empty() ? nullptr : shown[0];
  m_stPicture.Show(picture);
  if (!picture) {
    // Refused (past the bounds) or unreadable: laid out again as a slide
    // without a picture.
    if (const CMMSResContent* slide = m_model.Slide(m_model.Current()))
      LayoutSlide(CString(), C(slide->text), C(slide->music));
  }
  StartSlideTime();
}

void CUIPreviewDlg::StartSlideTime() {
  if (m_model.Timed()) SetTimer(kTimerSlideShow, m_model.DurationMs(m_model.Current()), nullptr);
}

void CUIPreviewDlg::PlayAudio(const CString& path) {
  if (!m_playerReady) return;
  if (!path.IsEmpty()) m_player.Open(path);
  m_player.SetFileName(path);
  m_player.SetAutoStart(true);
}

void CUIPreviewDlg::ShowMusicIcon(const CString& path) {
  if (!path.IsEmpty()) {
    // The suite's music sign lies in the skin folder.
    const std::string folder = velmar::NormalizePath(m_programFolder + velmar::Utf16ToUtf8(m_skinFolder.GetString()));
    m_musicIcon.OpenImageFromFile((folder + "/music.png").c_str());
  }
  if (!m_musicIcon.IsEmptyOrNot()) Invalidate();
  m_stMusicIcon.PictureChanged();
}

void CUIPreviewDlg::LayoutSlide(const CString& picture, const CString& text, const CString& music) {
  const SlideLayout layout = LayoutFor(!picture.IsEmpty(), !text.IsEmpty(), !music.IsEmpty());
  auto place = [](CWnd& area, const AreaPlace& at, bool shown) {
    if (!shown) {
      area.ShowWindow(SW_HIDE);
      return;
    }
    area.SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    area.ShowWindow(SW_SHOW);
  };
  // A GIF too lies within the picture area, shrunk as a still picture is:
  // at its own size, one of a camera's covered the whole dialog.
  place(m_stPicture, layout.picture, layout.picture.shown);
  if (layout.text.shown) {
    m_edText.MoveWindow(layout.text.x, layout.text.y, layout.text.width, layout.text.height, TRUE);
    m_edText.ShowWindow(SW_SHOW);
  } else {
    m_edText.ShowWindow(SW_HIDE);
  }
  place(m_stMusicIcon, layout.music, layout.music.shown);
}

void CUIPreviewDlg::ClearSlides() {
  m_model.Clear();
  // A picture still being read is let go: its decode ends on the job, and
  // nothing of it is shown.
  m_waitedPicture.clear();
  m_pictures.Load({});
  m_stPicture.Show(nullptr);
  m_musicIcon.ReleaseImage();
}

void CUIPreviewDlg::OnTimer(UINT_PTR id) {
  if (id != kTimerSlideShow) {
    CDialog::OnTimer(id);
    return;
  }
  // Timer 1 keeps running after the last slide; its later ticks do nothing.
  if (const std::optional<int> next = m_model.Tick()) ShowSlide(next);
}

void CUIPreviewDlg::OnPrevious() {
  const std::optional<int> shown = m_model.Previous();
  if (!shown) return;
  ShowSlide(shown);
  KillTimer(kTimerSlideShow);
}

void CUIPreviewDlg::OnNext() {
  const std::optional<int> shown = m_model.Next();
  if (!shown) return;
  ShowSlide(shown);
  KillTimer(kTimerSlideShow);
}

// ------------------------------------------------------ the ways it ends

void CUIPreviewDlg::OnCloseButton() {
  ClearSlides();
  EndDialog(IDCANCEL);
}

void CUIPreviewDlg::OnClose() {
  ClearSlides();
  CDialog::OnClose();
}

void CUIPreviewDlg::OnOK() {
  ClearSlides();
  CDialog::OnOK();
}

void CUIPreviewDlg::OnCancel() {
  ClearSlides();
  CDialog::OnCancel();
}

// -------------------------------------------------------------- painting

BOOL CUIPreviewDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CUIPreviewDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

}  // namespace preview
