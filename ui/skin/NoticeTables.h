#pragma once
// What a notice box shows for its style (third argument: the buttons and the
// skin keys that place them) and for its operation (fourth argument: the
// text that leads the progress count, and for a progress box its clip, the
// deletion look and what becomes of Cancel).
#include "platform/core/types.h"

namespace notice {

// The skin section of every box.
inline constexpr const char16_t* kSection = u"UI_PROGRESS_SECTION";
// Box styles with a meaning of their own; any other value shows OK and Cancel.
inline constexpr int kStyleOk = 1;
inline constexpr int kStyleQuestion = 2;
inline constexpr int kStyleProgress = 8;

struct StyleLook {
  bool ok, cancel;  // shown
  // Skin keys of the buttons; null leaves a button where the template puts it.
  const char16_t* okKey;
  const char16_t* cancelKey;
};
StyleLook LookOfStyle(int style);

enum class CancelButton { Shown, Hidden, Disabled };

struct Operation {
  const char16_t* textKey;
  // The clip, by the name the operation gives it (no extension; the clip
  // files are "<name>.gif", found without regard to case).
  const char16_t* clip;
  bool deletion;  // the deletion look: its own skin keys for Cancel, text and clip
  CancelButton cancel;
};
// Null for an operation outside the table: no text and no clip.
const Operation* FindOperation(int operation);

}  // namespace notice
