// The codecs behind ImageCodecs.h; no exception leaves the library.
#include "mms/filters/ImageCodecs.h"

#include <opencv2/imgcodecs.hpp>

#include "platform/core/module.h"

namespace {

int Decode(const unsigned char* bytes, size_t size, cv::Mat* picture) {
  if (!bytes || !size || !picture) return 0;
  try {
    // A one-row header over the caller's bytes, nothing copied; the const_cast serves only the
    // constructor, since imdecode just reads.
    const cv::Mat encoded(1, static_cast<int>(size), CV_8U, const_cast<unsigned char*>(bytes));
    cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    // Unreadable bytes come back as an empty matrix, not an exception, so both failures end in 0
    // with `*picture` untouched.
    if (decoded.empty()) return 0;
    *picture = std::move(decoded);
    return 1;
  } catch (...) {
    return 0;
  }
}

int Encode(const char* extension, const cv::Mat* picture, std::vector<unsigned char>* bytes) {
  if (!extension || !picture || !bytes) return 0;
  try {
    // An extension without an encoder makes imencode throw, which becomes 0 below.
    return cv::imencode(extension, *picture, *bytes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(IMAGECODECS_ORDINAL_DECODE, Decode), VELMAR_ORDINAL(IMAGECODECS_ORDINAL_ENCODE, Encode));
