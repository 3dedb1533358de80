// The wire format shared by the command channel and the simulator: frames,
// byte stuffing with resynchronisation after noise, and AT text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/jobrunner/PhoneProtocol.h"

using namespace phoneproto;

namespace {

// Builds a frame that differs between calls by payload size and id alone, so a test can call it
// again for the expected value. Payload byte i is i * 7 cut to eight bits: Sample(3) holds 0, 7,
// 14. No length is set here, so the encoder has to take it from the payload vector.
Frame Sample(size_t payload, uint16_t id = 0x4103) {
  Frame f;
  f.version = 2;
  f.token = 0x1122334455667788ull;
  f.header.kind = 2;
  f.header.dest = 5;
  f.header.cls = 9;
  f.header.id = id;
  f.header.result = 1;
  for (size_t i = 0; i < payload; ++i) f.payload.push_back(static_cast<uint8_t>(i * 7));
  return f;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST(PhoneProtocol, FrameLayoutIsLittleEndianWithTokenBeforeRecordHeader) {
  Frame f = Sample(3);
  std::vector<uint8_t> b = EncodeFrame(f);
  // Four bytes of length field, 32 of fixed header and 3 of payload. The length field leaves
  // itself out, hence 35 in the first byte. The fixed header is magic (4 to 7), version word (8 to
  // 11), token (12 to 19) and a 16-byte record header from 20, so the payload starts at 36.
  ASSERT_EQ(b.size(), 4u + 32u + 3u);
  EXPECT_EQ(b[0], 35);  // length after the length field
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), "VPH1");
  EXPECT_EQ(b[8], 2);  // command-set version
  // The OR is zero just when all three upper bytes of the version word are zero.
  EXPECT_EQ(b[9] | b[10] | b[11], 0);
  EXPECT_EQ(b[12], 0x88);  // token, low byte first
  EXPECT_EQ(b[19], 0x11);
  EXPECT_EQ(b[20], 2);     // record header: kind
  EXPECT_EQ(b[24], 5);
  EXPECT_EQ(b[25], 9);
  EXPECT_EQ(b[26], 0x03);  // id 0x4103
  EXPECT_EQ(b[27], 0x41);
  EXPECT_EQ(b[29], 1);     // success flag at record byte 9
  EXPECT_EQ(b[32], 3);     // payload length at record byte 12
}

TEST(PhoneProtocol, StreamDecoderReassemblesSplitAndBackToBackFrames) {
  std::vector<uint8_t> all = EncodeFrame(Sample(0));
  // The largest payload allowed tests the upper bound of the length check, and the second id shows
  // that the frames come out in the order they were sent.
  std::vector<uint8_t> second = EncodeFrame(Sample(kMaxPayload, 38));
  all.insert(all.end(), second.begin(), second.end());
  StreamDecoder d;
  std::vector<Frame> out;
  // Pieces of seven fit no field boundary. The first frame is 36 bytes long, so the piece at
  // offset 35 carries its last byte and the first six of the second frame. The decoder has to
  // finish one frame and keep the rest for the next call.
  for (size_t i = 0; i < all.size(); i += 7) ASSERT_TRUE(d.Feed(all.data() + i, std::min<size_t>(7, all.size() - i), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].header.id, 0x4103);
  EXPECT_EQ(out[0].token, 0x1122334455667788ull);
  EXPECT_EQ(out[1].header.id, 38);
  EXPECT_EQ(out[1].payload, Sample(kMaxPayload, 38).payload);
}

TEST(PhoneProtocol, StreamDecoderRefusesBrokenStreams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> badMagic = EncodeFrame(Sample(1));
  badMagic[4] = 'X';
  std::vector<uint8_t> lengthMismatch = EncodeFrame(Sample(4));
  // Byte 32 is the low byte of the payload length in the record header. The outer length still
  // says 36, which leaves room for 4 payload bytes, so the two lengths disagree.
  lengthMismatch[32] = 9;  // record says 9 payload bytes, frame holds 4
  std::vector<uint8_t> tooLong = EncodeFrame(Sample(1));
  // The low three bytes make the length 0x00FFFFFF, 16777215. It has to be refused from the length
  // alone, since waiting for that many bytes would stall the stream.
  tooLong[0] = tooLong[1] = tooLong[2] = 0xFF;
  // A length of 4 covers the magic and nothing else, while the fixed header needs 32.
  std::vector<uint8_t> tooShort = {4, 0, 0, 0, 'V', 'P', 'H', '1'};
  for (const Case& c : {Case{"bad magic", badMagic}, Case{"length mismatch", lengthMismatch},
                        Case{"length beyond any frame", tooLong}, Case{"length below the header", tooShort}}) {
    StreamDecoder d;
    std::vector<Frame> out;
    // The length-prefixed stream has no marker at which to start again, so an error is reported to
    // the caller. The serial decoder below instead skips to the next frame.
    EXPECT_FALSE(d.Feed(c.bytes.data(), c.bytes.size(), out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(PhoneProtocol, Crc16X25CheckValue) {
  // The nine ASCII digits are the customary check input for CRC algorithms. A wrong initial value,
  // bit order or final inversion gives another result.
  std::vector<uint8_t> check = Bytes("123456789");
  EXPECT_EQ(Crc16X25(check.data(), check.size()), 0x906E);
}

TEST(PhoneProtocol, SerialFrameEscapesFlagAndEscapeBytes) {
  Frame f = Sample(0);
  // The flag and the escape byte themselves, then 0x20 and 0x5E, which in PPP stuffing are the XOR
  // mask and what follows the escape for a stuffed flag. Standing alone, those two must come back
  // unchanged.
  f.payload = {0x7E, 0x7D, 0x20, 0x5E};
  std::vector<uint8_t> s = EncodeSerialFrame(f);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s.front(), kFlag);
  EXPECT_EQ(s.back(), kFlag);
  // The first and last bytes are the delimiters. A bare flag between them would end the frame
  // early at the receiver.
  for (size_t i = 1; i + 1 < s.size(); ++i) EXPECT_NE(s[i], kFlag) << i;
  SerialDecoder d;
  std::vector<Frame> frames;
  std::string text;
  d.Feed(s.data(), s.size(), frames, text);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, f.payload);
  EXPECT_TRUE(text.empty());
}

// Noise of the kinds a serial line produces, each followed by one good frame
// that must come through whole.
TEST(PhoneProtocol, SerialDecoderFindsTheFrameAfterLineNoise) {
  struct Case {
    const char* what;
    std::vector<uint8_t> noise;
  };
  // The payload is 0, 7, 14, 21, 28, with no flag or escape among its bytes.
  std::vector<uint8_t> good = EncodeSerialFrame(Sample(5));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 20);  // a frame cut short
  std::vector<uint8_t> corrupted = good;
  corrupted[30] ^= 0x01;  // CRC fails
  // In several cases the first flag after the noise is the good frame's own opening flag. After
  // 0x7E A B C it closes the bad run, and it must still open the good frame. An escape pending
  // before a flag must likewise not alter a byte of the frame that follows.
  const Case cases[] = {
      {"plain garbage", Bytes("\x01\x02garbage\xff")},
      {"stray flags", {0x7E, 0x7E, 0x7E}},
      {"flag then bytes without closing flag", {0x7E, 'A', 'B', 'C'}},
      {"escape before flag", {0x7E, 0x55, 0x7D, 0x7E}},
      {"truncated frame", truncated},
      {"corrupted frame", corrupted},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stream = c.noise;
    // Noise and frame go in as one buffer, so the decoder gets no hint from call boundaries where
    // the noise ends.
    stream.insert(stream.end(), good.begin(), good.end());
    SerialDecoder d;
    std::vector<Frame> frames;
    std::string text;
    d.Feed(stream.data(), stream.size(), frames, text);
    // Exactly one frame: the truncated and corrupted ones must not be delivered as well. What
    // becomes of the noise as text is left unchecked.
    ASSERT_EQ(frames.size(), 1u) << c.what;
    EXPECT_EQ(frames[0].payload, Sample(5).payload) << c.what;
  }
}

// Text after the last frame of a data call that has ended (a PPP frame, no
// frame of ours): the command the host sends next and the modem's answer
// come through as text at once, not held as the start of a frame until the
// next flag.
TEST(PhoneProtocol, SerialDecoderTakesTextAfterAFrameOfAnotherKind) {
  // FF 03 is the PPP address and control pair, 00 21 the protocol number of IPv4, and 7D 5E a
  // stuffed 0x7E. The whole is well delimited but does not decode to a Frame.
  const std::vector<uint8_t> ppp = {0x7E, 0xFF, 0x03, 0x00, 0x21, 'a', 'b', 'c', 0x7D, 0x5E, 'd', 0x7E};
  // Starts at 'a', so the one flag the decoder sees closes a frame whose beginning it missed. It
  // looks just like an opening flag.
  std::vector<uint8_t> tail(ppp.begin() + 5, ppp.end());  // its end only, the flag that opened it read before
  const struct {
    const char* what;
    std::vector<uint8_t> before;
    std::string after;
  } rows[] = {
      {"the host's command after a whole frame", ppp, "AT\r"},
      {"the host's command after a frame's end", tail, "AT+CIMI\r"},
      {"the modem's answer after a whole frame", ppp, "\r\nOK\r\n"},
  };
  for (const auto& r : rows) {
    SerialDecoder d;
    std::vector<Frame> frames;
    std::string text;
    d.Feed(r.before.data(), r.before.size(), frames, text);
    // Part of the tail may already have come out as text before its flag was read. Clearing leaves
    // just what the second call adds.
    text.clear();
    d.Feed(reinterpret_cast<const uint8_t*>(r.after.data()), r.after.size(), frames, text);
    // The text must be complete after this call, with no later flag to release it. A modem answer
    // held back would leave the command waiting.
    EXPECT_EQ(text, r.after) << r.what;
    EXPECT_TRUE(frames.empty()) << r.what;
    // A good frame still comes through after it.
    const std::vector<uint8_t> good = EncodeSerialFrame(Sample(3));
    d.Feed(good.data(), good.size(), frames, text);
    ASSERT_EQ(frames.size(), 1u) << r.what;
    EXPECT_EQ(frames[0].payload, Sample(3).payload) << r.what;
  }
}

TEST(PhoneProtocol, SerialDecoderPassesTextBetweenFrames) {
  std::vector<uint8_t> stream = Bytes("\r\nOK\r\n");
  std::vector<uint8_t> f = EncodeSerialFrame(Sample(1));
  stream.insert(stream.end(), f.begin(), f.end());
  std::string after = "\r\n+CPIN: READY\r\n";
  stream.insert(stream.end(), after.begin(), after.end());
  SerialDecoder d;
  std::vector<Frame> frames;
  std::string text;
  d.Feed(stream.data(), stream.size(), frames, text);
  EXPECT_EQ(frames.size(), 1u);
  // Both pieces arrive joined, with their line ends kept and no byte of the frame between them.
  EXPECT_EQ(text, "\r\nOK\r\n" + after);
}

TEST(AtCommands, BuildsTheThreeForms) {
  std::string line;
  // The arguments are the command id, the form, the payload and its size. Form 1 is the bare
  // command, 2 sets values after "=", and 3 asks with "?". The line comes back without a carriage
  // return; AtLineText adds that.
  ASSERT_TRUE(BuildAtCommand(1, 1, nullptr, 0, line));
  EXPECT_EQ(line, "AT");
  ASSERT_TRUE(BuildAtCommand(276, 1, nullptr, 0, line));
  EXPECT_EQ(line, "AT+CIMI");
  ASSERT_TRUE(BuildAtCommand(769, 3, nullptr, 0, line));
  EXPECT_EQ(line, "AT+CPIN?");

  // A fixed-width record: byte 0 gives the leading 1, offset 4 the type, offset 14 the access
  // point name. The zero fill ends the strings and leaves the last field as empty quotes.
  uint8_t pdp[354] = {};
  pdp[0] = 1;
  std::memcpy(pdp + 4, "IP", 2);
  std::memcpy(pdp + 14, "internet.example", 16);
  ASSERT_TRUE(BuildAtCommand(771, 2, pdp, sizeof pdp, line));
  EXPECT_EQ(line, "AT+CGDCONT=1,\"IP\",\"internet.example\",\"\"");

  // Eight 32-bit integers in the machine's byte order, 32 bytes in all, printed in decimal in the
  // order they are stored.
  int32_t qos[8] = {1, 2, 64, 384, 0, 0, 0, 1500};
  ASSERT_TRUE(BuildAtCommand(773, 2, reinterpret_cast<uint8_t*>(qos), sizeof qos, line));
  EXPECT_EQ(line, "AT+CGEQREQ=1,2,64,384,0,0,0,1500");
}

// The attention command deletes what a stopped writer left on the modem's
// command line before it; the others go as they are.
TEST(AtCommands, TheAttentionErasesAHalfWrittenLine) {
  EXPECT_EQ(AtLineText(1, "AT"), std::string(kAtLineErase, '\b') + "AT\r");
  EXPECT_EQ(AtLineText(769, "AT+CPIN?"), "AT+CPIN?\r");
  // Longer than any line the dial-up side or its chat script writes.
  EXPECT_GT(kAtLineErase, std::string("AT+CGDCONT=8,\"IPV4V6\",\"" + std::string(100, 'a') + "\"").size());
}

TEST(AtCommands, RefusesWhatWouldEndOrSplitTheCommand) {
  struct Case {
    const char* what;
    const char* apn;
  };
  // The name is written between quotes on a line that ends with a carriage return. A quote would
  // close the string, a semicolon can join a second command, and a carriage return would send the
  // line early.
  for (const Case& c : {Case{"quote", "a\"b"}, Case{"semicolon", "a;AT+CFUN=0"}, Case{"carriage return", "a\rATD123"},
                        Case{"control character", "a\x01"}, Case{"delete", "a\x7f"}}) {
    uint8_t pdp[354] = {};
    // Copied without its terminator; the zeroed record supplies it.
    std::memcpy(pdp + 14, c.apn, std::strlen(c.apn));
    std::string line, why;
    EXPECT_FALSE(BuildAtCommand(771, 2, pdp, sizeof pdp, line, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  std::string line;
  EXPECT_FALSE(BuildAtCommand(9999, 1, nullptr, 0, line)) << "unknown id";
  // Command 276 exists in form 1, as the test above shows, so the refusal here depends on the pair
  // of id and form.
  EXPECT_FALSE(BuildAtCommand(276, 2, nullptr, 0, line)) << "form not offered";
  EXPECT_FALSE(BuildAtCommand(276, 4, nullptr, 0, line)) << "no such form";
  // Eight bytes where 773 takes 32; without the size check the builder would read past the array.
  uint8_t shortPayload[8] = {};
  EXPECT_FALSE(BuildAtCommand(773, 2, shortPayload, sizeof shortPayload, line)) << "short payload";
}

TEST(AtCommands, StringFieldFillingItsWidthIsTakenWhole) {
  uint8_t pdp[354] = {};
  // Fills bytes 4 to 13, right up to the name field at 14. The reader has to stop at the field's
  // width and still keep the tenth character.
  std::memset(pdp + 4, 'X', 10);  // no terminator inside the 10-byte field
  std::string line;
  ASSERT_TRUE(BuildAtCommand(771, 2, pdp, sizeof pdp, line));
  EXPECT_EQ(line, "AT+CGDCONT=0,\"XXXXXXXXXX\",\"\",\"\"");
}

TEST(AtCommands, ParsesCommandLinesAsThePhoneReadsThem) {
  std::string name, params;
  uint8_t form = 0;
  // Lower case is accepted and the name comes back in capitals with its plus sign. The form
  // numbers are those BuildAtCommand takes.
  ASSERT_TRUE(ParseAtCommandLine("at+cpin?", name, form, params));
  EXPECT_EQ(name, "+CPIN");
  EXPECT_EQ(form, 3);
  // The closing carriage return is dropped, while the quotes stay in the parameters.
  ASSERT_TRUE(ParseAtCommandLine("AT+CGDCONT=1,\"IP\"\r", name, form, params));
  EXPECT_EQ(name, "+CGDCONT");
  EXPECT_EQ(form, 2);
  EXPECT_EQ(params, "1,\"IP\"");
  ASSERT_TRUE(ParseAtCommandLine("AT", name, form, params));
  // The bare attention command has no name, so an empty name with form 1 is a valid result and not
  // a failure.
  EXPECT_EQ(name, "");
  EXPECT_EQ(form, 1);
  EXPECT_FALSE(ParseAtCommandLine("garbage", name, form, params));
}

// Answers as modems send them, fed in awkward pieces.
TEST(AtCommands, InterpretsAnswers) {
  struct Case {
    const char* what;
    uint16_t id;
    const char* command;
    const char* answer;
    uint8_t success;
    const char* payload;
  };
  // OK ends an answer but does not by itself mean success. "+CREG: 0,2" ends with OK and still
  // gives 0, because the second number must be 1 (home) or 5 (roaming). The payload loses the
  // command's own prefix, as in "READY", but an error line is kept whole.
  const Case cases[] = {
      {"bare OK", 1, "AT", "\r\nOK\r\n", 1, ""},
      {"echo on", 1, "AT", "AT\r\r\nOK\r\n", 1, ""},
      {"IMSI", 276, "AT+CIMI", "\r\n001010123456789\r\n\r\nOK\r\n", 1, "001010123456789"},
      {"IMSI with letters is no IMSI", 276, "AT+CIMI", "\r\nNO SIM\r\n\r\nOK\r\n", 0, "NO SIM"},
      {"SIM ready", 769, "AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n", 1, "READY"},
      {"SIM wants its PIN", 769, "AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", 0, "SIM PIN"},
      {"SIM missing", 769, "AT+CPIN?", "\r\n+CME ERROR: 10\r\n", 0, "+CME ERROR: 10"},
      {"registered at home", 1303, "AT+CREG?", "\r\n+CREG: 0,1\r\n\r\nOK\r\n", 1, "0,1"},
      {"roaming with location", 1303, "AT+CREG?", "\r\n+CREG: 2,5,\"00C3\",\"1A2B\"\r\n\r\nOK\r\n", 1,
       "2,5,\"00C3\",\"1A2B\""},
      {"searching", 1303, "AT+CREG?", "\r\n+CREG: 0,2\r\n\r\nOK\r\n", 0, "0,2"},
      {"plain error", 771, "AT+CGDCONT=1", "\r\nERROR\r\n", 0, "ERROR"},
      // The end of a call the modem was still in when its DTR went down.
      {"a call's end before the attention's OK", 1, "AT", "\r\nNO CARRIER\r\n\r\nOK\r\n", 1, ""},
      {"NO CARRIER ends another command's answer", 771, "AT+CGDCONT=1", "\r\nNO CARRIER\r\n", 0, "NO CARRIER"},
  };
  for (const Case& c : cases) {
    // The answer is given the command's text, which lets it tell an echo from a reply and the
    // plain attention from commands that NO CARRIER ends.
    AtAnswer a(c.command);
    std::string text = c.answer;
    bool done = false;
    // Pieces of three cut through the final result: "\r\nOK\r\n" arrives as "\r\nO" and "K\r\n".
    // The value kept is that of the last call.
    for (size_t i = 0; i < text.size(); i += 3) done = a.Feed(text.substr(i, 3));
    ASSERT_TRUE(done) << c.what;
    // Neither 0 nor 1, so a result that was never written shows up as a mismatch.
    uint8_t success = 9;
    std::string payload;
    InterpretAtAnswer(c.id, a, success, payload);
    EXPECT_EQ(success, c.success) << c.what;
    EXPECT_EQ(payload, c.payload) << c.what;
  }
  // Digits without a line end or a final result must stay incomplete, or a shortened IMSI could be
  // taken for the whole.
  AtAnswer partial("AT+CIMI");
  EXPECT_FALSE(partial.Feed("\r\n0010101234"));
  EXPECT_FALSE(partial.Complete());
}
