#pragma once
// The clipboard, shared by every process of the user: its content lives in a
// file of the per-user runtime folder, and only one window of all processes
// has it open at a time. Data moves in global memory blocks, as on Windows.
#include <functional>
#include <optional>
#include <string>

#include "platform/core/types.h"

using HGLOBAL = HANDLE;
using SIZE_T = size_t;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the block itself on failure.
HGLOBAL GlobalFree(HGLOBAL block);

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_UNICODETEXT 13
#define CF_HDROP 15

// Fails (FALSE) while another window of any process has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block: the caller must not free it afterwards.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block owned by the clipboard, valid until it is closed. CF_TEXT (UTF-8)
// and CF_UNICODETEXT are made from each other when only one was set.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// Numbers from 0xC000, shared with registered window messages.
UINT RegisterClipboardFormatW(LPCWSTR name);
#define RegisterClipboardFormat RegisterClipboardFormatW
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace velmar {

// A screen's clipboard, shared with the user's other programs: text they
// copied comes in when the clipboard is opened, and our content is offered
// to them whenever it changes.
struct ClipboardBridge {
  // UTF-8 text another program holds on the screen's clipboard; nothing
  // when the suite holds it (the stored content is the newer) or it is empty.
  std::function<std::optional<std::string>()> outsideText;
  // A process of the suite changed the clipboard.
  std::function<void()> changed;
};
void SetClipboardBridge(ClipboardBridge bridge);
// The stored clipboard's text in UTF-8, for another program that asks.
std::optional<std::string> ClipboardTextForScreen();

}  // namespace velmar
