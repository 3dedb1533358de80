// The export of the selected contacts into the desktop address book, with
// the field mapping, and the import of every contact of the address book
// into the store shown, with the question what to do with a name that is
// already there.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/AddressBookExchange.h"
#include "plugins/contacts/exchange/AddressBookDialogs.h"
#include "plugins/contacts/exchange/FieldMapping.h"
#include "plugins/contacts/exchange/VdirAddressBook.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace {

constexpr const char16_t* kBookSection = u"ADDRESS_BOOK_SECTION";
constexpr const char16_t* kBookFolderKey = u"ADDRESS_BOOK_FOLDER";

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

std::unique_ptr<AddressBookSession> AddressBookExchange::Open(bool mayAsk) {
  if (const AddressBookFactory& factory = AddressBookFactoryOverride()) return factory();
  std::filesystem::path folder = velmar::Utf16ToUtf8(GetIniString(kBookSection, kBookFolderKey, u"").GetString());
  if (folder.empty()) folder = FindDesktopAddressBook();
  if (folder.empty()) {
    if (!mayAsk) return nullptr;
    folder = PickFolder(m_host.DialogOwner()->GetSafeHwnd(), GetString(u"PB_MSG_CHOOSE_ADDRESS_BOOK"));
    if (folder.empty()) return nullptr;
    WriteIniString(kBookSection, kBookFolderKey, velmar::Utf8ToUtf16(folder.string()).c_str());
  }
  return OpenVdirAddressBook(folder);
}

// ------------------------------------------------------------------ export

void AddressBookExchange::Export() {
  const CString fault = GetString(u"PB_MSG_OUTLOOK_FAULT");
  size_t selected = 0;
  int saved = 0;
  try {
    std::unique_ptr<AddressBookSession> session = Open();
    std::unique_ptr<BookFolder> folder = session ? session->DefaultContactsFolder() : nullptr;
    if (!folder) {
      m_host.Notice(fault, 1, 0, 1);
      return;
    }
    std::unique_ptr<BookItems> items = folder->Items();
    const std::vector<ContactRef> contacts = m_host.ExportSelection();
    selected = contacts.size();
    if (selected == 0) {
      m_host.Notice(toolkit::FormatCounts(GetString(u"STR_PB_SELECT_CONTACT "), {1}), 1, 0, 1);
      return;
    }
    // The choices stay as the dialog left them for the whole export.
    const MappingChoices choices = ReadMappingChoices(KeyForm::Export);
    for (const ContactRef& contact : contacts) {
      std::unique_ptr<ContactItem> item = items->Add();
      ApplyRows(WalkFields(*contact), choices, *item);
      item->Save();
      ++saved;
    }
  } catch (const AddressBookError& error) {
    // The contacts saved before stay; the one being filled is not saved.
    ::MessageBoxW(m_host.DialogOwner()->GetSafeHwnd(), velmar::Utf8ToUtf16(error.what()).c_str(), nullptr, MB_OK);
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

void AddressBookExchange::Import(SameNameChoice choice) {
  const int location = m_host.CurrentLocation();
  auto refresh = [&] {
    m_host.ShowCurrentStore();
    m_host.RedrawStores();
  };
  // The names shown before the import: rows of the book never count as
  // "already there" for each other. Every contact of a name takes the
  // imported one; what the book does not carry of a stored contact (its
  // note, nickname, web and IM addresses, organisation, a second number,
  // the post box of its address) stays with it.
  std::u16string name;
  const SameNameRule rule{choice, NamesOf(m_host.Shown()),
                          [&name](const TC_PBK_ENTRY&) { return name; }};
  try {
    std::unique_ptr<AddressBookSession> session = Open();
    std::unique_ptr<BookFolder> folder = session ? session->DefaultContactsFolder() : nullptr;
    if (!folder) {
      m_host.Notice(GetString(u"PB_MSG_OUTLOOK_FAULT"), 1, 0, 1);
      return;
    }
    std::unique_ptr<BookItems> items = folder->Items();
    const int total = items->Count();
    std::unique_ptr<BookItem> item = items->GetFirst();
    bool first = true;
    // The book is read on the batch's thread: its texts are read here.
    const std::string notContact = velmar::Utf16ToUtf8(GetString(u"PB_MSG_ADDRESS_BOOK_NOT_CONTACT").GetString());
    auto next = [&](TC_PBK_ENTRY& entry) {
      if (!std::exchange(first, false)) item = items->GetNext();
      if (!item) return false;
      ContactItem* contact = item->AsContact();
      if (!contact) throw AddressBookError(notContact);
      for (const ImportedField& field : ImportedFields(*contact))
        AppendField(entry, field.kind, field.typeBits, field.text.c_str());
      name = ComparedName(*contact);
      return true;
    };
    const bool box = total > 1 && (location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE);
    // A lost link shows the store as it is, and the counts tell what was
    // really written.
    if (m_rows.Run(u"PB_MSG_ImportFromOutlook_STR", location, total, next, false, box, &rule).linkLost) return;
  } catch (const AddressBookError& error) {
    ::MessageBoxW(m_host.DialogOwner()->GetSafeHwnd(), velmar::Utf8ToUtf16(error.what()).c_str(), nullptr, MB_OK);
    refresh();
    return;
  }
  refresh();
}
