#pragma once
// What both conversation windows with a compose box do alike: their skin
// tables, the compose box's count line and 1,000-unit cut, the send
// buttons' texts, the search box's hint colour and the drag by any point.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/conversations/SingleConversation.h"
#include "ui/toolkit/ResManager.h"
#include "ui/toolkit/SkinStatics.h"

namespace conversations {

// One control of a window's skin table.
struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};

// After a change of `compose`: cuts its text to 1,000 units before the
// caret and shows the count line in `count`. The part count; -1 when the
// counter refuses the text (the count line then stays as it was).
int CountComposeText(CEdit& compose, CColorStatic& count, const CountTexts& texts);

// The normal text of the send button pressed with `simChoice` (0 one SIM,
// 1 SIM 1, 2 SIM 2).
CString SendButtonText(const CResManager& texts, int simChoice);

// The text colour of an edit: black while no hint shows, the hint's grey in
// `search` while it shows its hint.
void ColourEditText(CDC* dc, CWnd* window, UINT kind, int searchHint, const CEdit& search);


}  // namespace conversations
