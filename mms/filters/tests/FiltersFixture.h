#pragma once
// Tiny pictures for the filter tests, and a look at what a holder holds.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <initializer_list>
#include <string>

#include "mms/filters/ImageFilters.h"

namespace filters_test {

// A blue-green-red picture of `rows` x `cols` from its pixels row by row.
cv::Mat Bgr(int rows, int cols, std::initializer_list<cv::Vec3b> pixels);
// A picture of one colour.
cv::Mat Plain(int rows, int cols, cv::Vec3b colour);
// A one-channel picture from its bytes row by row.
cv::Mat Grey(int rows, int cols, std::initializer_list<uchar> bytes);

// A holder of a copy of `picture`.
void Hold(CImageFiltersP& holder, const cv::Mat& picture);
// What the holder holds; an empty picture when it is empty.
cv::Mat Held(const CImageFiltersP& holder);

// Same type, size and bytes.
::testing::AssertionResult SamePicture(const cv::Mat& got, const cv::Mat& want);

// A picture of strong edges, soft gradients and a few colour patches that
// every filter changes.
cv::Mat EdgeFixture();

}  // namespace filters_test
