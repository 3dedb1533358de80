// The picture editor's pixel effects: fog, soften, sharpen, negative, and
// black and white. Each reads a three-channel picture and writes one new
// picture: on a camera's 12-megapixel picture every further copy costs as
// much as a simple effect itself.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/ImageFiltersAccess.h"

using imagefilters::Apply;
using imagefilters::ThreeChannelCopy;
using imagefilters::ThreeChannelView;

namespace {

// Random numbers from 0 to 32767 of a linear congruential generator that
// starts from 1 on every call: the fog is the same picture every time and
// on every thread, and no other caller's sequence is disturbed.
class FogDraws {
 public:
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
  }

 private:
  uint32_t state_ = 1;
};

// Soften's 3 x 3 kernel over the inner pixels in raster order, written
// back at once: the neighbours above and to the left already hold their new
// values when a pixel is computed. The outermost rows and columns stay.
cv::Mat InPlaceKernel(const cv::Mat& picture, const int (&k)[9], int divisor) {
  cv::Mat p = ThreeChannelCopy(picture);
  for (int r = 1; r + 1 < p.rows; ++r) {
    const uchar* up = p.ptr<uchar>(r - 1);
    uchar* mid = p.ptr<uchar>(r);
    const uchar* down = p.ptr<uchar>(r + 1);
    for (int c = 1; c + 1 < p.cols; ++c) {
      for (int ch = 0; ch < 3; ++ch) {
        const int w = (c - 1) * 3 + ch, x = c * 3 + ch, e = (c + 1) * 3 + ch;
        int s = k[0] * up[w] + k[1] * up[x] + k[2] * up[e] + k[3] * mid[w] + k[4] * mid[x] + k[5] * mid[e] +
                k[6] * down[w] + k[7] * down[x] + k[8] * down[e];
        s /= divisor;
        mid[x] = static_cast<uchar>(std::clamp(s, 0, 255));
      }
    }
  }
  return p;
}

}  // namespace

// Each pixel takes the colour of the pixel e rows down and e columns right
// (held inside the picture), e from 0 to 14. That pixel never comes before
// it in raster order, so it is read from the picture as it was.
int CImageFiltersP::DiffuseImage(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    const cv::Mat source = ThreeChannelView(picture);
    cv::Mat out(source.size(), CV_8UC3);
    FogDraws draws;
    draws.Next();
    for (int r = 0; r < source.rows; ++r) {
      cv::Vec3b* row = out.ptr<cv::Vec3b>(r);
      for (int c = 0; c < source.cols; ++c) {
        const int e = static_cast<int>(draws.Next() / 32767.0 * 24) % 15;
        row[c] = source.at<cv::Vec3b>(std::min(r + e, source.rows - 1), std::min(c + e, source.cols - 1));
      }
    }
    return out;
  });
}

int CImageFiltersP::SoftImage(CImageFiltersP* result) {
  static const int kSoften[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
  return Apply(*this, result, [](const cv::Mat& picture) { return InPlaceKernel(picture, kSoften, 16); });
}

// From a copy of the picture: run in place, each pixel would take the
// already sharpened pixels above and left of it, and the error grows along
// every row into grey stripes with most values clipped. The outermost rows
// and columns stay.
int CImageFiltersP::SharpImage(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    const cv::Mat source = ThreeChannelView(picture);
    if (source.rows < 3 || source.cols < 3) return source.clone();
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 9, -1, -1, -1, -1);
    cv::Mat out;
    cv::filter2D(source, out, CV_8U, kernel);
    // The outermost rows and columns are the picture's own.
    source.row(0).copyTo(out.row(0));
    source.row(source.rows - 1).copyTo(out.row(out.rows - 1));
    source.col(0).copyTo(out.col(0));
    source.col(source.cols - 1).copyTo(out.col(out.cols - 1));
    return out;
  });
}

int CImageFiltersP::OpposeImage(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat out;
    cv::bitwise_not(ThreeChannelView(picture), out);
    return out;
  });
}

int CImageFiltersP::BWImage(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat p = ThreeChannelCopy(picture);
    for (int r = 0; r < p.rows; ++r) {
      cv::Vec3b* row = p.ptr<cv::Vec3b>(r);
      for (int c = 0; c < p.cols; ++c) {
        const uchar grey = static_cast<uchar>((row[c][0] + row[c][1] + row[c][2]) / 3);
        row[c] = cv::Vec3b(grey, grey, grey);
      }
    }
    return p;
  });
}
