#pragma once
// composer::Message: the message the composer makes, without windows. Its
// slides (SlideModel), its attachments, receivers and subject, its size
// against the 300 KB limit and its total time, and the ways it goes
// through the codec: built into the codec's page model, encoded and
// measured, written whole to a file. The window asks it and tells it what
// the user did; it shows what it answers.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mms/composer/ComposerRules.h"
#include "mms/composer/SlideModel.h"

namespace composer {

// What writing the message found: nothing, or the file it could not read
// (or the file it could not write).
struct WriteResult {
  bool ok = true;
  std::u16string failedFile;
};

// An attachment of the message: its file and the number of its name
// ("Attach" + id + its extension).
struct AttachmentEntry {
  int32_t id = 0;
  std::u16string path;
};

class Message {
 public:
  // The size of a message that cannot be encoded: the window shows "?".
  static constexpr int kSizeUnknown = -1;

  SlideModel& Slides() { return slides_; }
  const SlideModel& Slides() const { return slides_; }

  // ---- receivers and subject, as the user typed them
  const std::u16string& Receivers() const { return receivers_; }
  void SetReceivers(std::u16string receivers) { receivers_ = std::move(receivers); }
  const std::u16string& Subject() const { return subject_; }
  void SetSubject(std::u16string subject) { subject_ = std::move(subject); }

  // ---- attachments
  const std::vector<AttachmentEntry>& Attachments() const { return attachments_; }
  // Whether the codec's 40 are there.
  bool AttachmentsFull() const;
  // The file under the next number; its name in the list.
  std::u16string Attach(const std::u16string& path);
  enum class Attached { kAdded, kUnreadable, kOverLimit };
  // A file the user chose, measured with the message: kept when it reads
  // and the message stays within 300 KB; else taken out again (measured
  // again) and the answer says why.
  Attached AttachChosen(const std::u16string& path);
  // The attachment at `index` goes; once none is left, numbers start at 0.
  void RemoveAttachment(size_t index);

  // ---- through the codec
  // Fills the codec's page model with the slides and attachments; on a file
  // that cannot be read the model holds the slides before it and nothing
  // after, and the result names the file.
  WriteResult BuildPageModel() const;
  WriteResult AddSlideToPage(int index) const;
  int AddAttachmentToModel(const std::u16string& path) const;
  // Encodes the message and writes it whole to `path`, or reports what it
  // could not read or write (then nothing is written).
  WriteResult WriteMmsFile(const std::u16string& path) const;
  // The message's encoded length now; nothing when it cannot be encoded
  // (`failure`, when given, names the file at fault).
  std::optional<size_t> MeasureMessage(WriteResult* failure = nullptr) const;

  // ---- size, limit and total
  // Measures the size (kSizeUnknown when the message cannot be encoded,
  // Unmeasurable naming the file). The total follows unless `whatever` is
  // false and the size is over the limit.
  void Measure(bool whatever);
  int SizeKB() const { return sizeKB_; }
  // A size known otherwise: a stored message's, or what the size edit holds.
  void SetSizeKB(int size) { sizeKB_ = size; }
  bool OverLimit() const { return sizeKB_ > kMaxSizeKB; }
  const std::u16string& Unmeasurable() const { return unmeasurable_; }
  // The total time shown: the pages' milliseconds / 1000, as last measured.
  int TotalSeconds() const { return totalSeconds_; }
  void SetTotalSeconds(int seconds) { totalSeconds_ = seconds; }
  // The total of the slides now.
  int SlidesSeconds() const;

 private:
  SlideModel slides_;
  std::vector<AttachmentEntry> attachments_;
  int nextAttachmentId_ = 0;
  std::u16string receivers_, subject_;
  int sizeKB_ = 0;
  int totalSeconds_ = 1;
  std::u16string unmeasurable_;
};

}  // namespace composer
