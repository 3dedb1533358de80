// NoticeBoxes: the suite's own message and progress boxes. Every window
// program loads it by name from the program folder and looks its exports up
// by name at each call (ui/toolkit/SkinLibraries.h). The e-mail window binds
// the vEmail reader by ordinal (ui/skin/VEmailFile.h).
#include <memory>
#include <type_traits>

#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "ui/skin/NoticeBox.h"
#include "ui/skin/NoticeState.h"
#include "ui/skin/VEmailReader.h"
#include "ui/toolkit/SkinLibraries.h"

namespace {

// A new progress box takes the place of the current one, which would
// otherwise stay on the screen with nobody left to close it.
void ReplaceCurrent(const std::shared_ptr<notice::BoxLink>& link) {
  notice::EndBox(notice::MakeCurrent(link));
}

}  // namespace

__attribute__((visibility("default"))) int ShowModalMessageBox(CString text, CString caption, int style,
                                                               int operation, CWnd* parent, int total, int reserved)
    __asm__("ShowModalMessageBox");
int ShowModalMessageBox(CString text, CString caption, int style, int operation, CWnd* parent, int total,
                        int reserved) {
  auto box = std::make_unique<CCommonMessageBox>(text, caption, style, 1, operation, parent, total, reserved);
  if (style != notice::kStyleProgress) {
    INT_PTR result = box->RunModal();
    return result == IDOK ? IDOK : IDCANCEL;
  }
  // A window on the caller's thread, which goes on with its work (a job's
  // delegates, a batch's calls) while the box is up; the box's own calls
  // take what it was sent meanwhile.
  std::shared_ptr<notice::BoxLink> link = box->Link();
  ReplaceCurrent(link);
  if (!box->CreateProgress()) {
    notice::Forget(link);  // no window, no box
    return 0;
  }
  // The window owns the box now; it goes when the window is destroyed.
  box.release();
  return 0;
}

__attribute__((visibility("default"))) int ShowModalessMessageBox(CString text, CString caption, int style,
                                                                  int operation, CWnd* parent, int spare, int total)
    __asm__("ShowModalessMessageBox");
int ShowModalessMessageBox(CString text, CString caption, int style, int operation, CWnd* parent, int spare,
                           int total) {
  auto box = std::make_unique<CCommonMessageBox>(text, caption, style, 0, operation, parent, total, 0);
  if (!box->CreateModeless()) return 0;
  // The window owns the box now; it goes when the window is destroyed.
  CCommonMessageBox* shown = box.release();
  ReplaceCurrent(shown->Link());
  return static_cast<int>(velmar::HwndValue(shown->GetSafeHwnd()));
}

VELMAR_EXPORT void UpdateWindowCaption(int count) {
  std::shared_ptr<notice::BoxLink> box = notice::Current();
  if (!box) return;
  notice::TakeBoxMessages(box);
  // No pause after the count: a caller walks thousands of items through one
  // box, and the box repaints as its thread takes the counts.
  notice::ShowCount(box, count);
  if (box->total != -1 && count >= box->total) {
    notice::Forget(box);
    notice::EndBox(box);
  }
}

VELMAR_EXPORT int GetDialogState() {
  // A Cancel the user pressed since the last look is taken first.
  if (std::shared_ptr<notice::BoxLink> current = notice::Current()) notice::TakeBoxMessages(current);
  std::shared_ptr<notice::BoxLink> box = notice::TakeIfCancelled();
  if (!box) return 0;
  notice::EndBox(box);
  return 1;
}

VELMAR_EXPORT void CloseWindowCaption() { notice::EndBox(notice::TakeCurrent()); }

static_assert(std::is_same_v<decltype(&ShowModalMessageBox), PFN_ShowModalMessageBox>);
static_assert(std::is_same_v<decltype(&ShowModalessMessageBox), PFN_ShowModalessMessageBox>);
static_assert(std::is_same_v<decltype(&UpdateWindowCaption), PFN_UpdateWindowCaption>);
static_assert(std::is_same_v<decltype(&GetDialogState), PFN_GetDialogState>);
static_assert(std::is_same_v<decltype(&CloseWindowCaption), PFN_CloseWindowCaption>);
static_assert(std::is_same_v<decltype(&notice::ReadVEmailFile), PFN_ReadVEmailFile>);

// By ordinal only: the reader has no exported name.
VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(kReadVEmailFileOrdinal, notice::ReadVEmailFile));
