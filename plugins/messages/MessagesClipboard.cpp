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
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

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
  return ShowModalMessageBox(text, GetString(u"MAIN_LAB_TITLE_STR"), style, 0, nullptr, 1, 0);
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
  const bool box = total > 1;
  if (box) ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, kOpDelete, nullptr, total, 0);

  int location = m_nCurrentStore;
  int deleted = 0;
  for (const MessageRef& record : records) {
    if (!record) {
      if (box) CloseWindowCaption();
      return;
    }
    location = record->Location();
    if (box && GetDialogState() == 1) {
      Notice(GetString(u"SMS_LAB_DELETE_FAIL_STR"), 1);
      break;
    }
    const auto& f = record->fields;
    if (Device().DeleteMessage(f.eType, f.uBoxID, f.uIndex, static_cast<_MEC_LOCATION>(location)) !=
        MEC_ERROR_SUCCESS) {
      if (box) CloseWindowCaption();
      Notice(GetString(u"SMS_LAB_DELETE_FAIL_STR"), 1);
      // The messages deleted before this one are gone from the store: the
      // list must not go on showing them.
      ShowFolder(location, static_cast<uint32_t>(m_nCurrentBoxId));
      return;
    }
    m_model.RemoveFromStore(location, f.uIndex, f.eType);
    ++deleted;
    if (box) UpdateWindowCaption(deleted);
  }
  if (box && deleted < total) CloseWindowCaption();
  Notice(Counts(GetString(u"SMS_SEND_SUCCESS_STR"), deleted, total - deleted, total), 1);
  m_edSummary.SetWindowText(u"");
  ShowFolder(location, static_cast<uint32_t>(m_nCurrentBoxId));
}

void CMessagesPaneDlg::OnClearFolder() {
  // The question names the folder or store that is cleared, as the tree
  // labels it (without its counts).
  CString folder;
  if (HTREEITEM item = m_tree.GetSelectedItem()) folder = m_tree.GetItemText(item);
  if (folder.IsEmpty()) {
    const int label = m_nCurrentStore == MEC_LOCATION_PC ? 0 : m_nCurrentStore == MEC_LOCATION_PHONE ? 1
                      : m_nCurrentStore == MEC_LOCATION_SIM2 ? 4 : 2;
    folder = StoreLabel(label);
  }
  if (const int count = folder.Find(u'('); count > 0) folder = folder.Left(count);
  CString question;
  question.Format(GetString(u"SMS_LAB_CLEAR_FOLDER_STR"), folder.GetString());
  if (Notice(question, 2) == 2) return;
  const int store = m_nCurrentStore;
  const auto boxId = static_cast<uint32_t>(m_nCurrentBoxId);
  if (Device().DeleteBoxMessages(boxId, static_cast<_MEC_LOCATION>(store)) != MEC_ERROR_SUCCESS) {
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
  m_model.m_copyList.clear();
  m_model.m_cutList.clear();
  SetIniFileName(u"\\App.Config.ini");
  const bool writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0) != 0;
  EnablePaste(writeToSim || !m_pCurrentFolder || !IsSim(m_pCurrentFolder->eLocation));
  CollectSelection(mode);
  m_bCut = mode;
}

void CMessagesPaneDlg::CollectSelection(int mode) {
  m_model.m_pasteList.clear();
  std::vector<MessageRef> rows;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    MessageRef m = m_rows.At(m_list.SourceRow(row));
    if (m && MessagesModel::IsMessage(*m)) rows.push_back(std::move(m));
  }
  const int total = static_cast<int>(rows.size());
  const bool box = total > 1;
  if (box) {
    ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, mode ? kOpCut : kOpCopy, nullptr, total, 0);
  }
  int count = 0;
  for (const MessageRef& row : rows) {
    ++count;
    // Each record on the lists is a copy of its own: what happens to the
    // message after Copy or Cut does not change what is pasted.
    auto copy = std::make_shared<StoredMessage>(*row);
    if (copy->Type() == MEC_MSG_MMS) {
      if (copy->Location() == MEC_LOCATION_PHONE) {
        Device().FetchMmsContent(*copy);
      } else if (!copy->data.empty()) {
        std::error_code error;
        const auto size = std::filesystem::file_size(velmar::Utf16ToUtf8(copy->data), error);
        if (!error) copy->fields.uSizeofMsgData = static_cast<uint32_t>(size);
      }
    }
    m_model.m_pasteList.push_back(std::move(copy));
    if (box) UpdateWindowCaption(count);
  }
  (mode ? m_model.m_cutList : m_model.m_copyList) = m_model.m_pasteList;
}

// ------------------------------------------------------------------- paste

void CMessagesPaneDlg::OnPaste() {
  _MEC_MSG_BOX* const folder = m_pCurrentFolder;
  if (!folder) return;
  const int target = folder->eLocation;
  const bool connected = m_nConnectionState == kLinkUp;
  const std::vector<MessageRef> pasteList = m_model.m_pasteList;
  const int total = static_cast<int>(pasteList.size());
  const bool reachable = target == MEC_LOCATION_PC || (connected && (target == MEC_LOCATION_PHONE || IsSim(target)));
  if (!reachable || !MessagesModel::AcceptsAny(*folder, pasteList)) return;
  const bool root = folder->uBoxID == kWholeStore;
  const CString title = GetString(u"MAIN_LAB_TITLE_STR");

  // A SIM card takes single-part received SMS only; the others count as not
  // pasted.
  std::vector<StoredMessage> work;
  for (const MessageRef& m : pasteList) {
    if (!IsSim(target) || SimTakes(*m)) work.push_back(*m);
  }
  int candidates = 0;
  for (const StoredMessage& m : work) candidates += MessagesModel::IsMessage(m) && Accepts(*folder, m);
  int considered = candidates, attempted = 0;
  bool notify = false;
  m_nPending = 1;
  bool box = false;
  auto closeBox = [&] {
    if (box) CloseWindowCaption();
    box = false;
  };
  const uint32_t shownBox = root ? kWholeStore : folder->uBoxID;

  // A copy must fit whole; a move goes as far as the free slots reach, and
  // into a store without one it cannot start.
  if (m_bCut ? GetFreeSlots(target) <= 0 : IsStoreFull(target) != 0) {
    const char16_t* key = target == MEC_LOCATION_PC      ? u"SMS_COUNT_FULL_PC"
                          : target == MEC_LOCATION_PHONE ? u"SMS_COUNT_FULL_ME"
                          : target == MEC_LOCATION_SIM2  ? u"SMS_COUNT_FULL_SIM2"
                          : TwoSims()                    ? u"SMS_COUNT_FULL_SIM1"
                                                         : u"SMS_COUNT_FULL_SIM";
    ShowFolder(target, shownBox);
    Notice(GetString(key), 1);
    m_nPending = 0;
    return;
  }

  const int free = GetFreeSlots(target);
  const size_t receiversLimit = ReceiversLimit(target);
  int saved = 0, receiversCut = 0;
  bool refused = false;
  for (StoredMessage& record : work) {
    // A store without a free slot takes nothing, whatever the slots' count.
    if (free <= 0 || saved >= free) break;
    if (box && GetDialogState() == 1) break;
    if (!MessagesModel::IsMessage(record)) continue;
    const StoredMessage::Fields source = record.fields;
    if (record.Type() == MEC_MSG_MMS) {
      record.fields.uMmsOffset = static_cast<uint32_t>(
          GetMmsBodyOffset(CString(record.data), static_cast<int>(record.fields.uSizeofMsgData)));
    }
    record.fields.eLocation = target;
    if (root) {
      const std::optional<uint32_t> to = RootBoxFor(record.Status(), target, m_boxIds);
      if (!to) {
        // What was saved stays saved, and the user is told how far it went.
        refused = true;
        break;
      }
      record.fields.uBoxID = *to;
    } else {
      if (!Accepts(*folder, record)) continue;
      record.fields.uBoxID = folder->uBoxID;
    }
    notify = true;
    if (candidates > 1 && !box) {
      ShowModalMessageBox(CString(), title, 8, kOpPaste, nullptr, candidates, 0);
      box = true;
    }
    ++attempted;
    if (box) UpdateWindowCaption(attempted);
    const bool trimmed = TrimReceivers(record.to, receiversLimit);
    receiversCut += trimmed;
    considered = static_cast<int>(work.size());
    const _MEC_ERROR result = Device().SaveMessage(record);
    if (result != MEC_ERROR_SUCCESS) {
      closeBox();
      const CString text =
          Counts(GetString(u"SMS_SEND_SUCCESS_STR"), attempted - 1, considered - attempted + 1, considered);
      if (result == MEC_ERROR_COMM_FAILURE && target != MEC_LOCATION_PC) {
        Notice(text, 1);
        ShowFolder(target, shownBox);
      } else {
        ShowFolder(target, record.fields.uBoxID);
        ShowFolderSummary(folder);
        if (notify) Notice(text, 1);
        if (m_bCut) m_model.m_pasteList.clear();
      }
      m_nPending = 0;
      return;
    }
    ++saved;
    const bool last = saved >= free;
    if (last) considered = saved;
    // A move deletes its source only once the copy is stored, and keeps it
    // when the copy lost receivers the store could not hold.
    if (m_bCut && !trimmed &&
        Device().DeleteMessage(source.eType, source.uBoxID, source.uIndex,
                               static_cast<_MEC_LOCATION>(source.eLocation)) == MEC_ERROR_SUCCESS) {
      m_model.RemoveFromStore(source.eLocation, source.uIndex, source.eType);
    }
    m_model.AddToStore(target, record);
    if (last) break;
  }

  closeBox();
  if (considered == total) {
    if (notify || refused) {
      Notice(Counts(GetString(u"SMS_SEND_SUCCESS_STR"), attempted, considered - attempted, considered), 1);
    }
  } else {
    const int notPasted = total - attempted;
    Notice(notPasted > 0 ? Counts(GetString(u"SMS_SEND_RESULT_STR"), attempted, notPasted, total)
                         : Counts(GetString(u"SMS_SEND_SUCCESS_STR"), attempted, 0, total),
           1);
  }
  if (receiversCut > 0) {
    CString text;
    text.Format(GetString(u"SMS_PASTE_RECEIVERS_CUT_STR"), receiversCut, static_cast<int>(receiversLimit));
    Notice(text, 1);
  }
  ShowFolder(target, shownBox);
  ShowFolderSummary(folder);
  if (m_bCut) {
    m_model.m_cutList.clear();
    m_model.m_copyList.clear();
    m_model.m_pasteList.clear();
    EnablePaste(false);
  } else {
    EnablePaste(true);
  }
  m_nPending = 0;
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
  for (const MessageRef& m : m_model.m_pasteList) {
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
    m_nCurrentStore = MEC_LOCATION_PC;
  } else if (connected && (location == MEC_LOCATION_PHONE || IsSim(location))) {
    // The phone's stores are marked loaded by their load alone.
    if (!m_bPhoneLoaded) LoadStore(location);
    m_nCurrentStore = location;
  }
  m_nSelectedFolderKind = folder->eBoxType;
  m_pSelectedFolder = folder;
  m_nCurrentBoxId = static_cast<int>(folder->uBoxID);
  SetListHeader(folder->eBoxType);
  return 1;
}
