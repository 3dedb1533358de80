/*
 * Turns a message file into what the preview can show or save. DecodedMessage reads the file and
 * decodes it in two stages, the outer message and then its body, whose view WriteParts walks to
 * write part files and build slide records. SaveAttachments goes through the same codec for the
 * attachments, and LayoutFor depends only on which parts a slide has. The view borrows from the
 * body kept in DecodedMessage, so neither may outlive the other's load.
 */
#include "mms/preview/PreviewParts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "mms/codec/MmsContentTypes.h"
#include "mms/slides/PictureKind.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "ui/toolkit/ComposerLink.h"

namespace preview {

namespace {

// Mode 0600 keeps a part file readable and writable by its owner alone.
bool WriteWhole(const std::string& path, const BYTE* data, size_t size) {
  return velmar::ReplaceFileContents(path, std::string(reinterpret_cast<const char*>(data), size), 0600);
}

// A negative size counts as 0; cast directly it would become a huge length.
size_t Bytes(int size) { return static_cast<size_t>(std::max(size, 0)); }

std::u16string Wide(const std::string& utf8) { return velmar::Utf8ToUtf16(utf8); }

bool MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
  // Creating a folder that already exists reports false, so the answer comes from looking at the
  // path afterwards.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string GetAudioType(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "Invalid";
  // "Song.MP3" gives "mp3", while "a.mp3.txt" and a name ending in a dot give "Invalid".
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* type : {"mid", "mp3", "wav"})
    if (extension == type) return type;
  return "Invalid";
}

PreviewFolders MakePreviewFolders(const std::string& programFolder) {
  PreviewFolders f;
  f.root = programFolder + "/" + mmslink::kComposerWorkFolder;
  f.text = f.root + "/" + mmslink::kTextFolder;
  f.image = f.root + "/" + mmslink::kImageFolder;
  f.video = f.root + "/" + mmslink::kVideoFolder;
  f.audio = f.root + "/" + mmslink::kAudioFolder;
  // The root comes first because MakeFolder makes one level only. The paths are filled in even
  // when the loop stops early, and writes below a missing folder then fail part by part.
  for (const std::string* folder : {&f.root, &f.text, &f.image, &f.video, &f.audio})
    if (!MakeFolder(*folder)) break;
  return f;
}

DecodedMessage::Read DecodedMessage::Load(const std::string& path) {
  // Kind and size before a byte is read: a FIFO never holds the preview,
  // and a file no message can be is not read at all.
  const velmar::BoundedRead read = velmar::ReadRegularFile(path, kMaxMessageBytes);
  if (read.status == velmar::BoundedRead::kNotReadable) return Read::NotOpened;
  // The view of the message before points into its body: both go together.
  codec_ = std::make_unique<MmsCodec>();
  body_.clear();
  if (read.status == velmar::BoundedRead::kTooLarge) return Read::TooLarge;
  const auto* bytes = reinterpret_cast<const BYTE*>(read.bytes.data());
  MmsPduRecordPtr record = DecodeMmsPdu(static_cast<int>(read.bytes.size()), bytes);
  if (!record || record->body.empty()) return Read::NotDecoded;
  // Moved into the member before parsing, since the parsed view points into these bytes and record
  // ends with this call.
  body_ = std::move(record->body);
  if (!codec_->fnPAR_ParseMmsContent(body_.data(), static_cast<int>(body_.size()))) return Read::NotDecoded;
  return Read::Decoded;
}

int DecodedMessage::AttachmentCount() const { return static_cast<int>(codec_->View().attachments.size()); }

std::vector<CMMSResContent> WriteParts(const tSMIL_ViewStruct& view, const PreviewFolders& folders,
                                       PartCounters& counters) {
  // Numbers restart with each load but run on across its pages, so no two parts of a kind in one
  // message share a file, while a later load reuses the names.
  counters = PartCounters{};
  std::vector<CMMSResContent> slides;
  for (const SmilSlide& page : view.slides) {
    CMMSResContent record;
    // Items are kept newest first: in document order a later one replaces
    // an earlier one of its kind.
    for (auto it = page.images.rbegin(); it != page.images.rend(); ++it) {
      // The picture's type comes from its bytes, not from its name; sounds below go by the name's
      // extension.
      const std::string type =
          mmsslides::PictureTypeName(mmsslides::DetectPicture(it->data, static_cast<size_t>(std::max(it->size, 0))));
      if (type == "Invalid") continue;
      const std::string file = folders.image + "/tmpimg" + std::to_string(counters.pictures++) + "." + type;
      // The record changes only after a successful write: with A then B on a page, B wins, but if
      // B cannot be written A stays.
      if (WriteWhole(file, it->data, Bytes(it->size))) record.picture = Wide(file);
    }
    for (auto it = page.texts.rbegin(); it != page.texts.rend(); ++it) {
      const std::string file = folders.text + "/tmptext" + std::to_string(counters.texts++) + ".txt";
      if (velmar::ReplaceFileContents(file, velmar::Utf16LeBytes(it->text), 0600)) record.text = std::u16string(it->text);
    }
    for (auto it = page.audios.rbegin(); it != page.audios.rend(); ++it) {
      const std::string type = GetAudioType(it->name);
      if (type == "Invalid") continue;
      const std::string file = folders.audio + "/tmpAudio" + std::to_string(counters.sounds++) + "." + type;
      if (WriteWhole(file, it->data, Bytes(it->size))) record.music = Wide(file);
    }
    record.duration = page.duration;
    // Added even when the page gave no usable part, so slide indexes keep matching page order.
    slides.push_back(std::move(record));
  }
  return slides;
}

SaveCount SaveAttachments(const MmsCodec& codec, const std::string& folder) {
  SaveCount count;
  std::set<std::string> taken;
  MmsAttachmentInfo attachment;
  // The codec ends the loop by refusing an index past its last attachment; a failed write is
  // counted and the rest still go on.
  for (int i = 0; codec.fnPAR_GetAttachment(i, &attachment); ++i) {
    // A part without a name of its own is saved as "Attach<k>".
    const std::string_view own = attachment.name == kUnnamedAttachment ? std::string_view() : attachment.name;
    // Two attachments of one name: no file of this save is written over
    // another.
    const std::string name = DistinctPartName(own, i, attachment.contentType, taken);
    // The user's own files: the usual mode, not the part files' private one.
    const std::string bytes(reinterpret_cast<const char*>(attachment.data), Bytes(attachment.size));
    if (velmar::ReplaceFileContents(folder + "/" + name, bytes))
      ++count.written;
    else
      ++count.failed;
  }
  return count;
}

// The picture and the music icon share one top edge, which moves up to make room for text or
// music. With all three it is 45, and a picture 160 high, as in the template, ends at 205, above
// the text at 215. An area not set here keeps shown false and is hidden, so a slide without parts
// shows none.
SlideLayout LayoutFor(bool picture, bool text, bool music) {
  static constexpr TextPlace kUnder{true, 37, 215, 212, 50};
  SlideLayout l;
  if (picture) {
    const int y = text ? (music ? 45 : 50) : (music ? 70 : 75);
    l.picture = {true, 38, y};
    if (text) l.text = kUnder;
    if (music) l.music = {true, 227, y};
  } else if (text) {
    l.text = {true, 37, 60, 212, music ? 205 : 180};
    if (music) l.music = {true, 227, 50};
  } else if (music) {
    l.music = {true, 227, 60};
  }
  return l;
}

}  // namespace preview
