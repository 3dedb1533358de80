// Geometry and colour: quarter turns, mirrors, zooms, brightness,
// contrast, saturation, channel scaling and grey to colour.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/ImageFiltersAccess.h"

using imagefilters::Apply;
using imagefilters::Refused;
using imagefilters::ThreeChannelView;

namespace {

// The byte a computed value stores: clamped to 0..255, then truncated
// toward zero (a value that is not a number stores 0).
uchar StoredByte(double x) {
  if (x > 255) return 255;
  if (x >= 0) return static_cast<uchar>(x);
  return 0;
}

// Every byte of every channel through one table of 256 values.
cv::Mat ThroughTable(const cv::Mat& picture, const std::vector<uchar>& table) {
  cv::Mat out;
  cv::LUT(ThreeChannelView(picture), cv::Mat(1, 256, CV_8U, const_cast<uchar*>(table.data())), out);
  return out;
}

}  // namespace

int CImageFiltersP::RotateImage(int angle, CImageFiltersP* result) {
  return Apply(*this, result, [angle](const cv::Mat& picture) {
    cv::Mat out;
    cv::rotate(ThreeChannelView(picture), out, angle == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE);
    return out;
  });
}

int CImageFiltersP::HoriMirror(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat out;
    cv::flip(picture, out, 0);
    return out;
  });
}

int CImageFiltersP::VertMirror(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat out;
    cv::flip(picture, out, 1);
    return out;
  });
}

int CImageFiltersP::ZoomImage(int width, int height, CImageFiltersP* result) {
  return Apply(*this, result, [width, height](const cv::Mat& picture) {
    if (width <= 0 || height <= 0) throw Refused();
    cv::Mat out;
    cv::resize(picture, out, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return out;
  });
}

int CImageFiltersP::ZoomImage(double factor, CImageFiltersP* result) {
  return Apply(*this, result, [factor](const cv::Mat& picture) {
    const double w = std::trunc(picture.cols * factor), h = std::trunc(picture.rows * factor);
    // Also refuses a factor that is not a number.
    if (!(w >= 1 && h >= 1 && w <= INT_MAX && h <= INT_MAX)) throw Refused();
    cv::Mat out;
    cv::resize(picture, out, cv::Size(static_cast<int>(w), static_cast<int>(h)), 0, 0, cv::INTER_LINEAR);
    return out;
  });
}

// Each result is computed in single precision, as the adjustment panels'
// values are given.
int CImageFiltersP::BrightnessAdjust(CImageFiltersP* result, float delta) {
  std::vector<uchar> table(256);
  for (int v = 0; v < 256; ++v) table[v] = StoredByte(static_cast<float>(v) + delta);
  return Apply(*this, result, [&table](const cv::Mat& picture) { return ThroughTable(picture, table); }, 0, 0);
}

int CImageFiltersP::ContrastAdjust(CImageFiltersP* result, float factor) {
  std::vector<uchar> table(256);
  for (int v = 0; v < 256; ++v) table[v] = StoredByte((static_cast<float>(v) - 128.0f) * factor + 128.0f);
  return Apply(*this, result, [&table](const cv::Mat& picture) { return ThroughTable(picture, table); }, 0, 0);
}

int CImageFiltersP::SaturationAdjust(CImageFiltersP* result, float) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat hsv, out;
    cv::cvtColor(ThreeChannelView(picture), hsv, cv::COLOR_BGR2HSV);
    cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
    return out;
  }, 0, 0);
}

// A percentage above 100 saturates at 255 rather than wrapping round.
int CImageFiltersP::ColorTrans(double red, double green, double blue, CImageFiltersP* result) {
  return Apply(*this, result, [red, green, blue](const cv::Mat& picture) {
    cv::Mat table(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v) {
      table.at<cv::Vec3b>(0, v) = cv::Vec3b(StoredByte(std::floor(v * blue / 100)), StoredByte(std::floor(v * green / 100)),
                                            StoredByte(std::floor(v * red / 100)));
    }
    cv::Mat out;
    cv::LUT(ThreeChannelView(picture), table, out);
    return out;
  });
}

int CImageFiltersP::GrayToColorChange(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    // Already three channels: the same pixels, shared (no operation writes
    // into a held picture, so nobody sees the sharing).
    if (picture.channels() == 3) return picture;
    if (picture.channels() != 1) return cv::Mat();
    cv::Mat out;
    cv::merge(std::vector<cv::Mat>{picture, picture, picture}, out);
    return out;
  });
}
