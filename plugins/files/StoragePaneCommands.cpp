// The file manager's file commands: copy, cut and paste in every direction,
// phone deletion, preview, the context menus and the toolbar buttons, PC
// deletion (to the trash) and renaming, select all.
#include <chrono>
#include <filesystem>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/core/desktop.h"
#include "platform/core/format.h"
#include "platform/core/launch.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/files/FilesIds.h"
#include "plugins/files/StoragePaneDlg.h"
#include "ui/toolkit/OffThread.h"

using namespace files;
namespace fs = std::filesystem;

namespace {

std::string U8(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }

}  // namespace

// The window's progress box, questions and notices: the notice boxes.
class CStoragePaneDlg::WindowUi final : public TransferUi {
 public:
  // One object is made on the stack for each paste or phone deletion, so the batch flag and the
  // time of the last cancel question start afresh with every command. The cancel answer itself
  // lives in the window and outlasts this object.
  explicit WindowUi(CStoragePaneDlg& w) : m_w(w) {}
  void OpenProgress(const CString& text, const CString& caption, int operation, int total) override {
    // The old answer is cleared before the box opens. A cancel left over from an earlier run would
    // make Cancelled() true at the first block, and the new transfer would end without the user
    // having touched its box.
    m_w.m_nCancel = 0;
    m_w.Notices().OpenProgress(text, caption, operation, total);
  }
  void Progress(int item) override { m_w.Notices().StepProgress(item); }
  // Asked at every block. The box itself (a library call resolved by name
  // each time) is asked at most every 20 ms, so a fast link is not slowed
  // by the asking; the window keeps its answer.
  bool Cancelled() override {
    const auto now = std::chrono::steady_clock::now();
    // Example: with a block every 1 ms, about one block in twenty sends the message and the others
    // return the stored answer. Once that answer is a cancel, no more messages are sent.
    // SendMessage returns only after the window has handled the message, so the member read below
    // already holds the new answer.
    if (!m_w.m_nCancel && now - m_lastAsked >= std::chrono::milliseconds(20)) {
      m_lastAsked = now;
      m_w.SendMessage(kMsgFileProgressQuery, 0, 0);
    }
    return m_w.m_nCancel != 0;
  }
  bool Ask(const CString& text, const CString& caption) override {
    // Only OK counts as consent. Any other way of leaving the box reads as a refusal.
    return m_w.Notices().Notice(text, caption, 2) == IDOK;
  }
  void Notice(const CString& text, const CString& caption) override {
    m_w.Notices().Notice(text, caption, 1);
  }
  CString Text(const char16_t* key) override { return m_w.GetString(key); }
  // The phone's answer is waited for on the window's phone job: the window
  // paints, and answers the progress's cancel question, meanwhile.
  // A batch's calls are on its job's thread already.
  _MEC_ERROR OnPhone(const std::function<_MEC_ERROR()>& call) override {
    if (m_inBatch) return call();
    // The call is captured by reference and its result is this method's result, so this relies on
    // RunJobToEnd returning only when the job is over.
    return toolkit::RunJobToEnd(m_w.m_phoneJob, [&call](toolkit::JobContext&) { return call(); });
  }
  toolkit::BatchCounts RunBatch(toolkit::IBatchBox* box, int total,
                                const std::function<toolkit::BatchStep(int index)>& step) override {
    // The flag is set before the batch starts, since its very first step may call OnPhone, and
    // cleared once the batch has ended, so that a later single call goes through the phone job
    // again.
    m_inBatch = true;
    const toolkit::BatchCounts counts = m_w.m_batches.Run(box, total, step);
    m_inBatch = false;
    return counts;
  }

 private:
  CStoragePaneDlg& m_w;
  bool m_inBatch = false;
  std::chrono::steady_clock::time_point m_lastAsked{};
};

// Handles the message that WindowUi::Cancelled() sends. The box is thus asked on the window's own
// thread, whichever thread the transfer runs on.
LRESULT CStoragePaneDlg::OnFileProgressQuery(WPARAM, LPARAM) {
  // Once cancelled, the answer stays until the next progress box: the box
  // reports a cancel once and closes.
  if (!m_nCancel) m_nCancel = Notices().ProgressCancelled() ? 1 : 0;
  // The answer travels in m_nCancel, not in the message result, which the sender ignores.
  return 0;
}

// Returns the selected row indexes in ascending order, or an empty vector. The search starts
// before row 0 and continues after each hit until the list answers with a negative index, so
// rows.back() in the callers is the lowest selected row on the screen.
std::vector<int> CStoragePaneDlg::SelectedRows(CListCtrl& list) const {
  std::vector<int> rows;
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) rows.push_back(i);
  return rows;
}

// ------------------------------------------------------------- clipboard

void CStoragePaneDlg::PcCopyOrCut(bool cut) {
  const std::vector<int> rows = SelectedRows(m_pcList);
  if (rows.empty() || m_strPcPath.empty()) return;
  // The clipboard is replaced as a whole, so no item or folder mark of an earlier copy survives.
  // With nothing selected, or no folder open, the return above leaves the earlier contents in
  // place.
  m_clip = FileClipboard{};
  m_clip.source = kFromPc;
  m_clip.cut = cut;
  for (int row : rows) {
    const PcEntry* e = PcEntryAt(row);
    if (!e) continue;
    const std::string name = velmar::Utf16ToUtf8(e->name);
    // One folder among the rows marks the whole clipboard. The phone menu's rules and the paste
    // button read this mark to turn down a paste to the phone, while a paste into another PC
    // folder can still use the items.
    if (e->folder) m_clip.hasFolder = true;
    // The source path is plain concatenation, so m_strPcPath has to end with a slash: "/home/u/"
    // and "a.txt" give "/home/u/a.txt".
    m_clip.items.push_back({name, m_strPcPath + name});
  }
  m_clip.filled = true;
}

void CStoragePaneDlg::OnPcCopy() { PcCopyOrCut(false); }
void CStoragePaneDlg::OnPcCut() { PcCopyOrCut(true); }

void CStoragePaneDlg::PhoneCopyOrCut(bool cut) {
  const std::vector<int> rows = SelectedRows(m_phoneList);
  if (rows.empty()) return;
  // The new contents are gathered in a local object and moved into m_clip only at the end. A
  // folder or a cut name met halfway, say at the third of five rows, then leaves the earlier
  // clipboard whole instead of half replaced.
  FileClipboard clip;
  clip.source = kFromPhone;
  clip.cut = cut;
  for (int row : rows) {
    const PhoneRow* r = PhoneRowAt(row);
    if (!r) continue;
    if (r->folder) {
      // Folders are not copied: the clipboard stays as it was.
      Notices().Notice(GetString(u"FILE_CHOSEN_FOLDER"), CString(), 1);
      return;
    }
    if (RefuseCutName(*r)) return;
    // Each file keeps its own phone path: a directory's files may lie in
    // several phone folders.
    clip.items.push_back({r->file.name, r->file.Path()});
  }
  clip.filled = true;
  m_clip = std::move(clip);
}

void CStoragePaneDlg::OnPhoneCopy() { PhoneCopyOrCut(false); }
void CStoragePaneDlg::OnPhoneCut() { PhoneCopyOrCut(true); }

void CStoragePaneDlg::OnPcPaste() {
  // At the tree's root item there is no real folder to write into, so the paste is dropped without
  // a word here; the menu rules and the paste button deal with that case before the user gets this
  // far.
  if (!m_clip.filled || m_strPcPath.empty() || m_hPcItem == m_hPcRoot) return;
  WindowUi ui(*this);
  const bool fromPhone = m_clip.source == kFromPhone;
  m_lastEnd = PasteToPc(m_clip, m_strPcPath, ui);
  m_nCancel = 0;
  // The folder is read again whatever the outcome, since a paste that failed or was cancelled may
  // already have brought some files over.
  ReadPcFolder(m_strPcPath);
  // A cut took files off the phone.
  if (fromPhone && m_clip.cut && m_lastEnd != TransferEnd::Refused) RefreshPhoneList();
  // A folder moved or copied here is a new child of the current item.
  if (m_hPcItem && m_pcTree.GetItemData(m_hPcItem) == 1) {
    // The children are dropped and read anew, so a folder that has just arrived shows up in the
    // tree. The next sibling is fetched before the deletion, because a deleted item's handle can
    // no longer be asked for its neighbour.
    for (HTREEITEM c = m_pcTree.GetChildItem(m_hPcItem); c;) {
      HTREEITEM next = m_pcTree.GetNextSiblingItem(c);
      m_pcTree.DeleteItem(c);
      c = next;
    }
    // The mark is taken back before the refill, so the item counts as not yet filled when
    // FillPcChildren looks at it.
    m_pcTree.SetItemData(m_hPcItem, 0);
    FillPcChildren(m_hPcItem);
  }
}

void CStoragePaneDlg::OnPhonePaste() {
  if (!m_clip.filled || m_nConnection != kLinkUp) return;
  // A tree item without a folder of its own gives null here and becomes an empty folder name
  // below, which PasteToPhone treats as the phone's root.
  const PhoneDir* dir = DirOf(m_phoneTree.GetSelectedItem());
  std::vector<std::string> present;
  // The names already in the folder, for the paste to compare with. Folders are left out, and so
  // are files whose names came through cut short, since a shortened name cannot be matched with a
  // real one.
  for (const PhoneRow& r : m_phoneRows)
    if (!r.folder && !r.file.nameCut) present.push_back(r.file.name);
  WindowUi ui(*this);
  const bool fromPc = m_clip.source == kFromPc;
  m_lastEnd = PasteToPhone(m_clip, dir ? dir->folder : std::string(), present, ui);
  m_nCancel = 0;
  // Neither outcome changed anything on the phone, so the list is not fetched again. After a
  // failure or a cancel it is, because earlier items may have arrived.
  if (m_lastEnd == TransferEnd::Refused || m_lastEnd == TransferEnd::Nothing) return;
  RefreshPhoneList();
  if (fromPc && m_clip.cut) ReadPcFolder(m_strPcPath);
}

void CStoragePaneDlg::OnPhoneDelete() {
  std::vector<std::string> paths;
  for (int row : SelectedRows(m_phoneList)) {
    const PhoneRow* r = PhoneRowAt(row);
    // Folders are never sent to the phone's delete.
    if (!r || r->folder) continue;
    // One file with a cut name calls off the whole deletion. All paths are collected before the
    // first is deleted, so at this point nothing has gone yet.
    if (RefuseCutName(*r)) return;
    paths.push_back(r->file.Path());
  }
  if (paths.empty()) return;
  WindowUi ui(*this);
  m_lastEnd = DeletePhoneFiles(paths, ui);
  m_nCancel = 0;
  // The list is read again after every outcome, as the deletion stops at the first file the phone
  // refuses and those before it are already gone.
  RefreshPhoneList();
}

// ----------------------------------------------------------------- preview

bool CStoragePaneDlg::RefuseCutName(const PhoneRow& row) {
  // Returns true when the row must not be used, after telling the user why, so callers simply
  // return. A cut name no longer leads to the file on the phone, so copying, deleting or
  // previewing by it would miss the file. Folder rows pass here, and callers handle them on their
  // own.
  if (row.folder || !row.file.nameCut) return false;
  Notices().Notice(GetString(u"FILE_NAME_TOO_LONG"), CString(), 1);
  return true;
}

void CStoragePaneDlg::PreviewPhoneFile(const PhoneRow& row) {
  if (m_phoneList.GetSelectedCount() >= 2) {
    Notices().Notice(GetString(u"FILE_CHOOSE_ONE_FILEORFOLDER"), CString(), 1);
    return;
  }
  if (RefuseCutName(row)) return;
  // The download may take seconds: it runs as a job while the window paints.
  std::string copy;
  // Starts as Failed, so the user gets the failure notice if the job ends without having set a
  // result.
  PreviewCopies::Result prepared = PreviewCopies::Result::Failed;
  PreviewCopies& preview = m_preview;
  // A copy of the row's file, because the window keeps handling messages while the job runs and
  // the list's rows may be replaced meanwhile; the job must not read through the row reference.
  const PhoneFile file = row.file;
  toolkit::RunJobToEnd(m_phoneJob, [&preview, &file, &copy, &prepared](toolkit::JobContext&) {
    // The job itself reports success in every case. What really happened comes back through
    // `prepared`, and the path of the local copy through `copy`.
    prepared = preview.Prepare(file, FilesModel::PhoneFileTime(file.Path()), copy);
    return MEC_ERROR_SUCCESS;
  });
  switch (prepared) {
    case PreviewCopies::Result::Ready:
      velmar::launch::OpenWithDesktop(copy);
      break;
    case PreviewCopies::Result::Refused:
      Notices().Notice(GetString(u"FILE_PREVIEW_REFUSED"), CString(), 1);
      break;
    case PreviewCopies::Result::Failed:
      Notices().Notice(GetString(u"FILE_CANNOT_PREVIEWFILE"), CString(), 1);
      break;
  }
}

// ---------------------------------------------------------- PC commands

void CStoragePaneDlg::OnPcDelete() {
  const std::vector<int> rows = SelectedRows(m_pcList);
  // Without an open folder the names below would be joined to an empty path and would then mean
  // something else, so nothing is done.
  if (rows.empty() || m_strPcPath.empty()) return;
  std::vector<CString> folders;
  bool moved = false;
  for (int row : rows) {
    const PcEntry* e = PcEntryAt(row);
    if (!e) continue;
    // Into the desktop's trash, from where the user can take it back.
    const bool trashed = velmar::MoveToTrash(m_strPcPath + velmar::Utf16ToUtf8(e->name));
    // Even a failed move may have taken part of a folder: the list is read
    // again, and a folder's item goes once the folder has gone.
    moved = true;
    // Noted before the result is checked, so the folder that failed is looked at below as well.
    // The loop ends at the first failure, with one notice, and leaves the remaining rows alone.
    if (e->folder) folders.emplace_back(e->name.c_str());
    if (!trashed) {
      PcNotice(u"FILE_PC_DELETE_FAIL", e->name);
      break;
    }
  }
  if (!moved) return;
  for (const CString& name : folders) {
    std::error_code ec;
    // The disk decides whether the tree item goes: it is removed only if nothing by that name is
    // left. symlink_status looks at the link itself, so a link whose target is missing still
    // counts as present.
    if (fs::exists(fs::symlink_status(fs::path(m_strPcPath) / U8(name), ec))) continue;
    if (HTREEITEM item = ChildNamed(m_pcTree, m_hPcItem, name)) m_pcTree.DeleteItem(item);
  }
  ReadPcFolder(m_strPcPath);
}

void CStoragePaneDlg::PcNotice(const char16_t* key, const std::u16string& name) {
  // The translated text holds the place for the name, so each language can put it where its
  // grammar needs it. The view takes the length from the string itself.
  const CString format = GetString(key);
  const std::u16string text = velmar::Format<char16_t>(std::u16string_view(format.GetString(), format.GetLength()), name);
  Notices().Notice(CString(text.c_str()), CString(), 1);
}

void CStoragePaneDlg::OnPcRename() {
  const std::vector<int> rows = SelectedRows(m_pcList);
  if (rows.size() >= 2) {
    Notices().Notice(GetString(u"FILE_CHOOSE_ONE_FILEORFOLDER"), CString(), 2);
    return;
  }
  const PcEntry* e = PcEntryAt(rows.empty() ? 0 : rows.back());
  if (!e || m_strPcPath.empty()) return;
  CFileNameChange dlg;
  dlg.m_strOldName = CString(e->name.c_str());
  // Leaving the dialog by anything but OK ends the command before any name is checked or any file
  // touched.
  if (dlg.DoModal() != IDOK) return;
  const std::string oldName = velmar::Utf16ToUtf8(e->name);
  const std::string newName = U8(dlg.m_strNewName);
  // A new name is one name in this folder, and never one in use: a rename
  // does not replace another file.
  std::error_code ec;
  const fs::path to = fs::path(m_strPcPath) / newName;
  const std::u16string newWide = velmar::Utf8ToUtf16(newName);
  // The name is checked before the disk is asked about it. "a/b" would move the file into a
  // subfolder, "/x" would replace the folder part of the path altogether, and "." and ".." are
  // folders that already exist.
  if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos ||
      newName.find('\0') != std::string::npos) {
    PcNotice(u"FILE_PC_RENAME_INVALID", newWide);
    return;
  }
  // The check is needed because a rename on POSIX systems silently replaces an existing file. The
  // link itself is examined, so a dangling link also counts as taken. Confirming the unchanged old
  // name ends here too, with the same notice.
  if (fs::exists(fs::symlink_status(to, ec))) {
    PcNotice(u"FILE_PC_RENAME_TAKEN", newWide);
    return;
  }
  // The error_code form reports a failure through `ec` instead of throwing, so it ends in a
  // notice.
  fs::rename(fs::path(m_strPcPath) / oldName, to, ec);
  if (ec) {
    PcNotice(u"FILE_PC_RENAME_FAIL", e->name);
    return;
  }
  // Asked of the new path, as the old one no longer exists. Only folders have items in the tree;
  // the item found under the old name is relabelled in place, which keeps its position and its
  // children.
  if (fs::is_directory(to, ec)) {
    if (HTREEITEM item = ChildNamed(m_pcTree, m_hPcItem, CString(e->name.c_str()))) {
      m_pcTree.SetItemText(item, dlg.m_strNewName);
    }
  }
  ReadPcFolder(m_strPcPath);
}

void CStoragePaneDlg::SelectAll(CListCtrl& list, bool select) {
  // Both bits are always in the mask passed below, so a state of 0 clears selection and focus
  // together.
  const UINT state = select ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, state, LVIS_SELECTED | LVIS_FOCUSED);
}

void CStoragePaneDlg::OnPcSelectAll() { SelectAll(m_pcList, true); }
void CStoragePaneDlg::OnPcUnselect() { SelectAll(m_pcList, false); }
void CStoragePaneDlg::OnPhoneSelectAll() { SelectAll(m_phoneList, true); }
void CStoragePaneDlg::OnPhoneUnselect() { SelectAll(m_phoneList, false); }

// ------------------------------------------------------------------ menus

PhoneMenu CStoragePaneDlg::PhoneMenuNow(bool onRow) {
  // Takes a snapshot of the list, the clipboard and the tree, and lets PhoneMenuRules decide from
  // it. The context menu, the toolbar buttons and PhoneRowsRefusal all ask here, so they agree on
  // what is allowed.
  PhoneMenuInput in;
  in.onRow = onRow;
  in.rows = m_phoneList.GetItemCount();
  const std::vector<int> rows = SelectedRows(m_phoneList);
  in.selected = static_cast<int>(rows.size());
  // With nothing selected, row 0 stands in. PhoneRowAt may give null, for instance for an empty
  // list, and the next line then reads as "not a folder".
  const PhoneRow* last = PhoneRowAt(rows.empty() ? 0 : rows.back());
  in.lastIsFolder = last && last->folder;
  for (int row : rows) {
    const PhoneRow* r = PhoneRowAt(row);
    if (!r) continue;
    // Folders and media files are counted apart: a folder named "x.mp3" sets only the folder flag.
    if (r->folder) in.folderSelected = true;
    else if (IsMediaName(velmar::Utf8ToUtf16(r->file.name))) in.mediaSelected = true;
  }
  in.clipboardFilled = m_clip.filled;
  in.clipboardHasPcFolder = m_clip.source == kFromPc && m_clip.hasFolder;
  HTREEITEM selected = m_phoneTree.GetSelectedItem();
  in.atRoot = !selected || selected == m_hPhoneRoot;
  in.folderName = selected ? m_phoneTree.GetItemText(selected).GetString() : u"";
  return PhoneMenuRules(in);
}

PcMenu CStoragePaneDlg::PcMenuNow(bool onRow) {
  PcMenuInput in;
  in.onRow = onRow;
  in.rows = m_pcList.GetItemCount();
  const std::vector<int> rows = SelectedRows(m_pcList);
  in.selected = static_cast<int>(rows.size());
  // The question whether the row is a folder matters only for a single selection; with none or
  // several the field keeps its default.
  if (rows.size() == 1) {
    const PcEntry* e = PcEntryAt(rows[0]);
    in.singleIsFolder = e && e->folder;
  }
  in.clipboardFilled = m_clip.filled;
  in.atRoot = !m_hPcItem || m_hPcItem == m_hPcRoot;
  return PcMenuRules(in);
}

// Shows the menu at the clicked point, then destroys it, so the caller hands over ownership and
// must not use the handle afterwards.
void CStoragePaneDlg::TrackMenu(HMENU menu, CListCtrl& list, const NMHDR* header) {
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
  CPoint at = click->ptAction;
  // The click comes in the list's own coordinates, while the menu wants screen coordinates.
  list.ClientToScreen(&at);
  const UINT chosen =
      static_cast<UINT>(::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, GetSafeHwnd(), nullptr));
  DestroyMenu(menu);
  // With TPM_RETURNCMD the choice comes back as a value, and 0 means the menu was closed without
  // one. The command is sent only after the menu is destroyed, since its handler may open boxes or
  // run a long transfer.
  if (chosen) SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

namespace {

void Add(HMENU menu, UINT id, const CString& text, bool enabled) {
  // Entries that are not allowed are greyed rather than left out, so the menu keeps its shape and
  // each entry its place.
  AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text);
}
void Separator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

}  // namespace

void CStoragePaneDlg::OnPhoneListRClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  // A click on the empty area below the rows reports item -1, and the rules then get "not on a
  // row".
  const bool onRow = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0;
  const PhoneMenu m = PhoneMenuNow(onRow);
  HMENU menu = CreatePopupMenu();
  Add(menu, kCmdPhoneOpen, GetString(m.previewOpens ? u"FILE_RMENU_OPEN" : u"FILE_MNU_CAP_PREVIEW_STR"), m.preview);
  Separator(menu);
  Add(menu, kCmdPhoneCut, GetString(u"FILE_MNU_CAP_CUT_STR"), m.cut);
  Add(menu, kCmdPhoneCopy, GetString(u"FILE_MNU_CAP_COPY_STR"), m.copy);
  Add(menu, kCmdPhonePaste, GetString(u"FILE_MNU_CAP_PASTE_STR"), m.paste);
  Add(menu, kCmdPhoneDelete, GetString(u"FILE_MNU_CAP_DEL_STR"), m.del);
  Separator(menu);
  Add(menu, kCmdPhoneSelectAll, GetString(u"FILE_MNU_CAP_SELALL_STR"), m.selectAll);
  Add(menu, kCmdPhoneUnselect, GetString(u"FILE_MNU_CAP_UNSEL_STR"), m.unselect);
  Separator(menu);
  Add(menu, kCmdPhoneUp, GetString(u"FILE_MNU_CAP_UP_STR"), m.up);
  TrackMenu(menu, m_phoneList, header);
}

void CStoragePaneDlg::OnPcListRClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  const bool onRow = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0;
  const PcMenu m = PcMenuNow(onRow);
  HMENU menu = CreatePopupMenu();
  Add(menu, kCmdPcDelete, GetString(u"FILE_RMENU_DELETE"), m.del);
  Add(menu, kCmdPcRename, GetString(u"FILE_RMENU_RENAME"), m.rename);
  Add(menu, kCmdPcCopy, GetString(u"FILE_RMENU_COPY"), m.copy);
  Add(menu, kCmdPcPaste, GetString(u"FILE_RMENU_PASTE"), m.paste);
  Add(menu, kCmdPcCut, GetString(u"FILE_RMENU_CUT"), m.cut);
  Separator(menu);
  Add(menu, kCmdPcSelectAll, GetString(u"FILE_RMENU_SELALL"), m.selectAll);
  Add(menu, kCmdPcUnselect, GetString(u"FILE_RMENU_UNSEL"), m.unselect);
  Separator(menu);
  Add(menu, kCmdPcOpen, GetString(m.previewOpens ? u"FILE_RMENU_OPEN" : u"FILE_MNU_CAP_PREVIEW_STR"), m.preview);
  Add(menu, kCmdPcUp, GetString(u"FILE_MNU_CAP_UP_STR"), m.up);
  TrackMenu(menu, m_pcList, header);
}

// ---------------------------------------------------- toolbar buttons

void CStoragePaneDlg::ChoosePasteSide(int side) {
  // Any click in a list, even beside its rows, makes it the target of the next paste: 1 is the PC
  // list, 2 the phone list. The source for copy, cut and delete is kept apart, in m_nRowList, and
  // needs a click on a row.
  m_bListClicked = 1;
  m_nListClicked = side;
}

void CStoragePaneDlg::OnPcListClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  ChoosePasteSide(1);
  if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0) {
    m_bRowClicked = 1;
    m_nRowList = 1;
  }
}

void CStoragePaneDlg::OnPhoneListClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  ChoosePasteSide(2);
  if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0) {
    m_bRowClicked = 1;
    m_nRowList = 2;
  }
}

// The buttons act as the clicked list's menu would on a row, by the same
// rules: what the menu does not offer, the button does not do, and says why.
void CStoragePaneDlg::RunRowButton(bool PcMenu::*pcRule, int pcCommand, bool PhoneMenu::*phoneRule, int phoneCommand) {
  // Member pointers let one body serve three buttons. Copy, for example, passes &PcMenu::copy with
  // kCmdPcCopy and &PhoneMenu::copy with kCmdPhoneCopy; rule and command must belong together, or
  // the button would check one action and run another.
  if (!m_bRowClicked) {
    Notices().Notice(GetString(u"FILE_CHOOSE_SOURCE"), CString(), 1);
  } else if (m_nRowList == 1) {
    if (PcMenuNow(true).*pcRule) SendMessage(WM_COMMAND, MAKEWPARAM(pcCommand, 0), 0);
    else Notices().Notice(GetString(u"FILE_CHOOSE_SOURCE"), CString(), 1);
  } else if (PhoneMenuNow(true).*phoneRule) {
    SendMessage(WM_COMMAND, MAKEWPARAM(phoneCommand, 0), 0);
  } else {
    Notices().Notice(GetString(PhoneRowsRefusal(phoneCommand == kCmdPhoneDelete)), CString(), 1);
  }
  // The clicks are used up, whether the command ran or was refused. After Copy the user therefore
  // has to click the target list before Paste knows its side.
  m_bListClicked = m_nListClicked = m_bRowClicked = m_nRowList = 0;
}

const char16_t* CStoragePaneDlg::PhoneRowsRefusal(bool del) {
  // Picks the reason by order of weight: a folder among the rows comes first, then media files or
  // a folder whose files the rules do not let the user select, and last the general request to
  // choose something. With a folder and a song selected, only the folder is mentioned.
  bool folder = false, media = false;
  for (int row : SelectedRows(m_phoneList)) {
    const PhoneRow* r = PhoneRowAt(row);
    if (!r) continue;
    if (r->folder) folder = true;
    else if (IsMediaName(velmar::Utf8ToUtf16(r->file.name))) media = true;
  }
  if (folder) return del ? u"FILE_FOLDER_NOT_DELETED" : u"FILE_CHOSEN_FOLDER";
  if (media || PhoneMenuNow(true).selectAll == false) return u"FILE_PHONE_FILES_KEPT";
  return u"FILE_CHOOSE_SOURCE";
}

void CStoragePaneDlg::OnCopyButton() { RunRowButton(&PcMenu::copy, kCmdPcCopy, &PhoneMenu::copy, kCmdPhoneCopy); }
void CStoragePaneDlg::OnCutButton() { RunRowButton(&PcMenu::cut, kCmdPcCut, &PhoneMenu::cut, kCmdPhoneCut); }
void CStoragePaneDlg::OnDeleteButton() { RunRowButton(&PcMenu::del, kCmdPcDelete, &PhoneMenu::del, kCmdPhoneDelete); }

void CStoragePaneDlg::OnPasteButton() {
  // The side is read before the clicks are cleared in the next line. They are cleared ahead of the
  // paste, so every branch below, refusals included, leaves a clean start for the next button.
  const int side = m_bListClicked ? m_nListClicked : 0;
  m_bListClicked = m_nListClicked = m_bRowClicked = m_nRowList = 0;
  if (!m_clip.filled) {
    Notices().Notice(GetString(u"FILE_NOTHING_TO_PASTE"), CString(), 1);
  } else if (side == 0) {
    Notices().Notice(GetString(u"FILE_CHOOSE_FOLDER"), CString(), 1);
  } else if (side == 1) {
    // Above the top folders there is no folder to paste into.
    if (PcMenuNow(false).paste) OnPcPaste();
    else Notices().Notice(GetString(u"FILE_CHOOSE_FOLDER"), CString(), 1);
  } else if (m_clip.source == kFromPc && m_clip.hasFolder) {
    Notices().Notice(GetString(u"FILE_CHOSEN_FOLDER"), CString(), 1);
  } else {
    // At the phone's root the paste itself says why it takes nothing.
    OnPhonePaste();
  }
}

// ------------------------------------------------------------ rename

namespace {

void RegisterRenameTemplate() {
  static std::once_flag once;
  // The template is registered once for the whole program, however many rename dialogs are made.
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    velmar::DialogTemplate t;
    t.id = kTemplateRename;
    t.rect = {0, 0, 300, 130};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.items.push_back({u"Static", u"", kIdOldLabel, {10, 14, 80, 32}, child});
    // The old name is read-only and has no tab stop, so the keyboard moves only between the new
    // name and the two buttons.
    t.items.push_back({u"Edit", u"", kIdOldName, {84, 10, 290, 34}, child | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY});
    t.items.push_back({u"Static", u"", kIdNewLabel, {10, 50, 80, 68}, child});
    t.items.push_back({u"Edit", u"", kIdNewName, {84, 46, 290, 70}, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL});
    t.items.push_back({u"Button", u"", IDOK, {120, 90, 200, 116}, child | WS_TABSTOP | BS_DEFPUSHBUTTON});
    t.items.push_back({u"Button", u"", IDCANCEL, {210, 90, 290, 116}, child | WS_TABSTOP | BS_PUSHBUTTON});
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// The base class gets only the template's id here; the template has to be registered before
// DoModal looks it up, which the constructor body ensures.
CFileNameChange::CFileNameChange() : CDialog(kTemplateRename, nullptr) { RegisterRenameTemplate(); }

BOOL CFileNameChange::OnInitDialog() {
  CDialog::OnInitDialog();
  CResManager language;
  SetWindowText(language.GetString(u"FILE_RENAME_TITLE"));
  SetDlgItemText(kIdOldLabel, language.GetString(u"FILE_RENAME_OLD"));
  SetDlgItemText(kIdNewLabel, language.GetString(u"FILE_RENAME_NEW"));
  SetDlgItemText(IDOK, language.GetString(u"UI_PUBLIC_OK"));
  SetDlgItemText(IDCANCEL, language.GetString(u"UI_PUBLIC_CANCEL"));
  SetDlgItemText(kIdOldName, m_strOldName);
  SetDlgItemText(kIdNewName, u"");
  CenterWindow();
  // The user types the new name at once.
  GotoDlgCtrl(GetDlgItem(kIdNewName));
  // FALSE tells the dialog manager that the focus is already set. With TRUE it would move the
  // focus to its own default control.
  return FALSE;
}

void CFileNameChange::OnOK() {
  // The texts are fetched before EndDialog, because the controls are gone once DoModal has
  // returned and the caller reads only the members.
  GetDlgItemText(kIdOldName, m_strOldName);
  GetDlgItemText(kIdNewName, m_strNewName);
  EndDialog(IDOK);
}

void CFileNameChange::OnCancel() {
  // A cancelled dialog hands back no new name, so a half-typed one cannot be mistaken for a
  // choice.
  m_strNewName.Empty();
  EndDialog(IDCANCEL);
}
