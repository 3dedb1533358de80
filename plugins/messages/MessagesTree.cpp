// The folder tree's roots, the list's columns and icons, and what the
// window needs of them to come up and to change its language.
#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"

using namespace messages;

namespace {

constexpr COLORREF kDefaultMask = RGB(255, 0, 255);

COLORREF MaskColour() {
  return static_cast<COLORREF>(
      GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", static_cast<int>(kDefaultMask)));
}

// The file of a picture the skin names in [UI_SMS_SECTION]: the program
// folder, the skin folder, then the key's value, found without regard to case.
CString SkinPicture(LPCWSTR pictureKey, LPCWSTR fallback) {
  CString path = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  path += GetSkinString(u"UI_SMS_SECTION", pictureKey, fallback);
  std::string file = velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.GetString())));
  return CString(velmar::Utf8ToUtf16(file).c_str());
}

// A blank picture stands in for one that cannot be read, so that every later
// image keeps the index the window gives it.
void AddPicture(CImageList& list, LPCWSTR key, LPCWSTR fallback, COLORREF mask) {
  toolkit::AddSkinPicture(list, SkinPicture(key, fallback), mask);
}

// Box type -> the language key of its node and summary text.
const char16_t* BoxKey(int boxType) {
  switch (boxType) {
    case MEC_MSG_BOX_INBOX: return u"STR_Sms_Main_TreeNode_Recv_Box";
    case MEC_MSG_BOX_OUTBOX: return u"STR_Sms_Main_TreeNode_UnSent_Box";
    case MEC_MSG_BOX_DRAFTS: return u"STR_Sms_Main_TreeNode_Draft_Box";
    case MEC_MSG_BOX_SENT: return u"STR_Sms_Main_TreeNode_Sent_Box";
    default: return nullptr;
  }
}

}  // namespace

// ------------------------------------------------------------------ tree

namespace {

_MEC_MSG_BOX* RecordOf(const CTreeCtrl& tree, HTREEITEM item) {
  return item ? reinterpret_cast<_MEC_MSG_BOX*>(tree.GetItemData(item)) : nullptr;
}

// A node's label without its count: what comes before the "(" of the count,
// or before a "%" of a label that is still a format (a blank before it
// stays, so the count comes back in its place).
CString WithoutCount(CString label) {
  int end = label.Find(u'(');
  if (end < 0) end = label.Find(u'%');
  return end >= 0 ? label.Left(end) : label;
}

}  // namespace

CMessagesPaneDlg::BoxCounts CMessagesPaneDlg::ReadBoxCounts(const _MEC_MSG_BOX& box, bool subFolder) {
  const int location = box.eLocation;
  auto count = [&](int selector, int type, int status) {
    return MessagesModel::CountInBox(selector, box.uBoxID, type, status, location);
  };
  BoxCounts counts;
  if (subFolder) {
    counts.first = count(MEC_MSG_BOX_ALL, MEC_MSG_SMS, 0);
    return counts;
  }
  switch (box.eBoxType) {
    case MEC_MSG_BOX_INBOX:
      counts.first = count(MEC_MSG_BOX_INBOX, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD);
      counts.second = count(MEC_MSG_BOX_INBOX, MEC_MSG_SMS, MEC_MSG_RECEIVED_READ);
      break;
    case MEC_MSG_BOX_OUTBOX: counts.first = count(MEC_MSG_BOX_OUTBOX, MEC_MSG_SMS, MEC_MSG_UNSENT); break;
    case MEC_MSG_BOX_DRAFTS: counts.first = count(MEC_MSG_BOX_OUTBOX, MEC_MSG_SMS, MEC_MSG_DRAFT); break;
    case MEC_MSG_BOX_SENT: counts.first = count(MEC_MSG_BOX_SENT, MEC_MSG_SMS, MEC_MSG_SENT); break;
    default: break;
  }
  return counts;
}

CString CMessagesPaneDlg::BoxText(const _MEC_MSG_BOX& box, bool subFolder, const BoxCounts& counts) {
  CString text;
  if (subFolder) {
    text.Format(u"%s(%d)", FieldText(box.szName, 1024).c_str(), counts.first);
    return Cut260(text);
  }
  switch (box.eBoxType) {
    case MEC_MSG_BOX_INBOX:
      text.Format(GetString(BoxKey(box.eBoxType)), counts.first, counts.first + counts.second);
      break;
    case MEC_MSG_BOX_OUTBOX:
    case MEC_MSG_BOX_DRAFTS:
    case MEC_MSG_BOX_SENT: text.Format(GetString(BoxKey(box.eBoxType)), counts.first); break;
    default: text = CString(FieldText(box.szName, 1024).c_str()); break;
  }
  return Cut260(text);
}

void CMessagesPaneDlg::ReadStores(const std::function<void()>& read) {
  // A count asked while the store job already runs (a send the window takes
  // while it waits for a command's job) is read here, as it always was.
  if (m_storeJob.Running()) {
    read();
    return;
  }
  RunStoreJob([&read](toolkit::JobContext&) {
    read();
    return MEC_ERROR_SUCCESS;
  });
}

void CMessagesPaneDlg::IconsOf(const _MEC_MSG_BOX& box, bool subFolder, bool, int& image, int& selected) const {
  // Pairs: inbox 6, outbox-key picture 8, drafts 10, sent-key picture 12.
  int pair = 10;
  if (!subFolder && box.eBoxType == MEC_MSG_BOX_INBOX) pair = 6;
  else if (!subFolder && box.eBoxType == MEC_MSG_BOX_OUTBOX) pair = 12;
  else if (!subFolder && box.eBoxType == MEC_MSG_BOX_SENT) pair = 8;
  image = m_nTreeIcons[pair];
  selected = m_nTreeIcons[pair + 1];
}

void CMessagesPaneDlg::BuildBoxNodes(int location) {
  HTREEITEM store = nullptr;
  for (HTREEITEM i = m_tree.GetRootItem(); i; i = m_tree.GetNextSiblingItem(i)) {
    const _MEC_MSG_BOX* r = RecordOf(m_tree, i);
    if (r && r->eLocation == location && r->eBoxType == MEC_MSG_BOX_ALL) {
      store = i;
      break;
    }
  }
  if (!store || m_tree.GetChildItem(store)) return;

  // The folders and their counts are read on the store job; the items are
  // made here.
  struct Folder {
    _MEC_MSG_BOX box;
    bool subFolder;
    BoxCounts counts;
  };
  std::vector<Folder> folders;
  ReadStores([&folders, location] {
    for (const _MEC_MSG_BOX& read : MessagesModel::Folders(location)) {
      const bool subFolder = !folders.empty() && read.nRootBoxID != -1;
      folders.push_back({read, subFolder, ReadBoxCounts(read, subFolder)});
    }
  });
  HTREEITEM lastFolder = nullptr;
  bool first = true;
  for (const Folder& folder : folders) {
    auto box = std::make_unique<_MEC_MSG_BOX>(folder.box);
    const bool subFolder = folder.subFolder;
    int image = 0, selected = 0;
    IconsOf(*box, subFolder, first, image, selected);
    HTREEITEM parent = subFolder && lastFolder ? lastFolder : store;
    HTREEITEM item = m_tree.InsertItem(BoxText(*box, subFolder, folder.counts), image, selected, parent, TVI_LAST);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(box.get()));
    if (!subFolder) {
      lastFolder = item;
      const bool pc = location == MEC_LOCATION_PC;
      if (box->eBoxType == MEC_MSG_BOX_SENT) (pc ? m_hPcSentItem : m_hPhoneSentItem) = item;
      if (box->eBoxType == MEC_MSG_BOX_DRAFTS) (pc ? m_hPcDraftItem : m_hPhoneDraftItem) = item;
      m_model.SetBoxId(MessagesModel::BoxSlot(location, box->eBoxType), box->uBoxID);
    }
    m_boxRecords.push_back(std::move(box));
    first = false;
  }
  if (m_hRootItems[kStorePc]) m_tree.Expand(m_hRootItems[kStorePc], TVE_EXPAND);
  if (m_hRootItems[kStorePhone]) m_tree.Expand(m_hRootItems[kStorePhone], TVE_EXPAND);
}

void CMessagesPaneDlg::RebuildPhoneRoot() {
  InsertRoot(kStorePhone, MEC_LOCATION_PHONE, StoreLabel(1), 2, m_hRootItems[kStorePc]);
}

// The SIM texts name where their count goes; a SIM node never shows the
// text without it.
CString CMessagesPaneDlg::SimCountLabel(int label, int location) {
  // A store the last load could not read has no count to show: the device
  // layer's would be one of nothing read.
  if (m_model.StoreNotRead(location)) return WithoutCount(StoreLabel(label));
  int count = 0;
  ReadStores([&count, location] { count = MessagesModel::Count(location); });
  return toolkit::FormatCountLabel(StoreLabel(label), count);
}

void CMessagesPaneDlg::UpdateTreeCounts(HTREEITEM node) {
  const _MEC_MSG_BOX* root = RecordOf(m_tree, node);
  if (!root) return;
  // What the node and its folders show, read on the store job: the store's
  // count, then each folder's total (and the first's unread ones).
  int counted = -1;
  if (node == m_hRootItems[kStorePc] || node == m_hRootItems[kStorePhone]) counted = root->eLocation;
  else if (node == m_hRootItems[kStoreSim]) counted = MEC_LOCATION_SIM;
  else if (node == m_hRootItems[kStoreSim2]) counted = MEC_LOCATION_SIM2;
  struct Child {
    HTREEITEM item;
    _MEC_MSG_BOX box;
    bool first;
    int total = 0, unread = 0;
  };
  std::vector<Child> children;
  bool first = true;
  for (HTREEITEM child = m_tree.GetChildItem(node); child; child = m_tree.GetNextSiblingItem(child), first = false) {
    if (const _MEC_MSG_BOX* box = RecordOf(m_tree, child)) children.push_back({child, *box, first});
  }
  // A store the last load could not read, and its folders, show no counts.
  if (counted >= 0 && m_model.StoreNotRead(counted)) {
    CString label = m_tree.GetItemText(node);
    if (node == m_hRootItems[kStoreSim]) label = StoreLabel(TwoSims() ? 3 : 2);
    else if (node == m_hRootItems[kStoreSim2]) label = StoreLabel(4);
    m_tree.SetItemText(node, Cut260(WithoutCount(label)));
    for (const Child& c : children) m_tree.SetItemText(c.item, Cut260(WithoutCount(m_tree.GetItemText(c.item))));
    return;
  }
  int storeCount = 0;
  ReadStores([&] {
    if (counted >= 0) storeCount = MessagesModel::Count(counted);
    for (Child& c : children) {
      c.total = MessagesModel::CountInBox(c.box.eBoxType, c.box.uBoxID, 0, 0, c.box.eLocation);
      if (c.first) c.unread = MessagesModel::CountInBox(c.box.eBoxType, c.box.uBoxID, 0, MEC_MSG_RECEIVED_UNREAD, c.box.eLocation);
    }
  });

  CString label;
  if (node == m_hRootItems[kStorePc] || node == m_hRootItems[kStorePhone]) {
    CString text = m_tree.GetItemText(node);
    if (int paren = text.Find(u'('); paren >= 0) text = text.Left(paren);
    label.Format(u"%s(%d)", text.GetString(), storeCount);
  } else if (node == m_hRootItems[kStoreSim]) {
    label = toolkit::FormatCountLabel(StoreLabel(TwoSims() ? 3 : 2), storeCount);
  } else if (node == m_hRootItems[kStoreSim2]) {
    label = toolkit::FormatCountLabel(StoreLabel(4), storeCount);
  }
  if (!label.IsEmpty()) m_tree.SetItemText(node, Cut260(label));

  for (const Child& c : children) {
    const HTREEITEM child = c.item;
    const int total = c.total;
    CString text = m_tree.GetItemText(child);
    if (int paren = text.Find(u'('); paren >= 0) text = text.Left(paren);
    CString childLabel;
    if (c.first) {
      const int unread = c.unread;
      childLabel.Format(u"%s(%d/%d)", text.GetString(), unread, total);
      if (unread >= 1) {
        WriteIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG ", 1);
        NotifyUnreadFlag();
      }
    } else {
      childLabel.Format(u"%s(%d)", text.GetString(), total);
    }
    m_tree.SetItemText(child, Cut260(childLabel));
  }
}

void CMessagesPaneDlg::UpdateAllTreeCounts() {
  if (!m_tree.GetSafeHwnd()) return;
  UpdateTreeCounts(m_hRootItems[kStorePc]);
  UpdateTreeCounts(m_hRootItems[kStorePhone]);
  UpdateTreeCounts(m_hRootItems[kStoreSim]);
  if (TwoSims()) UpdateTreeCounts(m_hRootItems[kStoreSim2]);
}

HTREEITEM CMessagesPaneDlg::InsertRoot(int store, int location, const CString& label, int iconPair, HTREEITEM after) {
  auto record = std::make_unique<_MEC_MSG_BOX>();
  const size_t n = std::min<size_t>(static_cast<size_t>(label.GetLength()), 1023);
  std::copy_n(label.GetString(), n, record->szName);
  record->uBoxID = static_cast<uint32_t>(-1);
  record->nRootBoxID = -1;
  record->eBoxType = MEC_MSG_BOX_ALL;
  record->eLocation = location;
  const bool sim = location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2;
  record->uSupportMsgType = sim ? 1 : 7;
  record->uSupportMsgStatus = sim ? 3 : 31;
  HTREEITEM item = m_tree.InsertItem(label, m_nTreeIcons[iconPair], m_nTreeIcons[iconPair + 1], TVI_ROOT, after);
  m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(record.get()));
  m_rootBoxes[store] = std::move(record);
  m_hRootItems[store] = item;
  return item;
}

void CMessagesPaneDlg::BuildStoreTree() {
  m_tree.DeleteAllItems();

  m_treeImages.DeleteImageList();
  m_treeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  const COLORREF mask = MaskColour();
  struct Icon {
    const char16_t* key;
    const char16_t* fallback;
  };
  static const Icon kIcons[14] = {
      {u"UI_SMS_PC.IMAGE", u"\\pc.BMP"},
      {u"UI_SMS_PC_SEL.IMAGE", u"\\pcSelect.BMP"},
      {u"UI_SMS_ME.IMAGE", u"\\phone.BMP"},
      {u"UI_SMS_ME_SEL.IMAGE", u"\\phoneSelect.BMP"},
      {u"UI_SMS_SIM.IMAGE", u"\\SIM.BMP"},
      {u"UI_SMS_SIM_SEL.IMAGE", u"\\SIMSelect.BMP"},
      {u"UI_SMS_INBOX.IMAGE", u"\\inBox.bmp"},
      {u"UI_SMSSEL_INBOX_SEL.IMAGE", u"\\inBoxSelect.bmp"},
      {u"UI_SMS_OUTBOX.IMAGE", u"\\outBox.bmp"},
      {u"UI_SMSSEL_OUTBOX_SEL.IMAGE", u"\\outBoxSelect.bmp"},
      {u"UI_SMS_DRAFTBOX.IMAGE", u"\\draftBox.bmp"},
      {u"UI_SMSSEL_DTRFTBOX_SEL.IMAGE", u"\\draftBoxSelect.bmp"},
      {u"UI_SMS_SENTBOX.IMAGE", u"\\sentBox.bmp"},
      {u"UI_SMSSEL_SENTBOX_SEL.IMAGE", u"\\sentBoxSelect.bmp"},
  };
  for (int i = 0; i < 14; ++i) {
    AddPicture(m_treeImages, kIcons[i].key, kIcons[i].fallback, mask);
    m_nTreeIcons[i] = i;
  }
  m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);

  InsertRoot(kStorePc, MEC_LOCATION_PC, StoreLabel(0), 0, TVI_LAST);
  InsertRoot(kStorePhone, MEC_LOCATION_PHONE, StoreLabel(1), 2, TVI_LAST);
  InsertRoot(kStoreSim, MEC_LOCATION_SIM, SimCountLabel(TwoSims() ? 3 : 2, MEC_LOCATION_SIM), 4, TVI_LAST);
  m_tree.SelectItem(m_hRootItems[kStorePc]);
  m_pCurrentFolder = m_rootBoxes[kStorePc].get();
  m_hClickedItem = m_hRootItems[kStorePc];
  MatchSecondSimNode();
}

// The second SIM's node stands for a card in the second slot, not for the
// slot: an empty slot holds no messages. The tree is built from what the
// last link left in the settings; each link writes what this phone has, so
// the node is matched again then.
void CMessagesPaneDlg::MatchSecondSimNode() {
  HTREEITEM node = m_hRootItems[kStoreSim2];
  const bool card = SecondSimCard();
  if (card && !node) {
    InsertRoot(kStoreSim2, MEC_LOCATION_SIM2, SimCountLabel(4, MEC_LOCATION_SIM2), 4, TVI_LAST);
  } else if (!card && node) {
    const bool shown = m_hClickedItem == node || m_tree.GetSelectedItem() == node ||
                       (m_pCurrentFolder && m_pCurrentFolder->eLocation == MEC_LOCATION_SIM2);
    FreeNodeData(node);
    m_tree.DeleteItem(node);
    m_hRootItems[kStoreSim2] = nullptr;
    if (m_hClickedItem == node) m_hClickedItem = nullptr;
    // The PC node, not a freed record, stands shown.
    if (shown) ShowPcRoot();
  }
}

void CMessagesPaneDlg::ReleaseRecord(_MEC_MSG_BOX* record) {
  if (!record) return;
  if (m_pCurrentFolder == record) m_pCurrentFolder = nullptr;
  if (m_pSelectedFolder == record) m_pSelectedFolder = nullptr;
  for (auto& root : m_rootBoxes) {
    if (root.get() == record) {
      root.reset();
      return;
    }
  }
  for (auto it = m_boxRecords.begin(); it != m_boxRecords.end(); ++it) {
    if (it->get() == record) {
      m_boxRecords.erase(it);
      return;
    }
  }
}

void CMessagesPaneDlg::FreeNodeData(HTREEITEM item) {
  if (!item) return;
  ReleaseRecord(reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(item)));
  m_tree.SetItemData(item, 0);
  for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child)) FreeNodeData(child);
}

CString CMessagesPaneDlg::StoreLabel(int index) const {
  static const char16_t* const kKeys[5] = {u"UI_PUBLIC_COMPUTER_DIG", u"UI_PUBLIC_ME_DIG", u"UI_PUBLIC_SIM_DIG",
                                           u"UI_PUBLIC_SIM1_DIG", u"UI_PUBLIC_SIM2_DIG"};
  return index >= 0 && index < 5 ? GetString(kKeys[index]) : CString();
}

void CMessagesPaneDlg::RelabelStore(int location) {
  HTREEITEM root = nullptr;
  CString label;
  if (location == MEC_LOCATION_PC) {
    root = m_hRootItems[kStorePc];
    label = GetString(u"UI_PUBLIC_COMPUTER_DIG");
  } else if (location == MEC_LOCATION_PHONE) {
    root = m_hRootItems[kStorePhone];
    label = GetString(u"UI_PUBLIC_ME_DIG");
  } else if (!TwoSims()) {
    root = m_hRootItems[kStoreSim];
    label = SimCountLabel(2, MEC_LOCATION_SIM);
  } else if (location == MEC_LOCATION_SIM) {
    root = m_hRootItems[kStoreSim];
    label = SimCountLabel(3, MEC_LOCATION_SIM);
  } else {
    root = m_hRootItems[kStoreSim2];
    label = SimCountLabel(4, MEC_LOCATION_SIM2);
  }
  if (!root || !m_tree.GetSafeHwnd()) return;
  m_tree.SetItemText(root, label);
  for (HTREEITEM child = m_tree.GetChildItem(root); child; child = m_tree.GetNextSiblingItem(child)) {
    auto* box = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(child));
    if (!box) continue;
    if (const char16_t* key = BoxKey(box->eBoxType)) m_tree.SetItemText(child, GetString(key));
  }
}


// ------------------------------------------------------------------ list

void CMessagesPaneDlg::BuildListColumns() {
  CString titles = GetString(u"SMS_LAB_LIST_HEADDER_STR");
  CString widths = GetSkinString(u"UI_SMS_SECTION", u"UI_SMS_LS_RECT_WIDTH", u"");
  // "Title,width;..." from the two comma-separated texts; a missing width is 0.
  CString headings;
  int t = 0, w = 0;
  for (int column = 0; column < 5; ++column) {
    CString title = titles.Tokenize(u",", t);
    CString width = widths.Tokenize(u",", w);
    if (!headings.IsEmpty()) headings += u";";
    headings += title + u"," + (width.IsEmpty() ? CString(u"0") : width);
  }
  m_list.SetHeadings(headings);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_list.SetSortColumn(0, FALSE);
  m_nListColumns = m_list.GetColumnCount();
}

void CMessagesPaneDlg::BuildListImages() {
  m_listImages.DeleteImageList();
  m_listImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 24, 24);
  const COLORREF mask = MaskColour();
  AddPicture(m_listImages, u"UI_SMS_LIST_READ.IMAGE", u"\\SKIN\\dREAD.BMP", mask);
  AddPicture(m_listImages, u"UI_SMS_LIST_UNREAD.IMAGE", u"\\SKIN\\UNREAD.BMP", mask);
  AddPicture(m_listImages, u"UI_SMS_LIST_DRAFT.IMAGE", u"\\SKIN\\DRAFT.BMP", mask);
  AddPicture(m_listImages, u"UI_SMS_LIST_SENT.IMAGE", u"\\SKIN\\SENT.BMP", mask);
  AddPicture(m_listImages, u"UI_SMS_LIST_SENTFAIL.IMAGE", u"\\SKIN\\SENTFAIL.BMP", mask);
  m_list.SetImageList(&m_listImages, LVSIL_SMALL);
}

void CMessagesPaneDlg::SetListHeader(int boxType) {
  const char16_t* titles = u"SMS_LAB_LIST_HEADDER_ALLBOX_STR";
  switch (boxType) {
    case MEC_MSG_BOX_INBOX: titles = u"SMS_LAB_LIST_HEADDER_INBOX_STR"; break;
    case MEC_MSG_BOX_OUTBOX: titles = u"SMS_LAB_LIST_HEADDER_UNSENDBOX_STR"; break;
    case MEC_MSG_BOX_DRAFTS: titles = u"SMS_LAB_LIST_HEADDER_DRAFTBOX_STR"; break;
    case MEC_MSG_BOX_SENT: titles = u"SMS_LAB_LIST_HEADDER_OUTBOX_STR"; break;
    default: break;
  }
  m_list.SetHeadingTexts(GetString(titles));
}

void CMessagesPaneDlg::ClearList() {
  // The list lets go of its rows before they go.
  if (m_list.GetItemCount() > 0) m_list.DeleteAllItems();
  m_rows.Clear();
  m_model.SelectNone();
}

void CMessagesPaneDlg::EnableCommandButtons(BOOL enable) {
  for (CButtonST* b : {&m_btEdit, &m_btDelete, &m_btCopy, &m_btCut, &m_btSend, &m_btPaste}) b->EnableWindow(enable);
  if (!m_model.CopyList().empty() || !m_model.CutList().empty()) m_btPaste.EnableWindow(TRUE);
  m_btReply.EnableWindow(enable);
  m_btForward.EnableWindow(enable);
}

void CMessagesPaneDlg::ShowFolderSummary(const _MEC_MSG_BOX* folder) {
  if (!folder) return;
  CString text;
  if (const char16_t* key = BoxKey(folder->eBoxType)) {
    text = GetString(key);
  } else if (folder->eBoxType == MEC_MSG_BOX_ALL) {
    switch (folder->eLocation) {
      case MEC_LOCATION_PC: text = StoreLabel(0); break;
      case MEC_LOCATION_PHONE: text = StoreLabel(1); break;
      case MEC_LOCATION_SIM: text = StoreLabel(TwoSims() ? 3 : 2); break;
      default: text = StoreLabel(4); break;
    }
  } else {
    text = CString(FieldText(folder->szName, 1024).c_str());
  }
  // The texts are formats such as "Inbox (%d/%d)": the name is what comes
  // before the first "%", less the character before it. A text without "%"
  // is a plain name and stays whole.
  int percent = text.Find(u'%');
  if (percent > 0) text = text.Left(percent - 1);
  else if (percent == 0) text.Empty();
  CString summary;
  // A store the last load could not read lists what was read of it before;
  // with nothing from before, no count of 0 is shown as if read.
  if (m_model.StoreNotRead(folder->eLocation) && m_model.ListedCount() == 0)
    summary.Format(u"%s\r\n%s", text.GetString(), GetString(u"SMS_STORE_NOT_READ").GetString());
  else
    summary.Format(u"%s\r\n%s%d", text.GetString(), GetString(u"SMS_TATAL_NUMBER").GetString(), m_model.ListedCount());
  m_edSummary.SetWindowText(summary);
}
