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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "tools/skingen/Sounds.h"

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

// The options window: a blue band 40 pixels high, the panel,
// and a white field with a line around where the pages lie (152, 52, 432 x
// 300).
void OptionsWindow(HDC dc) {
  Fill(dc, 0, 0, 600, 400, kLine);
  Fill(dc, 1, 1, 599, 41, kBlue);
  Fill(dc, 1, 41, 599, 399, kPanel);
  Fill(dc, 147, 47, 589, 357, kLine);
  Fill(dc, 148, 48, 588, 356, kWhite);
}

// The update options window: the same band over the panel, 420 x 260.
void UpdateWindow(HDC dc) {
  Fill(dc, 0, 0, 420, 260, kLine);
  Fill(dc, 1, 1, 419, 41, kBlue);
  Fill(dc, 1, 41, 419, 259, kPanel);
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

// ---- the messages window (plugins/messages)

// The window: a blue band with the name, a light command row under a line,
// and the panel the tree, list and summary stand on.
void SmsBackground(HDC dc) {
  Fill(dc, 0, 0, 900, 620, kLine);
  Fill(dc, 1, 1, 899, 36, kBlue);
  Fill(dc, 1, 36, 899, 104, kWhite);
  Fill(dc, 1, 104, 899, 619, kPanel);
}

// A command button, 40 x 40, four frames stacked: the glyph in ink on the
// command row, greyed, on a light square under the pointer, on a darker
// square pressed. Transparent where nothing is drawn.
void ToolButton(HDC dc, const std::function<void(HDC, int, COLORREF)>& glyph) {
  const COLORREF ink[] = {kBlue, kGrey, kBlue, kWhite};
  for (int i = 0; i < 4; ++i) {
    const int top = i * 40;
    if (i == 2) Rounded(dc, 0, top, 40, top + 40, 6, kLine, kPanel);
    if (i == 3) Rounded(dc, 0, top, 40, top + 40, 6, kBlueEdge, kBlue);
    glyph(dc, top, ink[i]);
  }
}

void NewGlyph(HDC dc, int t, COLORREF c) {
  Fill(dc, 18, t + 8, 22, t + 32, c);
  Fill(dc, 8, t + 18, 32, t + 22, c);
}
void EditGlyph(HDC dc, int t, COLORREF c) {
  Shape(dc, {{26, t + 7}, {33, t + 14}, {15, t + 32}, {8, t + 32}, {8, t + 25}}, c);
}
void SendGlyph(HDC dc, int t, COLORREF c) { Shape(dc, {{7, t + 8}, {34, t + 20}, {7, t + 32}, {11, t + 20}}, c); }
void CopyGlyph(HDC dc, int t, COLORREF c) {
  Fill(dc, 8, t + 6, 24, t + 26, c);
  Fill(dc, 10, t + 8, 22, t + 24, kWhite);
  Fill(dc, 16, t + 14, 32, t + 34, c);
  Fill(dc, 18, t + 16, 30, t + 32, kWhite);
}
void CutGlyph(HDC dc, int t, COLORREF c) {
  Shape(dc, {{9, t + 7}, {13, t + 7}, {31, t + 33}, {27, t + 33}}, c);
  Shape(dc, {{27, t + 7}, {31, t + 7}, {13, t + 33}, {9, t + 33}}, c);
}
void PasteGlyph(HDC dc, int t, COLORREF c) {
  Fill(dc, 9, t + 8, 31, t + 34, c);
  Fill(dc, 12, t + 12, 28, t + 31, kWhite);
  Fill(dc, 15, t + 5, 25, t + 11, c);
}
void DeleteGlyph(HDC dc, int t, COLORREF c) {
  Fill(dc, 8, t + 9, 32, t + 12, c);
  Fill(dc, 16, t + 6, 24, t + 9, c);
  Shape(dc, {{11, t + 13}, {29, t + 13}, {27, t + 34}, {13, t + 34}}, c);
}
void ReplyGlyph(HDC dc, int t, COLORREF c) {
  Shape(dc, {{6, t + 18}, {18, t + 8}, {18, t + 14}, {33, t + 14}, {33, t + 30}, {28, t + 30}, {28, t + 22},
             {18, t + 22}, {18, t + 28}},
        c);
}
void ForwardGlyph(HDC dc, int t, COLORREF c) {
  Shape(dc, {{34, t + 18}, {22, t + 8}, {22, t + 14}, {7, t + 14}, {7, t + 30}, {12, t + 30}, {12, t + 22},
             {22, t + 22}, {22, t + 28}},
        c);
}
void RefreshGlyph(HDC dc, int t, COLORREF c) {
  Disc(dc, 7, t + 7, 33, t + 33, c);
  Disc(dc, 12, t + 12, 28, t + 28, kWhite);
  Fill(dc, 20, t + 6, 34, t + 19, kWhite);
  Shape(dc, {{20, t + 4}, {30, t + 12}, {20, t + 19}}, c);
}

// The dial-up window's connect button by state: a globe (connect), a cross
// (cancel the dial) and the globe struck through (disconnect).
void GlobeGlyph(HDC dc, int t, COLORREF c) {
  Disc(dc, 6, t + 6, 34, t + 34, c);
  Disc(dc, 9, t + 9, 31, t + 31, kWhite);
  Fill(dc, 19, t + 6, 21, t + 34, c);
  Fill(dc, 6, t + 19, 34, t + 21, c);
  Fill(dc, 9, t + 12, 31, t + 14, c);
  Fill(dc, 9, t + 26, 31, t + 28, c);
}
void CancelGlyph(HDC dc, int t, COLORREF c) {
  Shape(dc, {{8, t + 11}, {11, t + 8}, {32, t + 29}, {29, t + 32}}, c);
  Shape(dc, {{29, t + 8}, {32, t + 11}, {11, t + 32}, {8, t + 29}}, c);
}
void HangUpGlyph(HDC dc, int t, COLORREF c) {
  GlobeGlyph(dc, t, c);
  Shape(dc, {{5, t + 8}, {8, t + 5}, {35, t + 32}, {32, t + 35}}, kOrangeEdge);
}

// The contacts window's export and import buttons: a sheet with an arrow
// out of it or into it.
void ExportGlyph(HDC dc, int t, COLORREF c) {
  Fill(dc, 7, t + 8, 23, t + 34, c);
  Fill(dc, 10, t + 11, 20, t + 31, kWhite);
  Shape(dc, {{16, t + 18}, {26, t + 18}, {26, t + 12}, {35, t + 21}, {26, t + 30}, {26, t + 24}, {16, t + 24}}, c);
}
void ImportGlyph(HDC dc, int t, COLORREF c) {
  Fill(dc, 17, t + 8, 33, t + 34, c);
  Fill(dc, 20, t + 11, 30, t + 31, kWhite);
  Shape(dc, {{5, t + 18}, {15, t + 18}, {15, t + 12}, {24, t + 21}, {15, t + 30}, {15, t + 24}, {5, t + 24}}, c);
}
// A contact group of the tree: two heads in the group's colour.
void GroupIcon(HDC dc, COLORREF c) {
  Fill(dc, 0, 0, 16, 16, kMagenta);
  Disc(dc, 1, 2, 7, 8, c);
  Rounded(dc, 0, 9, 8, 15, 2, c, c);
  Disc(dc, 8, 1, 15, 8, kInk);
  Rounded(dc, 7, 9, 16, 16, 2, kInk, kInk);
  Disc(dc, 9, 2, 14, 7, c);
}

// Four equal frames of a picture that does not react to the pointer.
void Still(HDC dc, int size, const std::function<void(HDC, int)>& draw) {
  for (int i = 0; i < 4; ++i) draw(dc, i * size);
}

// 16 x 16 icons of the folder tree and the message list, magenta left out.
void Icon(HDC dc, const std::function<void(HDC)>& draw) {
  Fill(dc, 0, 0, 16, 16, kMagenta);
  draw(dc);
}
void Envelope(HDC dc, COLORREF body, COLORREF flap) {
  Fill(dc, 1, 4, 15, 13, body);
  Shape(dc, {{1, 4}, {15, 4}, {8, 10}}, flap);
}
// A written page with `lines` lines of text.
void Page(HDC dc, int lines) {
  Fill(dc, 3, 1, 13, 15, kGrey);
  Fill(dc, 4, 2, 12, 14, kWhite);
  for (int i = 0; i < lines; ++i) Fill(dc, 5, 5 + 3 * i, i == 2 ? 9 : 11, 6 + 3 * i, kInk);
}
void Tray(HDC dc, COLORREF c) {
  Fill(dc, 1, 8, 15, 14, c);
  Fill(dc, 5, 8, 11, 10, kWhite);
}

// The main window: a blue band with the module buttons, the module area,
// and a status line at the bottom.
void MainWindow(HDC dc) {
  const int w = 760, h = 520;
  Fill(dc, 0, 0, w, h, kLine);
  Fill(dc, 1, 1, w - 1, 64, kBlue);
  Fill(dc, 1, 64, w - 1, h - 36, kPanel);
  Fill(dc, 12, 72, w - 12, h - 36, kWhite);
  Fill(dc, 1, h - 36, w - 1, h - 1, kBluePressed);
}

// The start-up logo: the suite's mark on the blue band colour.
void Splash(HDC dc) {
  Fill(dc, 0, 0, 360, 220, kBlue);
  Fill(dc, 0, 200, 360, 220, kBluePressed);
  Disc(dc, 140, 24, 220, 104, kWhite);
  Shape(dc, {{160, 42}, {170, 42}, {180, 70}, {190, 42}, {200, 42}, {185, 82}, {175, 82}}, kBlue);
}

// Four stacked frames of a view tab on the blue band; the chosen tab is
// white.
void TabStrip(HDC dc, bool chosen) {
  const COLORREF fill[] = {chosen ? kWhite : kBluePressed, kGrey, chosen ? kWhite : kBlueHover,
                           chosen ? kPanel : kBlueEdge};
  for (int i = 0; i < 4; ++i) Rounded(dc, 0, i * 24, 80, (i + 1) * 24, 6, kBlueEdge, fill[i]);
}

// A 32 x 32 icon: a disc in one colour with a phone in white.
void PhoneIcon(HDC dc, COLORREF disc) {
  Disc(dc, 0, 0, 32, 32, disc);
  Rounded(dc, 11, 6, 21, 26, 2, kWhite, kWhite);
  Fill(dc, 13, 9, 19, 20, disc);
}

void MessageIcon(HDC dc) {
  Disc(dc, 0, 0, 32, 32, kOrange);
  Fill(dc, 7, 10, 25, 23, kWhite);
  Shape(dc, {{7, 10}, {25, 10}, {16, 18}}, kOrangeEdge);
}

// The updater's icon: a blue disc with a white arrow pointing down into a tray.
void UpdaterIcon(HDC dc) {
  Disc(dc, 0, 0, 32, 32, kBlue);
  Fill(dc, 14, 6, 18, 16, kWhite);
  Shape(dc, {{9, 15}, {23, 15}, {16, 22}}, kWhite);
  Fill(dc, 8, 24, 24, 26, kWhite);
}

// A module button, 72 x 72, four frames stacked: a tile (white, grey,
// light blue under the pointer, blue pressed) with the module's sign, its
// cut-outs in the tile's own colour so they show in every frame.
void ModuleTile(HDC dc, const std::function<void(HDC, int, COLORREF, COLORREF)>& sign) {
  const COLORREF fill[] = {kWhite, kPanel, kBlueHover, kBlue};
  const COLORREF ink[] = {kBlue, kGrey, kWhite, kWhite};
  for (int i = 0; i < 4; ++i) {
    Rounded(dc, 0, i * 72, 72, i * 72 + 72, 12, i == 1 ? kGreyEdge : kLine, fill[i]);
    sign(dc, i * 72, ink[i], fill[i]);
  }
}
void SmsSign(HDC dc, int t, COLORREF c, COLORREF g) {
  Fill(dc, 16, t + 22, 56, t + 50, c);
  Shape(dc, {{16, t + 22}, {56, t + 22}, {36, t + 38}}, g);
  Shape(dc, {{19, t + 22}, {53, t + 22}, {36, t + 35}}, c);
}
void ContactsSign(HDC dc, int t, COLORREF c, COLORREF) {
  Disc(dc, 27, t + 14, 45, t + 32, c);
  Rounded(dc, 18, t + 36, 54, t + 58, 8, c, c);
}
void CalendarSign(HDC dc, int t, COLORREF c, COLORREF g) {
  Fill(dc, 16, t + 18, 56, t + 56, c);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) Fill(dc, 20 + k * 9, t + 28 + r * 9, 26 + k * 9, t + 34 + r * 9, g);
}
void ChatSign(HDC dc, int t, COLORREF c, COLORREF) {
  Rounded(dc, 12, t + 16, 44, t + 38, 8, c, c);
  Shape(dc, {{18, t + 36}, {26, t + 36}, {16, t + 46}}, c);
  Rounded(dc, 30, t + 32, 60, t + 54, 8, c, c);
}
void EmailSign(HDC dc, int t, COLORREF c, COLORREF g) {
  Disc(dc, 16, t + 16, 56, t + 56, c);
  Disc(dc, 26, t + 26, 46, t + 46, g);
  Disc(dc, 31, t + 31, 41, t + 41, c);
}
void CallLogSign(HDC dc, int t, COLORREF c, COLORREF) {
  Shape(dc, {{18, t + 16}, {28, t + 16}, {30, t + 28}, {24, t + 32}, {40, t + 48}, {44, t + 42}, {56, t + 44},
             {56, t + 54}, {46, t + 58}, {14, t + 26}},
        c);
}
void BookmarkSign(HDC dc, int t, COLORREF c, COLORREF) { Shape(dc, {{22, t + 14}, {50, t + 14}, {50, t + 58}, {36, t + 46}, {22, t + 58}}, c); }
void AppsSign(HDC dc, int t, COLORREF c, COLORREF) {
  for (int k = 0; k < 4; ++k) Rounded(dc, 18 + (k % 2) * 20, t + 18 + (k / 2) * 20, 34 + (k % 2) * 20, t + 34 + (k / 2) * 20, 4, c, c);
}
void UsbSign(HDC dc, int t, COLORREF c, COLORREF) {
  Fill(dc, 34, t + 14, 38, t + 52, c);
  Shape(dc, {{28, t + 20}, {44, t + 20}, {36, t + 10}}, c);
  Fill(dc, 24, t + 28, 28, t + 40, c);
  Fill(dc, 24, t + 38, 36, t + 42, c);
  Fill(dc, 44, t + 26, 48, t + 34, c);
  Fill(dc, 36, t + 32, 48, t + 36, c);
  Disc(dc, 30, t + 50, 42, t + 62, c);
}
void NetSign(HDC dc, int t, COLORREF c, COLORREF g) {
  Disc(dc, 16, t + 16, 56, t + 56, c);
  Fill(dc, 16, t + 35, 56, t + 37, g);
  Fill(dc, 35, t + 16, 37, t + 56, g);
  Fill(dc, 20, t + 25, 52, t + 27, g);
  Fill(dc, 20, t + 45, 52, t + 47, g);
}

// The composer's slide page: the panel with a line around it.
void SlidePage(HDC dc) {
  Fill(dc, 0, 0, 346, 178, kLine);
  Fill(dc, 1, 1, 345, 177, kPanel);
}

// The composer's sign of a slide with a sound: a blue note on white.
void MusicSymbol(HDC dc) {
  Fill(dc, 0, 0, 64, 64, kWhite);
  Disc(dc, 14, 40, 30, 52, kBlue);
  Disc(dc, 38, 34, 54, 46, kBlue);
  Fill(dc, 26, 12, 30, 46, kBlue);
  Fill(dc, 50, 6, 54, 40, kBlue);
  Shape(dc, {{26, 12}, {54, 6}, {54, 14}, {26, 20}}, kBlue);
}

// The composer's text and music pages, 360 x 300: the panel in a line.
void ComposerPage(HDC dc) {
  Fill(dc, 0, 0, 360, 300, kLine);
  Fill(dc, 1, 1, 359, 299, kPanel);
}

// The music page's tree signs, 16 x 16: a note, a folder shut and open.
void SmallNote(HDC dc, COLORREF c) {
  Disc(dc, 2, 10, 8, 15, c);
  Fill(dc, 6, 2, 8, 13, c);
  Shape(dc, {{6, 2}, {13, 4}, {13, 7}, {8, 5}}, c);
}

void SmallFolder(HDC dc, bool open) {
  Fill(dc, 1, 3, 7, 5, kOrangeEdge);
  Fill(dc, 1, 5, 15, 14, kOrangeEdge);
  if (open) Shape(dc, {{3, 8}, {16, 8}, {14, 14}, {1, 14}}, kGold);
  else Fill(dc, 2, 6, 14, 13, kGold);
}

// The composer's window, 720 x 470: the panel, a line around it and the
// slide show's frame on the right.
void ComposerWindow(HDC dc) {
  Fill(dc, 0, 0, 720, 470, kLine);
  Fill(dc, 1, 1, 719, 469, kPanel);
  Fill(dc, 370, 86, 712, 87, kLine);
  Fill(dc, 370, 86, 371, 362, kLine);
  Fill(dc, 370, 361, 712, 362, kLine);
  Fill(dc, 711, 86, 712, 362, kLine);
  Fill(dc, 12, 414, 708, 415, kLine);
}

// A glyph button without a face, four frames stacked: blue, grey, lighter,
// darker blue.
void GlyphButton(HDC dc, int h, const std::function<void(HDC, int, COLORREF)>& glyph) {
  const COLORREF ink[] = {kBlue, kGrey, kBlueHover, kBluePressed};
  for (int i = 0; i < 4; ++i) glyph(dc, i * h, ink[i]);
}

// The picture editor: the panel with a line around its picture area.
void PictureEditor(HDC dc) {
  Panel(dc, 740, 530);
  Fill(dc, 29, 99, 471, 100, kLine);
  Fill(dc, 29, 500, 471, 501, kLine);
  Fill(dc, 29, 99, 30, 501, kLine);
  Fill(dc, 470, 99, 471, 501, kLine);
}

// A side panel or the compare view of the picture editor: the panel colour
// in a line.
void EditorPane(HDC dc, int w, int h) {
  Fill(dc, 0, 0, w, h, kLine);
  Fill(dc, 1, 1, w - 1, h - 1, kPanel);
}

// The rotate dialog's glyphs, 32 x 32: a quarter turn (an open square with
// an arrow head), mirrored for counter-clockwise; flips as two arrow heads
// about an axis.
void TurnGlyph(HDC d, int t, COLORREF c, bool clockwise) {
  auto x = [clockwise](int v) { return clockwise ? v : 32 - v; };
  Fill(d, std::min(x(6), x(24)), t + 6, std::max(x(6), x(24)), t + 9, c);
  Fill(d, std::min(x(21), x(24)), t + 6, std::max(x(21), x(24)), t + 20, c);
  Fill(d, std::min(x(6), x(9)), t + 6, std::max(x(6), x(9)), t + 26, c);
  Shape(d, {{x(16), t + 19}, {x(29), t + 19}, {x(22), t + 27}}, c);
}

void FlipGlyph(HDC d, int t, COLORREF c, bool upsideDown) {
  if (upsideDown) {
    Fill(d, 4, t + 15, 28, t + 17, c);
    Shape(d, {{16, t + 3}, {25, t + 12}, {7, t + 12}}, c);
    Shape(d, {{7, t + 20}, {25, t + 20}, {16, t + 29}}, c);
  } else {
    Fill(d, 15, t + 4, 17, t + 28, c);
    Shape(d, {{3, t + 16}, {12, t + 7}, {12, t + 25}}, c);
    Shape(d, {{20, t + 7}, {29, t + 16}, {20, t + 25}}, c);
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
      {"Common/UserMark.png", 20, 80, true, [](HDC dc) { Still(dc, 20, PersonGlyph); }},
      {"Common/KeyMark.png", 20, 80, true, [](HDC dc) { Still(dc, 20, KeyGlyph); }},
      {"Dialog/Panel.png", 360, 220, false, [](HDC dc) { Panel(dc, 360, 220); }},
      {"Dialog/PanelTall.png", 360, 280, false, [](HDC dc) { Panel(dc, 360, 280); }},
      {"Dialog/Conversation.png", 480, 600, false, [](HDC dc) { Panel(dc, 480, 600); }},
      {"Dialog/Notice.png", 400, 170, false, [](HDC dc) { Panel(dc, 400, 170); }},
      {"Dialog/Frame.png", 96, 96, false, Frame},
      {"Dialog/Process.png", 330, 115, false, [](HDC dc) { Panel(dc, 330, 115); }},
      {"Dialog/SmsNotice.png", 248, 118, false, [](HDC dc) { Panel(dc, 248, 118); }},
      {"logo/Logo.png", 48, 48, true, Logo},
      {"Sms/Background.png", 900, 620, false, SmsBackground},
      {"Sms/New.png", 40, 160, true, [](HDC dc) { ToolButton(dc, NewGlyph); }},
      {"Sms/Edit.png", 40, 160, true, [](HDC dc) { ToolButton(dc, EditGlyph); }},
      {"Sms/Send.png", 40, 160, true, [](HDC dc) { ToolButton(dc, SendGlyph); }},
      {"Sms/Copy.png", 40, 160, true, [](HDC dc) { ToolButton(dc, CopyGlyph); }},
      {"Sms/Cut.png", 40, 160, true, [](HDC dc) { ToolButton(dc, CutGlyph); }},
      {"Sms/Paste.png", 40, 160, true, [](HDC dc) { ToolButton(dc, PasteGlyph); }},
      {"Sms/Delete.png", 40, 160, true, [](HDC dc) { ToolButton(dc, DeleteGlyph); }},
      {"Sms/Reply.png", 40, 160, true, [](HDC dc) { ToolButton(dc, ReplyGlyph); }},
      {"Sms/Forward.png", 40, 160, true, [](HDC dc) { ToolButton(dc, ForwardGlyph); }},
      {"Sms/Refresh.png", 40, 160, true, [](HDC dc) { ToolButton(dc, RefreshGlyph); }},
      {"Sms/Logo.png", 32, 128, true,
       [](HDC dc) {
         Still(dc, 32, [](HDC d, int t) {
           Disc(d, 0, t, 32, t + 32, kWhite);
           Shape(d, {{8, t + 9}, {12, t + 9}, {16, t + 20}, {20, t + 9}, {24, t + 9}, {18, t + 24}, {14, t + 24}}, kBlue);
         });
       }},
      {"Sms/Messages.png", 24, 96, true,
       [](HDC dc) {
         Still(dc, 24, [](HDC d, int t) {
           Fill(d, 1, t + 5, 23, t + 19, kWhite);
           Shape(d, {{1, t + 5}, {23, t + 5}, {12, t + 13}}, kBlueHover);
         });
       }},
      {"Sms/Search.png", 20, 80, true,
       [](HDC dc) {
         Still(dc, 20, [](HDC d, int t) {
           Disc(d, 2, t + 2, 14, t + 14, kInk);
           Disc(d, 4, t + 4, 12, t + 12, kPanel);
           Shape(d, {{11, t + 13}, {13, t + 11}, {19, t + 17}, {17, t + 19}}, kInk);
         });
       }},
      {"Sms/Pc.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Locations(d); }); }},
      {"Sms/Phone.png", 16, 16, false,
       [](HDC dc) {
         Icon(dc, [](HDC d) {
           Rounded(d, 4, 1, 12, 15, 3, kInk, kInk);
           Fill(d, 5, 3, 11, 11, kBlueHover);
           Fill(d, 7, 12, 9, 13, kWhite);
         });
       }},
      {"Sms/Sim.png", 16, 16, false,
       [](HDC dc) {
         Icon(dc, [](HDC d) {
           Shape(d, {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}, kGreen);
           Fill(d, 5, 6, 11, 12, kGold);
           Fill(d, 7, 6, 9, 12, kGreen);
         });
       }},
      {"Sms/Inbox.png", 16, 16, false,
       [](HDC dc) { Icon(dc, [](HDC d) { Tray(d, kBlue); Shape(d, {{5, 1}, {11, 1}, {11, 4}, {13, 4}, {8, 8}, {3, 4}, {5, 4}}, kGreen); }); }},
      {"Sms/Outbox.png", 16, 16, false,
       [](HDC dc) { Icon(dc, [](HDC d) { Tray(d, kBlue); Shape(d, {{8, 0}, {13, 4}, {11, 4}, {11, 7}, {5, 7}, {5, 4}, {3, 4}}, kOrange); }); }},
      {"Sms/Drafts.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Page(d, 3); }); }},
      {"Sms/SentBox.png", 16, 16, false,
       [](HDC dc) { Icon(dc, [](HDC d) { Tray(d, kBlue); Shape(d, {{3, 2}, {13, 4}, {3, 7}, {5, 4}}, kGreen); }); }},
      {"Sms/Read.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Envelope(d, kLine, kGrey); }); }},
      {"Sms/Unread.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Envelope(d, kGold, kOrange); }); }},
      {"Sms/Draft.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Page(d, 2); }); }},
      {"Sms/Sent.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Envelope(d, kLine, kGrey); Shape(d, {{8, 8}, {15, 11}, {8, 15}}, kGreen); }); }},
      {"Sms/SendFailed.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Envelope(d, kLine, kGrey); Disc(d, 8, 8, 16, 16, kOrangeEdge); Fill(d, 11, 9, 13, 13, kWhite); Fill(d, 11, 14, 13, 15, kWhite); }); }},
      {"Net/Connect.png", 40, 160, true, [](HDC dc) { ToolButton(dc, GlobeGlyph); }},
      {"Net/Cancel.png", 40, 160, true, [](HDC dc) { ToolButton(dc, CancelGlyph); }},
      {"Net/Disconnect.png", 40, 160, true, [](HDC dc) { ToolButton(dc, HangUpGlyph); }},
      {"Pb/Export.png", 40, 160, true, [](HDC dc) { ToolButton(dc, ExportGlyph); }},
      {"Pb/Import.png", 40, 160, true, [](HDC dc) { ToolButton(dc, ImportGlyph); }},
      {"Pb/Contacts.png", 24, 96, true,
       [](HDC dc) {
         Still(dc, 24, [](HDC d, int t) {
           Disc(d, 7, t + 2, 17, t + 12, kWhite);
           Rounded(d, 3, t + 13, 21, t + 23, 5, kWhite, kWhite);
         });
       }},
      // The same person in blue for a button on a light panel (the contact
      // picker of the new-conversation dialog): normal, disabled, hover, pressed.
      {"Pb/ContactsPick.png", 24, 96, true,
       [](HDC dc) {
         const COLORREF ink[] = {kBlue, kGrey, kBlueHover, kBluePressed};
         for (int i = 0; i < 4; ++i) {
           const int t = i * 24;
           Disc(dc, 7, t + 2, 17, t + 12, ink[i]);
           Rounded(dc, 3, t + 13, 21, t + 23, 5, ink[i], ink[i]);
         }
       }},
      // The calendar window's title: a sheet of days in white over the band.
      {"Cal/Calendar.png", 24, 96, true,
       [](HDC dc) {
         Still(dc, 24, [](HDC d, int t) {
           Fill(d, 3, t + 3, 21, t + 22, kWhite);
           Fill(d, 7, t + 1, 9, t + 5, kWhite);
           Fill(d, 15, t + 1, 17, t + 5, kWhite);
           for (int r = 0; r < 3; ++r)
             for (int k = 0; k < 3; ++k) Fill(d, 5 + k * 5, t + 9 + r * 4, 9 + k * 5, t + 12 + r * 4, kBlueHover);
         });
       }},
      {"Pb/Friend.png", 16, 16, false, [](HDC dc) { GroupIcon(dc, kGreen); }},
      {"Pb/Family.png", 16, 16, false, [](HDC dc) { GroupIcon(dc, kOrange); }},
      {"Pb/Mate.png", 16, 16, false, [](HDC dc) { GroupIcon(dc, kBlueHover); }},
      {"Pb/Vip.png", 16, 16, false, [](HDC dc) { GroupIcon(dc, kGold); }},
      {"Pb/Unclassified.png", 16, 16, false, [](HDC dc) { GroupIcon(dc, kGrey); }},
      {"Pb/Editor.png", 400, 600, false, [](HDC dc) { Panel(dc, 400, 600); }},
      {"Pb/RowClose.png", 20, 80, true,
       [](HDC dc) {
         // The close button of a contact editor's row: a dark cross on the panel.
         const COLORREF ink[] = {kBlue, kGrey, kBlueHover, kBluePressed};
         for (int i = 0; i < 4; ++i) CloseGlyph(dc, i * 20, ink[i]);
       }},
      {"Dialog/Main.png", 760, 520, false, MainWindow},
      {"Dialog/Splash.png", 360, 220, false, Splash},
      {"Dialog/Pane.png", 640, 400, false, [](HDC dc) { Panel(dc, 640, 400); }},
      {"Options/Window.png", 600, 400, false, OptionsWindow},
      {"Options/Update.png", 420, 260, false, UpdateWindow},
      {"Dialog/UpdateProcess.png", 480, 440, false, [](HDC dc) { Panel(dc, 480, 440); }},
      {"Dialog/UpdateConfirm.png", 360, 280, false, [](HDC dc) { Panel(dc, 360, 280); }},
      {"Dialog/UpdateChoice.png", 480, 360, false, [](HDC dc) { Panel(dc, 480, 360); }},
      // The applications window's panels: its panel colour, no frame.
      {"Apps/SubPanel.png", 468, 360, false, [](HDC dc) { Fill(dc, 0, 0, 468, 360, kPanel); }},
      // The phone files window's title icon: a folder, white on the title bar.
      {"Files/Title.png", 24, 96, true,
       [](HDC dc) {
         Still(dc, 24, [](HDC d, int t) {
           Fill(d, 2, t + 4, 10, t + 7, kWhite);
           Fill(d, 2, t + 7, 22, t + 20, kWhite);
         });
       }},
      // The phone files window's tree and list: a folder shut and open, and a file.
      {"Files/Folder.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { SmallFolder(d, false); }); }},
      {"Files/FolderOpened.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { SmallFolder(d, true); }); }},
      {"Files/File.png", 16, 16, false, [](HDC dc) { Icon(dc, [](HDC d) { Page(d, 3); }); }},
      // The applications window's title icon: the module's four tiles, white on the title bar.
      {"Apps/Title.png", 24, 96, true,
       [](HDC dc) {
         Still(dc, 24, [](HDC d, int t) {
           for (int k = 0; k < 4; ++k)
             Rounded(d, 2 + (k % 2) * 11, t + 2 + (k / 2) * 11, 11 + (k % 2) * 11, t + 11 + (k / 2) * 11, 2, kWhite, kWhite);
         });
       }},
      {"Main/Tab.png", 80, 96, true, [](HDC dc) { TabStrip(dc, false); }},
      {"Main/TabChosen.png", 80, 96, true, [](HDC dc) { TabStrip(dc, true); }},
      {"Main/ModuleSms.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, SmsSign); }},
      {"Main/ModulePb.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, ContactsSign); }},
      {"Main/ModuleCal.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, CalendarSign); }},
      {"Main/ModuleSmsChat.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, ChatSign); }},
      {"Main/ModuleEmail.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, EmailSign); }},
      {"Main/ModuleCl.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, CallLogSign); }},
      {"Main/ModuleBm.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, BookmarkSign); }},
      {"Main/ModuleApmgr.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, AppsSign); }},
      {"Main/ModuleUms.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, UsbSign); }},
      {"Main/ModuleNet.png", 72, 288, true, [](HDC dc) { ModuleTile(dc, NetSign); }},
      {"Icon/Connected.png", 32, 32, true, [](HDC dc) { PhoneIcon(dc, kGreen); }},
      {"Icon/Disconnected.png", 32, 32, true, [](HDC dc) { PhoneIcon(dc, kGrey); }},
      {"Icon/NewMessage.png", 32, 32, true, MessageIcon},
      {"Icon/Updater.png", 32, 32, true, UpdaterIcon},
      {"Mms/Page.png", 346, 178, false, SlidePage},
      {"music.png", 64, 64, false, MusicSymbol},
      {"Mms/Main.png", 720, 470, false, ComposerWindow},
      {"Mms/Play.png", 24, 96, true,
       [](HDC dc) { GlyphButton(dc, 24, [](HDC d, int t, COLORREF c) { Shape(d, {{6, t + 3}, {21, t + 12}, {6, t + 21}}, c); }); }},
      {"Mms/Pause.png", 24, 96, true,
       [](HDC dc) {
         GlyphButton(dc, 24, [](HDC d, int t, COLORREF c) {
           Fill(d, 5, t + 4, 10, t + 20, c);
           Fill(d, 14, t + 4, 19, t + 20, c);
         });
       }},
      {"Mms/Up.png", 20, 48, true,
       [](HDC dc) { GlyphButton(dc, 12, [](HDC d, int t, COLORREF c) { Shape(d, {{10, t + 2}, {17, t + 10}, {3, t + 10}}, c); }); }},
      {"Mms/Down.png", 20, 48, true,
       [](HDC dc) { GlyphButton(dc, 12, [](HDC d, int t, COLORREF c) { Shape(d, {{3, t + 2}, {17, t + 2}, {10, t + 10}}, c); }); }},
      {"Mms/TextPage.png", 360, 300, false, ComposerPage},
      {"Mms/MusicPage.png", 360, 300, false, ComposerPage},
      {"Mms/TreeMusic.png", 16, 16, true, [](HDC dc) { SmallNote(dc, kBlue); }},
      {"Mms/TreeFolder.png", 16, 16, true, [](HDC dc) { SmallFolder(dc, false); }},
      {"Mms/TreeOpen.png", 16, 16, true, [](HDC dc) { SmallFolder(dc, true); }},
      {"Mms/TreeTrack.png", 16, 16, true, [](HDC dc) { SmallNote(dc, kGreen); }},
      // The MMS preview: a panel with its band, and the step buttons.
      {"Mms/Preview.png", 290, 340, false, [](HDC dc) { Panel(dc, 290, 340); }},
      {"Mms/Left.png", 24, 96, true,
       [](HDC dc) { GlyphButton(dc, 24, [](HDC d, int t, COLORREF c) { Shape(d, {{18, t + 3}, {18, t + 21}, {4, t + 12}}, c); }); }},
      {"Mms/Right.png", 24, 96, true,
       [](HDC dc) { GlyphButton(dc, 24, [](HDC d, int t, COLORREF c) { Shape(d, {{6, t + 3}, {20, t + 12}, {6, t + 21}}, c); }); }},
      {"Mms/PicEdit.png", 740, 530, false, PictureEditor},
      {"Mms/PicRotate.png", 360, 290, false, [](HDC dc) { Panel(dc, 360, 290); }},
      {"Mms/PicResize.png", 250, 210, false, [](HDC dc) { Panel(dc, 250, 210); }},
      {"Mms/PicOriginal.png", 223, 145, false, [](HDC dc) { EditorPane(dc, 223, 145); }},
      {"Mms/PicPanel.png", 222, 197, false, [](HDC dc) { EditorPane(dc, 222, 197); }},
      {"Mms/RotateClockwise.png", 32, 128, true,
       [](HDC dc) { GlyphButton(dc, 32, [](HDC d, int t, COLORREF c) { TurnGlyph(d, t, c, true); }); }},
      {"Mms/RotateCounter.png", 32, 128, true,
       [](HDC dc) { GlyphButton(dc, 32, [](HDC d, int t, COLORREF c) { TurnGlyph(d, t, c, false); }); }},
      {"Mms/FlipUpsideDown.png", 32, 128, true,
       [](HDC dc) { GlyphButton(dc, 32, [](HDC d, int t, COLORREF c) { FlipGlyph(d, t, c, true); }); }},
      {"Mms/FlipSideways.png", 32, 128, true,
       [](HDC dc) { GlyphButton(dc, 32, [](HDC d, int t, COLORREF c) { FlipGlyph(d, t, c, false); }); }},
      {"Mms/Close.png", 24, 96, true,
       [](HDC dc) {
         GlyphButton(dc, 24, [](HDC d, int t, COLORREF c) {
           Shape(d, {{4, t + 6}, {6, t + 4}, {20, t + 18}, {18, t + 20}}, c);
           Shape(d, {{18, t + 4}, {20, t + 6}, {6, t + 20}, {4, t + 18}}, c);
         });
       }},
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

int WriteClips(const std::filesystem::path& root, bool check, const std::vector<Clip>& clips) {
  int faults = 0;
  for (const Clip& clip : clips) {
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

// A stored sound is what this program renders; a sample may differ by one
// step, as the sine of another maths library may round the other way.
bool SameSound(const std::vector<uint8_t>& rendered, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (stored.size() != rendered.size() || !std::equal(stored.begin(), stored.begin() + 44, rendered.begin())) return false;
  std::vector<uint8_t> a = WavSamples(stored), b = WavSamples(rendered);
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
  return true;
}

int WriteSounds(const std::filesystem::path& root, bool check) {
  int faults = 0;
  for (const Sound& sound : Sounds()) {
    std::vector<uint8_t> wav = RenderWav(sound);
    const std::filesystem::path file = root / sound.file;
    if (check) {
      if (!SameSound(wav, file)) {
        std::fprintf(stderr, "%s: differs from what SkinGen renders (run SkinGen)\n", file.string().c_str());
        ++faults;
      }
      continue;
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()))) {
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
  if (argc - first < 1 || argc - first > 3) {
    std::fprintf(stderr, "usage: %s [--check] SKIN_DIR [CLIP_DIR [SOUND_DIR]]\n", argv[0]);
    return 2;
  }
  // Absolute: relative names are taken inside the program folder.
  int faults = WritePictures(std::filesystem::absolute(argv[first]), check);
  faults += WriteClips(std::filesystem::absolute(argv[first]), check, skingen::SkinClips());
  if (argc - first >= 2) faults += WriteClips(std::filesystem::absolute(argv[first + 1]), check, skingen::Clips());
  if (argc - first == 3) faults += WriteSounds(std::filesystem::absolute(argv[first + 2]), check);
  return faults == 0 ? 0 : 1;
}
