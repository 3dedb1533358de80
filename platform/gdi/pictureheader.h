#pragma once
// The sides a picture file declares in its header, read before anything is
// decoded: a file of a few hundred bytes can declare 32,000 x 32,000 pixels,
// which a decoder would allocate whole. Readers of outside pictures check
// these against the bounds below first. The walk goes on past the header
// where the work of decoding hides further in: a GIF's frames, each decoded
// whole whatever the screen it is clipped to, and a JPEG's scans, each one
// more pass over the whole picture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmar::gdi {

struct PictureHeader {
  bool known = false;  // a BMP, GIF, JPEG or PNG header with its sides
  int64_t width = 0, height = 0;
  // A GIF: its frames as their descriptors declare them (a frame whose data is cut
  // short counts too), the longest side and the most pixels of any one, and
  // the pixels of all of them.
  int64_t frames = 0, frameSide = 0, framePixels = 0, allFramePixels = 0;
  // A GIF: the frames it shows, whole up to the first cut short (none: the
  // GIF shows nothing, as a picture that cannot be read).
  int64_t wholeFrames = 0;
  // A JPEG: its scans up to the end of the picture, and the bytes of the
  // coefficients a decoder keeps for the whole picture when they come in
  // more than one scan (progressive pictures), 0 when it decodes row by row.
  int64_t scans = 0, coefficientBytes = 0;
  // The walk followed every segment to the end of the picture. A segment
  // length it cannot follow (below 2: a decoder reads on past it, through
  // scans the walk never saw) leaves a picture it cannot bound.
  bool followed = true;
  // The data begins as a BMP, GIF, JPEG or PNG does, whether or not its
  // header could be read: a decoder takes it as one (a JPEG's reader passes
  // over bytes the walk stops at).
  bool recognised = false;
};

// The header of a BMP, GIF (its logical screen), JPEG (its first frame) or
// PNG; `known` false for anything else or a header cut short. Nothing past
// `size` is read.
PictureHeader ReadPictureHeader(const unsigned char* data, size_t size);

// The largest picture decoded: a 24-megapixel camera's 6000 x 4000 (either
// way up) opens, and a phone's message never needs more.
inline constexpr int64_t kMaxPicturePixels = 6000LL * 4000;
inline constexpr int64_t kMaxPictureSide = 16384;
// The largest file a picture within the bounds can take (an uncompressed
// BMP of its pixels; a GIF of noise hardly compresses), read whole before
// it is decoded.
inline constexpr uint64_t kMaxPictureFileBytes = 4 * kMaxPicturePixels + (1 << 20);
// A scan of a progressive JPEG costs about 4 ms over 24 megapixels: a
// picture may take 100 such passes, more when smaller, never over 500 (a
// progressive picture of any encoder takes a dozen or two), so no JPEG
// takes more than a few tenths of a second beyond its plain decoding.
inline constexpr int64_t kMaxJpegScanPixels = 100 * kMaxPicturePixels;
inline constexpr int64_t kMaxJpegScans = 500;
// The coefficients of a progressive JPEG beside its decoded pixels: a
// 24-megapixel picture with its colour at half resolution fits (72 MB), one
// with colour at full resolution (144 MB) only up to 16 megapixels.
inline constexpr int64_t kMaxJpegCoefficientBytes = 96LL << 20;

// The scans a JPEG of these many pixels may have.
int64_t JpegScanLimit(int64_t pixels);

// A known header whose sides are at least 1 and within the bounds, and so
// are the sides of each of its frames, its scans (every one of them
// counted) and its coefficients.
bool WithinPictureBounds(const PictureHeader& header);

// The disposal of a GIF frame after which what lay beneath it comes back.
inline constexpr int kGifRestorePrevious = 3;

// One frame of a GIF as its blocks declare it.
struct GifFrameBlock {
  int delayCs = 0;  // display time in hundredths of a second, as stored
  // What becomes of it after its time, as its control block says
  // (kGifRestorePrevious: a decoder keeps what it covers while it shows).
  int disposal = 0;
  int64_t left = 0, top = 0, width = 0, height = 0;
  size_t end = 0;         // offset just past the frame's data
  bool complete = false;  // its data is all there
  // It has colours to show: a colour table of its own or the screen's.
  bool colours = false;
};

// The frames of a GIF in file order, up to its end, the first byte that
// starts no block of a GIF, the first frame of no pixels (not listed), or a
// frame whose data is cut short (which is listed, not complete); false for
// data that is no GIF.
bool ReadGifFrames(const unsigned char* data, size_t size, std::vector<GifFrameBlock>& frames);

}  // namespace velmar::gdi
