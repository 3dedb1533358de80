// Binary files and archives, and texts in the user's order.
#include <gtest/gtest.h>

#include "platform/core/archive.h"
#include "platform/core/collate.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

TEST(Archive, IntegersGoOutLittleEndianAtTheirWidthAndComeBack) {
  velmar::test::TempDir dir;
  std::u16string path = velmar::Utf8ToUtf16(dir.File("state.bin"));
  {
    // The inner scope ends the writer's archive and file before the bytes are read back from disk.
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    EXPECT_TRUE(ar.IsStoring());
    // Widths of 1, 2, 4 and 4 bytes make up the 11 expected below; the int -2 goes out as FE FF FF
    // FF.
    ar << BYTE(0xAB) << WORD(0x1234) << -2 << DWORD(0xCAFEBABE);
    ar.Close();
  }
  EXPECT_EQ(dir.Read("state.bin"), std::string("\xAB\x34\x12\xFE\xFF\xFF\xFF\xBE\xBA\xFE\xCA", 11));

  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  EXPECT_EQ(file.GetLength(), 11u);
  CArchive ar(&file, CArchive::load);
  BYTE b = 0;
  WORD w = 0;
  int i = 0;
  // past starts at 7 so that the 0 checked below can only come from the read beyond the end.
  DWORD d = 0, past = 7;
  ar >> b >> w >> i >> d >> past;
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(d, 0xCAFEBABEu);
  EXPECT_EQ(past, 0u);  // beyond the end
  char rest[4];
  EXPECT_EQ(ar.Read(rest, 4), 0u);
}

TEST(Archive, FilesOpenAsAsked) {
  velmar::test::TempDir dir;
  // One object serves every open below, so a failed Open must leave it fit for another.
  CFile file;
  EXPECT_FALSE(file.Open(velmar::Utf8ToUtf16(dir.File("missing.bin")).c_str(), CFile::modeRead));
  EXPECT_FALSE(file.Open(velmar::Utf8ToUtf16(dir.path().string()).c_str(), CFile::modeRead));  // a folder
  dir.Write("kept.bin", "abcdef");
  // With modeNoTruncate the old contents stay: two bytes written at the start replace "ab" and
  // leave "cdef".
  ASSERT_TRUE(file.Open(velmar::Utf8ToUtf16(dir.File("kept.bin")).c_str(),
                        CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
  EXPECT_TRUE(file.Write("XY", 2));
  file.Close();
  EXPECT_EQ(dir.Read("kept.bin"), "XYcdef");
  // Without modeNoTruncate the open alone empties the file, though nothing is written.
  ASSERT_TRUE(file.Open(velmar::Utf8ToUtf16(dir.File("kept.bin")).c_str(), CFile::modeCreate | CFile::modeWrite));
  file.Close();
  EXPECT_EQ(dir.Read("kept.bin"), "");
}

TEST(Collate, TextsSortByLetterThenCase) {
  // Fixes the locale, so that the result doesn't hang on the settings of the machine running the
  // test.
  velmar::test::ScopedEnv lang("LC_ALL", "en_US.UTF-8");
  EXPECT_LT(lstrcmpW(u"apple", u"Banana"), 0);  // by code, "B" would come first
  // The reverse of code order, where "B" (0x42) comes before "b" (0x62).
  EXPECT_LT(lstrcmpW(u"banana", u"Banana"), 0);
  EXPECT_GT(lstrcmpW(u"cherry", u"Banana"), 0);
  EXPECT_EQ(lstrcmpW(u"same", u"same"), 0);
  // A null text sorts as an empty one: before "a", and equal to "".
  EXPECT_LT(lstrcmpW(nullptr, u"a"), 0);
  EXPECT_EQ(lstrcmpW(nullptr, u""), 0);
}
