/*
 * Draws four 13 by 13 check box images in memory, added in state order so that the image index
 * equals the state: 0 blank, 1 empty box, 2 grey square, 3 tick.
 */
#include "ui/toolkit/MutiTreeCtrl.h"

#include "platform/gdi/gdi.h"

void DrawCheckBoxImages(CImageList& list) {
  list.Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 1);
  for (int state = 0; state < 4; ++state) {
    CBitmap bitmap;
    bitmap.CreateBitmap(13, 13, 1, 24, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 13, 13, RGB(255, 255, 255));
    if (state > 0) {
      const COLORREF frame = RGB(90, 110, 140);
      dc.FillSolidRect(0, 0, 13, 1, frame);
      dc.FillSolidRect(0, 12, 13, 1, frame);
      dc.FillSolidRect(0, 0, 1, 13, frame);
      dc.FillSolidRect(12, 0, 1, 13, frame);
      // 254 and not 255: pure white is the mask colour below, so a white inside would turn
      // transparent.
      dc.FillSolidRect(1, 1, 11, 11, RGB(254, 254, 254));
      if (state == 2) dc.FillSolidRect(3, 3, 7, 7, RGB(170, 170, 170));
      if (state == 3) {
        // A tick.
        for (int i = 0; i < 3; ++i) dc.FillSolidRect(3 + i, 6 + i, 2, 2, RGB(30, 60, 120));
        for (int i = 0; i < 5; ++i) dc.FillSolidRect(5 + i, 7 - i, 2, 2, RGB(30, 60, 120));
      }
    }
    // The bitmap must leave the DC before the list can read it.
    dc.SelectObject(old);
    list.Add(&bitmap, RGB(255, 255, 255));
  }
}
