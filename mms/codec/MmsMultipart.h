#pragma once
// The multipart body of an MMS file: a Content-Type field (multipart.related
// with a SMIL start part), a part count and the parts, each with its own
// content type, name, Content-ID and Content-Location.
//
// A body written here begins with the Content-Type field byte 0x84; that is
// the whole of a file the composer writes. Messages received from phones put
// the MMS header fields in front of it (MmsPdu.h).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mms/codec/WspEncoding.h"
#include "platform/core/types.h"

// MIBenum charsets of text parts.
inline constexpr int kCharsetUsAscii = 3;
inline constexpr int kCharsetUtf8 = 106;
inline constexpr int kCharsetUcs2 = 1000;

// One media part.
//
// `data` either points into `ownData` (texts the list converted itself), into
// the page model the list was built from, or, in a list made by reading, into
// the caller's input bytes: those must stay in memory as long as the list.
//
// `name`, `contentId` and `nameParam` of a part that was read are outside
// input, passed on unchanged: a caller that makes a file name of them must
// confine it to its folder first.
struct MmsPart {
  std::string name;       // Content-Location, else the Name parameter
  std::string contentId;  // read only, without "<", ">" and the quote
  std::string nameParam;  // read only
  const BYTE* data = nullptr;
  int dataLength = 0;
  int charset = 0;  // MIBenum
  BYTE hasCharset = 0;
  BYTE IsSmil = 0;  // referenced from the SMIL text (set by the SMIL reader)
  std::string contentType;
  std::vector<BYTE> ownData;

  MmsPart() = default;
  MmsPart(MmsPart&&) = default;
  MmsPart& operator=(MmsPart&&) = default;
  // A copy would point into the original's own data.
  MmsPart(const MmsPart&) = delete;
  MmsPart& operator=(const MmsPart&) = delete;
};

struct MmsSmilPart {
  std::string contentType;
  const BYTE* data = nullptr;  // as for MmsPart::data
  int dataLength = 0;
  std::vector<BYTE> ownData;

  MmsSmilPart() = default;
  MmsSmilPart(MmsSmilPart&&) = default;
  MmsSmilPart& operator=(MmsSmilPart&&) = default;
  MmsSmilPart(const MmsSmilPart&) = delete;
  MmsSmilPart& operator=(const MmsSmilPart&) = delete;
};

struct MmsPartList {
  std::optional<MmsSmilPart> smil;
  std::vector<MmsPart> parts;  // in file order
};

// Lists built for writing and lists made by reading are released alike:
// neither frees bytes it does not own.
void FreePartList(MmsPartList* list);
void FreeDecodedPartList(MmsPartList* list);
struct MmsPartListDeleter {
  void operator()(MmsPartList* list) const { FreePartList(list); }
};
using MmsPartListPtr = std::unique_ptr<MmsPartList, MmsPartListDeleter>;

// The encoded body, beginning with 0x84. No list gives the empty body
// 84 A3 00; a list without its SMIL part, a part without data or a body
// above 2 GB gives an empty vector.
std::vector<BYTE> EncodeMultipartBody(const MmsPartList* list);

// Reads a body beginning with 0x84. Null when the input is not such a body,
// holds no parts, or any length in it reaches past its end. The parts' data
// point into `data`, which must outlive the list.
MmsPartListPtr DecodeMultipartBody(const BYTE* data, int length);

// A content-type value as read.
struct WspContentType {
  std::string mediaType;  // empty for a code without text
  std::string name;       // Name parameter
  int charset = 0;
  bool hasCharset = false;
};
// A well-known byte, the general form (value length, media, parameters) or a
// plain text.
bool DecodeContentTypeField(velmar::wsp::Reader& r, WspContentType& out);
// The general form, from its value length on.
bool DecodeContentTypeValue(velmar::wsp::Reader& r, WspContentType& out);

// Text of a text part as wide text. UTF-8 for 3 (this system's 8-bit text),
// 106 and unknown charsets; 1000 is UCS-2, big-endian unless a byte-order
// mark says otherwise; the other character sets phones use (ISO-8859-x,
// Shift_JIS, GB2312, Big5, the Windows code pages ...) through iconv. A part
// without charset is UTF-8 unless it begins with a UTF-16 byte-order mark.
// The text ends at its first zero character.
std::u16string DecodeTextByCharset(const BYTE* data, int length, int charset, bool hasCharset);
