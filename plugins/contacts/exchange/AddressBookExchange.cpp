// The export of the selected contacts into the desktop address book, with
// the field mapping, and the import of every contact of the address book
// into the store shown, with the question what to do with a name that is
// already there.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"
#include "ui/smsshared/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/exchange/AddressBookDialogs.h"
#include "plugins/contacts/exchange/FieldMapping.h"
#include "plugins/contacts/exchange/VdirAddressBook.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace {

constexpr const char16_t* kBookSection = u"ADDRESS_BOOK_SECTION";
constexpr const char16_t* kBookFolderKey = u"ADDRESS_BOOK_FOLDER";

enum class Choice { Replace = 0, Add = 1, LeaveOut = 2 };

// The folder the user picks; empty when none was picked.
std::filesystem::path PickFolder(HWND owner, const CString& title) {
  BROWSEINFO info{};
  info.hwndOwner = owner;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_USENEWUI;
  LPITEMIDLIST list = SHBrowseForFolder(&info);
  if (!list) return {};
  WCHAR path[4096] = {};
  const BOOL found = SHGetPathFromIDList(list, path);
  CoTaskMemFree(list);
  if (!found) return {};
  return velmar::Utf16ToUtf8(path);
}

}  // namespace

std::unique_ptr<AddressBookSession> CContactsPaneDlg::OpenAddressBook(bool mayAsk) {
  if (const AddressBookFactory& factory = AddressBookFactoryOverride()) return factory();
  std::filesystem::path folder = velmar::Utf16ToUtf8(GetIniString(kBookSection, kBookFolderKey, u"").GetString());
  if (folder.empty()) folder = FindDesktopAddressBook();
  if (folder.empty()) {
    if (!mayAsk) return nullptr;
    folder = PickFolder(GetSafeHwnd(), GetString(u"PB_MSG_CHOOSE_ADDRESS_BOOK"));
    if (folder.empty()) return nullptr;
    WriteIniString(kBookSection, kBookFolderKey, velmar::Utf8ToUtf16(folder.string()).c_str());
  }
  return OpenVdirAddressBook(folder);
}

bool CContactsPaneDlg::FindContactsByName(const std::u16string& name) {
  m_foundContactIds.clear();
  for (const ContactRef& contact : m_displayed) {
    for (const ContactField& field : contact->fields) {
      if (field.id == FIELD_ID_N && field.text == name) {
        m_foundContactIds.push_back(contact->contactId);
        break;
      }
    }
  }
  return !m_foundContactIds.empty();
}

// ------------------------------------------------------------------ export

void CContactsPaneDlg::OnExportOutlook() {
  CFrmFieldMapping mapping;
  mapping.DoModal();
  if (mapping.IsExportStarted() != 1) return;

  const CString fault = GetString(u"PB_MSG_OUTLOOK_FAULT");
  size_t selected = 0;
  int saved = 0;
  try {
    std::unique_ptr<AddressBookSession> session = OpenAddressBook();
    std::unique_ptr<BookFolder> folder = session ? session->DefaultContactsFolder() : nullptr;
    if (!folder) {
      Notice(fault, 1, 0, 1);
      return;
    }
    std::unique_ptr<BookItems> items = folder->Items();
    CollectSelectedContacts();
    selected = m_exportList.size();
    if (selected == 0) {
      Notice(toolkit::FormatCounts(GetString(u"STR_PB_SELECT_CONTACT "), {1}), 1, 0, 1);
      return;
    }
    // The choices stay as the dialog left them for the whole export.
    const MappingChoices choices = ReadMappingChoices(KeyForm::Export);
    for (const ContactRef& contact : m_exportList) {
      std::unique_ptr<ContactItem> item = items->Add();
      ApplyRows(WalkFields(*contact), choices, *item);
      item->Save();
      ++saved;
    }
  } catch (const AddressBookError& error) {
    // The contacts saved before stay; the one being filled is not saved.
    ::MessageBoxW(GetSafeHwnd(), velmar::Utf8ToUtf16(error.what()).c_str(), nullptr, MB_OK);
  }
  if (selected > 0) {
    // The hint tells the contacts that reached the address book, also when
    // an error ended the export early.
    CExportOutlookHint hint;
    hint.SetCount(saved);
    hint.DoModal();
  }
}

// ------------------------------------------------------------------ import

void CContactsPaneDlg::OnImportOutlook() {
  const int location = m_nCurrentLocation;
  const _MEC_GROUP* node = m_pSelectedRecord;
  const uint32_t nodeId = node ? node->uGroupId : kNodePc;
  auto refresh = [&] {
    ShowStore(location, nodeId);
    ReloadAndShowStore(location);
    RefreshStoreCounts();
    ShowStoreSummary(m_pSelectedRecord);
  };

  CBatchImportOutlook ask;
  ask.DoModal();
  if (!ask.m_bConfirmed) {
    refresh();
    return;
  }
  const Choice choice = static_cast<Choice>(ask.m_nChoice);

  TC_PBK_ENTRY entry{};
  auto clear = [&] {
    CardLibrary::Get().FreeFields(entry.pFieldList);
    entry = TC_PBK_ENTRY{};
  };
  int total = 0, stored = 0, refused = 0, leftOut = 0, handled = 0;
  bool progress = false, progressOpen = false;
  auto summary = [&] {
    Notice(toolkit::FormatCounts(GetString(u"PB_MSG_ADDRESS_BOOK_IMPORT_RESULT_STR"),
                                 {stored, refused, leftOut, total}),
           1, 0, 1);
  };
  try {
    std::unique_ptr<AddressBookSession> session = OpenAddressBook();
    std::unique_ptr<BookFolder> folder = session ? session->DefaultContactsFolder() : nullptr;
    if (!folder) {
      Notice(GetString(u"PB_MSG_OUTLOOK_FAULT"), 1, 0, 1);
      return;
    }
    std::unique_ptr<BookItems> items = folder->Items();
    total = items->Count();
    std::unique_ptr<BookItem> item = items->GetFirst();
    progress = total > 1 && (location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE);
    if (progress) {
      Notice(GetString(u"PB_MSG_ImportFromOutlook_STR"), 8, location == MEC_LOCATION_PC ? 3 : 4, total);
      progressOpen = true;
    }
    for (; handled < total && item; item = items->GetNext()) {
      ContactItem* contact = item->AsContact();
      if (!contact) throw AddressBookError(velmar::Utf16ToUtf8(GetString(u"PB_MSG_ADDRESS_BOOK_NOT_CONTACT").GetString()));
      clear();
      for (const ImportedField& field : ImportedFields(*contact))
        PrependField(entry, field.kind, field.typeBits, field.text.c_str());
      entry.eLocation = static_cast<_MEC_LOCATION>(location);

      StoreOutcome outcome = StoreOutcome::Stored;
      bool written = true;
      if (!FindContactsByName(ComparedName(*contact)) || choice == Choice::Add) {
        outcome = StoreImportedContact(entry, location, false);
      } else if (choice == Choice::LeaveOut) {
        written = false;
        ++leftOut;
      } else {
        // Every contact of that name takes the imported one; the last
        // answer counts. What the book does not carry of a stored contact
        // (its note, nickname, web and IM addresses, organisation, a second
        // number, the post box of its address) stays with it.
        outcome = ReplaceImportedContact(entry, location, m_foundContactIds);
      }
      if (written && outcome == StoreOutcome::LinkLost) {
        // The phone went away: the box goes, the counts tell what was
        // really written, and the store is shown as it is.
        if (progressOpen) {
          if (stored + refused + leftOut == 0) ProgressClose();
          else ProgressStep(total);
        }
        clear();
        summary();
        ShowStore(location, nodeId);
        return;
      }
      if (written) ++(outcome == StoreOutcome::Stored ? stored : refused);
      ++handled;
      if (progressOpen && ProgressCancelled()) {
        progressOpen = false;
        break;
      }
      if (progressOpen) {
        ProgressStep(handled);
        if (handled >= total) progressOpen = false;
      }
    }
  } catch (const AddressBookError& error) {
    // The box would stay open over the message otherwise.
    if (progressOpen) ProgressClose();
    clear();
    ::MessageBoxW(GetSafeHwnd(), velmar::Utf8ToUtf16(error.what()).c_str(), nullptr, MB_OK);
    refresh();
    return;
  }
  clear();
  if (progressOpen) ProgressClose();
  summary();
  refresh();
}
