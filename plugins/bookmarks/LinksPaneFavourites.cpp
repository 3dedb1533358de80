// The bookmarks window's favourites commands: checked bookmarks written as
// shortcut files into the favourites folder, and favourites chosen in the
// import dialog saved to the phone.
#include "platform/core/utf.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/Favourites.h"
#include "plugins/bookmarks/LinksPaneDlg.h"
#include "plugins/bookmarks/LinksPaneImportDlg.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/OffThread.h"

using namespace bookmarks;

void CLinksPaneDlg::OnExport() {
  const int rootState = m_tree.GetCheck(m_hRoot);
  if ((rootState != 2 && rootState != 3) || !m_tree.GetChildItem(m_hRoot)) {
    Notice(GetString(u"BOOKMARK_LAB_EXPORT_NULL_STR"), 1);
    return;
  }
  const std::string folder = FavouritesFolder();
  CString failed;
  int written = 0;
  for (HTREEITEM i = m_tree.GetChildItem(m_hRoot); i; i = m_tree.GetNextSiblingItem(i)) {
    const _MEC_BOOKMARK_RECORD* r = RecordOf(i);
    if (!r || m_tree.GetCheck(i) != 3) continue;
    const std::u16string url = FieldText(r->Url);
    // Streaming and telephony addresses mean nothing to a PC browser: left
    // out on purpose, not a failure.
    if (!CanOpen(url)) continue;
    const ExportResult result = WriteFavourite(folder, FieldText(r->Title), WithScheme(url));
    if (result == ExportResult::Denied) {
      Notice(GetString(u"BOOKMARK_LAB_EXPORT_FAIL_STR"), 1);
      return;
    }
    if (result == ExportResult::Written)
      ++written;
    else
      failed += CString(u"\n") + FieldText(r->Title).c_str();
  }
  // The user hears how many were written and where, as after every other
  // export: the folder is nowhere else to be seen, and an export clicked
  // again writes each bookmark again beside the first copy.
  CString told = toolkit::FormatCounts(GetString(u"BOOKMARK_LAB_EXPORT_DONE_STR"), {written});
  told += u"\n";
  told += toolkit::FormatText(GetString(u"BOOKMARK_LAB_EXPORT_FOLDER_STR"), CString(velmar::Utf8ToUtf16(folder).c_str()));
  if (!failed.IsEmpty()) {
    CString named;
    named.Format(GetString(u"BOOKMARK_LAB_EXPORT_SOME_FAIL_STR").GetString(), failed.GetString());
    told += u"\n";
    told += named;
  }
  Notice(told, 1);
}

void CLinksPaneDlg::OnImport() {
  std::vector<_MEC_BOOKMARK_RECORD> chosen;
  {
    CLinksPaneImportDlg dialog(this, FavouritesFolder());
    m_pImport = &dialog;
    const INT_PTR ended = dialog.DoModal();
    m_pImport = nullptr;
    if (ended != IDOK) return;
    chosen = dialog.Chosen();
  }
  WalkWithProgress(2, static_cast<int>(chosen.size()), u"BOOKMARK_LAB_SAVE_FAIL_STR", [&](int i) {
    const _MEC_BOOKMARK_RECORD& favourite = chosen[static_cast<size_t>(i)];
    // Only the title, the address, where it goes and when it was made reach
    // the phone.
    _MEC_BOOKMARK_RECORD record{};
    record.eLocation = favourite.eLocation;
    SetField(record.Title, FieldText(favourite.Title));
    SetField(record.Url, FieldText(favourite.Url));
    record.CreateTime = LocalTimeNow();
    // The save waits on the phone on the batch's thread; the model's list
    // takes it under its lock.
    return m_model.Add(record) == MEC_ERROR_SUCCESS;
  });
  if (!chosen.empty()) Rebuild();
}
