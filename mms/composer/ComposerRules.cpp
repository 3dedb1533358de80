/*
 * Cleans, checks, cuts and converts the values a multimedia message is composed from, as free
 * functions with no window and no lasting state but one constant table. Receiver text typed or
 * passed in is normalised to a ";" list, measured against the record's cap, and then copied with
 * path and subject into a fixed-size record by FillNotice. FillNotice does not check the receivers
 * cap itself, so callers ask FitNoticeReceivers beforehand. The remaining functions turn edit text
 * into numbers, extensions into content types, and lengths or durations into totals.
 */
#include "mms/composer/ComposerRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "mms/composer/SlideModel.h"
#include "platform/core/utf.h"

namespace composer {

namespace {

constexpr size_t kReceiversCap = kNoticeReceiversCap;
// One byte less than the path field, so the last byte stays zero as the terminator. FillNotice
// uses the same limit for subject and receivers, so those fields must be no shorter than path.
constexpr size_t kFieldBytes = sizeof(mmslink::MmsEditorNotice::path) - 1;

std::string Lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char holding a UTF-8 byte can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Extension(const std::u16string& path) { return velmar::Utf16ToUtf8(GetFileExtension(path)); }

// Each ";"-separated receiver as what follows its last ">", empty ones left
// out.
std::vector<std::u16string> NoticeReceivers(const std::u16string& receivers) {
  std::vector<std::u16string> kept;
  size_t start = 0;
  while (true) {
    const size_t end = receivers.find(u';', start);
    const std::u16string field = receivers.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    const size_t mark = field.rfind(u'>');
    std::u16string receiver = mark == std::u16string::npos ? field : field.substr(mark + 1);
    if (!receiver.empty()) kept.push_back(std::move(receiver));
    // Tested only after the field was kept, so the text behind the last ";" counts too, as does a
    // text with no ";" at all.
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return kept;
}

// How many of `receivers` fit, whole and in order, within the cap, each
// followed by its ";".
size_t Fitting(const std::vector<std::u16string>& receivers) {
  size_t length = 0, fitting = 0;
  for (const std::u16string& r : receivers) {
    // The ";" is counted for the last receiver as well. Five numbers of 11 digits take 5 * 12 = 60
    // and fit exactly; a sixth does not. Counting stops at the first that fails, so a shorter one
    // behind it is not pulled forward.
    length += r.size() + 1;
    if (length > kReceiversCap) break;
    ++fitting;
  }
  return fitting;
}

}  // namespace

std::u16string NormaliseNoticeReceivers(const std::u16string& receivers) {
  const std::vector<std::u16string> kept = NoticeReceivers(receivers);
  const size_t fitting = Fitting(kept);
  std::u16string list;
  for (size_t i = 0; i < fitting; ++i) list += (i ? u";" : u"") + kept[i];
  return list;
}

NoticeReceiversFit FitNoticeReceivers(const std::u16string& receivers) {
  const std::vector<std::u16string> kept = NoticeReceivers(receivers);
  return {static_cast<int>(kept.size()), static_cast<int>(Fitting(kept))};
}

std::string CutUtf8(const std::string& utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  // utf8[cut] is the first byte left out. If it is a continuation byte, the cut would split a
  // character. For bytes 61 C3 A9 and a limit of 2, A9 moves the cut to 1 and only 61 is kept.
  size_t cut = maxBytes;
  // Back to the first byte of the character the limit falls into.
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

NoticeFill FillNotice(mmslink::MmsEditorNotice& out, const std::u16string& path, const std::u16string& subject,
                      const std::u16string& receivers, int32_t operation) {
  // Zeroed first: no byte of this process's memory goes to another one.
  std::memset(&out, 0, sizeof out);
  const std::string file = velmar::Utf16ToUtf8(path);
  // A shortened path would name another file, so it is refused, while subject and receivers may be
  // cut. The record is all zero on this return.
  if (file.size() > kFieldBytes) return NoticeFill::kPathTooLong;
  std::memcpy(out.path, file.data(), file.size());
  const std::string title = CutUtf8(velmar::Utf16ToUtf8(subject), kFieldBytes);
  std::memcpy(out.subject, title.data(), title.size());
  const std::string to = CutUtf8(velmar::Utf16ToUtf8(receivers), kFieldBytes);
  std::memcpy(out.receivers, to.data(), to.size());
  out.operation = operation;
  return NoticeFill::kFilled;
}

ReceiverVerdict CheckReceivers(const std::u16string& text) {
  size_t separators = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u';') continue;
    // Counted before the character check, so a 50th ";" wins over a wrong character elsewhere. The
    // text before position i holds 49 separators, thus 50 receivers.
    if (++separators == kMaxReceivers) return {ReceiverEdit::kCutBefore50th, i};
  }
  const bool valid = text.find_first_not_of(u"0123456789+;") == std::u16string::npos;
  return {valid ? ReceiverEdit::kKeep : ReceiverEdit::kDropLast, 0};
}

int CountReceivers(const std::u16string& text) {
  const int separators = static_cast<int>(std::count(text.begin(), text.end(), u';'));
  // "1;2;" gives 2 + 1 - 1 = 2, and "1;2" gives 1 + 1 = 2.
  return separators + 1 - (!text.empty() && text.back() == u';' ? 1 : 0);
}

std::u16string CommaListToSemicolons(const std::u16string& text) {
  std::u16string out = text;
  std::replace(out.begin(), out.end(), u',', u';');
  return out;
}

std::u16string ReceiversFromCommandLine(const std::u16string& text) {
  // Commas are turned first so that trailing ones go as well: "1,2,," becomes "1;2;;" and then
  // "1;2".
  std::u16string out = CommaListToSemicolons(text);
  while (!out.empty() && out.back() == u';') out.pop_back();
  return out;
}

std::u16string CutSubject(const std::u16string& subject) {
  if (subject.size() <= kMaxSubject) return subject;
  size_t keep = kMaxSubject;
  // A high surrogate at the end would be half a character.
  if (subject[keep - 1] >= 0xD800 && subject[keep - 1] <= 0xDBFF) --keep;
  return subject.substr(0, keep);
}

int SizeFromText(const std::u16string& text) {
  const std::string digits = velmar::Utf16ToUtf8(text);
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 10);
  // Empty text needs its own test, since strtol leaves end on the terminator with value 0. "?"
  // stops at its first character and "12a" at the "a", so both give -1; an overflowing number
  // comes back as the largest long and fails the upper bound.
  if (digits.empty() || *end != '\0' || value < 0 || value > 1000000) return -1;
  return static_cast<int>(value);
}

int SlideSecondsFromText(const std::u16string& text) {
  const std::string digits = velmar::Utf16ToUtf8(text);
  // Whatever strtol makes of it, kept inside an int.
  const long value = std::strtol(digits.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, -1000000, 1000000));
}

std::string AudioContentType(const std::u16string& path) { return "audio/" + Extension(path); }

std::string AttachmentContentType(const std::u16string& extension) {
  static const std::map<std::string, std::string> types = {
      {"txt", "text/plain"},  {"html", "text/html"},  {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"}, {"bmp", "image/bmp"},   {"mpeg", "video/mpeg"},
      {"wbmp", "image/vnd.wap.wbmp"}, {"gif", "image/gif"}, {"mp3", "audio/mpeg"},
      {"amr", "audio/amr"},   {"mid", "audio/midi"},  {"wav", "audio/x-wav"},
      {"mp4", "audio/mp4"},
  };
  const std::string ext = Lower(velmar::Utf16ToUtf8(extension));
  const auto found = types.find(ext);
  return found != types.end() ? found->second : "application/" + ext;
}

std::string AttachmentPartName(int n, const std::u16string& path) {
  return "Attach" + std::to_string(n) + "." + Extension(path);
}

std::string DetectAudioType(const std::string& contentType) {
  const std::string type = Lower(contentType);
  if (type == "audio/amr") return "amr";
  if (type == "audio/mpeg") return "mp3";
  // Without this guard the subtraction below would wrap for shorter types and substr would throw.
  if (type.size() >= 3) {
    const std::string last = type.substr(type.size() - 3);
    if (last == "mid" || last == "mp3" || last == "wav") return last;
  }
  return "Invalid";
}

int SizeKB(size_t encodedLength) { return std::max<int>(1, static_cast<int>(encodedLength / 1024)); }

int TotalSeconds(const std::vector<int32_t>& durationsMs) {
  float sum = 0;
  for (int32_t d : durationsMs) sum += static_cast<float>(d);
  // Divided once after adding, so parts of seconds count together: 1500 + 1500 ms gives 3, not 2.
  return static_cast<int>(sum / 1000.0);
}

}  // namespace composer
