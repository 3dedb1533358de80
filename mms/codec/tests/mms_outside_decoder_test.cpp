// An outside MMS decoder (the tshark dissector) reads the bodies we write: the
// body goes behind a minimal m-send-req header into an HTTP POST, the POST
// into a capture file, and the dissector's full output is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "mms/codec/MmsMultipart.h"
#include "mms/codec/tests/test_util.h"

namespace {

// The part must be moved into the list, because data points into its own buffer.
void AddPart(MmsPartList& list, std::string type, std::string name, std::string_view data, int charset = -1) {
  MmsPart p;
  p.contentType = std::move(type);
  p.name = std::move(name);
  p.ownData.assign(data.begin(), data.end());
  p.data = p.ownData.data();
  p.dataLength = static_cast<int>(p.ownData.size());
  if (charset >= 0) {
    p.charset = charset;
    p.hasCharset = 1;
  }
  list.parts.push_back(std::move(p));
}

// text2pcap's input: offset and hex bytes, 16 to a line.
void WriteHexDump(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path);
  char buf[32];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) {
      // Each line but the first starts with a line break, so byte 16 writes a break and then
      // 000010. The last line gets its break after the loop.
      std::snprintf(buf, sizeof buf, "%s%06zx", i ? "\n" : "", i);
      out << buf;
    }
    std::snprintf(buf, sizeof buf, " %02x", bytes[i]);
    out << buf;
  }
  out << "\n";
}

bool HaveProgram(const char* name) {
  // A program counts as present only if it runs and returns 0 for --version; the text it prints is
  // dropped.
  std::string output;
  return mmstest::RunProgram({name, "--version"}, output) == 0;
}

}  // namespace

TEST(MmsOutsideDecoder, TsharkReadsOurMultipartBody) {
  if (!HaveProgram("tshark") || !HaveProgram("text2pcap"))
    GTEST_SKIP() << "tshark and text2pcap (Debian package tshark) are not installed";

  MmsPartList list;
  MmsSmilPart smil;
  const std::string smilText = "<smil><body><par dur=\"3000ms\"><text src=\"text0.txt\"/></par></body></smil>";
  smil.contentType = "application/smil";
  smil.ownData.assign(smilText.begin(), smilText.end());
  smil.data = smil.ownData.data();
  smil.dataLength = static_cast<int>(smil.ownData.size());
  list.smil = std::move(smil);
  AddPart(list, "text/plain", "text0.txt", "Hello", kCharsetUtf8);
  // The space after E0 ends the hex escape. The data holds no zero byte, which would end the
  // string_view made from the literal.
  AddPart(list, "image/jpeg", "Image0.jpg", "\xFF\xD8\xFF\xE0 picture");
  AddPart(list, "application/octet-stream", "Attach0.pdf", "%PDF-1.4 attachment");
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  ASSERT_FALSE(body.empty());

  // These header fields must come first: the body begins with the Content-Type, and the multipart
  // data has to follow that field directly.
  std::vector<BYTE> pdu = mmstest::Bytes("8C 80 98 54 00 8D 90");
  pdu.insert(pdu.end(), body.begin(), body.end());
  // Content-Length counts the header fields and the body together, so it is taken from pdu only
  // after the body has been appended. The Content-Type is what leads the dissector from HTTP to
  // MMS.
  const std::string http = "POST /mms HTTP/1.1\r\nHost: mmsc.example\r\n"
                           "Content-Type: application/vnd.wap.mms-message\r\n"
                           "Content-Length: " + std::to_string(pdu.size()) + "\r\n\r\n";
  std::vector<BYTE> packet(http.begin(), http.end());
  packet.insert(packet.end(), pdu.begin(), pdu.end());

  mmstest::TempDir dir;
  const std::string dump = dir.File("post.txt");
  const std::string capture = dir.File("post.pcap");
  WriteHexDump(dump, packet);
  std::string output;
  // -T wraps the bytes in a made-up TCP packet from port 40000 to port 80, which tshark reads as
  // HTTP.
  ASSERT_EQ(mmstest::RunProgram({"text2pcap", "-q", "-T", "40000,80", dump, capture}, output), 0) << output;

  const int rc = mmstest::RunProgram({"tshark", "-n", "-r", capture, "-V"}, output);
  // Leaving out the first letter matches Permission and permission alike. Other failures of tshark
  // still fail the test below.
  if (rc != 0 && output.find("ermission") != std::string::npos)
    GTEST_SKIP() << "tshark may not run here: " << output;
  ASSERT_EQ(rc, 0) << output;

  // Again without its first letter, so that either case is found.
  EXPECT_EQ(output.find("alformed"), std::string::npos) << output;
  const char* expected[] = {
      "MMS Message Encapsulation, Type: m-send-req",
      "Content-Type: application/vnd.wap.multipart.related; type=application/smil; Start=<AAAA>",
      "Part: 1, content-type: application/smil",
      "Content-Type: application/smil; Name=mms.smil; charset=UTF-8",
      "Content-Id: \"<AAAA>\"",
      "Content-Type: text/plain; Name=text0.txt; charset=UTF-8",
      "Content-Id: \"<text0.txt>\"",
      "Content-Location: text0.txt",
      "Hello",
      "Content-Type: image/jpeg; Name=Image0.jpg",
      "Content-Id: \"<Image0.jpg>\"",
      "Content-Location: Image0.jpg",
      "Part: 4, content-type: application/octet-stream",
      "Content-Type: application/octet-stream; Name=Attach0.pdf",
      "Content-Id: \"<Attach0.pdf>\"",
      "Content-Location: Attach0.pdf",
  };
  // Each text may stand anywhere in the output, so order is not checked. The attachment is part 4
  // because the layout part is number 1.
  for (const char* e : expected) EXPECT_NE(output.find(e), std::string::npos) << e << "\n" << output;
}
