#pragma once
// The composer's slide model: the message being composed as an ordered list
// of slides, each with a duration and up to five media items (text, picture,
// sound, video, reference), a layout of named regions, and the helpers that
// read a slide's text file and split off an extension. It encodes nothing
// and draws nothing; the main window owns one presentation and reads it back
// when it hands the message to the codec.
//
// Failures are negative numbers (the kSlide... and kRegistry... values).
// Times are milliseconds from the start of the slide. Paths are the full
// paths of the copies in the composer's work folders, as wide text.
//
// Ownership: a presentation owns its layout and its slides, a slide its
// items, a layout its regions; replacing an item releases the old one.
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mms/slides/PictureKind.h"
#include "mms/slides/SlideRecord.h"

// A slide's slots; the same number is the item's kind.
enum MmsMediaType : int { MEDIA_TEXT = 0, MEDIA_IMAGE = 1, MEDIA_AUDIO = 2, MEDIA_VIDEO = 3, MEDIA_REF = 4 };

enum : int {
  kSlideBadItemType = -2,   // TMediaItem::SetType of anything but a sound
  kSlideUnknownType = -3,   // SetSlideMedia: no such slot
  kSlideOutOfRange = -4,    // slide or registry index out of range
  kSlideNoRegion = -6,      // no region of that name
  kRegistryEmptyName = -28,
  kRegistryNoList = -30,
  kRegistryNoMatch = -31,
};

inline constexpr int32_t kNewSlideMs = 1000;
inline constexpr int32_t kRootSize = 128;

// One media file placed on a slide. A plain item is always a sound.
class TMediaItem {
 public:
  TMediaItem(std::u16string path, int32_t duration) : name(std::move(path)), duration(duration) {}
  virtual ~TMediaItem() = default;
  // A plain item takes only the sound type (0, nothing stored); any other
  // gives kSlideBadItemType.
  virtual int SetType(int type);
  virtual int GetType() const { return MEDIA_AUDIO; }

  std::u16string name;
  std::u16string reserved;
  int32_t begin = 0;
  int32_t end = 0;
  int32_t duration;
};

// An item shown in a region.
class TVisualMediaItem : public TMediaItem {
 public:
  using TMediaItem::TMediaItem;
  int SetType(int type) override {
    kind = type;
    return 0;
  }
  int GetType() const override { return kind; }
  int SetRegion(const std::u16string& regionName) {
    region = regionName;
    return 0;
  }

  std::u16string region;
  int32_t kind = 1;
};

struct TSlide {
  int32_t duration = kNewSlideMs;
  std::unique_ptr<TMediaItem> audio, text, image, video, ref;
  // The slide's text as the window shows it (its text file's, or what the
  // text page gave).
  std::u16string shownText;

  // The slot of a media type; null for an unknown type.
  std::unique_ptr<TMediaItem>* Slot(int type);
  const TMediaItem* Item(int type) const;
};

struct TRegion {
  int32_t width = 0;
  int32_t height = 0;
  int32_t top = 0;
  int32_t left = 0;
  int32_t reserved = 0;
  std::u16string name;
};

// An owning list with positions counted from its head.
template <class T>
class CTCList {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  // Null when index is outside the list.
  T* GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return std::next(items_.begin(), index)->get();
  }
  // After the entry at `index`; at the end when index is the count.
  void InsertAfter(int index, std::unique_ptr<T> item) {
    auto at = index >= GetCount() ? items_.end() : std::next(items_.begin(), index + 1);
    items_.insert(at, std::move(item));
  }
  void AddHead(std::unique_ptr<T> item) { items_.push_front(std::move(item)); }
  void AddTail(std::unique_ptr<T> item) { items_.push_back(std::move(item)); }
  // Takes the entry out (null when index is outside the list).
  std::unique_ptr<T> RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    auto at = std::next(items_.begin(), index);
    std::unique_ptr<T> item = std::move(*at);
    items_.erase(at);
    return item;
  }
  void RemoveAll() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::list<std::unique_ptr<T>> items_;
};

struct TLayout {
  int32_t rootWidth = kRootSize;
  int32_t rootHeight = kRootSize;
  CTCList<TRegion> regions;  // the newest first
};

struct TPresentation {
  std::unique_ptr<TLayout> layout;
  std::unique_ptr<CTCList<TSlide>> slides;
};

// --- presentation and slides
std::unique_ptr<TPresentation> CreatePresentation();
std::unique_ptr<TLayout> CreateLayout();
std::unique_ptr<CTCList<TSlide>> CreateSlideList();
// Release the layout with its regions, and the slides with their items.
void DestroyLayout(TPresentation& presentation);
void DestroySlides(TPresentation& presentation);
int SlideCount(const TPresentation* presentation);
// Null for an index outside the list.
TSlide* SlideAt(const TPresentation* presentation, int index);
// A slide of 1000 ms with empty slots, at the end.
void AppendEmptySlide(TPresentation& presentation);
// A negative position puts the slide after the first one (or as the only
// one) and answers 0; otherwise p = min(position, count) and the slide goes
// after slide p, or at the end when p is the count; answers p.
int InsertSlide(TPresentation& presentation, std::unique_ptr<TSlide> slide, int position);
// kSlideOutOfRange for an index outside the list, else 0.
int RemoveSlide(CTCList<TSlide>& slides, int index);

// --- media
// A sound item (type 2) or a shown item (any other) named `path`, placed
// by AttachMedia; answers what that answers.
int InsertMedia(TPresentation& presentation, int slideIndex, int type, const std::u16string& path);
// Text and pictures get a region ("Text", "Img") first; then PlaceMedia.
int AttachMedia(std::unique_ptr<TMediaItem> item, TPresentation& presentation, int slideIndex, int type);
// Into the slide at `index`, or, for an index outside the list, on a new
// slide at the front.
int PlaceMedia(CTCList<TSlide>& slides, int index, std::unique_ptr<TMediaItem> item, int type);
int NewSlideWithMedia(int type, std::unique_ptr<TMediaItem> item, CTCList<TSlide>& slides);
// Stores the item in the slot of `type` (releasing the one there; a null
// item empties the slot) and fits its timing to the slide. kSlideUnknownType
// and nothing stored for a type outside 0..4.
int SetSlideMedia(int type, TSlide& slide, std::unique_ptr<TMediaItem> item);
// The path in the slot of `type`; empty when the slot is empty or the type
// unknown.
std::u16string GetMediaName(const TSlide* slide, int type);
std::u16string GetName(const TMediaItem* item);
int SetMediaName(TMediaItem* item, const std::u16string& path);
// Every item spans `duration` (0 when not positive), then fits the slide.
int SetMediaDuration(int32_t duration, TSlide& slide);
int NormaliseSlideTiming(TSlide& slide);
// Fits the item's begin, duration and end into the slide.
void ClampMediaTiming(TMediaItem& item, const TSlide& slide);

// --- regions
// Width -1 means 128 and left -1 means 0; "Text" lies at top 123, "Img" at
// top 0 and no lower than 305. Added at the front.
void AddRegion(TLayout& layout, const std::u16string& name, int32_t width, int32_t height, int32_t left);
// The most recently added region of that name, or null.
TRegion* FindRegion(const TLayout& layout, const std::u16string& name);
int RegionsBottom(const TLayout& layout);
// kSlideNoRegion without a region of that name, 0 without a layout.
int GetRegionWidth(const std::u16string& name, const TPresentation* presentation);
int GetRegionHeight(const std::u16string& name, const TPresentation* presentation);
int GetRegionTop(const std::u16string& name, const TPresentation* presentation);
int GetRegionLeft(const std::u16string& name, const TPresentation* presentation);

// --- text and files
// The text of the slide's text file; nothing without a slide, a text item,
// a path, or a file that opens.
std::optional<std::u16string> ReadSlideText(const TSlide* slide);
// The file as UTF-16 little-endian text without its byte order mark, up to
// its first zero character (an odd last byte becomes a character with a zero
// high byte); nothing for an empty path or a file that does not open.
std::optional<std::u16string> ReadUnicodeTextFile(const std::u16string& path);
// The text after the last ".", case kept; the whole path without one.
using mmsslides::GetFileExtension;

// --- the shared media registry: one process-wide holder, made on first use
// without a list; the composer never adds entries.
class TMediaRegistry {
 public:
  struct TSharedEntry {
    virtual ~TSharedEntry() = default;
  };
  struct Entry {
    std::unique_ptr<TSharedEntry> object;
    std::u16string name;
  };
  // kRegistryEmptyName, kRegistryNoList, the index, or kRegistryNoMatch.
  int IndexOf(const std::u16string& name) const;
  // kSlideOutOfRange for an index outside the list, else 0 and the entry gone.
  int RemoveAt(int index);
  int RemoveByName(const std::u16string& name) { return RemoveAt(IndexOf(name)); }

  std::unique_ptr<std::vector<Entry>> list;
};
TMediaRegistry& GetMediaRegistry();

namespace composer {

inline constexpr int kMaxSlides = 20;
inline constexpr int kTooManySlides = -26;
inline constexpr int kMaxSlideSeconds = 60;

// The message's slides as the composer holds them: one slide per entry of
// the presentation above, which carries its items, its time to the
// millisecond and the text it shows. The window renders this model and
// forwards the user's commands to it; its rules (the 20 slides, the 0..60
// seconds, a loaded page's exact time) live here, tested without a window.
class SlideModel {
 public:
  SlideModel();
  ~SlideModel();
  SlideModel(const SlideModel&) = delete;
  SlideModel& operator=(const SlideModel&) = delete;

  int Count() const { return SlideCount(presentation_.get()); }
  // Null for an index outside the slides.
  const TSlide* Slide(int index) const { return SlideAt(presentation_.get(), index); }
  // What the window shows of a slide: its time, text, picture and sound;
  // nothing outside the slides.
  std::optional<CMMSResContent> Record(int index) const;
  const TPresentation& Presentation() const { return *presentation_; }

  // A slide of 1000 ms at the end; 0, or kTooManySlides (nothing added)
  // when 20 exist.
  int Append();
  // The slide at `index`. False for an index outside the slides.
  bool Remove(int index);

  // The slide's time in whole seconds as the window shows it (1 past the slides).
  int Seconds(int index) const;
  // Held to 0..60 s: the slide and its items' timing take it. Answers the
  // seconds kept (0 outside the slides).
  int SetSeconds(int index, int seconds);
  // A stored page's time: the slide and its items take it to the
  // millisecond, so a message saved again keeps 2.5 s.
  void SetLoadedTime(int index, int32_t ms);
  // The slides' times in ms, in slide order.
  std::vector<int32_t> TimesMs() const;

  // The text the slide shows: read from its text file, or given.
  void ReadShownText(int index);
  void SetShownText(int index, const std::u16string& text);

  // The slide's item of `type` names `path`: the item there takes the
  // path, or a new one is placed (a text or picture in its region).
  // kSlideOutOfRange without such a slide.
  int SetMedia(int index, int type, const std::u16string& path);
  // Takes the slide's item of `type` out; a picture no slide uses any more
  // leaves the shared registry too.
  void ClearMedia(int index, int type);
  // The path in the slot of `type` of the slide at `index`.
  std::u16string MediaName(int index, int type) const { return GetMediaName(Slide(index), type); }
  // True when any slide's text, picture or sound item has exactly this path.
  bool IsMediaUsed(const std::u16string& path) const;

 private:
  TSlide* MutableSlide(int index) { return SlideAt(presentation_.get(), index); }
  std::unique_ptr<TPresentation> presentation_;
};

}  // namespace composer
