#include "ui/toolkit/SkinnedControls.h"

#include "ui/toolkit/SkinStatics.h"

namespace toolkit {

void ApplyControlSkins(CCommonManager& skin, CWnd& window, LPCWSTR section, std::span<const SkinnedControl> controls) {
  for (const SkinnedControl& c : controls) skin.LoadCtrlProperty(window.GetDlgItem(c.id), c.className, section, c.skinKey);
}

void ApplyControlSkins(CCommonManager& skin, LPCWSTR section, std::span<const SkinnedMember> controls) {
  for (const SkinnedMember& c : controls) skin.LoadCtrlProperty(&c.control, c.className, section, c.skinKey);
}

void ApplyControlTexts(const CResManager& texts, CWnd& window, std::span<const SkinnedControl> controls) {
  for (const SkinnedControl& c : controls) {
    CWnd* control = c.textKey ? window.GetDlgItem(c.id) : nullptr;
    if (!control) continue;
    const CString text = texts.GetString(c.textKey);
    if (auto* label = dynamic_cast<CColorStatic*>(control)) label->SetText(text);
    else control->SetWindowText(text);
  }
}

void ApplyControlTexts(const CResManager& texts, std::span<const SkinnedMember> controls) {
  for (const SkinnedMember& c : controls) {
    if (!c.textKey) continue;
    const CString text = texts.GetString(c.textKey);
    if (auto* label = dynamic_cast<CColorStatic*>(&c.control)) label->SetText(text);
    c.control.SetWindowText(text);
  }
}

}  // namespace toolkit
