// Opening a stored message: its file decoded by the codec, each page made a
// slide whose picture, text and sound are written into the work folders,
// the attachments written into the Attach folder and listed, and the
// durations and totals taken from the pages.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "mms/codec/MmsCodec.h"
#include "mms/codec/MmsContentTypes.h"
#include "mms/codec/MmsPageModel.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/MMSDlg.h"
#include "mms/composer/MediaFiles.h"
#include "mms/pictureview/PictureLoader.h"
#include "mms/slides/PictureKind.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

using namespace composer;

namespace {

constexpr BYTE kContentTypeField = 0x84;
// The largest file that is not over 300 KB as the size shows it (whole KB).
constexpr uint64_t kMaxMessageFileBytes = (kMaxSizeKB + 1) * 1024ull - 1;

std::u16string Wide(const std::string& utf8) { return velmar::Utf8ToUtf16(utf8); }

// Whole or not at all; a link in its place is replaced, never written through.
bool WriteWhole(const std::string& path, const BYTE* data, size_t size) {
  return velmar::ReplaceFileContents(path, std::string(reinterpret_cast<const char*>(data), size), 0600);
}

}  // namespace

void CMMSDlg::LoadFromFile(const std::u16string& path) {
  // The user is told which message did not open: an empty composer alone
  // would look like the message had been lost.
  const auto unreadable = [&] { Tell(u"UI_MMS_MESSAGE_UNREADABLE", CString(path.c_str())); };
  // Kind and size before a byte is read: a message over the limit is
  // refused as its size alone says, however large the file.
  const velmar::BoundedRead read = velmar::ReadRegularFile(velmar::Utf16ToUtf8(path), kMaxMessageFileBytes);
  if (read.status == velmar::BoundedRead::kTooLarge) {
    RefuseOverLimit();
    return;
  }
  if (read.status != velmar::BoundedRead::kRead) return unreadable();
  const std::string& bytes = read.bytes;
  if (bytes.empty()) {
    m_edSubject.SetWindowText(u"Untitled");
    // Nothing stored that an edit could lose.
    m_openedUnloaded = false;
    return;
  }
  if (LoadMmsFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())) m_openedUnloaded = false;
  // Over the limit the limit box has said so; otherwise it is no message.
  else if (SizeKB(bytes.size()) <= kMaxSizeKB) unreadable();
}

bool CMMSDlg::LoadMmsFile(const BYTE* data, size_t count) {
  m_message.SetSizeKB(SizeKB(count));
  WriteValues();
  if (m_message.OverLimit()) {
    RefuseOverLimit();
    return false;
  }
  // A composed file is the multipart body alone; a message from the phone
  // carries its header fields before it, or (one the suite stored there)
  // comes as its body without its Content-Type, which the codec puts back.
  std::vector<BYTE> body(data, data + count);
  if (data[0] != kContentTypeField) {
    MmsPduRecordPtr record = DecodeMmsPdu(static_cast<int>(count), data);
    if (!record || record->body.empty()) return false;
    body = record->body;
  }
  MmsCodec codec;
  // Bytes whose parts do not read are no message: loaded as an empty one,
  // its Save would replace the stored message.
  if (!codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size()))) return false;
  const tSMIL_ViewStruct& view = codec.View();

  // The empty first slide of the start-up goes.
  if (m_tabs.GetItemCount() > 0 && m_model.Count() > 0) {
    m_model.Remove(0);
    m_tabs.DeleteItem(0);
    m_tabs.m_nPageCount = m_tabs.GetItemCount();
  }

  MmsAttachmentInfo attachment;
  std::set<std::string> taken;
  // A message carries at most 40 attachments: the first 40 of a longer one
  // are kept (each written and listed), the others left out, and said, so
  // its Save and Send work and nobody thinks the rest go with it.
  int attachments = 0;
  for (int i = 0; codec.fnPAR_GetAttachment(i, &attachment); ++i) {
    ++attachments;
    if (m_message.AttachmentsFull()) continue;
    // The name comes from the message: it never chooses the folder, and two
    // attachments of one name keep a file each (the second written over the
    // first was lost, and went twice into the message). The list shows the
    // message's own name.
    const std::string name = ConfinedPartName(attachment.name, i, attachment.contentType);
    const std::string file = m_folders.attach + "/" + DistinctPartName(attachment.name, i, attachment.contentType, taken);
    if (!WriteWhole(file, attachment.data, static_cast<size_t>(std::max(attachment.size, 0)))) continue;
    AddLoadedAttachment(Wide(file), Wide(name));
  }

  int made = 0;
  std::vector<int32_t> pageTimes;
  for (const SmilSlide& page : view.slides) {
    if (made == kMaxSlides) break;
    const int k = made;
    if (AddSlide() != 0) break;
    ++made;
    const std::string number = std::to_string(k);
    // Items are kept newest first: in document order a later one replaces
    // an earlier one of its kind. An item whose file cannot be written is
    // left out, so no slide names a missing file.
    for (auto it = page.images.rbegin(); it != page.images.rend(); ++it) {
      // A picture of no kind known gets no picture's extension (it was
      // written as "img_0.Invalid"); the message still names it at Send.
      const size_t size = static_cast<size_t>(std::max(it->size, 0));
      const mmsslides::PictureKind kind = mmsslides::DetectPicture(it->data, size);
      const std::string file = m_folders.image + "/img_" + number +
                               (kind == mmsslides::PictureKind::kNone ? "" : "." + mmsslides::PictureTypeName(kind));
      if (WriteWhole(file, it->data, size)) m_model.SetMedia(k, MEDIA_IMAGE, Wide(file));
    }
    for (auto it = page.texts.rbegin(); it != page.texts.rend(); ++it) {
      const std::string file = m_folders.text + "/txt_" + number + ".txt";
      if (WriteWhole(file, reinterpret_cast<const BYTE*>(it->text.data()), it->text.size() * sizeof(char16_t)))
        m_model.SetMedia(k, MEDIA_TEXT, Wide(file));
    }
    for (auto it = page.audios.rbegin(); it != page.audios.rend(); ++it) {
      const std::string file = m_folders.audio + "/Audio_" + number + "." + DetectAudioType(it->contentType);
      if (WriteWhole(file, it->data, static_cast<size_t>(std::max(it->size, 0))))
        m_model.SetMedia(k, MEDIA_AUDIO, Wide(file));
    }
    pageTimes.push_back(page.duration);
  }
  const CString leftOff = LeaveOffUnreadablePictures(made);
  // Each slide's record from its items, and the page's time to the
  // millisecond, so a message saved again keeps it.
  int64_t totalMs = 0;
  for (int i = 0; i < made; ++i) {
    m_model.ReadShownText(i);
    m_model.SetLoadedTime(i, pageTimes[static_cast<size_t>(i)]);
    totalMs += pageTimes[static_cast<size_t>(i)];
  }
  if (made == 0) {
    AddSlide();
    totalMs = kNewSlideMs;
  }
  // What is left of the message is what its Save and Send write.
  if (!leftOff.IsEmpty())
    if (const std::optional<size_t> bytes = m_message.MeasureMessage()) m_message.SetSizeKB(SizeKB(*bytes));
  m_message.SetTotalSeconds(static_cast<int>(totalMs / 1000));
  m_slideSeconds = m_model.Seconds(0);
  m_tabs.SetCurSel(0);
  m_current = 0;
  WriteValues();
  ShowSlide(0);
  m_preview->ShowWindow(SW_SHOW);
  const CMMSResContent first = m_model.Record(0).value_or(CMMSResContent());
  m_preview->SetPicture(CString(first.picture.c_str()));
  m_preview->SetText(CString(first.text.c_str()));
  m_preview->SetMusic(CString(first.music.c_str()), m_skinImageFolder);
  if (!leftOff.IsEmpty()) Tell(u"UI_MMS_MEDIA_UNREADABLE", leftOff);
  if (attachments > kMmsMaxAttachments) Tell(u"UI_MMS_ATTACHMENTS_LEFT_OUT", CString(Wide(std::to_string(attachments)).c_str()));
  return true;
}

CString CMMSDlg::LeaveOffUnreadablePictures(int slides) {
  // As the picture editor asks it: a GIF of codes no decoder takes, or
  // without colours, a JPEG cut short, went on its slide, which showed
  // nothing, and with the message at Save and Send. A picture of no kind
  // known shows nothing either (neither the slide nor the preview draws it)
  // and no Save takes it: it went on its slide without a word, and the Save
  // was refused naming it.
  struct Picture {
    int slide;
    std::u16string path;
  };
  std::vector<Picture> pictures;
  auto nothing = std::make_shared<std::vector<Picture>>();
  for (int k = 0; k < slides; ++k) {
    std::u16string path = m_model.MediaName(k, MEDIA_IMAGE);
    if (path.empty()) continue;
    const bool known = mmsslides::DetectPictureFile(velmar::Utf16ToUtf8(path)) != mmsslides::PictureKind::kNone;
    (known ? pictures : *nothing).push_back({k, std::move(path)});
  }
  if (!pictures.empty()) {
    // Read off the window's thread (a picture at the bounds takes a while),
    // the message whole before the window shows it, so nothing it shows or
    // saves ever holds a picture that is taken off after.
    toolkit::Job reading;
    reading.Start([pictures, nothing](toolkit::JobContext& job) {
      for (const Picture& p : pictures) {
        if (job.Stopping()) break;
        if (!pictureview::PictureLoader::ShowsSomething(p.path, &job.StopFlag())) nothing->push_back(p);
      }
      return MEC_ERROR_SUCCESS;
    });
    reading.Await();
  }
  // Named in the order of their slides.
  std::stable_sort(nothing->begin(), nothing->end(), [](const Picture& a, const Picture& b) { return a.slide < b.slide; });
  CString names;
  for (const Picture& p : *nothing) {
    m_model.ClearMedia(p.slide, MEDIA_IMAGE);
    std::error_code ec;
    std::filesystem::remove(velmar::Utf16ToUtf8(p.path), ec);
    if (!names.IsEmpty()) names += u", ";
    names += CString(FileNameOf(p.path).c_str());
  }
  return names;
}

void CMMSDlg::RefuseOverLimit() {
  m_message.SetSizeKB(1);
  WriteValues();
  CMMSMsgBox box(this);
  box.DoModal();
}
