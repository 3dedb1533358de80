#pragma once
// The two run-time libraries of the suite's look, as the toolkit calls them:
// the skin loader ThemeLoader and the notice boxes NoticeBoxes, loaded by file
// name from the program folder and called through these exports, each looked
// up by its plain name at every call.
//
// A library that provides an export defines it with exactly this type:
//
//   VELMAR_EXPORT void UpdateWindowCaption(int done) { ... }
//   __attribute__((visibility("default"))) int ShowModalMessageBox(CString text, ...)
//       __asm__("ShowModalMessageBox");   // takes string objects: a C++ function
//                                          // whose symbol is the plain name
//
// and may check it with static_assert(std::is_same_v<decltype(&UpdateWindowCaption),
// PFN_UpdateWindowCaption>).
#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CWnd;
class CImage;

namespace toolkit {

// Library files, from the program folder.
inline constexpr const char16_t* kNoticeBoxesFile = u"\\NoticeBoxes.dll";
inline constexpr const char16_t* kThemeLoaderFile = u"\\ThemeLoader.dll";

// NoticeBoxes.
inline constexpr const char* kShowModalMessageBox = "ShowModalMessageBox";
inline constexpr const char* kShowModalessMessageBox = "ShowModalessMessageBox";
inline constexpr const char* kUpdateWindowCaption = "UpdateWindowCaption";
inline constexpr const char* kGetDialogState = "GetDialogState";
inline constexpr const char* kCloseWindowCaption = "CloseWindowCaption";
// ThemeLoader.
inline constexpr const char* kLoadCtrlProperty = "LoadCtrlProperty";
inline constexpr const char* kLoadDialogImage = "LoadDialogImage";
inline constexpr const char* kSetPropertyFileName = "SetPropertyFileName";

}  // namespace toolkit

// Box types: 1 OK, 2 OK and Cancel, 3 no buttons, 4 Cancel, 6 OK unskinned,
// 8 progress box (animation and Cancel, a window on the caller's thread that
// stays while the caller's job works); others show
// both buttons. The text and caption are copies (the caller and the library
// share one string implementation); an empty caption shows
// MAIN_LAB_TITLE_STR. The
// total is the count at which UpdateWindowCaption closes a progress box (-1
// never); `reserved` is 0. A progress box returns 0 at once; every other box
// runs modally and returns 1 for OK, 2 for Cancel.
using PFN_ShowModalMessageBox = int (*)(CString text, CString caption, int type, int operation, CWnd* parent,
                                        int total, int reserved);
// A box that stays while its caller's thread goes on, made on that thread
// and run by its message loop; it becomes the open progress box. `spare` is
// not used. Returns the box's window handle (0 when it could not be made).
using PFN_ShowModalessMessageBox = int (*)(CString text, CString caption, int type, int operation, CWnd* parent,
                                           int spare, int total);
// Shows the number of items done on the open progress box and closes it when
// the total is reached; nothing without one.
using PFN_UpdateWindowCaption = void (*)(int done);
// 1 once the open progress box was cancelled (which closes it), else 0.
using PFN_GetDialogState = int (*)();
// Closes the open progress box, if there is one.
using PFN_CloseWindowCaption = void (*)();
// Places, shows, enables and styles one control from the skin file; the class
// name ("CButtonST", "CColorStatic", ...) picks what else is applied.
using PFN_LoadCtrlProperty = void (*)(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key);
// Composes the window's background picture into `image` (an empty image of
// the caller) and places the window; leaves the image empty without a picture.
using PFN_LoadDialogImage = void (*)(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* image);
// Sets the skin loader's module settings file to the program folder followed
// by `name` ("\App.Config.ini"); the skin file is found as always.
using PFN_SetPropertyFileName = void (*)(CString name);
