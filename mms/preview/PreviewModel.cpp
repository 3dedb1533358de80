/*
 * Keeps one loaded message and walks its slides as a show, handing the caller an index to draw or
 * nothing. Load fills the slides and Start then takes their count and resets the position, so
 * Start must follow each Load before the stepping methods and the indicator agree with the new
 * slides.
 */
#include "mms/preview/PreviewModel.h"

#include <algorithm>

#include "platform/core/utf.h"

namespace preview {

namespace {

constexpr size_t kTitleChars = 15;

}  // namespace

PreviewModel::PreviewModel(const std::string& programFolder) : folders_(MakePreviewFolders(programFolder)) {}

DecodedMessage::Read PreviewModel::Load(const std::u16string& title, const std::string& path) {
  const DecodedMessage::Read read = message_.Load(path);
  // Reset before the first return, so a file that cannot be opened offers no attachments although
  // the earlier message is still held.
  attachCount_ = 0;
  if (read == DecodedMessage::Read::NotOpened) return read;
  title_ = title;
  slides_.clear();
  tooLarge_ = read == DecodedMessage::Read::TooLarge;
  if (read != DecodedMessage::Read::Decoded) return read;
  attachCount_ = message_.AttachmentCount();
  slides_ = WriteParts(message_.View(), folders_, counters_);
  return read;
}

std::u16string PreviewModel::ShownTitle() const {
  return title_.size() > kTitleChars ? title_.substr(0, kTitleChars) + u"..." : title_;
}

SaveCount PreviewModel::SaveAttachments(const std::string& folder) {
  attachCount_ = message_.AttachmentCount();
  // Qualified because the member of the same name hides the free function.
  lastSave_ = preview::SaveAttachments(message_.Codec(), folder);
  return lastSave_;
}

std::optional<int> PreviewModel::Start() {
  playThrough_ = true;
  stepped_ = false;
  slideCount_ = static_cast<int32_t>(slides_.size());
  nextSlide_ = 1;
  return Show(0);
}

std::optional<int> PreviewModel::Tick() {
  if (!playThrough_ || stepped_) return std::nullopt;
  // With three slides, two ticks show 1 and 2; the third finds nextSlide_ at 3 and ends the
  // play-through.
  if (nextSlide_ == slideCount_) playThrough_ = false;
  if (nextSlide_ >= slideCount_) return std::nullopt;
  return Show(nextSlide_++);
}

std::optional<int> PreviewModel::Previous() {
  if (slideCount_ <= 0) return std::nullopt;
  stepped_ = true;
  return Show(std::max(current_ - 1, 0));
}

std::optional<int> PreviewModel::Next() {
  if (slideCount_ <= 0) return std::nullopt;
  stepped_ = true;
  return Show(std::min(current_ + 1, slideCount_ - 1));
}

std::optional<int> PreviewModel::Show(int index) {
  current_ = index;
  // Clear empties the slides but leaves slideCount_, so a step after it passes its own check and
  // is stopped here.
  if (!Slide(index)) return std::nullopt;
  return index;
}

const CMMSResContent* PreviewModel::Slide(int index) const {
  if (index < 0 || index >= static_cast<int>(slides_.size())) return nullptr;
  return &slides_[static_cast<size_t>(index)];
}

std::u16string PreviewModel::Indicator() const {
  if (slides_.empty()) return u"0/0";
  return velmar::Utf8ToUtf16(std::to_string(current_ + 1) + "/" + std::to_string(slideCount_));
}

unsigned PreviewModel::DurationMs(int index) const {
  const CMMSResContent* slide = Slide(index);
  return slide ? static_cast<unsigned>(std::max(slide->duration, 1)) : 1u;
}

}  // namespace preview
