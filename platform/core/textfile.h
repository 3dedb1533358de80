#pragma once
// UTF-16LE text files with a byte-order mark (FF FE), the form the suite's
// text exports, INI files and registry file share, and the little-endian
// byte order of UTF-16 everywhere else a file or a record carries it.
#include <string>
#include <string_view>

namespace velmar {

inline constexpr std::string_view kUtf16LeMark{"\xFF\xFE", 2};

// The UTF-16LE bytes of `text`, without a mark.
std::string Utf16LeBytes(std::u16string_view text);
// The text of UTF-16LE bytes; a last odd byte is no character and is left
// out.
std::u16string Utf16LeText(std::string_view bytes);

// Whether the bytes begin with the UTF-16LE mark.
bool HasUtf16LeMark(std::string_view bytes);
// A whole file: the mark, then the text.
std::string Utf16LeFileBytes(std::u16string_view text);
// The text of a file's bytes, after the mark when there is one.
std::u16string Utf16LeFileText(std::string_view bytes);
// Writes `text` as a UTF-16LE file with its mark, whole under another name
// and renamed (ReplaceFileContents), so a failed write leaves an older file
// of that name as it was.
bool WriteUtf16LeFile(const std::string& path, std::u16string_view text);

}  // namespace velmar
