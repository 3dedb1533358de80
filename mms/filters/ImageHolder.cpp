// The holder itself: life, sharing, copies, and the fit rectangle.
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/ImageFiltersAccess.h"

using imagefilters::Apply;

namespace imagefilters {

cv::Mat ThreeChannelCopy(const cv::Mat& picture) {
  if (picture.depth() != CV_8U) throw Refused();
  cv::Mat out;
  switch (picture.channels()) {
    case 1:
      cv::cvtColor(picture, out, cv::COLOR_GRAY2BGR);
      return out;
    case 3:
      return picture.clone();
    case 4:
      cv::cvtColor(picture, out, cv::COLOR_BGRA2BGR);
      return out;
    default:
      throw Refused();
  }
}

cv::Mat ThreeChannelView(const cv::Mat& picture) {
  if (picture.depth() == CV_8U && picture.channels() == 3) return picture;
  return ThreeChannelCopy(picture);
}

}  // namespace imagefilters

bool SharesPicture(const CImageFiltersP& a, const CImageFiltersP& b) {
  const cv::Mat* x = ImageFiltersAccess::Held(a);
  const cv::Mat* y = ImageFiltersAccess::Held(b);
  return x && y && x->data == y->data && x->size == y->size && x->type() == y->type() && x->step == y->step;
}

CImageFiltersP::CImageFiltersP() : m_pImage(nullptr) {}

CImageFiltersP::~CImageFiltersP() { ReleaseImage(); }

CImageFiltersP::CImageFiltersP(const CImageFiltersP& other) : m_pImage(nullptr) { *this = other; }

// Each holder keeps a reference of its own, so the two may be released in
// any order and neither frees the picture under the other.
CImageFiltersP& CImageFiltersP::operator=(const CImageFiltersP& other) {
  if (this == &other) return *this;
  try {
    const cv::Mat* held = ImageFiltersAccess::Held(other);
    ImageFiltersAccess::Store(this, held ? *held : cv::Mat());
  } catch (...) {
    ReleaseImage();
  }
  return *this;
}

void CImageFiltersP::ReleaseImage() {
  delete m_pImage;
  m_pImage = nullptr;
}

int CImageFiltersP::CopyImageData(const cv::Mat* image) {
  if (!image || image->empty()) return 0;
  try {
    ImageFiltersAccess::Store(this, image->clone());
  } catch (...) {
  }
  return 0;
}

int CImageFiltersP::GetWidth() const { return m_pImage ? m_pImage->cols : 0; }
int CImageFiltersP::GetHeight() const { return m_pImage ? m_pImage->rows : 0; }
int CImageFiltersP::GetChannels() const { return m_pImage ? m_pImage->channels() : 0; }
int CImageFiltersP::IsEmptyOrNot() const { return m_pImage ? 1 : 0; }

// The copy is made before the result lets its picture go, so an object may
// be copied onto itself.
int CImageFiltersP::CopyImage(CImageFiltersP* result) {
  return Apply(*this, result, [](const cv::Mat& picture) { return picture.clone(); });
}

int CImageFiltersP::ClearImage(CImageFiltersP* result) {
  if (!m_pImage || !result) return 0;
  result->ReleaseImage();
  return 1;
}

namespace {

// Truncation toward zero of a value that may lie outside int's range.
int TruncatedInt(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

}  // namespace

CRect CImageFiltersP::ShowImageInRect(int width, int height, CRect area) {
  const long long areaW = static_cast<long long>(area.right) - area.left;
  const long long areaH = static_cast<long long>(area.bottom) - area.top;
  long long fitW = std::min<long long>(width, areaW);
  long long fitH = width ? TruncatedInt(double(height) * double(fitW) / double(width)) : 0;
  if (fitH > areaH) {
    fitH = areaH;
    fitW = height ? TruncatedInt(double(width) * double(areaH) / double(height)) : 0;
  }
  const long long left = (areaW - fitW) / 2, top = (areaH - fitH) / 2;
  auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  return CRect(clamp(left), clamp(top), clamp(left + fitW), clamp(top + fitH));
}
