// Menus: the items behind menu handles, menu resources, popup tracking and
// the framework classes.
#include "platform/controls/menu.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/utf.h"
#include "platform/window/testing.h"

namespace {

// Keeps menus in a table from handle to object and looks handles up there before use, so an
// unknown handle makes a call fail instead of being followed. Items refer to submenus by handle,
// which makes menus a tree that searching, text output and destruction walk recursively. FindItem
// locates items for the functions that change or query them, and FillItem turns call arguments
// into an item. One recursive lock guards the tables, and popup tracking lets go of it while the
// owner window or the tracker runs. The framework classes below add wrappers that forward to the
// handle functions.
struct MenuItem {
  UINT flags = 0;  // MF_* state and type bits
  // Zero for items that open a submenu.
  UINT id = 0;
  std::u16string text;
  // A handle and not a pointer: the submenu may be destroyed on its own, so the walks here resolve
  // it through Get.
  HMENU sub = nullptr;
};

struct MenuObj {
  bool popup = false;
  std::vector<MenuItem> items;
};

// Recursive because functions call each other with it held, as InsertMenuW calls AppendMenuW and
// GetSystemMenu calls NewMenu.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}
std::unordered_map<void*, std::unique_ptr<MenuObj>>& Menus() {
  // Allocated once and not freed, so the table still exists when a global CMenu is destroyed at
  // exit and looks up its handle.
  static auto* m = new std::unordered_map<void*, std::unique_ptr<MenuObj>>();
  return *m;
}
std::map<DWORD, HMENU>& WindowMenus() {
  static auto* m = new std::map<DWORD, HMENU>();
  return *m;
}
std::map<DWORD, HMENU>& SystemMenus() {
  static auto* m = new std::map<DWORD, HMENU>();
  return *m;
}
std::map<UINT, std::vector<velmar::MenuTemplateItem>>& Templates() {
  static auto* m = new std::map<UINT, std::vector<velmar::MenuTemplateItem>>();
  return *m;
}
velmar::PopupMenuTracker& Tracker() {
  static auto* t = new velmar::PopupMenuTracker();
  return *t;
}

const UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Call with Lock held. The pointer stays good while the table grows, since the objects are
// allocated separately, but ends with the menu.
MenuObj* Get(HMENU h) {
  auto it = Menus().find(h);
  return it == Menus().end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
  auto m = std::make_unique<MenuObj>();
  m->popup = popup;
  // The object's address is the handle, which keeps living menus distinct; it is read before the
  // pointer moves into the table.
  void* h = m.get();
  std::lock_guard<std::recursive_mutex> g(Lock());
  Menus()[h] = std::move(m);
  return static_cast<HMENU>(h);
}

// The item `item` (by command, searched through submenus, or by position).
MenuItem* FindItem(HMENU h, UINT item, UINT flags, MenuObj** owner = nullptr, size_t* index = nullptr) {
  MenuObj* m = Get(h);
  if (!m) return nullptr;
  // A position counts in this menu alone, without a look into submenus. A position of -1 arrives
  // as a huge unsigned number and finds nothing.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // Popups and separators are passed over because their id is usually 0, and a search for
    // command 0 would otherwise hit them.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &it;
    }
    if (it.sub) {
      // Goes depth first: a command inside the first popup is found before the same command
      // further down this menu. `owner` and `index` then name the submenu that holds the item.
      if (MenuItem* found = FindItem(it.sub, item, flags, owner, index)) return found;
    }
  }
  return nullptr;
}

// Writes into `it` before the submenu handle is checked, so after a false return the item is half
// filled. Callers therefore pass a fresh item or a copy.
bool FillItem(MenuItem& it, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_INSERT);
  it.sub = nullptr;
  it.id = 0;
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrPopup);
    if (!Get(sub)) return false;
    it.sub = sub;
  } else {
    it.id = static_cast<UINT>(idOrPopup);
  }
  // A text that is null or a small number is not read as a string. An owner-drawn item then keeps
  // the text it had, which matters when ModifyMenuW passes a copy of the old item; other items
  // lose theirs.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || (flags & MF_OWNERDRAW)) {
    // Owner-drawn items keep their text too; the kit draws nothing here.
    if (text && !IS_INTRESOURCE(text)) it.text = text;
    else if (!(flags & MF_OWNERDRAW)) it.text.clear();
  }
  if (flags & MF_SEPARATOR) it.text.clear();
  return true;
}

void DestroyLocked(HMENU h) {
  auto it = Menus().find(h);
  if (it == Menus().end()) return;
  std::unique_ptr<MenuObj> m = std::move(it->second);
  // Taken out of the table before its submenus are visited, so a menu reached a second time is not
  // found and the walk ends there. Call with Lock held.
  Menus().erase(it);
  for (auto& item : m->items)
    if (item.sub) DestroyLocked(item.sub);
}

// Builds each submenu completely before attaching it to its parent. An entry with children counts
// as a popup even if its flags do not say so.
HMENU Build(const std::vector<velmar::MenuTemplateItem>& items, bool popup) {
  HMENU h = NewMenu(popup);
  for (const auto& t : items) {
    if (!t.popup.empty() || (t.flags & MF_POPUP)) {
      HMENU sub = Build(t.popup, true);
      AppendMenuW(h, (t.flags & ~MF_POPUP) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
    } else {
      AppendMenuW(h, t.flags, t.id, t.text.c_str());
    }
  }
  return h;
}

bool Choosable(HMENU h, UINT id) {
  // Popups and separators are not matched by command, so neither can be chosen, and an unknown id
  // gives false.
  MenuItem* it = FindItem(h, id, MF_BYCOMMAND);
  return it && !(it->flags & (MF_GRAYED | MF_DISABLED));
}

// One line per item, two spaces per level, a dash for a separator. A popup "File" holding "Open"
// gives "File", then "Open" indented by two. TrackPopupMenu passes this text along when it asks
// for a prepared answer.
void AppendText(HMENU h, int depth, std::u16string& out) {
  MenuObj* m = Get(h);
  if (!m) return;
  for (const auto& it : m->items) {
    out.append(static_cast<size_t>(depth) * 2, u' ');
    out += (it.flags & MF_SEPARATOR) ? u"-" : it.text;
    out += u'\n';
    if (it.sub) AppendText(it.sub, depth + 1, out);
  }
}

}  // namespace

// ---------------------------------------------------------------- handles

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (!Get(menu)) return FALSE;
  // Destroys the submenus too; take one out with RemoveMenu first if it is to live on.
  DestroyLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  return Get(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuObj* m = Get(menu);
  if (!m) return FALSE;
  MenuItem it;
  // The item is filled apart from the menu, so a bad submenu handle adds nothing.
  if (!FillItem(it, flags, idOrPopup, text)) return FALSE;
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuItem it;
  if (!FillItem(it, flags, idOrPopup, text)) return FALSE;
  if (flags & MF_BYPOSITION) {
    MenuObj* m = Get(menu);
    if (!m) return FALSE;
    // -1 and positions past the end mean the end: with 3 items, position 7 inserts at 3.
    size_t at = position == static_cast<UINT>(-1) || position > m->items.size() ? m->items.size() : position;
    m->items.insert(m->items.begin() + static_cast<long>(at), std::move(it));
    return TRUE;
  }
  MenuObj* owner = nullptr;
  size_t index = 0;
  // An unknown command falls back to appending to `menu`, which fills the item again from the
  // arguments.
  if (!FindItem(menu, position, MF_BYCOMMAND, &owner, &index)) return AppendMenuW(menu, flags, idOrPopup, text);
  // Inserts before the item found, in the menu that really holds it, which may be a submenu of
  // `menu`.
  owner->items.insert(owner->items.begin() + static_cast<long>(index), std::move(it));
  return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  // Only the position bit steers the search; the remaining flags describe the new item.
  MenuItem* it = FindItem(menu, position, flags & MF_BYPOSITION);
  if (!it) return FALSE;
  // Works on a copy, so a refused change leaves the item as it was, and an owner-drawn item can
  // keep its old text.
  MenuItem fresh = *it;
  if (!FillItem(fresh, flags, idOrPopup, text)) return FALSE;
  // A submenu replaced by a plain item goes with it, as a deleted one would.
  if (it->sub && it->sub != fresh.sub) DestroyLocked(it->sub);
  *it = std::move(fresh);
  return TRUE;
}

namespace {
// Shared by DeleteMenu, which destroys the item's submenu, and RemoveMenu, which leaves it alive
// under its handle for the caller to use or destroy.
BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuObj* owner = nullptr;
  size_t index = 0;
  if (!FindItem(menu, position, flags & MF_BYPOSITION, &owner, &index)) return FALSE;
  // Read before the erase, which ends the item.
  HMENU sub = owner->items[index].sub;
  owner->items.erase(owner->items.begin() + static_cast<long>(index));
  if (sub && destroySub) DestroyLocked(sub);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

// Replaces both disabling bits and returns the old ones: graying an enabled item returns 0, while
// -1 means there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuItem* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuItem* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->flags & MF_CHECKED;
  // Touches the check mark alone, so a grayed item stays grayed.
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

// Checks one item of an inclusive range and clears the others: with 10 to 12 and 11 to check, 10
// and 12 lose their marks. If `check` is outside the range, the items in it are all cleared and
// the result is false.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuObj* m = Get(menu);
  if (!m) return FALSE;
  bool found = false;
  if (flags & MF_BYPOSITION) {
    // Also stops at the end of the menu, so `last` may lie beyond the final item.
    for (UINT p = first; p <= last && p < m->items.size(); ++p) {
      MenuItem& it = m->items[p];
      bool on = p == check;
      found = found || on;
      it.flags = (it.flags & ~MF_CHECKED) | (on ? MF_CHECKED | MFT_RADIOCHECK : 0);
    }
    return found;
  }
  for (UINT id = first; id <= last; ++id) {
    MenuItem* it = FindItem(menu, id, MF_BYCOMMAND);
    // Ids in the range that no item uses are skipped. Items in submenus count as well, as the
    // search goes through them.
    if (!it) continue;
    bool on = id == check;
    found = found || on;
    it->flags = (it->flags & ~MF_CHECKED) | (on ? MF_CHECKED | MFT_RADIOCHECK : 0);
  }
  return found;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuObj* m = Get(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuObj* m = Get(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuObj* m = Get(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  // A submenu has no command, so it answers -1 like a bad position; a separator answers 0.
  if (it.sub) return static_cast<UINT>(-1);
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR out, int size, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuItem* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return 0;
  // Without a buffer the full length is returned, which CMenu::GetMenuString uses to size its own.
  if (!out || size <= 0) return static_cast<int>(it->text.size());
  // Keeps one place for the terminator: "Restore" into a buffer of 5 gives "Rest" and returns 4.
  size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
  std::copy_n(it->text.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  MenuItem* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->flags & (kStateBits | MF_SEPARATOR | MF_POPUP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK);
  if (it->sub) {
    MenuObj* sub = Get(it->sub);
    // For a submenu the bits above the low byte carry its item count, so flags up there are
    // dropped. A plain popup of 3 items gives 0x310. A submenu destroyed meanwhile counts as 0.
    state = (state & 0xff) | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return state;
}

HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
  // Templates are registered by number, so a name given as a string loads nothing.
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  std::vector<velmar::MenuTemplateItem> items;
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto it = Templates().find(id);
    if (it == Templates().end()) return nullptr;
    // Copied out under the lock, so registering the template again while the menu is being built
    // does not disturb it.
    items = it->second;
  }
  // Each load builds a new menu, which the caller then owns.
  return Build(items, false);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) return FALSE;
  // Sent before the menu's text is taken and outside the lock, so the owner can still change items
  // and the choice is checked against their new state.
  if (owner) SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  UINT chosen = 0;
  // A prepared answer from the testing layer goes before the tracker, which is then not called.
  if (auto answer = velmar::testing::TakeAnswer(velmar::testing::ModalKind::Menu, u"", velmar::MenuText(menu))) {
    chosen = static_cast<UINT>(answer->result);
  } else {
    velmar::PopupMenuTracker tracker;
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      // Copied so that it runs without the lock: other threads can use menus, or set another
      // tracker, while the popup is up.
      tracker = Tracker();
    }
    if (tracker) chosen = tracker(menu, POINT{x, y}, owner);
  }
  {
    // Only an enabled command of this menu can be chosen.
    std::lock_guard<std::recursive_mutex> g(Lock());
    // If the menu was destroyed during tracking, nothing is found and the choice becomes 0.
    if (chosen && !Choosable(menu, chosen)) chosen = 0;
  }
  // The command itself is the result here, 0 when nothing was chosen, and no WM_COMMAND follows.
  // Without the flag the result is TRUE even if nothing was chosen.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Posted and not sent, so the owner handles the command after this call has returned.
  if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*) {
  return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = WindowMenus().find(velmar::HwndValue(hwnd));
  return it == WindowMenus().end() ? nullptr : it->second;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (menu && !Get(menu)) return FALSE;
  // Only the link between window and menu changes; a menu set earlier is not destroyed and remains
  // the caller's.
  if (menu) WindowMenus()[velmar::HwndValue(hwnd)] = menu;
  else WindowMenus().erase(velmar::HwndValue(hwnd));
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

// Each window gets its own copy on first request, and changes to it last until `revert` destroys
// it. That call returns null, and the next one builds a fresh menu.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::recursive_mutex> g(Lock());
  DWORD key = velmar::HwndValue(hwnd);
  auto it = SystemMenus().find(key);
  if (revert) {
    if (it != SystemMenus().end()) {
      DestroyLocked(it->second);
      SystemMenus().erase(it);
    }
    return nullptr;
  }
  // The handle is looked up again, since a caller may have destroyed the copy; a new one then
  // replaces it.
  if (it != SystemMenus().end() && Get(it->second)) return it->second;
  HMENU m = NewMenu(true);
  AppendMenuW(m, MF_STRING, SC_RESTORE, u"&Restore");
  AppendMenuW(m, MF_STRING, SC_MOVE, u"&Move");
  AppendMenuW(m, MF_STRING, SC_SIZE, u"&Size");
  AppendMenuW(m, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
  AppendMenuW(m, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, SC_CLOSE, u"&Close");
  SystemMenus()[key] = m;
  return m;
}

void velmar::RegisterMenuTemplate(UINT id, const std::vector<MenuTemplateItem>& items) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  // Replaces an earlier template of this id for later loads; menus already built keep their items.
  Templates()[id] = items;
}

void velmar::SetPopupMenuTracker(PopupMenuTracker tracker) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  Tracker() = std::move(tracker);
}

std::u16string velmar::MenuText(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::u16string out;
  AppendText(menu, 0, out);
  return out;
}

// ---------------------------------------------------------------- CMenu and BCMenu

namespace {
// One wrapper per handle and class, owned by the table and not freed, so callers must not delete
// it. CMenu and BCMenu have separate tables and give different objects for the same handle.
template <class T>
T* MenuWrapper(HMENU h) {
  if (!h) return nullptr;
  static std::mutex m;
  static auto* table = new std::map<void*, T*>();
  std::lock_guard<std::mutex> g(m);
  T*& w = (*table)[h];
  if (!w) w = new T();
  // Set on each call, because the wrapper may have been detached or its menu destroyed through it
  // since the last one.
  w->m_hMenu = h;
  return w;
}
}  // namespace

// Destroys the attached menu, so call Detach first when the menu should outlive the object.
CMenu::~CMenu() { DestroyMenu(); }
CMenu* CMenu::FromHandle(HMENU menu) { return MenuWrapper<CMenu>(menu); }

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuW(nullptr, MAKEINTRESOURCEW(id))); }
BOOL CMenu::LoadMenu(LPCWSTR name) { return Attach(::LoadMenuW(nullptr, name)); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // The handle is given up before the menu is destroyed, so a second call finds none and returns
  // FALSE.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::Attach(HMENU menu) {
  // A null handle, as from a failed load, returns FALSE and leaves the current one in place.
  if (!menu) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) { return ::AppendMenuW(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return ::InsertMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
UINT CMenu::CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags) {
  return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
// For an invalid menu the -1 becomes the largest unsigned number, not 0.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  // The first call only asks for the length; the buffer gets one place more for the terminator. An
  // item that does not exist gives 0 and an empty text.
  int n = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
  std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
  n = ::GetMenuStringW(m_hMenu, item, buf.data(), n + 1, flags);
  buf.resize(static_cast<size_t>(n));
  text = CString(buf);
  return n;
}

int CMenu::GetMenuString(UINT item, LPWSTR out, int size, UINT flags) const {
  return ::GetMenuStringW(m_hMenu, item, out, size, flags);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->GetSafeHwnd() : nullptr, rect);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, const void* params) {
  return ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->GetSafeHwnd() : nullptr, params);
}

BOOL BCMenu::AppendODMenu(LPCWSTR text, UINT flags, UINT_PTR id, int) {
  // The kit's items are drawn by their owner; here they are plain text items.
  return ::AppendMenuW(m_hMenu, flags & ~static_cast<UINT>(MF_OWNERDRAW), id, text);
}

BOOL BCMenu::ModifyODMenu(LPCWSTR text, UINT id, int) {
  UINT state = ::GetMenuState(m_hMenu, id, MF_BYCOMMAND);
  // Popups also end here, as a search by command does not match them.
  if (state == static_cast<UINT>(-1)) return FALSE;
  // ModifyMenuW takes the flags as the whole new state, so the old gray and check bits are passed
  // back in to survive the new text.
  return ::ModifyMenuW(m_hMenu, id, MF_BYCOMMAND | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id, text);
}

BOOL BCMenu::SetMenuText(UINT item, CString text, UINT flags) {
  UINT state = ::GetMenuState(m_hMenu, item, flags);
  if (state == static_cast<UINT>(-1)) return FALSE;
  if (state & MF_POPUP) {
    HMENU sub = nullptr;
    if (flags & MF_BYPOSITION) sub = ::GetSubMenu(m_hMenu, static_cast<int>(item));
    if (!sub) return FALSE;
    // The same submenu handle has to go back in; with any other, ModifyMenuW would destroy the
    // present submenu.
    return ::ModifyMenuW(m_hMenu, item, flags | MF_POPUP | (state & (MF_GRAYED | MF_DISABLED)),
                         reinterpret_cast<UINT_PTR>(sub), text.GetString());
  }
  // By position, `item` is not the command, so the id is fetched and passed back, or the change
  // would overwrite it.
  UINT id = (flags & MF_BYPOSITION) ? ::GetMenuItemID(m_hMenu, static_cast<int>(item)) : item;
  return ::ModifyMenuW(m_hMenu, item, flags | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id, text.GetString());
}

BOOL BCMenu::GetMenuText(UINT item, CString& text, UINT flags) const {
  // Asked first because GetMenuString returns 0 both for an empty text and for an item that does
  // not exist.
  if (::GetMenuState(m_hMenu, item, flags) == static_cast<UINT>(-1)) return FALSE;
  GetMenuString(item, text, flags);
  return TRUE;
}

// Null for an item without a submenu. The wrapper belongs to MenuWrapper's table and must not be
// deleted.
BCMenu* BCMenu::GetSubBCMenu(int position) const { return MenuWrapper<BCMenu>(::GetSubMenu(m_hMenu, position)); }
