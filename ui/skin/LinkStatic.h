#pragma once
// A link label of a program outside the suite, skinned by class name
// "CLinkStatic": the skin loader places it and hands it a colour and a font
// description for each of its three states (normal, under the pointer,
// pressed). Such a label derives from this class and draws itself.
#include "platform/controls/afxctl.h"
#include "platform/gdi/gdi.h"

class CLinkStatic : public CStatic {
 public:
  // Colours that the skin does not give arrive as 0.
  virtual void SetStateStyles(COLORREF normal, const LOGFONTW& normalFont, COLORREF hover, const LOGFONTW& hoverFont,
                              COLORREF click, const LOGFONTW& clickFont) = 0;
};
