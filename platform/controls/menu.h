#pragma once
// Menus: menu handles with their items, menu resources as data, popup
// tracking (answered by a test, or by a screen backend), and the framework's
// CMenu with the owner-drawn menu kit's BCMenu over it.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/window/mfc.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MFT_RADIOCHECK 0x00000200L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// DeleteMenu destroys a submenu of the item; RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Previous state (MF_GRAYED/MF_DISABLED, MF_CHECKED), or -1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command of an item; -1 (as UINT) for a submenu, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR out, int size, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// A registered menu resource (velmar::RegisterMenuTemplate).
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
// Without TPM_RETURNCMD the chosen command is posted to `owner` as
// WM_COMMAND; with it, it is returned (0: nothing chosen).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void* params);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
#define AppendMenu AppendMenuW
#define InsertMenu InsertMenuW
#define ModifyMenu ModifyMenuW
#define GetMenuString GetMenuStringW
#define LoadMenu LoadMenuW

namespace velmar {

// One item of a menu resource; items with `popup` entries are submenus.
struct MenuTemplateItem {
  std::u16string text;
  UINT id = 0;
  UINT flags = MF_STRING;  // MF_SEPARATOR, MF_GRAYED, MF_CHECKED ...
  std::vector<MenuTemplateItem> popup;
};
// A menu resource: the items of its menu bar (usually submenus).
void RegisterMenuTemplate(UINT id, const std::vector<MenuTemplateItem>& items);

// Where a popup's choice comes from when no test answered it: a screen
// backend shows the menu and returns the command (0: dismissed). Without
// one, a popup nobody answers is dismissed.
using PopupMenuTracker = std::function<UINT(HMENU menu, POINT at, HWND owner)>;
void SetPopupMenuTracker(PopupMenuTracker tracker);

// The texts of a menu's items, one line each ("-" for separators).
std::u16string MenuText(HMENU menu);

}  // namespace velmar

class CMenu : public CObject {
 public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU menu);

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCWSTR name);
  BOOL DestroyMenu();
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
  BOOL DeleteMenu(UINT position, UINT flags);
  BOOL RemoveMenu(UINT position, UINT flags);
  UINT EnableMenuItem(UINT item, UINT flags);
  UINT CheckMenuItem(UINT item, UINT flags);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);
  CMenu* GetSubMenu(int position) const;
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  int GetMenuString(UINT item, LPWSTR out, int size, UINT flags) const;
  UINT GetMenuState(UINT item, UINT flags) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
  BOOL TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, const void* params);
};

// The owner-drawn menu kit: the ordinary menu operations plus item texts by
// command or position. Its owner drawing is not used.
class BCMenu : public CMenu {
 public:
  BOOL LoadMenu(UINT id) { return CMenu::LoadMenu(id); }
  BOOL LoadMenu(LPCWSTR name) { return CMenu::LoadMenu(name); }
  BOOL AppendODMenu(LPCWSTR text, UINT flags = MF_OWNERDRAW, UINT_PTR id = 0, int image = -1);
  BOOL ModifyODMenu(LPCWSTR text, UINT id, int image = -1);
  // `flags` MF_BYCOMMAND or MF_BYPOSITION.
  BOOL SetMenuText(UINT item, CString text, UINT flags = MF_BYPOSITION);
  BOOL GetMenuText(UINT item, CString& text, UINT flags = MF_BYPOSITION) const;
  BCMenu* GetSubBCMenu(int position) const;
  static BOOL IsMenu(HMENU menu) { return ::IsMenu(menu); }
};
