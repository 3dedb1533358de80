#pragma once
// What the preview makes of a message file, without a window: the decoded
// message it keeps, its pages written as part files with one slide record
// each, its attachments saved into a folder, and the place of each area for
// the parts a slide has.
//
// Every name from a message is outside input: part files carry names of our
// own ("tmpimg<N>", "tmptext<N>", "tmpAudio<N>"), attachments the codec's
// confined name, and every file is written whole through a staged file, so a
// link in its place is replaced, never written through.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mms/codec/MmsCodec.h"
#include "mms/slides/PictureKind.h"
#include "mms/slides/SlideRecord.h"
#include "platform/core/types.h"

namespace preview {

// The type from the extension of a sound part's name, in any case: "mid",
// "mp3", "wav", else "Invalid".
std::string GetAudioType(std::string_view name);
using mmsslides::GetFileExtension;

// The part folders, below the composer's work folder of the program folder
// (they share it; the file names differ).
struct PreviewFolders {
  std::string root, text, image, video, audio;
};
// Made in this order when missing, stopping at the first that cannot be
// made: a part that cannot be written there is left out of its slide.
PreviewFolders MakePreviewFolders(const std::string& programFolder);

// Part files written in one load, per kind; the next file's number.
struct PartCounters {
  int32_t pictures = 0, texts = 0, sounds = 0;
};

// A message file, decoded: its body stays here for as long as the view and
// the attachments point into it.
class DecodedMessage {
 public:
  // The largest file read as a message: a few times what any carrier
  // takes, far less than the memory a crafted file could ask for.
  static constexpr uint64_t kMaxMessageBytes = 8ull << 20;
  enum class Read { NotOpened, NotDecoded, TooLarge, Decoded };
  // Reads and decodes the file at `path` (a whole message, a composed body
  // alone, or the body a phone keeps of a message the suite stored there);
  // a file over kMaxMessageBytes is TooLarge, unread. NotOpened leaves this
  // object as it was.
  Read Load(const std::string& path);
  const tSMIL_ViewStruct& View() const { return codec_->View(); }
  const MmsCodec& Codec() const { return *codec_; }
  int AttachmentCount() const;

 private:
  std::vector<BYTE> body_;
  std::unique_ptr<MmsCodec> codec_ = std::make_unique<MmsCodec>();
};

// One slide record per page, in page order. Within a page, later items of a
// kind replace earlier ones; a picture of a type not shown, a sound of a
// type not played and a part that cannot be written are left out alone.
std::vector<CMMSResContent> WriteParts(const tSMIL_ViewStruct& view, const PreviewFolders& folders,
                                       PartCounters& counters);

// What an attachment save did.
struct SaveCount {
  int written = 0;
  int failed = 0;
};
// Every attachment written into `folder` under its confined name ("Attach<k>"
// for one without a usable name, or whose name an earlier one of this save
// took); an earlier file of that name is replaced.
SaveCount SaveAttachments(const MmsCodec& codec, const std::string& folder);

// Where LayoutSlide puts the three areas: the picture and the music icon
// keep their size, the text takes the size given.
struct AreaPlace {
  bool shown = false;
  int x = 0, y = 0;
};
struct TextPlace {
  bool shown = false;
  int x = 0, y = 0, width = 0, height = 0;
};
struct SlideLayout {
  AreaPlace picture;
  TextPlace text;
  AreaPlace music;
};
SlideLayout LayoutFor(bool picture, bool text, bool music);

}  // namespace preview
