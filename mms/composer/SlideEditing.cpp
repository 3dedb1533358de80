// Editing a slide's picture, text and sound in the three editors, removing
// them, and the reaction when an edit takes the message over its limit.
// The editors are modal; what they leave is copied into the work folders,
// from which the message's parts are read when it is written.
#include <filesystem>
#include <system_error>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/MMSDlg.h"
#include "mms/composer/MediaFiles.h"
#include "mms/composer/MusicPage.h"
#include "mms/composer/TextPage.h"
#include "mms/slides/PictureKind.h"
#include "platform/core/filewrite.h"
#include "platform/core/utf.h"
#include "platform/gdi/pictureheader.h"

using namespace composer;

namespace {

CString C(const std::u16string& text) { return CString(text.c_str()); }
std::u16string Wide(const std::string& utf8) { return velmar::Utf8ToUtf16(utf8); }

bool FileExists(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(velmar::Utf16ToUtf8(path), ec);
}

bool CopyBytes(const std::u16string& from, const std::u16string& to) {
  const std::optional<std::string> bytes = ReadFileBytes(from);
  return bytes && velmar::ReplaceFileContents(velmar::Utf16ToUtf8(to), *bytes);
}

}  // namespace

// The selected tab is the slide every edit acts on.
bool CMMSDlg::SelectCurrentSlide() {
  m_current = m_tabs.GetCurSel();
  return m_model.Slide(m_current) != nullptr;
}

int CMMSDlg::IsMediaUsed(const std::u16string& path) const { return m_model.IsMediaUsed(path) ? 1 : 0; }

std::u16string CMMSDlg::NextWorkFile(const std::string& folder, int& counter, const std::u16string& extension) const {
  // A name a slide holds (a stored message's part, say) is never written over.
  std::u16string name;
  do {
    ++counter;
    name = Wide(folder + "/temp" + std::to_string(counter)) + (extension.empty() ? u"" : u"." + extension);
  } while (IsMediaUsed(name));
  return name;
}

// ------------------------------------------------------------------ picture

int CMMSDlg::RemoveSlidePicture(int index) {
  if (!m_model.Slide(index)) return kSlideOutOfRange;
  m_model.ClearMedia(index, MEDIA_IMAGE);
  return 1;
}

int CMMSDlg::SetSlidePicture(const std::u16string& path, std::u16string* copied) {
  if (!m_model.Slide(m_current)) return 0;
  if (!FileExists(path)) return -25;
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes || bytes->empty()) return -1;
  // Refused here, by name, rather than at Send: a message carries BMP, GIF,
  // JPEG and PNG pictures, told by their bytes.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  const mmsslides::PictureKind kind = mmsslides::DetectPicture(data, bytes->size());
  if (kind == mmsslides::PictureKind::kNone) return kNotAPicture;
  // Sides no phone's message needs: never decoded, here or on the phone.
  const velmar::gdi::PictureHeader header = velmar::gdi::ReadPictureHeader(data, bytes->size());
  if (!velmar::gdi::WithinPictureBounds(header)) return kPictureTooLarge;
  // A GIF without a whole frame shows nothing, here or on the phone: it is
  // refused as a picture that cannot be read (it went on the slide, which
  // showed nothing and counted its bytes).
  if (kind == mmsslides::PictureKind::kGif && header.wholeFrames == 0) return -1;
  const std::u16string copy = CopyIntoFolder(path, m_folders.image);
  if (copy.empty()) return -1;
  m_model.SetMedia(m_current, MEDIA_IMAGE, copy);
  if (copied) *copied = copy;
  return 0;
}

std::u16string CMMSDlg::KeepPicture(const std::u16string& path) {
  const std::u16string extension = path.find(u'.') == std::u16string::npos ? u"" : GetFileExtension(path);
  const std::u16string name = NextWorkFile(m_folders.image, m_pictureCounter, extension);
  // The bytes as the editor left them, whatever the kind: written again
  // from the picture shown, a JPEG would lose quality at every edit, even a
  // cancelled one, and a PNG would stop being one.
  return CopyBytes(path, name) ? name : std::u16string();
}

void CMMSDlg::EditPicture() {
  m_lastEditor = 0;
  if (!SelectCurrentSlide()) return;
  std::u16string picture = m_model.MediaName(m_current, MEDIA_IMAGE);
  // A refusal names the file the user chose, never a work copy.
  std::u16string chosen = picture;
  RemoveSlidePicture(m_current);
  const EditedPicture edited = RunPictureEditor(picture);
  if (!edited.file.empty()) {
    picture = edited.file;
    chosen = edited.source.empty() ? picture : edited.source;
  }
  // The editor read the GIF to play it, off the window's thread: one that
  // shows nothing to its decoder is refused as a picture that cannot be
  // read (by the blocks alone, a frame without colours, or codes a decoder
  // refuses, still went on the slide).
  if (edited.showsNothing) picture.clear();
  ShowSlidePicture(picture);
  std::u16string name;
  if (!picture.empty()) {
    name = KeepPicture(picture);
    // No new file: the picture the slide had goes back on it.
    if (name.empty()) name = picture;
  }
  std::u16string copy;
  if (const int set = edited.showsNothing ? -1 : SetSlidePicture(name, &copy);
      set == -1 || set == kNotAPicture || set == kPictureTooLarge) {
    // The slide holds no picture now: neither does its display.
    ShowSlidePicture({});
    m_preview->SetPicture(CString());
    Tell(set == kNotAPicture       ? u"UI_MMS_PICTURE_NOT_SENDABLE"
         : set == kPictureTooLarge ? u"UI_MMS_PICTURE_TOO_LARGE"
                                   : u"UI_MMS_MEDIA_UNREADABLE",
         C(FileNameOf(chosen)));
    RefreshTotals();
    return;
  }
  if (!copy.empty()) name = copy;
  ShowSlidePicture(name);
  m_preview->SetPicture(C(name));
  RefreshTotals();
}

// --------------------------------------------------------------------- text

void CMMSDlg::OnEditText() {
  m_lastEditor = 1;
  EditText();
  RefreshTotals();
}

void CMMSDlg::EditText() {
  UpdateData(TRUE);
  ++m_textCounter;
  if (!SelectCurrentSlide()) return;
  std::u16string target = m_model.MediaName(m_current, MEDIA_TEXT);
  if (target.empty()) {
    --m_textCounter;
    target = NextWorkFile(m_folders.text, m_textCounter, u"txt");
  }
  CMMSWORDDlg page(this);
  page.SetProgramFolder(m_folders.root);
  page.SetInitialText(C(m_model.Record(m_current)->text));
  page.SetSaveNumber(m_textPageNumber);
  page.DoModal();
  m_textPageNumber = page.NextSaveNumber();
  if (page.Saved()) {
    const std::u16string text = page.GetText().GetString();
    if (!CopyBytes(page.SavedFile().GetString(), target)) {
      // The slide keeps the text it had.
      Tell(u"UI_MMS_MEDIA_UNREADABLE", C(FileNameOf(target)));
    } else {
      m_model.SetShownText(m_current, text);
      m_model.SetMedia(m_current, MEDIA_TEXT, target);
      ShowSlideLabel(text);
      if (text.empty()) m_model.ClearMedia(m_current, MEDIA_TEXT);
    }
  }
  // The text the slide holds: a page closed by its close box keeps what was
  // typed, which was not saved.
  m_preview->SetText(C(m_model.Record(m_current)->text));
  WriteValues();
}

// -------------------------------------------------------------------- sound

void CMMSDlg::OnEditMusic() {
  m_lastEditor = 2;
  // A sound that cannot be read left the slide too, so the totals change
  // either way.
  EditMusic();
  RefreshTotals();
}

int CMMSDlg::EditMusic() {
  if (!SelectCurrentSlide()) return 0;
  const std::u16string music = m_model.MediaName(m_current, MEDIA_AUDIO);
  m_model.ClearMedia(m_current, MEDIA_AUDIO);
  CMediaPlayerDlg page(this);
  page.SetMusicPath(C(music));
  page.SetSoundFolder(C(Wide(m_folders.audio)));
  page.SetSkinFolder(m_skinImageFolder);
  page.DoModal();
  std::u16string chosen = music;
  if (page.Saved()) {
    chosen = page.GetMusicPath().GetString();
  }
  if (chosen.empty()) {
    ShowMusicIcon({});
    m_preview->SetMusic(CString(), CString());
    return 0;
  }
  ShowMusicIcon(chosen);
  const std::optional<std::string> bytes = ReadFileBytes(chosen);
  const std::u16string copy = bytes && !bytes->empty() ? CopyIntoFolder(chosen, m_folders.audio) : std::u16string();
  if (copy.empty()) {
    // The slide has no sound now: its signs say so.
    ShowMusicIcon({});
    m_preview->SetMusic(CString(), CString());
    Tell(u"UI_MMS_MEDIA_UNREADABLE", C(FileNameOf(chosen)));
    return -1;
  }
  m_model.SetMedia(m_current, MEDIA_AUDIO, copy);
  m_preview->SetMusic(C(copy), m_skinImageFolder);
  return 0;
}

// ----------------------------------------------------------------- removing

void CMMSDlg::TakeOut(int type) {
  switch (type) {
    case MEDIA_IMAGE:
      ShowSlidePicture({});
      RemoveSlidePicture(m_current);
      m_preview->SetPicture(CString());
      break;
    case MEDIA_TEXT:
      ShowSlideLabel({});
      m_model.SetShownText(m_current, {});
      m_model.ClearMedia(m_current, MEDIA_TEXT);
      m_preview->SetText(CString());
      break;
    default:
      ShowMusicIcon({});
      m_model.ClearMedia(m_current, MEDIA_AUDIO);
      m_preview->SetMusic(CString(), CString());
      break;
  }
}

void CMMSDlg::OnRemovePicture() {
  if (!SelectCurrentSlide()) return;
  TakeOut(MEDIA_IMAGE);
  RefreshTotals();
}

void CMMSDlg::OnRemoveText() {
  if (!SelectCurrentSlide()) return;
  TakeOut(MEDIA_TEXT);
  RefreshTotals();
}

void CMMSDlg::OnRemoveMusic() {
  if (!SelectCurrentSlide()) return;
  TakeOut(MEDIA_AUDIO);
  RefreshTotals();
}

void CMMSDlg::RemovePicture() {
  if (!SelectCurrentSlide()) return;
  TakeOut(MEDIA_IMAGE);
  ShowSlide(m_current);
  RefreshTotals();
}

void CMMSDlg::RemoveText() {
  if (!SelectCurrentSlide()) return;
  TakeOut(MEDIA_TEXT);
  ShowSlide(m_current);
  RefreshTotals();
}

void CMMSDlg::RemoveMusic() {
  if (!SelectCurrentSlide()) return;
  TakeOut(MEDIA_AUDIO);
  ShowSlide(m_current);
  RefreshTotals();
}

LRESULT CMMSDlg::OnEditPictureRequest(WPARAM, LPARAM) {
  EditPicture();
  return 0;
}

LRESULT CMMSDlg::OnEditTextRequest(WPARAM, LPARAM) {
  OnEditText();
  return 0;
}

LRESULT CMMSDlg::OnEditMusicRequest(WPARAM, LPARAM) {
  OnEditMusic();
  return 0;
}

// ------------------------------------------------------- the size limit

void CMMSDlg::ReactToSizeLimit() {
  // A loop, not a recursion: reopening an editor as often as the user likes
  // never deepens the stack. The editors' own RefreshTotals only measure.
  m_inSizeReaction = true;
  while (m_message.OverLimit()) {
    CMMSMsgBox box(this);
    if (box.DoModal() == -1) break;
    if (box.ChoseAgain()) {
      if (m_lastEditor == 1) OnEditText();
      else if (m_lastEditor == 2) OnEditMusic();
      else EditPicture();
      continue;
    }
    const int before = m_message.SizeKB();
    if (m_lastEditor == 1) RemoveText();
    else if (m_lastEditor == 2) RemoveMusic();
    else RemovePicture();
    // Nothing more of the last edit to take out: asking again changes nothing.
    if (m_message.SizeKB() >= before) break;
  }
  m_inSizeReaction = false;
}
