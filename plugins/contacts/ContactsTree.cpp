// The tree of stores and groups: its pictures, nodes and records, the
// clicks on it, the summaries and labels of its nodes.
#include <cstring>

#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "plugins/contacts/ContactsDevice.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace {

// Magenta, the transparent colour of the pictures when the skin names none.
constexpr COLORREF kDefaultMask = RGB(255, 0, 255);

// The fallback is a file name with its own leading backslash, because SkinPicture appends it to
// the folder without adding a separator.
struct PictureKey {
  const char16_t* key;
  const char16_t* fallback;
};
// In the order of the TreeImage enum.
constexpr PictureKey kPictures[kImageCount] = {
    {u"UI_PB_PC.IMAGE", u"\\PC.BMP"},
    {u"UI_PB_ME.IMAGE", u"\\PHONE.BMP"},
    {u"UI_PB_SIM.IMAGE", u"\\SIM.BMP"},
    {u"UI_PB_FRIEND.IMAGE", u"\\friend.bmp"},
    {u"UI_PB_FRIEND_SEL.IMAGE", u"\\friendSel.bmp"},
    {u"UI_PB_FAMILY.IMAGE", u"\\family.bmp"},
    {u"UI_PB_FAMILY_SEL.IMAGE", u"\\familySel.bmp"},
    {u"UI_PB_MATE.IMAGE", u"\\mate.bmp"},
    {u"UI_PB_MATE_SEL.IMAGE", u"\\mateSel.bmp"},
    {u"UI_PB_VIP.IMAGE", u"\\vip.bmp"},
    {u"UI_PB_VIP_SEL.IMAGE", u"\\vipSel.bmp"},
    {u"UI_PB_UNCLASSIFIED.IMAGE", u"\\unclassified.bmp"},
    {u"UI_PB_UNCLASSIFIED_SEL.IMAGE", u"\\unclassifiedSel.bmp"},
};

// The file of a picture the skin names, found without regard to case.
CString SkinPicture(const CString& skinFolder, const PictureKey& picture) {
  CString path = toolkit::JoinProgramFolder(skinFolder);
  path += GetSkinString(kSkinSection, picture.key, picture.fallback);
  std::string file = velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.GetString())));
  return CString(velmar::Utf8ToUtf16(file).c_str());
}

int AddPicture(CImageList& list, const CString& file, COLORREF mask) { return toolkit::AddSkinPicture(list, file, mask); }

// Stores the label as UTF-8. A name too long for the field is cut by bytes, not characters, and
// one byte is kept for the terminator.
void SetName(_MEC_GROUP& record, const CString& label) {
  const std::string name = velmar::Utf16ToUtf8(label.GetString());
  const size_t n = std::min(name.size(), sizeof(record.szGroupName) - 1);
  std::memcpy(record.szGroupName, name.data(), n);
  record.szGroupName[n] = '\0';
}

CString NameOf(const _MEC_GROUP& record) {
  // The length is bounded by the field, so a name that fills it without a terminator is still read
  // within the record.
  const size_t n = strnlen(record.szGroupName, sizeof(record.szGroupName));
  return CString(velmar::Utf8ToUtf16(std::string(record.szGroupName, n)).c_str());
}

}  // namespace

// ----------------------------------------------------------------- records

_MEC_GROUP* CContactsPaneDlg::NewRecord(int location) {
  // m_nodeRecords owns the record and the caller gets a plain pointer. That pointer stays valid
  // while the vector grows, since only the unique_ptrs move and not the records; it ends with
  // FreeNodeRecords.
  auto record = std::make_unique<_MEC_GROUP>();
  record->uSize = sizeof(_MEC_GROUP);
  record->eLocation = location;
  m_nodeRecords.push_back(std::move(record));
  return m_nodeRecords.back().get();
}

const _MEC_GROUP* CContactsPaneDlg::RecordOf(HTREEITEM node) const {
  return node ? reinterpret_cast<const _MEC_GROUP*>(m_tree.GetItemData(node)) : nullptr;
}

// Frees the records of a node and of everything below it, children first, but leaves the tree
// items in place. A node without a record still has its children freed, and a second call on the
// same node finds no item data and does nothing more.
void CContactsPaneDlg::FreeNodeRecords(HTREEITEM node) {
  if (!node || !m_tree.GetSafeHwnd()) return;
  for (HTREEITEM child = m_tree.GetChildItem(node); child; child = m_tree.GetNextSiblingItem(child)) {
    FreeNodeRecords(child);
  }
  auto* record = reinterpret_cast<_MEC_GROUP*>(m_tree.GetItemData(node));
  if (!record) return;
  // The item data, the selection and the store slot all point at the record without owning it, so
  // each is cleared before the record is erased below.
  m_tree.SetItemData(node, 0);
  if (m_pSelectedRecord == record) m_pSelectedRecord = nullptr;
  for (auto& store : m_storeRecords) {
    if (store == record) store = nullptr;
  }
  std::erase_if(m_nodeRecords, [&](const std::unique_ptr<_MEC_GROUP>& r) { return r.get() == record; });
}

// ------------------------------------------------------------------ images

void CContactsPaneDlg::LoadTreeImages() {
  // The tree only borrows the image list, so it is detached before the old list is deleted and
  // gets the new one once all pictures are in.
  m_tree.SetImageList(nullptr, TVSIL_NORMAL);
  m_tree.Invalidate();
  if (m_images.GetSafeHandle()) m_images.DeleteImageList();
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 64, 64);
  const auto mask = static_cast<COLORREF>(
      GetSkinInt(u"UI_MAIN_SECTION", u"UI_MAIN_IDC_BUTTON_SIGNAL.TRANS_COLOR", static_cast<int>(kDefaultMask)));
  // The index each picture got is kept by its enum value. Nodes must take their image from
  // m_nImages, not from the enum itself.
  for (int i = 0; i < kImageCount; ++i) m_nImages[i] = AddPicture(m_images, SkinPicture(m_strSkinFolder, kPictures[i]), mask);
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
}

int CContactsPaneDlg::GroupImage(uint32_t groupId, bool selected) const {
  int image = kImageUnclassified;
  switch (KindOfGroup(groupId)) {
    case GroupKind::Friends: image = kImageFriends; break;
    case GroupKind::Family: image = kImageFamily; break;
    case GroupKind::Mates: image = kImageMates; break;
    case GroupKind::Vip: image = kImageVip; break;
    // A group of the user's own is drawn as an unclassified one.
    case GroupKind::Unclassified:
    case GroupKind::Own: image = kImageUnclassified; break;
  }
  // Relies on the enum placing each selected picture right after its plain one: kImageFriends is 3
  // and kImageFriendsSel 4, so a selected friends group reads m_nImages[4]. A new group picture
  // has to be added as such a pair.
  return m_nImages[selected ? image + 1 : image];
}

CString CContactsPaneDlg::GroupLabel(const _MEC_GROUP& group) {
  if (const char16_t* key = GroupLabelKey(group.uGroupId)) return GetString(key);
  return NameOf(group);
}

// ------------------------------------------------------------------- nodes

HTREEITEM CContactsPaneDlg::InsertStoreNode(int store, uint32_t id, const CString& label, int image, HTREEITEM after) {
  // Makes the record, the root node and the two slots of the store together. The slots are
  // overwritten without a look at what they held, so an earlier node of the same store must be
  // freed and deleted first.
  _MEC_GROUP* record = NewRecord(LocationOfStore(store));
  record->uGroupId = id;
  SetName(*record, label);
  HTREEITEM node = m_tree.InsertItem(label, m_nImages[image], m_nImages[image], TVI_ROOT, after);
  m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(record));
  m_hStoreNodes[store] = node;
  m_storeRecords[store] = record;
  return node;
}

void CContactsPaneDlg::BuildStoreNodes() {
  // The records are freed while the nodes still exist, because they are found through the nodes'
  // item data; after DeleteAllItems they could no longer be reached that way.
  for (HTREEITEM root = m_tree.GetRootItem(); root; root = m_tree.GetNextSiblingItem(root)) FreeNodeRecords(root);
  m_tree.DeleteAllItems();
  // FreeNodeRecords clears the record slots but not these handles. A stale handle for the second
  // SIM would make MatchSecondSimNode believe its node is still there.
  for (HTREEITEM& node : m_hStoreNodes) node = nullptr;
  const bool twoSims = TwoSims();
  m_strStoreLabels[kStorePc] = GetString(u"UI_PUBLIC_COMPUTER_DIG");
  m_strStoreLabels[kStorePhone] = GetString(u"UI_PUBLIC_ME_DIG");
  m_strStoreLabels[kStoreSim] = GetString(twoSims ? u"UI_PUBLIC_SIM1_DIG" : u"UI_PUBLIC_SIM_DIG");
  m_strStoreLabels[kStoreSim2] = GetString(u"UI_PUBLIC_SIM2_DIG");
  // Has to come before the first InsertStoreNode, which reads the picture indexes filled in here.
  LoadTreeImages();

  HTREEITEM pc = InsertStoreNode(kStorePc, kNodePc, m_strStoreLabels[kStorePc], kImagePc, TVI_LAST);
  m_tree.SelectItem(pc);
  // Set directly, so the selected record is right whether or not SelectItem leads to a handler
  // that sets it.
  m_pSelectedRecord = m_storeRecords[kStorePc];
  InsertStoreNode(kStorePhone, kNodePhone, m_strStoreLabels[kStorePhone], kImagePhone, TVI_LAST);
  InsertStoreNode(kStoreSim, kNodeSim, m_strStoreLabels[kStoreSim], kImageSim, TVI_LAST);
  MatchSecondSimNode();
}

// The second SIM's node stands for a card in the second slot, not for the
// slot: a phone whose second slot is empty keeps no contacts there. The
// window is built from what the last link left in the settings; each link
// writes what this phone has, so the node is matched again then.
void CContactsPaneDlg::MatchSecondSimNode() {
  HTREEITEM node = m_hStoreNodes[kStoreSim2];
  // Only a difference between card and node leads to a change: a card without a node adds one, a
  // node without a card is removed. In the other two cases the call does nothing, so it can be
  // repeated freely.
  const bool card = SecondSimCard();
  if (card && !node) {
    InsertStoreNode(kStoreSim2, kNodeSim2, m_strStoreLabels[kStoreSim2], kImageSim, TVI_LAST);
  } else if (!card && node) {
    // Must be asked before the records are freed, as FreeNodeRecords clears both the selected
    // record and the node's item data.
    const bool wasSelected = m_pSelectedRecord == RecordOf(node);
    FreeNodeRecords(node);
    m_tree.DeleteItem(node);
    m_hStoreNodes[kStoreSim2] = nullptr;
    // The second test catches a selected group below the removed node: its record was freed along
    // with the node's, which left the selection null. The window then falls back to the PC store.
    if (wasSelected || !m_pSelectedRecord) {
      m_tree.SelectItem(m_hStoreNodes[kStorePc]);
      m_pSelectedRecord = m_storeRecords[kStorePc];
      m_nCurrentLocation = MEC_LOCATION_PC;
      ShowStore(MEC_LOCATION_PC, kNodePc);
    }
  }
}

HTREEITEM CContactsPaneDlg::FindStoreRoot(int location) const {
  for (HTREEITEM root = m_tree.GetRootItem(); root; root = m_tree.GetNextSiblingItem(root)) {
    const _MEC_GROUP* record = RecordOf(root);
    if (record && record->eLocation == location) return root;
  }
  return nullptr;
}

void CContactsPaneDlg::LoadGroupNodes(int location) {
  HTREEITEM store = FindStoreRoot(location);
  // Groups are read only while the store has no child nodes. To read them again, the children must
  // be freed and deleted first; a store that returned no groups is asked again at the next call.
  if (!store || m_tree.GetChildItem(store)) return;
  for (const _MEC_GROUP& read : m_stores.Groups(location)) {
    _MEC_GROUP* record = NewRecord(location);
    *record = read;
    // The copy above overwrote the location NewRecord had set. It is set again so that a click on
    // the group leads to the store it hangs under, whatever the read record says.
    record->eLocation = location;
    HTREEITEM node = m_tree.InsertItem(GroupLabel(*record), GroupImage(record->uGroupId, false),
                                       GroupImage(record->uGroupId, true), store, TVI_LAST);
    m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(record));
  }
  // Both stores are expanded whichever location was loaded; a store whose node does not exist is
  // passed over.
  if (m_hStoreNodes[kStorePc]) m_tree.Expand(m_hStoreNodes[kStorePc], TVE_EXPAND);
  if (m_hStoreNodes[kStorePhone]) m_tree.Expand(m_hStoreNodes[kStorePhone], TVE_EXPAND);
}

void CContactsPaneDlg::RecreatePhoneNode() {
  m_strStoreLabels[kStorePhone] = GetString(u"UI_PUBLIC_ME_DIG");
  // Inserted right after the PC node to keep the phone in second place. The old phone node must
  // already be gone, since its handle and record slots are replaced here.
  InsertStoreNode(kStorePhone, kNodePhone, m_strStoreLabels[kStorePhone], kImagePhone, m_hStoreNodes[kStorePc]);
}

// -------------------------------------------------------------- the click

void CContactsPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  *result = 0;
  UINT flags = 0;
  // The node is looked up at the point of the last press. A click beside the items or on an expand
  // button fails the TVHT_ONITEM test, so the selection and the list stay and only the buttons are
  // updated.
  HTREEITEM node = m_tree.HitTest(m_tree.m_ptLastPress, &flags);
  auto* record = node && (flags & TVHT_ONITEM) ? reinterpret_cast<_MEC_GROUP*>(m_tree.GetItemData(node)) : nullptr;
  if (record) {
    m_pSelectedRecord = record;
    const int location = record->eLocation;
    if (location == MEC_LOCATION_PC) {
      m_btNew.EnableWindow(TRUE);
      // The PC store is read at the first click only; later clicks show the cache. The phone side
      // below is reloaded at every click while the link is up.
      if (!m_bPcLoaded) ReloadAndShowStore(MEC_LOCATION_PC);
      m_bPcLoaded = 1;
      m_nCurrentLocation = MEC_LOCATION_PC;
    } else if (m_nLinkState == kLinkUp) {
      m_btNew.EnableWindow(TRUE);
      // The first click on a phone-side node loads the phone side when no
      // load at the activation did; a load that failed stays due.
      if (!m_bPhoneLoaded && !m_nAutoLoad) LoadPhoneStoresWithProgress();
      ReloadAndShowStore(location);
      // LoadPhoneStoresWithProgress has to run before this line, as the failure flag tells of the
      // last load. After a failure the value goes back to 0, so the next click tries again unless
      // m_nAutoLoad is set.
      m_bPhoneLoaded = m_bPhoneLoadFailed ? 0 : 1;
      m_nCurrentLocation = location;
    }
    ShowStore(location, record->uGroupId);
    // Comes after the list has been shown, because the summary prints m_nDisplayedCount.
    ShowStoreSummary(record);
  }
  UpdateButtons();
}

void CContactsPaneDlg::ShowStoreSummary(const _MEC_GROUP* record) {
  // Emptied first, so a null record leaves the detail box blank instead of showing the previous
  // node's summary.
  m_edDetail.SetWindowText(u"");
  if (!record) return;
  CString name;
  // A key means the node has a summary text of its own; without one the node's group label is
  // used.
  if (const char16_t* key = StoreSummaryKey(record->uGroupId, TwoSims())) {
    name = GetString(key);
  } else {
    name = GroupLabel(*record);
  }
  CString text;
  // The name stands on the first line, and the total's text is followed directly by the count on
  // the second, so 12 shown contacts end the box with 12.
  text.Format(u"%s\r\n%s%d", name.GetString(), GetString(u"PB_TOTAL_NUMBER").GetString(), m_nDisplayedCount);
  m_edDetail.SetWindowText(text);
}

// ------------------------------------------------------------------ labels

void CContactsPaneDlg::RelabelStore(int location) {
  HTREEITEM store = nullptr;
  for (HTREEITEM root = m_tree.GetRootItem(); root; root = m_tree.GetNextSiblingItem(root)) {
    const _MEC_GROUP* record = RecordOf(root);
    // Besides the location, the id must be that of a store node, so a root of another kind is
    // never renamed.
    if (record && record->eLocation == location &&
        (record->uGroupId == kNodePc || record->uGroupId == kNodePhone || record->uGroupId == kNodeSim ||
         record->uGroupId == kNodeSim2)) {
      store = root;
      break;
    }
  }
  if (!store) return;
  // The SIM node is named with the one-SIM text here also with two SIMs;
  // the count refresh that follows gives it its own label.
  m_tree.SetItemText(store, GetString(StoreLabelKey(location)));
  // Groups with a standard text take it in the current language; the others get the name kept in
  // their record again.
  for (HTREEITEM child = m_tree.GetChildItem(store); child; child = m_tree.GetNextSiblingItem(child)) {
    if (const _MEC_GROUP* group = RecordOf(child)) m_tree.SetItemText(child, GroupLabel(*group));
  }
}

void CContactsPaneDlg::UpdateStoreCount(HTREEITEM node) {
  if (!node) return;
  CString label;
  if (node == m_hStoreNodes[kStorePc] || node == m_hStoreNodes[kStorePhone]) {
    CString text = m_tree.GetItemText(node);
    // The old count is cut off before the new one is added: "Phone(12)" becomes "Phone" and then
    // "Phone(15)". Everything from the first parenthesis goes, so the label text itself must not
    // contain one.
    if (int paren = text.Find(u'('); paren >= 0) text = text.Left(paren);
    // The PC's number is the size of its cache, so the cache must be loaded before the count means
    // anything; the phone's comes from m_stores.Count.
    const int count = node == m_hStoreNodes[kStorePc] ? static_cast<int>(m_stores.Cache(kStorePc).size())
                                                       : m_stores.Count(MEC_LOCATION_PHONE);
    label.Format(u"%s(%d)", text.GetString(), count);
  } else if (node == m_hStoreNodes[kStoreSim]) {
    // Built from the language text and not from the node's present one, which replaces the one-SIM
    // name RelabelStore may have left.
    label = toolkit::FormatCountLabel(GetString(TwoSims() ? u"UI_PUBLIC_SIM1_DIG" : u"UI_PUBLIC_SIM_DIG"),
                                      m_stores.Count(MEC_LOCATION_SIM));
  } else if (node == m_hStoreNodes[kStoreSim2]) {
    label = toolkit::FormatCountLabel(GetString(u"UI_PUBLIC_SIM2_DIG"), m_stores.Count(MEC_LOCATION_SIM2));
  } else {
    return;
  }
  // Labels are held to 259 characters. The cut is made at the end, so for the PC and the phone an
  // overlong label loses its count first.
  m_tree.SetItemText(node, label.GetLength() > 259 ? label.Left(259) : label);
}

void CContactsPaneDlg::RefreshStoreCounts() {
  // A store without a node, such as the second SIM with no card, has a null handle here, which
  // UpdateStoreCount ignores.
  for (HTREEITEM node : m_hStoreNodes) UpdateStoreCount(node);
}
