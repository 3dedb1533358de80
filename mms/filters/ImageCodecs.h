#pragma once
// ImageCodecs: OpenCV's picture file codecs behind two ordinals. OpenCV's
// codec library brings some two hundred shared libraries with it; the
// picture holder loads this one by name at its first open or save, so a
// program that only links the holder (the messages window loads the MMS
// preview when it is created) does not pay for them at its start.
#include <cstddef>
#include <vector>

namespace cv {
class Mat;
}

enum : unsigned {
  IMAGECODECS_ORDINAL_DECODE = 1,
  IMAGECODECS_ORDINAL_ENCODE = 2,
};

// Decodes a file's bytes as three channels, the EXIF orientation ignored;
// 1 with `*picture` set, 0 when the bytes are no picture OpenCV reads.
using PFN_ImageCodecsDecode = int (*)(const unsigned char* bytes, size_t size, cv::Mat* picture);
// Encodes `picture` in the format of `extension` (".png", ".jpg", ...); 1 with
// `*bytes` set, 0 when the format is refused.
using PFN_ImageCodecsEncode = int (*)(const char* extension, const cv::Mat* picture, std::vector<unsigned char>* bytes);
