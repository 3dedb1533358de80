#pragma once
// A window's controls as a table: each control, the class the skin loader
// applies its skin key with, and its text key. The window applies the skin
// and the texts of its table in one call each, instead of a loop of its own.
#include <span>

#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"

namespace toolkit {

// A control named by its id in the window.
struct SkinnedControl {
  int id;
  const char16_t* className;
  const char16_t* skinKey;
  const char16_t* textKey;  // null: the control shows no text
};

// A control named by the window's member of it.
struct SkinnedMember {
  CWnd& control;
  const char16_t* className;
  const char16_t* skinKey;
  const char16_t* textKey = nullptr;  // null: the table gives it no text
};

// Each control of `window` through the skin loader, with the section's keys.
void ApplyControlSkins(CCommonManager& skin, CWnd& window, LPCWSTR section, std::span<const SkinnedControl> controls);
void ApplyControlSkins(CCommonManager& skin, LPCWSTR section, std::span<const SkinnedMember> controls);
// Each control's text from the language file: labels (CColorStatic) through
// their own setter, the others as window texts.
void ApplyControlTexts(const CResManager& texts, CWnd& window, std::span<const SkinnedControl> controls);
// Each member's text from the language file as its window text, a label's
// (CColorStatic) through its own setter too.
void ApplyControlTexts(const CResManager& texts, std::span<const SkinnedMember> controls);

}  // namespace toolkit
