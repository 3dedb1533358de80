// ThemeLoader: applies the skin file to one control or one dialog at a time.
// Every program of the suite loads it by name from the program folder and
// looks its exports up by name at each call (ui/toolkit/SkinLibraries.h).
#include <type_traits>

#include "platform/core/module.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "ui/skin/ControlLoaders.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/SkinLibraries.h"

namespace {

// The library's one object; it keeps nothing between calls (the skin file is
// found and read again by each).
class CSkinManager {
 public:
  virtual ~CSkinManager() = default;

  void SetPropertyFileName(const CString& name) { ::SetIniFileName(name); }
  void LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key) {
    skin::LoadControl(control, className, section, key);
  }
  void LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* out) {
    skin::LoadDialogBackground(window, section, key, out);
  }
};

CSkinManager theSkinManager;

}  // namespace

__attribute__((visibility("default"))) void SetPropertyFileName(CString name) __asm__("SetPropertyFileName");
void SetPropertyFileName(CString name) { theSkinManager.SetPropertyFileName(name); }

VELMAR_EXPORT void LoadCtrlProperty(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key) {
  theSkinManager.LoadCtrlProperty(control, className, section, key);
}

VELMAR_EXPORT void LoadDialogImage(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* out) {
  theSkinManager.LoadDialogImage(window, section, key, out);
}

static_assert(std::is_same_v<decltype(&SetPropertyFileName), PFN_SetPropertyFileName>);
static_assert(std::is_same_v<decltype(&LoadCtrlProperty), PFN_LoadCtrlProperty>);
static_assert(std::is_same_v<decltype(&LoadDialogImage), PFN_LoadDialogImage>);
