/*
 * Tells a picture's kind from its leading bytes and turns a kind into an extension or a content
 * type. A file takes the same path as a buffer: its first bytes are read and handed to
 * DetectPicture, so both get the same answer. Data that matches nothing, and a file that cannot be
 * opened, end as kNone, which the naming functions turn into "Invalid" or an empty text.
 */
#include "mms/slides/PictureKind.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/core/paths.h"

namespace mmsslides {

PictureKind DetectPicture(const uint8_t* data, size_t size) {
  // Null data counts as no bytes, so each test below fails on the length before the pointer is
  // used.
  const size_t n = data ? size : 0;
  auto at = [&](size_t offset, std::string_view magic) {
    // The length is checked first: "JFIF" at 6 needs ten bytes, and nine are refused without a
    // read.
    return n >= offset + magic.size() && std::memcmp(data + offset, magic.data(), magic.size()) == 0;
  };
  if (at(0, "BM")) return PictureKind::kBmp;
  if (at(0, "GIF87a") || at(0, "GIF89a")) return PictureKind::kGif;
  if (at(0, "\xFF\xD8\xFF") || at(6, "JFIF")) return PictureKind::kJpeg;
  if (at(0, "\x89PNG\r\n\x1A\n")) return PictureKind::kPng;
  return PictureKind::kNone;
}

PictureKind DetectPictureFile(const std::string& path) {
  std::FILE* file = velmar::OpenRegularFileForRead(path);
  if (!file) return PictureKind::kNone;
  // Sixteen bytes are enough, as the furthest test ends at byte 10; a shorter file is judged by
  // the count really read.
  uint8_t head[16];
  const size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return DetectPicture(head, n);
}

std::string PictureTypeName(PictureKind kind) {
  switch (kind) {
    case PictureKind::kBmp: return "BMP";
    case PictureKind::kGif: return "GIF";
    case PictureKind::kJpeg: return "JPG";
    case PictureKind::kPng: return "PNG";
    case PictureKind::kNone: break;
  }
  return "Invalid";
}

std::string PictureContentType(PictureKind kind) {
  switch (kind) {
    case PictureKind::kBmp: return "image/bmp";
    case PictureKind::kGif: return "image/gif";
    case PictureKind::kJpeg: return "image/jpeg";
    case PictureKind::kPng: return "image/png";
    case PictureKind::kNone: break;
  }
  return {};
}

std::u16string GetFileExtension(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  return dot == std::u16string::npos ? path : path.substr(dot + 1);
}

}  // namespace mmsslides
