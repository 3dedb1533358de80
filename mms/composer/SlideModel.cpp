/*
 * Keeps a message's slides in memory: a list of slides holding at most one item per media type,
 * and a layout of named regions for text and pictures. SlideModel finds the slide by index and
 * passes the work to the free functions; a new item goes from SetMedia through InsertMedia,
 * AttachMedia and PlaceMedia to SetSlideMedia. Items hold file paths, and of those files only text
 * is read here. A slide's duration must be set before its items are timed, because
 * ClampMediaTiming fits them into it. The media registry is one object shared by the whole
 * process.
 */
#include "mms/composer/SlideModel.h"

#include <algorithm>
#include <cstring>

#include "mms/composer/MediaFiles.h"
#include "platform/core/utf.h"

// A plain item takes audio alone and stores nothing; the calls in this file ignore the answer.
int TMediaItem::SetType(int type) { return type == MEDIA_AUDIO ? 0 : kSlideBadItemType; }

// Gives the owning pointer itself, so a caller can replace or clear the item. Null means an
// unknown type; a known but empty slot gives a pointer to a null unique_ptr.
std::unique_ptr<TMediaItem>* TSlide::Slot(int type) {
  switch (type) {
    case MEDIA_TEXT: return &text;
    case MEDIA_IMAGE: return &image;
    case MEDIA_AUDIO: return &audio;
    case MEDIA_VIDEO: return &video;
    case MEDIA_REF: return &ref;
    default: return nullptr;
  }
}

const TMediaItem* TSlide::Item(int type) const {
  auto* slot = const_cast<TSlide*>(this)->Slot(type);
  return slot ? slot->get() : nullptr;
}

// ------------------------------------------------------ presentation, slides

std::unique_ptr<TPresentation> CreatePresentation() {
  auto p = std::make_unique<TPresentation>();
  p->layout = CreateLayout();
  p->slides = CreateSlideList();
  return p;
}

std::unique_ptr<TLayout> CreateLayout() { return std::make_unique<TLayout>(); }

std::unique_ptr<CTCList<TSlide>> CreateSlideList() { return std::make_unique<CTCList<TSlide>>(); }

void DestroyLayout(TPresentation& presentation) { presentation.layout.reset(); }

void DestroySlides(TPresentation& presentation) { presentation.slides.reset(); }

int SlideCount(const TPresentation* presentation) {
  return presentation && presentation->slides ? presentation->slides->GetCount() : 0;
}

TSlide* SlideAt(const TPresentation* presentation, int index) {
  return presentation && presentation->slides ? presentation->slides->GetAt(index) : nullptr;
}

void AppendEmptySlide(TPresentation& presentation) {
  InsertSlide(presentation, std::make_unique<TSlide>(), SlideCount(&presentation));
}

int InsertSlide(TPresentation& presentation, std::unique_ptr<TSlide> slide, int position) {
  if (!presentation.slides) presentation.slides = CreateSlideList();
  CTCList<TSlide>& slides = *presentation.slides;
  if (position < 0) {
    slides.InsertAfter(std::min(0, slides.GetCount()), std::move(slide));
    return 0;
  }
  const int p = std::min(position, slides.GetCount());
  slides.InsertAfter(p, std::move(slide));
  return p;
}

int RemoveSlide(CTCList<TSlide>& slides, int index) {
  return slides.RemoveAt(index) ? 0 : kSlideOutOfRange;
}

// ------------------------------------------------------------------- media

int InsertMedia(TPresentation& presentation, int slideIndex, int type, const std::u16string& path) {
  std::unique_ptr<TMediaItem> item = type == MEDIA_AUDIO ? std::make_unique<TMediaItem>(path, 0)
                                                         : std::make_unique<TVisualMediaItem>(path, 0);
  item->SetType(type);
  return AttachMedia(std::move(item), presentation, slideIndex, type);
}

int AttachMedia(std::unique_ptr<TMediaItem> item, TPresentation& presentation, int slideIndex, int type) {
  if (!presentation.layout) presentation.layout = CreateLayout();
  const int32_t w = presentation.layout->rootWidth;
  const char16_t* region = type == MEDIA_TEXT ? u"Text" : type == MEDIA_IMAGE ? u"Img" : nullptr;
  if (region) {
    // The region is inset by 4 on both sides: a rootWidth of 240 gives width 232 from left 4, so
    // it ends at 236.
    AddRegion(*presentation.layout, region, w - 8, w - 8, 4);
    item->SetType(type);
    if (auto* visual = dynamic_cast<TVisualMediaItem*>(item.get())) visual->SetRegion(region);
  }
  if (!presentation.slides) presentation.slides = CreateSlideList();
  return PlaceMedia(*presentation.slides, slideIndex, std::move(item), type);
}

int PlaceMedia(CTCList<TSlide>& slides, int index, std::unique_ptr<TMediaItem> item, int type) {
  if (item) item->SetType(type);
  // An index outside the list does not fail: with 3 slides, both -1 and 3 make a new slide at the
  // head of the list.
  if (index < 0 || index >= slides.GetCount()) return NewSlideWithMedia(type, std::move(item), slides);
  return SetSlideMedia(type, *slides.GetAt(index), std::move(item));
}

int NewSlideWithMedia(int type, std::unique_ptr<TMediaItem> item, CTCList<TSlide>& slides) {
  auto slide = std::make_unique<TSlide>();
  if (auto* slot = slide->Slot(type)) *slot = std::move(item);
  // Timed before the move: afterwards slide is null.
  NormaliseSlideTiming(*slide);
  slides.AddHead(std::move(slide));
  return 0;
}

// A null item empties the slot, and the item that was there is destroyed. A new one is fitted to
// the slide's duration at once.
int SetSlideMedia(int type, TSlide& slide, std::unique_ptr<TMediaItem> item) {
  std::unique_ptr<TMediaItem>* slot = slide.Slot(type);
  if (!slot) return kSlideUnknownType;
  *slot = std::move(item);
  if (*slot) ClampMediaTiming(**slot, slide);
  return 0;
}

std::u16string GetMediaName(const TSlide* slide, int type) {
  const TMediaItem* item = slide ? slide->Item(type) : nullptr;
  return item ? item->name : std::u16string();
}

std::u16string GetName(const TMediaItem* item) { return item ? item->name : std::u16string(); }

int SetMediaName(TMediaItem* item, const std::u16string& path) {
  if (item) item->name = path;
  return 0;
}

// Each item is stretched to the new duration from its own begin and then pulled back inside the
// slide. With slide and duration at 5000, an item beginning at 2000 first ends at 7000, then
// ClampMediaTiming moves it to 0..5000. slide.duration must already hold the new value.
int SetMediaDuration(int32_t duration, TSlide& slide) {
  const int32_t d = duration > 0 ? duration : 0;
  for (int type : {MEDIA_TEXT, MEDIA_IMAGE, MEDIA_AUDIO, MEDIA_VIDEO, MEDIA_REF}) {
    TMediaItem* item = slide.Slot(type)->get();
    if (!item) continue;
    item->duration = d;
    item->end = item->begin + d;
    ClampMediaTiming(*item, slide);
  }
  return 0;
}

int NormaliseSlideTiming(TSlide& slide) {
  for (int type : {MEDIA_AUDIO, MEDIA_TEXT, MEDIA_IMAGE, MEDIA_VIDEO, MEDIA_REF})
    if (TMediaItem* item = slide.Slot(type)->get()) ClampMediaTiming(*item, slide);
  return 0;
}

// Keeps end equal to begin + duration and no later than the slide's end. The examples below take a
// slide of 5000.
void ClampMediaTiming(TMediaItem& item, const TSlide& slide) {
  const int32_t d = std::max(slide.duration, 0);
  if (item.duration <= 0) {
    // No duration of its own: the item fills what is left, so begin 2000 gets 3000. A begin of
    // 6000 lies past the end and becomes 5000 with duration 0.
    int32_t rest = d - item.begin;
    if (rest < 0) {
      item.begin = d;
      rest = 0;
    }
    item.duration = rest;
  } else if (item.duration > d) {
    // Longer than the slide: 8000 becomes 0..5000.
    item.begin = 0;
    item.duration = d;
  } else if (item.begin + item.duration > d) {
    // It fits but starts too late: begin 3000 with duration 4000 is moved to begin 1000, keeping
    // its length.
    item.begin = d - item.duration;
  }
  item.end = item.begin + item.duration;
}

// ----------------------------------------------------------------- regions

void AddRegion(TLayout& layout, const std::u16string& name, int32_t width, int32_t height, int32_t left) {
  auto region = std::make_unique<TRegion>();
  region->width = width == -1 ? kRootSize : width;
  region->left = left == -1 ? 0 : left;
  region->height = height;
  if (name == u"Text") region->top = 123;
  // The image region's bottom is held at 305: with top 0 a height of 400 becomes 305.
  if (name == u"Img" && region->top + region->height > 305) region->height = 305 - region->top;
  region->name = name;
  // Added in front, so FindRegion meets the newest region of a name first; older ones stay in the
  // list and still count in RegionsBottom.
  layout.regions.AddHead(std::move(region));
}

TRegion* FindRegion(const TLayout& layout, const std::u16string& name) {
  for (const auto& region : layout.regions)
    if (region->name == name) return region.get();
  return nullptr;
}

int RegionsBottom(const TLayout& layout) {
  int bottom = 0;
  for (const auto& region : layout.regions) bottom = std::max(bottom, region->top + region->height);
  return bottom;
}

namespace {

int RegionField(const std::u16string& name, const TPresentation* presentation, int32_t TRegion::*field) {
  if (!presentation || !presentation->layout) return 0;
  const TRegion* region = FindRegion(*presentation->layout, name);
  return region ? region->*field : kSlideNoRegion;
}

}  // namespace

int GetRegionWidth(const std::u16string& name, const TPresentation* p) { return RegionField(name, p, &TRegion::width); }
int GetRegionHeight(const std::u16string& name, const TPresentation* p) { return RegionField(name, p, &TRegion::height); }
int GetRegionTop(const std::u16string& name, const TPresentation* p) { return RegionField(name, p, &TRegion::top); }
int GetRegionLeft(const std::u16string& name, const TPresentation* p) { return RegionField(name, p, &TRegion::left); }

// ----------------------------------------------------------- text and files

std::optional<std::u16string> ReadSlideText(const TSlide* slide) {
  const TMediaItem* text = slide ? slide->Item(MEDIA_TEXT) : nullptr;
  if (!text || text->name.empty()) return std::nullopt;
  return ReadUnicodeTextFile(text->name);
}

std::optional<std::u16string> ReadUnicodeTextFile(const std::u16string& path) {
  // The whole path: a path cut short would open another file.
  if (path.empty()) return std::nullopt;
  // Only a regular file, and only as much as a media file may hold.
  std::optional<std::string> read = composer::ReadFileBytes(path);
  if (!read) return std::nullopt;
  std::string& bytes = *read;
  // FF FE is the UTF-16 little-endian byte order mark. A file without it is read the same way, as
  // UTF-16.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    bytes.erase(0, 2);
  // An odd last byte is the low half of a last character.
  std::u16string text((bytes.size() + 1) / 2, u'\0');
  // The zeros text was filled with complete an odd last byte: 41 00 42 gives two characters, A and
  // B.
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  const size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  return text;
}

// ---------------------------------------------------------------- registry

int TMediaRegistry::IndexOf(const std::u16string& name) const {
  if (name.empty()) return kRegistryEmptyName;
  if (!list) return kRegistryNoList;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].name == name) return static_cast<int>(i);
  return kRegistryNoMatch;
}

int TMediaRegistry::RemoveAt(int index) {
  const int count = list ? static_cast<int>(list->size()) : 0;
  if (index < 0 || index >= count) return kSlideOutOfRange;
  list->erase(list->begin() + index);
  return 0;
}

TMediaRegistry& GetMediaRegistry() {
  static TMediaRegistry registry;
  return registry;
}

// ---------------------------------------------------------------- the model

namespace composer {

SlideModel::SlideModel() : presentation_(CreatePresentation()) {}

SlideModel::~SlideModel() {
  DestroyLayout(*presentation_);
  DestroySlides(*presentation_);
}

// A copy, so changes to it do not reach the slide. The text is the remembered shownText, not read
// from the file here.
std::optional<CMMSResContent> SlideModel::Record(int index) const {
  const TSlide* slide = Slide(index);
  if (!slide) return std::nullopt;
  CMMSResContent record;
  record.duration = slide->duration;
  record.text = slide->shownText;
  record.picture = GetMediaName(slide, MEDIA_IMAGE);
  record.music = GetMediaName(slide, MEDIA_AUDIO);
  return record;
}

int SlideModel::Append() {
  if (Count() >= kMaxSlides) return kTooManySlides;
  AppendEmptySlide(*presentation_);
  return 0;
}

bool SlideModel::Remove(int index) {
  if (!Slide(index)) return false;
  RemoveSlide(*presentation_->slides, index);
  return true;
}

int SlideModel::Seconds(int index) const {
  const TSlide* slide = Slide(index);
  // Whole seconds, rounded down: 2500 ms gives 2. A missing slide gives 1.
  return slide ? slide->duration / 1000 : 1;
}

int SlideModel::SetSeconds(int index, int seconds) {
  TSlide* slide = MutableSlide(index);
  if (!slide) return 0;
  // Never negative: a negative time would make a negative slide, total and
  // timer period.
  seconds = std::clamp(seconds, 0, kMaxSlideSeconds);
  // Duration first, since both calls after it measure items against it. SetMediaDuration also
  // overwrites the items' earlier lengths.
  slide->duration = seconds * 1000;
  SetMediaDuration(slide->duration, *slide);
  NormaliseSlideTiming(*slide);
  return seconds;
}

void SlideModel::SetLoadedTime(int index, int32_t ms) {
  TSlide* slide = MutableSlide(index);
  if (!slide) return;
  // Kept to the millisecond and not capped at kMaxSlideSeconds, unlike SetSeconds.
  slide->duration = std::max(ms, 0);
  SetMediaDuration(slide->duration, *slide);
  NormaliseSlideTiming(*slide);
}

std::vector<int32_t> SlideModel::TimesMs() const {
  std::vector<int32_t> times;
  for (int i = 0; i < Count(); ++i) times.push_back(Slide(i)->duration);
  return times;
}

void SlideModel::ReadShownText(int index) {
  if (TSlide* slide = MutableSlide(index)) slide->shownText = ReadSlideText(slide).value_or(std::u16string());
}

void SlideModel::SetShownText(int index, const std::u16string& text) {
  if (TSlide* slide = MutableSlide(index)) slide->shownText = text;
}

int SlideModel::SetMedia(int index, int type, const std::u16string& path) {
  TSlide* slide = MutableSlide(index);
  if (!slide) return kSlideOutOfRange;
  // An item already there just changes its path and keeps its timing and region. An empty slot
  // goes through InsertMedia, which for text and pictures adds a region too.
  if (std::unique_ptr<TMediaItem>* slot = slide->Slot(type); slot && *slot) return SetMediaName(slot->get(), path);
  return InsertMedia(*presentation_, index, type, path);
}

void SlideModel::ClearMedia(int index, int type) {
  TSlide* slide = MutableSlide(index);
  if (!slide) return;
  const std::u16string name = GetMediaName(slide, type);
  SetSlideMedia(type, *slide, nullptr);
  // The slot must be empty by now, or this slide would itself count as a user of the picture. The
  // registry entry stays while another slot holds the same path.
  if (type == MEDIA_IMAGE && !name.empty() && !IsMediaUsed(name)) GetMediaRegistry().RemoveByName(name);
}

bool SlideModel::IsMediaUsed(const std::u16string& path) const {
  // The paths are compared as text. An empty path matches any slide with an empty slot, so
  // ClearMedia tests for that first.
  for (int i = 0; i < Count(); ++i)
    for (int type : {MEDIA_TEXT, MEDIA_IMAGE, MEDIA_AUDIO})
      if (MediaName(i, type) == path) return true;
  return false;
}

}  // namespace composer
