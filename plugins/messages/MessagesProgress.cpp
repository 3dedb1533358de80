/*
 * Supplies the template, control ids and pixel layout with which the toolkit's progress dialog
 * shows a load.
 */
#include "plugins/messages/MessagesProgress.h"

#include "plugins/messages/MessagesIds.h"

namespace {

constexpr int kIdAnimation = 9096;
constexpr int kIdCaption = 9100;  // the store being read
constexpr int kIdCount = 9101;

// Template 9001, 220 x 71 dialog units (6 x 13 pixels per 4 x 8 units).
RECT Pixels(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

LoadProgressLook Look() {
  LoadProgressLook look = LoadProgressLook::MainWindow();
  look.window = Pixels(0, 0, 220, 71);
  // Both edges are scaled, then cut to whole pixels: x 95 gives 142, the right edge 95 + 86 = 181
  // gives 271.
  look.animation = Pixels(95, 28, 86, 8);
  look.label = Pixels(41, 6, 17, 8);
  look.count = Pixels(133, 10, 17, 8);
  return look;
}

}  // namespace

CMessagesPaneProcess::CMessagesPaneProcess(CWnd* parent)
    : CLoadProgressDlg(parent, {messages::kTemplateProgress, kIdAnimation, kIdCaption, kIdCount}, Look()) {}
