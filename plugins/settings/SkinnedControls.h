#pragma once
// The controls of a settings window as a table: each control's id, the
// class the skin loader applies its skin key with, and its text key. The
// window applies the skin and the texts of its table in one call each.
#include <span>

#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"

namespace options {

struct SkinnedControl {
  int id;
  const char16_t* className;
  const char16_t* skinKey;
  const char16_t* textKey;  // null: the control shows no text
};

// Each control of `window` through the skin loader, with the section's keys.
void ApplyControlSkins(CCommonManager& skin, CWnd& window, LPCWSTR section, std::span<const SkinnedControl> controls);
// Each control's text from the language file: labels (CColorStatic) through
// their own setter, the others as window texts.
void ApplyControlTexts(const CResManager& texts, CWnd& window, std::span<const SkinnedControl> controls);

}  // namespace options
