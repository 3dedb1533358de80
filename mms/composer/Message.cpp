// The message through the codec: the slides and attachments copied into the
// codec's page model, the encoded message written whole, and the size and
// total measured after every change.
#include "mms/composer/Message.h"

#include <cstdio>

#include "mms/codec/MmsCodec.h"
#include "mms/slides/PictureKind.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace composer {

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

// ------------------------------------------------------------ attachments

bool Message::AttachmentsFull() const { return attachments_.size() >= static_cast<size_t>(kMmsMaxAttachments); }

std::u16string Message::Attach(const std::u16string& path) {
  const int id = nextAttachmentId_++;
  attachments_.push_back({id, path});
  return u"Attach" + velmar::Utf8ToUtf16(std::to_string(id)) + u"." + GetFileExtension(path);
}

Message::Attached Message::AttachChosen(const std::u16string& path) {
  attachments_.push_back({nextAttachmentId_, path});
  Measure(true);
  // A file that cannot be read is not kept: the message could not be sent
  // with it.
  const Attached answer = sizeKB_ == kSizeUnknown && unmeasurable_ == path ? Attached::kUnreadable
                          : OverLimit()                                    ? Attached::kOverLimit
                                                                           : Attached::kAdded;
  if (answer == Attached::kAdded) {
    ++nextAttachmentId_;
  } else {
    attachments_.pop_back();
    Measure(true);
  }
  return answer;
}

void Message::RemoveAttachment(size_t index) {
  if (index < attachments_.size()) attachments_.erase(attachments_.begin() + static_cast<std::ptrdiff_t>(index));
  if (attachments_.empty()) nextAttachmentId_ = 0;
}

// ------------------------------------------------------------ the codec

WriteResult Message::BuildPageModel() const {
  MmsCodecSession session;
  ResetPageModel();
  InitPageModel();
  const int count = slides_.Count();
  for (int i = 1; i < count; ++i) InsertPage();
  for (int i = 0; i < count; ++i) {
    if (i < kMmsMaxPages) {
      MmsPageModel& model = session->PageModel();
      model.currentPage = i;
      model.pages[static_cast<size_t>(i)].duration = slides_.Slide(i)->duration;
    }
    const WriteResult slide = AddSlideToPage(i);
    if (!slide.ok) return slide;
  }
  for (const AttachmentEntry& entry : attachments_)
    if (!AddAttachmentToModel(entry.path)) return Failed(entry.path);
  return {};
}

WriteResult Message::AddSlideToPage(int index) const {
  const TSlide* slide = slides_.Slide(index);
  if (!slide) return Failed(u"");
  if (slide->text) {
    MmsTextItem text;
    text.text = ReadSlideText(slide).value_or(std::u16string());
    text.begin = slide->text->begin;
    text.end = slide->text->end;
    text.length = static_cast<int>(text.text.size());
    text.carried = Region(u"Text", &slides_.Presentation());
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
    image.carried = Region(u"Img", &slides_.Presentation());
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

int Message::AddAttachmentToModel(const std::u16string& path) const {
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

WriteResult Message::WriteMmsFile(const std::u16string& path) const {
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

std::optional<size_t> Message::MeasureMessage(WriteResult* failure) const {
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

// ------------------------------------------------------ size and total

int Message::SlidesSeconds() const { return composer::TotalSeconds(slides_.TimesMs()); }

void Message::Measure(bool whatever) {
  WriteResult failure;
  const std::optional<size_t> length = MeasureMessage(&failure);
  // A message that cannot be encoded has no size: never "1 KB", and the
  // limit's reaction does not run on it. Measuring stays silent (it runs
  // after every change); Send and Save name the file at fault.
  sizeKB_ = length ? composer::SizeKB(*length) : kSizeUnknown;
  unmeasurable_ = length ? std::u16string() : failure.failedFile;
  if (whatever || !OverLimit()) totalSeconds_ = SlidesSeconds();
}

}  // namespace composer
