// The contacts window over the device facade, as the main program runs it:
// the simulated Android phone linked through the real adb client, started
// through the facade in this process, and the window binding the same
// facade by name and ordinal; and an address through every edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/controls/ctl_testing.h"
#include "device/protocol/RecordWire.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/ContactImport.h"
#include "plugins/contacts/exchange/FieldMapping.h"
#include "plugins/contacts/exchange/VcardFolder.h"
#include "plugins/contacts/exchange/VdirAddressBook.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

using namespace contacts;
using namespace contacts::test;

TEST(ContactsWithThePhone, AfterConnectTheTreeShowsThePcThePhoneAndTheSim) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  {
    // The main program makes the window at its start, before a phone is
    // connected; the tree's store nodes are made then.
    CContactsPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    // The main program's order: link state, load state, activation.
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    EXPECT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    const std::vector<std::string> roots = RootLabels(dlg.Tree());
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0].substr(0, 3), "PC(");
    EXPECT_EQ(roots[1].substr(0, 6), "Phone(");
    EXPECT_EQ(roots[2].substr(0, 8), "SIM card");
    EXPECT_EQ(dlg.StoreNode(kStoreSim2), nullptr);
    EXPECT_TRUE(dlg.m_btRefresh.IsWindowEnabled());

    // The phone node loads the phone side (its progress window closes when
    // the load ends) and lists the fixture's phone contacts.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStorePhone)));
    std::vector<std::string> names;
    for (int i = 0; i < dlg.List().GetItemCount(); ++i) names.push_back(Utf8(dlg.List().GetItemText(i, 0)));
    ASSERT_EQ(names, (std::vector<std::string>{"Anna Schmidt", "Ken Ito", "Wei Lin"}));
    auto row = [&](int i) {
      std::vector<std::string> texts;
      for (int col = 1; col < 9; ++col) texts.push_back(Utf8(dlg.List().GetItemText(i, col)));
      return texts;
    };
    // Mobile, work, home, e-mail, MSN, QQ, address (the phone's vCard order
    // read into the suite's: country first), birthday.
    EXPECT_EQ(row(0), (std::vector<std::string>{"+4930123456", "", "", "", "", "", "", ""}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"+819012345678", "+81355501234", "+81355505678", "k.ito@example.co.jp",
                                                "", "", "Japan//Tokyo/1-2-3 Dogenzaka//150-0043/", "1980/02/14"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"+8613800138000", "", "", "wei.lin@example.com", "", "", "", ""}));
    EXPECT_EQ(dlg.m_bPhoneLoaded.load(), 1);
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStoreSim)));
    ASSERT_EQ(dlg.List().GetItemCount(), 2);
    EXPECT_EQ(Utf8(dlg.List().GetItemText(0, 0)), "Mobile Service");
    EXPECT_EQ(Utf8(dlg.List().GetItemText(1, 0)), "Ole Hansen");
    EXPECT_EQ(Utf8(dlg.List().GetItemText(1, 1)), "+4791234567");
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}

// A contact copied from the phone to the PC, and one backed up to XML and
// restored to the phone, keeps the order of its numbers and e-mails (they
// came back reversed, so the list's e-mail column showed another address).
TEST(ContactsWithThePhone, ACopiedOrRestoredContactKeepsItsFieldsOrder) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  const std::vector<std::string> kens = {
      "TEL;CELL=+819012345678", "TEL;WORK=+81355501234", "TEL;HOME=+81355505678", "TEL;FAX;WORK=+81355509999",
      "EMAIL;HOME=ken@example.jp", "EMAIL;WORK=k.ito@example.co.jp"};
  auto numbersOf = [](const std::vector<ContactRef>& list) {
    std::vector<std::string> out;
    for (const ContactRef& c : list) {
      bool ken = false;
      for (const ContactField& f : c->fields) ken = ken || (f.id == FIELD_ID_N && f.text == u"Ito;Ken;;;");
      if (!ken) continue;
      for (const ContactField& f : c->fields)
        if (f.name.rfind("TEL", 0) == 0 || f.name.rfind("EMAIL", 0) == 0)
          out.push_back(f.name + "=" + velmar::Utf16ToUtf8(f.text));
    }
    return out;
  };
  {
    NoticeRecorder dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));
    EXPECT_EQ(numbersOf(*dlg.CacheOf(MEC_LOCATION_PHONE)), kens);

    // Phone to PC, as the user copies and pastes.
    CSortListCtrl& list = dlg.List();
    for (int row = 0; row < list.GetItemCount(); ++row)
      list.SetItemState(row, Utf8(list.GetItemText(row, 0)) == "Ken Ito" ? LVIS_SELECTED : 0, LVIS_SELECTED);
    SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kIdCopy, 0);
    ASSERT_TRUE(dlg.CanDropOnNode(dlg.StoreNode(kStorePc)));
    SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kIdPaste, 0);
    dlg.ReloadStoreCache(MEC_LOCATION_PC);
    EXPECT_EQ(numbersOf(*dlg.CacheOf(MEC_LOCATION_PC)), kens);

    // The phone side to XML and back onto the phone, read from it again.
    velmar::test::TempDir folder;
    const CString file(velmar::Utf8ToUtf16((folder.path() / "phone.xml").string()).c_str());
    ASSERT_TRUE(dlg.Xml().Write(file, MEC_LOCATION_PHONE));
    dlg.Xml().Read(file, MEC_LOCATION_PHONE);
    _MEC_SIM_TYPE sim{};
    ASSERT_EQ(Device().LoadContacts(MEC_LOCATION_PHONE, sim, nullptr), MEC_ERROR_SUCCESS);
    dlg.ReloadStoreCache(MEC_LOCATION_PHONE);
    EXPECT_EQ(numbersOf(*dlg.CacheOf(MEC_LOCATION_PHONE)), kens);

    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(dlg.GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}

// A PC contact whose names together are longer than the SIM's 14 name
// characters, cut and pasted into the simulated phone's SIM: the card gets
// the names joined as the editor joins them for a SIM, cut to what it holds
// ("Jürgen Müller-"), the summary names the contact, and the PC keeps it.
// A short one cut the same way moves.
TEST(ContactsWithThePhone, ACutToTheSimKeepsTheContactTheCardCannotHoldWhole) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  auto onTheCard = [&] {
    std::vector<std::string> names;
    for (const auto& r : link.Phone().Records().Records(recwire::kContacts, recwire::kMemorySim)) {
      const size_t n = r.data.find("\nN");
      if (n == std::string::npos) continue;
      const size_t colon = r.data.find(':', n), end = r.data.find('\r', n);
      names.push_back(r.data.substr(colon + 1, end - colon - 1));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  auto pcNames = [](const std::vector<ContactRef>& list) {
    std::vector<std::string> names;
    for (const ContactRef& c : list)
      for (const ContactField& f : c->fields)
        if (f.id == FIELD_ID_N) names.push_back(velmar::Utf16ToUtf8(f.text));
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    NoticeRecorder dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));
    const std::vector<std::string> before = onTheCard();
    for (const auto& [n, mobile] : {std::pair{"Müller-Lüdenscheidt;Jürgen;;;", "+4930123456"},
                                    std::pair{"Berg;Ida;;;", "+4930654321"}}) {
      TC_PBK_ENTRY entry{};
      entry.eLocation = MEC_LOCATION_PC;
      ASSERT_TRUE(AppendField(entry, PBK_KIND_N, 0x20, n));
      ASSERT_TRUE(AppendField(entry, PBK_KIND_TEL, 0x22, mobile));
      ASSERT_EQ(Device().NewContact(entry), MEC_ERROR_SUCCESS);
      cards::CardLibrary::Get().FreeFields(entry.pFieldList);
    }
    dlg.ReloadStoreCache(MEC_LOCATION_PC);
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStorePc)));
    auto cutAndPaste = [&](const char* shown) {
      CSortListCtrl& list = dlg.List();
      for (int row = 0; row < list.GetItemCount(); ++row)
        list.SetItemState(row, Utf8(list.GetItemText(row, 0)) == shown ? LVIS_SELECTED : 0, LVIS_SELECTED);
      SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kIdCut, 0);
      ASSERT_TRUE(dlg.CanDropOnNode(dlg.StoreNode(kStoreSim)));
      dlg.told.clear();
      SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kIdPaste, 0);
    };
    cutAndPaste("Jürgen Müller-Lüdenscheidt");
    EXPECT_EQ(dlg.told, std::vector<std::string>{"tell Done: 1. Not done: 0. In total: 1.\nThe SIM card could not hold "
                                                 "these contacts whole and keeps only what fits of them; their "
                                                 "originals were not cut and stay where they were: Jürgen "
                                                 "Müller-Lüdenscheidt"});
    std::vector<std::string> expected = before;
    expected.push_back(";Jürgen Müller-;;;");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onTheCard(), expected);
    dlg.ReloadStoreCache(MEC_LOCATION_PC);
    EXPECT_EQ(pcNames(*dlg.CacheOf(MEC_LOCATION_PC)),
              (std::vector<std::string>{"Berg;Ida;;;", "Müller-Lüdenscheidt;Jürgen;;;"}));

    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStorePc)));
    cutAndPaste("Ida Berg");
    EXPECT_EQ(dlg.told, std::vector<std::string>{"tell Done: 1. Not done: 0. In total: 1."});
    expected.push_back(";Ida Berg;;;");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onTheCard(), expected);
    dlg.ReloadStoreCache(MEC_LOCATION_PC);
    EXPECT_EQ(pcNames(*dlg.CacheOf(MEC_LOCATION_PC)), std::vector<std::string>{"Müller-Lüdenscheidt;Jürgen;;;"});

    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(dlg.GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}

// The link records that the phone has a second slot and that it is empty;
// the next start builds its window from that record, and offers no second
// SIM to paste to.
TEST(ContactsWithThePhone, TheNextStartOffersNoSecondSimForAnEmptySlot) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  ASSERT_EQ(TraceSinkReadConfigIntFrom(u"\\App.Config.ini", u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0), 1);
  ASSERT_EQ(TraceSinkReadConfigIntFrom(u"\\App.Config.ini", u"USIM_SECTION", u"USIM2_STATUS", 1), 0);
  {
    CContactsPaneDlg next;
    ASSERT_TRUE(next.CreateHidden());
    SendMessageW(next.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(next.GetSafeHwnd(), kMsgActivate, 1, 0);
    EXPECT_EQ(next.StoreNode(kStoreSim2), nullptr);
    EXPECT_EQ(RootLabels(next.Tree()).size(), 3u);
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(next.GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
    next.ReleaseTreeData();
  }
  MEC_Shutdown();
}

// One address through every edge the suite has: written to the simulated
// phone (the card it gets holds the vCard order), read back from the phone,
// backed up into a vCard folder that python3-vobject reads and restored from
// it, exported to a desktop address book that khard reads and imported from
// it. Every part comes back in its place, the ";" inside the street too.
TEST(ContactsWithThePhone, AnAddressKeepsEveryPartThroughEveryEdge) {
  const bool outsideReaders = std::filesystem::exists("/usr/bin/python3") && std::filesystem::exists("/usr/bin/khard");
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  // Country, province, city, street, post box, post code, label.
  const std::u16string address = u"Germany;Bavaria;Munich;Flat 2\\; Main St 1;PO 7;80331;c/o Lee";
  auto addressOf = [](const StoredContact& c) {
    for (const ContactField& f : c.fields)
      if (f.id == FIELD_ID_ADR_HOME) return f.text;
    return std::u16string(u"(none)");
  };
  auto named = [](const std::vector<ContactRef>& list, const char16_t* name) -> ContactRef {
    for (const ContactRef& c : list)
      for (const ContactField& f : c->fields)
        if (f.id == FIELD_ID_N && f.text == name) return c;
    return nullptr;
  };
  {
    NoticeRecorder dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    ASSERT_NO_FATAL_FAILURE(OpenThePhoneStore(dlg, link));

    // The phone link: the card on the phone holds the vCard order.
    TC_PBK_ENTRY entry{};
    entry.eLocation = MEC_LOCATION_PHONE;
    ASSERT_TRUE(AppendField(entry, PBK_KIND_N, 0x20, "Edge;Eve;;;"));
    ASSERT_TRUE(AppendField(entry, PBK_KIND_ADR, 0x21, velmar::Utf16ToUtf8(address).c_str()));
    ASSERT_EQ(Device().NewContact(entry), MEC_ERROR_SUCCESS);
    cards::CardLibrary::Get().FreeFields(entry.pFieldList);
    std::string card;
    for (const auto& r : link.Phone().Records().Records(recwire::kContacts, recwire::kMemoryPhone))
      if (r.data.find("Edge;Eve") != std::string::npos) card = r.data;
    EXPECT_NE(card.find("ADR;HOME;CHARSET=UTF-8:PO 7;c/o Lee;Flat 2\\; Main St 1;Munich;Bavaria;80331;Germany\r\n"),
              std::string::npos)
        << card;
    // Read from the phone again, not from the PC's copy.
    _MEC_SIM_TYPE sim{};
    ASSERT_EQ(Device().LoadContacts(MEC_LOCATION_PHONE, sim, nullptr), MEC_ERROR_SUCCESS);
    dlg.ReloadStoreCache(MEC_LOCATION_PHONE);
    const ContactRef fromPhone = named(*dlg.CacheOf(MEC_LOCATION_PHONE), u"Edge;Eve;;;");
    ASSERT_TRUE(fromPhone);
    EXPECT_EQ(addressOf(*fromPhone), address);

    // The vCard folder, and back into the PC store.
    velmar::test::TempDir folder;
    dlg.Vcards().BackupToVcardFolder(CString(velmar::Utf8ToUtf16(folder.path().string()).c_str()));
    const std::filesystem::path file = folder.path() / VcardBackupName(MEC_LOCATION_PHONE, fromPhone->contactId);
    ASSERT_TRUE(std::filesystem::exists(file));
    if (outsideReaders) {
      std::string json;
      ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3",
                                          (velmar::test::SourceDir() / "device/store/cardformats/tests/vobject_read.py")
                                              .string(),
                                          file.string()},
                                         json),
                0)
          << json;
      EXPECT_NE(json.find("\"adr\": [{\"box\": \"PO 7\", \"city\": \"Munich\", \"code\": \"80331\", \"country\": "
                          "\"Germany\", \"extended\": \"c/o Lee\", \"region\": \"Bavaria\", \"street\": \"Flat 2; Main St 1\"}]"),
                std::string::npos)
          << json;
    }
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      if (e.path() != file) std::filesystem::remove(e.path());
    dlg.Vcards().RestoreFromVcardFolder(CString(velmar::Utf8ToUtf16(folder.path().string()).c_str()));
    const ContactRef onPc = named(*dlg.CacheOf(MEC_LOCATION_PC), u"Edge;Eve;;;");
    ASSERT_TRUE(onPc);
    EXPECT_EQ(addressOf(*onPc), address);

    // The desktop address book, which keeps no post box and no label.
    velmar::test::TempDir book;
    {
      auto session = OpenVdirAddressBook(book.path());
      auto item = session->DefaultContactsFolder()->Items()->Add();
      MappingChoices choices;
      choices.flags.fill(1);
      choices.indices = kDefaultIndices;
      ApplyRows(WalkFields(*onPc), choices, *item);
      item->Save();
    }
    if (outsideReaders) {
      velmar::test::WriteFile(book.path() / "khard.conf",
                              "[addressbooks]\n[[book]]\npath = " + book.path().string() +
                                  "\n[general]\ndefault_action = list\neditor = /bin/true\nmerge_editor = /bin/true\n");
      std::string listed;
      ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/khard", "-c", (book.path() / "khard.conf").string(), "postaddress",
                                          "--parsable"},
                                         listed),
                0)
          << listed;
      EXPECT_NE(listed.find("'street': 'Flat 2; Main St 1', 'code': '80331', 'city': 'Munich', 'region': 'Bavaria', "
                            "'country': 'Germany'"),
                std::string::npos)
          << listed;
    }
    auto session = OpenVdirAddressBook(book.path());
    auto items = session->DefaultContactsFolder()->Items();
    auto read = items->GetFirst();
    ASSERT_TRUE(read && read->AsContact());
    TC_PBK_ENTRY back{};
    for (const ImportedField& f : ImportedFields(*read->AsContact()))
      ASSERT_TRUE(AppendField(back, f.kind, f.typeBits, f.text.c_str()));
    EXPECT_EQ(addressOf(StoredFromEntry(back)), u"Germany;Bavaria;Munich;Flat 2\\; Main St 1;;80331;");
    cards::CardLibrary::Get().FreeFields(back.pFieldList);

    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(dlg.GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
