/*
 * Builds small pictures by hand, puts them into holders and reads back what the holders hold, so
 * that results can be compared byte for byte. Pictures go in as copies through a public call but
 * come out sharing the holder's pixels. A failed comparison prints both sides.
 */
#include "mms/filters/tests/FiltersFixture.h"

#include <sstream>

#include "mms/filters/ImageFiltersAccess.h"

namespace filters_test {

// `pixels` must hold at least rows x cols entries, since the iterator is not checked against the
// end; extra ones are ignored.
cv::Mat Bgr(int rows, int cols, std::initializer_list<cv::Vec3b> pixels) {
  cv::Mat m(rows, cols, CV_8UC3);
  auto it = pixels.begin();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m.at<cv::Vec3b>(r, c) = *it++;
  return m;
}

cv::Mat Plain(int rows, int cols, cv::Vec3b colour) { return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2])); }

cv::Mat Grey(int rows, int cols, std::initializer_list<uchar> bytes) {
  cv::Mat m(rows, cols, CV_8UC1);
  auto it = bytes.begin();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m.at<uchar>(r, c) = *it++;
  return m;
}

// An empty `picture` leaves the holder with what it held before.
void Hold(CImageFiltersP& holder, const cv::Mat& picture) { holder.CopyImageData(&picture); }

// The returned header has its own reference, so it stays valid after the holder takes another
// picture.
cv::Mat Held(const CImageFiltersP& holder) {
  const cv::Mat* held = ImageFiltersAccess::Held(holder);
  return held ? *held : cv::Mat();
}

::testing::AssertionResult SamePicture(const cv::Mat& got, const cv::Mat& want) {
  // Checked first because cv::norm throws on differing types or sizes.
  if (got.type() != want.type() || got.size() != want.size()) {
    return ::testing::AssertionFailure() << "got " << got.cols << "x" << got.rows << " with " << got.channels()
                                         << " channels, want " << want.cols << "x" << want.rows << " with "
                                         << want.channels();
  }
  if (got.empty() || cv::norm(got, want, cv::NORM_INF) == 0) return ::testing::AssertionSuccess();
  std::ostringstream diff;
  diff << "pixels differ:\ngot\n" << cv::format(got, cv::Formatter::FMT_NUMPY) << "\nwant\n"
       << cv::format(want, cv::Formatter::FMT_NUMPY);
  return ::testing::AssertionFailure() << diff.str();
}

cv::Mat EdgeFixture() {
  cv::Mat m(16, 24, CV_8UC3);
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.cols; ++c) {
      cv::Vec3b& p = m.at<cv::Vec3b>(r, c);
      p = cv::Vec3b(static_cast<uchar>(c * 10), static_cast<uchar>(r * 15), static_cast<uchar>((r * 7 + c * 3) % 256));
      // Later rules win: (6, 6) lies in the block but turns black, and (0, 0) on the diagonal ends
      // as a patch, as 0 % 23 is 0.
      if (r >= 4 && r < 11 && c >= 6 && c < 15) p = cv::Vec3b(250, 240, 230);  // a bright block
      if (r == c) p = cv::Vec3b(0, 0, 0);                                       // a dark diagonal
      if ((r * 31 + c * 17) % 23 == 0) p = cv::Vec3b(40, 200, 90);              // scattered patches
    }
  }
  return m;
}

}  // namespace filters_test
