// The phone side of the domain objects against the simulated Android phone
// linked through the real adb client: loads mirror the phone's stores into
// the PC store, changes go to the phone and then to the mirror, full
// stores, cancelled loads, links lost half way, SIM contacts cut to the
// SIM's field sizes, e-mails kept in files, and the capacities read from
// the phone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/protocol/RecordWire.h"
#include "device/services/bookmarks/CBI_BookMark.h"
#include "device/services/calendar/CBI_Calendar.h"
#include "device/services/calllog/CBI_CallLog.h"
#include "device/services/contacts/CBI_Pb.h"
#include "device/services/email/CBI_EMail.h"
#include "device/services/settings/CBI_Set.h"
#include "device/types/CardFormats.h"
#include "device/store/cardformats/CardStrings.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "device/types/DeviceInfo.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

using namespace recwire;

namespace {

std::string Text(const WCHAR* w) { return velmar::Utf16ToUtf8(std::u16string(w, velmar::WLen(w))); }
template <size_t N>
void Set(WCHAR (&field)[N], const std::string& utf8) {
  velmar::Utf8ToUtf16Bounded(utf8, field, N);
}

// What the load callbacks saw (they are plain functions).
struct Seen {
  std::vector<int> indexes;
  std::vector<int> totals;
  std::vector<int> begins, ends, loaded;
  int cancelAt = -1;
} g_seen;

void OnDownloading(_MEC_LOCATION, int index, unsigned short total, bool& cancel) {
  g_seen.indexes.push_back(index);
  g_seen.totals.push_back(total);
  if (index == g_seen.cancelAt) cancel = true;
}
void OnBookmark(_MEC_LOCATION, int index, unsigned short total, bool& cancel) {
  g_seen.indexes.push_back(index);
  g_seen.totals.push_back(total);
  if (index == g_seen.cancelAt) cancel = true;
}
void OnCalendar(_MEC_LOCATION, int index, int total, bool& cancel) {
  g_seen.indexes.push_back(index);
  g_seen.totals.push_back(total);
  if (index == g_seen.cancelAt) cancel = true;
}
void OnBegin(_MEC_LOCATION location, int) { g_seen.begins.push_back(location); }
void OnLoading(_MEC_LOCATION, int count) { g_seen.loaded.push_back(count); }
void OnEnd(_MEC_LOCATION location) { g_seen.ends.push_back(location); }

// One kind of the phone's data as the tests drive it: its store on the
// phone, the domain object's calls, and a text that tells its entries apart.
struct Kind {
  std::string name;
  uint32_t wire = 0, memory = kMemoryPhone;
  std::function<std::string(const std::string&)> record;  // the phone's record of an entry named so
  std::function<_MEC_ERROR()> load;
  std::function<std::vector<std::string>(_MEC_LOCATION)> rows;    // the names of a location's rows
  std::function<_MEC_ERROR(const std::string&, uint32_t&)> save;  // null: the PC does not write this kind
  std::function<_MEC_ERROR(uint32_t)> remove;
  std::function<void(const std::string&)> putPcRow;
  _MEC_MODULE module = MEC_MODULE_CONTACTS;  // its PC-store database
  std::string refuse;  // a trigger that refuses the mirror row of the entry named "Refused"
};

// Runs a statement on a database of the PC store, as another program would.
class StoreSql final : public CBI_DBOP {
 public:
  void Run(_MEC_MODULE module, const std::string& sql) {
    ASSERT_EQ(OpenDB(module), MEC_ERROR_SUCCESS);
    EXPECT_EQ(ExecSql(Handle(module), sql.c_str()), 0) << sql;
    CloseDB(module);
  }
};

class PhoneSide : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
    Store().Clear();
    g_seen = Seen{};
    pb_ = std::make_unique<CBI_Pb_Droid_Diag>();
    cal_ = std::make_unique<CBI_Calendar_Diag_Base>();
    bm_ = std::make_unique<CBI_BookMark_Diag_Base>();
    cl_ = std::make_unique<CBI_CallLog_Diag_Base>();
    pb_->m_pfnPBDownLoading = OnDownloading;
    pb_->m_pfnPbLoadBegin = OnBegin;
    pb_->m_pfnPbLoading = OnLoading;
    pb_->m_pfnPbLoadEnd = OnEnd;
    cal_->m_pfnCalendarLoading = OnCalendar;
    cal_->m_pfnCalendarLoadBegin = OnEnd;
    cal_->m_pfnCalendarLoadEnd = OnEnd;
    bm_->m_pfnBookMarkDownLoading = OnBookmark;
    cl_->m_pfnCallLogDownLoading = OnDownloading;
    kind_ = Make(GetParam());
  }
  void TearDown() override { EXPECT_EQ(link_.Phone().Complaints(), std::vector<std::string>{}); }

  phonesim::RecordStore& Store() { return link_.Phone().Records(); }
  void PutOnPhone(const std::string& name) { Store().Add({kind_.wire, kind_.memory, 0, kind_.record(name)}); }
  int Location() const {
    return kind_.memory == kMemorySim    ? MEC_LOCATION_SIM
           : kind_.memory == kMemorySim2 ? MEC_LOCATION_SIM2
                                         : MEC_LOCATION_PHONE;
  }
  std::vector<std::string> Mirror() { return kind_.rows(static_cast<_MEC_LOCATION>(Location())); }

  Kind Make(const std::string& which);

  phonelink::AndroidPhoneLink link_;
  std::unique_ptr<CBI_Pb_Droid_Diag> pb_;
  std::unique_ptr<CBI_Calendar_Diag_Base> cal_;
  std::unique_ptr<CBI_BookMark_Diag_Base> bm_;
  std::unique_ptr<CBI_CallLog_Diag_Base> cl_;
  Kind kind_;
};

// The family name of each contact row of a location.
std::vector<std::string> ContactRows(CBI_Pb_Base& pb, _MEC_LOCATION location) {
  std::vector<std::string> rows;
  TC_PBK_ENTRY e{location, nullptr, 0, 0};
  for (_MEC_ERROR rc = pb.GetFirstContact(&e); rc == MEC_ERROR_SUCCESS; rc = pb.GetNextContact(&e)) {
    std::string card = EncodeContactToVcardText(e);
    size_t n = card.find("\nN");
    size_t colon = card.find(':', n);
    rows.push_back(card.substr(colon + 1, card.find(';', colon) - colon - 1));
    e.eLocation = location;
  }
  return rows;
}

_MEC_ERROR NewContact(CBI_Pb_Base& pb, int location, const std::string& family, uint32_t& id,
                      const std::string& mail = {}) {
  TC_PBK_ENTRY e{static_cast<_MEC_LOCATION>(location), nullptr, 0, 0};
  TC_PBK_FIELD* node = nullptr;
  if (!mail.empty() && emit_vcard_content(PBK_KIND_EMAIL, PBK_TYPE_CELL, mail.c_str(), &node) == 1) e.pFieldList = node;
  node = nullptr;
  emit_vcard_content(PBK_KIND_TEL, PBK_TYPE_CELL, "+8613800138000", &node);
  node->pNext = e.pFieldList;
  e.pFieldList = node;
  node = nullptr;
  emit_vcard_content(PBK_KIND_N, 0, (family + ";Given").c_str(), &node);
  node->pNext = e.pFieldList;
  e.pFieldList = node;
  _MEC_ERROR rc = pb.NewContact(&e);
  id = e.uContactId;
  free_field_list(e.pFieldList);
  return rc;
}

Kind PhoneSide::Make(const std::string& which) {
  Kind k;
  k.name = which;
  if (which == "contacts" || which == "sim contacts") {
    k.wire = kContacts;
    k.memory = which == "contacts" ? kMemoryPhone : kMemorySim;
    int location = k.memory == kMemorySim ? MEC_LOCATION_SIM : MEC_LOCATION_PHONE;
    k.record = [](const std::string& n) { return phonesim::ContactCard(n + ";Given", {"+4930123456"}); };
    k.load = [this, location] {
      _MEC_SIM_TYPE sim{};
      return pb_->LoadContacts(static_cast<_MEC_LOCATION>(location), &sim);
    };
    k.rows = [this](_MEC_LOCATION l) { return ContactRows(*pb_, l); };
    k.save = [this, location](const std::string& n, uint32_t& id) { return NewContact(*pb_, location, n, id); };
    k.remove = [this, location](uint32_t id) { return pb_->DeleteContact(id, static_cast<_MEC_LOCATION>(location)); };
    k.putPcRow = [this](const std::string& n) {
      uint32_t id = 0;
      ASSERT_EQ(NewContact(*pb_, MEC_LOCATION_PC, n, id), MEC_ERROR_SUCCESS);
    };
    // The contact row goes in; its name is refused.
    k.refuse = "CREATE TRIGGER refuse BEFORE INSERT ON data WHEN NEW.data1 LIKE 'Refused;%' BEGIN SELECT "
               "RAISE(ABORT, 'refused'); END;";
  } else if (which == "calendar") {
    k.wire = kCalendar;
    auto entry = [](const std::string& n, int location) {
      _MEC_CALENDAR e{};
      Set(e.Subject, n);
      e.Location = location;
      e.StartDate = e.EndDate = 20120305;
      e.StartTime = 1400;
      e.EndTime = 1500;
      e.nEntryKind = 1;
      return e;
    };
    k.record = [entry](const std::string& n) { return EncodeCalendarTovCalendarText(entry(n, 1)); };
    k.load = [this] { return cal_->LoadCalendars(); };
    k.module = MEC_MODULE_CALENDAR;
    k.refuse = "CREATE TRIGGER refuse BEFORE INSERT ON Calendar WHEN NEW.Subject = 'Refused' BEGIN SELECT "
               "RAISE(ABORT, 'refused'); END;";
    k.rows = [this](_MEC_LOCATION l) {
      std::vector<std::string> rows;
      _MEC_CALENDAR e{};
      e.Location = l;
      for (_MEC_ERROR rc = cal_->GetFirstCalendar(l, &e); rc == MEC_ERROR_SUCCESS; rc = cal_->GetNextCalendar(&e, l))
        rows.push_back(Text(e.Subject));
      return rows;
    };
    k.save = [this, entry](const std::string& n, uint32_t& id) {
      _MEC_CALENDAR e = entry(n, MEC_LOCATION_PHONE);
      _MEC_ERROR rc = cal_->SaveCalendar(&e);
      id = e.CalendarIndex;
      return rc;
    };
    k.remove = [this](uint32_t id) { return cal_->DeleteCalendar(MEC_LOCATION_PHONE, id); };
    k.putPcRow = [this, entry](const std::string& n) {
      _MEC_CALENDAR e = entry(n, MEC_LOCATION_PC);
      ASSERT_EQ(cal_->SaveCalendar(&e), MEC_ERROR_SUCCESS);
    };
  } else if (which == "bookmarks") {
    k.wire = kBookmarks;
    auto entry = [](const std::string& n, int location) {
      _MEC_BOOKMARK_RECORD b{};
      b.uSize = sizeof b;
      b.eLocation = location;
      Set(b.Title, n);
      Set(b.Url, "http://example.com/" + n);
      return b;
    };
    k.record = [](const std::string& n) {
      Bookmark w{n, "http://example.com/" + n, ""};
      return Encode(w);
    };
    k.load = [this] { return bm_->LoadBookMark(MEC_LOCATION_PHONE); };
    k.module = MEC_MODULE_BOOKMARKS;
    k.refuse = "CREATE TRIGGER refuse BEFORE INSERT ON BM WHEN NEW.Title = 'Refused' BEGIN SELECT "
               "RAISE(ABORT, 'refused'); END;";
    k.rows = [this](_MEC_LOCATION l) {
      std::vector<std::string> rows;
      _MEC_BOOKMARK_RECORD b{};
      b.eLocation = l;
      for (_MEC_ERROR rc = bm_->GetFirstBookMark(&b); rc == MEC_ERROR_SUCCESS; rc = bm_->GetNextBookMark(&b)) {
        rows.push_back(Text(b.Title));
        b.eLocation = l;
      }
      return rows;
    };
    k.save = [this, entry](const std::string& n, uint32_t& id) {
      _MEC_BOOKMARK_RECORD b = entry(n, MEC_LOCATION_PHONE);
      _MEC_ERROR rc = bm_->SaveBookMark(&b);
      id = b.bmIndex;
      return rc;
    };
    k.remove = [this](uint32_t id) { return bm_->DeleteBookMark(id, MEC_LOCATION_PHONE); };
    k.putPcRow = [this, entry](const std::string& n) {
      _MEC_BOOKMARK_RECORD b = entry(n, MEC_LOCATION_PC);
      ASSERT_EQ(bm_->SaveBookMark(&b), MEC_ERROR_SUCCESS);
    };
  } else if (which == "call log") {
    k.wire = kCallLog;
    k.record = [](const std::string& n) { return Encode(CallEntry{n, "", {}, 1, 30}); };
    k.load = [this] { return cl_->LoadCallLog(MEC_LOCATION_PHONE); };
    k.module = MEC_MODULE_CALLLOG;
    k.refuse = "CREATE TRIGGER refuse BEFORE INSERT ON CL WHEN NEW.Number = 'Refused' BEGIN SELECT "
               "RAISE(ABORT, 'refused'); END;";
    k.rows = [this](_MEC_LOCATION l) {
      std::vector<std::string> rows;
      _MEC_CALLLOG_RECORD c{};
      c.uSize = sizeof c;
      c.eLocation = l;
      for (_MEC_ERROR rc = cl_->GetFirstCallLog(&c); rc == MEC_ERROR_SUCCESS; rc = cl_->GetNextCallLog(&c)) {
        rows.push_back(Text(c.Number));
        c.eLocation = l;
        c.Type = 0;
      }
      return rows;
    };
    k.remove = [this](uint32_t id) { return cl_->DeleteCallLog(id, MEC_LOCATION_PHONE); };
    k.putPcRow = [](const std::string& n) {
      CBI_DBOP db;
      ASSERT_EQ(db.OpenDB(MEC_MODULE_CALLLOG), MEC_ERROR_SUCCESS);
      _MEC_CALLLOG_RECORD c{};
      c.uSize = sizeof c;
      c.eLocation = MEC_LOCATION_PC;
      c.Type = 2;
      Set(c.Number, n);
      ASSERT_EQ(db.SaveCallLog(&c), MEC_ERROR_SUCCESS);
      db.CloseDB(MEC_MODULE_CALLLOG);
    };
  }
  return k;
}

using Names = std::vector<std::string>;

// A load brings the phone's entries in its order, replaces what an earlier
// load left, and leaves the PC's own rows alone.
TEST_P(PhoneSide, LoadMirrorsThePhoneAndLeavesThePcRows) {
  kind_.putPcRow("PcOnly");
  for (const char* n : {"Alpha", "Bravo", "Charlie"}) PutOnPhone(n);
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(g_seen.indexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(g_seen.totals, (std::vector<int>{3, 3, 3}));

  ASSERT_EQ(kind_.remove(2), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Charlie"}));
  EXPECT_EQ(Store().Records(kind_.wire, kind_.memory).size(), 2u);
  PutOnPhone("Delta");
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Charlie", "Delta"}));
  EXPECT_EQ(kind_.rows(MEC_LOCATION_PC), (Names{"PcOnly"}));
}

// What the PC writes reaches the phone and its mirror; loading again gives
// the same entry; a full store refuses a new one with 4108 and the mirror
// stays as it was.
// The kinds the PC writes to the phone (the phone keeps its call log itself).
class PhoneSideWrites : public PhoneSide {};

TEST_P(PhoneSideWrites, SavedEntryComesBackAndFullStoreRefuses) {
  ASSERT_TRUE(kind_.save);
  PutOnPhone("Alpha");
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  uint32_t id = 0;
  ASSERT_EQ(kind_.save("Müller", id), MEC_ERROR_SUCCESS);
  EXPECT_EQ(id, 2u);
  ASSERT_TRUE(Store().Find(kind_.wire, kind_.memory, id));
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Müller"}));
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Müller"}));

  Store().SetCapacity(kind_.wire, kind_.memory, 2);
  uint32_t refused = 0;
  EXPECT_EQ(kind_.save("Overflow", refused), 4108);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Müller"}));
  EXPECT_EQ(Store().Records(kind_.wire, kind_.memory).size(), 2u);

  ASSERT_EQ(kind_.remove(id), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Mirror(), (Names{"Alpha"}));
  EXPECT_EQ(kind_.remove(id), 4098);
}

// A load that does not end with the whole store leaves the earlier load's
// mirror as it was and answers why: a cancel at the first or a later
// entry (6: what came before it is part of the phone, not its store), a
// link lost at the second reply (7), a record the phone garbled (7).
TEST_P(PhoneSide, ACancelledBrokenOrGarbledLoadLeavesTheMirrorAsItWas) {
  for (const char* n : {"Alpha", "Bravo", "Charlie"}) PutOnPhone(n);
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  const Names before{"Alpha", "Bravo", "Charlie"};
  PutOnPhone("Delta");
  for (int at : {0, 2}) {
    g_seen.cancelAt = at;
    EXPECT_EQ(kind_.load(), MEC_ERROR_FAILURE) << "cancel at " << at;
    EXPECT_EQ(Mirror(), before) << "cancel at " << at;
  }
  g_seen.cancelAt = -1;

  Store().SetBatch(1);
  link_.Phone().DropLinksOnCommand(kCmdList, 2);
  EXPECT_EQ(kind_.load(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(Mirror(), before);

  Store().Add({kind_.wire, kind_.memory, 0, "no record of any kind"});
  EXPECT_EQ(kind_.load(), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(Mirror(), before);
}

// The mirror is replaced in one transaction: a store that refuses a row
// half way through the replacement answers 12 and leaves the earlier load's
// mirror whole, with none of the new rows.
TEST_P(PhoneSide, AStoreFailureHalfWayThroughTheReplacementLeavesTheEarlierMirrorWhole) {
  for (const char* n : {"Alpha", "Bravo", "Charlie"}) PutOnPhone(n);
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  for (const char* n : {"Delta", "Refused", "Echo"}) PutOnPhone(n);
  StoreSql().Run(kind_.module, kind_.refuse);
  EXPECT_EQ(kind_.load(), MEC_ERROR_DATABASE);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Bravo", "Charlie"}));
}

// The phone's calendar entries the calendar cannot hold are passed over and
// the rest is mirrored: a repeat without a start (the phone's one word) and
// a start that is no day. Before, they were mirrored with day 0 or the
// impossible day, and every backup of them was refused.
class PhoneCalendar : public PhoneSide {};

TEST_P(PhoneCalendar, EntriesWithNoDayArePassedOverAndTheRestMirrored) {
  auto record = [](const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Damaged\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  PutOnPhone("Alpha");
  Store().Add({kind_.wire, kind_.memory, 0, record("RRULE:W1\r\n")});
  Store().Add({kind_.wire, kind_.memory, 0, record("DTSTART:20250231T093000Z\r\nRRULE:D2\r\n")});
  PutOnPhone("Charlie");
  ASSERT_EQ(kind_.load(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Mirror(), (Names{"Alpha", "Charlie"}));
}

std::string KindName(const ::testing::TestParamInfo<const char*>& info) {
  std::string n = info.param;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
}
INSTANTIATE_TEST_SUITE_P(Kinds, PhoneSide,
                         ::testing::Values("contacts", "sim contacts", "calendar", "bookmarks", "call log"), KindName);
INSTANTIATE_TEST_SUITE_P(Kinds, PhoneSideWrites, ::testing::Values("contacts", "sim contacts", "calendar", "bookmarks"),
                         KindName);
INSTANTIATE_TEST_SUITE_P(Kinds, PhoneCalendar, ::testing::Values("calendar"), KindName);

class PhoneLinked : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
    link_.Phone().Records().Clear();
    g_seen = Seen{};
  }
  void TearDown() override { EXPECT_EQ(link_.Phone().Complaints(), std::vector<std::string>{}); }
  phonesim::RecordStore& Store() { return link_.Phone().Records(); }
  phonelink::AndroidPhoneLink link_;
};

phonesim::SimFieldSizes SimSizes(uint32_t contacts, uint16_t nameLength, uint8_t emailMask) {
  phonesim::SimFieldSizes s;
  s.contacts = contacts;
  s.messages = 30;
  s.masks[0] = 0x05;
  s.lengths[0] = nameLength;
  s.masks[1] = 0x01;
  s.lengths[1] = 20;
  s.masks[2] = emailMask;
  s.lengths[2] = 40;
  return s;
}

// A contact written to a SIM keeps what the SIM's field sizes allow, on the
// card and in the mirror; the load reports whether the card keeps e-mail;
// the contact load calls its begin, loading and end callbacks.
TEST_F(PhoneLinked, SimContactIsCutToTheFieldSizesThePhoneReports) {
  Store().SetFieldSizes(kMemorySim, SimSizes(250, 8, 0));
  Store().SetFieldSizes(kMemorySim2, SimSizes(100, 20, 0x05));
  CBI_Pb_Droid_Diag pb;
  pb.m_pfnPbLoadBegin = OnBegin;
  pb.m_pfnPbLoading = OnLoading;
  pb.m_pfnPbLoadEnd = OnEnd;
  uint32_t id = 0;
  ASSERT_EQ(NewContact(pb, MEC_LOCATION_SIM, "Montgomery", id, "m@example.com"), MEC_ERROR_SUCCESS);
  std::string card = Store().Find(kContacts, kMemorySim, id)->data;
  EXPECT_NE(card.find(":Montgome;"), std::string::npos) << card;
  EXPECT_EQ(card.find("EMAIL"), std::string::npos) << card;
  EXPECT_EQ(ContactRows(pb, MEC_LOCATION_SIM), (Names{"Montgome"}));

  ASSERT_EQ(NewContact(pb, MEC_LOCATION_SIM2, "Montgomery", id, "m@example.com"), MEC_ERROR_SUCCESS);
  card = Store().Find(kContacts, kMemorySim2, id)->data;
  EXPECT_NE(card.find(":Montgomery;Given"), std::string::npos) << card;
  EXPECT_NE(card.find(":m@example.com\r\n"), std::string::npos) << card;

  _MEC_SIM_TYPE sim{};
  ASSERT_EQ(pb.LoadContacts(MEC_LOCATION_SIM2, &sim), MEC_ERROR_SUCCESS);
  EXPECT_EQ(sim.eLocation, MEC_LOCATION_SIM2);
  EXPECT_EQ(sim.bHasEmail, 1);
  ASSERT_EQ(pb.LoadContacts(MEC_LOCATION_SIM, &sim), MEC_ERROR_SUCCESS);
  EXPECT_EQ(sim.eLocation, MEC_LOCATION_SIM);
  EXPECT_EQ(sim.bHasEmail, 0);
  EXPECT_EQ(g_seen.begins, (std::vector<int>{MEC_LOCATION_SIM2, MEC_LOCATION_SIM}));
  EXPECT_EQ(g_seen.loaded, (std::vector<int>{1, 1}));
  EXPECT_EQ(g_seen.ends, (std::vector<int>{MEC_LOCATION_SIM2, MEC_LOCATION_SIM}));
  EXPECT_EQ(pb.GetContactCount(MEC_LOCATION_SIM), 1);
}

// The classes the other device types get reach the phone the same way:
// contacts and groups of the phone memory, bookmarks and the call log.
TEST_F(PhoneLinked, PlainClassesReachThePhoneToo) {
  Store().Add({kContacts, kMemoryPhone, 0, phonesim::ContactCard("Lin;Wei", {"+8613800138000"})});
  Store().Add({kBookmarks, kMemoryPhone, 0, Encode(Bookmark{"Example", "http://example.com/", ""})});
  Store().Add({kCallLog, kMemoryPhone, 0, Encode(CallEntry{"10086", "", {}, 3, 0})});
  CBI_Pb_Base pb;
  ASSERT_EQ(pb.LoadContacts(MEC_LOCATION_PHONE, nullptr), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ContactRows(pb, MEC_LOCATION_PHONE), (Names{"Lin"}));
  _MEC_GROUP g{};
  g.uSize = sizeof g;
  g.eLocation = MEC_LOCATION_PHONE;
  std::strcpy(g.szGroupName, "Friends");
  ASSERT_EQ(pb.SaveGroup(&g), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g.uGroupId, 1u);
  std::strcpy(g.szGroupName, "Old friends");
  ASSERT_EQ(pb.SetGroup(&g), MEC_ERROR_SUCCESS);
  ASSERT_EQ(pb.LoadGroup(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  _MEC_GROUP read{};
  read.eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(pb.GetFirstGroup(&read), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(read.szGroupName, "Old friends");
  ASSERT_EQ(pb.DeleteAllGroup(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(pb.GetGroupCount(MEC_LOCATION_PHONE), 0);
  EXPECT_TRUE(Store().Records(kGroups, kMemoryPhone).empty());

  CBI_BookMark_Base bm;
  ASSERT_EQ(bm.LoadBookMark(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(bm.GetBookMarkCount(MEC_LOCATION_PHONE), 1);
  CBI_CallLog_Base cl;
  ASSERT_EQ(cl.LoadCallLog(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(cl.GetCallLogCount(MEC_CALLLOG_MISSED_INCOMING, MEC_LOCATION_PHONE), 1);
  EXPECT_EQ(cl.GetCallLogCount(MEC_CALLLOG_INCOMING, MEC_LOCATION_PHONE), 0);
}

// The phone's groups are read into the mirror.
TEST_F(PhoneLinked, PhoneGroupsAreMirrored) {
  for (const char* n : {"Family", "Work"}) Store().Add({kGroups, kMemoryPhone, 0, Encode(Group{n})});
  CBI_Pb_Droid_Diag pb;
  ASSERT_EQ(pb.LoadGroup(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(pb.GetGroupCount(MEC_LOCATION_PHONE), 2);
  _MEC_GROUP g{};
  g.uSize = sizeof g;
  g.eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(pb.GetGroup(2, &g), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(g.szGroupName, "Work");
}

// Accounts with their mailboxes, and one mailbox's e-mails with their vEmail
// text in files of their own.
TEST_F(PhoneLinked, AccountsAndOneMailboxOfEMailsAreMirrored) {
  Store().Add({kAccounts, kMemoryPhone, 4, Encode(Account{1, "Work", "me@example.com", {7, 8}})});
  Store().Add({kEMails, kMemoryPhone, 0, Encode(Mail{4, 7, 0, 2, 0, "BEGIN:VMSG\r\nSubject: one\r\nEND:VMSG\r\n"})});
  Store().Add({kEMails, kMemoryPhone, 0, Encode(Mail{4, 8, 5, 4, 1, "BEGIN:VMSG\r\nSubject: two\r\nEND:VMSG\r\n"})});
  CBI_EMail_Droid_Diag mail;
  ASSERT_EQ(mail.LoadAccounts(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(mail.GetAccountCount(MEC_LOCATION_PHONE), 1);
  _MEC_EMAIL_ACCOUNT a{};
  a.eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(mail.GetFirstAccount(&a), MEC_ERROR_SUCCESS);
  EXPECT_EQ(a._id, 4);
  EXPECT_EQ(Text(a.emailAddress), "me@example.com");
  ASSERT_EQ(mail.LoadAccounts(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(mail.GetAccountCount(MEC_LOCATION_PHONE), 1);
  {
    // The mailboxes, once each after the second load.
    CBI_DBOP db;
    ASSERT_EQ(db.OpenDB(MEC_MODULE_EMAIL), MEC_ERROR_SUCCESS);
    int ids[10] = {};
    ASSERT_EQ(db.GetMailBoxId(4, ids, 10), MEC_ERROR_SUCCESS);
    EXPECT_EQ((std::vector<int>(ids, ids + 3)), (std::vector<int>{7, 8, 0}));
    db.CloseDB(MEC_MODULE_EMAIL);
  }

  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 8), MEC_ERROR_SUCCESS);
  _MEC_EMAIL_RECORD r{};
  r.eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(mail.GetFirstEMail(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.mailboxKey, 8);
  EXPECT_EQ(r.boxType, 5);
  EXPECT_EQ(r.priority, 4);
  EXPECT_EQ(r.flagRead, 1);
  EXPECT_EQ(velmar::test::ReadFile(Text(r.vMailPath)), "BEGIN:VMSG\r\nSubject: two\r\nEND:VMSG\r\n");
  std::string second = Text(r.vMailPath);
  r.eLocation = MEC_LOCATION_PHONE;
  EXPECT_EQ(mail.GetNextEMail(&r), MEC_ERROR_NO_MORE_RECORDS);
  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(mail.GetEMailCount(MEC_LOCATION_PHONE, 0), 2);
  // Loading one mailbox replaces that mailbox's mails only: the other's rows
  // and texts stay.
  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 7), MEC_ERROR_SUCCESS);
  EXPECT_EQ(mail.GetEMailCount(MEC_LOCATION_PHONE, 8), 1);
  EXPECT_EQ(mail.GetEMailCount(MEC_LOCATION_PHONE, 0), 2);
  EXPECT_EQ(velmar::test::ReadFile(second), "BEGIN:VMSG\r\nSubject: two\r\nEND:VMSG\r\n");
  // A mail gone from the phone takes its row and text file with it at its
  // mailbox's next load.
  Store().Clear();
  Store().Add({kEMails, kMemoryPhone, 1, Encode(Mail{4, 7, 0, 2, 0, "BEGIN:VMSG\r\nSubject: one\r\nEND:VMSG\r\n"})});
  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 8), MEC_ERROR_SUCCESS);
  EXPECT_EQ(mail.GetEMailCount(MEC_LOCATION_PHONE, 0), 1);
  EXPECT_FALSE(std::filesystem::exists(second));
}

// Mails of two accounts under one id, and a phone that repeats an id within
// an account: each mail keeps a text file of its own, and loading them
// again leaves no file behind.
TEST_F(PhoneLinked, MailsSharingAnIdKeepTheirOwnTexts) {
  Store().Add({kEMails, kMemoryPhone, 5, Encode(Mail{1, 7, 0, 0, 0, "one"})});
  Store().Add({kEMails, kMemoryPhone, 5, Encode(Mail{2, 9, 0, 0, 0, "two"})});
  Store().Add({kEMails, kMemoryPhone, 5, Encode(Mail{2, 9, 0, 0, 0, "three"})});
  CBI_EMail_Droid_Diag mail;
  auto texts = [&mail] {
    std::multiset<std::string> out;
    _MEC_EMAIL_RECORD r{};
    r.eLocation = MEC_LOCATION_PHONE;
    for (_MEC_ERROR rc = mail.GetFirstEMail(&r); rc == MEC_ERROR_SUCCESS; rc = mail.GetNextEMail(&r)) {
      out.insert(velmar::test::ReadFile(Text(r.vMailPath)));
      r.eLocation = MEC_LOCATION_PHONE;
    }
    return out;
  };
  auto files = [] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(velmar::UserDataFolder() + "/PhoneMail")) {
      std::string name = e.path().filename().string();
      n += name.rfind("1_5", 0) == 0 || name.rfind("2_5", 0) == 0;
    }
    return n;
  };
  const std::multiset<std::string> all{"one", "two", "three"};
  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(texts(), all);
  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 9), MEC_ERROR_SUCCESS);
  ASSERT_EQ(mail.LoadEMails(MEC_LOCATION_PHONE, 0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(texts(), all);
  EXPECT_EQ(files(), 3u);
}

// The capacities come from the phone where it reports them; a store it does
// not report keeps its type's fixed table.
TEST_F(PhoneLinked, CapacitiesAreReadFromThePhone) {
  Store().SetFieldSizes(kMemorySim, SimSizes(180, 12, 0));
  phonesim::SimFieldSizes phone = SimSizes(3000, 60, 0x0F);
  phone.bookmarks = 77;
  phone.language = 3;
  Store().SetFieldSizes(kMemoryPhone, phone);
  CBI_Set_Diag_Base set(MEC_DEVICE_ANDROID);
  set.InitFields();
  auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
  auto read = [&](int location) {
    std::memset(sizes.get(), 0, sizeof *sizes);
    sizes->uSize = sizeof *sizes;
    sizes->eLocation = location;
    EXPECT_EQ(set.GetFieldSizes(sizes.get()), MEC_ERROR_SUCCESS);
  };
  read(MEC_LOCATION_SIM);
  EXPECT_EQ(sizes->uContactCapacity, 180u);
  EXPECT_EQ(sizes->uMessageCapacity, 30u);
  EXPECT_EQ(sizes->uFieldLength[MEC_FIELD_KIND_NAME], 12u);
  EXPECT_EQ(FieldKindMask(*sizes, MEC_FIELD_KIND_EMAIL), 0);
  read(MEC_LOCATION_PHONE);
  EXPECT_EQ(sizes->uContactCapacity, 3000u);
  EXPECT_EQ(sizes->uBookmarkCapacity, 77u);
  EXPECT_EQ(FieldKindMask(*sizes, MEC_FIELD_KIND_EMAIL), 0x0F);
  EXPECT_EQ(set.GetMeCurrentLan(), 3);
  read(MEC_LOCATION_SIM2);
  EXPECT_EQ(sizes->uContactCapacity, 250u);  // the fixed table of a SIM
}

// A report of nothing (every figure zero) does not replace a store's table,
// so a SIM does not read as full; a message limit of 0 (none) is read as no
// limit, not as a store that holds nothing.
TEST_F(PhoneLinked, ZeroCapacitiesDoNotMakeAStoreFull) {
  Store().SetFieldSizes(kMemorySim, phonesim::SimFieldSizes{});
  phonesim::SimFieldSizes phone = SimSizes(3000, 60, 0x0F);
  phone.messages = 0;
  Store().SetFieldSizes(kMemoryPhone, phone);
  for (int type : {1, static_cast<int>(MEC_DEVICE_ANDROID)}) {
    SCOPED_TRACE(type);
    CBI_Set_Diag_Base set(type);
    set.InitFields();
    auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
    sizes->uSize = sizeof *sizes;
    sizes->eLocation = MEC_LOCATION_SIM;
    ASSERT_EQ(set.GetFieldSizes(sizes.get()), MEC_ERROR_SUCCESS);
    EXPECT_EQ(sizes->uMessageCapacity, 50u);
    EXPECT_EQ(sizes->uContactCapacity, 250u);
    EXPECT_EQ(FieldKindMask(*sizes, MEC_FIELD_KIND_NAME), MEC_TEXT_ONE_BYTE | MEC_TEXT_WIDE);
    sizes->eLocation = MEC_LOCATION_PHONE;
    ASSERT_EQ(set.GetFieldSizes(sizes.get()), MEC_ERROR_SUCCESS);
    EXPECT_EQ(sizes->uMessageCapacity, 0x7FFFFFFFu);
    EXPECT_EQ(sizes->uContactCapacity, 3000u);
  }
}

}  // namespace
