#include "mms/codec/MmsPdu.h"

#include "mms/codec/MmsMultipart.h"
#include "platform/core/utf.h"

using velmar::wsp::Reader;

namespace {

enum : BYTE {
  kBcc = 0x81,
  kCc = 0x82,
  kContentType = 0x84,
  kDate = 0x85,
  kDeliveryReport = 0x86,
  kExpiry = 0x88,
  kFrom = 0x89,
  kMessageClass = 0x8A,
  kMessageId = 0x8B,
  kMessageType = 0x8C,
  kMmsVersion = 0x8D,
  kPriority = 0x8F,
  kReadReport = 0x90,
  kSubject = 0x96,
  kTo = 0x97,
  kTransactionId = 0x98,
};

// application/vnd.wap.multipart.related as a short integer.
constexpr BYTE kRelatedParts = 0x80 | 0x33;
constexpr BYTE kYes = 0x80;
constexpr BYTE kAddressPresent = 0x80;

// A field whose value is one code byte. A value of another form (a class
// given as a text, say) is skipped and reads as 0.
bool ReadCodeByte(Reader& r, BYTE& code) {
  BYTE b;
  if (!r.PeekByte(b)) return r.Fail();
  if (b & 0x80) return r.ReadByte(code);
  code = 0;
  return r.SkipValue();
}

// Text of an Encoded-string-value: either a Text-string, or a value length
// holding a charset and the text. The reader always ends after the value.
bool ReadEncodedText(Reader& r, std::u16string& out) {
  BYTE b;
  if (!r.PeekByte(b)) return r.Fail();
  if (b == 0 || b >= 0x20) {
    std::string text;
    if (!r.ReadTextString(text)) return false;
    out = velmar::Utf8ToUtf16(text);
    return true;
  }
  uint32_t length;
  Reader v;
  if (!r.ReadValueLength(length) || !r.Split(length, v)) return false;
  uint64_t charset = 0;
  if (!v.ReadIntegerValue(charset)) {  // a value too short for a charset is an empty text
    out.clear();
    return true;
  }
  BYTE q;
  if (v.PeekByte(q) && q == 0x7F) v.Skip(1);
  out = DecodeTextByCharset(v.position(), static_cast<int>(v.left()),
                            static_cast<int>(charset), true);
  return true;
}

void Append(std::string& list, const std::string& address) {
  if (address.empty()) return;
  if (!list.empty()) list += ';';
  list += address;
}

}  // namespace

void FreePduRecord(MmsPduRecord* record) { delete record; }

namespace {

constexpr BYTE kSendRequest = 0x80;
constexpr BYTE kVersion10 = 0x90;
constexpr uint64_t kUtf8Charset = 106;

// An Encoded-string-value in its charset form: value length, UTF-8's
// charset, the text and its zero.
void WriteUtf8EncodedString(std::vector<BYTE>& out, const std::string& text) {
  std::vector<BYTE> value;
  velmar::wsp::WriteIntegerValue(value, kUtf8Charset);
  velmar::wsp::WriteTextString(value, text);
  velmar::wsp::WriteValueLength(out, static_cast<uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

}  // namespace

std::vector<BYTE> EncodeSendHeaders(const std::string& transactionId, const std::vector<std::string>& to,
                                    const std::u16string& subject) {
  std::vector<BYTE> out{kMessageType, kSendRequest, kTransactionId};
  velmar::wsp::WriteTextString(out, transactionId);
  out.insert(out.end(), {kMmsVersion, kVersion10});
  for (const std::string& address : to) {
    if (address.empty()) continue;
    out.push_back(kTo);
    WriteUtf8EncodedString(out, address.find('@') == std::string::npos ? address + "/TYPE=PLMN" : address);
  }
  if (!subject.empty()) {
    out.push_back(kSubject);
    WriteUtf8EncodedString(out, velmar::Utf16ToUtf8(subject));
  }
  return out;
}

bool DecodeEncodedString(Reader& r, std::u16string& text) { return ReadEncodedText(r, text); }

bool DecodeAddress(Reader& r, std::string& address) {
  std::u16string wide;
  if (!ReadEncodedText(r, wide)) return false;
  address = velmar::Utf16ToUtf8(wide);
  if (address.find('@') == std::string::npos) {
    const size_t slash = address.find('/');
    if (slash != std::string::npos) address.resize(slash);
  }
  return true;
}

namespace {

// Whether the bytes are a multipart body without its Content-Type: a count
// of parts, then that many parts (header and data lengths, headers, data),
// ending exactly where the bytes end.
bool ReadsAsCountedParts(const BYTE* data, int length) {
  Reader r(data, static_cast<size_t>(length));
  uint32_t count = 0;
  if (!r.ReadUintvar(count) || count == 0) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t headerLength = 0, dataLength = 0;
    if (!r.ReadUintvar(headerLength) || !r.ReadUintvar(dataLength) || !r.Skip(headerLength) || !r.Skip(dataLength))
      return false;
  }
  return r.AtEnd() && r.ok();
}

}  // namespace

MmsPduRecordPtr DecodeMmsPdu(int length, const BYTE* data) {
  if (!data || length <= 0) return nullptr;
  MmsPduRecordPtr rec(new MmsPduRecord);
  // The body a phone keeps of a message the suite wrote to it: the write
  // sends a message from its body's count of parts on, the header fields
  // and the Content-Type left out, and a read gives back those bytes. Its
  // Content-Type is put back (a related multipart, as every message the
  // suite makes is), so it opens whole. The count is a uintvar: from 128
  // parts on its first byte has the top bit a header field's code has, so
  // such bytes are told by reading them as counted parts to their end.
  if (!(data[0] & 0x80) || ReadsAsCountedParts(data, length)) {
    rec->body = {kContentType, kRelatedParts};
    rec->body.insert(rec->body.end(), data, data + length);
    rec->bodyLength = static_cast<int>(rec->body.size());
    return rec;
  }
  Reader r(data, static_cast<size_t>(length));
  BYTE field;
  while (r.PeekByte(field)) {
    if (field == kContentType) {
      rec->body.assign(r.position(), r.position() + r.left());
      rec->bodyLength = static_cast<int>(rec->body.size());
      break;
    }
    // Header fields are codes with bit 7 set; anything else is not a header.
    if (!(field & 0x80)) return nullptr;
    r.Skip(1);
    bool ok = true;
    std::string text;
    switch (field) {
      case kBcc:
        ok = DecodeAddress(r, text);
        break;
      case kCc:
        ok = DecodeAddress(r, text);
        Append(rec->cc, text);
        break;
      case kTo:
        ok = DecodeAddress(r, text);
        Append(rec->to, text);
        break;
      case kDate: {
        uint64_t seconds;
        ok = r.ReadLongInteger(seconds);
        rec->date = static_cast<int>(static_cast<uint32_t>(seconds));
        break;
      }
      case kDeliveryReport:
      case kReadReport: {
        BYTE b = 0;
        ok = ReadCodeByte(r, b);
        (field == kDeliveryReport ? rec->deliveryReport : rec->readReport) = b == kYes ? 1 : 0;
        break;
      }
      case kFrom: {
        uint32_t n;
        Reader v;
        ok = r.ReadValueLength(n) && r.Split(n, v);
        BYTE token;
        if (ok && v.ReadByte(token) && token == kAddressPresent) {
          std::string from;
          if (DecodeAddress(v, from)) rec->from = from;
        }
        break;
      }
      case kMessageClass:
        ok = ReadCodeByte(r, rec->messageClass);
        break;
      case kPriority:
        ok = ReadCodeByte(r, rec->priority);
        break;
      case kMessageId:
        ok = r.ReadTextString(rec->messageId);
        break;
      case kTransactionId:
        ok = r.ReadTextString(rec->transactionId);
        break;
      case kSubject:
        ok = DecodeEncodedString(r, rec->subject);
        break;
      case kExpiry:
      case kMessageType:
      case kMmsVersion:
      default:
        // Not kept: newer and less common fields (Sender-Visibility,
        // Message-Size, Retrieve-Status, Previously-Sent-By ...) included.
        ok = r.SkipValue();
        break;
    }
    if (!ok) return nullptr;
  }
  return rec;
}
