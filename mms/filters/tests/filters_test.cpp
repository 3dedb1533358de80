// The holder: sharing and results, files, drawing, geometry and colour.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/ImageFiltersAccess.h"
#include "mms/filters/tests/FiltersFixture.h"
#include "platform/core/module.h"
#include "platform/gdi/gdi.h"
#include "tools/testsupport/CraftedPictures.h"
#include "tools/testsupport/TestSupport.h"

using namespace filters_test;

namespace {

const cv::Vec3b kA(1, 2, 3), kB(4, 5, 6), kC(7, 8, 9), kD(10, 11, 12);

}  // namespace

// ---- holding and results

TEST(ImageHolder, AssignedHoldersShareOnePictureAndReleaseItInAnyOrder) {
  const cv::Mat picture = Bgr(1, 2, {kA, kB});
  CImageFiltersP first;
  Hold(first, picture);
  {
    CImageFiltersP second;
    second = first;
    CImageFiltersP third(second);
    first.ReleaseImage();
    EXPECT_EQ(first.IsEmptyOrNot(), 0);
    EXPECT_TRUE(SamePicture(Held(second), picture));
    first = third;
    CImageFiltersP& alias = second;
    second = alias;  // assigning an object to itself keeps its picture
    EXPECT_TRUE(SamePicture(Held(second), picture));
  }
  // The copies are gone; the first holder still has the picture.
  EXPECT_TRUE(SamePicture(Held(first), picture));
  // A holder shares the picture it was assigned; an equal picture made
  // apart, or an empty holder, is not the same.
  CImageFiltersP shared = first, apart;
  EXPECT_TRUE(SharesPicture(shared, first));
  Hold(apart, picture.clone());
  EXPECT_FALSE(SharesPicture(apart, first));
  first.GrayToColorChange(&shared);  // three channels: kept as they are
  EXPECT_TRUE(SharesPicture(shared, first));
  first.CopyImage(&shared);
  EXPECT_FALSE(SharesPicture(shared, first));
  apart.ReleaseImage();
  EXPECT_FALSE(SharesPicture(apart, apart));
}

TEST(ImageHolder, AResultLetsItsOldPictureGoAndMayBeTheObjectItself) {
  CImageFiltersP picture, result, other;
  Hold(picture, Bgr(1, 2, {kA, kB}));
  Hold(result, Plain(5, 5, kC));
  other = result;  // another holder of the picture the result had

  EXPECT_EQ(picture.VertMirror(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(1, 2, {kB, kA})));
  EXPECT_TRUE(SamePicture(Held(other), Plain(5, 5, kC)));

  EXPECT_EQ(picture.VertMirror(&picture), 1);
  EXPECT_TRUE(SamePicture(Held(picture), Bgr(1, 2, {kB, kA})));
  EXPECT_EQ(picture.CopyImage(&picture), 1);
  EXPECT_TRUE(SamePicture(Held(picture), Bgr(1, 2, {kB, kA})));

  CImageFiltersP copy;
  EXPECT_EQ(picture.CopyImage(&copy), 1);
  picture.ReleaseImage();
  EXPECT_TRUE(SamePicture(Held(copy), Bgr(1, 2, {kB, kA})));

  EXPECT_EQ(copy.ClearImage(&other), 1);
  EXPECT_EQ(other.IsEmptyOrNot(), 0);
  EXPECT_EQ(result.GetWidth(), 2);
}

// Every operation of an empty holder answers 0 and leaves the result as it was.
TEST(ImageHolder, AnEmptyHolderAnswersZeroAndLeavesTheResult) {
  const std::vector<std::pair<const char*, std::function<int(CImageFiltersP&, CImageFiltersP*)>>> operations = {
      {"SaveImagetoFile", [](CImageFiltersP& e, CImageFiltersP*) { return e.SaveImagetoFile("never.bmp"); }},
      {"CopyImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.CopyImage(r); }},
      {"ClearImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.ClearImage(r); }},
      {"RotateImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.RotateImage(90, r); }},
      {"HoriMirror", [](CImageFiltersP& e, CImageFiltersP* r) { return e.HoriMirror(r); }},
      {"VertMirror", [](CImageFiltersP& e, CImageFiltersP* r) { return e.VertMirror(r); }},
      {"ZoomImage(w, h)", [](CImageFiltersP& e, CImageFiltersP* r) { return e.ZoomImage(2, 2, r); }},
      {"ZoomImage(f)", [](CImageFiltersP& e, CImageFiltersP* r) { return e.ZoomImage(2.0, r); }},
      {"BrightnessAdjust", [](CImageFiltersP& e, CImageFiltersP* r) { return e.BrightnessAdjust(r, 10); }},
      {"ContrastAdjust", [](CImageFiltersP& e, CImageFiltersP* r) { return e.ContrastAdjust(r, 2); }},
      {"SaturationAdjust", [](CImageFiltersP& e, CImageFiltersP* r) { return e.SaturationAdjust(r, 1); }},
      {"ColorTrans", [](CImageFiltersP& e, CImageFiltersP* r) { return e.ColorTrans(50, 50, 50, r); }},
      {"GrayToColorChange", [](CImageFiltersP& e, CImageFiltersP* r) { return e.GrayToColorChange(r); }},
      {"EnhanceImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.EnhanceImage(IMAGE_ENHANCE_SOBEL, r); }},
      {"EnhanceImage(7)", [](CImageFiltersP& e, CImageFiltersP* r) { return e.EnhanceImage(_IMAGE_ENHANCE(7), r); }},
      {"MorphImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.MorphImage(IMAGE_MORPH_OPEN, 1, 0, r); }},
      {"SegImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.SegImage(IMAGE_SEG_THRESHOLD, 9, r); }},
      {"SmoothImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.SmoothImage(IMAGE_SMOOTH_MEDIAN, 3, r); }},
      {"DiffuseImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.DiffuseImage(r); }},
      {"SoftImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.SoftImage(r); }},
      {"SharpImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.SharpImage(r); }},
      {"OpposeImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.OpposeImage(r); }},
      {"BWImage", [](CImageFiltersP& e, CImageFiltersP* r) { return e.BWImage(r); }},
      {"GetWidth", [](CImageFiltersP& e, CImageFiltersP*) { return e.GetWidth() + e.GetHeight() + e.GetChannels(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    CImageFiltersP empty, result;
    Hold(result, Plain(1, 1, kD));
    EXPECT_EQ(operation(empty, &result), 0);
    EXPECT_TRUE(SamePicture(Held(result), Plain(1, 1, kD)));
  }
}

// ---- geometry and colour

TEST(ImageGeometry, QuarterTurns) {
  CImageFiltersP picture, result;
  Hold(picture, Bgr(1, 2, {kA, kB}));  // A left of B
  EXPECT_EQ(picture.RotateImage(90, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(2, 1, {kB, kA})));
  EXPECT_EQ(picture.RotateImage(270, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(2, 1, {kA, kB})));
  EXPECT_EQ(picture.RotateImage(180, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(2, 1, {kA, kB})));
  // Four counter-clockwise turns of a picture that is not square give it back.
  CImageFiltersP turned;
  Hold(turned, filters_test::EdgeFixture());
  for (int i = 0; i < 4; ++i) turned.RotateImage(90, &turned);
  EXPECT_TRUE(SamePicture(Held(turned), filters_test::EdgeFixture()));
}

TEST(ImageGeometry, MirrorsSwapRowsOrColumns) {
  CImageFiltersP picture, result;
  Hold(picture, Bgr(2, 2, {kA, kB, kC, kD}));
  EXPECT_EQ(picture.HoriMirror(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(2, 2, {kC, kD, kA, kB})));
  EXPECT_EQ(picture.VertMirror(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(2, 2, {kB, kA, kD, kC})));
}

TEST(ImageGeometry, ZoomsAndTheSizesTheyRefuse) {
  CImageFiltersP picture, result;
  Hold(picture, Plain(4, 6, kC));
  EXPECT_EQ(picture.ZoomImage(3, 7, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Plain(7, 3, kC)));
  EXPECT_EQ(picture.ZoomImage(0.55, &result), 1);  // 3.3 x 2.2, truncated
  EXPECT_TRUE(SamePicture(Held(result), Plain(2, 3, kC)));

  Hold(result, Plain(1, 1, kD));
  for (auto zoom : std::vector<std::function<int()>>{[&] { return picture.ZoomImage(0, 5, &result); },
                                                     [&] { return picture.ZoomImage(5, -1, &result); },
                                                     [&] { return picture.ZoomImage(0.1, &result); },
                                                     [&] { return picture.ZoomImage(-2.0, &result); }}) {
    EXPECT_EQ(zoom(), 1);
    EXPECT_TRUE(SamePicture(Held(result), Plain(1, 1, kD)));
  }
}

TEST(ImageColour, ChannelScaling) {
  CImageFiltersP picture, result;
  const cv::Mat pixel = Bgr(1, 1, {cv::Vec3b(200, 100, 201)});
  Hold(picture, pixel);
  EXPECT_EQ(picture.ColorTrans(50, 100, 0, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(1, 1, {cv::Vec3b(0, 100, 100)})));
  EXPECT_EQ(picture.ColorTrans(100, 100, 100, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), pixel));
  // Above 100 the channel saturates instead of wrapping round.
  EXPECT_EQ(picture.ColorTrans(200, 300, 150, &result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(1, 1, {cv::Vec3b(255, 255, 255)})));
}

TEST(ImageColour, BrightnessAndContrastClampAndAnswerZero) {
  struct Case {
    const char* name;
    std::function<int(CImageFiltersP&, CImageFiltersP*)> adjust;
    uchar in, out;
  } cases[] = {
      {"brightness +60", [](CImageFiltersP& p, CImageFiltersP* r) { return p.BrightnessAdjust(r, 60); }, 230, 255},
      {"brightness +60 inside", [](CImageFiltersP& p, CImageFiltersP* r) { return p.BrightnessAdjust(r, 60); }, 100, 160},
      {"brightness -60", [](CImageFiltersP& p, CImageFiltersP* r) { return p.BrightnessAdjust(r, -60); }, 40, 0},
      {"brightness 0.9", [](CImageFiltersP& p, CImageFiltersP* r) { return p.BrightnessAdjust(r, 0.9f); }, 7, 7},
      {"contrast 2 bright", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ContrastAdjust(r, 2); }, 200, 255},
      {"contrast 2 dark", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ContrastAdjust(r, 2); }, 50, 0},
      {"contrast 0", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ContrastAdjust(r, 0); }, 13, 128},
      {"contrast 1", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ContrastAdjust(r, 1); }, 77, 77},
      {"contrast 0.5", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ContrastAdjust(r, 0.5f); }, 1, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageFiltersP picture, result;
    Hold(picture, Plain(2, 2, cv::Vec3b(c.in, c.in, c.in)));
    EXPECT_EQ(c.adjust(picture, &result), 0);
    EXPECT_TRUE(SamePicture(Held(result), Plain(2, 2, cv::Vec3b(c.out, c.out, c.out))));
  }
}

TEST(ImageColour, GreyToColourByChannelCount) {
  CImageFiltersP picture, result;
  Hold(picture, Grey(1, 2, {9, 200}));
  EXPECT_EQ(picture.GrayToColorChange(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(1, 2, {cv::Vec3b(9, 9, 9), cv::Vec3b(200, 200, 200)})));

  Hold(picture, Bgr(1, 2, {kA, kB}));
  EXPECT_EQ(picture.GrayToColorChange(&result), 1);
  EXPECT_TRUE(SamePicture(Held(result), Bgr(1, 2, {kA, kB})));

  Hold(picture, cv::Mat(1, 2, CV_8UC4, cv::Scalar(1, 2, 3, 4)));
  EXPECT_EQ(picture.GrayToColorChange(&result), 1);
  EXPECT_EQ(result.IsEmptyOrNot(), 0);
}

// A one-channel picture is turned, adjusted and scaled as the same grey in
// three channels (it used to be read three bytes per pixel, past its rows).
TEST(ImageColour, AOneChannelPictureIsMadeThreeChannelFirst) {
  const cv::Mat grey = Grey(3, 4, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 255});
  CImageFiltersP asGrey, asColour;
  Hold(asGrey, grey);
  asGrey.GrayToColorChange(&asColour);
  const std::vector<std::pair<const char*, std::function<int(CImageFiltersP&, CImageFiltersP*)>>> operations = {
      {"RotateImage", [](CImageFiltersP& p, CImageFiltersP* r) { return p.RotateImage(270, r); }},
      {"BrightnessAdjust", [](CImageFiltersP& p, CImageFiltersP* r) { return p.BrightnessAdjust(r, 30); }},
      {"ContrastAdjust", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ContrastAdjust(r, 1.5f); }},
      {"SaturationAdjust", [](CImageFiltersP& p, CImageFiltersP* r) { return p.SaturationAdjust(r, 0); }},
      {"ColorTrans", [](CImageFiltersP& p, CImageFiltersP* r) { return p.ColorTrans(30, 60, 90, r); }},
      {"DiffuseImage", [](CImageFiltersP& p, CImageFiltersP* r) { return p.DiffuseImage(r); }},
      {"SoftImage", [](CImageFiltersP& p, CImageFiltersP* r) { return p.SoftImage(r); }},
      {"SharpImage", [](CImageFiltersP& p, CImageFiltersP* r) { return p.SharpImage(r); }},
      {"OpposeImage", [](CImageFiltersP& p, CImageFiltersP* r) { return p.OpposeImage(r); }},
      {"BWImage", [](CImageFiltersP& p, CImageFiltersP* r) { return p.BWImage(r); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    CImageFiltersP fromGrey, fromColour;
    EXPECT_EQ(operation(asGrey, &fromGrey), operation(asColour, &fromColour));
    EXPECT_EQ(fromGrey.GetChannels(), 3);
    EXPECT_TRUE(SamePicture(Held(fromGrey), Held(fromColour)));
  }
}

// ---- the fit rectangle and drawing

TEST(ImageDrawing, FitRectangle) {
  struct Case {
    int width, height;
    CRect area, want;
  } cases[] = {
      {100, 50, CRect(0, 0, 200, 200), CRect(50, 75, 150, 125)},    // never enlarged
      {400, 200, CRect(0, 0, 200, 200), CRect(0, 50, 200, 150)},    // shrunk to the width
      {200, 400, CRect(0, 0, 200, 200), CRect(50, 0, 150, 200)},    // shrunk to the height
      {100, 50, CRect(10, 10, 210, 210), CRect(50, 75, 150, 125)},  // the area's corner is not added
      {0, 0, CRect(0, 0, 10, 10), CRect(5, 5, 5, 5)},
  };
  CImageFiltersP any;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const CRect got = any.ShowImageInRect(c.width, c.height, c.area);
    EXPECT_EQ(got, c.want) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

namespace {

// A memory DC over a white 24-bit bitmap of 6 x 6 pixels.
class Canvas {
 public:
  Canvas() {
    std::vector<BYTE> white(24 * 6, 255);
    bitmap_ = CreateBitmap(6, 6, 1, 24, white.data());
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

// A colour picture whose rows are whole 4-byte words goes to the bitmap as
// it is held, one whose rows are not through padded rows; a picture held as
// a part of a larger one (not continuous) is drawn as that part. Each pixel
// lands where it belongs.
TEST(ImageDrawing, RowsOfEveryWidthAndAPartOfAPictureDrawPixelForPixel) {
  const cv::Vec3b colours[] = {cv::Vec3b(255, 0, 0), cv::Vec3b(0, 255, 0), cv::Vec3b(0, 0, 255),
                               cv::Vec3b(10, 20, 30), cv::Vec3b(200, 100, 50)};
  for (const int width : {4, 5}) {
    SCOPED_TRACE(width);
    cv::Mat whole(3, width + 1, CV_8UC3, cv::Scalar(1, 1, 1));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < width; ++c) whole.at<cv::Vec3b>(r, c) = colours[(r + c) % 5];
    for (const bool part : {false, true}) {
      SCOPED_TRACE(part ? "part" : "whole");
      const cv::Mat held = part ? whole(cv::Rect(0, 0, width, 2)) : whole(cv::Rect(0, 0, width, 2)).clone();
      ASSERT_EQ(held.isContinuous(), !part);
      Canvas canvas;
      CImageFiltersP picture;
      // Held as it is, not copied (a copy would be continuous).
      ImageFiltersAccess::Store(&picture, held);
      picture.ShowImage(canvas.dc(), CRect(0, 0, width, 2));
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < width; ++c) {
          const cv::Vec3b& v = colours[(r + c) % 5];
          EXPECT_EQ(canvas.At(c, r), RGB(v[2], v[1], v[0])) << c << "," << r;
        }
    }
  }
}

TEST(ImageDrawing, DrawsIntoTheFitRectangleOnly) {
  const COLORREF white = RGB(255, 255, 255);
  {
    // 2 x 1 fits the 6 x 6 area: drawn at its own size in the middle.
    Canvas canvas;
    CImageFiltersP picture;
    Hold(picture, Bgr(1, 2, {cv::Vec3b(255, 0, 0), cv::Vec3b(0, 0, 255)}));
    picture.ShowImage(canvas.dc(), CRect(0, 0, 6, 6));
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(3, 2), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(1, 2), white);
    EXPECT_EQ(canvas.At(2, 3), white);
    EXPECT_EQ(canvas.At(2, 1), white);
  }
  {
    // A grey 12 x 4 picture is shrunk to 6 x 2, rows 2 and 3.
    Canvas canvas;
    CImageFiltersP picture;
    Hold(picture, cv::Mat(4, 12, CV_8UC1, cv::Scalar(40)));
    picture.ShowImage(canvas.dc(), CRect(0, 0, 6, 6));
    EXPECT_EQ(canvas.At(0, 2), RGB(40, 40, 40));
    EXPECT_EQ(canvas.At(5, 3), RGB(40, 40, 40));
    EXPECT_EQ(canvas.At(0, 1), white);
    EXPECT_EQ(canvas.At(5, 4), white);
  }
  {
    Canvas canvas;
    CImageFiltersP empty;
    empty.ShowImage(canvas.dc(), CRect(0, 0, 6, 6));
    EXPECT_EQ(canvas.At(3, 3), white);
  }
}

// ---- files

namespace {

// `jpeg` with an EXIF block saying "turn a quarter" (orientation 6) after
// its start marker.
std::string WithTurningExif(const std::vector<uchar>& jpeg) {
  const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                                'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,  // little-endian TIFF, IFD at 8
                                0x01, 0x00,                                    // one entry
                                0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00};  // no next IFD
  std::string out(jpeg.begin(), jpeg.begin() + 2);
  out.append(reinterpret_cast<const char*>(exif), sizeof exif);
  out.append(jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace

TEST(ImageFiles, OpeningKeepsEmptiesOrReadsThreeChannels) {
  velmar::test::TempDir dir;
  CImageFiltersP picture;
  Hold(picture, Bgr(1, 2, {kA, kB}));
  picture.OpenImageFromFile("");
  picture.OpenImageFromFile(nullptr);
  EXPECT_EQ(picture.GetWidth(), 2) << "an empty path keeps the picture";
  picture.OpenImageFromFile(dir.File("missing.png").c_str());
  EXPECT_EQ(picture.IsEmptyOrNot(), 0) << "a missing file empties the object";

  // A grey PNG arrives as three equal channels.
  std::vector<uchar> png;
  ASSERT_TRUE(cv::imencode(".png", Grey(1, 2, {7, 99}), png));
  dir.Write("grey.png", std::string(png.begin(), png.end()));
  picture.OpenImageFromFile(dir.File("grey.png").c_str());
  EXPECT_TRUE(SamePicture(Held(picture), Bgr(1, 2, {cv::Vec3b(7, 7, 7), cv::Vec3b(99, 99, 99)})));

  // The EXIF orientation is not applied: 8 x 2 stays 8 x 2.
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Plain(2, 8, kC), jpeg));
  dir.Write("turned.jpg", WithTurningExif(jpeg));
  ASSERT_EQ(cv::imread(dir.File("turned.jpg")).cols, 2) << "the fixture's EXIF block is not read as turning";
  picture.OpenImageFromFile(dir.File("turned.jpg").c_str());
  EXPECT_EQ(picture.GetWidth(), 8);
  EXPECT_EQ(picture.GetHeight(), 2);

  // No reader for GIF, nor for a file that is no picture; a folder is no file.
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                               0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
  dir.Write("one.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif));
  dir.Write("text.png", "not a picture");
  for (const char* name : {"one.gif", "text.png", ""}) {
    SCOPED_TRACE(name);
    Hold(picture, Plain(1, 1, kA));
    picture.OpenImageFromFile((dir.path().string() + "/" + name).c_str());
    EXPECT_EQ(picture.IsEmptyOrNot(), 0);
  }
}

// A picture is decoded only when its header declares sides within the
// bounds: a 12-megapixel camera picture opens; a truncated JPEG whose frame
// says 7,000 a side (the decoder would fill 147 MB with grey, and 3 GB for
// 32,000) never reaches the decoder.
TEST(ImageFiles, PicturesDeclaringHugeSidesAreRefusedBeforeDecodingAndACameraPictureOpens) {
  velmar::test::TempDir dir;
  std::vector<uchar> camera;
  ASSERT_TRUE(cv::imencode(".jpg", Plain(3000, 4000, kC), camera));
  dir.Write("camera.jpg", std::string(camera.begin(), camera.end()));
  CImageFiltersP picture;
  picture.OpenImageFromFile(dir.File("camera.jpg").c_str());
  EXPECT_EQ(picture.GetWidth(), 4000);
  EXPECT_EQ(picture.GetHeight(), 3000);

  std::vector<uchar> small;
  ASSERT_TRUE(cv::imencode(".jpg", Plain(16, 16, kC), small));
  std::string jpeg(small.begin(), small.end());
  const size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  for (size_t at : {frame + 5, frame + 7}) jpeg[at] = '\x1B', jpeg[at + 1] = '\x58';  // 7000
  jpeg.resize(jpeg.find("\xFF\xDA") + 40);
  dir.Write("huge.jpg", jpeg);
  Hold(picture, Plain(1, 1, kA));
  picture.OpenImageFromFile(dir.File("huge.jpg").c_str());
  EXPECT_EQ(picture.IsEmptyOrNot(), 0);
}

// A progressive JPEG of a few kilobytes can hold thousands of scans, each
// one more pass of the decoder over every block: past the scans its size
// allows it is refused before decoding; within them it opens.
TEST(ImageFiles, AProgressiveJpegOfTooManyScansIsRefusedAndOneWithinOpens) {
  velmar::test::TempDir dir;
  dir.Write("within.jpg", velmar::test::CraftedProgressiveJpeg(2000, 2000, 400));
  dir.Write("scans.jpg", velmar::test::CraftedProgressiveJpeg(2000, 2000, 1000));
  CImageFiltersP picture;
  picture.OpenImageFromFile(dir.File("within.jpg").c_str());
  EXPECT_EQ(picture.GetWidth(), 2000);
  picture.OpenImageFromFile(dir.File("scans.jpg").c_str());
  EXPECT_EQ(picture.IsEmptyOrNot(), 0);
  // Four bytes after the first scan (a segment of a length the count
  // cannot follow, which the decoder reads on past) hide the scans that
  // follow: refused, however few they are.
  for (const std::string& segment : {velmar::test::kJpegEmptyComment, velmar::test::kJpegShortComment,
                                     velmar::test::kJpegEmptyApp5}) {
    dir.Write("tricked.jpg", velmar::test::CraftedProgressiveJpeg(640, 480, 20, false, false, segment));
    picture.OpenImageFromFile(dir.File("within.jpg").c_str());
    picture.OpenImageFromFile(dir.File("tricked.jpg").c_str());
    EXPECT_EQ(picture.IsEmptyOrNot(), 0);
  }
}

TEST(ImageFiles, SavingReportsWhatTheWriterDidAndKeepsTheOldFileOnFailure) {
  velmar::test::TempDir dir;
  CImageFiltersP picture;
  Hold(picture, Bgr(1, 2, {kA, kB}));
  // The path may be spelled with "\" as the composer builds it.
  const std::string windowsStyle = dir.path().string() + "\\sub\\..\\back.png";
  std::filesystem::create_directory(dir.path() / "sub");
  EXPECT_EQ(picture.SaveImagetoFile(windowsStyle.c_str()), 1);
  ASSERT_TRUE(dir.Exists("back.png"));

  dir.Write("keep.xyz", "old");
  dir.Write("keep", "old");
  for (const char* name : {"keep.xyz", "keep"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(picture.SaveImagetoFile(dir.File(name).c_str()), 0);
    EXPECT_EQ(dir.Read(name), "old");
  }
  EXPECT_EQ(picture.SaveImagetoFile(dir.File("no/such/folder.bmp").c_str()), 0);
  EXPECT_EQ(picture.SaveImagetoFile(""), 0);

  // What was written reads back as it was.
  CImageFiltersP back;
  back.OpenImageFromFile(dir.File("back.png").c_str());
  EXPECT_TRUE(SamePicture(Held(back), Bgr(1, 2, {kA, kB})));
}

// ---- the library by name

// The composer and the preview link the class; its members are exported by
// their names, so the library also serves whoever loads it by name.
TEST(ImageFiltersLibrary, LoadsByNameAndExportsTheClass) {
  velmar::test::BuildProgramFolder folder;
  HMODULE module = LoadLibrary(u"ImageFilters.dll");
  ASSERT_NE(module, nullptr) << LastLoadError();
  using Constructor = void (*)(void*);
  using Width = int (*)(const void*);
  using Copy = int (*)(void*, const void*);
  auto construct = reinterpret_cast<Constructor>(GetProcAddress(module, "_ZN14CImageFiltersPC1Ev"));
  auto destroy = reinterpret_cast<Constructor>(GetProcAddress(module, "_ZN14CImageFiltersPD1Ev"));
  auto width = reinterpret_cast<Width>(GetProcAddress(module, "_ZNK14CImageFiltersP8GetWidthEv"));
  auto copyData = reinterpret_cast<Copy>(GetProcAddress(module, "_ZN14CImageFiltersP13CopyImageDataEPKN2cv3MatE"));
  ASSERT_TRUE(construct && destroy && width && copyData);
  for (const char* name : {"_ZN14CImageFiltersP10ImageSobelEPS_", "_ZN14CImageFiltersP10SharpImageEPS_",
                           "_ZN14CImageFiltersP9ShowImageEPv5CRect"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  EXPECT_EQ(GetProcAddress(module, "_ZN12imagefilters16ThreeChannelCopyERKN2cv3MatE"), nullptr)
      << "only the class is exported";

  alignas(CImageFiltersP) unsigned char object[sizeof(CImageFiltersP)];
  construct(object);
  const cv::Mat picture = Plain(2, 5, kA);
  copyData(object, &picture);
  EXPECT_EQ(width(object), 5);
  destroy(object);
  FreeLibrary(module);
}
