// Filters and the picture editor's effects.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/tests/FiltersFixture.h"

using namespace filters_test;

namespace {

// A grey picture in three equal channels.
cv::Mat Grey3(int rows, int cols, std::initializer_list<uchar> bytes) {
  CImageFiltersP grey, colour;
  Hold(grey, Grey(rows, cols, bytes));
  grey.GrayToColorChange(&colour);
  return Held(colour);
}

}  // namespace

TEST(ImageFilterOps, EdgeFilterGivesOneChannelAndAnUnknownVariantNothing) {
  CImageFiltersP picture, result;
  Hold(picture, EdgeFixture());
  EXPECT_EQ(picture.EnhanceImage(IMAGE_ENHANCE_LAPLACE, &result), 1);
  EXPECT_EQ(result.GetChannels(), 1);
  EXPECT_EQ(result.GetWidth(), 24);
  EXPECT_EQ(result.GetHeight(), 16);

  const cv::Mat before = Held(result);
  EXPECT_EQ(picture.EnhanceImage(_IMAGE_ENHANCE(7), &result), 1);
  EXPECT_EQ(picture.MorphImage(_IMAGE_MORPH(4), 1, 0, &result), 1);
  EXPECT_EQ(picture.SegImage(_IMAGE_SEG(-1), 1, &result), 1);
  EXPECT_EQ(picture.SmoothImage(_IMAGE_SMOOTH(3), 3, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), before));
}

// Sizes OpenCV refuses answer as an unknown variant does, with the result
// untouched, and nothing is thrown.
TEST(ImageFilterOps, RefusedSizesLeaveTheResult) {
  const std::vector<std::pair<const char*, std::function<int(CImageFiltersP&, CImageFiltersP*)>>> refused = {
      {"even Gaussian", [](CImageFiltersP& p, CImageFiltersP* r) { return p.SmoothImage(IMAGE_SMOOTH_GAUSSIAN, 4, r); }},
      {"Gaussian 0", [](CImageFiltersP& p, CImageFiltersP* r) { return p.SmoothImage(IMAGE_SMOOTH_GAUSSIAN, 0, r); }},
      {"even median", [](CImageFiltersP& p, CImageFiltersP* r) { return p.SmoothImage(IMAGE_SMOOTH_MEDIAN, 2, r); }},
      {"negative radius", [](CImageFiltersP& p, CImageFiltersP* r) { return p.MorphImage(IMAGE_MORPH_DILATE, -1, 0, r); }},
      {"unknown shape", [](CImageFiltersP& p, CImageFiltersP* r) { return p.MorphImage(IMAGE_MORPH_ERODE, 1, 9, r); }},
  };
  CImageFiltersP picture;
  Hold(picture, EdgeFixture());
  for (const auto& [name, operation] : refused) {
    SCOPED_TRACE(name);
    CImageFiltersP result;
    Hold(result, Plain(1, 1, cv::Vec3b(1, 2, 3)));
    EXPECT_EQ(operation(picture, &result), 1);
    EXPECT_TRUE(SamePicture(Held(result), Plain(1, 1, cv::Vec3b(1, 2, 3))));
  }
  // Sizes it takes work on the same picture.
  CImageFiltersP result;
  EXPECT_EQ(picture.SmoothImage(IMAGE_SMOOTH_GAUSSIAN, 5, &result), 1);
  EXPECT_EQ(result.GetChannels(), 3);
  EXPECT_EQ(picture.SmoothImage(IMAGE_SMOOTH_BILATERAL, 5, &result), 1);
  EXPECT_EQ(result.GetWidth(), 24);
}

TEST(ImageFilterOps, OpenRemovesALoneWhitePixelAndCloseALoneHole) {
  CImageFiltersP picture, result;
  Hold(picture, Grey(3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0}));
  EXPECT_EQ(picture.MorphImage(IMAGE_MORPH_OPEN, 1, IMAGE_SHAPE_RECT, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), cv::Mat(3, 3, CV_8UC1, cv::Scalar(0))));
  Hold(picture, Grey(3, 3, {255, 255, 255, 255, 0, 255, 255, 255, 255}));
  EXPECT_EQ(picture.MorphImage(IMAGE_MORPH_CLOSE, 1, IMAGE_SHAPE_CROSS, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), cv::Mat(3, 3, CV_8UC1, cv::Scalar(255))));
}

TEST(ImageFilterOps, ThresholdOfTheChannelMix) {
  // A grey 90 mixes to 70: (30 + 30) x 2/3 + 30.
  CImageFiltersP picture, result;
  Hold(picture, Plain(1, 2, cv::Vec3b(90, 90, 90)));
  EXPECT_EQ(picture.SegImage(IMAGE_SEG_THRESHOLD, 69, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), cv::Mat(1, 2, CV_8UC1, cv::Scalar(255))));
  EXPECT_EQ(picture.SegImage(IMAGE_SEG_THRESHOLD, 70, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), cv::Mat(1, 2, CV_8UC1, cv::Scalar(0))));

  // Red weighs more than blue: (0, 0, 90) mixes to 30, (90, 0, 0) to 20.
  const cv::Mat source = Bgr(1, 2, {cv::Vec3b(0, 0, 90), cv::Vec3b(90, 0, 0)});
  cv::Mat target;
  picture.sum_rgb_thresh(&source, &target, 25);
  EXPECT_TRUE(SamePicture(target, Grey(1, 2, {255, 0})));
  // A one-channel source is its plane three times.
  const cv::Mat grey = Grey(1, 1, {90});
  picture.sum_rgb_thresh(&grey, &target, 69);
  EXPECT_TRUE(SamePicture(target, Grey(1, 1, {255})));
  picture.sum_rgb_thresh(nullptr, &target, 1);
  picture.sum_rgb_adapt(&grey, nullptr);
}

// ---- pixel effects

TEST(ImageEffects, SoftenAndSharpenKeepAPlainPictureAndTheBorder) {
  CImageFiltersP plain, result;
  Hold(plain, Plain(4, 5, cv::Vec3b(200, 200, 200)));
  EXPECT_EQ(plain.SoftImage(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Plain(4, 5, cv::Vec3b(200, 200, 200))));
  EXPECT_EQ(plain.SharpImage(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Plain(4, 5, cv::Vec3b(200, 200, 200))));

  // Sharpen: a dark pixel among bright ones goes to 0, a bright one among
  // dark ones to 255; the eight around keep their values.
  CImageFiltersP spot;
  Hold(spot, Grey3(3, 3, {200, 200, 200, 200, 10, 200, 200, 200, 200}));
  spot.SharpImage(&result);
  EXPECT_TRUE(SamePicture(Held(result), Grey3(3, 3, {200, 200, 200, 200, 0, 200, 200, 200, 200})));
  Hold(spot, Grey3(3, 3, {10, 10, 10, 10, 200, 10, 10, 10, 10}));
  spot.SharpImage(&result);
  EXPECT_TRUE(SamePicture(Held(result), Grey3(3, 3, {10, 10, 10, 10, 255, 10, 10, 10, 10})));

  // Pictures of one or two rows or columns have no inner pixel.
  for (cv::Size size : {cv::Size(1, 1), cv::Size(2, 7), cv::Size(7, 2)}) {
    CImageFiltersP thin;
    const cv::Mat picture = EdgeFixture()(cv::Rect(cv::Point(3, 3), size)).clone();
    Hold(thin, picture);
    EXPECT_EQ(thin.SoftImage(&result), 1);
    EXPECT_TRUE(SamePicture(Held(result), picture));
  }
}

// Sharpen reads the picture as it was, never its own output: OpenCV's own
// kernel filter gives the same inner pixels, and the border stays.
TEST(ImageEffects, SharpenMatchesOpenCvsKernelFilterInsideAndKeepsTheBorder) {
  cv::Mat noisy(37, 53, CV_8UC3);
  cv::RNG rng(12345);
  rng.fill(noisy, cv::RNG::UNIFORM, 0, 256);
  for (const cv::Mat& picture : {EdgeFixture(), noisy}) {
    CImageFiltersP held, result;
    Hold(held, picture);
    ASSERT_EQ(held.SharpImage(&result), 1);
    const cv::Mat ours = Held(result);
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 9, -1, -1, -1, -1);
    cv::Mat theirs;
    cv::filter2D(picture, theirs, CV_8U, kernel);
    const cv::Rect inner(1, 1, picture.cols - 2, picture.rows - 2);
    EXPECT_TRUE(SamePicture(ours(inner).clone(), theirs(inner).clone()));
    cv::Mat border = picture.clone();
    ours(inner).copyTo(border(inner));
    EXPECT_TRUE(SamePicture(ours, border));
  }
}

// Soften works in raster order on its own output: the pixels right of and
// below a bright one see its softened value, not the original (a plain
// convolution would give 40, 20 / 20, 10).
TEST(ImageEffects, SoftenUsesTheNewValuesAboveAndLeft) {
  CImageFiltersP picture, result;
  Hold(picture, Grey3(4, 4, {9, 0, 0, 9, 0, 160, 0, 0, 0, 0, 0, 0, 9, 0, 0, 9}));
  EXPECT_EQ(picture.SoftImage(&result), 1);
  // (1,1) = (9 + 160 x 4) / 16 = 40; (1,2) = (40 x 2 + 9) / 16 = 5;
  // (2,1) = (40 x 2 + 5 + 9) / 16 = 5; (2,2) = (40 + 5 x 2 + 5 x 2 + 9) / 16 = 4.
  EXPECT_TRUE(SamePicture(Held(result), Grey3(4, 4, {9, 0, 0, 9, 0, 40, 5, 0, 0, 5, 4, 0, 9, 0, 0, 9})));
}

TEST(ImageEffects, NegativeTwiceAndBlackAndWhite) {
  CImageFiltersP picture, result;
  Hold(picture, EdgeFixture());
  EXPECT_EQ(picture.OpposeImage(&result), 1);
  EXPECT_FALSE(SamePicture(Held(result), EdgeFixture()));
  EXPECT_EQ(result.OpposeImage(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), EdgeFixture()));

  Hold(picture, Bgr(1, 2, {cv::Vec3b(10, 20, 31), cv::Vec3b(255, 255, 254)}));
  EXPECT_EQ(picture.BWImage(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(1, 2, {cv::Vec3b(20, 20, 20), cv::Vec3b(254, 254, 254)})));
}

TEST(ImageEffects, FogTakesColoursFromDownAndRightTheSameEveryTime) {
  CImageFiltersP picture, result;
  Hold(picture, Plain(6, 7, cv::Vec3b(30, 60, 90)));
  EXPECT_EQ(picture.DiffuseImage(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Plain(6, 7, cv::Vec3b(30, 60, 90))));
  Hold(picture, Plain(1, 1, cv::Vec3b(1, 2, 3)));
  EXPECT_EQ(picture.DiffuseImage(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Plain(1, 1, cv::Vec3b(1, 2, 3))));

  // Every column of a picture whose columns differ takes the colour of a
  // column at or right of it, and the last column keeps its own.
  cv::Mat columns(3, 20, CV_8UC3);
  for (int c = 0; c < columns.cols; ++c) columns.col(c).setTo(cv::Scalar(c, c, c));
  Hold(picture, columns);
  picture.DiffuseImage(&result);
  const cv::Mat fogged = Held(result);
  EXPECT_FALSE(SamePicture(fogged, columns));
  for (int r = 0; r < fogged.rows; ++r) {
    for (int c = 0; c < fogged.cols; ++c) {
      const int took = fogged.at<cv::Vec3b>(r, c)[0];
      EXPECT_TRUE(took >= c && took <= std::min(c + 14, 19)) << r << "," << c << " took " << took;
    }
  }
  // The same on a second call and on another thread.
  CImageFiltersP again, elsewhere;
  picture.DiffuseImage(&again);
  std::thread([&] { picture.DiffuseImage(&elsewhere); }).join();
  EXPECT_TRUE(SamePicture(Held(again), fogged));
  EXPECT_TRUE(SamePicture(Held(elsewhere), fogged));
}
