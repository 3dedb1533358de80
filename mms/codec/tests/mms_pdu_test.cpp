#include "mms/codec/MmsPdu.h"

#include <gtest/gtest.h>

#include "mms/codec/MmsMultipart.h"
#include "mms/codec/tests/test_util.h"

using mmstest::Bytes;

namespace {

MmsPduRecordPtr Decode(const std::vector<BYTE>& in) {
  return DecodeMmsPdu(static_cast<int>(in.size()), in.data());
}

const char* kBody = "84 A3 01 02 01 83 00 \"x\"";

}  // namespace

TEST(MmsPdu, BodyOnlyFileReadsAsBody) {
  const std::vector<BYTE> in = Bytes(kBody);
  MmsPduRecordPtr rec = Decode(in);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->bodyLength, static_cast<int>(in.size()));
  EXPECT_EQ(rec->body, in);
  EXPECT_TRUE(rec->from.empty() && rec->to.empty() && rec->subject.empty());
  EXPECT_FALSE(DecodeMmsPdu(0, in.data()));
  EXPECT_FALSE(DecodeMmsPdu(-5, in.data()));
  EXPECT_FALSE(DecodeMmsPdu(4, nullptr));
}

// What a phone gives back of a message the suite stored on it: the body
// from its count of parts on, as the write sent it. It reads as the
// message's body with its Content-Type put back, whose parts decode.
TEST(MmsPdu, ThePhonesBodyOfAStoredMessageReadsWithItsContentType) {
  const std::vector<BYTE> parts = Bytes("01 02 01 83 00 \"x\"");
  MmsPduRecordPtr rec = Decode(parts);
  ASSERT_TRUE(rec);
  std::vector<BYTE> whole = Bytes("84 B3");
  whole.insert(whole.end(), parts.begin(), parts.end());
  EXPECT_EQ(rec->body, whole);
  EXPECT_EQ(rec->bodyLength, static_cast<int>(whole.size()));
  MmsPartListPtr list = DecodeMultipartBody(rec->body.data(), rec->bodyLength);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->parts.size(), 1u);
  EXPECT_EQ(list->parts[0].dataLength, 1);
  // Bytes of neither kind read as no body.
  const std::vector<BYTE> junk = Bytes("\"not a message\"");
  MmsPduRecordPtr other = Decode(junk);
  EXPECT_TRUE(!other || !DecodeMultipartBody(other->body.data(), other->bodyLength));
}

// The count of parts is a uintvar: from 128 parts on its first byte is 0x81
// or more, the top bit of a header field's code. Such a body still reads
// back whole, and so does a message with its header fields.
TEST(MmsPdu, ThePhonesBodyReadsWholeWhateverItsCountOfParts) {
  for (const uint32_t count : {1u, 127u, 128u, 300u, 16384u}) {
    std::vector<BYTE> parts;
    velmar::wsp::WriteUintvar(parts, count);
    for (uint32_t i = 0; i < count; ++i) parts.insert(parts.end(), {0x01, 0x01, 0x83, 'x'});
    MmsPduRecordPtr rec = Decode(parts);
    ASSERT_TRUE(rec) << count;
    EXPECT_TRUE(rec->from.empty() && rec->to.empty() && rec->subject.empty()) << count;
    MmsPartListPtr list = DecodeMultipartBody(rec->body.data(), rec->bodyLength);
    ASSERT_TRUE(list) << count;
    EXPECT_EQ(list->parts.size(), count);
  }
  // A whole message, its header fields first, is not taken for counted
  // parts, nor is a file that begins with the Content-Type.
  const std::vector<BYTE> whole = Bytes("8C 84 98 \"T-1\" 00 96 \"Hi\" 00 " + std::string(kBody));
  MmsPduRecordPtr rec = Decode(whole);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->subject, u"Hi");
  EXPECT_EQ(rec->body, Bytes(kBody));
}

// The header fields a kept message gets in front of its body read back as
// they were given: the receivers (numbers and an address), a subject in
// any script, and the body unchanged after them.
TEST(MmsPdu, SendHeadersReadBackWithTheBodyAfterThem) {
  const std::vector<BYTE> body = Bytes(kBody);
  for (const std::u16string& subject : {std::u16string(u"Trip"), std::u16string(u"\u00c9t\u00e9 \u6c49"), std::u16string()}) {
    std::vector<BYTE> whole = EncodeSendHeaders("T-7", {"+4912", "", "b@c.d", "5550123"}, subject);
    ASSERT_EQ(whole[0], 0x8C);
    whole.insert(whole.end(), body.begin(), body.end());
    MmsPduRecordPtr rec = Decode(whole);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->transactionId, "T-7");
    EXPECT_EQ(rec->to, "+4912;b@c.d;5550123");
    EXPECT_EQ(rec->subject, subject);
    EXPECT_EQ(rec->body, body);
  }
}

TEST(MmsPdu, KeptFields) {
  const std::vector<BYTE> in = Bytes(
      "8C 84 98 \"T-1\" 00 8D 90 85 04 3E 03 8B 20 8B \"mid@x\" 00"
      " 89 11 80 \"+4912/TYPE=PLMN\" 00"
      " 97 \"+123/TYPE=PLMN\" 00 97 \"b@c.d/e\" 00 97 0A EA \"555/TYPE\" 00"
      " 82 \"777\" 00 81 \"888\" 00"
      " 86 80 90 81 8A 82 8F 82 88 05 81 03 01 51 80"
      " 96 \"Hi\" 00 "
      + std::string(kBody));
  MmsPduRecordPtr rec = Decode(in);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->transactionId, "T-1");
  EXPECT_EQ(rec->messageId, "mid@x");
  EXPECT_EQ(rec->date, 0x3E038B20);
  EXPECT_EQ(rec->from, "+4912");
  EXPECT_EQ(rec->to, "+123;b@c.d/e;555");
  EXPECT_EQ(rec->cc, "777");
  EXPECT_EQ(rec->deliveryReport, 1);
  EXPECT_EQ(rec->readReport, 0);
  EXPECT_EQ(rec->messageClass, 0x82);
  EXPECT_EQ(rec->priority, 0x82);
  EXPECT_EQ(rec->subject, u"Hi");
  EXPECT_EQ(rec->body, Bytes(kBody));
}

TEST(MmsPdu, SubjectForms) {
  struct Case {
    const char* name;
    const char* field;
    std::u16string subject;
  } cases[] = {
      {"text", "96 \"Plain\" 00", u"Plain"},
      {"quoted text", "96 7F C3 A9 \"t\" 00", u"\u00e9t"},
      {"empty", "96 00", u""},
      {"utf-8 charset", "96 05 EA C3 A9 \"a\" 00", u"\u00e9a"},
      {"us-ascii charset", "96 04 83 \"ok\" 00", u"ok"},
      {"quote after charset", "96 05 EA 7F \"ab\" 00", u"ab"},
      {"ucs-2 long charset", "96 08 02 03 E8 00 48 00 49 00", u"HI"},
      {"ucs-2 with mark", "96 09 02 03 E8 7F FE FF 04 10 00", u"\u0410"},
      {"uintvar value length", "96 1F 03 EA \"z\" 00", u"z"},
      {"no terminator within value", "96 03 EA \"ab\"", u"ab"},
      // Other character sets, by their MIBenum.
      {"iso-8859-1 charset", "96 07 84 \"Gr\" FC DF \"e\" 00", u"Gr\u00fc\u00dfe"},
      {"shift_jis charset", "96 06 91 8E 52 93 63 00", u"\u5c71\u7530"},
      {"big5 long charset", "96 08 02 07 EA B3 AF A4 6A 00", u"\u9673\u5927"},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> in = Bytes(std::string("8C 84 ") + c.field + " 8D 90 " + kBody);
    MmsPduRecordPtr rec = Decode(in);
    ASSERT_TRUE(rec) << c.name;
    EXPECT_EQ(rec->subject, c.subject) << c.name;
    EXPECT_FALSE(rec->body.empty()) << c.name;  // the value length was followed exactly
  }
}

TEST(MmsPdu, FromInsertAddressAndEncodedAddresses) {
  const std::vector<BYTE> in = Bytes("89 01 81 97 10 EA \"tdpt@ajajg.cdm\" 00 " + std::string(kBody));
  MmsPduRecordPtr rec = Decode(in);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->from, "");
  EXPECT_EQ(rec->to, "tdpt@ajajg.cdm");
}

// Newer fields are skipped by the form of their value; only a value that
// cannot be skipped, or a byte that is no field, makes the message unreadable.
TEST(MmsPdu, UnknownFieldsAreSkipped) {
  const std::vector<BYTE> in = Bytes(
      "8C 84 94 81 8E 02 12 34 99 80 9A \"Retrieved\" 00 A0 06 80 \"+1\" 00 81 00"
      " 87 07 80 05 3E 00 00 00 01 FF 1F 02 AB CD 96 \"S\" 00 " + std::string(kBody));
  MmsPduRecordPtr rec = Decode(in);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->subject, u"S");
  EXPECT_EQ(rec->body, Bytes(kBody));

  const char* unreadable[] = {
      "8C 84 94",                    // value missing
      "8C 84 9A \"no end\"",         // text without terminator
      "8C 84 A0 1F 10 00",           // value length past the end
      "8C 84 41 42 00 " ,            // not a field code
      "89 1F 8F FF FF FF 7F 80",     // From value length past the end
      "85 09 01",                    // date length past the end
  };
  for (const char* u : unreadable) EXPECT_FALSE(Decode(Bytes(u))) << u;
}

TEST(MmsPdu, HeaderWithoutContentTypeHasNoBody) {
  MmsPduRecordPtr rec = Decode(Bytes("8C 84 96 \"Only\" 00"));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->subject, u"Only");
  EXPECT_EQ(rec->bodyLength, 0);
  EXPECT_TRUE(rec->body.empty());
}

TEST(MmsPdu, TruncatedHeadersNeverReadPastTheEnd) {
  const std::vector<BYTE> full = Bytes(
      "8C 84 98 \"T-1\" 00 89 11 80 \"+4912/TYPE=PLMN\" 00 96 05 EA C3 A9 \"a\" 00"
      " 88 05 81 03 01 51 80 85 04 3E 03 8B 20 " + std::string(kBody));
  for (size_t n = 1; n < full.size(); ++n) {
    std::vector<BYTE> cut(full.begin(), full.begin() + static_cast<long>(n));
    MmsPduRecordPtr rec = Decode(cut);
    if (!rec) continue;
    EXPECT_LE(rec->body.size(), n);
  }
}
