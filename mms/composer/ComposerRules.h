#pragma once
// The composer's rules as plain functions, tested without a window: the
// notice record and its receivers, the content types and part names handed
// to the codec, and the totals.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/toolkit/ComposerLink.h"

namespace composer {

// ---- the hand-off

// Each ";"-separated receiver as what follows its last ">", empty ones
// dropped, whole receivers kept up to 60 characters with their ";", and the
// last ";" taken off: "123;;456;" -> "123;456", "Alice>123;456" ->
// "123;456", "" -> "".
std::u16string NormaliseNoticeReceivers(const std::u16string& receivers);

// The receivers a notice would carry (as NormaliseNoticeReceivers reads
// them) and how many of them fit, whole and in order, within the record's
// 60 characters, each with its ";". A Send or a Save whose receivers do not
// all fit is not handed over: the phone's frame holds no more, and a list
// cut short sends the message to fewer people than the user chose.
inline constexpr int kNoticeReceiversCap = 60;
struct NoticeReceiversFit {
  int given = 0;
  int fitting = 0;
  bool All() const { return fitting == given; }
};
NoticeReceiversFit FitNoticeReceivers(const std::u16string& receivers);

// The longest beginning of `utf8` of at most `maxBytes` bytes that ends
// between two characters.
std::string CutUtf8(const std::string& utf8, size_t maxBytes);

enum class NoticeFill { kFilled, kPathTooLong };
// Fills `out` from zero: the path whole (kPathTooLong, and nothing else
// filled, when its UTF-8 form is over 255 bytes), the subject and the
// receivers cut between characters so each field ends with its zero, and
// the operation.
NoticeFill FillNotice(mmslink::MmsEditorNotice& out, const std::u16string& path, const std::u16string& subject,
                      const std::u16string& receivers, int32_t operation);

// ---- receivers and subject

// What the receivers edit makes of its text: keep it, cut it before its
// 50th ";" (`cut` is that position), or take its last character off (a
// character other than digits, "+" and ";" is in it).
enum class ReceiverEdit { kKeep, kCutBefore50th, kDropLast };
struct ReceiverVerdict {
  ReceiverEdit edit = ReceiverEdit::kKeep;
  size_t cut = 0;
};
ReceiverVerdict CheckReceivers(const std::u16string& text);
inline constexpr int kMaxReceivers = 50;
// The receivers the counter shows: the ";" plus one, less one for a last
// ";" (an empty text counts 1).
int CountReceivers(const std::u16string& text);
// The comma-separated fields joined by ";", empty ones kept: "1,,2" -> "1;;2".
std::u16string CommaListToSemicolons(const std::u16string& text);
// The receivers of the command line as the edit shows them: joined by ";",
// without the ";" the messages window ends its list with ("5550001;" ->
// "5550001"), so a reopened draft does not show one more separator.
std::u16string ReceiversFromCommandLine(const std::u16string& text);
// The subject as the edit holds it: at most 40 characters, never half a
// surrogate pair.
inline constexpr size_t kMaxSubject = 40;
std::u16string CutSubject(const std::u16string& subject);

// ---- slides

// The seconds typed into the slide duration edit: its leading integer
// ("12s" -> 12), 0 when it starts with no number; not yet held to bounds.
int SlideSecondsFromText(const std::u16string& text);

// The size the size edit holds: its number, or -1 ("?", or anything else
// that is no whole number).
int SizeFromText(const std::u16string& text);

// ---- content types and names

// A slide's sound: "audio/" and the extension as written.
std::string AudioContentType(const std::u16string& path);
// An attachment by its extension, lower-cased: the table's type, else
// "application/" and the extension.
std::string AttachmentContentType(const std::u16string& extension);
// "Attach" + n + "." + the extension as written.
std::string AttachmentPartName(int n, const std::u16string& path);

// ---- a stored message

// A sound's type from its content type: "mid", "mp3" or "wav" by the last
// three characters, "amr" for audio/amr and "mp3" for audio/mpeg, else
// "Invalid".
std::string DetectAudioType(const std::string& contentType);

// ---- totals

// The encoded length in KB, rounded down, at least 1.
int SizeKB(size_t encodedLength);
inline constexpr int kMaxSizeKB = 300;
// The slides' durations added up in single precision, in whole seconds.
int TotalSeconds(const std::vector<int32_t>& durationsMs);

}  // namespace composer
