// The picture editor's windows as data, in pixels. Places and sizes are the
// defaults; the skin moves and sizes each control and the editor places its
// picture area, panel column and compare view itself. Texts come from the
// language file at run time.
#include "mms/composer/ImageEditTemplates.h"

#include <mutex>

#include "mms/composer/ImageEditIds.h"
#include "platform/controls/commctrl.h"
#include "platform/window/dialog_template.h"

namespace composer {

namespace {

// Each builder fills a velmar::DialogTemplate on its stack and registers it under the id that a
// window class passes to CDialog. Popup and Child supply the frame, and the builder adds the
// controls. RegisterPictureEditTemplates runs every builder once; the editor and the compare view
// call it in their constructors, so the templates stand before either window is created.
// Rectangles are left, top, right, bottom: {30, 40, 110, 64} is a control 80 wide and 24 high.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Button kinds are values of one field, not flags to combine, so default buttons, check boxes and
// radio buttons start from kChild instead of adding to this.
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The panels' sliders: no tick marks, the thumb pointing both ways.
constexpr DWORD kSlider = kChild | WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_NOTICKS;

// Has no WS_CAPTION, so title and close button have to be controls of the template itself.
velmar::DialogTemplate Popup(UINT id, int width, int height) {
  velmar::DialogTemplate t;
  t.id = id;
  t.rect = {0, 0, width, height};
  t.style = WS_POPUP | DS_CENTER;
  return t;
}

// Has no WS_VISIBLE: a panel stays hidden until TogglePanel shows it, and MarkOpenPanel reads that
// same style bit.
velmar::DialogTemplate Child(UINT id, int width, int height) {
  velmar::DialogTemplate t;
  t.id = id;
  t.rect = {0, 0, width, height};
  t.style = WS_CHILD | WS_BORDER;
  return t;
}

// The three panel buttons repeat the editor's column, x 490 and width 222, stacked 24 apart;
// TogglePanel moves them as panels open, so a change here needs one there.
void RegisterEditor() {
  velmar::DialogTemplate t = Popup(kTemplatePicEdit, 740, 530);
  t.items = {
      {u"Button", u"", kIdEditOpen, {30, 40, 110, 64}, kButton},
      {u"Button", u"", kIdEditSave, {116, 40, 196, 64}, kButton},
      {u"Button", u"", kIdEditUndo, {202, 40, 282, 64}, kButton},
      {u"Button", u"", kIdEditRedo, {288, 40, 368, 64}, kButton},
      {u"Button", u"", kIdEditCompare, {374, 40, 454, 64}, kButton},
      {u"Button", u"", kIdEditResize, {460, 40, 540, 64}, kButton},
      {u"Button", u"", kIdEditRotate, {546, 40, 626, 64}, kButton},
      {u"Button", u"", kIdEditClose, {706, 8, 730, 32}, kButton},
      {u"Static", u"", kIdEditPicture, {30, 100, 450, 500}, kChild},
      {u"Button", u"", kIdEditLightButton, {490, 100, 712, 124}, kButton},
      {u"Button", u"", kIdEditColorButton, {490, 124, 712, 148}, kButton},
      {u"Button", u"", kIdEditEffectsButton, {490, 148, 712, 172}, kButton},
      {u"Static", u"", kIdPicEditTitle, {12, 6, 692, 24}, kChild},
  };
  velmar::RegisterDialogTemplate(t);
}

void RegisterOriginal() {
  velmar::DialogTemplate t = Child(kTemplateOriginal, 223, 145);
  // Replaces Child's style and so drops the border; the picture covers the whole 223 by 145, the
  // size OnCompare also sets.
  t.style = WS_CHILD;
  t.items = {{u"Static", u"", kIdOriginalPicture, {0, 0, 223, 145}, kChild}};
  velmar::RegisterDialogTemplate(t);
}

void RegisterRotate() {
  velmar::DialogTemplate t = Popup(kTemplateRotate, 360, 290);
  t.items = {
      {u"Static", u"", kIdRotatePicture, {20, 40, 276, 236}, kChild},
      {u"Button", u"", kIdRotateClockwise, {296, 48, 328, 80}, kButton},
      {u"Button", u"", kIdRotateCounter, {296, 92, 328, 124}, kButton},
      {u"Button", u"", kIdRotateHorizontal, {296, 136, 328, 168}, kButton},
      {u"Button", u"", kIdRotateVertical, {296, 180, 328, 212}, kButton},
      {u"Button", u"", IDOK, {184, 252, 264, 276}, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"", IDCANCEL, {270, 252, 350, 276}, kButton},
      {u"Button", u"", kIdRotateClose, {328, 8, 352, 32}, kButton},
      {u"Static", u"", kIdPicEditTitle, {12, 6, 312, 24}, kChild},
  };
  velmar::RegisterDialogTemplate(t);
}

void RegisterResize() {
  velmar::DialogTemplate t = Popup(kTemplateResize, 250, 210);
  // ES_AUTOHSCROLL lets the text run past the 70-pixel box; without it typing stops at the edge.
  const DWORD edit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  // OK and Cancel carry ids of their own, so a handler for IDOK or IDCANCEL does not hear their
  // clicks. The warning lacks WS_VISIBLE and starts hidden.
  t.items = {
      {u"Static", u"", kIdResizeHint, {16, 36, 234, 56}, kChild},
      {u"Static", u"", kIdResizeWidthHint, {16, 66, 86, 86}, kChild},
      {u"Edit", u"", kIdResizeWidth, {90, 64, 160, 88}, edit},
      {u"Static", u"", kIdResizePixel, {166, 66, 234, 86}, kChild},
      {u"Static", u"", kIdResizeHeightHint, {16, 98, 86, 118}, kChild},
      {u"Edit", u"", kIdResizeHeight, {90, 96, 160, 120}, edit},
      {u"Static", u"", kIdResizePixel1, {166, 98, 234, 118}, kChild},
      {u"Button", u"", kIdResizeKeepRatio, {16, 128, 234, 148}, kChild | WS_TABSTOP | BS_AUTOCHECKBOX},
      {u"Static", u"", kIdResizeWarning, {16, 150, 234, 170}, WS_CHILD},
      {u"Button", u"", kIdResizeOk, {40, 176, 120, 200}, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"", kIdResizeCancel, {130, 176, 210, 200}, kButton},
      {u"Static", u"", kIdPicEditTitle, {12, 6, 238, 24}, kChild},
  };
  velmar::RegisterDialogTemplate(t);
}

// The colour and light panels: three labelled sliders over Apply and Reset.
void RegisterSliderPanel(UINT id, int label1, int apply, int reset) {
  // The height of 193 is also TogglePanel's: the light panel at 124 ends at 317, where the colour
  // button then goes.
  velmar::DialogTemplate t = Child(id, 222, 193);
  for (int i = 0; i < 3; ++i) {
    // The last row has top 108 and its slider ends at 150, just above the buttons at 158; a fourth
    // row would overlap them.
    const int top = 12 + i * 48;
    // label1 is the first of three consecutive ids, 1209 to 1211 for colour and 1206 to 1208 for
    // light. The resize dialog uses some of these numbers too, which works because ids are looked
    // up within one parent.
    t.items.push_back({u"Static", u"", label1 + i, {12, top, 210, top + 18}, kChild});
    t.items.push_back({TRACKBAR_CLASSW, u"", kIdSlider1 + i, {12, top + 20, 210, top + 42}, kSlider});
  }
  t.items.push_back({u"Button", u"", apply, {24, 158, 104, 182}, kButton});
  t.items.push_back({u"Button", u"", reset, {118, 158, 198, 182}, kButton});
  velmar::RegisterDialogTemplate(t);
}

void RegisterEffects() {
  // Four pixels taller than the slider panels: placed at 172 it ends at 369, just above the
  // compare view at 370.
  velmar::DialogTemplate t = Child(kTemplateEffects, 222, 197);
  const int radios[] = {kIdEffectFog, kIdEffectSoften, kIdEffectNegative, kIdEffectSharpen, kIdEffectSketch,
                        kIdEffectBlackWhite};
  for (int i = 0; i < 6; ++i) {
    // Only the first radio button opens the group and takes the tab stop; the others belong to its
    // group, so choosing one clears the rest.
    const DWORD style = kChild | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
    t.items.push_back({u"Button", u"", radios[i], {20, 12 + i * 24, 200, 32 + i * 24}, style});
  }
  t.items.push_back({u"Button", u"", kIdEffectsApply, {24, 162, 104, 186}, kButton});
  t.items.push_back({u"Button", u"", kIdEffectsReset, {118, 162, 198, 186}, kButton});
  velmar::RegisterDialogTemplate(t);
}

}  // namespace

void RegisterPictureEditTemplates() {
  // A second caller on another thread waits until the first has registered everything; if a
  // builder throws, the flag stays unset and the next call starts over.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEditor();
    RegisterOriginal();
    RegisterRotate();
    RegisterResize();
    RegisterSliderPanel(kTemplateColor, kIdColorRedLabel, kIdColorApply, kIdColorReset);
    RegisterSliderPanel(kTemplateLight, kIdLightLabel1, kIdLightApply, kIdLightReset);
    RegisterEffects();
  });
}

}  // namespace composer
