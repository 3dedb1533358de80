/*
 * Lets the user choose a sound, hear it and keep or drop it. OnInitDialog builds the controls and
 * fetches the player's objects; a sound, whether given at the start or picked in OnAddFile, is
 * then queued in the player by QueueFile and listed under the tree's root by AddTrackToTree.
 * OnPlay, OnPause and OnStop drive the player through m_controls and set the buttons and the
 * status line to match. The objects can be null when the player does not answer, so they are
 * checked before use. How the dialog ends decides m_saved and whether m_currentPath survives.
 */
#include "mms/composer/MusicPage.h"

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerTemplates.h"
#include "mms/composer/MediaFiles.h"
#include "mms/composer/SlideModel.h"
#include "platform/controls/commdlg.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "ui/toolkit/Captionless.h"

using namespace composer;
using velmar::media::DispatchRef;
using velmar::media::DispatchValue;

namespace {

constexpr LPCWSTR kSection = u"UI_MMS_MUSIC_EDIT_SECTION";

// The tree's pictures in the order of their images: the icons 157, 156, 159
// and 158. The root shows image 0, a track image 3.
constexpr struct {
  UINT icon;
  const char* file;
} kTreeIcons[] = {{157, "/Mms/TreeMusic.png"}, {156, "/Mms/TreeFolder.png"}, {159, "/Mms/TreeOpen.png"},
                  {158, "/Mms/TreeTrack.png"}};
constexpr int kRootImage = 0;
constexpr int kTrackImage = 3;

// Goes by the extension alone, in any case of letters: "A.MP3" is a sound, and the file is not
// opened. OnPlay and AddTrackToTree share this test, so what is not listed is not played either.
bool IsSoundExtension(const CString& path) {
  const std::u16string extension = GetFileExtension(path.GetString());
  for (const char16_t* known : {u"mp3", u"wav", u"mid"})
    if (velmar::WCompareNoCase(extension, known) == 0) return true;
  return false;
}

// Null when the value holds something other than an object, so callers need only one null check.
DispatchRef ObjectOf(const DispatchValue& value) {
  const DispatchRef* ref = std::get_if<DispatchRef>(&value);
  return ref ? *ref : nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(COcx1, CWnd)

BOOL COcx1::Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(velmar::media::kMediaPlayerObjectsClassId, windowName, style, rect, parent, id);
}


BEGIN_MESSAGE_MAP(CMediaPlayerDlg, CDialog)
ON_BN_CLICKED(kIdMusicAdd, &CMediaPlayerDlg::OnAddFile)
ON_BN_CLICKED(kIdMusicPlay, &CMediaPlayerDlg::OnPlay)
ON_BN_CLICKED(kIdMusicPause, &CMediaPlayerDlg::OnPause)
ON_BN_CLICKED(kIdMusicStop, &CMediaPlayerDlg::OnStop)
ON_BN_CLICKED(kIdMusicSave, &CMediaPlayerDlg::OnSave)
ON_BN_CLICKED(kIdMusicClose, &CMediaPlayerDlg::OnClose)
ON_NOTIFY(NM_CLICK, kIdMusicTree, &CMediaPlayerDlg::OnTreeClick)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMediaPlayerDlg::CMediaPlayerDlg(CWnd* parent) : CDialog(kTemplateMusicPage, parent) {
  RegisterComposerTemplates();
}

CMediaPlayerDlg::~CMediaPlayerDlg() {
  // The window and DrawIcon only borrow the icon; the dialog owns it until here.
  if (m_icon) DestroyIcon(m_icon);
}

BOOL CMediaPlayerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const struct {
    CButtonST& button;
    int id;
    LPCWSTR skin, text;
  } buttons[] = {
      {m_btAdd, kIdMusicAdd, u"UI_MMS_MUSIC_EDIT_OPENMUSIC", u"UI_PUBLIC_OPEN"},
      {m_btPlay, kIdMusicPlay, u"UI_MMS_MUSIC_EDIT_PLAYMUSIC", u"UI_MMS_MUSIC_EDIT_PLAY_MUSIC"},
      {m_btPause, kIdMusicPause, u"UI_MMS_MUSIC_EDIT_PAUSEMUSIC", u"UI_MMS_MUSIC_EDIT_PAUSE_MUSIC"},
      {m_btStop, kIdMusicStop, u"UI_MMS_MUSIC_EDIT_STOPMUSIC", u"UI_MMS_MUSIC_EDIT_STOP_MUSIC"},
      {m_btSave, kIdMusicSave, u"UI_MMS_MUSIC_EDIT_SAVEMUSIC", u"UI_PUBLIC_SAVE"},
      {m_btClose, kIdMusicClose, u"UI_MMS_MUSIC_EDIT_CLOSE", nullptr},
  };
  // The members are tied to their windows before any skin or text is loaded, since SetWindowText
  // needs a window to write to.
  m_tree.SubclassDlgItem(kIdMusicTree, this);
  m_stStatus.SubclassDlgItem(kIdMusicStatus, this);
  for (const auto& b : buttons) b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
  LoadDialogImage(this, kSection, u"UI_MMS_MUSIC_EDIT_IMAGE");
  for (const auto& b : buttons) {
    LoadCtrlProperty(&b.button, u"CButtonST", kSection, b.skin);
    // The close button has no text key and shows its skin alone.
    if (b.text) b.button.SetWindowText(GetString(b.text));
  }
  LoadCtrlProperty(&m_stStatus, u"CColorStatic", kSection, u"UI_MMS_MUSIC_EDIT_MUSICINFOR");

  m_icon = LoadIconFromFile(velmar::Utf16ToUtf8(m_skinFolder.GetString()) + "/logo/Logo.png");
  if (m_icon) {
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
  }
  m_bPaused = false;

  m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 1);
  for (const auto& icon : kTreeIcons) {
    const std::string file = velmar::Utf16ToUtf8(m_skinFolder.GetString()) + icon.file;
    velmar::RegisterIconResource(icon.icon, file);
    CBitmap bitmap;
    if (HANDLE loaded = LoadImageW(nullptr, velmar::Utf8ToUtf16(file).c_str(), IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE)) {
      bitmap.Attach(loaded);
    } else {
      // A blank image keeps every later image at its index.
      bitmap.CreateBitmap(16, 16, 1, 32, nullptr);
    }
    // Images are numbered in the order they are added, so this loop must follow kTreeIcons for
    // kRootImage and kTrackImage to stay right.
    m_images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
  }
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  InsertRoot();

  // One pixel large and without WS_VISIBLE: the player is there to be heard, not seen.
  m_player.Create(u"", WS_CHILD, CRect(0, 0, 1, 1), this, kIdMusicPlayer);
  DispatchValue controls, playlist;
  // A call that fails leaves the member null, and the page still opens; the buttons then change
  // state without a sound.
  if (m_player.Invoke(4, DISPATCH_PROPERTYGET, {}, &controls) == S_OK) m_controls = ObjectOf(controls);
  if (m_player.Invoke(13, DISPATCH_PROPERTYGET, {}, &playlist) == S_OK) m_playlist = ObjectOf(playlist);

  // The slide's present sound is queued and listed as it is, with no copy made; only a file picked
  // in OnAddFile goes through CopyIntoFolder.
  if (!m_initialPath.IsEmpty()) {
    m_currentPath = m_initialPath;
    m_fileName = CString(FileNameOf(m_initialPath.GetString()).c_str());
    QueueFile(m_initialPath);
    AddTrackToTree(m_initialPath);
  }
  // Play stays enabled even without a sound, since OnPlay tests the path itself.
  m_btPause.ShowWindow(SW_HIDE);
  m_btPause.EnableWindow(FALSE);
  m_btStop.EnableWindow(FALSE);
  return TRUE;
}

void CMediaPlayerDlg::InsertRoot() {
  m_root = m_tree.InsertItem(GetString(u"UI_MMS_MUSIC_TREE_MUSIC"), kRootImage, kRootImage);
  m_tree.Expand(m_root, TVE_EXPAND);
}

void CMediaPlayerDlg::QueueFile(const CString& path) {
  if (m_playlist) m_playlist->Invoke(205, DISPATCH_METHOD, {}, nullptr);
  DispatchValue media;
  // Dropped before the call, so that a failure cannot put the previous sound back into the
  // playlist.
  m_media = nullptr;
  if (m_player.Invoke(42, DISPATCH_METHOD, {std::u16string(path.GetString())}, &media) == S_OK)
    m_media = ObjectOf(media);
  if (m_playlist && m_media) m_playlist->Invoke(207, DISPATCH_METHOD, {m_media}, nullptr);
}

void CMediaPlayerDlg::AddTrackToTree(const CString& path) {
  if (IsSoundExtension(path))
    m_tree.InsertItem(CString(FileNameOf(path.GetString()).c_str()), kTrackImage, kTrackImage, m_root);
  m_tree.Expand(m_root, TVE_EXPAND);
}

CString CMediaPlayerDlg::GetMusicPath() {
  // Asking is not without effect: with no path, Saved() answers false afterwards, even if the page
  // ended with Save.
  if (m_currentPath.IsEmpty()) m_saved = false;
  return m_currentPath;
}

void CMediaPlayerDlg::SetStatus(const CString& text) {
  // The text goes both to the control and to its window. OnPause builds its line from the
  // control's own m_strText, so a status written only to the window would be missed there.
  m_stStatus.SetText(text);
  m_stStatus.SetWindowText(text);
}

void CMediaPlayerDlg::Tell(LPCWSTR key, const CString& detail) {
  CString text = GetString(key);
  // The text behind the key marks the place of the detail with "%s"; without that mark the detail
  // is not shown.
  text.Replace(u"%s", detail);
  m_notices.Notice(text, CString(), 1);
}

void CMediaPlayerDlg::OnAddFile() {
  CFileDialog picker(TRUE, nullptr, nullptr, OFN_HIDEREADONLY,
                     u"Music(*.wav;*.mid;*.mp3)|*.wav;*.mid;*.mp3|WAV Files|*.wav|MID Files|*.mid|MP3 Files|*.mp3|",
                     this);
  const CString title = GetString(u"UI_OPEN_MUSIC_DIALOG_TITLE");
  picker.m_ofn.lpstrTitle = title.GetString();
  // Leaving the picker without a file changes nothing on the page.
  if (picker.DoModal() != IDOK) return;
  const CString chosen = picker.GetPathName();
  if (chosen.IsEmpty()) return;
  // The copy first: a file that cannot be copied is said, and the page keeps
  // what it had, so the slide never points at a missing file.
  const std::u16string copy =
      CopyIntoFolder(chosen.GetString(), velmar::Utf16ToUtf8(m_soundFolder.GetString()));
  if (copy.empty()) {
    Tell(u"UI_MMS_MUSIC_COPY_FAIL", CString(FileNameOf(chosen.GetString()).c_str()));
    return;
  }
  m_btPlay.EnableWindow(TRUE);
  m_btPause.EnableWindow(FALSE);
  m_btStop.EnableWindow(FALSE);
  QueueFile(chosen);
  m_copiedPath = CString(copy.c_str());
  // The copy's name, not the chosen one: with a different "a.mp3" already in the folder, the page
  // shows "a_1.mp3".
  m_fileName = CString(FileNameOf(copy).c_str());
  SetStatus(GetString(u"UI_MMS_MUSIC_ADD_MUSIC") + m_fileName);
  m_currentPath = m_copiedPath;
  // The tree holds one track at a time. Deleting the items makes their handles invalid, so
  // m_lastClicked is cleared and InsertRoot sets a new m_root before the track is added under it.
  m_tree.DeleteAllItems();
  m_lastClicked = nullptr;
  InsertRoot();
  AddTrackToTree(m_copiedPath);
}

void CMediaPlayerDlg::OnPlay() {
  // An empty path has no sound extension, so Play does nothing until there is a sound.
  if (!IsSoundExtension(m_currentPath)) return;
  // The playlist that QueueFile filled is made the player's current one before playing starts.
  if (m_playlist) m_player.Invoke(13, DISPATCH_PROPERTYPUT, {m_playlist});
  if (m_controls) m_controls->Invoke(51, DISPATCH_METHOD, {}, nullptr);
  m_btPause.EnableWindow(TRUE);
  m_btStop.EnableWindow(TRUE);
  SetStatus(GetString(u"UI_MMS_MUSIC_PLAYSTATE") + m_fileName);
}

void CMediaPlayerDlg::OnPause() {
  m_bPaused = true;
  if (m_controls) m_controls->Invoke(53, DISPATCH_METHOD, {}, nullptr);
  m_btPlay.EnableWindow(TRUE);
  m_btPause.EnableWindow(FALSE);
  // Added to the line OnPlay wrote, so the file's name stays in view; Stop stays enabled.
  SetStatus(m_stStatus.m_strText + GetString(u"UI_MMS_MUSIC_PAUSESTATE"));
}

void CMediaPlayerDlg::OnStop() {
  m_bPaused = false;
  if (m_controls) m_controls->Invoke(52, DISPATCH_METHOD, {}, nullptr);
  m_btPlay.EnableWindow(TRUE);
  m_btPause.EnableWindow(FALSE);
  m_btStop.EnableWindow(FALSE);
  m_btAdd.EnableWindow(TRUE);
  SetStatus(CString());
}

void CMediaPlayerDlg::OnSave() {
  m_tree.DeleteAllItems();
  // The handles died with the items. m_currentPath is left alone, as the caller reads it after the
  // dialog has ended.
  m_root = m_lastClicked = nullptr;
  m_saved = true;
  EndDialog(IDOK);
}

void CMediaPlayerDlg::OnClose() {
  m_saved = false;
  // Unlike OnCancel, this button also drops the path, so GetMusicPath answers an empty one.
  m_currentPath.Empty();
  EndDialog(IDCANCEL);
}

void CMediaPlayerDlg::OnCancel() {
  m_saved = false;
  EndDialog(IDCANCEL);
}

void CMediaPlayerDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  // The click notice is not used for the place, so the cursor is asked and turned into the tree's
  // own coordinates. A click beside the items gives a null handle.
  POINT at{};
  GetCursorPos(&at);
  m_tree.ScreenToClient(&at);
  m_lastClicked = m_tree.HitTest(at);
  if (result) *result = 0;
}

void CMediaPlayerDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Centres an icon of 32 by 32: in a client area 100 wide, it starts at (100 - 32 + 1) / 2 =
    // 34.
    if (m_icon) ::DrawIcon(dc.GetSafeHdc(), (client.Width() - 32 + 1) / 2, (client.Height() - 32 + 1) / 2, m_icon);
    return;
  }
  CDialog::OnPaint();
}

HCURSOR CMediaPlayerDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_icon); }

BOOL CMediaPlayerDlg::OnEraseBkgnd(CDC* dc) {
  // The default erase runs only when no background was drawn; after a drawn one it would paint
  // over it.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMediaPlayerDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// The references are released before the player's window is destroyed, so none outlives the
// control it came from.
void CMediaPlayerDlg::OnDestroy() {
  // The sound ends with the page; the objects go with it.
  m_media = m_playlist = m_controls = nullptr;
  if (m_player.m_hWnd) m_player.DestroyWindow();
  CDialog::OnDestroy();
}
