// The contacts exchange's frame in the contacts window: the import menu and
// the rebuilding of both drop-down menus, the routing of the exchange
// commands, and the storing of imported contacts with the progress box and
// the result message of the row-by-row imports.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/utf.h"
#include "platform/controls/menu.h"
#include "ui/smsshared/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/exchange/ExportVcardDlg.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace {

// The progress box's operations: copying on the PC, or onto the phone.
constexpr int kOpToPc = 3;
constexpr int kOpToPhone = 4;

}  // namespace

// ------------------------------------------------------------------ menus

void CContactsPaneDlg::InitExportMenu() { BuildExportMenu(); }
void CContactsPaneDlg::InitImportMenu() { BuildImportMenu(); }

void CContactsPaneDlg::BuildImportMenu() {
  if (m_hImportMenu) DestroyMenu(m_hImportMenu);
  m_hImportMenu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  struct Item {
    UINT id;
    const char16_t* key;
  };
  static const Item kItems[] = {
      {kCmdImportCsv, u"PB_MENU_ImportFromCsv_STR"},      {kCmdImportOutlook, u"PB_MENU_ImportFromOutlook_STR"},
      {kCmdRestorePc, u"PB_MENU_RecoverLocalData_STR"},   {kCmdRestorePhone, u"PB_MENU_RecoverPhoneData_STR"},
      {kCmdRestoreVcard, u"PB_MENU_RecoverPhoneBook_STR"},
  };
  for (const Item& item : kItems) AppendMenuW(popup, MF_STRING, item.id, GetString(item.key));
  auto enable = [&](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  // A SIM card takes no contacts from a file or the address book.
  const bool sim = m_nCurrentLocation == MEC_LOCATION_SIM || m_nCurrentLocation == MEC_LOCATION_SIM2;
  enable(kCmdImportCsv, !sim);
  enable(kCmdImportOutlook, !sim);
  enable(kCmdRestorePhone, m_nLinkState == kLinkUp);
  AppendMenuW(m_hImportMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"");
}

void CContactsPaneDlg::RebuildExchangeMenus() {
  // The buttons keep no menu of their own: each gets the new one before the
  // old is gone.
  HMENU oldExport = std::exchange(m_hExportMenu, nullptr);
  HMENU oldImport = std::exchange(m_hImportMenu, nullptr);
  InitExportMenu();
  InitImportMenu();
  m_btExport.SetDropDownMenu(m_hExportMenu, this);
  m_btImport.SetDropDownMenu(m_hImportMenu, this);
  if (oldExport) DestroyMenu(oldExport);
  if (oldImport) DestroyMenu(oldImport);
}

// ---------------------------------------------------------------- routing

void CContactsPaneDlg::OnExportCommand(UINT id) {
  switch (id) {
    case kCmdExportCsv: OnExportCsv(); break;
    case kCmdExportOutlook: OnExportOutlook(); break;
    case kCmdExportNotes: OnExportNotes(); break;
    case kCmdBackupPc: OnBackupPcData(); break;
    case kCmdBackupPhone: OnBackupPhoneData(); break;
    case kCmdBackupVcard: OnBackupVcards(); break;
    default: break;  // kCmdUnused
  }
}

void CContactsPaneDlg::OnImportCommand(UINT id) {
  switch (id) {
    case kCmdImportCsv: OnImportCsv(); break;
    case kCmdImportOutlook: OnImportOutlook(); break;
    case kCmdImportAddressBook: OnImportAddressBook(); break;
    case kCmdImportNotes: OnImportNotes(); break;
    case kCmdRestorePc: OnRestorePcData(); break;
    case kCmdRestorePhone: OnRestorePhoneData(); break;
    case kCmdRestoreVcard: OnRestoreVcards(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- storing

bool contacts::PrependField(TC_PBK_ENTRY& entry, int32_t kind, uint32_t typeBits, const char* text) {
  TC_PBK_FIELD* node = CardLibrary::Get().Emit(kind, typeBits, text);
  if (!node) return false;
  node->pNext = entry.pFieldList;
  entry.pFieldList = node;
  return true;
}

AddressParts contacts::SplitAddress(const std::u16string& text) {
  AddressParts parts;
  size_t part = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u';') {
      c = text[++i];
    } else if (c == u';' && part + 1 < parts.size()) {
      ++part;
      continue;
    }
    parts[part].push_back(c);
  }
  return parts;
}

std::u16string contacts::JoinAddress(const AddressParts& parts) {
  std::u16string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) text.push_back(u';');
    for (char16_t c : parts[i]) {
      if (c == u';') text.push_back(u'\\');
      text.push_back(c);
    }
  }
  return text;
}

namespace {

bool IsAddress(uint32_t id) { return id == FIELD_ID_ADR || id == FIELD_ID_ADR_HOME || id == FIELD_ID_ADR_WORK; }

}  // namespace

void contacts::KeepWhatTheImportLacks(TC_PBK_ENTRY& entry, const StoredContact& stored) {
  CardLibrary& cards = CardLibrary::Get();
  // The imported nodes of each field id, in list order.
  std::map<uint32_t, std::vector<TC_PBK_FIELD*>> imported;
  for (TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext)
    imported[cards.FieldId(node->pszName)].push_back(node);
  std::map<uint32_t, size_t> taken;
  std::vector<TC_PBK_FIELD*> kept;
  for (const ContactField& field : stored.fields) {
    if (!field.node) continue;
    std::vector<TC_PBK_FIELD*>& same = imported[field.id];
    const size_t n = taken[field.id]++;
    if (n >= same.size()) {
      // A field the import has none (or no more) of stays as it was.
      if (TC_PBK_FIELD* copy = cards.CopyNode(field.node.get())) kept.push_back(copy);
      continue;
    }
    if (!IsAddress(field.id)) continue;
    // An address: the parts the import leaves empty keep the stored ones.
    TC_PBK_FIELD* old = same[n];
    AddressParts parts = SplitAddress(cards.Text(field.id, old));
    const AddressParts stays = SplitAddress(field.text);
    bool filled = false;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].empty() && !stays[i].empty()) {
        parts[i] = stays[i];
        filled = true;
      }
    }
    if (!filled) continue;
    const uint32_t type =
        field.id == FIELD_ID_ADR_HOME ? PBK_TYPE_HOME : field.id == FIELD_ID_ADR_WORK ? PBK_TYPE_WORK : 0;
    TC_PBK_FIELD* merged =
        cards.Emit(PBK_KIND_ADR, type | PBK_TYPE_CHARSET_UTF8, velmar::Utf16ToUtf8(JoinAddress(parts)).c_str());
    if (!merged) continue;
    for (TC_PBK_FIELD** link = &entry.pFieldList; *link; link = &(*link)->pNext) {
      if (*link != old) continue;
      merged->pNext = old->pNext;
      old->pNext = nullptr;
      *link = merged;
      cards.FreeFields(old);
      break;
    }
    same[n] = merged;
  }
  TC_PBK_FIELD** tail = &entry.pFieldList;
  while (*tail) tail = &(*tail)->pNext;
  for (TC_PBK_FIELD* copy : kept) {
    *tail = copy;
    tail = &copy->pNext;
  }
}

StoreOutcome CContactsPaneDlg::StoreImportedContact(TC_PBK_ENTRY& entry, int location, bool pcAndPhoneOnly) {
  entry.eLocation = static_cast<_MEC_LOCATION>(location);
  const _MEC_ERROR result = m_stores.Add(entry);
  if (result == MEC_ERROR_COMM_FAILURE) return StoreOutcome::LinkLost;
  if (result != MEC_ERROR_SUCCESS) return StoreOutcome::Refused;
  const bool cached = !pcAndPhoneOnly || location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE;
  if (std::vector<ContactRef>* cache = cached ? CacheOf(location) : nullptr) {
    // The cache keeps a copy that owns its fields: the import frees its
    // entry's list after each contact.
    cache->push_back(std::make_shared<const StoredContact>(StoredFromEntry(entry)));
  }
  return StoreOutcome::Stored;
}

namespace {

// A copy of a whole field list, made of blocks the card formats' free
// releases.
TC_PBK_FIELD* CopyFieldList(const TC_PBK_FIELD* list) {
  TC_PBK_FIELD* head = nullptr;
  TC_PBK_FIELD** tail = &head;
  for (const TC_PBK_FIELD* node = list; node; node = node->pNext) {
    if (TC_PBK_FIELD* copy = CardLibrary::Get().CopyNode(node)) {
      *tail = copy;
      tail = &copy->pNext;
    }
  }
  return head;
}

}  // namespace

std::u16string contacts::NameOf(const TC_PBK_ENTRY& entry) {
  CardLibrary& cards = CardLibrary::Get();
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext)
    if (node->pszName && cards.FieldId(node->pszName) == FIELD_ID_N) return cards.Text(FIELD_ID_N, node);
  return {};
}

std::map<std::u16string, std::vector<uint32_t>> CContactsPaneDlg::NamesOfStore(int location) {
  std::map<std::u16string, std::vector<uint32_t>> names;
  if (const std::vector<ContactRef>* cache = CacheOf(location)) {
    for (const ContactRef& contact : *cache)
      for (const ContactField& field : contact->fields)
        if (field.id == FIELD_ID_N) {
          names[field.text].push_back(contact->contactId);
          break;
        }
  }
  return names;
}

StoreOutcome CContactsPaneDlg::ReplaceImportedContact(const TC_PBK_ENTRY& entry, int location,
                                                      const std::vector<uint32_t>& ids) {
  StoreOutcome outcome = StoreOutcome::Refused;
  for (uint32_t id : ids) {
    TC_PBK_ENTRY merged{};
    merged.eLocation = static_cast<_MEC_LOCATION>(location);
    merged.uContactId = id;
    merged.pFieldList = CopyFieldList(entry.pFieldList);
    std::vector<ContactRef>* cache = CacheOf(location);
    if (cache) {
      auto stored = std::find_if(cache->begin(), cache->end(), [&](const ContactRef& c) { return c->contactId == id; });
      if (stored != cache->end()) KeepWhatTheImportLacks(merged, **stored);
    }
    const _MEC_ERROR result = m_stores.Write(id, merged);
    outcome = result == MEC_ERROR_SUCCESS         ? StoreOutcome::Stored
              : result == MEC_ERROR_COMM_FAILURE ? StoreOutcome::LinkLost
                                                 : StoreOutcome::Refused;
    if (outcome == StoreOutcome::Stored && cache) {
      for (ContactRef& cached : *cache)
        if (cached->contactId == id) cached = std::make_shared<const StoredContact>(StoredFromEntry(merged));
    }
    CardLibrary::Get().FreeFields(merged.pFieldList);
    if (outcome == StoreOutcome::LinkLost) break;
  }
  return outcome;
}

ImportCounts CContactsPaneDlg::RunRowImport(const char16_t* textKey, int location, int total,
                                            const NextImported& next, bool pcAndPhoneOnly, bool progressBox,
                                            const SameNameRule* sameName) {
  ImportCounts counts;
  counts.total = total;
  if (progressBox) Notice(GetString(textKey), 8, location == MEC_LOCATION_PC ? kOpToPc : kOpToPhone, total);
  TC_PBK_ENTRY entry{};
  auto clear = [&] {
    CardLibrary::Get().FreeFields(entry.pFieldList);
    entry = TC_PBK_ENTRY{};
  };
  while (true) {
    if (progressBox && ProgressCancelled()) {
      counts.cancelled = true;
      break;
    }
    clear();
    if (!next(entry)) break;
    StoreOutcome outcome = StoreOutcome::Stored;
    const std::vector<uint32_t>* same = nullptr;
    if (sameName && sameName->choice != SameNameChoice::Add) {
      auto it = sameName->names.find(NameOf(entry));
      if (it != sameName->names.end()) same = &it->second;
    }
    if (same && sameName->choice == SameNameChoice::LeaveOut) {
      ++counts.leftOut;
      if (progressBox) ProgressStep(counts.handled());
      continue;
    }
    if (same) outcome = ReplaceImportedContact(entry, location, *same);
    else outcome = StoreImportedContact(entry, location, pcAndPhoneOnly);
    if (outcome == StoreOutcome::LinkLost) {
      counts.linkLost = true;
      // The box goes: closed outright before the first contact, else run to
      // its total, which closes it.
      if (progressBox && counts.handled() == 0) ProgressClose();
      else if (progressBox) ProgressStep(total);
      break;
    }
    ++(outcome == StoreOutcome::Stored ? counts.stored : counts.refused);
    if (progressBox) ProgressStep(counts.handled());
  }
  clear();
  if (progressBox && !counts.linkLost) ProgressClose();
  // Contacts the store refused are not among the imported ones: the message
  // counts them apart, and those left out by the same-name question too.
  if (sameName) {
    Notice(toolkit::FormatCounts(GetString(u"PB_MSG_ADDRESS_BOOK_IMPORT_RESULT_STR"),
                                 {counts.stored, counts.refused, counts.leftOut, counts.total}),
           1, 0, 1);
  } else {
    Notice(toolkit::FormatCounts(GetString(u"PB_MSG_IMPORT_RESULT_STR"), {counts.stored, counts.refused, counts.total}),
           1, 0, 1);
  }
  if (counts.linkLost) ShowStore(m_nCurrentLocation, m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc);
  return counts;
}

// ------------------------------------------------------ the vCard folder

CString CContactsPaneDlg::ChooseVcardFolder() {
  if (!m_pVcardDlg) m_pVcardDlg = std::make_shared<CUIExportVcardDlg>(this);
  m_pVcardDlg->DoModal();
  return m_pVcardDlg->GetFolder();
}

void CContactsPaneDlg::OnBackupVcards() {
  const CString folder = ChooseVcardFolder();
  if (folder.IsEmpty()) return;
  m_vcards.BackupToVcardFolder(folder);
}

void CContactsPaneDlg::OnRestoreVcards() {
  const CString folder = ChooseVcardFolder();
  if (folder.IsEmpty()) return;
  m_vcards.RestoreFromVcardFolder(folder);
}

void CContactsPaneDlg::ShowChangedStores() {
  ShowStore(m_nCurrentLocation, m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc);
  RefreshStoreCounts();
}
