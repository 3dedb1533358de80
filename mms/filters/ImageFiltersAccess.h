#pragma once
// The library's own reach into CImageFiltersP's one member, and the steps
// every operation shares: read the held picture, make the new one, store it
// in the result, and answer without letting an exception out.
#include <opencv2/core.hpp>

#include <stdexcept>
#include <utility>

#include "mms/filters/ImageFilters.h"

struct ImageFiltersAccess {
  // Null when the holder is empty.
  static const cv::Mat* Held(const CImageFiltersP& holder) { return holder.m_pImage; }

  // The holder lets its picture go and holds `picture` instead (an empty
  // one leaves it empty). Other holders of the old picture keep it.
  static void Store(CImageFiltersP* holder, cv::Mat picture) {
    if (picture.empty()) {
      delete holder->m_pImage;
      holder->m_pImage = nullptr;
    } else if (holder->m_pImage) {
      *holder->m_pImage = std::move(picture);
    } else {
      holder->m_pImage = new cv::Mat(std::move(picture));
    }
  }
};

namespace imagefilters {

// A picture an operation cannot work on (a depth or channel count no caller
// makes); answered like a size OpenCV refuses.
struct Refused : std::runtime_error {
  Refused() : std::runtime_error("picture refused") {}
};

// The answer of an operation whose size or variant is refused: the one an
// unknown variant gets.
constexpr int kRefused = 1;

// A new 8-bit three-channel picture of `picture` that the caller may write
// into: a grey plane as three equal channels, alpha dropped.
cv::Mat ThreeChannelCopy(const cv::Mat& picture);
// The same picture to read from only: a three-channel picture itself (its
// pixels shared, not copied), any other made three-channel.
cv::Mat ThreeChannelView(const cv::Mat& picture);

// The steps of an operation: 0 and the result untouched when `holder` is
// empty (or no result is given); else `make` builds the new picture from
// the held one, which is stored in `result` and `done` answered. Anything
// thrown (a size OpenCV refuses, memory) leaves the result untouched and
// answers `refused`.
template <class Make>
int Apply(const CImageFiltersP& holder, CImageFiltersP* result, Make&& make, int done = 1, int refused = kRefused) {
  const cv::Mat* held = ImageFiltersAccess::Held(holder);
  if (!held || !result) return 0;
  try {
    cv::Mat made = make(*held);
    ImageFiltersAccess::Store(result, std::move(made));
    return done;
  } catch (...) {
    return refused;
  }
}

}  // namespace imagefilters
