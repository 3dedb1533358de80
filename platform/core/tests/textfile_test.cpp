// UTF-16LE text files with their mark, written to and read from real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/textfile.h"
#include "tools/testsupport/TestSupport.h"

using namespace velmar;

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Utf16LeFile, WritesTheMarkAndLowByteFirstAndReadsItBack) {
  velmar::test::TempDir dir("textfile");
  const std::string path = (dir.path() / "export.txt").string();
  // Above 0xFF, a surrogate pair, a NUL and line ends: every unit as it is.
  std::u16string text = u"A\u00e9\u4e2d\U0001F600\r\n";
  text.push_back(u'\0');
  text += u"z";
  ASSERT_TRUE(WriteUtf16LeFile(path, text));
  const std::string bytes = ReadBytes(path);
  const std::string expected("\xFF\xFE" "A\0" "\xE9\0" "\x2D\x4E" "\x3D\xD8\x00\xDE" "\r\0\n\0" "\0\0" "z\0", 20);
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(HasUtf16LeMark(bytes));
  EXPECT_EQ(Utf16LeFileText(bytes), text);
  EXPECT_EQ(Utf16LeFileBytes(text), expected);
  EXPECT_FALSE(WriteUtf16LeFile((dir.path() / "missing" / "x.txt").string(), text));
}

TEST(Utf16LeFile, ReadsWhatItIsGiven) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"", u""},
      {std::string("\xFF\xFE", 2), u""},                 // the mark alone
      {std::string("a\0b\0", 4), u"ab"},                 // no mark
      {std::string("\xFF\xFE" "a\0b", 5), u"a"},         // a last odd byte
      {std::string("\xFE\xFF\0a", 4), u"\uFFFE\u6100"},  // big-endian: no mark of ours, read as it stands
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16LeFileText(c.bytes), c.text) << c.bytes.size();
  EXPECT_FALSE(HasUtf16LeMark("\xFF"));
  EXPECT_EQ(Utf16LeText(std::string("\xFF\xFE" "a\0", 4)), u"\uFEFFa");  // bytes alone keep the mark as text
}

}  // namespace
