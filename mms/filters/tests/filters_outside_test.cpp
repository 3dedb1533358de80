// What the filters write as outside programs see it: Pillow reads the
// files, and python3-opencv (the same library through its other binding)
// computes the edge filters, thresholds and mean shift of one fixture.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <utility>
#include <string>

#include "mms/filters/ImageFilters.h"
#include "mms/filters/tests/FiltersFixture.h"
#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/TestSupport.h"

using namespace filters_test;

namespace {

const char* const kPython = "/usr/bin/python3";

int RunOutside(const std::string& mode, const std::string& path, std::string& output) {
  return velmar::test::RunProgram(
      {kPython, (velmar::test::SourceDir() / "mms/filters/tests/filters_outside.py").string(), mode, path}, output);
}

// What the reader prints for `picture`: its format, mode and size, then its
// pixels as RGB bytes in hex.
std::string PillowReading(const char* format, const char* mode, const cv::Mat& picture) {
  std::string text = std::string(format) + " " + mode + " " + std::to_string(picture.cols) + " " +
                     std::to_string(picture.rows) + "\n";
  for (int r = 0; r < picture.rows; ++r) {
    for (int c = 0; c < picture.cols; ++c) {
      const uchar* p = picture.ptr<uchar>(r) + c * picture.channels();
      const uchar rgb[3] = {picture.channels() == 1 ? p[0] : p[2], picture.channels() == 1 ? p[0] : p[1], p[0]};
      for (uchar b : rgb) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
      }
    }
  }
  return text + "\n";
}

}  // namespace

TEST(ImageFilesOutside, PillowReadsTheBmpAndPngFilesPixelForPixel) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  velmar::test::TempDir dir;
  // Five pixels wide, so BMP rows carry padding.
  const cv::Mat colour = EdgeFixture()(cv::Rect(4, 3, 5, 3)).clone();
  CImageFiltersP picture, edges;
  Hold(picture, colour);
  picture.EnhanceImage(IMAGE_ENHANCE_SOBEL, &edges);

  struct Case {
    CImageFiltersP* holder;
    const char* file;
    const char* format;
    const char* mode;
  } cases[] = {
      {&picture, "colour.bmp", "BMP", "RGB"},
      {&picture, "colour.png", "PNG", "RGB"},
      {&edges, "edges.bmp", "BMP", "L"},
      {&edges, "edges.png", "PNG", "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(c.holder->SaveImagetoFile(dir.File(c.file).c_str()), 1);
    std::string output;
    ASSERT_EQ(RunOutside("pixels", dir.File(c.file), output), 0) << output;
    EXPECT_EQ(output, PillowReading(c.format, c.mode, Held(*c.holder)));
  }
}

TEST(ImageFilterOpsOutside, EdgeFiltersThresholdsAndMeanShiftMatchPythonOpenCV) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  velmar::test::TempDir dir;
  CImageFiltersP fixture;
  Hold(fixture, EdgeFixture());
  ASSERT_EQ(fixture.SaveImagetoFile(dir.File("fixture.png").c_str()), 1);

  struct Case {
    const char* name;
    std::function<int(CImageFiltersP*)> filter;
  } cases[] = {
      {"sobel", [&](CImageFiltersP* r) { return fixture.EnhanceImage(IMAGE_ENHANCE_SOBEL, r); }},
      {"laplace", [&](CImageFiltersP* r) { return fixture.EnhanceImage(IMAGE_ENHANCE_LAPLACE, r); }},
      {"canny", [&](CImageFiltersP* r) { return fixture.EnhanceImage(IMAGE_ENHANCE_CANNY, r); }},
      {"threshold", [&](CImageFiltersP* r) { return fixture.SegImage(IMAGE_SEG_THRESHOLD, 100, r); }},
      {"adaptive", [&](CImageFiltersP* r) { return fixture.SegImage(IMAGE_SEG_ADAPTIVE, 0, r); }},
      {"meanshift", [&](CImageFiltersP* r) { return fixture.SegImage(IMAGE_SEG_MEANSHIFT, 30, r); }},
  };
  std::string want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageFiltersP result;
    ASSERT_EQ(c.filter(&result), 1);
    // A picture of one value would make the comparison say little.
    double low, high;
    cv::minMaxLoc(Held(result).reshape(1), &low, &high);
    EXPECT_LT(low, high);
    ASSERT_EQ(result.SaveImagetoFile(dir.File(std::string(c.name) + ".png").c_str()), 1);
    want += std::string(c.name) + " same\n";
  }
  std::string output;
  ASSERT_EQ(RunOutside("filters", dir.path().string(), output), 0) << output;
  EXPECT_EQ(output, want);
}

// The pictures of the phones' messages in the corpus, cut out of each file
// from their start marker on (the decoders stop at their end marker): a JPEG
// opens as Pillow decodes it (its stored size, never turned; grey as three
// equal channels; the pixels within the decoders' rounding), a GIF leaves
// the holder empty, for the toolkit's GIF control shows those.
TEST(ImageFilesOutside, CorpusPicturesOpenAsPillowDecodesThem) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  if (auto why = velmar::test::CorpusMissing("mms/python-messaging")) GTEST_SKIP() << *why;
  velmar::test::TempDir dir;
  const std::pair<std::string, const char*> starts[] = {{"\xFF\xD8\xFF", ".jpg"}, {"GIF8", ".gif"}};
  for (const auto& entry : std::filesystem::directory_iterator(velmar::test::CorpusDir() / "mms/python-messaging")) {
    const std::string bytes = velmar::test::ReadFile(entry.path());
    for (const auto& [magic, extension] : starts) {
      for (size_t at = bytes.find(magic); at != std::string::npos; at = bytes.find(magic, at + 1))
        dir.Write(entry.path().filename().string() + "." + std::to_string(at) + extension, bytes.substr(at));
    }
  }
  std::string output;
  ASSERT_EQ(RunOutside("decode", dir.path().string(), output), 0) << output;

  int jpegs = 0, gifs = 0, greys = 0;
  std::istringstream lines(output);
  std::string name, format, mode;
  int width, height;
  while (lines >> name >> format >> mode >> width >> height) {
    SCOPED_TRACE(name);
    CImageFiltersP picture;
    picture.OpenImageFromFile(dir.File(name).c_str());
    if (format == "GIF") {
      ++gifs;
      EXPECT_EQ(picture.IsEmptyOrNot(), 0);
      continue;
    }
    ++jpegs;
    greys += mode == "L";
    ASSERT_EQ(picture.IsEmptyOrNot(), 1);
    EXPECT_EQ(picture.GetWidth(), width);
    EXPECT_EQ(picture.GetHeight(), height);
    EXPECT_EQ(picture.GetChannels(), 3);
    CImageFiltersP pillow;
    pillow.OpenImageFromFile(dir.File(name + ".pillow.png").c_str());
    EXPECT_LE(cv::norm(Held(picture), Held(pillow), cv::NORM_INF), 2);
  }
  EXPECT_EQ(jpegs, 8);
  EXPECT_EQ(greys, 1);
  EXPECT_EQ(gifs, 4);
}
