#pragma once
// The kind of a picture, told from its first bytes, never from its name: a
// ".jpeg" or ".JPG" file, a camera's Exif JPEG and a PNG are pictures like
// any other, and a file named ".jpg" that holds no picture is none. The
// composer and the preview both show and send every kind this knows.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mmsslides {

enum class PictureKind { kNone, kBmp, kGif, kJpeg, kPng };

// From the first bytes: "BM", "GIF87a"/"GIF89a", FF D8 FF (every JPEG) or
// "JFIF" at 6, the PNG signature. Nothing past `size` is read.
PictureKind DetectPicture(const uint8_t* data, size_t size);
// The first bytes of the file at `path` (read only from a regular file).
PictureKind DetectPictureFile(const std::string& path);
// "BMP", "GIF", "JPG", "PNG", or "Invalid" for kNone: the part files' and
// loaded pictures' extension.
std::string PictureTypeName(PictureKind kind);
// The MMS content type of the kind ("image/png" among them); empty for kNone.
std::string PictureContentType(PictureKind kind);

// The text after the last ".", the whole text when there is none.
std::u16string GetFileExtension(const std::u16string& path);

}  // namespace mmsslides
