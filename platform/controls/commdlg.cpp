// Common dialogs answered by tests (or cancelled) while there is no screen.
#include "platform/controls/commdlg.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/printing/printing.h"
#include "platform/controls/controls_internal.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"

namespace {

// Kept per thread; FilePicker and PrintDlgW clear it on entry, while the folder picker leaves it
// untouched.
thread_local DWORD t_lastError = 0;

// Backslashes become slashes in a local copy for stat, so the caller's path keeps its spelling.
// With directory false, whatever stat finds will do.
bool Exists(const std::u16string& path, bool directory) {
  std::string p = velmar::Utf16ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return false;
  return directory ? S_ISDIR(st.st_mode) : true;
}

// Both a bare name and a path directly under the root, such as "/a.txt", give an empty folder.
std::u16string Folder(const std::u16string& path) {
  size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

// Drops one "\r" at each line's end and skips empty lines: "a\r\n\nb\n" gives "a" and "b", and an
// empty text gives an empty vector.
std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return out;
}

// The patterns of the chosen filter ("*.vcf;*.txt"), from a list of
// name and pattern pairs each ending in a zero.
std::vector<std::u16string> FilterPatterns(LPCWSTR filter, DWORD index) {
  std::vector<std::u16string> out;
  if (!filter) return out;
  std::vector<std::u16string> parts;
  // An empty string ends the list, so the filter must finish with two zeros.
  for (const char16_t* p = filter; *p; p += std::char_traits<char16_t>::length(p) + 1) parts.emplace_back(p);
  // The index counts pairs from 1, and 0 is taken as 1. Index 2 gives (2 - 1) * 2 + 1 = 3, the
  // pattern half of the second pair.
  size_t at = (index ? index - 1 : 0) * 2 + 1;
  // An index past the list falls back to the first pair; the next test catches a list without even
  // one pattern.
  if (at >= parts.size()) at = 1;
  if (at >= parts.size()) return out;
  std::u16string patterns = parts[at];
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    std::u16string one = patterns.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!one.empty()) out.push_back(one);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return out;
}

// A registered test answer comes first, then the screen. Both end up as the same Answer, so the
// checks and the buffer layout below treat them alike; with neither, the picker ends as cancelled.
BOOL FilePicker(LPOPENFILENAME ofn, bool open) {
  t_lastError = 0;
  // lpstrFile is input as well as output: its text is read as the initial name, so it must be
  // zero-terminated on entry.
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_lastError = CDERR_GENERALCODES;
    return FALSE;
  }
  std::u16string title = ofn->lpstrTitle ? std::u16string(ofn->lpstrTitle) : std::u16string(open ? u"Open" : u"Save As");
  std::u16string initial(ofn->lpstrFile);
  auto answer = velmar::testing::TakeAnswer(velmar::testing::ModalKind::FilePicker, title, initial);
  if (!answer && velmar::screen::Present()) {
    // Nobody answers for the user: the user answers on the screen.
    velmar::ctl::PathRequest request;
    request.kind = open ? velmar::ctl::PathKind::Open : velmar::ctl::PathKind::Save;
    request.owner = ofn->hwndOwner;
    request.title = title;
    // The initial folder stands in for an empty name and is put before a bare one: "/home/a" and
    // "b.vcf" give "/home/a/b.vcf". A name that already has a slash stays as it is.
    request.initial = initial.empty() && ofn->lpstrInitialDir ? std::u16string(ofn->lpstrInitialDir) : initial;
    if (!initial.empty() && ofn->lpstrInitialDir && initial.find_first_of(u"/\\") == std::u16string::npos)
      request.initial = std::u16string(ofn->lpstrInitialDir) + u"/" + initial;
    request.patterns = FilterPatterns(ofn->lpstrFilter, ofn->nFilterIndex);
    request.mustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
    request.overwritePrompt = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    if (auto path = velmar::ctl::AskPath(request)) answer = velmar::testing::Answer{velmar::testing::ModalKind::FilePicker, 0, u"", IDOK, *path, {}};
  }
  if (!answer || answer->result != IDOK) return FALSE;
  std::vector<std::u16string> paths = Lines(answer->text);
  // One file whose name holds a line break is that file, not its first line.
  if (!(ofn->Flags & OFN_ALLOWMULTISELECT) && paths.size() > 1 && Exists(answer->text, false))
    paths = {answer->text};
  // An OK without any path counts as a cancel; the uses of paths[0] below depend on this.
  if (paths.empty()) return FALSE;
  if (!(ofn->Flags & OFN_ALLOWMULTISELECT)) paths.resize(1);
  for (auto& p : paths) {
    // A save picker adds the default extension to a name without one.
    size_t slash = p.find_last_of(u"/\\");
    size_t dot = p.find_last_of(u'.');
    // A dot counts as an extension only after the last slash: with "txt", "/a.b/notes" becomes
    // "/a.b/notes.txt". This must come before the buffer is filled so that the caller gets the
    // full name.
    if (!open && ofn->lpstrDefExt && *ofn->lpstrDefExt && (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)))
      p += u"." + std::u16string(ofn->lpstrDefExt);
    // A save picker may name a new file, so only an open picker checks the file itself. The folder
    // check below applies to both and is skipped when Folder gives nothing.
    if (open && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(p, false)) return FALSE;
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !Folder(p).empty() && !Exists(Folder(p), true)) return FALSE;
  }
  // One file: its path. Several: the folder, then each name, each ending in a zero, and a last zero.
  std::u16string out;
  if (paths.size() == 1) {
    // With the last zero pushed after this branch, "/d/a.txt" becomes its 8 characters and two
    // zeros, so nMaxFile must be at least 10.
    out = paths[0];
    out.push_back(0);
  } else {
    // The same folder length is cut off each path, so they must share the first one's folder.
    // "/d/a.txt" and "/d/b.txt" become "/d", "a.txt", "b.txt", each with its zero, and a last
    // zero.
    std::u16string folder = Folder(paths[0]);
    out = folder;
    out.push_back(0);
    for (const auto& p : paths) {
      out += p.substr(folder.size() + 1);
      out.push_back(0);
    }
  }
  out.push_back(0);
  if (out.size() > ofn->nMaxFile) {
    t_lastError = FNERR_BUFFERTOOSMALL;
    // The first WORD of the buffer now holds the needed size in characters, zeros included and
    // capped at 0xFFFF, so the initial name is lost here.
    if (ofn->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    return FALSE;
  }
  // The cancel and existence checks have returned by now, so those failures leave the caller's
  // buffer as it was.
  std::copy(out.begin(), out.end(), ofn->lpstrFile);
  const std::u16string& first = paths[0];
  size_t slash = first.find_last_of(u"/\\");
  // Both forms give the same offset, since the folder's zero sits where the slash was: for
  // "/d/a.txt" it is 3 either way.
  size_t nameAt = paths.size() == 1 ? (slash == std::u16string::npos ? 0 : slash + 1) : Folder(first).size() + 1;
  ofn->nFileOffset = static_cast<WORD>(nameAt);
  size_t dot = first.find_last_of(u'.');
  // For "/d/a.txt" the dot is at 4, so the offset is 5. Without a dot in the name it points at the
  // ending zero and reads as an empty extension; a dot in the folder does not count.
  ofn->nFileExtension = static_cast<WORD>((dot == std::u16string::npos || dot < nameAt) ? first.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::u16string name = first.substr(slash == std::u16string::npos ? 0 : slash + 1);
    // A longer name is cut to leave room for the zero.
    size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::copy_n(name.data(), n, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[n] = 0;
  }
  return TRUE;
}

// The framework's "a|b|c||" filters become "a\0b\0c\0\0".
std::u16string Filter(LPCTSTR f) {
  std::u16string out;
  if (!f) return out;
  // The zero pushed after the loop and the string's own terminator close the list even when the
  // input lacks its final "||". A null filter stays empty, which the CFileDialog constructor turns
  // back into a null pointer.
  for (const char16_t* p = f; *p; ++p) out.push_back(*p == u'|' ? u'\0' : *p);
  out.push_back(0);
  return out;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAME ofn) { return FilePicker(ofn, true); }
BOOL GetSaveFileNameW(LPOPENFILENAME ofn) { return FilePicker(ofn, false); }
DWORD CommDlgExtendedError() { return t_lastError; }

// Callers see only a pointer to this type. SHBrowseForFolderW allocates it with new, and
// CoTaskMemFree deletes it.
struct ITEMIDLIST {
  std::u16string path;
};

// Returns null when cancelled, when the answer is empty, or when a required folder does not exist.
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info) {
  if (!info) return nullptr;
  std::u16string title = info->lpszTitle ? std::u16string(info->lpszTitle) : std::u16string(u"Browse For Folder");
  auto answer = velmar::testing::TakeAnswer(velmar::testing::ModalKind::FilePicker, title, u"");
  if (!answer && velmar::screen::Present()) {
    velmar::ctl::PathRequest request;
    request.kind = velmar::ctl::PathKind::Folder;
    request.owner = info->hwndOwner;
    request.title = title;
    // The new-folder button needs the new dialog style and can still be switched off by its own
    // flag.
    request.newFolder = (info->ulFlags & BIF_NEWDIALOGSTYLE) && !(info->ulFlags & BIF_NONEWFOLDERBUTTON);
    const char* home = getenv("HOME");
    request.initial = velmar::Utf8ToUtf16(home ? home : "/");
    if (auto path = velmar::ctl::AskPath(request)) answer = velmar::testing::Answer{velmar::testing::ModalKind::FilePicker, 0, u"", IDOK, *path, {}};
  }
  if (!answer || answer->result != IDOK || answer->text.empty()) return nullptr;
  // Test answers pass through this check as well as choices made on the screen.
  if ((info->ulFlags & BIF_RETURNONLYFSDIRS) && !Exists(answer->text, true)) return nullptr;
  if (info->pszDisplayName) {
    // The display name is the last path component, "a" for "/home/a". The caller's buffer must
    // hold MAX_PATH characters, as no size is passed.
    std::u16string name = answer->text.substr(answer->text.find_last_of(u"/\\") == std::u16string::npos ? 0 : answer->text.find_last_of(u"/\\") + 1);
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.data(), n, info->pszDisplayName);
    info->pszDisplayName[n] = 0;
  }
  return new ITEMIDLIST{answer->text};
}

// The buffer must hold MAX_PATH characters, ending zero included. A longer path fails and leaves
// an empty string.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  if (list->path.size() >= MAX_PATH) {
    path[0] = 0;
    return FALSE;
  }
  std::copy(list->path.begin(), list->path.end(), path);
  path[list->path.size()] = 0;
  return TRUE;
}

// The pointer is deleted as an ITEMIDLIST whatever it really is, so pass only lists from
// SHBrowseForFolderW. Null does nothing.
void CoTaskMemFree(void* p) { delete static_cast<ITEMIDLIST*>(p); }

namespace {

// The destination and copies of the last print dialog of this thread.
thread_local velmar::ctl::PrintChoice t_lastPrint;

// An empty result means cancelled or, for PD_RETURNDEFAULT, no system printer.
std::optional<velmar::ctl::PrintChoice> ChoosePrinter(LPPRINTDLG pd) {
  auto printers = velmar::printing::SystemPrinters();
  // A count of 0 means one copy; this is also the fallback when a test answer gives no usable
  // number.
  WORD copies = pd->nCopies ? pd->nCopies : 1;
  // Asks nobody: the first printer listed serves as the default, and the empty file name makes
  // PrintDlgW choose a system printer.
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (printers.empty()) return std::nullopt;
    return velmar::ctl::PrintChoice{printers.front().name, u"", copies};
  }
  auto answer = velmar::testing::TakeAnswer(velmar::testing::ModalKind::Dialog, u"Print", u"");
  if (!answer && velmar::screen::Present()) {
    velmar::ctl::PrintRequest request;
    request.owner = pd->hwndOwner;
    request.printers = printers;
    request.copies = copies;
    // An unset or empty HOME falls back to the runtime folder for the suggested PDF.
    const char* home = getenv("HOME");
    request.file = velmar::Utf8ToUtf16(std::string(home && *home ? home : velmar::RuntimeFolder().c_str()) + "/Messages.pdf");
    return velmar::ctl::AskPrint(request);
  }
  if (!answer || answer->result != IDOK) return std::nullopt;
  std::vector<std::u16string> lines = Lines(answer->text);
  if (lines.empty()) return std::nullopt;
  velmar::ctl::PrintChoice choice{lines[0], u"", copies};
  // A slash of either kind marks a file: "/tmp/a.pdf" goes to the file printer, while "Office" is
  // taken as a printer name.
  if (lines[0].find_first_of(u"/\\") != std::u16string::npos) {
    choice.destination = velmar::printing::kPrintToFile;
    choice.file = lines[0];
  }
  if (lines.size() > 1) {
    int n = std::atoi(velmar::Utf16ToUtf8(lines[1]).c_str());
    // atoi gives 0 for text that is no number, so such a line, like one above 9999, leaves the
    // requested count in place.
    if (n >= 1 && n <= 9999) choice.copies = static_cast<WORD>(n);
  }
  return choice;
}

}  // namespace

BOOL PrintDlgW(LPPRINTDLG pd) {
  t_lastError = 0;
  if (!pd) return FALSE;
  // Cleared first so that a cancelled or failed call leaves no old handle behind; CreatePrinterDC
  // returns this field even on failure.
  pd->hDC = nullptr;
  auto choice = ChoosePrinter(pd);
  if (!choice) return FALSE;
  bool toFile = !choice->file.empty();
  // The DC is made before the results are written back, so a failure here leaves Flags, nCopies
  // and t_lastPrint unchanged. A file DC is not given the copy count.
  if (pd->Flags & PD_RETURNDC) {
    pd->hDC = toFile ? velmar::printing::CreateFilePrinterDC(choice->file)
                     : velmar::printing::CreateSystemPrinterDC(choice->destination, choice->copies);
    if (!pd->hDC) {
      // The printer went away while the dialog was up.
      t_lastError = PDERR_PRINTERNOTFOUND;
      return FALSE;
    }
  }
  // The bit is cleared as well as set, so a value from an earlier call cannot linger when a
  // printer is chosen.
  pd->Flags = toFile ? (pd->Flags | PD_PRINTTOFILE) : (pd->Flags & ~DWORD(PD_PRINTTOFILE));
  pd->nCopies = choice->copies;
  // PRINTDLGW has no field for the chosen name or file; CPrintDialog picks them up here after a
  // TRUE return, on the same thread.
  t_lastPrint = *choice;
  return TRUE;
}

// ---------------------------------------------------------------- framework classes

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent,
                         DWORD, BOOL)
    : open_(openFileDialog) {
  filter_ = Filter(filter);
  if (defExt) defExt_ = defExt;
  // The zero fill terminates the name copied below, which is limited to one character less than
  // the buffer.
  file_.assign(MAX_PATH * 16, u'\0');
  if (fileName) std::copy_n(fileName, std::min<size_t>(velmar::WLen(fileName), file_.size() - 1), file_.begin());
  title_.assign(MAX_PATH, u'\0');
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
  m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
  m_ofn.nFilterIndex = 1;
  // m_ofn points into the member strings, so they must not be reassigned or resized while it is in
  // use.
  m_ofn.lpstrFile = file_.data();
  m_ofn.nMaxFile = static_cast<DWORD>(file_.size());
  m_ofn.lpstrFileTitle = title_.data();
  m_ofn.nMaxFileTitle = static_cast<DWORD>(title_.size());
  m_ofn.lpstrDefExt = defExt_.empty() ? nullptr : defExt_.c_str();
  m_ofn.Flags = flags | OFN_EXPLORER;
  // An open dialog demands existing paths whatever flags the caller passed.
  if (openFileDialog) m_ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
}

// Uses m_ofn as it stands, so changes a caller makes to it beforehand take effect. Errors also
// come back as IDCANCEL; CommDlgExtendedError reports a buffer that was too small.
INT_PTR CFileDialog::DoModal() {
  BOOL ok = open_ ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

// With multiple selection the buffer starts with the folder, so the first full path is built
// through the position walk.
CString CFileDialog::GetPathName() const {
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) return CString(m_ofn.lpstrFile);
  POSITION pos = GetStartPosition();
  return pos ? GetNextPathName(pos) : CString();
}

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  std::u16string p = path.str();
  size_t cut = p.find_last_of(u"/\\");
  return CString(cut == std::u16string::npos ? p : p.substr(cut + 1));
}

CString CFileDialog::GetFileExt() const {
  std::u16string name = GetFileName().str();
  size_t dot = name.find_last_of(u'.');
  return CString(dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1));
}

// Cuts at the last dot, "a.tar" for "a.tar.gz", whereas the title buffer in m_ofn keeps the
// extension.
CString CFileDialog::GetFileTitle() const {
  std::u16string name = GetFileName().str();
  size_t dot = name.find_last_of(u'.');
  return CString(dot == std::u16string::npos ? name : name.substr(0, dot));
}

CString CFileDialog::GetFolderPath() const { return CString(Folder(GetPathName().str())); }

// A POSITION is really a pointer into the file buffer, so it holds only until the buffer changes.
// An empty buffer gives null.
POSITION CFileDialog::GetStartPosition() const {
  return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? reinterpret_cast<POSITION>(const_cast<WCHAR*>(m_ofn.lpstrFile)) : nullptr;
}

// For "/d", "a", "b" the first call skips the folder, returns "/d/a" and moves pos to "b"; the
// second returns "/d/b" and sets pos to null.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  auto* p = reinterpret_cast<const WCHAR*>(pos);
  if (!p) return CString();
  const WCHAR* first = m_ofn.lpstrFile;
  size_t firstLen = velmar::WLen(first);
  const WCHAR* second = first + firstLen + 1;
  // An empty second string means a single file; the extra zero FilePicker writes makes this read
  // valid.
  if (!*second) {
    // A single file: the buffer holds its whole path.
    pos = nullptr;
    return CString(first);
  }
  if (p == first) p = second;
  std::u16string name(p);
  const WCHAR* next = p + name.size() + 1;
  pos = *next ? reinterpret_cast<POSITION>(const_cast<WCHAR*>(next)) : nullptr;
  return CString(std::u16string(first) + u"/" + name);
}

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) {
  m_pd.lStructSize = sizeof m_pd;
  m_pd.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
  // PD_RETURNDC is forced so that a successful DoModal leaves a DC for GetPrinterDC.
  m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0u) | PD_RETURNDC;
  m_pd.nCopies = 1;
  m_pd.nMinPage = m_pd.nFromPage = 1;
  m_pd.nMaxPage = m_pd.nToPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog() = default;

// A cancel leaves device_ and file_ from the previous run, but m_pd.hDC is already null.
INT_PTR CPrintDialog::DoModal() {
  if (!PrintDlgW(&m_pd)) return IDCANCEL;
  device_ = t_lastPrint.destination;
  file_ = t_lastPrint.file;
  return IDOK;
}

// Works on a copy so that the default-printer flag and the returned copies do not reach m_pd. Only
// the handle is stored back, replacing the previous one, so take that first if it still has to be
// deleted.
HDC CPrintDialog::CreatePrinterDC() {
  PRINTDLGW pd = m_pd;
  pd.Flags |= PD_RETURNDEFAULT | PD_RETURNDC;
  if (PrintDlgW(&pd)) {
    device_ = t_lastPrint.destination;
    file_.clear();
  }
  m_pd.hDC = pd.hDC;
  return pd.hDC;
}
