#pragma once
// CImageFiltersP: the one picture holder of the composer and the preview,
// with every operation they apply to pictures. The library ImageFilters
// exports the whole class by name (its private members too); callers embed
// the class by value and link the library.
//
// A picture is 8-bit, blue-green-red with three channels (as files are
// read), or one grey channel (what the edge filters and thresholds make).
//
// Result convention: an operation that makes a picture stores it in the
// result object it is given (which may be the object itself); the picture
// the result held before is let go. Operations answer 1 when done and 0 when
// this object is empty (the result then keeps what it held), unless a
// comment says otherwise. A size or variant the filters refuse leaves the
// result untouched and answers 1, as an unknown variant does. Nothing leaves
// the library as an exception.
//
// Ownership: each object holds its own reference to a reference-counted
// picture. Assigning or copying an object shares the picture; releasing one
// holder never frees it under another, and no operation changes a held
// picture in place, so sharing is never seen. One object is used by one
// thread at a time; objects sharing a picture may live on different threads.
#include "platform/core/types.h"
#include "platform/window/mfc.h"

namespace cv {
class Mat;
}

enum _IMAGE_ENHANCE : int { IMAGE_ENHANCE_SOBEL = 0, IMAGE_ENHANCE_LAPLACE = 1, IMAGE_ENHANCE_CANNY = 2 };
enum _IMAGE_MORPH : int { IMAGE_MORPH_DILATE = 0, IMAGE_MORPH_ERODE = 1, IMAGE_MORPH_OPEN = 2, IMAGE_MORPH_CLOSE = 3 };
enum _IMAGE_SEG : int { IMAGE_SEG_MEANSHIFT = 0, IMAGE_SEG_THRESHOLD = 1, IMAGE_SEG_ADAPTIVE = 2 };
enum _IMAGE_SMOOTH : int { IMAGE_SMOOTH_GAUSSIAN = 0, IMAGE_SMOOTH_MEDIAN = 1, IMAGE_SMOOTH_BILATERAL = 2 };

// Structuring-element shapes of MorphImage.
enum { IMAGE_SHAPE_RECT = 0, IMAGE_SHAPE_CROSS = 1, IMAGE_SHAPE_ELLIPSE = 2 };

class __attribute__((visibility("default"))) CImageFiltersP {
 public:
  CImageFiltersP();
  ~CImageFiltersP();
  CImageFiltersP(const CImageFiltersP& other);
  CImageFiltersP& operator=(const CImageFiltersP& other);

  // ---- files and drawing

  // An empty path (or null) does nothing. Otherwise the held picture is let
  // go and the file is read as a three-channel picture (grey files as three
  // equal channels, alpha dropped, the EXIF orientation ignored); a file
  // that cannot be read (missing, not a picture, a GIF) leaves the object
  // empty. Paths may be spelled with "\".
  void OpenImageFromFile(LPCSTR path);
  // Writes the picture in the format of the path's extension (".bmp",
  // ".jpg", ".png", ...), whole or not at all. 1 when written; 0 when empty,
  // when the extension names no format, or when the file could not be written.
  int SaveImagetoFile(LPCSTR path);
  // Draws the picture into the rectangle ShowImageInRect gives for its size
  // and `area`; nothing when empty.
  void ShowImage(HDC dc, CRect area);
  // The rectangle a picture of width x height is drawn in within `area`:
  // never enlarged, shrunk with its aspect ratio kept, centred, relative to
  // the area's top-left corner (the area's own left and top are not added).
  CRect ShowImageInRect(int width, int height, CRect area);

  // ---- holding

  // The object holds a copy of `image` (a null or empty one does nothing).
  // 0 in every case.
  int CopyImageData(const cv::Mat* image);
  int GetWidth() const;
  int GetHeight() const;
  int GetChannels() const;
  // 1 when a picture is held, 0 when empty.
  int IsEmptyOrNot() const;
  // `result` holds a copy of the picture; `result` may be this object.
  int CopyImage(CImageFiltersP* result);
  // `result` lets its picture go.
  int ClearImage(CImageFiltersP* result);
  void ReleaseImage();

  // ---- geometry and colour. A one- or four-channel picture is made
  // three-channel first where an operation works on three bytes per pixel
  // (RotateImage, the adjustments, ColorTrans and the pixel effects).

  // A quarter turn: 90 counter-clockwise, any other angle clockwise.
  int RotateImage(int angle, CImageFiltersP* result);
  // Upside down (the top row becomes the bottom row).
  int HoriMirror(CImageFiltersP* result);
  // Left to right.
  int VertMirror(CImageFiltersP* result);
  // Exactly width x height, bicubic.
  int ZoomImage(int width, int height, CImageFiltersP* result);
  // Both sides times `factor` (truncated), bilinear.
  int ZoomImage(double factor, CImageFiltersP* result);
  // Each byte + delta, clamped to 0..255. 0 in every case.
  int BrightnessAdjust(CImageFiltersP* result, float delta);
  // Each byte (v - 128) x factor + 128, clamped to 0..255. 0 in every case.
  int ContrastAdjust(CImageFiltersP* result, float factor);
  // The picture after a round trip through HSV; `amount` is not used.
  // 0 in every case.
  int SaturationAdjust(CImageFiltersP* result, float amount);
  // Each channel scaled by its percentage, floor(v x percent / 100),
  // clamped to 0..255.
  int ColorTrans(double red, double green, double blue, CImageFiltersP* result);
  // One channel becomes three equal ones; three channels are kept (the
  // result shares the pixels); any other count leaves `result` empty (and
  // answers 1).
  int GrayToColorChange(CImageFiltersP* result);

  // ---- filters and effects

  // Edge filters of the grey picture into a one-channel result.
  int EnhanceImage(_IMAGE_ENHANCE type, CImageFiltersP* result);
  // Morphology with a (2 x radius + 1)-square element of `shape`.
  int MorphImage(_IMAGE_MORPH type, int radius, int shape, CImageFiltersP* result);
  // Mean shift (`value` the colour window), threshold (`value` the
  // threshold) or adaptive threshold (one-channel results for both).
  int SegImage(_IMAGE_SEG type, int value, CImageFiltersP* result);
  // Gaussian (size x 3, odd sizes), median (odd sizes) or bilateral smoothing.
  int SmoothImage(_IMAGE_SMOOTH type, int size, CImageFiltersP* result);
  // T = (B/3 + G/3) x 2/3 + R/3 of `source` (one channel: the plane three
  // times) into the one-channel `target`: 255 where T > threshold, else 0.
  void sum_rgb_thresh(const cv::Mat* source, cv::Mat* target, int threshold);
  // The same T, 255 where it exceeds the mean of its 3 x 3 neighbourhood
  // less 5, else 0.
  void sum_rgb_adapt(const cv::Mat* source, cv::Mat* target);
  // Fog: each pixel takes the colour of one 0..14 pixels down and right of
  // it; the same picture on every call.
  int DiffuseImage(CImageFiltersP* result);
  // Soften and sharpen: a 3 x 3 kernel over the inner pixels in raster
  // order, each pixel computed from its neighbours' new values above and to
  // the left; the outermost rows and columns keep theirs.
  int SoftImage(CImageFiltersP* result);
  int SharpImage(CImageFiltersP* result);
  // Negative: every byte b becomes 255 - b.
  int OpposeImage(CImageFiltersP* result);
  // Black and white: each pixel the floor of the mean of its three bytes.
  int BWImage(CImageFiltersP* result);

 private:
  friend struct ImageFiltersAccess;

  int ImageSobel(CImageFiltersP* result);
  int ImageLaplase(CImageFiltersP* result);
  int ImageCanny(CImageFiltersP* result);
  int ImageDilate(int radius, int shape, CImageFiltersP* result);
  int ImageErode(int radius, int shape, CImageFiltersP* result);
  int ImageOpen(int radius, int shape, CImageFiltersP* result);
  int ImageClose(int radius, int shape, CImageFiltersP* result);
  int ImageMeanShift(int level, CImageFiltersP* result);
  int ImageThresh(int threshold, CImageFiltersP* result);
  int ImageAptThresh(CImageFiltersP* result);
  int ImageGaussian(int size, CImageFiltersP* result);
  int ImageMedian(int size, CImageFiltersP* result);
  int ImageBilateral(int size, CImageFiltersP* result);

  // Null when empty; never an empty picture.
  cv::Mat* m_pImage;
};

// Embedded by value in its callers' objects: the holder is one pointer.
static_assert(sizeof(CImageFiltersP) == sizeof(void*));

// Whether `a` and `b` hold the very same picture: one shares the other's
// pixels, as an assignment or a copy of the holder makes it (two equal
// pictures made apart are not the same); false when either is empty. No
// operation changes a held picture, so the same picture is an unchanged one.
__attribute__((visibility("default"))) bool SharesPicture(const CImageFiltersP& a, const CImageFiltersP& b);
