// Edge filters, morphology, segmentation, thresholds and smoothing, each a
// dispatcher over private members.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/ImageFiltersAccess.h"

using imagefilters::Apply;
using imagefilters::Refused;
using imagefilters::ThreeChannelCopy;

namespace {

// The grey plane of the picture, smoothed by a 3 x 3 Gaussian: what every
// edge filter starts from.
cv::Mat SmoothedGrey(const cv::Mat& picture) {
  cv::Mat grey, smoothed;
  // A one-channel picture is shared, not copied; the blur writes into a matrix of its own, so the
  // held pixels stay as they are.
  if (picture.channels() == 1) {
    grey = picture;
  } else {
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  }
  cv::GaussianBlur(grey, smoothed, cv::Size(3, 3), 0, 0);
  return smoothed;
}

// Absolute values saturated to 0..255: the edge filters' one-channel result.
cv::Mat AbsoluteBytes(const cv::Mat& plane) {
  cv::Mat out;
  // The sign of a derivative only tells which side of an edge is brighter, so -40 and 40 both give
  // 40, and -300 gives 255.
  cv::convertScaleAbs(plane, out, 1, 0);
  return out;
}

// The side is 2 x radius + 1, so the anchor is the exact centre: radius 2 gives 5 x 5 around (2,
// 2), and radius 0 a single cell that changes nothing. The upper bound keeps the side within an
// int.
cv::Mat Element(int radius, int shape) {
  if (radius < 0 || radius > (INT_MAX - 1) / 2) throw Refused();
  return cv::getStructuringElement(shape, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(radius, radius));
}

// T = (B x 1/3 + G x 1/3) x 2/3 + R x 1/3, each step rounded and
// saturated: not an equal mean (a grey s gives about 7/9 of s).
cv::Mat MixedPlane(const cv::Mat& source) {
  std::vector<cv::Mat> planes;
  cv::split(source, planes);
  // A grey plane stands in for all three colours. Two channels are refused below, and a fourth is
  // ignored.
  if (planes.size() == 1) planes = {planes[0], planes[0], planes[0]};
  if (planes.size() < 3) throw Refused();
  cv::Mat mixed;
  cv::addWeighted(planes[0], 1.0 / 3, planes[1], 1.0 / 3, 0, mixed);
  // A grey of 90 goes 30 + 30 = 60, then 40 + 30 = 70. White reaches only 198, the highest value
  // an 8-bit mix can hold.
  cv::addWeighted(mixed, 2.0 / 3, planes[2], 1.0 / 3, 0, mixed);
  return mixed;
}

void MixedThreshold(const cv::Mat& source, cv::Mat* target, int threshold) {
  // Strictly greater passes: a mix equal to the threshold becomes 0. For 8-bit pictures a
  // threshold of 198 or more therefore gives an all-black plane.
  cv::threshold(MixedPlane(source), *target, threshold, 255, cv::THRESH_BINARY);
}

void MixedAdaptive(const cv::Mat& source, cv::Mat* target) {
  // A pixel becomes 255 when it exceeds its 3 x 3 mean less 5. Flat areas thus turn white (100 >
  // 95), while a 60 among eight 100s has a mean near 96 and turns 0.
  cv::adaptiveThreshold(MixedPlane(source), *target, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 3, 5);
}

}  // namespace

// ---- edge filters

int CImageFiltersP::EnhanceImage(_IMAGE_ENHANCE type, CImageFiltersP* result) {
  if (!m_pImage) return 0;
  switch (type) {
    case IMAGE_ENHANCE_SOBEL: return ImageSobel(result);
    case IMAGE_ENHANCE_LAPLACE: return ImageLaplase(result);
    case IMAGE_ENHANCE_CANNY: return ImageCanny(result);
  }
  // A type outside the cases gives 1 and leaves `result` untouched; the morphology, segmentation
  // and smoothing dispatchers do the same.
  return 1;
}

// The vertical derivative: horizontal edges.
int CImageFiltersP::ImageSobel(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat plane;
    // Signed 16 bits, because the 3 x 3 derivative of bytes runs from -1020 to 1020; a byte plane
    // would lose every negative slope before AbsoluteBytes sees it.
    cv::Sobel(SmoothedGrey(picture), plane, CV_16S, 0, 1, 3);
    return AbsoluteBytes(plane);
  });
}

int CImageFiltersP::ImageLaplase(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat plane;
    cv::Laplacian(SmoothedGrey(picture), plane, CV_16S, 3);
    return AbsoluteBytes(plane);
  });
}

int CImageFiltersP::ImageCanny(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat plane;
    // Gradients above 200 start an edge, and those between 100 and 200 stay only when connected to
    // one. The plane already holds just 0 and 255, so AbsoluteBytes keeps its values.
    cv::Canny(SmoothedGrey(picture), plane, 100, 200, 3);
    return AbsoluteBytes(plane);
  });
}

// ---- morphology

int CImageFiltersP::MorphImage(_IMAGE_MORPH type, int radius, int shape, CImageFiltersP* result) {
  if (!m_pImage) return 0;
  switch (type) {
    case IMAGE_MORPH_DILATE: return ImageDilate(radius, shape, result);
    case IMAGE_MORPH_ERODE: return ImageErode(radius, shape, result);
    case IMAGE_MORPH_OPEN: return ImageOpen(radius, shape, result);
    case IMAGE_MORPH_CLOSE: return ImageClose(radius, shape, result);
  }
  return 1;
}

int CImageFiltersP::ImageDilate(int radius, int shape, CImageFiltersP* result) {
  return Apply(*this, result, [radius, shape](const cv::Mat& picture) {
    cv::Mat out;
    // The picture goes in with its own channel count, each channel taking its maximum on its own.
    // `shape` reaches OpenCV unchanged, so it must be one of its MORPH_ shapes.
    cv::dilate(picture, out, Element(radius, shape));
    return out;
  });
}

int CImageFiltersP::ImageErode(int radius, int shape, CImageFiltersP* result) {
  return Apply(*this, result, [radius, shape](const cv::Mat& picture) {
    cv::Mat out;
    cv::erode(picture, out, Element(radius, shape));
    return out;
  });
}

int CImageFiltersP::ImageOpen(int radius, int shape, CImageFiltersP* result) {
  return Apply(*this, result, [radius, shape](const cv::Mat& picture) {
    // One element serves both steps. Bright specks smaller than it vanish in the erosion and the
    // dilation cannot bring them back, while larger areas regain roughly their size.
    const cv::Mat element = Element(radius, shape);
    cv::Mat eroded, out;
    cv::erode(picture, eroded, element);
    cv::dilate(eroded, out, element);
    return out;
  });
}

int CImageFiltersP::ImageClose(int radius, int shape, CImageFiltersP* result) {
  return Apply(*this, result, [radius, shape](const cv::Mat& picture) {
    const cv::Mat element = Element(radius, shape);
    cv::Mat dilated, out;
    // Dilating first fills dark gaps smaller than the element; the erosion then pulls the outer
    // borders back. Swapping the two steps would make this ImageOpen.
    cv::dilate(picture, dilated, element);
    cv::erode(dilated, out, element);
    return out;
  });
}

// ---- segmentation and thresholds

int CImageFiltersP::SegImage(_IMAGE_SEG type, int value, CImageFiltersP* result) {
  if (!m_pImage) return 0;
  switch (type) {
    case IMAGE_SEG_MEANSHIFT: return ImageMeanShift(value, result);
    case IMAGE_SEG_THRESHOLD: return ImageThresh(value, result);
    case IMAGE_SEG_ADAPTIVE: return ImageAptThresh(result);
  }
  return 1;
}

// `level` is the colour window; the pyramid has two levels.
int CImageFiltersP::ImageMeanShift(int level, CImageFiltersP* result) {
  return Apply(*this, result, [level](const cv::Mat& picture) {
    cv::Mat out;
    // The filter accepts only 8-bit three-channel input, hence the conversion. The spatial radius
    // is 20 pixels, and each search ends after 5 rounds or once it moves by less than 1.
    cv::pyrMeanShiftFiltering(ThreeChannelCopy(picture), out, 20, level, 2,
                              cv::TermCriteria(cv::TermCriteria::MAX_ITER + cv::TermCriteria::EPS, 5, 1.0));
    return out;
  });
}

int CImageFiltersP::ImageThresh(int threshold, CImageFiltersP* result) {
  return Apply(*this, result, [threshold](const cv::Mat& picture) {
    // One channel at the picture's depth is what the threshold produces, so it fills this buffer
    // without allocating another.
    cv::Mat target(picture.size(), CV_MAKETYPE(picture.depth(), 1));
    MixedThreshold(picture, &target, threshold);
    return target;
  });
}

int CImageFiltersP::ImageAptThresh(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) {
    cv::Mat target(picture.size(), CV_MAKETYPE(picture.depth(), 1));
    MixedAdaptive(picture, &target);
    return target;
  });
}

// A source or target OpenCV refuses leaves the target as it was.
void CImageFiltersP::sum_rgb_thresh(const cv::Mat* source, cv::Mat* target, int threshold) {
  if (!source || !target || source->empty()) return;
  try {
    // The result is built apart and assigned only once complete, so an exception midway cannot
    // leave a half-changed target.
    cv::Mat out;
    MixedThreshold(*source, &out, threshold);
    *target = out;
  } catch (...) {
  }
}

void CImageFiltersP::sum_rgb_adapt(const cv::Mat* source, cv::Mat* target) {
  if (!source || !target || source->empty()) return;
  try {
    cv::Mat out;
    MixedAdaptive(*source, &out);
    *target = out;
  } catch (...) {
  }
}

// ---- smoothing

int CImageFiltersP::SmoothImage(_IMAGE_SMOOTH type, int size, CImageFiltersP* result) {
  if (!m_pImage) return 0;
  switch (type) {
    case IMAGE_SMOOTH_GAUSSIAN: return ImageGaussian(size, result);
    case IMAGE_SMOOTH_MEDIAN: return ImageMedian(size, result);
    case IMAGE_SMOOTH_BILATERAL: return ImageBilateral(size, result);
  }
  return 1;
}

// size wide and 3 high.
int CImageFiltersP::ImageGaussian(int size, CImageFiltersP* result) {
  return Apply(*this, result, [size](const cv::Mat& picture) {
    cv::Mat out;
    // OpenCV demands an odd, positive width and throws otherwise. A size of 1 blurs only
    // vertically.
    cv::GaussianBlur(picture, out, cv::Size(size, 3), 0, 0);
    return out;
  });
}

int CImageFiltersP::ImageMedian(int size, CImageFiltersP* result) {
  return Apply(*this, result, [size](const cv::Mat& picture) {
    cv::Mat out;
    // The aperture must be odd, and above 5 OpenCV takes only 8-bit pictures.
    cv::medianBlur(picture, out, size);
    return out;
  });
}

int CImageFiltersP::ImageBilateral(int size, CImageFiltersP* result) {
  return Apply(*this, result, [size](const cv::Mat& picture) {
    cv::Mat out;
    // OpenCV replaces a sigma of 0 by 1, so only nearly equal colours blend: a grey neighbour 3
    // levels away keeps a colour weight of exp(-4.5), about 0.011.
    cv::bilateralFilter(picture, out, size, 0, 0);
    return out;
  });
}
