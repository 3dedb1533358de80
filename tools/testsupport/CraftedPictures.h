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

// About the most reading the picture bounds let one GIF ask, in 85 KB:
// 23 frames of 2000 x 2000 (92 megapixels decoded) on a 16 x 16 screen.
std::string LongestReadGif();

// GIFs whose blocks a reader passes over: a 1 x 1 GIF of one red pixel
// behind `bytes` of chained blocks. A comment of one-byte blocks, comments
// of no bytes (three bytes each), or image data that runs on past the
// pixel's codes in one-byte blocks.
enum class GifChain { kComment, kEmptyComments, kImageData };
std::string ChainedGif(GifChain chain, size_t bytes);
// The three that held a decoder reading in time growing with the square
// of the file, by name: a 2 MB comment, 200,000 empty comments (600 KB),
// 1 MB of image data.
struct NamedGif {
  std::string name;
  std::string bytes;
};
std::vector<NamedGif> ChainedGifs();

// A frame of EncodedGif: its colour indexes row by row from the top.
struct EncodedGifFrame {
  int width = 1, height = 1;
  int left = 0, top = 0;
  std::vector<uint8_t> indexes;
  int delayCs = 10;
  // What becomes of the frame after its time: 0 or 1 it stays, 2 its
  // rectangle is cleared, 3 what was beneath it comes back.
  int disposal = 0;
  // The index drawn as nothing, or -1.
  int transparent = -1;
  // Its rows stored in the four passes of an interlaced GIF.
  bool interlaced = false;
  // Colours of its own (a local colour table) in place of the screen's.
  std::vector<uint32_t> palette;
  // Its image data as stored (the code size, then the sub-blocks) in place
  // of its indexes coded: data a decoder refuses.
  std::string data;
};

// A GIF89a of a `width` x `height` screen, a global colour table of
// `palette` (0xRRGGBB each; none when empty) and these frames, LZW coded as
// an encoder codes any picture: the longest string in the table, a string
// table grown to 4,096 codes and cleared.
std::string EncodedGif(int width, int height, const std::vector<uint32_t>& palette,
                       const std::vector<EncodedGifFrame>& frames);

// GIFs of one whole 4 x 4 frame, every block where it belongs, that no
// decoder shows: a byte that starts no block before the frame, no colour
// table at all, data of a code size above the 11 bits a decoder takes
// (12), a first code that is not in the table.
std::vector<NamedGif> GifsThatShowNothing();

// What a converter writes for a photograph reduced to 256 colours: one frame
// of `width` x `height` pixels of noise, every pixel one of 256 colours.
// About 1.4 bytes a pixel (noise does not compress): 33 MB for 6000 x 4000.
std::string NoiseGif(int width, int height, uint32_t seed = 1);
// The colour of pixel (x, y) of that GIF (0xRRGGBB).
uint32_t NoiseGifColour(int x, int y, uint32_t seed = 1);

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
