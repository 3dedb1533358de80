/*
 * Walks a window's control table and hands each entry to the skin loader or gives it its text. The
 * two forms of each function differ in how they reach the control: by id through the window, or by
 * the reference held in the table. SetControlText then decides between a label's own setter and
 * the window text.
 */
#include "ui/toolkit/SkinnedControls.h"

#include "ui/toolkit/SkinStatics.h"

namespace toolkit {

void ApplyControlSkins(CCommonManager& skin, CWnd& window, LPCWSTR section, std::span<const SkinnedControl> controls) {
  for (const SkinnedControl& c : controls) skin.LoadCtrlProperty(window.GetDlgItem(c.id), c.className, section, c.skinKey);
}

void ApplyControlSkins(CCommonManager& skin, LPCWSTR section, std::span<const SkinnedMember> controls) {
  for (const SkinnedMember& c : controls) skin.LoadCtrlProperty(&c.control, c.className, section, c.skinKey);
}

namespace {

// A label (CColorStatic) draws its own text; `windowTextToo` sets the
// window text beside it, as the windows that name members did.
void SetControlText(CWnd& control, const CString& text, bool windowTextToo) {
  auto* label = dynamic_cast<CColorStatic*>(&control);
  if (label) label->SetText(text);
  if (!label || windowTextToo) control.SetWindowText(text);
}

}  // namespace

void ApplyControlTexts(const CResManager& texts, CWnd& window, std::span<const SkinnedControl> controls) {
  for (const SkinnedControl& c : controls) {
    // An entry without a text key is skipped before the window is asked, and an id the window does
    // not hold is skipped as well.
    if (CWnd* control = c.textKey ? window.GetDlgItem(c.id) : nullptr)
      SetControlText(*control, texts.GetString(c.textKey), false);
  }
}

void ApplyControlTexts(const CResManager& texts, std::span<const SkinnedMember> controls) {
  for (const SkinnedMember& c : controls)
    if (c.textKey) SetControlText(c.control, texts.GetString(c.textKey), true);
}

}  // namespace toolkit
