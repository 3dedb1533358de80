// A picture's kind from its first bytes, whatever its name; a file that is
// none of them is no picture a message carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mms/slides/PictureKind.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using namespace mmsslides;

TEST(PictureKind, FromTheFirstBytesOnlyWithItsTypeNameAndContentType) {
  // Each kind stands beside near misses, such as a signature cut short or "GIF90a". Rows that
  // contain zero bytes give their length, since a C string would end at the first zero. "Exif" is
  // a literal of its own because its E would otherwise be read as another digit of the escape
  // before it.
  const struct {
    std::string bytes;
    PictureKind kind;
    const char* name;
    const char* contentType;
  } cases[] = {
      {"BM\x36\x00", PictureKind::kBmp, "BMP", "image/bmp"},
      {"GIF87a", PictureKind::kGif, "GIF", "image/gif"},
      {"GIF89a..", PictureKind::kGif, "GIF", "image/gif"},
      {"GIF90a", PictureKind::kNone, "Invalid", ""},
      {"GIF8", PictureKind::kNone, "Invalid", ""},
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), PictureKind::kJpeg, "JPG", "image/jpeg"},
      {std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0\0", 12), PictureKind::kJpeg, "JPG", "image/jpeg"},
      {std::string("\0\0\0\0\0\0JFIF", 10), PictureKind::kJpeg, "JPG", "image/jpeg"},
      {std::string("\0\0\0\0\0\0JFI", 9), PictureKind::kNone, "Invalid", ""},
      {std::string("\xFF\xD8", 2), PictureKind::kNone, "Invalid", ""},
      {"\x89PNG\r\n\x1A\n", PictureKind::kPng, "PNG", "image/png"},
      {"\x89PNG\r\n", PictureKind::kNone, "Invalid", ""},
      {std::string("II*\0", 4), PictureKind::kNone, "Invalid", ""},
      {"B", PictureKind::kNone, "Invalid", ""},
      {"", PictureKind::kNone, "Invalid", ""},
  };
  for (const auto& c : cases) {
    // Exactly the bytes, so the sanitizer sees any read past them.
    const std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
    // The empty row goes in as a null pointer with size 0.
    const PictureKind kind = DetectPicture(exact.empty() ? nullptr : exact.data(), exact.size());
    EXPECT_EQ(kind, c.kind) << c.name << " " << c.bytes.size();
    EXPECT_EQ(PictureTypeName(kind), c.name);
    EXPECT_EQ(PictureContentType(kind), c.contentType);
  }
  // The size claims eight bytes, but there is nothing to read, so the pointer has to be checked as
  // well.
  EXPECT_EQ(DetectPicture(nullptr, 8), PictureKind::kNone);
}

TEST(PictureKind, AFileIsReadByItsBytesAndOnlyWhenItIsARegularFile) {
  velmar::test::TempDir dir("pictures");
  // The name and the bytes disagree on purpose, here and in the next file. This one has only four
  // bytes, so a file shorter than the buffer that is read works too.
  dir.Write("photo.txt", std::string("\xFF\xD8\xFF\xE0", 4));
  dir.Write("shot.jpg", "\x89PNG\r\n\x1A\n rest");
  EXPECT_EQ(DetectPictureFile(dir.File("photo.txt")), PictureKind::kJpeg);
  EXPECT_EQ(DetectPictureFile(dir.File("shot.jpg")), PictureKind::kPng);
  EXPECT_EQ(DetectPictureFile(dir.File("missing.png")), PictureKind::kNone);
  // The path is a folder, which is not a regular file and so counts as no picture.
  EXPECT_EQ(DetectPictureFile(dir.path().string()), PictureKind::kNone);
  EXPECT_EQ(GetFileExtension(u"/a.b/pic.gif"), u"gif");
  EXPECT_EQ(GetFileExtension(u"noextension"), u"noextension");
}

}  // namespace
