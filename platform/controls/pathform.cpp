// The form the common dialogs show on a screen when no test answers them:
// a path edit, the list of the folder, OK and Cancel, and for a folder a
// button that makes a new one when the caller asks for it.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"

namespace velmar::ctl {

namespace {

// Shows a modal form in which the user types or picks a path, and hands back that path or nothing.
// AskPath builds the window, hangs a pointer to its own Form on it as a property, fills the list
// through Enter and runs the modal loop. FormProc finds the Form again through the property and
// sends clicks to Ok, MakeFolder or Enter. Enter rebuilds the entries and the list rows together,
// because a row number is used as an index into the entries. Only a path that passes the checks in
// Ok ends the loop with a result.
constexpr int kPathEdit = 100;
constexpr int kFolderList = 101;
constexpr int kNewFolder = 102;
constexpr const char16_t* kFormProp = u"#pathform";

// Lives on AskPath's stack while the modal loop runs; the window holds only a pointer to it.
struct Form {
  PathRequest request;
  std::string folder;  // the folder listed (UTF-8, no trailing slash except "/")
  std::vector<std::pair<std::string, bool>> entries;  // name, is a folder; ".." first
  // Written by Ok just before it ends the dialog with IDOK, and read by AskPath only after that.
  std::u16string result;
};

// The rest of the form cuts paths at '/' alone, so typed backslashes are turned first:
// "docs\a.txt" becomes "docs/a.txt".
std::string Utf8Path(const std::u16string& p) {
  std::string s = Utf16ToUtf8(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// stat follows links, so a link to a folder counts as a folder. Any failure, an empty path
// included, gives false.
bool IsDir(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

// The root already ends in a slash, so "/" and "etc" give "/etc", not "//etc". An empty name
// leaves a trailing slash: "/home" gives "/home/", which Enter relies on.
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// No patterns means no filter. "*.*" is tested by itself because fnmatch would ask for a dot and
// drop a name such as "README". Case is ignored, so "*.TXT" lets "a.txt" through.
bool Shown(const Form& f, const std::string& name) {
  if (f.request.patterns.empty()) return true;
  for (const auto& p : f.request.patterns) {
    std::string pattern = Utf16ToUtf8(p);
    if (pattern == "*.*" || pattern == "*" || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

void SetEdit(HWND dlg, const std::string& text) {
  SetDlgItemTextW(dlg, kPathEdit, Utf8ToUtf16(text).c_str());
}

// Lists `folder` (folders first, then the files the patterns let through).
void Enter(HWND dlg, Form& f, std::string folder, const std::string& keepName) {
  // The error_code overloads report failure here instead of throwing out of the window procedure;
  // a folder that cannot be resolved is used as given.
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(folder, ec);
  if (!ec) folder = canonical.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  f.folder = folder;
  f.entries.clear();
  std::vector<std::pair<std::string, bool>> found;
  // A folder that cannot be opened sets ec and skips the loop, leaving at most the ".." row. Each
  // increment sets ec anew, so a failed is_directory on one entry does not end the listing.
  for (auto it = std::filesystem::directory_iterator(folder, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    bool dir = it->is_directory(ec);
    // Folders pass whatever the patterns say, so that the user can still walk through them.
    if (!dir && (f.request.kind == PathKind::Folder || !Shown(f, name))) continue;
    found.emplace_back(name, dir);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second;
    return WCompareNoCase(Utf8ToUtf16(a.first), Utf8ToUtf16(b.first)) < 0;
  });
  // Added after the sort so that it stays in row 0; the root has no parent and gets no such row.
  if (folder != "/") f.entries.emplace_back("..", true);
  f.entries.insert(f.entries.end(), found.begin(), found.end());
  HWND list = GetDlgItem(dlg, kFolderList);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < f.entries.size(); ++i) {
    // The slash after a folder is for display only; entries keep the bare name, which Join needs.
    std::u16string text = Utf8ToUtf16(f.entries[i].first + (f.entries[i].second && f.entries[i].first != ".." ? "/" : ""));
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = text.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // For "/home/u" the edit gets "/home/u" in a folder request, "/home/u/" in a file request, and
  // "/home/u/a.txt" when keepName is "a.txt".
  SetEdit(dlg, keepName.empty() ? (f.request.kind == PathKind::Folder ? folder : Join(folder, "")) : Join(folder, keepName));
}

// A message about `path`, named on its first line.
int Ask(HWND dlg, const std::string& path, const char16_t* text, UINT type) {
  std::u16string message = Utf8ToUtf16(path) + u"\n" + text;
  return MessageBoxW(dlg, message.c_str(), WindowTextOf(dlg).c_str(), type);
}

// Each refusal returns without EndDialog, so the form stays open with the text still in the edit.
void Ok(HWND dlg, Form& f) {
  WCHAR buf[4096] = {0};
  GetDlgItemTextW(dlg, kPathEdit, buf, 4096);
  std::string path = Utf8Path(buf);
  if (path.empty()) return;
  if (f.request.kind == PathKind::Open || f.request.kind == PathKind::Save) {
    if (IsDir(path)) {
      // A folder typed or chosen is opened, not taken.
      Enter(dlg, f, path, "");
      return;
    }
    // Without mustExist a missing file is accepted and its path returned to the caller.
    if (f.request.kind == PathKind::Open && f.request.mustExist && !Exists(path)) {
      Ask(dlg, path, u"The file was not found. Check the name and try again.", MB_OK | MB_ICONWARNING);
      return;
    }
    if (f.request.kind == PathKind::Save) {
      std::string parent = path.substr(0, path.find_last_of('/'));
      // "/tmp/a.txt" has the parent "/tmp"; for "/a.txt" the parent comes out empty, which stands
      // for the root and needs no check.
      if (!parent.empty() && !IsDir(parent)) {
        Ask(dlg, path, u"The folder was not found. Check the name and try again.", MB_OK | MB_ICONWARNING);
        return;
      }
      // The question comes last, once nothing else can refuse the path, and only when something is
      // already there.
      if (f.request.overwritePrompt && Exists(path) &&
          Ask(dlg, path, u"The file already exists. Do you want to replace it?", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    }
  } else if (!IsDir(path)) {
    Ask(dlg, path, u"The folder was not found. Check the name and try again.", MB_OK | MB_ICONWARNING);
    return;
  }
  f.result = Utf8ToUtf16(path);
  EndDialog(dlg, IDOK);
}

// Makes the folder the edit names when it does not exist yet (its parent
// does), else "New folder" (or "New folder (2)" and on) in the folder
// listed; lists its parent and puts it in the edit.
void MakeFolder(HWND dlg, Form& f) {
  WCHAR buf[4096] = {0};
  GetDlgItemTextW(dlg, kPathEdit, buf, 4096);
  std::string path = Utf8Path(buf);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t cut = path.find_last_of('/');
  // "/home/u/new" gives "/home/u", "/new" gives "/", and a bare name gives an empty parent, which
  // leads to the default name below.
  const std::string parent = cut == std::string::npos ? std::string() : cut == 0 ? "/" : path.substr(0, cut);
  // Enter leaves the listed folder itself in the edit, so a click without typing finds an existing
  // path and takes the default name.
  if (path.empty() || Exists(path) || parent.empty() || !IsDir(parent)) {
    path = Join(f.folder, "New folder");
    for (int n = 2; Exists(path); ++n) path = Join(f.folder, "New folder (" + std::to_string(n) + ")");
  }
  std::error_code ec;
  // create_directory returns false without an error when the folder already exists, so both
  // results are tested.
  if (!std::filesystem::create_directory(path, ec) || ec) {
    Ask(dlg, path, u"The folder could not be made.", MB_OK | MB_ICONWARNING);
    return;
  }
  // The max keeps the root's slash: for "/new" the cut is at 0, and one character is kept, "/".
  Enter(dlg, f, path.substr(0, std::max<size_t>(1, path.find_last_of('/'))), "");
  // Must follow Enter, which puts the parent's path in the edit.
  SetEdit(dlg, path);
}

// The property is set after creation and removed before destruction, so f is null for messages at
// both ends and they go straight to the dialog class.
LRESULT FormProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* f = static_cast<Form*>(GetPropW(dlg, kFormProp));
  if (f && msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) Ok(dlg, *f);
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
    if (LOWORD(wParam) == kNewFolder) MakeFolder(dlg, *f);
    return 0;
  }
  if (f && msg == WM_NOTIFY && static_cast<int>(wParam) == kFolderList) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
      // A change notice also comes when a row loses its selection; only a row that has become
      // selected counts.
      if (lv->iItem >= 0 && static_cast<size_t>(lv->iItem) < f->entries.size() && (lv->uNewState & LVIS_SELECTED)) {
        const auto& [name, dir] = f->entries[static_cast<size_t>(lv->iItem)];
        // In a file request a selected folder leaves the edit alone, so a file name typed there is
        // not lost.
        if (name != ".." && (!dir || f->request.kind == PathKind::Folder)) SetEdit(dlg, Join(f->folder, name));
      }
    } else if (hdr->code == NM_DBLCLK) {
      auto* act = reinterpret_cast<NMITEMACTIVATE*>(lParam);
      if (act->iItem >= 0 && static_cast<size_t>(act->iItem) < f->entries.size()) {
        // Copied, not bound by reference as above, because Enter clears the entries this pair
        // comes from.
        auto [name, dir] = f->entries[static_cast<size_t>(act->iItem)];
        // "/home/u" goes up to "/home"; "/home" has its cut at 0, and the max keeps "/".
        if (name == "..") Enter(dlg, *f, f->folder.substr(0, std::max<size_t>(1, f->folder.find_last_of('/'))), "");
        else if (dir) Enter(dlg, *f, Join(f->folder, name), "");
        else {
          // Goes through Ok so that a double-click meets the same checks and overwrite question as
          // the button.
          SetEdit(dlg, Join(f->folder, name));
          Ok(dlg, *f);
        }
      }
    }
    return 0;
  }
  // The dialog class does the rest (its face colour, closing as Cancel).
  WNDCLASSW wc{};
  GetClassInfoW(nullptr, u"#32770", &wc);
  return CallWindowProcW(wc.lpfnWndProc, dlg, msg, wParam, lParam);
}

}  // namespace

// On entry the right and bottom of t.rect are taken as width and height. The owner is raised to
// its top-level window and handed back, since the caller needs the same one for
// RunDialogModalLoop.
HWND CreateFormWindow(DialogTemplate t, HWND requestOwner, WNDPROC proc, HWND* owner) {
  // Centred on the work area.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int w = t.rect.right, h = t.rect.bottom;
  // A 460 by 350 form on a work area of 1920 by 1040 at the origin gets left 730 and top 345.
  t.rect = RECT{work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2, 0, 0};
  t.rect.right = t.rect.left + w;
  t.rect.bottom = t.rect.top + h;
  *owner = requestOwner ? GetAncestor(requestOwner, GA_ROOT) : nullptr;
  return CreateDialogWindow(t, *owner, proc, false, nullptr);
}

// Gives nullopt when the window cannot be created and when the loop ends with anything but IDOK.
std::optional<std::u16string> AskPath(const PathRequest& request) {
  Form form;
  form.request = request;
  DialogTemplate t;
  t.title = request.title;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.rect = RECT{0, 0, 460, 350};
  t.items = {
      {u"Static", request.kind == PathKind::Folder ? u"Folder:" : u"File:", IDC_STATIC, RECT{10, 12, 60, 30},
       WS_CHILD | WS_VISIBLE},
      {u"Edit", u"", kPathEdit, RECT{64, 8, 450, 32}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {WC_LISTVIEWW, u"", kFolderList, RECT{10, 40, 450, 300},
       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
           LVS_NOCOLUMNHEADER},
      {u"Button", u"OK", IDOK, RECT{290, 312, 365, 338}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"Cancel", IDCANCEL, RECT{375, 312, 450, 338}, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
  };
  if (request.kind == PathKind::Folder && request.newFolder)
    t.items.push_back({u"Button", u"New folder", kNewFolder, RECT{10, 312, 110, 338}, WS_CHILD | WS_VISIBLE | WS_TABSTOP});
  HWND owner = nullptr;
  HWND dlg = CreateFormWindow(t, request.owner, FormProc, &owner);
  if (!dlg) return std::nullopt;
  SetPropW(dlg, kFormProp, &form);
  std::string initial = Utf8Path(request.initial);
  HWND list = GetDlgItem(dlg, kFolderList);
  std::u16string column = u"Name";
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.cx = 410;
  c.pszText = column.data();
  // A report list shows its rows under columns, so one is added before Enter inserts any.
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
  std::string folder = initial, name;
  // "/home/u/a.txt", if not a folder, splits into "/home/u" and "a.txt". When the folder part is
  // missing or not a folder, the listing starts at HOME, or at "/" without a usable HOME.
  if (!IsDir(folder)) {
    size_t cut = folder.find_last_of('/');
    name = cut == std::string::npos ? folder : folder.substr(cut + 1);
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    if (folder.empty() || !IsDir(folder)) {
      const char* home = getenv("HOME");
      folder = home && IsDir(home) ? home : "/";
    }
  }
  // Only a save request offers the initial name again; the others start with the folder alone.
  Enter(dlg, form, folder, request.kind == PathKind::Save ? name : "");
  SetFocus(GetDlgItem(dlg, kPathEdit));
  INT_PTR r = RunDialogModalLoop(dlg, owner);
  // Taken off first, so messages sent while the window is destroyed no longer reach the Form.
  RemovePropW(dlg, kFormProp);
  DestroyWindow(dlg);
  if (r != IDOK) return std::nullopt;
  return form.result;
}

}  // namespace velmar::ctl
