#pragma once
// PreviewModel: the preview of one message file without a window. It keeps
// the decoded message with its part files and slide records, the title,
// the attachments and what their last save did, and the slide show's
// position and timing: played through once from the first slide, each for
// its own time; a step by hand ends the advance until the show begins again
// (the play-through flag stays as it was). The dialog draws what it says
// and forwards its timer and buttons to it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mms/preview/PreviewParts.h"
#include "mms/slides/SlideRecord.h"

namespace preview {

class PreviewModel {
 public:
  // The part folders below `programFolder`, made when missing.
  explicit PreviewModel(const std::string& programFolder);

  // Reads and decodes the message at `path` and writes its pages as part
  // files. A file that cannot be opened changes nothing but the
  // attachments (the title and slides before stay, no attachments are
  // offered for it); one that does not decode, or is too large to read,
  // leaves no slides under the new title.
  DecodedMessage::Read Load(const std::u16string& title, const std::string& path);
  // The last load found a file too large to show (over
  // DecodedMessage::kMaxMessageBytes).
  bool TooLarge() const { return tooLarge_; }
  const std::u16string& Title() const { return title_; }
  // The title as the window shows it: past 15 characters, the first 15
  // followed by "...".
  std::u16string ShownTitle() const;
  const std::vector<CMMSResContent>& Slides() const { return slides_; }
  int AttachmentCount() const { return attachCount_; }

  // Writes every attachment into `folder` (SaveAttachments); what it did
  // is also LastSave.
  SaveCount SaveAttachments(const std::string& folder);
  const SaveCount& LastSave() const { return lastSave_; }

  // ---- the slide show (indexes into Slides())
  // The show begins: playing through, over the slides there are now,
  // from the first. The slide to show: 0, or none without slides.
  std::optional<int> Start();
  // A tick of the slide timer: the next slide while playing through, none
  // after the last (the play-through then ends) or after a step by hand.
  std::optional<int> Tick();
  // A step by hand, back or on, kept within the slides; nothing advances
  // by itself afterwards. None without slides.
  std::optional<int> Previous();
  std::optional<int> Next();
  // The show ends: the slides go (the decoded message stays for a save).
  void Clear() { slides_.clear(); }

  int Current() const { return current_; }
  int SlideCount() const { return slideCount_; }
  bool PlayingThrough() const { return playThrough_; }
  // Whether a tick may still show a slide.
  bool Advancing() const { return playThrough_ && !stepped_ && nextSlide_ < slideCount_; }
  // Whether the slide shown is timed: the show plays through and no step
  // by hand has ended its advance.
  bool Timed() const { return playThrough_ && !stepped_; }
  // The slide at `index`, null when there is none.
  const CMMSResContent* Slide(int index) const;
  // "<slide>/<count>" for the current slide, "0/0" without slides.
  std::u16string Indicator() const;
  // How long `index` is shown: its page's time, never below the timer's
  // least (1 ms), so a page of 0 ms, or a damaged negative time, moves on.
  unsigned DurationMs(int index) const;

 private:
  std::optional<int> Show(int index);

  PreviewFolders folders_;
  PartCounters counters_;
  DecodedMessage message_;
  std::vector<CMMSResContent> slides_;
  std::u16string title_;
  int32_t attachCount_ = 0;
  SaveCount lastSave_;
  bool playThrough_ = false, stepped_ = false, tooLarge_ = false;
  int32_t slideCount_ = 0, current_ = 0, nextSlide_ = 0;
};

}  // namespace preview
