// The bookmarks window's editing commands: New, Save, Cancel, Delete and
// opening an address, and the progress box the longer deletes and imports
// show.
#include "platform/core/launch.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/Favourites.h"
#include "plugins/bookmarks/LinksPaneDlg.h"
#include "ui/toolkit/BatchJob.h"
#include "ui/toolkit/OffThread.h"

using namespace bookmarks;

namespace {

std::u16string TextOf(CWnd& w) {
  CString s;
  w.GetWindowText(s);
  return std::u16string(s.GetString());
}

UINT Check(int n) { return static_cast<UINT>(n) << 12; }

}  // namespace

void CLinksPaneDlg::PauseAfterProgressOpened() { Sleep(1000); }

std::string CLinksPaneDlg::FavouritesFolder() { return bookmarks::FavouritesFolder(); }

namespace {

// The window's progress box: it closes at its total or on Cancel, so there
// is nothing to close before.
class WindowBox : public toolkit::IBatchBox {
 public:
  WindowBox(CLinksPaneDlg& window, int operation) : window_(window), operation_(operation) {}
  void Open(int total) override {
    window_.Notices().OpenProgress(u"", window_.GetString(u"MAIN_LAB_TITLE_STR"), operation_, total);
    window_.PauseAfterProgressOpened();
  }
  void Step(int done) override { window_.Notices().StepProgress(done); }
  bool Cancelled() override { return window_.Notices().ProgressCancelled(); }
  void Close() override {}

 private:
  CLinksPaneDlg& window_;
  int operation_;
};

}  // namespace

void CLinksPaneDlg::WalkWithProgress(int operation, int count, const char16_t* failKey,
                                     const std::function<bool(int)>& step) {
  WindowBox box(*this, operation);
  const toolkit::BatchCounts counts = m_batches.Run(count > 2 ? &box : nullptr, count, [&](int i) {
    return step(i) ? toolkit::BatchStep::Done : toolkit::BatchStep::Stop;
  });
  // The box has closed before the notice shows.
  if (counts.stopped) Notice(GetString(failKey), 1);
}

void CLinksPaneDlg::Rebuild() {
  DeleteTreeItems();
  FillTree();
  UpdateRootText();
  EnableDetailFields(FALSE);
  EnableListCommands(TRUE);
  m_btSave.EnableWindow(FALSE);
  m_btCancel.EnableWindow(FALSE);
  m_tree.EnableWindow(TRUE);
  m_nEditMode = 1;
  m_pCurrent = nullptr;
}

void CLinksPaneDlg::OnNew() {
  m_nEditMode = 0;
  m_bFilling = true;
  for (CEdit* e : {&m_edTitle, &m_edUrl, &m_edTimes, &m_edLastTime, &m_edCreateTime, &m_edNote}) e->SetWindowText(u"");
  m_bFilling = false;
  EnableDetailFields(TRUE);
  EnableListCommands(FALSE);
  m_tree.EnableWindow(FALSE);
  m_edTitle.SetFocus();
}

void CLinksPaneDlg::OnCancelEdit() {
  if (m_hClicked && m_hClicked == m_hRoot) {
    EnableDetailFields(FALSE);
  } else if (m_pCurrent) {
    ShowDetails(*m_pCurrent);
    EnableDetailFields(TRUE);
    if (!CanOpen(FieldText(m_pCurrent->Url))) m_btOpen.EnableWindow(FALSE);
  } else {
    EnableDetailFields(FALSE);
  }
  EnableListCommands(TRUE);
  m_tree.EnableWindow(TRUE);
  m_nEditMode = 1;
}

BOOL CLinksPaneDlg::ValidateFields() {
  if (Trimmed(TextOf(m_edTitle)).empty()) {
    m_edTitle.SetFocus();
    Notice(GetString(u"BOOKMARK_LAB_TITLE_NULL_STR"), 1);
    return FALSE;
  }
  if (Trimmed(TextOf(m_edUrl)).empty()) {
    m_edUrl.SetFocus();
    Notice(GetString(u"BOOKMARK_LAB_URL_NULL_STR"), 1);
    return FALSE;
  }
  return TRUE;
}

void CLinksPaneDlg::OnSave() {
  // An update needs the bookmark it changes: with none current there is
  // nothing to save to.
  if (m_nEditMode == 1 && !m_pCurrent) {
    m_btSave.EnableWindow(FALSE);
    m_btCancel.EnableWindow(FALSE);
    return;
  }
  if (!ValidateFields()) return;
  _MEC_BOOKMARK_RECORD record = RecordToSave(TextOf(m_edTitle), TextOf(m_edUrl), TextOf(m_edNote));
  if (m_nEditMode == 1) {
    record.bmIndex = m_pCurrent->bmIndex;
    // Only what the user edits changes: the bookmark keeps its visits and
    // its times.
    record.AccessTimes = m_pCurrent->AccessTimes;
    record.LastTime = m_pCurrent->LastTime;
    record.CreateTime = m_pCurrent->CreateTime;
    record.BookMark = m_pCurrent->BookMark;
    if (m_model.Update(record) != MEC_ERROR_SUCCESS) {
      Notice(GetString(u"BOOKMARK_LAB_UPDATE_FAIL_STR"), 1);
      return;
    }
  } else {
    record.CreateTime = LocalTimeNow();
    if (m_model.Add(record) != MEC_ERROR_SUCCESS) {
      Notice(GetString(u"BOOKMARK_LAB_SAVE_FAIL_STR"), 1);
      return;
    }
  }
  Rebuild();
}

void CLinksPaneDlg::OnDelete() {
  const int rootState = m_tree.GetCheck(m_hRoot);
  if (rootState != 2 && rootState != 3) {
    Notice(GetString(u"BOOKMARK_LAB_DELETE_PROMPT_STR"), 1);
    return;
  }
  if (!m_tree.GetChildItem(m_hRoot)) {
    Notice(GetString(u"BOOKMARK_LAB_DELETE_PROMPT_STR"), 1);
    return;
  }
  if (Notice(GetString(u"BOOKMARK_LAB_DELETE_CONFIRM_STR"), 2) == 2) return;
  std::vector<const _MEC_BOOKMARK_RECORD*> checked;
  for (HTREEITEM i = m_tree.GetChildItem(m_hRoot); i; i = m_tree.GetNextSiblingItem(i)) {
    if (m_tree.GetCheck(i) == 3 && RecordOf(i)) checked.push_back(RecordOf(i));
  }
  if (rootState == 3) {
    // The phone may take a while over many bookmarks: the window paints
    // meanwhile.
    BookmarkModel& model = m_model;
    if (toolkit::RunJobToEnd(m_phoneJob, [&model](toolkit::JobContext&) { return model.DeleteAll(); }) ==
        MEC_ERROR_SUCCESS) {
      DeleteTreeItems();
      m_tree.SetItemState(m_hRoot, Check(1), TVIS_STATEIMAGEMASK, TRUE);
    }
  } else {
    // Each delete waits on the phone on the batch's thread.
    WalkWithProgress(1, static_cast<int>(checked.size()), u"BOOKMARK_LAB_DELETE_FAIL_STR", [&](int i) {
      return BookmarkModel::Delete(*checked[static_cast<size_t>(i)]) == MEC_ERROR_SUCCESS;
    });
    // However the walk ended, the tree shows what the phone kept.
    m_model.ReadList();
    DeleteTreeItems();
    FillTree();
  }
  UpdateRootText();
  EnableDetailFields(FALSE);
  m_btSave.EnableWindow(FALSE);
  m_btCancel.EnableWindow(FALSE);
  m_pCurrent = nullptr;
}

void CLinksPaneDlg::OnOpenLink() {
  const std::u16string address = Trimmed(TextOf(m_edUrl));
  if (address.empty()) {
    Notice(GetString(u"BOOKMARK_LAB_URL_NULL_STR"), 1);
    return;
  }
  if (!CanOpen(address)) {
    Notice(GetString(u"BOOKMARK_LAB_URL_IE_NOTSUPPORT"), 1);
    return;
  }
  // Always "http..." or a known scheme in front, so the opener never takes
  // the address for an option.
  velmar::launch::OpenWithDesktop(velmar::Utf16ToUtf8(WithScheme(address)));
}
