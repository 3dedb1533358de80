// libFuzzer target for everything the codec reads from outside: the header
// fields, the multipart body and the SMIL layout.
#include <cstddef>
#include <cstdint>

#include "mms/codec/MmsCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  MmsPduRecordPtr rec = DecodeMmsPdu(static_cast<int>(size), data);
  MmsCodec codec;
  if (rec && rec->bodyLength > 0) codec.fnPAR_ParseMmsContent(rec->body.data(), rec->bodyLength);
  // The same bytes as a body of their own, so inputs need no header.
  codec.fnPAR_ParseMmsContent(data, static_cast<int>(size));
  MmsAttachmentInfo info;
  for (int i = 0; codec.fnPAR_GetAttachment(i, &info); ++i) {
  }
  return 0;
}
