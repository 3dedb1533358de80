// The message list: row texts, icons and the fill.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace {

constexpr int kMaxContentChars = 2000;

const char16_t* StatusKey(int status) {
  static const char16_t* const keys[] = {u"MEC_MSG_STATUS_ALL", u"MEC_MSG_RECEIVED_READ", u"MEC_MSG_RECEIVED_UNREAD",
                                         u"MEC_MSG_SENT",       u"MEC_MSG_UNSENT",        u"MEC_MSG_DRAFT",
                                         u"MEC_MSG_PRESET"};
  return status >= 0 && status <= 6 ? keys[status] : nullptr;
}

const char16_t* TypeKey(int type) {
  switch (type) {
    case MEC_MSG_TYPE_ALL: return u"MEC_MSG_TYPE_ALL";
    case MEC_MSG_SMS: return u"MEC_MSG_SMS";
    case MEC_MSG_MMS: return u"MEC_MSG_MMS";
    case MEC_MSG_PUSH: return u"MEC_MSG_PUSH";
    case MEC_MSG_VCARD: return u"MEC_MSG_VCARD";
    case MEC_MSG_VCALENDAR: return u"MEC_MSG_VCALENDAR";
    default: return nullptr;
  }
}

// List icon by status: read, unread, draft, sent, send failed.
int IconOf(int status) {
  switch (status) {
    case MEC_MSG_RECEIVED_READ: return 0;
    case MEC_MSG_RECEIVED_UNREAD: return 1;
    case MEC_MSG_DRAFT: return 2;
    case MEC_MSG_SENT: return 3;
    case MEC_MSG_UNSENT: return 4;
    default: return -1;
  }
}

}  // namespace

CString CMessagesPaneDlg::GetMatchTail(const CString& number) const {
  int length = GetIniInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8);
  if (length > 0 && number.GetLength() > length) return number.Right(length);
  return number;
}

CString CMessagesPaneDlg::NumbersToNames(const CString& numbers) {
  const bool familyFirst = GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  CString result;
  int start = 0;
  while (true) {
    int end = numbers.Find(u';', start);
    CString item = end < 0 ? numbers.Mid(start) : numbers.Mid(start, end - start);
    WCHAR first[260] = {}, second[260] = {};
    Device().FindContactByNumber(GetMatchTail(item), first, second);
    first[259] = second[259] = 0;
    if (!first[0] && !second[0]) {
      result += item + u";";
    } else {
      CString a(familyFirst ? second : first), b(familyFirst ? first : second);
      result += u"<" + a + u" " + b + u">" + item + u";";
    }
    if (end < 0) break;
    start = end + 1;
  }
  if (!result.IsEmpty() && result[result.GetLength() - 1] == u';') result = result.Left(result.GetLength() - 1);
  m_strNames = result;
  return result;
}

CMessagesPaneDlg::RowTexts CMessagesPaneDlg::TextsOf(const StoredMessage& m) {
  RowTexts row;
  std::u16string from = FieldText(m.fields.szFromNumber, 650);
  std::u16string to = FieldText(m.fields.szToNumber, 1000);
  if (from.empty()) row.contact = NumbersToNames(CString(to.c_str()));
  else if (to.empty()) row.contact = NumbersToNames(CString(from.c_str()));

  const bool titled = m.fields.eType == MEC_MSG_MMS || m.fields.eType == MEC_MSG_PUSH;
  const std::u16string& content = titled ? m.title : m.data;
  row.content = CString(content.substr(0, kMaxContentChars).c_str());

  const _MEC_DATE_TIME& t = m.fields.time;
  if (GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0) {
    row.date.Format(u"%02d-%02d-%04d %02d:%02d:%02d", t.uDay, t.uMonth, t.uYear, t.uHour, t.uMinute, t.uSecond);
  } else {
    row.date.Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
  }
  if (const char16_t* key = StatusKey(m.fields.eStatus)) row.status = GetString(key);
  if (const char16_t* key = TypeKey(m.fields.eType)) row.type = GetString(key);
  return row;
}

void CMessagesPaneDlg::FillList(const std::vector<StoredMessage>& records) {
  EnableCommandButtons(FALSE);
  UpdateUnreadFlag();
  const int column = m_list.GetSortColumn();
  const BOOL ascending = m_list.IsSortAscending();
  ClearList();
  for (const StoredMessage& m : records) {
    RowTexts row = TextsOf(m);
    int index = m_list.AddItem(row.contact.GetString(), row.content.GetString(), row.date.GetString(),
                               row.status.GetString(), row.type.GetString());
    if (index < 0) continue;
    m_list.SetItemData(index, reinterpret_cast<DWORD_PTR>(new StoredMessage(m)));
    if (int icon = IconOf(m.fields.eStatus); icon >= 0) {
      m_list.SetItem(index, 0, LVIF_IMAGE, nullptr, icon, 0, 0, 0);
    }
  }
  if (column >= 0) m_list.Sort(column, ascending);
}


// ------------------------------------------------------------ the stores

namespace {

// The store list of a location, or null.
template <class Lists>
auto* StoreOf(Lists& stores, int location) {
  int index = StoreIndexOf(location);
  return index < 0 ? nullptr : &stores[index];
}

bool IsMessage(const StoredMessage& m) { return m.fields.eType == MEC_MSG_SMS || m.fields.eType == MEC_MSG_MMS; }

}  // namespace

void CMessagesPaneDlg::ReadStore(int location) {
  if (StoreIndexOf(location) < 0) return;
  std::vector<StoredMessage> read;
  MessagesDevice& device = Device();
  // The device layer fills the two texts on the C heap and frees what the
  // record held at the next read: the same record goes to every read, and the
  // texts of the last one are freed here.
  _MEC_MSG_MESSAGE record{};
  record.eLocation = location;
  for (_MEC_ERROR r = device.GetFirstMessage(&record); r == MEC_ERROR_SUCCESS; r = device.GetNextMessage(&record)) {
    read.push_back(StoredMessage::FromFacade(record));
    WCHAR* title = record.pTitle;
    WCHAR* data = record.pMsgData;
    record = _MEC_MSG_MESSAGE{};
    record.pTitle = title;
    record.pMsgData = data;
    record.eLocation = location;
  }
  std::free(record.pTitle);
  std::free(record.pMsgData);
  std::lock_guard lock(m_storeLock);
  *StoreOf(m_stores, location) = std::move(read);
}

void CMessagesPaneDlg::LoadStore(int location) {
  ReadStore(location);
  std::vector<StoredMessage> all = StoreCopy(location);
  FillList(all);
  m_nListedCount = static_cast<int>(all.size());
  m_shown = std::move(all);
}

std::vector<StoredMessage> CMessagesPaneDlg::StoreCopy(int location) const {
  std::lock_guard lock(m_storeLock);
  auto* store = StoreOf(m_stores, location);
  return store ? *store : std::vector<StoredMessage>{};
}

void CMessagesPaneDlg::ShowFolder(int location, uint32_t boxId) {
  UpdateAllTreeCounts();
  std::vector<StoredMessage> copy;
  if (location == MEC_LOCATION_PC || m_nConnectionState == kLinkUp) copy = StoreCopy(location);
  if (boxId != 0xFFFFFFFFu) std::erase_if(copy, [&](const StoredMessage& m) { return m.fields.uBoxID != boxId; });
  FillList(copy);
  m_nListedCount = static_cast<int>(copy.size());
  m_shown = std::move(copy);
}

bool CMessagesPaneDlg::BoxAcceptsType(uint8_t types, int type) {
  switch (type) {
    case MEC_MSG_TYPE_ALL: return (types & 0x07) != 0;
    case MEC_MSG_SMS: return (types & 0x01) != 0;
    case MEC_MSG_MMS: return (types & 0x02) != 0;
    case MEC_MSG_PUSH: return (types & 0x04) != 0;
    default: return false;
  }
}

bool CMessagesPaneDlg::BoxAcceptsStatus(uint8_t statuses, int status) {
  if (status == MEC_MSG_STATUS_ALL) return (statuses & 0x3F) != 0;
  if (status >= 1 && status <= 6) return (statuses & (1u << (status - 1))) != 0;
  return false;
}

void CMessagesPaneDlg::UpdateUnreadFlag() {
  bool unread = false;
  {
    std::lock_guard lock(m_storeLock);
    for (int store : {kStorePc, kStorePhone, kStoreSim}) {
      for (const StoredMessage& m : m_stores[store]) {
        if (IsMessage(m) && m.fields.eStatus == MEC_MSG_RECEIVED_UNREAD) unread = true;
      }
    }
  }
  WriteIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG ", unread ? 1 : 0);
  if (HWND main = ::FindWindowW(nullptr, GetString(u"MAIN_LAB_TITLE_STR"))) ::SendMessageW(main, kMsgUnreadFlag, 0, 0);
}


// ------------------------------------------------------------- the clicks

void CMessagesPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  SetIniFileName(u"\\App.Config.ini");
  const int writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0);
  *result = 0;
  const bool connected = m_nConnectionState == kLinkUp;

  TVHITTESTINFO hit{};
  hit.pt = m_tree.m_ptLastPress;
  HTREEITEM item = m_tree.HitTest(&hit);
  m_hClickedItem = item;
  if (item && (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMSTATEICON))) {
    if (auto* folder = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(item))) {
      m_pCurrentFolder = folder;
      const int location = folder->eLocation;
      const bool sim = location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2;
      m_btNew.EnableWindow(location == MEC_LOCATION_PC || (location == MEC_LOCATION_PHONE && connected));
      if (sim) m_btNew.EnableWindow(FALSE);
      if (location == MEC_LOCATION_PC) {
        m_bPcShown = 1;
        LoadStore(MEC_LOCATION_PC);
        m_nCurrentStore = MEC_LOCATION_PC;
      } else if (location == MEC_LOCATION_PHONE || sim) {
        if (connected) {
          if (!m_bPhoneLoaded && !m_nAutoLoad) LoadPhoneStoresWithProgress();
          LoadStore(location);
        }
        if (location == MEC_LOCATION_PHONE || connected) m_nCurrentStore = location;
      }
      m_nSelectedFolderKind = folder->eBoxType;
      m_pSelectedFolder = folder;
      m_nCurrentBoxId = static_cast<int>(folder->uBoxID);
      SetListHeader(folder->eBoxType);
      ShowFolder(location, folder->uBoxID);
      ShowFolderSummary(folder);
    }
  }

  for (CButtonST* b : {&m_btEdit, &m_btDelete, &m_btCopy, &m_btCut, &m_btReply, &m_btForward, &m_btPaste}) {
    b->EnableWindow(FALSE);
  }
  if (m_hContextMenu) {
    for (UINT id : {kCmdReplySms, kCmdReplyMms, kCmdForward, kCmdPaste}) EnableMenuItem(m_hContextMenu, id, MF_GRAYED);
  }

  if (!m_pCurrentFolder) return;
  const _MEC_MSG_BOX& folder = *m_pCurrentFolder;
  bool accepts = false;
  for (const StoredMessage& m : m_pasteList) {
    if (BoxAcceptsType(folder.uSupportMsgType, m.fields.eType) && BoxAcceptsStatus(folder.uSupportMsgStatus, m.fields.eStatus)) {
      accepts = true;
      break;
    }
  }
  if (!accepts) return;
  bool paste = false;
  if (writeToSim) {
    paste = folder.eLocation == MEC_LOCATION_PC || connected;
    const int store = m_nCurrentStore;
    if ((store == MEC_LOCATION_SIM && GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0) == 0) ||
        (store == MEC_LOCATION_SIM2 && GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0) == 0)) {
      paste = false;
    }
  } else {
    paste = folder.eLocation == MEC_LOCATION_PC || (folder.eLocation == MEC_LOCATION_PHONE && connected);
  }
  m_btPaste.EnableWindow(paste);
  if (m_hContextMenu) EnableMenuItem(m_hContextMenu, kCmdPaste, paste ? MF_ENABLED : MF_GRAYED);
}

bool CMessagesPaneDlg::InPcTree(HTREEITEM item) const {
  for (; item; item = m_tree.GetParentItem(item)) {
    if (item == m_hRootItems[kStorePc]) return true;
  }
  return false;
}

void CMessagesPaneDlg::ShowPcRoot() {
  HTREEITEM pc = m_hRootItems[kStorePc];
  auto* folder = pc ? reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(pc)) : nullptr;
  if (!folder) return;
  m_tree.SelectItem(pc);
  m_hClickedItem = pc;
  m_pCurrentFolder = folder;
  m_pSelectedFolder = folder;
  m_nSelectedFolderKind = folder->eBoxType;
  m_nCurrentBoxId = -1;
  m_bPcShown = 1;
  m_nCurrentStore = MEC_LOCATION_PC;
  m_btNew.EnableWindow(TRUE);
  SetListHeader(folder->eBoxType);
  ShowFolder(MEC_LOCATION_PC, folder->uBoxID);
  ShowFolderSummary(folder);
}

void CMessagesPaneDlg::OnListClick(NMHDR*, LRESULT* result) {
  *result = 0;
  HandleListClick();
}

void CMessagesPaneDlg::HandleListClick() {
  CString titles[5];
  m_nListColumns = 0;
  for (int column = 0; column < 5; ++column) {
    WCHAR buffer[256] = {};
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer;
    info.cchTextMax = 256;
    if (!m_list.GetColumn(column, &info)) break;
    titles[column] = buffer;
    ++m_nListColumns;
  }
  std::vector<int> selected;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    selected.push_back(row);
  }
  m_nSelectionCount = static_cast<int>(selected.size());

  CString summary;
  if (selected.size() == 1) {
    for (int column = 0; column < 4; ++column) {
      if (column) summary += u"\r\n";
      summary += titles[column] + u":  " + m_list.GetItemText(selected[0], column);
    }
  }
  m_edSummary.SetWindowText(summary);

  m_btDelete.EnableWindow(FALSE);
  m_btCopy.EnableWindow(FALSE);
  m_btCut.EnableWindow(FALSE);
  auto rowRecord = [&](int row) { return reinterpret_cast<StoredMessage*>(m_list.GetItemData(row)); };
  if (!selected.empty()) {
    for (int row : selected) {
      StoredMessage* m = rowRecord(row);
      if (!m) continue;
      m_pSelected = m;
      if (IsMessage(*m)) {
        m_btCopy.EnableWindow(TRUE);
        m_btCut.EnableWindow(TRUE);
        break;
      }
    }
    m_btDelete.EnableWindow(TRUE);
    if (m_nCurrentStore == MEC_LOCATION_SIM || m_nCurrentStore == MEC_LOCATION_SIM2) {
      m_btDelete.EnableWindow(FALSE);
      m_btCut.EnableWindow(FALSE);
    }
  }
  const StoredMessage& m = *m_pSelected;
  const bool one = selected.size() == 1 && IsMessage(m);
  const int status = m.fields.eStatus;
  m_btEdit.EnableWindow(one && (status == MEC_MSG_UNSENT || status == MEC_MSG_DRAFT));
  m_btReply.EnableWindow(one && (status == MEC_MSG_RECEIVED_READ || status == MEC_MSG_RECEIVED_UNREAD));
  m_btForward.EnableWindow(one && status >= MEC_MSG_RECEIVED_READ && status <= MEC_MSG_UNSENT);

  m_btSend.EnableWindow(FALSE);
  if (m_nConnectionState == kLinkUp && !selected.empty()) {
    bool sendable = true, sms = false, mms = false;
    for (int row : selected) {
      StoredMessage* r = rowRecord(row);
      if (!r || (r->fields.eStatus != MEC_MSG_UNSENT && r->fields.eStatus != MEC_MSG_DRAFT)) {
        sendable = false;
        break;
      }
      sms |= r->fields.eType == MEC_MSG_SMS;
      mms |= r->fields.eType == MEC_MSG_MMS;
    }
    if (sendable) {
      m_btSend.EnableWindow(TRUE);
      m_bSendSms = sms && !mms ? 1 : (!sms && mms ? 0 : 1);
      m_bSendMms = mms && !sms ? 1 : (sms && !mms ? 0 : 1);
    }
  }
}

void CMessagesPaneDlg::OnSearchChange() {
  if (m_bSearchHint) return;
  FillList(m_shown);
  CString search;
  m_edSearch.GetWindowText(search);
  if (search.IsEmpty()) return;
  search.MakeUpper();
  for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
    CString text = m_list.GetItemText(row, 0) + u" " + m_list.GetItemText(row, 1) + u" ";
    text.MakeUpper();
    if (text.Find(search) < 0) {
      delete reinterpret_cast<StoredMessage*>(m_list.GetItemData(row));
      m_list.DeleteItem(row);
    }
  }
}
