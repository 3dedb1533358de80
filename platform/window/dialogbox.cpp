// Dialog windows from templates, the modal loop, dialog keys and message boxes.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/sync.h"
#include "platform/window/dialog_template.h"
#include "platform/window/internal.h"
#include "platform/window/testing.h"

namespace velmar::wm {
LRESULT DefDlgProcImpl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}

using namespace velmar::wm;

namespace {
constexpr const char16_t* kMessageBoxProp = u"#messagebox";
constexpr int kMessageTextId = 0xFFFF;
}  // namespace

namespace velmar {

namespace {
std::mutex g_templateLock;
std::map<UINT, DialogTemplate>& Templates() {
  static auto* m = new std::map<UINT, DialogTemplate>();
  return *m;
}

thread_local std::vector<const std::function<bool(MSG&)>*> t_modalFilters;

bool ModalEnded(HWND dialog, INT_PTR* result) {
  auto w = Find(dialog);
  if (!w) return true;
  std::lock_guard<std::mutex> g(S().m);
  if (result) *result = w->modalResult;
  return w->modalEnded;
}

bool EndedByScreen(HWND dialog) {
  auto w = Find(dialog);
  if (!w) return false;
  std::lock_guard<std::mutex> g(S().m);
  return w->endedByScreen;
}

// Whether the user has something to answer it with: a window of no button
// is a wait that its own code closes (a progress window at its job's end).
bool HasButton(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[16] = {0};
    GetClassNameW(c, cls, 16);
    if (WCompareNoCase(cls, u"Button") == 0) return true;
  }
  return false;
}

// What a box shows of its work: its controls' texts and a progress bar's
// position (the controls layer's progress class, read by its message).
std::u16string ShownWork(HWND dialog) {
  constexpr UINT kProgressPosition = WM_USER + 8;
  std::u16string shown = WindowTextOf(dialog);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[32] = {0};
    GetClassNameW(c, cls, 32);
    shown += u'\n';
    shown += WindowTextOf(c);
    if (WCompareNoCase(cls, u"msctls_progress32") == 0)
      for (char c16 : std::to_string(SendMessageW(c, kProgressPosition, 0, 0))) shown += static_cast<char16_t>(c16);
  }
  return shown;
}

// What each of this thread's bounded boxes showed at its last look.
thread_local std::map<HWND, std::u16string> t_boxShown;

// A test's box that nobody answered in its time: the test fails, and the box
// ends with Cancel as its result (its own handler might refuse a Cancel). A
// box whose work moved meanwhile (a progress window counting on) is its
// code's, however slow the machine: it gets another time from here.
constexpr UINT_PTR kUnansweredTimer = 0x7E570B0C;
void UnansweredBoxEnds(HWND dialog, UINT, UINT_PTR id, DWORD) {
  if (ModalEnded(dialog, nullptr)) {
    KillTimer(dialog, id);
    return;
  }
  std::u16string now = ShownWork(dialog);
  if (auto seen = t_boxShown.find(dialog); seen != t_boxShown.end() && seen->second != now) {
    seen->second = std::move(now);
    return;
  }
  KillTimer(dialog, id);
  const bool box = GetPropW(dialog, kMessageBoxProp) != nullptr;
  // What it says: a message box's message, a dialog's labels.
  std::u16string text = box ? WindowTextOf(GetDlgItem(dialog, kMessageTextId)) : std::u16string();
  for (HWND c = box ? nullptr : GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[16] = {0};
    GetClassNameW(c, cls, 16);
    const std::u16string label = WindowTextOf(c);
    if (WCompareNoCase(cls, u"Static") == 0 && !label.empty()) text += (text.empty() ? u"" : u" | ") + label;
  }
  testing::UnansweredBox(box ? testing::ModalKind::MessageBox : testing::ModalKind::Dialog, WindowTextOf(dialog), text);
  EndDialog(dialog, IDCANCEL);
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& t) {
  std::lock_guard<std::mutex> g(g_templateLock);
  Templates()[t.id] = t;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  std::lock_guard<std::mutex> g(g_templateLock);
  auto it = Templates().find(id);
  // Templates are registered once at start-up and never removed, so the
  // address stays valid.
  return it == Templates().end() ? nullptr : &it->second;
}

HWND CreateDialogWindow(const DialogTemplate& t, HWND parent, WNDPROC proc, bool child, LPVOID createParam) {
  DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
  if (child) style = (style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD;
  const char16_t* cls = u"#32770";
  if (!t.className.empty()) {
    // A copy of the dialog class as it is now (the controls layer's painting
    // included), registered once under the template's name.
    WNDCLASSW own{};
    if (!GetClassInfoW(nullptr, t.className.c_str(), &own)) {
      WNDCLASSW dialog{};
      GetClassInfoW(nullptr, u"#32770", &dialog);
      dialog.lpszClassName = t.className.c_str();
      RegisterClassW(&dialog);
    }
    cls = t.className.c_str();
  }
  HWND dlg = CreateWindowExW(t.exStyle, cls, t.title.c_str(), style, t.rect.left, t.rect.top,
                             t.rect.right - t.rect.left, t.rect.bottom - t.rect.top, parent, nullptr, nullptr,
                             createParam);
  if (!dlg) return nullptr;
  // A centred dialog sits in the middle of the work area, as the system
  // places one; a skinned dialog may place itself again once its picture
  // gives its size.
  if (!child && (t.style & DS_CENTER)) {
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) GetWindowRect(GetDesktopWindow(), &work);
    const int width = t.rect.right - t.rect.left, height = t.rect.bottom - t.rect.top;
    SetWindowPos(dlg, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (proc) SetWindowLongPtrW(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  for (const auto& item : t.items) {
    HWND c = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                             item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                             item.rect.bottom - item.rect.top, dlg,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), nullptr, nullptr);
    if (!c) {
      DWORD err = GetLastError();
      DestroyWindow(dlg);
      SetLastError(err);
      return nullptr;
    }
  }
  return dlg;
}

INT_PTR RunDialogModalLoop(HWND dialog, HWND owner, const std::function<bool(MSG&)>& preTranslate) {
  HWND disabled = nullptr;
  if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = owner;
  }
  INT_PTR result = -1;
  std::function<bool(MSG&)> filter = preTranslate;
  if (!filter) filter = [dialog](MSG& m) { return IsDialogMessageW(dialog, &m) != FALSE; };
  t_modalFilters.push_back(&filter);
  {
    RunningFrame loop(V(dialog), true);
    if (!ModalEnded(dialog, nullptr)) {
      ShowWindow(dialog, SW_SHOW);
      bool box = GetPropW(dialog, kMessageBoxProp) != nullptr;
      std::u16string title = WindowTextOf(dialog);
      std::u16string text = box ? WindowTextOf(GetDlgItem(dialog, kMessageTextId)) : std::u16string();
      auto answer =
          testing::TakeAnswer(box ? testing::ModalKind::MessageBox : testing::ModalKind::Dialog, title, text);
      if (answer) {
        // Runs here, inside the loop's message handling, with the window up.
        if (answer->drive) answer->drive(dialog);
        else EndDialog(dialog, answer->result);
      } else if (auto bound = testing::UnansweredBoxMs(); bound && HasButton(dialog)) {
        t_boxShown[dialog] = ShownWork(dialog);
        SetTimer(dialog, kUnansweredTimer, static_cast<UINT>(*bound), &UnansweredBoxEnds);
      }
    }
    while (!ModalEnded(dialog, nullptr)) {
      MSG m;
      if (!GetMessageW(&m, nullptr, 0, 0)) {
        // The thread is asked to end: leave this loop and let the outer one see it.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (filter(m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  t_modalFilters.pop_back();
  t_boxShown.erase(dialog);
  if (IsWindow(dialog)) KillTimer(dialog, kUnansweredTimer);
  bool ended = ModalEnded(dialog, &result);
  if (!ended) result = -1;
  if (!IsWindow(dialog)) result = -1;
  if (disabled) EnableWindow(disabled, TRUE);
  if (IsWindow(dialog)) {
    if (EndedByScreen(dialog) && disabled) {
      // Another program took the dialog off the screen: the owner takes
      // the input again, whichever window the screen gave it to meanwhile.
      if (GetActiveWindow() == disabled) {
        if (auto* backend = ScreenBackend()) backend->OnActivated(disabled);
      } else {
        SetActiveWindow(disabled);
      }
    } else if (disabled && (GetActiveWindow() == dialog || !GetActiveWindow())) {
      // The dialog was the window the user worked in (its end hid it).
      SetActiveWindow(disabled);
    }
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return result;
}

}  // namespace velmar

namespace velmar::wm {
bool FilterThroughModal(MSG& msg) {
  return !t_modalFilters.empty() && (*t_modalFilters.back())(msg);
}
}  // namespace velmar::wm

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = Find(dialog);
  if (!w) return FALSE;
  {
    std::lock_guard<std::mutex> g(S().m);
    w->modalEnded = true;
    w->modalResult = result;
  }
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Wakes the modal loop.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if ((GetWindowLongPtrW(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  if (previous) return it == stops.begin() ? stops.back() : *(it - 1);
  return (it + 1 == stops.end()) ? stops.front() : *(it + 1);
}

namespace {
int DefaultButtonId(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(c);
  return IDOK;
}
}  // namespace

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!dialog || !msg || !msg->hwnd) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->wParam) {
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        int id = DefaultButtonId(dialog);
        HWND button = GetDlgItem(dialog, id);
        if (!button || IsWindowEnabled(button))
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
          SetFocus(next);
          // An edit reached by the keys has its text selected, ready to be typed over.
          if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
        }
        return TRUE;
      default: break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

namespace {

LRESULT MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    int id = LOWORD(wParam);
    if (id == IDCANCEL && !GetDlgItem(hwnd, IDCANCEL)) {
      // Escape or closing: a box with a lone OK answers OK; Yes/No cannot be escaped.
      if (GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDNO) && !GetDlgItem(hwnd, IDRETRY)) EndDialog(hwnd, IDOK);
      return 0;
    }
    if (id != kMessageTextId && GetDlgItem(hwnd, id)) EndDialog(hwnd, id);
    return 0;
  }
  return DefDlgProcImpl(hwnd, msg, wParam, lParam);
}

// The box grows downwards until its text shows whole, as the system's does
// (never past the screen's height); the buttons move down with it.
void GrowToText(HWND box) {
  HWND label = GetDlgItem(box, kMessageTextId);
  RECT shown{}, outer{}, screen{};
  if (!label || !GetClientRect(label, &shown) || !GetWindowRect(box, &outer)) return;
  GetWindowRect(GetDesktopWindow(), &screen);
  const LRESULT needed = SendMessageW(label, STM_VELMAR_TEXTHEIGHT, 0, 0);
  const LONG room = (screen.bottom - screen.top) - (outer.bottom - outer.top);
  const LONG grow = std::min<LONG>(static_cast<LONG>(needed) - shown.bottom, room);
  if (grow <= 0) return;
  for (HWND child = GetWindow(label, GW_HWNDFIRST); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    if (child == label)
      SetWindowPos(child, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
      SetWindowPos(child, nullptr, r.left, r.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowPos(box, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return velmar::MessageBoxWithButtonTexts(owner, text, caption, type, {});
}

int velmar::MessageBoxWithButtonTexts(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type,
                                      const std::vector<std::u16string>& buttonTexts) {
  static const std::map<UINT, std::vector<std::pair<int, const char16_t*>>> kButtons = {
      {MB_OK, {{IDOK, u"OK"}}},
      {MB_OKCANCEL, {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}},
      {MB_ABORTRETRYIGNORE, {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}}},
      {MB_YESNOCANCEL, {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}}},
      {MB_YESNO, {{IDYES, u"Yes"}, {IDNO, u"No"}}},
      {MB_RETRYCANCEL, {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}}},
  };
  auto it = kButtons.find(type & MB_TYPEMASK);
  const auto& buttons = it == kButtons.end() ? kButtons.at(MB_OK) : it->second;
  size_t defIndex = std::min<size_t>((type >> 8) & 0xF, buttons.size() - 1);
  velmar::DialogTemplate t;
  t.title = caption ? caption : u"Error";
  t.rect = RECT{0, 0, 360, 130};
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  if (type & MB_TOPMOST) t.exStyle |= WS_EX_TOPMOST;
  t.items.push_back({u"Static", text ? text : u"", kMessageTextId, RECT{12, 12, 348, 70}, WS_CHILD | WS_VISIBLE});
  int x = 348 - static_cast<int>(buttons.size()) * 82;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    const bool given = i < buttonTexts.size() && !buttonTexts[i].empty();
    t.items.push_back(
        {u"Button", given ? buttonTexts[i] : buttons[i].second, buttons[i].first, RECT{x, 88, x + 75, 114}, style});
    x += 82;
  }
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND box = velmar::CreateDialogWindow(t, root, MessageBoxProc, false, nullptr);
  if (!box) return 0;
  GrowToText(box);
  // Where the system puts one: in the middle of its owner when that is
  // shown, else in the middle of the screen.
  RECT area{}, outer{};
  if (!root || !IsWindowVisible(root) || !GetWindowRect(root, &area)) GetWindowRect(GetDesktopWindow(), &area);
  GetWindowRect(box, &outer);
  SetWindowPos(box, nullptr, area.left + (area.right - area.left - (outer.right - outer.left)) / 2,
               area.top + (area.bottom - area.top - (outer.bottom - outer.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetPropW(box, kMessageBoxProp, reinterpret_cast<HANDLE>(1));
  if (HWND def = GetDlgItem(box, buttons[defIndex].first)) SetFocus(def);
  INT_PTR r = velmar::RunDialogModalLoop(box, root);
  DestroyWindow(box);
  return static_cast<int>(r < 0 ? IDCANCEL : r);
}

BOOL MessageBeep(UINT) { return TRUE; }
