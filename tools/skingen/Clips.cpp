/*
 * Builds the recipes of two kinds of animation: an item travelling from a source icon to a target
 * icon, and a ring of dots with the lit one going round. Building the lists paints nothing; each
 * Clip carries a draw function that takes a device context and a frame number. That function fills
 * the whole canvas first, so a frame does not depend on the one before it.
 */
#include "tools/skingen/Clips.h"

#include "tools/skingen/Drawing.h"

namespace skingen {

namespace {

constexpr int kWidth = 240, kHeight = 48, kFrames = 8, kDelayCs = 12;
// Where the source and the target stand, and the way the item goes.
constexpr int kSourceX = 8, kTargetX = 196, kPathFrom = 50, kPathTo = 176, kPathY = 16;

using Icon = void (*)(HDC, int x);

// Each icon stays within 36 pixels of x: a source at 8 ends by 44, before the path's 50, and a
// target at 196 ends by 232 of the 240.
void Pc(HDC dc, int x) {
  Fill(dc, x, 8, x + 36, 34, kInk);
  Fill(dc, x + 2, 10, x + 34, 32, kBlueHover);
  Fill(dc, x + 15, 34, x + 21, 38, kInk);
  Fill(dc, x + 8, 38, x + 28, 41, kInk);
}

void Phone(HDC dc, int x) {
  Rounded(dc, x + 7, 4, x + 29, 44, 6, kInk, kInk);
  Fill(dc, x + 10, 10, x + 26, 36, kBlueHover);
  Fill(dc, x + 16, 39, x + 20, 41, kWhite);
}

void Bin(HDC dc, int x) {
  Fill(dc, x + 14, 6, x + 22, 9, kGreyEdge);
  Fill(dc, x + 4, 9, x + 32, 13, kGreyEdge);
  Shape(dc, {{x + 6, 14}, {x + 30, 14}, {x + 27, 44}, {x + 9, 44}}, kGrey);
  for (int i = 0; i < 3; ++i) Fill(dc, x + 12 + i * 5, 18, x + 14 + i * 5, 40, kGreyEdge);
}

void Archive(HDC dc, int x) {
  Fill(dc, x, 9, x + 36, 16, kOrangeEdge);
  Fill(dc, x + 2, 16, x + 34, 42, kOrange);
  Fill(dc, x + 13, 22, x + 23, 26, kWhite);
}

void Page(HDC dc, int x, int y) {
  Rounded(dc, x, y, x + 16, y + 20, 2, kLine, kWhite);
  for (int i = 0; i < 3; ++i) Fill(dc, x + 3, y + 5 + i * 4, x + 13, y + 6 + i * 4, kBlue);
}

void Pages(HDC dc, int x) {
  Page(dc, x + 6, 8);
  Page(dc, x + 14, 18);
}

void Envelope(HDC dc, int x, int y) {
  Fill(dc, x, y + 3, x + 20, y + 17, kBlueEdge);
  Fill(dc, x + 1, y + 4, x + 19, y + 16, kWhite);
  Shape(dc, {{x + 1, y + 4}, {x + 19, y + 4}, {x + 10, y + 11}}, kBlueEdge);
}

// The source on the left, the target on the right, dots along the way and
// the item at its place of this frame.
Clip Moving(const char* file, Icon source, Icon target, void (*item)(HDC, int, int)) {
  // The lambda copies the icon pointers because it runs after Moving has returned. The item's x is
  // 50 + frame * 126 / 7, so frame 0 stands at 50, frame 1 at 68 and frame 7 exactly at kPathTo,
  // 176.
  return Clip{file, kWidth, kHeight, kFrames, kDelayCs, [=](HDC dc, int frame) {
                Fill(dc, 0, 0, kWidth, kHeight, kPanel);
                source(dc, kSourceX);
                target(dc, kTargetX);
                for (int x = kPathFrom; x < kPathTo + 16; x += 8) Fill(dc, x, kPathY + 24, x + 3, kPathY + 26, kLine);
                item(dc, kPathFrom + frame * (kPathTo - kPathFrom) / (kFrames - 1), kPathY - 4);
              }};
}

}  // namespace

std::vector<Clip> Clips() {
  return {
      Moving("Delete.gif", Pages, Bin, Page),
      Moving("PcToMe.gif", Pc, Phone, Page),
      Moving("MeToPc.gif", Phone, Pc, Page),
      Moving("MeToMe.gif", Phone, Phone, Page),
      Moving("Paste.gif", Pages, Pages, Page),
      Moving("SendSms.gif", Phone, Phone, Envelope),
      Moving("PcRecover.gif", Archive, Pc, Page),
      Moving("MeRecover.gif", Archive, Phone, Page),
  };
}

// Eight dots in a ring of `size` pixels on a background; the lit one goes
// round.
Clip Ring(const char* file, int size, COLORREF background, COLORREF dot, COLORREF lit, COLORREF trail) {
  // Top left corners on a 64 pixel grid, clockwise from the top; this order makes the light go
  // round.
  constexpr int kDots[8][2] = {{28, 4}, {45, 11}, {52, 28}, {45, 45}, {28, 52}, {11, 45}, {4, 28}, {11, 11}};
  return Clip{file, size, size, 8, 10, [=](HDC dc, int frame) {
                Fill(dc, 0, 0, size, size, background);
                for (int i = 0; i < 8; ++i) {
                  // The trail is the dot lit one frame earlier; adding 7 instead of subtracting 1
                  // keeps frame 0 in range, giving dot 7.
                  const COLORREF c = i == frame ? lit : (i == (frame + 7) % 8 ? trail : dot);
                  // At size 48 a corner at 45 moves to 33 and the dot's 8 pixels become 6.
                  const int x = kDots[i][0] * size / 64, y = kDots[i][1] * size / 64, d = 8 * size / 64;
                  Disc(dc, x, y, x + d, y + d, c);
                }
              }};
}

std::vector<Clip> SkinClips() {
  return {Ring("Loading.gif", 64, kBlue, kBlueHover, kWhite, kGrey),
          Ring("progress.gif", 48, kPanel, kLine, kBlue, kBlueHover)};
}

}  // namespace skingen
