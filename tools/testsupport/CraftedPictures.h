#pragma once
// Picture files made to cost a reader time and memory while staying small:
// GIFs whose frames are larger than their screen or many, and progressive
// JPEGs of many empty scans. Whole, well-formed files a decoder reads to the
// end, each of one flat colour so they compress to little. Bytes only: no
// codec is involved in making them.
#include <cstdint>
#include <string>
#include <vector>

namespace velmar::test {

struct CraftedGifFrame {
  int width = 1, height = 1;
  int left = 0, top = 0;
  // Its display time in hundredths of a second (65535 the longest a GIF
  // can say).
  int delayCs = 10;
  // Bytes put before the frame's blocks: a byte that starts no block of a
  // GIF (0x00, 0xFF) is passed over by some decoders and stops others.
  std::string before;
};

// A GIF89a of a `screenWidth` x `screenHeight` logical screen and these
// frames, each all of palette colour 1 (red on black) for its display time
// (100 ms unless it says); the image data of each is LZW coded as a decoder
// expects it (runs of one colour: about 190 KB for 16,000 x 16,000 pixels).
std::string CraftedGif(int screenWidth, int screenHeight, const std::vector<CraftedGifFrame>& frames);

// A progressive JPEG (JFIF) of `width` x `height`, grey (`colour` false) or colour
// with its colour at half resolution both ways (or at full resolution with
// `fullColour`): one scan of the DC values of every block, all flat, then
// `emptyScans` scans that refine the first component's DC by nothing (ten
// bytes each; a decoder still passes over every block of it for each).
// `afterFirstScan` goes between the first scan and the empty ones.
std::string CraftedProgressiveJpeg(int width, int height, int emptyScans, bool colour = true, bool fullColour = false,
                                   const std::string& afterFirstScan = {});

// Segments of a length a decoder reads on past, four bytes each: a comment
// of length 0 and of length 1, an APP5 segment of length 0.
inline const std::string kJpegEmptyComment("\xFF\xFE\x00\x00", 4);
inline const std::string kJpegShortComment("\xFF\xFE\x00\x01", 4);
inline const std::string kJpegEmptyApp5("\xFF\xE5\x00\x00", 4);

}  // namespace velmar::test
