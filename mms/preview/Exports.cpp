// PreviewMms, the library's one export: the messages window loads the
// library by name and calls it with the message's subject and file.
#include <memory>
#include <type_traits>

#include "mms/preview/UIPreviewDlg.h"
#include "ui/toolkit/ComposerLink.h"

__attribute__((visibility("default"))) void PreviewMms(CString title, CString path) __asm__("PreviewMms");
static_assert(std::is_same_v<decltype(&PreviewMms), mmslink::PFN_PreviewMms>);

void PreviewMms(CString title, CString path) {
  // One dialog object per process, made by the first call and kept until
  // the library goes; its window lives while the dialog runs.
  static std::unique_ptr<preview::CUIPreviewDlg> dialog;
  if (!dialog) dialog = std::make_unique<preview::CUIPreviewDlg>();
  dialog->LoadPreviewFile(title, path);
  dialog->DoModal();
}
