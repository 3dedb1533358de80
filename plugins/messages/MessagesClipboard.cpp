// The window's commands that remove and move messages: Delete and Clear,
// Copy, Cut and Paste between the four stores, and rows of the list dropped
// on a folder of the tree. All of it runs on the window's thread; the
// device layer's answers decide what the store lists lose and gain, so the
// list never shows a message the store no longer holds.
#include <filesystem>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "plugins/messages/ClipboardRules.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/Notices.h"

using namespace messages;

namespace {

CString Counts(const CString& format, int first, int second, int third) {
  CString text;
  text.Format(format, first, second, third);
  return text;
}

bool IsSim(int location) { return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2; }

_MEC_MSG_BOX* FolderOf(const CTreeCtrl& tree, HTREEITEM item) {
  return item ? reinterpret_cast<_MEC_MSG_BOX*>(tree.GetItemData(item)) : nullptr;
}

bool Accepts(const _MEC_MSG_BOX& folder, const StoredMessage& m) {
  return MessagesModel::BoxAcceptsType(folder.uSupportMsgType, m.fields.eType) &&
         MessagesModel::BoxAcceptsStatus(folder.uSupportMsgStatus, m.fields.eStatus);
}

// How many the progress box counts for; it closes itself at its total.
constexpr int kOpDelete = 17, kOpCut = 18, kOpCopy = 19, kOpPaste = 16;

}  // namespace

int CMessagesPaneDlg::Notice(const CString& text, int style) {
  return Notices().Notice(text, GetString(u"MAIN_LAB_TITLE_STR"), style);
}

void CMessagesPaneDlg::EnablePaste(bool enable) {
  m_btPaste.EnableWindow(enable);
  if (m_hContextMenu) EnableMenuItem(m_hContextMenu, kCmdPaste, enable ? MF_ENABLED : MF_GRAYED);
}

// ------------------------------------------------------------------ delete

void CMessagesPaneDlg::OnDelete() {
  std::vector<MessageRef> records;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    records.push_back(m_rows.At(m_list.SourceRow(row)));
  }
  const int total = static_cast<int>(records.size());
  if (total == 0) return;
  if (Notice(GetString(u"SMS_LAB_DELETE_CONFIRM_STR"), 2) == 2) return;

  // The phone's deletes run on the batch's thread; what they did reaches
  // the store copies here, once the batch is over.
  int location = m_model.CurrentStore();
  bool missing = false, refused = false;
  std::vector<MessageRef> deleted;
  toolkit::NoticesBatchBox box(Notices(), CString(), GetString(u"MAIN_LAB_TITLE_STR"), kOpDelete);
  const toolkit::BatchCounts counts = m_batches.Run(total > 1 ? &box : nullptr, total, [&](int i) {
    const MessageRef& record = records[static_cast<size_t>(i)];
    if (!record) {
      missing = true;
      return toolkit::BatchStep::End;
    }
    location = record->Location();
    if (MessagesModel::DeleteStored(*record) != MEC_ERROR_SUCCESS) {
      refused = true;
      return toolkit::BatchStep::Abort;
    }
    deleted.push_back(record);
    return toolkit::BatchStep::Done;
  });
  for (const MessageRef& m : deleted) m_model.RemoveFromStore(m->Location(), m->fields.uIndex, m->fields.eType);
  if (missing) return;
  if (refused) {
    Notice(GetString(u"SMS_LAB_DELETE_FAIL_STR"), 1);
    // The messages deleted before this one are gone from the store: the
    // list must not go on showing them.
    ShowFolder(location, static_cast<uint32_t>(m_nCurrentBoxId));
    return;
  }
  if (counts.cancelled) Notice(GetString(u"SMS_LAB_DELETE_FAIL_STR"), 1);
  const int done = static_cast<int>(deleted.size());
  Notice(Counts(GetString(u"SMS_SEND_SUCCESS_STR"), done, total - done, total), 1);
  m_edSummary.SetWindowText(u"");
  ShowFolder(location, static_cast<uint32_t>(m_nCurrentBoxId));
}

void CMessagesPaneDlg::OnClearFolder() {
  // The question names the folder or store that is cleared, as the tree
  // labels it (without its counts).
  CString folder;
  if (HTREEITEM item = m_tree.GetSelectedItem()) folder = m_tree.GetItemText(item);
  if (folder.IsEmpty()) {
    const int label = m_model.CurrentStore() == MEC_LOCATION_PC ? 0 : m_model.CurrentStore() == MEC_LOCATION_PHONE ? 1
                      : m_model.CurrentStore() == MEC_LOCATION_SIM2 ? 4 : 2;
    folder = StoreLabel(label);
  }
  if (const int count = folder.Find(u'('); count > 0) folder = folder.Left(count);
  CString question;
  question.Format(GetString(u"SMS_LAB_CLEAR_FOLDER_STR"), folder.GetString());
  if (Notice(question, 2) == 2) return;
  const int store = m_model.CurrentStore();
  const auto boxId = static_cast<uint32_t>(m_nCurrentBoxId);
  _MEC_ERROR cleared = MEC_ERROR_FAILURE;
  RunStoreJob([&cleared, boxId, store](toolkit::JobContext&) {
    cleared = MessagesModel::DeleteBox(boxId, store);
    return MEC_ERROR_SUCCESS;
  });
  if (cleared != MEC_ERROR_SUCCESS) {
    Notice(GetString(u"SMS_LAB_DELETE_FAIL_STR"), 1);
    return;
  }
  ClearList();
  if (boxId == kWholeStore) {
    m_model.ClearStore(store);
  } else {
    std::vector<MessageRef> kept = m_model.StoreCopy(store);
    std::erase_if(kept, [&](const MessageRef& m) { return m->fields.uBoxID == boxId; });
    m_model.SetStore(store, std::move(kept));
  }
  ShowFolder(store, boxId);
  CString summary;
  m_edSummary.GetWindowText(summary);
  if (!summary.IsEmpty()) {
    const int colon = summary.Find(u':');
    m_edSummary.SetWindowText((colon < 0 ? summary : summary.Left(colon)) + u":0");
  }
  Notice(GetString(u"SMS_CLEAR_SUCCESS_STR"), 1);
}

// ------------------------------------------------------------- copy, cut

void CMessagesPaneDlg::OnCopy() { TakeSelection(0); }
void CMessagesPaneDlg::OnCut() { TakeSelection(1); }

void CMessagesPaneDlg::TakeSelection(int mode) {
  m_model.ForgetCollected();
  SetIniFileName(u"\\App.Config.ini");
  const bool writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0) != 0;
  EnablePaste(writeToSim || !m_pCurrentFolder || !IsSim(m_pCurrentFolder->eLocation));
  CollectSelection(mode);
  m_bCut = mode;
}

void CMessagesPaneDlg::CollectSelection(int mode) {
  m_model.ClearPasteList();
  std::vector<MessageRef> rows;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    MessageRef m = m_rows.At(m_list.SourceRow(row));
    if (m && MessagesModel::IsMessage(*m)) rows.push_back(std::move(m));
  }
  const int total = static_cast<int>(rows.size());
  const bool box = total > 1;
  if (box) {
    Notices().OpenProgress(CString(), GetString(u"MAIN_LAB_TITLE_STR"), mode ? kOpCut : kOpCopy, total);
  }
  // The copies are made by the store job (an MMS on the phone fetched), the
  // box following its progress.
  std::vector<MessageRef> copies;
  std::function<void(const toolkit::JobProgress&)> progress;
  if (box) progress = [this](const toolkit::JobProgress& p) { Notices().StepProgress(p.index + 1); };
  RunStoreJob(
      [&copies, rows, total](toolkit::JobContext& job) {
        for (const MessageRef& row : rows) {
          // Each record on the lists is a copy of its own: what happens to
          // the message after Copy or Cut does not change what is pasted.
          auto copy = std::make_shared<StoredMessage>(*row);
          if (copy->Type() == MEC_MSG_MMS) {
            if (copy->Location() == MEC_LOCATION_PHONE) {
              MessagesModel::FetchMms(*copy);
            } else if (!copy->data.empty()) {
              std::error_code error;
              const auto size = std::filesystem::file_size(velmar::Utf16ToUtf8(copy->data), error);
              if (!error) copy->fields.uSizeofMsgData = static_cast<uint32_t>(size);
            }
          }
          copies.push_back(std::move(copy));
          job.Step(static_cast<int>(copies.size()) - 1, total);
        }
        return MEC_ERROR_SUCCESS;
      },
      std::move(progress));
  for (MessageRef& copy : copies) m_model.AddToPasteList(std::move(copy));
  m_model.KeepCollected(mode != 0);
}

// ------------------------------------------------------------------- paste

void CMessagesPaneDlg::OnPaste() {
  _MEC_MSG_BOX* const folder = m_pCurrentFolder;
  if (!folder) return;
  PastePlan plan = m_model.PlanPaste(*folder, m_nConnectionState == kLinkUp, m_bCut != 0, m_model.BoxIds());
  const int target = plan.location;
  if (plan.gate == PastePlan::Gate::Nothing) return;
  m_model.SetPending(1);
  if (plan.gate == PastePlan::Gate::Full) {
    ShowFolder(target, plan.shownBox);
    Notice(GetString(plan.fullKey), 1);
    m_model.SetPending(0);
    return;
  }
  auto told = [this](const PasteNotice& notice) {
    return Counts(GetString(notice.key), notice.first, notice.second, notice.third);
  };

  // Each planned record is saved (and a cut's source deleted) on the
  // batch's thread; the model's store lists follow under their lock.
  toolkit::NoticesBatchBox box(Notices(), CString(), GetString(u"MAIN_LAB_TITLE_STR"), kOpPaste);
  const int total = static_cast<int>(plan.items.size());
  const bool cut = m_bCut != 0;
  int attempted = 0, saved = 0, receiversCut = 0;
  _MEC_ERROR failure = MEC_ERROR_SUCCESS;
  const toolkit::BatchCounts counts = m_batches.Run(total > 1 ? &box : nullptr, total, [&](int i) {
    PasteItem& item = plan.items[static_cast<size_t>(i)];
    ++attempted;
    receiversCut += item.trimmed;
    failure = m_model.SavePasted(item, cut);
    if (failure == MEC_ERROR_COMM_FAILURE && target != MEC_LOCATION_PC) return toolkit::BatchStep::LinkLost;
    if (failure != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Stop;
    ++saved;
    return toolkit::BatchStep::Done;
  });

  if (counts.stopped || counts.linkLost) {
    const CString text = told(PasteFailureNotice(plan, attempted));
    if (counts.linkLost) {
      Notice(text, 1);
      ShowFolder(target, plan.shownBox);
    } else {
      ShowFolder(target, plan.items[static_cast<size_t>(attempted - 1)].record.fields.uBoxID);
      ShowFolderSummary(folder);
      Notice(text, 1);
      if (m_bCut) m_model.ClearPasteList();
    }
    m_model.SetPending(0);
    return;
  }
  if (const std::optional<PasteNotice> summary = PasteSummary(plan, attempted, saved)) Notice(told(*summary), 1);
  if (receiversCut > 0) {
    CString text;
    text.Format(GetString(u"SMS_PASTE_RECEIVERS_CUT_STR"), receiversCut, static_cast<int>(plan.receiversLimit));
    Notice(text, 1);
  }
  ShowFolder(target, plan.shownBox);
  ShowFolderSummary(folder);
  if (m_bCut) {
    m_model.ClearClipboard();
    EnablePaste(false);
  } else {
    EnablePaste(true);
  }
  m_model.SetPending(0);
}

// ------------------------------------------------------------------- drag

void CMessagesPaneDlg::OnListBeginDrag(NMHDR*, LRESULT* result) {
  *result = 0;
  OnCopy();
  m_list.SetCapture();
  m_bDragging = TRUE;
}

int CMessagesPaneDlg::CanDropOn(HTREEITEM item) {
  SetIniFileName(u"\\App.Config.ini");
  const bool writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0) != 0;
  if (!item) return 0;
  EnablePaste(false);
  _MEC_MSG_BOX* folder = FolderOf(m_tree, item);
  if (!folder) return 0;
  const bool connected = m_nConnectionState == kLinkUp;
  const int location = folder->eLocation;
  int answer = 0;
  for (const MessageRef& m : m_model.PasteList()) {
    if (!Accepts(*folder, *m)) continue;
    if (writeToSim) {
      answer = location == MEC_LOCATION_PC || connected;
      break;
    }
    if (location == MEC_LOCATION_PC) {
      answer = 1;
      break;
    }
    if (location == MEC_LOCATION_PHONE) {
      if (!connected) continue;
      answer = 1;
      break;
    }
    break;
  }
  if (!answer) return 0;
  EnablePaste(true);

  // The folder under the pointer becomes the selected one, so a drop pastes
  // into the folder the user sees selected.
  m_pCurrentFolder = folder;
  m_tree.SelectItem(item);
  if (location == MEC_LOCATION_PC) {
    if (!m_bPcShown) LoadStore(MEC_LOCATION_PC);
    m_bPcShown = 1;
    m_model.SetCurrentStore(MEC_LOCATION_PC);
  } else if (connected && (location == MEC_LOCATION_PHONE || IsSim(location))) {
    // The phone's stores are marked loaded by their load alone.
    if (!m_bPhoneLoaded) LoadStore(location);
    m_model.SetCurrentStore(location);
  }
  m_nSelectedFolderKind = folder->eBoxType;
  m_pSelectedFolder = folder;
  m_nCurrentBoxId = static_cast<int>(folder->uBoxID);
  SetListHeader(folder->eBoxType);
  return 1;
}
