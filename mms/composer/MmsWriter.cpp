// The message through the codec: the slides and attachments copied into the
// codec's page model, the encoded message written whole, and the totals
// measured after every change.
#include <cstdio>

#include "mms/codec/MmsCodec.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MMSDlg.h"
#include "mms/slides/PictureKind.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

using namespace composer;

namespace {

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<BYTE>> ReadWhole(const std::u16string& path) {
  std::FILE* f = velmar::OpenRegularFileForRead(velmar::Utf16ToUtf8(path));
  if (!f) return std::nullopt;
  std::vector<BYTE> bytes;
  BYTE block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

WriteResult Failed(const std::u16string& file) { return {false, file}; }

MmsCarried Region(const char16_t* name, const TPresentation* p) {
  return {GetRegionLeft(name, p), GetRegionTop(name, p), GetRegionWidth(name, p), GetRegionHeight(name, p)};
}

}  // namespace

WriteResult CMMSDlg::BuildPageModel() {
  MmsCodecSession session;
  ResetPageModel();
  InitPageModel();
  const int count = m_model.Count();
  for (int i = 1; i < count; ++i) InsertPage();
  for (int i = 0; i < count; ++i) {
    if (i < kMmsMaxPages) {
      MmsPageModel& model = session->PageModel();
      model.currentPage = i;
      model.pages[static_cast<size_t>(i)].duration = m_model.Slide(i)->duration;
    }
    const WriteResult slide = AddSlideToPage(i);
    if (!slide.ok) return slide;
  }
  for (const auto& entry : m_attachments)
    if (!AddAttachmentToModel(entry->path)) return Failed(entry->path);
  return {};
}

WriteResult CMMSDlg::AddSlideToPage(int index) {
  const TSlide* slide = m_model.Slide(index);
  if (!slide) return Failed(u"");
  if (slide->text) {
    MmsTextItem text;
    text.text = ReadSlideText(slide).value_or(std::u16string());
    text.begin = slide->text->begin;
    text.end = slide->text->end;
    text.length = static_cast<int>(text.text.size());
    text.carried = Region(u"Text", &m_model.Presentation());
    if (AddPageText(&text) != kMmsOk) return Failed(slide->text->name);
  }
  if (slide->image) {
    const std::optional<std::vector<BYTE>> data = ReadWhole(slide->image->name);
    if (!data || data->empty()) return Failed(slide->image->name);
    // The kind from the bytes, whatever the name says; a file that is no
    // picture a message carries names itself, not the hand-off file.
    const std::string type = mmsslides::PictureContentType(mmsslides::DetectPicture(data->data(), data->size()));
    if (type.empty()) return Failed(slide->image->name);
    MmsMediaItem image;
    image.size = static_cast<int>(data->size());
    image.data = *data;
    image.contentType = type;
    image.begin = slide->image->begin;
    image.end = slide->image->end;
    image.carried = Region(u"Img", &m_model.Presentation());
    if (AddPageImage(&image) != kMmsOk) return Failed(slide->image->name);
  }
  if (slide->audio) {
    const std::optional<std::vector<BYTE>> data = ReadWhole(slide->audio->name);
    if (!data) return Failed(slide->audio->name);
    MmsMediaItem sound;
    sound.size = static_cast<int>(data->size());
    sound.data = *data;
    sound.contentType = AudioContentType(slide->audio->name);
    sound.begin = slide->audio->begin;
    sound.end = slide->audio->end;
    if (AddPageAudio(&sound) != kMmsOk) return Failed(slide->audio->name);
  }
  return {};
}

int CMMSDlg::AddAttachmentToModel(const std::u16string& path) {
  const std::optional<std::vector<BYTE>> data = ReadWhole(path);
  if (!data) return 0;
  MmsCodecSession session;
  MmsAttachmentItem item;
  item.name = AttachmentPartName(session->PageModel().attachmentCount, path);
  item.size = static_cast<int>(data->size());
  item.data = *data;
  item.contentType = AttachmentContentType(GetFileExtension(path));
  return AddAttachment(&item) == kMmsOk ? 1 : 0;
}

WriteResult CMMSDlg::WriteMmsFile(const std::u16string& path) {
  MmsCodecSession session;
  const WriteResult built = BuildPageModel();
  if (!built.ok) {
    ResetPageModel();
    return built;
  }
  std::vector<BYTE> body;
  if (MmsPartListPtr parts = BuildPartList()) body = EncodeMultipartBody(parts.get());
  ResetPageModel();
  // Whole or not at all: a reader never sees half a message.
  if (body.empty() || !velmar::ReplaceFileContents(velmar::Utf16ToUtf8(path),
                                                   std::string(reinterpret_cast<const char*>(body.data()), body.size())))
    return Failed(path);
  return {};
}

std::optional<size_t> CMMSDlg::MeasureMessage(WriteResult* failure) {
  MmsCodecSession session;
  WriteResult built = BuildPageModel();
  std::vector<BYTE> body;
  if (built.ok) {
    if (MmsPartListPtr parts = BuildPartList()) body = EncodeMultipartBody(parts.get());
    if (body.empty()) built = Failed(u"");
  }
  ResetPageModel();
  if (failure) *failure = built;
  if (!built.ok) return std::nullopt;
  return body.size();
}

void CMMSDlg::MeasureSize() {
  WriteResult failure;
  const std::optional<size_t> length = MeasureMessage(&failure);
  // A message that cannot be encoded has no size: never "1 KB", and the
  // limit's reaction does not run on it. Measuring stays silent (it runs
  // after every change); Send and Save name the file at fault.
  m_sizeKB = length ? SizeKB(*length) : kSizeUnknown;
  m_unmeasurable = length ? std::u16string() : failure.failedFile;
}

void CMMSDlg::RefreshTotalsUnchecked() {
  UpdateData(TRUE);
  MeasureSize();
  m_totalSeconds = TotalSeconds(m_model.TimesMs());
  // Written as the window's own values: the duration edit's change is no
  // typing, so a loaded page time (2.5 s) is not cut to whole seconds.
  WriteValues();
}

void CMMSDlg::RefreshTotals() {
  UpdateData(TRUE);
  MeasureSize();
  if (m_sizeKB <= kMaxSizeKB) {
    m_totalSeconds = TotalSeconds(m_model.TimesMs());
  }
  WriteValues();
  // Over the limit: reopen or undo the editor that made the message grow.
  if (m_sizeKB > kMaxSizeKB && !m_inSizeReaction) ReactToSizeLimit();
}
