// The XML worker's cursor over the update agent's answer, the selection of
// chosen packages copied from it, and what the worker refuses to make or
// read. xmllint reads every document made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/UpdateDocuments.h"
#include "updater/XmlWorker.h"

namespace {

using velmar::Utf16ToUtf8;

// An answer with five packages and two servers.
const char16_t kAnswer[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<UpdateConfig>
  <PackageDescription><Version>2.0</Version><Device>Demo Phone</Device><Description>Fixes &amp; more</Description></PackageDescription>
  <UpdateFiles>
    <UpdateFile Filename="fw.bin" Size="1000" MD5="a1" URL="http://u/fw" Class="Firmware Version" CurrentVersion="1.0" Version="2.0" PriorityFlag="Higest">Firmware</UpdateFile>
    <UpdateFile Filename="efs.bin" Size="2000" MD5="b2" URL="http://u/efs" Class="EFS Version" CurrentVersion="1.1" Version="2.1" PriorityFlag="Normal">EFS</UpdateFile>
    <UpdateFile Filename="sw.zip" Size="3000" MD5="c3" URL="http://u/sw" Class="Software Version" CurrentVersion="1.2" Version="2.2" PriorityFlag="Below">Suite</UpdateFile>
    <UpdateFile Filename="d.bin" Size="4000" MD5="d4" URL="http://u/d" Class="EFS Version" CurrentVersion="1.3" Version="2.3" PriorityFlag="Lowest">D</UpdateFile>
    <UpdateFile CurrentVersion="1.4" Class="Firmware Version" Filename="e.bin" MD5="e5" URL="http://u/e" Size="5000">E</UpdateFile>
  </UpdateFiles>
  <Ftp>
    <Server><IP>10.0.0.1</IP><Port>21</Port><UserName>first</UserName><Password>p&lt;1</Password></Server>
    <Server><IP>10.0.0.2</IP><Port>2121</Port><UserName>second</UserName><Password>p2</Password></Server>
  </Ftp>
</UpdateConfig>)";

// xmllint's verdict on a document, and what an XPath expression gives.
std::string Lint(const std::u16string& doc, const char* xpath = nullptr) {
  // Without an XPath, --noout keeps xmllint silent on a good document, so only its exit code
  // matters. With one, the whole list is replaced, because the value printed is the result.
  std::vector<std::string> argv = {"xmllint", "--noout"};
  if (xpath) argv = {"xmllint", "--xpath", xpath};
  // The dash makes xmllint read standard input, so the document is piped in as UTF-8 and no
  // temporary file is needed.
  argv.push_back("-");
  std::string output;
  const std::string input = Utf16ToUtf8(doc);
  const int rc = velmar::test::RunProgram(argv, output, &input);
  // A failure comes back as text rather than as a test failure here, so the caller's EXPECT_EQ
  // prints the exit code and xmllint's message beside the expected value.
  if (rc != 0) return "xmllint " + std::to_string(rc) + ": " + output;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return xpath ? output : "ok";
}

// EXPECT_EQ is used because gtest's ASSERT macros only work in functions returning void. After a
// failed GetDoc the test goes on with whatever text holds.
std::u16string Doc(const CXmlWorker& worker) {
  std::u16string text;
  EXPECT_EQ(worker.GetDoc(&text), S_OK);
  return text;
}

// gtest builds a new fixture for each test, so a test may move the cursor or even replace the
// document without affecting the others. A fatal failure in SetUp keeps the test body from
// running.
class XmlWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(answer_.SetDoc(kAnswer), S_OK); }
  CXmlWorker answer_;
};

TEST_F(XmlWorkerTest, ReadsTheAnswerThroughItsCursor) {
  std::u16string text;
  ASSERT_EQ(answer_.FindElem(u"UpdateConfig"), S_OK);
  ASSERT_EQ(answer_.FindChildElemAndEnter(u"PackageDescription"), S_OK);
  // GetChildData reads a child of the current element without entering it, so Version and
  // Description can be read one after the other from PackageDescription.
  ASSERT_EQ(answer_.GetChildData(u"Version", &text), S_OK);
  EXPECT_EQ(text, u"2.0");
  ASSERT_EQ(answer_.GetChildData(u"Description", &text), S_OK);
  EXPECT_EQ(text, u"Fixes & more");
  // A missing child is an error, unlike a missing attribute, which further down reads as an empty
  // string with S_OK.
  EXPECT_EQ(answer_.GetChildData(u"Missing", &text), E_FAIL);
  // The cursor is inside PackageDescription here. Resetting it puts the search back at the top
  // level, where FindElem can match the root again.
  answer_.ResetPos();

  int32_t count = -1;
  ASSERT_EQ(answer_.FindElem(u"UpdateConfig"), S_OK);
  EXPECT_EQ(answer_.FindChildElemAndEnter(u"Flag"), E_FAIL) << "no Flag: the check worked";
  // This search succeeds straight after the failed one for Flag, which shows that a failed find
  // leaves the cursor on UpdateConfig.
  ASSERT_EQ(answer_.FindChildElemAndEnter(u"UpdateFiles"), S_OK);
  ASSERT_EQ(answer_.CountChildren(&count), S_OK);
  // Only elements count: the line breaks and indentation between the packages are not children.
  EXPECT_EQ(count, 5);
  // Indexes start at 0, so 2 names the third package, sw.zip.
  ASSERT_EQ(answer_.GetChildAttribAt(2, u"Class", &text), S_OK);
  EXPECT_EQ(text, u"Software Version");
  ASSERT_EQ(answer_.GetChildAttribAt(4, u"PriorityFlag", &text), S_OK);
  EXPECT_EQ(text, u"") << "an attribute the package lacks reads empty";
  ASSERT_EQ(answer_.GetChildDataAt(1, &text), S_OK);
  EXPECT_EQ(text, u"EFS");
  // With five packages the last valid index is 4, so 5 is the first one past the end. Negative
  // indexes are refused as well.
  EXPECT_EQ(answer_.GetChildDataAt(5, &text), E_FAIL);
  EXPECT_EQ(answer_.GetChildAttribAt(-1, u"Class", &text), E_FAIL);

  // Out to UpdateConfig, into Ftp; EnterChildAt past the last server fails
  // and leaves the cursor on Ftp.
  ASSERT_EQ(answer_.LeaveElem(), S_OK);
  ASSERT_EQ(answer_.FindChildElemAndEnter(u"Ftp"), S_OK);
  EXPECT_EQ(answer_.EnterChildAt(2), E_FAIL);
  ASSERT_EQ(answer_.EnterChildAt(1), S_OK);
  ASSERT_EQ(answer_.GetChildData(u"IP", &text), S_OK);
  EXPECT_EQ(text, u"10.0.0.2");
  // The cursor is on the second Server. The first call goes up to Ftp, the second to UpdateConfig,
  // and a third has nowhere to go.
  ASSERT_EQ(answer_.LeaveElem(), S_OK);
  ASSERT_EQ(answer_.LeaveElem(), S_OK);
  EXPECT_EQ(answer_.LeaveElem(), E_FAIL) << "nothing above the root's level";
}

TEST(XmlWorker, EmptyElementsAndFlags) {
  // flag is the result expected from GetDataAsInt, and value is compared only when that is S_OK.
  // An empty Flag fails, while text is read up to its first non-digit: "3x" gives 3 and "none"
  // gives 0 with S_OK, so a 0 alone does not prove that a number was there.
  const struct {
    const char16_t* doc;
    HRESULT flag;
    int32_t value;
  } cases[] = {
      {u"<UpdateConfig><Flag></Flag><UpdateFiles/></UpdateConfig>", E_FAIL, 0},
      {u"<UpdateConfig><Flag/><UpdateFiles></UpdateFiles></UpdateConfig>", E_FAIL, 0},
      {u"<UpdateConfig><Flag>12</Flag><UpdateFiles>\n  </UpdateFiles></UpdateConfig>", S_OK, 12},
      {u"<UpdateConfig><Flag>3x</Flag><UpdateFiles/></UpdateConfig>", S_OK, 3},
      {u"<UpdateConfig><Flag>none</Flag><UpdateFiles/></UpdateConfig>", S_OK, 0},
  };
  for (const auto& c : cases) {
    CXmlWorker w;
    ASSERT_EQ(w.SetDoc(c.doc), S_OK) << Utf16ToUtf8(c.doc);
    // Starting at -1 makes a call that returns S_OK without writing its output fail the
    // comparison, since no case expects -1.
    int32_t value = -1, count = -1;
    ASSERT_EQ(w.FindElem(u"UpdateConfig"), S_OK);
    ASSERT_EQ(w.FindChildElemAndEnter(u"Flag"), S_OK);
    EXPECT_EQ(w.GetDataAsInt(&value), c.flag) << Utf16ToUtf8(c.doc);
    if (c.flag == S_OK) EXPECT_EQ(value, c.value) << Utf16ToUtf8(c.doc);
    w.ResetPos();
    ASSERT_EQ(w.FindElem(u"UpdateConfig"), S_OK);
    ASSERT_EQ(w.FindChildElemAndEnter(u"UpdateFiles"), S_OK);
    EXPECT_EQ(w.CountChildren(&count), S_OK);
    // The cases cover a self-closed element, an open and close pair, and one holding only white
    // space. All three have no children.
    EXPECT_EQ(count, 0);
  }
}

TEST_F(XmlWorkerTest, ChosenPackagesKeepTheirAttributesInOrderAndEveryServer) {
  CXmlWorker selection;
  // Rows 0, 2 and 4 are fw.bin, sw.zip and e.bin. In the answer e.bin lists CurrentVersion first,
  // yet the copy writes it last, so attribute order is fixed by the copy. Version, PriorityFlag
  // and the package's text are not carried over.
  ASSERT_TRUE(updater::CopyChosenPackages(answer_, {0, 2, 4}, selection));
  const std::u16string doc = Doc(selection);
  EXPECT_EQ(Lint(doc), "ok");
  EXPECT_EQ(Utf16ToUtf8(doc),
            "<UpdateConfig><UpdateFiles>"
            "<UpdateFile Filename=\"fw.bin\" Size=\"1000\" MD5=\"a1\" URL=\"http://u/fw\" Class=\"Firmware Version\" "
            "CurrentVersion=\"1.0\"/>"
            "<UpdateFile Filename=\"sw.zip\" Size=\"3000\" MD5=\"c3\" URL=\"http://u/sw\" Class=\"Software Version\" "
            "CurrentVersion=\"1.2\"/>"
            "<UpdateFile Filename=\"e.bin\" Size=\"5000\" MD5=\"e5\" URL=\"http://u/e\" Class=\"Firmware Version\" "
            "CurrentVersion=\"1.4\"/>"
            "</UpdateFiles><Ftp>"
            "<Server><IP>10.0.0.1</IP><Port>21</Port><UserName>first</UserName><Password>p&lt;1</Password></Server>"
            "<Server><IP>10.0.0.2</IP><Port>2121</Port><UserName>second</UserName><Password>p2</Password></Server>"
            "</Ftp></UpdateConfig>");

  // Nothing chosen: an empty UpdateFiles, still every server.
  ASSERT_TRUE(updater::CopyChosenPackages(answer_, {}, selection));
  // The selection still held three packages before this copy, so the zero count below also shows
  // that a copy replaces the earlier content instead of adding to it.
  const std::u16string none = Doc(selection);
  EXPECT_EQ(Lint(none), "ok");
  EXPECT_EQ(Lint(none, "count(/UpdateConfig/UpdateFiles)"), "1");
  EXPECT_EQ(Lint(none, "count(/UpdateConfig/UpdateFiles/*)"), "0");
  EXPECT_EQ(Lint(none, "count(/UpdateConfig/Ftp/Server)"), "2");

  // A row past the list fails the copy and leaves the selection as it was.
  EXPECT_FALSE(updater::CopyChosenPackages(answer_, {1, 7}, selection));
  // Row 1 is valid and only row 7 is not, so equality with the earlier text shows that no part of
  // the good row was left behind.
  EXPECT_EQ(Doc(selection), none);
}

TEST(XmlWorker, MadeDocumentsStayWellFormed) {
  CXmlWorker w;
  EXPECT_EQ(w.AddChildElem(u"x", u""), E_FAIL) << "no main element yet";
  ASSERT_EQ(w.CreateRoot(u"clientinfo"), S_OK);
  EXPECT_EQ(w.CreateRoot(u"second"), E_FAIL) << "one root only";
  // The cursor has to be on the root before children are added, since AddChildElem works on the
  // current element.
  ASSERT_EQ(w.FindElem(u"clientinfo"), S_OK);
  // Each of these breaks the XML rules for names: empty, a leading digit, a space, markup, a
  // leading hyphen. None may leave an element behind, or device would not be child 0 below.
  for (const char16_t* bad : {u"", u"1st", u"a b", u"a<b", u"-x"}) EXPECT_EQ(w.AddChildElem(bad, u"v"), E_FAIL);
  // XML 1.0 forbids U+0001, U+001F and U+FFFE even as character references, so escaping cannot
  // save them. The worker writes U+FFFD for each, while <, & and > survive as text.
  ASSERT_EQ(w.AddChildElem(u"device", u"Ph\u00F6ne <&> \x01\x1F\uFFFE \"q\""), S_OK);
  // A high surrogate followed by a plain x has no partner and so stands for no character.
  ASSERT_EQ(w.AddChildElem(u"unpaired", std::u16string(1, u'\xD800') + u"x"), S_OK);
  ASSERT_EQ(w.SetChildAttribAt(0, u"note", u"a\"b\x02"), S_OK);
  EXPECT_EQ(w.SetChildAttribAt(0, u"bad name", u"v"), E_FAIL);
  const std::u16string doc = Doc(w);
  EXPECT_EQ(Lint(doc), "ok") << Utf16ToUtf8(doc);
  // The bytes EF BF BD are U+FFFD in UTF-8, once for each of the three forbidden characters. C3 B6
  // is the o with umlaut, which must pass unchanged.
  EXPECT_EQ(Lint(doc, "string(/clientinfo/device)"), "Ph\xC3\xB6ne <&> \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \"q\"");
  EXPECT_EQ(Lint(doc, "string(/clientinfo/device/@note)"), "a\"b\xEF\xBF\xBD");

  // Read back through the worker, as the next reader would.
  CXmlWorker back;
  ASSERT_EQ(back.SetDoc(doc), S_OK);
  std::u16string text;
  ASSERT_EQ(back.FindElem(u"clientinfo"), S_OK);
  ASSERT_EQ(back.GetChildData(u"device", &text), S_OK);
  EXPECT_EQ(text, u"Ph\u00F6ne <&> \uFFFD\uFFFD\uFFFD \"q\"");
}

TEST(XmlWorker, ReadsNoDocumentTypeAndRefusesWhatDoesNotParse) {
  CXmlWorker w;
  ASSERT_EQ(w.SetDoc(u"<!DOCTYPE UpdateConfig [<!ENTITY e \"expanded\">]><UpdateConfig><Flag>&e;</Flag></UpdateConfig>"),
            S_OK);
  std::u16string text;
  ASSERT_EQ(w.FindElem(u"UpdateConfig"), S_OK);
  ASSERT_EQ(w.GetChildData(u"Flag", &text), S_OK);
  // The test only demands that the entity's replacement text never shows up. What the worker
  // returns in its place is left open.
  EXPECT_EQ(text.find(u"expanded"), std::u16string::npos) << Utf16ToUtf8(text);

  for (const char16_t* bad : {u"", u"   ", u"<UpdateConfig>", u"not xml", u"<a></b>"}) {
    // The worker still holds the document loaded above on the first pass, so a failed SetDoc must
    // also drop the earlier document, not just refuse the new one.
    EXPECT_EQ(w.SetDoc(bad), E_FAIL) << Utf16ToUtf8(bad);
    EXPECT_EQ(w.GetDoc(&text), E_FAIL) << "a text that does not parse leaves nothing behind";
    EXPECT_EQ(w.FindElem(u"UpdateConfig"), E_FAIL);
  }
}

// Index reads start where the last one ended when they can: reads in any
// order, under another element, and after the document changed, each reach
// the child they name. (bench/updater times a 22,000-package answer.)
TEST_F(XmlWorkerTest, IndexReadsReachTheirChildInAnyOrder) {
  ASSERT_EQ(answer_.FindElem(u"UpdateConfig"), S_OK);
  ASSERT_EQ(answer_.FindChildElemAndEnter(u"UpdateFiles"), S_OK);
  const char16_t* names[] = {u"fw.bin", u"efs.bin", u"sw.zip", u"d.bin", u"e.bin"};
  std::u16string value;
  // The order covers a forward run, the same index twice, steps back from 4 to 2 to 0, a jump
  // ahead to 3 and a step back to 1.
  for (int i : {0, 1, 2, 3, 4, 4, 2, 0, 3, 1}) {
    ASSERT_EQ(answer_.GetChildAttribAt(i, u"Filename", &value), S_OK) << i;
    EXPECT_EQ(value, names[i]);
  }
  EXPECT_EQ(answer_.GetChildAttribAt(5, u"Filename", &value), E_FAIL);
  // The failed read past the end must not spoil the next valid one.
  EXPECT_EQ(answer_.GetChildDataAt(3, &value), S_OK);
  EXPECT_EQ(value, u"D");
  // Another element's children.
  ASSERT_EQ(answer_.LeaveElem(), S_OK);
  ASSERT_EQ(answer_.FindChildElemAndEnter(u"Ftp"), S_OK);
  ASSERT_EQ(answer_.EnterChildAt(1), S_OK);
  // Index 0 was also read under UpdateFiles. Here it must give the IP of the second Server, not a
  // package.
  EXPECT_EQ(answer_.GetChildDataAt(0, &value), S_OK);
  EXPECT_EQ(value, u"10.0.0.2");
  ASSERT_EQ(answer_.LeaveElem(), S_OK);
  ASSERT_EQ(answer_.EnterChildAt(0), S_OK);
  EXPECT_EQ(answer_.GetChildDataAt(2, &value), S_OK);
  EXPECT_EQ(value, u"first");
  // A new document: the old one's children are gone.
  ASSERT_EQ(answer_.SetDoc(u"<UpdateConfig><UpdateFiles><UpdateFile Filename=\"new.bin\"/></UpdateFiles></UpdateConfig>"),
            S_OK);
  // The new document needs its own walk down from the root before any child can be read by index.
  ASSERT_EQ(answer_.FindElem(u"UpdateConfig"), S_OK);
  ASSERT_EQ(answer_.FindChildElemAndEnter(u"UpdateFiles"), S_OK);
  EXPECT_EQ(answer_.GetChildAttribAt(0, u"Filename", &value), S_OK);
  EXPECT_EQ(value, u"new.bin");
  // Index 3 was d.bin in the old document, but the new one has a single package, so a remembered
  // position would show up here.
  EXPECT_EQ(answer_.GetChildAttribAt(3, u"Filename", &value), E_FAIL);
  // Children added after a read are reached too.
  ASSERT_EQ(answer_.AddChildElem(u"UpdateFile", u"added"), S_OK);
  // The new element goes after new.bin and so gets index 1, and it must be found even though the
  // read just before ran past the end.
  EXPECT_EQ(answer_.GetChildDataAt(1, &value), S_OK);
  EXPECT_EQ(value, u"added");
}

}  // namespace
