// Draws the pictures of the default skin (resources/SKIN/DEFAULT): flat
// colours, no text, no antialiasing, so the same program draws the same
// pixels everywhere. The pictures are committed; the build does not run this.
//
//   SkinGen SKIN_DIR [CLIP_DIR]           writes every picture under SKIN_DIR
//                                         and the progress clips under CLIP_DIR
//   SkinGen --check SKIN_DIR [CLIP_DIR]   exits 1 when a picture or clip there
//                                         differs from what this program draws
//                                         (or is missing)
//
// A window that needs a picture of its own adds it to Pictures() and writes
// it with: build/tools/SkinGen resources/SKIN/DEFAULT resources/Resource/avi
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "platform/gdi/animation.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "tools/skingen/Clips.h"
#include "tools/skingen/Drawing.h"
#include "tools/skingen/GifWriter.h"

namespace {

using namespace skingen;

struct Picture {
  std::string path;  // under the skin folder
  int width, height;
  bool alpha;  // 32 bits, clear where nothing is drawn
  std::function<void(HDC)> draw;
};

// Four stacked frames of a push button: normal, disabled, hover, pressed.
void ButtonStrip(HDC dc, int w, int h) {
  const COLORREF fill[] = {kBlue, kGrey, kBlueHover, kBluePressed};
  const COLORREF edge[] = {kBlueEdge, kGreyEdge, kBlueEdge, kBlueEdge};
  for (int i = 0; i < 4; ++i) Rounded(dc, 0, i * h, w, (i + 1) * h, 6, edge[i], fill[i]);
}

// Four stacked 20 x 20 frames of a title-bar button over the blue band:
// the glyph alone, greyed, on a lighter square, on a darker square.
void TitleButton(HDC dc, const std::function<void(HDC, int, COLORREF)>& glyph) {
  const COLORREF ink[] = {kWhite, kGrey, kWhite, kWhite};
  for (int i = 0; i < 4; ++i) {
    if (i == 2) Rounded(dc, 0, i * 20, 20, i * 20 + 20, 4, kBlueHover, kBlueHover);
    if (i == 3) Rounded(dc, 0, i * 20, 20, i * 20 + 20, 4, kBluePressed, kBluePressed);
    glyph(dc, i * 20, ink[i]);
  }
}

void CloseGlyph(HDC dc, int top, COLORREF c) {
  Shape(dc, {{5, top + 6}, {6, top + 5}, {14, top + 13}, {13, top + 14}}, c);
  Shape(dc, {{13, top + 5}, {14, top + 6}, {6, top + 14}, {5, top + 13}}, c);
}

void MinimiseGlyph(HDC dc, int top, COLORREF c) { Fill(dc, 5, top + 12, 15, top + 14, c); }

void MaximiseGlyph(HDC dc, int top, COLORREF c) {
  Fill(dc, 5, top + 5, 15, top + 7, c);
  Fill(dc, 5, top + 7, 6, top + 15, c);
  Fill(dc, 14, top + 7, 15, top + 15, c);
  Fill(dc, 5, top + 14, 15, top + 15, c);
}

// The marks beside the user dialogs' edits, four equal 20 x 20 frames
// stacked (they are buttons without a command): a person, and a key.
void PersonGlyph(HDC dc, int top) {
  Disc(dc, 7, top + 3, 13, top + 9, kBlue);
  Rounded(dc, 4, top + 10, 16, top + 18, 4, kBlue, kBlue);
}

void KeyGlyph(HDC dc, int top) {
  Disc(dc, 3, top + 6, 11, top + 14, kBlue);
  Disc(dc, 5, top + 8, 9, top + 12, kPanel);
  Fill(dc, 10, top + 9, 18, top + 11, kBlue);
  Fill(dc, 14, top + 11, 16, top + 14, kBlue);
}

void EditMark(HDC dc, void (*glyph)(HDC, int)) {
  for (int i = 0; i < 4; ++i) glyph(dc, i * 20);
}

// A dialog of fixed size: a title band, a panel and a one-pixel line around.
void Panel(HDC dc, int w, int h) {
  Fill(dc, 0, 0, w, h, kLine);
  Fill(dc, 1, 1, w - 1, 29, kBlue);
  Fill(dc, 1, 29, w - 1, h - 1, kPanel);
}

// The nine pieces of a maximised window (margins: top 40, sides and bottom
// 6): a blue frame with a line inside, the panel in the middle.
void Frame(HDC dc) {
  Fill(dc, 0, 0, 96, 96, kBlue);
  Fill(dc, 5, 39, 91, 91, kLine);
  Fill(dc, 6, 40, 90, 90, kPanel);
}

// The suite's mark: a blue disc with a white V.
void Logo(HDC dc) {
  Disc(dc, 0, 0, 48, 48, kBlue);
  Shape(dc, {{12, 13}, {18, 13}, {24, 29}, {30, 13}, {36, 13}, {27, 36}, {21, 36}}, kWhite);
}

// Where a record lives, one 16 x 16 frame each (magenta is left out):
// the PC, the phone, the first SIM and the second SIM.
void Locations(HDC dc) {
  Fill(dc, 0, 0, 16, 64, kMagenta);
  // PC: a screen on a stand.
  Fill(dc, 1, 2, 15, 11, kInk);
  Fill(dc, 2, 3, 14, 10, kBlueHover);
  Fill(dc, 7, 11, 9, 13, kInk);
  Fill(dc, 4, 13, 12, 14, kInk);
  // Phone: a tall body with a screen.
  Rounded(dc, 4, 17, 12, 31, 3, kInk, kInk);
  Fill(dc, 5, 19, 11, 27, kBlueHover);
  Fill(dc, 7, 28, 9, 29, kWhite);
  // SIM cards: a card with a cut corner and its contacts; the second one orange.
  for (int i = 0; i < 2; ++i) {
    const int top = 32 + i * 16;
    Shape(dc, {{3, top + 1}, {10, top + 1}, {13, top + 4}, {13, top + 14}, {3, top + 14}}, i == 0 ? kGreen : kOrange);
    Fill(dc, 5, top + 6, 11, top + 12, kGold);
    Fill(dc, 7, top + 6, 9, top + 12, i == 0 ? kGreen : kOrange);
  }
}

std::vector<Picture> Pictures() {
  return {
      {"Common/Button.png", 80, 96, true, [](HDC dc) { ButtonStrip(dc, 80, 24); }},
      {"Common/ButtonSmall.png", 60, 80, true, [](HDC dc) { ButtonStrip(dc, 60, 20); }},
      {"Common/ButtonWide.png", 120, 112, true, [](HDC dc) { ButtonStrip(dc, 120, 28); }},
      {"Common/TitleClose.png", 20, 80, true, [](HDC dc) { TitleButton(dc, CloseGlyph); }},
      {"Common/TitleMin.png", 20, 80, true, [](HDC dc) { TitleButton(dc, MinimiseGlyph); }},
      {"Common/TitleMax.png", 20, 80, true, [](HDC dc) { TitleButton(dc, MaximiseGlyph); }},
      {"Common/Locations.png", 16, 64, false, Locations},
      {"Common/UserMark.png", 20, 80, true, [](HDC dc) { EditMark(dc, PersonGlyph); }},
      {"Common/KeyMark.png", 20, 80, true, [](HDC dc) { EditMark(dc, KeyGlyph); }},
      {"Dialog/Panel.png", 360, 220, false, [](HDC dc) { Panel(dc, 360, 220); }},
      {"Dialog/PanelTall.png", 360, 280, false, [](HDC dc) { Panel(dc, 360, 280); }},
      {"Dialog/Notice.png", 400, 170, false, [](HDC dc) { Panel(dc, 400, 170); }},
      {"Dialog/Frame.png", 96, 96, false, Frame},
      {"logo/Logo.png", 48, 48, true, Logo},
  };
}

bool Draw(const Picture& p, CImage& image) {
  if (!image.Create(p.width, p.height, p.alpha ? 32 : 24, p.alpha ? CImage::createAlphaChannel : 0)) return false;
  HDC dc = image.GetDC();
  p.draw(dc);
  image.ReleaseDC();
  return true;
}

bool Same(const CImage& a, const CImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBPP() != b.GetBPP()) return false;
  const int rowBytes = a.GetWidth() * 4;
  for (int y = 0; y < a.GetHeight(); ++y) {
    const auto* ra = static_cast<const unsigned char*>(a.GetBits()) + y * a.GetPitch();
    const auto* rb = static_cast<const unsigned char*>(b.GetBits()) + y * b.GetPitch();
    for (int x = 0; x < rowBytes; x += 4) {
      // Colour, and alpha only where the picture has it.
      if (std::memcmp(ra + x, rb + x, 3) != 0 || (a.GetBPP() == 32 && ra[x + 3] != rb[x + 3])) return false;
    }
  }
  return true;
}

std::u16string Wide(const std::filesystem::path& p) { return velmar::Utf8ToUtf16(p.string()); }

// Every frame of a clip, drawn.
std::vector<CImage> DrawFrames(const Clip& clip) {
  std::vector<CImage> frames(static_cast<size_t>(clip.frames));
  for (int i = 0; i < clip.frames; ++i) {
    CImage& frame = frames[static_cast<size_t>(i)];
    frame.Create(clip.width, clip.height, 24);
    HDC dc = frame.GetDC();
    clip.draw(dc, i);
    frame.ReleaseDC();
  }
  return frames;
}

// A stored clip is what this program draws when the decoder gives back every
// frame with its pixels and display time.
bool SameClip(const Clip& clip, std::vector<CImage>& drawn, const std::filesystem::path& file) {
  velmar::gdi::PictureFrames stored;
  if (!stored.Load(file.string()) || stored.FrameCount() != clip.frames) return false;
  for (int i = 0; i < clip.frames; ++i) {
    if (stored.Delay(i) != clip.delayCs * 10) return false;
    CImage decoded;
    decoded.Create(clip.width, clip.height, 24);
    HDC dc = decoded.GetDC();
    bool drawnOk = stored.Draw(dc, i, RECT{0, 0, clip.width, clip.height});
    decoded.ReleaseDC();
    if (!drawnOk || !Same(drawn[static_cast<size_t>(i)], decoded)) return false;
  }
  return true;
}

int WritePictures(const std::filesystem::path& root, bool check) {
  int faults = 0;
  for (const Picture& p : Pictures()) {
    CImage drawn;
    if (!Draw(p, drawn)) {
      std::fprintf(stderr, "%s: cannot draw\n", p.path.c_str());
      ++faults;
      continue;
    }
    const std::filesystem::path file = root / p.path;
    if (check) {
      CImage stored;
      if (FAILED(stored.Load(Wide(file).c_str())) || !Same(drawn, stored)) {
        std::fprintf(stderr, "%s: differs from what SkinGen draws (run SkinGen)\n", file.string().c_str());
        ++faults;
      }
      continue;
    }
    std::filesystem::create_directories(file.parent_path());
    if (FAILED(drawn.Save(Wide(file).c_str()))) {
      std::fprintf(stderr, "%s: cannot write\n", file.string().c_str());
      ++faults;
    }
  }
  return faults;
}

int WriteClips(const std::filesystem::path& root, bool check) {
  int faults = 0;
  for (const Clip& clip : skingen::Clips()) {
    std::vector<CImage> frames = DrawFrames(clip);
    const std::filesystem::path file = root / clip.file;
    if (check) {
      if (!SameClip(clip, frames, file)) {
        std::fprintf(stderr, "%s: differs from what SkinGen draws (run SkinGen)\n", file.string().c_str());
        ++faults;
      }
      continue;
    }
    std::vector<const CImage*> pointers;
    for (const CImage& f : frames) pointers.push_back(&f);
    std::string gif;
    std::filesystem::create_directories(file.parent_path());
    if (!EncodeGif(pointers, clip.delayCs, gif) || !(std::ofstream(file, std::ios::binary) << gif)) {
      std::fprintf(stderr, "%s: cannot write\n", file.string().c_str());
      ++faults;
    }
  }
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc >= 2 && std::strcmp(argv[1], "--check") == 0;
  const int first = check ? 2 : 1;
  if (argc - first < 1 || argc - first > 2) {
    std::fprintf(stderr, "usage: %s [--check] SKIN_DIR [CLIP_DIR]\n", argv[0]);
    return 2;
  }
  // Absolute: relative names are taken inside the program folder.
  int faults = WritePictures(std::filesystem::absolute(argv[first]), check);
  if (argc - first == 2) faults += WriteClips(std::filesystem::absolute(argv[first + 1]), check);
  return faults == 0 ? 0 : 1;
}
