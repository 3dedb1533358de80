#pragma once
// The MMS header fields of a message received from a phone, read up to the
// Content-Type field; everything from that field on is the multipart body.
// A file the composer wrote begins with the Content-Type field and reads as
// a record whose header fields are all empty; so does the body a phone
// keeps of a message the suite stored there (its count of parts first: the
// suite writes a message to a phone without its header fields and
// Content-Type), its Content-Type put back.
#include <memory>
#include <string>
#include <vector>

#include "mms/codec/WspEncoding.h"
#include "platform/core/types.h"

struct MmsPduRecord {
  int deliveryReport = 0;  // 1 yes, 0 no
  int readReport = 0;      // 1 yes, 0 no
  BYTE messageClass = 0;   // the field's byte (0x80 personal ...), 0 when absent or a text
  BYTE priority = 0;       // the field's byte (0x80 low, 0x81 normal, 0x82 high)
  int date = 0;            // seconds since 1970-01-01
  int bodyLength = 0;
  std::vector<BYTE> body;  // from the Content-Type byte 0x84 on; empty when there is none
  std::string transactionId;
  std::string messageId;
  std::string from;  // addresses without "/TYPE=..."; several receivers joined by ";"
  std::string to;
  std::string cc;
  std::u16string subject;  // whatever its encoding in the file
};

void FreePduRecord(MmsPduRecord* record);
struct MmsPduRecordDeleter {
  void operator()(MmsPduRecord* record) const { FreePduRecord(record); }
};
using MmsPduRecordPtr = std::unique_ptr<MmsPduRecord, MmsPduRecordDeleter>;

// The header fields of a message to send, to go in front of a multipart
// body that begins with its Content-Type: the message type (m-send-req),
// `transactionId`, the version (1.0), a To field for each receiver (a number
// as "<number>/TYPE=PLMN", an address with "@" as it stands) and the
// subject, both as UTF-8 (charset 106); no Subject field for an empty one.
// With the body after them they make a whole message file, which keeps its
// receivers and subject and which DecodeMmsPdu reads back.
std::vector<BYTE> EncodeSendHeaders(const std::string& transactionId, const std::vector<std::string>& to,
                                    const std::u16string& subject);

// Null for no input, a length of 0 or less, or header fields that cannot be
// read. Fields this reader does not keep are skipped by the general rules of
// header values, so messages carrying newer fields still read.
MmsPduRecordPtr DecodeMmsPdu(int length, const BYTE* data);

// An address field's value (a text, or a charset and a text): a text with
// "@" is kept whole, any other is cut at its first "/" ("+123/TYPE=PLMN"
// gives "+123"). The result is UTF-8.
bool DecodeAddress(velmar::wsp::Reader& r, std::string& address);
// An Encoded-string-value: a text, or a value length, a charset and a text.
bool DecodeEncodedString(velmar::wsp::Reader& r, std::u16string& text);
