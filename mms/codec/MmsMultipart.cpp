/*
 * Writes a part list as a binary multipart body, reads such a body back into a list, and turns a
 * part's text bytes into UTF-16. Writing builds each length-prefixed value in its own buffer
 * first, because its size must stand ahead of it. Reading gives each header block a reader of its
 * own, so that odd headers cannot shift the place of the data. Decoded parts point into the
 * caller's body instead of copying it. The SMIL part is kept apart from the other parts in both
 * directions.
 */
#include "mms/codec/MmsMultipart.h"

#include <cstring>

#include "mms/codec/MmsContentTypes.h"
#include "mms/codec/MmsTrace.h"
#include "platform/core/utf.h"

using velmar::wsp::Reader;

namespace {

constexpr BYTE kFieldContentType = 0x84;
// Multipart codes are the content-type table's index with the high bit set: 0x23 becomes 0xA3, and
// 0x33 below becomes 0xB3.
constexpr BYTE kMultipartMixed = 0xA3;
constexpr BYTE kMultipartRelated = 0xB3;
constexpr BYTE kParamCharset = 0x81;
constexpr BYTE kParamName = 0x85;
constexpr BYTE kParamType = 0x89;
constexpr BYTE kParamStart = 0x8A;
constexpr BYTE kParamStartInfo = 0x8B;
constexpr BYTE kHeaderContentLocation = 0x8E;
constexpr BYTE kHeaderContentId = 0xC0;
constexpr const char* kSmilType = "application/smil";
constexpr const char* kStartId = "<AAAA>";

// A type in the table takes one byte, its code with the high bit set: "image/jpeg" is 0x1E and
// goes out as 0x9E. Others, such as "image/bmp" or the SMIL type, go out as text. The high bit is
// what tells the two forms apart when reading.
void WriteMediaType(std::vector<BYTE>& out, std::string_view type) {
  const BYTE code = WspContentTypeCode(type);
  if (code != 255) out.push_back(static_cast<BYTE>(code | 0x80));
  else velmar::wsp::WriteTextString(out, type);
}

// Only an opening quote is written; the string's own end closes it. DecodeMultipartBody looks for
// this 0x22 before a Content-ID.
void WriteQuotedString(std::vector<BYTE>& out, std::string_view text) {
  out.push_back(0x22);
  velmar::wsp::WriteTextString(out, text);
}

// Header block and data of one part. The content-type value is written with
// a full value length: a long type with a long name does not fit one byte.
bool WritePart(std::vector<BYTE>& out, const std::vector<BYTE>& contentType,
               const std::vector<BYTE>& headers, const BYTE* data, int dataLength) {
  // Checked before anything is appended. An empty part may have null data.
  if (dataLength < 0 || (dataLength > 0 && !data)) return false;
  // Covers the length prefix, the content type and the headers, but not the two uintvars written
  // next. With 40 bytes of type and 20 of headers it is 60 plus the size of the prefix. A wrong
  // sum would make the reader take the data from the wrong place.
  const uint32_t headerLength = static_cast<uint32_t>(
      velmar::wsp::ValueLengthSize(static_cast<uint32_t>(contentType.size())) + contentType.size() +
      headers.size());
  velmar::wsp::WriteUintvar(out, headerLength);
  velmar::wsp::WriteUintvar(out, static_cast<uint32_t>(dataLength));
  velmar::wsp::WriteValueLength(out, static_cast<uint32_t>(contentType.size()));
  out.insert(out.end(), contentType.begin(), contentType.end());
  out.insert(out.end(), headers.begin(), headers.end());
  if (dataLength > 0) out.insert(out.end(), data, data + dataLength);
  return true;
}

// Drops every angle bracket, not just an outer pair, so "<a<b>" becomes "ab".
std::string StripAngles(std::string id) {
  std::string out;
  out.reserve(id.size());
  for (char c : id)
    if (c != '<' && c != '>') out.push_back(c);
  return out;
}

// Takes two bytes per unit and ignores an odd last byte. The bytes 00 41 give U+0041 when read
// big-endian and U+4100 when read little-endian.
std::u16string DecodeUtf16(const BYTE* p, size_t n, bool bigEndian) {
  std::u16string out;
  out.reserve(n / 2);
  for (size_t i = 0; i + 1 < n; i += 2)
    out.push_back(bigEndian ? static_cast<char16_t>((p[i] << 8) | p[i + 1])
                            : static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
  return velmar::Utf8ToUtf16(velmar::Utf16ToUtf8(out));  // unpaired surrogates become U+FFFD
}

std::u16string CutAtZero(std::u16string s) {
  const size_t z = s.find(u'\0');
  if (z != std::u16string::npos) s.resize(z);
  return s;
}

}  // namespace

void FreePartList(MmsPartList* list) { delete list; }
void FreeDecodedPartList(MmsPartList* list) { delete list; }

// An empty result means failure. A null list is no failure: it gives a three-byte body with a part
// count of zero, for which DecodeMultipartBody returns null.
std::vector<BYTE> EncodeMultipartBody(const MmsPartList* list) {
  std::vector<BYTE> out;
  if (!list) return {kFieldContentType, kMultipartMixed, 0x00};
  if (!list->smil) return {};
  const MmsSmilPart& smil = *list->smil;

  // An estimate of 70 bytes of headers for each part, the SMIL part and the body's own header,
  // plus the data: three parts reserve 350 bytes and their data. Negative lengths count as zero
  // here, since the cast would make them huge; WritePart refuses them later.
  size_t reserve = (list->parts.size() + 2) * 70 + static_cast<size_t>(smil.dataLength > 0 ? smil.dataLength : 0);
  for (const MmsPart& p : list->parts) reserve += static_cast<size_t>(p.dataLength > 0 ? p.dataLength : 0);
  if (reserve > velmar::wsp::kMaxLength) return {};
  out.reserve(reserve);

  // Content-Type: multipart.related, Type = the SMIL type, Start = its id.
  std::vector<BYTE> value;
  // Built apart from the output because its length is written ahead of it.
  value.push_back(kMultipartRelated);
  value.push_back(kParamType);
  WriteMediaType(value, smil.contentType);
  value.push_back(kParamStart);
  velmar::wsp::WriteTextString(value, kStartId);
  out.push_back(kFieldContentType);
  velmar::wsp::WriteValueLength(out, static_cast<uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());

  // The SMIL part is counted too: three other parts give a count of 4.
  velmar::wsp::WriteUintvar(out, static_cast<uint32_t>(list->parts.size() + 1));

  std::vector<BYTE> contentType;
  std::vector<BYTE> headers;
  WriteMediaType(contentType, smil.contentType);
  contentType.push_back(kParamName);
  velmar::wsp::WriteTextString(contentType, "mms.smil");
  contentType.push_back(kParamCharset);
  velmar::wsp::WriteIntegerValue(contentType, kCharsetUtf8);
  headers.push_back(kHeaderContentId);
  // Must be the same id as the Start parameter above, which names this part as the root.
  WriteQuotedString(headers, kStartId);
  if (!WritePart(out, contentType, headers, smil.data, smil.dataLength)) return {};

  for (const MmsPart& p : list->parts) {
    contentType.clear();
    headers.clear();
    WriteMediaType(contentType, p.contentType);
    contentType.push_back(kParamName);
    velmar::wsp::WriteTextString(contentType, p.name);
    if (p.hasCharset) {
      contentType.push_back(kParamCharset);
      velmar::wsp::WriteIntegerValue(contentType, static_cast<uint32_t>(p.charset));
    }
    headers.push_back(kHeaderContentId);
    // The name goes out three times: as the Name parameter, in angle brackets as the Content-ID,
    // and bare as the Content-Location. The decoder takes the brackets off again, so the id and
    // the location read back alike.
    WriteQuotedString(headers, "<" + p.name + ">");
    headers.push_back(kHeaderContentLocation);
    velmar::wsp::WriteTextString(headers, p.name);
    if (!WritePart(out, contentType, headers, p.data, p.dataLength)) return {};
  }
  // Long names can outgrow the estimate above, so the real size is checked as well.
  if (out.size() > velmar::wsp::kMaxLength) return {};
  return out;
}

// Reads the form that starts with a length. The value is split off first, so `r` stands behind it
// however much of it is understood. A media type that cannot be read is a failure; a bad parameter
// only ends the list, and what was read before it is kept.
bool DecodeContentTypeValue(Reader& r, WspContentType& out) {
  uint32_t length;
  Reader v;
  if (!r.ReadValueLength(length) || !r.Split(length, v)) return false;
  BYTE b;
  if (!v.PeekByte(b)) return true;  // no media: an empty type
  if (b & 0x80) {
    v.Skip(1);
    // 0x9E gives 0x1E, "image/jpeg". A code outside the table leaves the type empty and is no
    // error.
    const char* text = WspContentTypeText(b & 0x7F);
    out.mediaType = text ? text : "";
  } else if (b < 0x20) {
    // A media code above 127 as a Long-integer: no text of ours names it.
    uint64_t ignored;
    if (!v.ReadLongInteger(ignored)) return r.Fail();
    out.mediaType.clear();
  } else if (!v.ReadTextString(out.mediaType)) {
    return r.Fail();
  }
  // Parameters while the value lasts; an unknown one ends them.
  std::string skipped;
  // The value of an unknown parameter has no known form, so there is no way to step over it to the
  // next one.
  while (v.PeekByte(b)) {
    v.Skip(1);
    if (b == kParamCharset) {
      uint64_t charset;
      if (!v.ReadIntegerValue(charset)) break;
      out.charset = static_cast<int>(charset);
      out.hasCharset = true;
    } else if (b == kParamName) {
      if (!v.ReadTextString(out.name)) break;
    } else if (b == kParamType) {
      BYTE t;
      if (!v.PeekByte(t)) break;
      // The value is either a single byte with the high bit set or a text; both are read only to
      // get past them.
      if (t & 0x80) v.Skip(1);
      else if (!v.ReadTextString(skipped)) break;
    } else if (b == kParamStart || b == kParamStartInfo) {
      if (!v.ReadTextString(skipped)) break;
    } else {
      break;
    }
  }
  return true;
}

// The first byte decides the form: high bit set is a one-byte code, below 0x20 starts a value with
// its length, and the rest is plain text. Only the middle form can carry a name or a charset.
bool DecodeContentTypeField(Reader& r, WspContentType& out) {
  BYTE b;
  if (!r.PeekByte(b)) return r.Fail();
  if (b & 0x80) {
    r.Skip(1);
    const char* text = WspContentTypeText(b & 0x7F);
    out.mediaType = text ? text : "";
    return true;
  }
  if (b < 0x20) return DecodeContentTypeValue(r, out);
  return r.ReadTextString(out.mediaType);
}

// Returns null when the start, the count or a part cannot be read, even if earlier parts were
// good. The list points into `data`, which has to outlive it.
MmsPartListPtr DecodeMultipartBody(const BYTE* data, int length) {
  if (!data || length < 0) return nullptr;
  Reader r(data, static_cast<size_t>(length));
  BYTE first;
  if (!r.ReadByte(first) || first != kFieldContentType) {
    MmsTrace("the body does not begin with its content type (0x84)");
    return nullptr;
  }
  WspContentType bodyType;
  uint32_t count;
  if (!DecodeContentTypeField(r, bodyType) || !r.ReadUintvar(count)) return nullptr;
  if (count == 0) {
    MmsTrace("the body holds no parts");
    return nullptr;
  }
  MmsTrace("parts in the body: %d", static_cast<int>(count));

  MmsPartListPtr list(new MmsPartList);
  // The count comes from the message and is only an upper limit: a body that says five parts but
  // ends cleanly after two gives a list of two.
  for (uint32_t i = 0; i < count && !r.AtEnd(); ++i) {
    uint32_t headerLength, dataLength;
    Reader headers;
    if (!r.ReadUintvar(headerLength) || !r.ReadUintvar(dataLength)) return nullptr;
    if (!r.Split(headerLength, headers)) return nullptr;
    // After the split `r` stands at the data, whatever the headers hold. The skip that follows
    // proves that all of it lies inside the body, and the size limit is tested before the length
    // is cast to int.
    const BYTE* partData = r.position();
    if (!r.Skip(dataLength) || dataLength > velmar::wsp::kMaxLength) return nullptr;

    WspContentType type;
    if (!DecodeContentTypeField(headers, type)) return nullptr;
    // The match is exact, case included. The SMIL part does not join `parts`, its remaining
    // headers are not read, and a later one replaces an earlier one.
    if (type.mediaType == kSmilType) {
      MmsSmilPart smil;
      smil.contentType = type.mediaType;
      smil.data = partData;
      smil.dataLength = static_cast<int>(dataLength);
      list->smil = std::move(smil);
      continue;
    }

    MmsPart part;
    part.contentType = std::move(type.mediaType);
    part.nameParam = type.name;
    part.charset = type.charset;
    part.hasCharset = type.hasCharset ? 1 : 0;
    part.data = partData;
    part.dataLength = static_cast<int>(dataLength);
    // The rest of the header block: a header this reader does not know ends
    // it; the data's place does not depend on it.
    BYTE h;
    bool haveLocation = false;
    while (headers.ReadByte(h)) {
      if (h == kHeaderContentLocation) {
        if (!headers.ReadTextString(part.name)) break;
        haveLocation = true;
      } else if (h == kHeaderContentId) {
        BYTE q;
        if (!headers.PeekByte(q)) break;
        const bool quoted = q == 0x22;
        if (quoted) headers.Skip(1);
        std::string id;
        if (!headers.ReadTextString(id)) break;
        part.contentId = StripAngles(std::move(id));
        // An id without the opening quote is kept, but the header scan ends with it.
        if (!quoted) break;
      } else {
        break;
      }
    }
    // Content-Location wins over the Name parameter, even when it is empty.
    if (!haveLocation) part.name = part.nameParam;
    list->parts.push_back(std::move(part));
  }
  return list;
}

namespace {

// The iconv name of a MIBenum (the IANA character-set numbers MMS carries);
// null for UTF-8, UCS-2 and numbers not known here.
const char* CharsetName(int mib) {
  static constexpr struct {
    int mib;
    const char* name;
  } kNames[] = {
      {4, "ISO-8859-1"},    {5, "ISO-8859-2"},   {6, "ISO-8859-3"},    {7, "ISO-8859-4"},
      {8, "ISO-8859-5"},    {9, "ISO-8859-6"},   {10, "ISO-8859-7"},   {11, "ISO-8859-8"},
      {12, "ISO-8859-9"},   {13, "ISO-8859-10"}, {17, "SHIFT_JIS"},    {18, "EUC-JP"},
      {36, "CP949"},        {37, "ISO-2022-KR"}, {38, "EUC-KR"},       {39, "ISO-2022-JP"},
      {40, "ISO-2022-JP-2"}, {104, "ISO-2022-CN"}, {109, "ISO-8859-13"}, {110, "ISO-8859-14"},
      {111, "ISO-8859-15"}, {112, "ISO-8859-16"}, {113, "GBK"},        {114, "GB18030"},
      {1012, "UTF-7"},      {1013, "UTF-16BE"},  {1014, "UTF-16LE"},   {1015, "UTF-16"},
      {1017, "UTF-32"},     {2025, "GB2312"},    {2026, "BIG5"},       {2084, "KOI8-R"},
      {2088, "KOI8-U"},     {2101, "BIG5-HKSCS"}, {2250, "CP1250"},    {2251, "CP1251"},
      {2252, "CP1252"},     {2253, "CP1253"},    {2254, "CP1254"},     {2255, "CP1255"},
      {2256, "CP1256"},     {2257, "CP1257"},    {2258, "CP1258"},
  };
  for (const auto& n : kNames)
    if (n.mib == mib) return n.name;
  return nullptr;
}

}  // namespace

// Tries the declared charset first, then UTF-16 and last UTF-8. If the conversion from the
// declared charset fails, the text falls through to the later steps. The result ends at the first
// zero character.
std::u16string DecodeTextByCharset(const BYTE* data, int length, int charset, bool hasCharset) {
  if (!data || length <= 0) return {};
  const size_t n = static_cast<size_t>(length);
  if (const char* name = hasCharset ? CharsetName(charset) : nullptr) {
    std::u16string text;
    if (velmar::CodePageToUtf16(std::string_view(reinterpret_cast<const char*>(data), n), name, text))
      return CutAtZero(std::move(text));
  }
  const bool bomBE = n >= 2 && data[0] == 0xFE && data[1] == 0xFF;
  const bool bomLE = n >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  const bool bom8 = n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  // Without a declared charset, a byte order mark is enough to choose UTF-16. With one declared,
  // only UCS-2 comes here.
  if ((hasCharset && charset == kCharsetUcs2) || (!hasCharset && (bomBE || bomLE))) {
    // A mark sets the byte order and is dropped from the text; without one, UCS-2 is read
    // big-endian.
    if (bomBE || bomLE) return CutAtZero(DecodeUtf16(data + 2, n - 2, bomBE));
    return CutAtZero(DecodeUtf16(data, n, true));
  }
  // The three bytes of a UTF-8 mark are skipped, or they would show up as a character at the start
  // of the text.
  const size_t skip = bom8 ? 3 : 0;
  return CutAtZero(velmar::Utf8ToUtf16(
      std::string_view(reinterpret_cast<const char*>(data) + skip, n - skip)));
}
