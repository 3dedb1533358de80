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

// ---- content types and names

// A slide's picture by its extension: "image/bmp", "image/jpeg" (JPG only),
// "image/gif", else empty (the codec decides).
std::string ImageContentType(const std::u16string& path);
// A slide's sound: "audio/" and the extension as written.
std::string AudioContentType(const std::u16string& path);
// An attachment by its extension, lower-cased: the table's type, else
// "application/" and the extension.
std::string AttachmentContentType(const std::u16string& extension);
// "Attach" + n + "." + the extension as written.
std::string AttachmentPartName(int n, const std::u16string& path);

// ---- totals

// The encoded length in KB, rounded down, at least 1.
int SizeKB(size_t encodedLength);
inline constexpr int kMaxSizeKB = 300;
// The slides' durations added up in single precision, in whole seconds.
int TotalSeconds(const std::vector<int32_t>& durationsMs);

}  // namespace composer
