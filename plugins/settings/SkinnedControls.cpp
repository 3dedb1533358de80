/*
 * Walks a table of controls and hands each one to the skin loader, or gives it its text from the
 * language file.
 */
#include "plugins/settings/SkinnedControls.h"

#include "ui/toolkit/SkinStatics.h"

namespace options {

void ApplyControlSkins(CCommonManager& skin, CWnd& window, LPCWSTR section, std::span<const SkinnedControl> controls) {
  for (const SkinnedControl& c : controls) skin.LoadCtrlProperty(window.GetDlgItem(c.id), c.className, section, c.skinKey);
}

void ApplyControlTexts(const CResManager& texts, CWnd& window, std::span<const SkinnedControl> controls) {
  for (const SkinnedControl& c : controls) {
    // A row without a text key and a row whose control is not in the window both give null and are
    // skipped.
    CWnd* control = c.textKey ? window.GetDlgItem(c.id) : nullptr;
    if (!control) continue;
    const CString text = texts.GetString(c.textKey);
    if (auto* label = dynamic_cast<CColorStatic*>(control)) label->SetText(text);
    else control->SetWindowText(text);
  }
}

}  // namespace options
