// The traffic statistics window over the PC store's dial-up records: the
// summary views, the all-records view with its range, totals, delete,
// clear and context menu, and the text export read back by iconv and file.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "dialer/ConnRecordDlg.h"
#include "dialer/RecordExport.h"
#include "dialer/TrafficFormat.h"
#include "dialer/tests/dialer_fixture.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/menu.h"
#include "platform/core/collate.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

using namespace dialer;
using namespace dialer::test;

namespace {

// A connection of the store: its start, seconds and kilobytes.
void Store(CBIRas& ras, int y, int mo, int d, int h, int mi, int s, uint32_t seconds, uint32_t sent,
           uint32_t received, const char16_t* name = u"alice") {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  const time_t end = timegm(&t) + seconds;
  std::tm e{};
  gmtime_r(&end, &e);
  DataLogRecord r{};
  r.endTime.wYear = static_cast<WORD>(e.tm_year + 1900);
  r.endTime.wMonth = static_cast<WORD>(e.tm_mon + 1);
  r.endTime.wDay = static_cast<WORD>(e.tm_mday);
  r.endTime.wHour = static_cast<WORD>(e.tm_hour);
  r.endTime.wMinute = static_cast<WORD>(e.tm_min);
  r.endTime.wSecond = static_cast<WORD>(e.tm_sec);
  r.seconds = seconds;
  r.sent = sent;
  r.received = received;
  std::u16string n = name;
  std::copy(n.begin(), n.end(), r.name);
  ASSERT_TRUE(ras.SaveDataLogRecords(r));
}

std::vector<std::string> Column(CSortListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(Utf8(list.GetItemText(row, column)));
  return texts;
}

void Select(CSortListCtrl& list, std::initializer_list<int> rows) {
  for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemState(row, 0, LVIS_SELECTED);
  for (int row : rows) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

// A key pressed in `window` as the records window's modal loop takes it:
// the keys held first, then the key through the windows' pre-translation.
void Key(HWND window, UINT key, std::initializer_list<UINT> held = {}) {
  for (UINT k : held) PostMessageW(window, WM_KEYDOWN, k, 0);
  vt::PumpFor(0);
  MSG msg{};
  msg.hwnd = window;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) SendMessageW(window, WM_KEYDOWN, key, 0);
  for (UINT k : held) PostMessageW(window, WM_KEYUP, k, 0);
  vt::PumpFor(0);
}

std::string ReadTotal(CColorStatic& label) {
  CString text;
  label.GetWindowText(text);
  return Utf8(text);
}

class RecordsWindow : public ::testing::Test {
 protected:
  void Open() {
    dlg_ = std::make_unique<CUIConnRecordDlg>(main_.dlg.get());
    ASSERT_TRUE(dlg_->Create(136, main_.dlg.get()));
    dlg_->ShowWindow(SW_SHOW);
  }
  CUIConnAllRecordView& All() { return *static_cast<CUIConnAllRecordView*>(dlg_->View(RECORDS_ALL)); }
  CSortListCtrl& List(int kind) { return dlg_->View(kind)->List(); }
  CBIRas& Ras() { return main_.Ras(); }
  void TearDown() override {
    if (dlg_) dlg_->DestroyWindow();
    dlg_.reset();
  }
  DialerFolder folder_;
  ScriptedBackend backend_;
  MainWindow main_;
  std::unique_ptr<CUIConnRecordDlg> dlg_;
};

}  // namespace

// The window opens on all connections with the four views made; the summary
// lists sum per day, per week (Sunday to Saturday) and per month, and show
// the store's changes at the next switch.
TEST_F(RecordsWindow, SummaryViewsSumThePeriods) {
  Store(Ras(), 2011, 8, 12, 9, 0, 0, 3600, 100, 1000);    // Friday
  Store(Ras(), 2011, 8, 12, 20, 0, 0, 125, 1436, 100);    // the same day
  Store(Ras(), 2011, 8, 14, 10, 0, 0, 60, 1, 2);          // Sunday
  Store(Ras(), 2011, 8, 15, 10, 0, 0, 60, 1, 2);          // the next Monday
  Store(Ras(), 2011, 9, 1, 10, 0, 0, 5, 0, 0);
  Open();
  EXPECT_EQ(dlg_->ShownView(), dlg_->View(RECORDS_ALL));
  for (int kind : {RECORDS_DAY, RECORDS_WEEK, RECORDS_MONTH}) ASSERT_NE(dlg_->View(kind), nullptr);
  EXPECT_EQ(List(RECORDS_ALL).GetItemCount(), 5);

  ASSERT_TRUE(vt::ClickButton(dlg_->m_btDay.GetSafeHwnd()));
  EXPECT_EQ(dlg_->ShownView(), dlg_->View(RECORDS_DAY));
  CSortListCtrl& days = List(RECORDS_DAY);
  EXPECT_EQ(Column(days, 0), (std::vector<std::string>{"2011-08-12", "2011-08-14", "2011-08-15", "2011-09-01"}));
  EXPECT_EQ(Column(days, 1)[0], "01:02:05");
  EXPECT_EQ(Column(days, 2)[0], "1.500(MB)");
  EXPECT_EQ(Column(days, 3)[0], "1.074(MB)");
  EXPECT_EQ(Column(days, 4)[0], "2.574(MB)");
  EXPECT_EQ(dlg_->View(RECORDS_DAY)->RecordIndex(0), 0u);

  ASSERT_TRUE(vt::ClickButton(dlg_->m_btWeek.GetSafeHwnd()));
  EXPECT_EQ(Column(List(RECORDS_WEEK), 0), (std::vector<std::string>{"2011.08.07~2011.08.13", "2011.08.14~2011.08.20",
                                                                     "2011.08.28~2011.09.03"}));
  EXPECT_EQ(Column(List(RECORDS_WEEK), 1)[1], "00:02:00") << "the Sunday and the Monday after it";
  ASSERT_TRUE(vt::ClickButton(dlg_->m_btMonth.GetSafeHwnd()));
  EXPECT_EQ(Column(List(RECORDS_MONTH), 0), (std::vector<std::string>{"2011-08", "2011-09"}));

  // Deleted in the all-records view, gone from the day totals at the switch.
  ASSERT_TRUE(vt::ClickButton(dlg_->m_btAll.GetSafeHwnd()));
  Select(List(RECORDS_ALL), {0});
  AnswerBoxes(IDOK, 1);
  All().OnDelete();
  ASSERT_TRUE(vt::ClickButton(dlg_->m_btDay.GetSafeHwnd()));
  EXPECT_EQ(Column(days, 1)[0], "00:02:05");
  ASSERT_TRUE(vt::ClickButton(dlg_->m_btDay.GetSafeHwnd()));
  EXPECT_EQ(dlg_->ShownView(), dlg_->View(RECORDS_DAY)) << "pressed again: nothing";

  // Ctrl+A selects every row and enables Save.
  EXPECT_FALSE(dlg_->View(RECORDS_DAY)->m_btSave.IsWindowEnabled());
  Key(days.GetSafeHwnd(), 'A', {VK_CONTROL});
  EXPECT_EQ(static_cast<int>(days.GetSelectedCount()), days.GetItemCount());
  EXPECT_TRUE(dlg_->View(RECORDS_DAY)->m_btSave.IsWindowEnabled());
}

// A few hundred connections over some years: each view's rows are the
// store's records and totals in the store's order, each cell the record's
// field in the view's format (the all-records list: name, start and end
// days, time, sent, received, both); sorted by a column, the rows follow it.
TEST_F(RecordsWindow, EveryViewListsTheStoresRowsInItsOrder) {
  const char16_t* names[] = {u"alice", u"a name of thirty-three characters", u"\u00e9t\u00e9"};
  for (int i = 0; i < 300; ++i) {
    const time_t at = 1230768000 + static_cast<time_t>(i) * 97 * 3600 + i * 61;  // from 2009-01-01
    std::tm t{};
    gmtime_r(&at, &t);
    Store(Ras(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 30 + i * 997 % 90000,
          static_cast<uint32_t>(i) * 7919u % 3000000u, static_cast<uint32_t>(i) * 104729u % 2000u, names[i % 3]);
  }
  Open();
  using Rows = std::vector<std::vector<std::string>>;
  auto shown = [&](int kind) {
    CSortListCtrl& list = List(kind);
    Rows rows(static_cast<size_t>(list.GetItemCount()));
    for (int row = 0; row < list.GetItemCount(); ++row)
      for (int column = 0; column < list.GetColumnCount(); ++column)
        rows[static_cast<size_t>(row)].push_back(Utf8(list.GetItemText(row, column)));
    return rows;
  };
  auto u8 = [](const std::u16string& text) { return velmar::Utf16ToUtf8(text); };
  auto sizes = [&](const _MEC_CALL_ENTRY& e) {
    return std::vector<std::string>{u8(FormatDuration(e.DurationActive)), u8(FormatRecordSize(e.TXBytes, false)),
                                    u8(FormatRecordSize(e.RXBytes, false)),
                                    u8(FormatRecordSize(static_cast<double>(e.TXBytes) + e.RXBytes, false))};
  };
  using Walk = _MEC_ERROR (CBIRas::*)(_MEC_CALL_ENTRY*);
  auto expected = [&](Walk first, Walk next, auto lead) {
    Rows rows;
    _MEC_CALL_ENTRY e{};
    e.eLocation = MEC_LOCATION_PC;
    for (_MEC_ERROR rc = (Ras().*first)(&e); rc == MEC_ERROR_SUCCESS; rc = (Ras().*next)(&e)) {
      std::vector<std::string> row = lead(e);
      for (std::string& text : sizes(e)) row.push_back(std::move(text));
      rows.push_back(std::move(row));
    }
    return rows;
  };

  const Rows records = expected(&CBIRas::GetFirstCallRecord, &CBIRas::GetNextCallRecord, [&](const _MEC_CALL_ENTRY& e) {
    std::tm t{};
    t.tm_year = e.RecordTime.uYear - 1900;
    t.tm_mon = e.RecordTime.uMonth - 1;
    t.tm_mday = e.RecordTime.uDay;
    t.tm_hour = e.RecordTime.uHour;
    t.tm_min = e.RecordTime.uMinute;
    t.tm_sec = e.RecordTime.uSecond;
    const time_t end = timegm(&t) + e.DurationActive;
    std::tm u{};
    gmtime_r(&end, &u);
    return std::vector<std::string>{u8(e.RecordName),
                                    u8(FormatDate(e.RecordTime.uYear, e.RecordTime.uMonth, e.RecordTime.uDay, false)),
                                    u8(FormatDate(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, false))};
  });
  ASSERT_EQ(records.size(), 300u);
  EXPECT_EQ(shown(RECORDS_ALL), records);
  EXPECT_EQ(All().RecordIndex(299), 299u);

  const struct {
    int kind;
    Walk first, next;
    std::string (*lead)(const _MEC_CALL_ENTRY&);
  } summaries[] = {
      {RECORDS_DAY, &CBIRas::ListFirstDayRecord, &CBIRas::ListNextDayRecord,
       [](const _MEC_CALL_ENTRY& e) {
         return velmar::Utf16ToUtf8(FormatDate(e.RecordTime.uYear, e.RecordTime.uMonth, e.RecordTime.uDay, false));
       }},
      {RECORDS_WEEK, &CBIRas::ListFirstWeekRecord, &CBIRas::ListNextWeekRecord,
       [](const _MEC_CALL_ENTRY& e) {
         return velmar::Utf16ToUtf8(FormatWeekRange(e.WeekRange, sizeof e.WeekRange, false));
       }},
      {RECORDS_MONTH, &CBIRas::ListFirstMonthRecord, &CBIRas::ListNextMonthRecord,
       [](const _MEC_CALL_ENTRY& e) {
         return velmar::Utf16ToUtf8(FormatMonth(e.RecordTime.uYear, e.RecordTime.uMonth, false));
       }},
  };
  for (const auto& s : summaries) {
    dlg_->ShowRecordView(s.kind);
    const Rows rows =
        expected(s.first, s.next, [&](const _MEC_CALL_ENTRY& e) { return std::vector<std::string>{s.lead(e)}; });
    EXPECT_GT(rows.size(), 5u);
    EXPECT_EQ(shown(s.kind), rows) << s.kind;
  }

  // By the sent column, descending: the rows as the texts order them.
  dlg_->ShowRecordView(RECORDS_ALL);
  List(RECORDS_ALL).Sort(4, FALSE);
  Rows sorted = records;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return lstrcmpW(velmar::Utf8ToUtf16(b[4]).c_str(), velmar::Utf8ToUtf16(a[4]).c_str()) < 0;
  });
  EXPECT_EQ(shown(RECORDS_ALL), sorted);
}

// In German every label of the all-records view shows whole beside its value
// (1023 KB sent: the widest amount a total shows), and the buttons' captions
// fit on one line.
TEST_F(RecordsWindow, GermanTextsFitTheirPlaces) {
  folder_.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  Store(Ras(), 2011, 8, 12, 9, 0, 0, 3600, 1023, 1000);
  Open();
  CUIConnAllRecordView& all = All();
  auto width = [](CWnd& control) {
    HWND hwnd = control.GetSafeHwnd();
    CString text;
    control.GetWindowText(text);
    HDC dc = GetDC(hwnd);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    CRect client;
    control.GetClientRect(&client);
    return std::pair{static_cast<int>(size.cx), client.Width()};
  };
  std::vector<CWnd*> controls;
  for (CColorStatic& label : all.m_labels) controls.push_back(&label);
  for (CWnd* c : std::initializer_list<CWnd*>{&all.m_stTime, &all.m_stCount, &all.m_stData, &all.m_stSent,
                                              &all.m_stReceived})
    controls.push_back(c);
  for (CWnd* control : controls) {
    const auto [text, room] = width(*control);
    EXPECT_LE(text, room) << ReadTotal(*static_cast<CColorStatic*>(control));
  }
  EXPECT_EQ(ReadTotal(all.m_stSent), "1023.000(KB)");
  // A button's caption keeps a margin to the button's edges.
  for (CButtonST* button : {&all.m_btSave, &all.m_btDelete, &all.m_btClear}) {
    const auto [text, room] = width(*button);
    CString caption;
    button->GetWindowText(caption);
    EXPECT_LE(text + 8, room) << Utf8(caption);
  }
}

// The week list takes its place from the day list's skin key.
TEST_F(RecordsWindow, TheWeekListIsPlacedByTheDayListsKey) {
  WritePrivateProfileStringA("UI_NETWORK_SECTION", "UI_NET_DAYLIST_LIST.X", "7",
                             folder_.File("SKIN/DEFAULT/Config.ini").c_str());
  WritePrivateProfileStringA("UI_NETWORK_SECTION", "UI_NET_DAYLIST_LIST.W", "555",
                             folder_.File("SKIN/DEFAULT/Config.ini").c_str());
  Open();
  CRect week, day;
  List(RECORDS_WEEK).GetWindowRect(&week);
  List(RECORDS_DAY).GetWindowRect(&day);
  EXPECT_EQ(week, day);
  EXPECT_EQ(week.Width(), 555);
}

// At start every record with the totals of all; unticking lists today's,
// a start at 00:00:00 today included, and the totals of today; a first day
// after the last is put back.
TEST_F(RecordsWindow, AllRecordsAndARangeOfDays) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  Store(Ras(), now.wYear, now.wMonth, now.wDay, 0, 0, 0, 60, 10, 20);
  Store(Ras(), 2011, 8, 12, 9, 0, 0, 3600, 100, 1000);
  Store(Ras(), 2011, 8, 13, 23, 59, 59, 2, 1, 1);
  Open();
  CUIConnAllRecordView& v = All();
  CSortListCtrl& list = v.List();
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(ReadTotal(v.m_stCount), "3");
  EXPECT_EQ(ReadTotal(v.m_stTime), "01:01:02");
  EXPECT_EQ(Column(list, 2)[2], "2011-08-14") << "the end, a second after midnight";
  EXPECT_FALSE(v.m_firstPicker.IsWindowEnabled());

  ASSERT_TRUE(vt::ClickButton(v.m_chkAll.GetSafeHwnd()));
  EXPECT_TRUE(v.m_firstPicker.IsWindowEnabled());
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(ReadTotal(v.m_stCount), "1");
  EXPECT_EQ(ReadTotal(v.m_stTime), "00:01:00");

  // 2011-08-12 to 2011-08-13: both days whole.
  SYSTEMTIME first{2011, 8, 5, 12, 0, 0, 0, 0}, last{2011, 8, 6, 13, 0, 0, 0, 0};
  ASSERT_TRUE(vt::SetDateAsUser(v.m_firstPicker.GetSafeHwnd(), first));
  ASSERT_TRUE(vt::SetDateAsUser(v.m_lastPicker.GetSafeHwnd(), last));
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(ReadTotal(v.m_stCount), "2");
  // A first day after the last: put back.
  SYSTEMTIME late{2011, 8, 0, 20, 0, 0, 0, 0};
  ASSERT_TRUE(vt::SetDateAsUser(v.m_firstPicker.GetSafeHwnd(), late));
  SYSTEMTIME shown{};
  v.m_firstPicker.GetTime(&shown);
  EXPECT_EQ(shown.wDay, 12);
  EXPECT_EQ(list.GetItemCount(), 2);
}

// Delete asks, deletes the selected rows and reloads; a refused question
// deletes nothing; Delete with nothing selected does nothing; Clear in range
// mode deletes only the listed rows.
TEST_F(RecordsWindow, DeleteAndClear) {
  for (int d = 10; d <= 14; ++d) Store(Ras(), 2011, 8, d, 12, 0, 0, 60 * d, 1, 1);
  Open();
  CUIConnAllRecordView& v = All();
  CSortListCtrl& list = v.List();
  ASSERT_EQ(list.GetItemCount(), 5);

  Key(list.GetSafeHwnd(), VK_DELETE);
  EXPECT_TRUE(Notices().empty()) << "nothing selected: no question";
  Select(list, {1, 3});
  v.UpdateButtons();
  EXPECT_TRUE(v.m_btDelete.IsWindowEnabled());
  AnswerBoxes(IDCANCEL, 1);
  Key(list.GetSafeHwnd(), VK_DELETE);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder_.English("DATAREC_MSG_DELETE_INFO_STR")});
  EXPECT_EQ(list.GetItemCount(), 5);
  Select(list, {1, 3});
  v.UpdateButtons();
  AnswerBoxes(IDOK, 1);
  ASSERT_TRUE(vt::ClickButton(v.m_btDelete.GetSafeHwnd()));
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(ReadTotal(v.m_stCount), "3");
  EXPECT_EQ(ReadTotal(v.m_stTime), "00:36:00");

  // Range 2011-08-12 to 2011-08-14 lists two; Clear deletes those two only.
  ASSERT_TRUE(vt::ClickButton(v.m_chkAll.GetSafeHwnd()));
  ASSERT_TRUE(vt::SetDateAsUser(v.m_firstPicker.GetSafeHwnd(), SYSTEMTIME{2011, 8, 0, 12, 0, 0, 0, 0}));
  ASSERT_TRUE(vt::SetDateAsUser(v.m_lastPicker.GetSafeHwnd(), SYSTEMTIME{2011, 8, 0, 14, 0, 0, 0, 0}));
  ASSERT_EQ(list.GetItemCount(), 2);
  AnswerBoxes(IDOK, 1);
  ASSERT_TRUE(vt::ClickButton(v.m_btClear.GetSafeHwnd()));
  EXPECT_EQ(list.GetItemCount(), 0);
  ASSERT_TRUE(vt::ClickButton(v.m_chkAll.GetSafeHwnd()));
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"2011-08-10"}));
}

// The context menu offers what the rows and the selection allow.
TEST_F(RecordsWindow, ContextMenuEnabling) {
  Open();
  auto states = [&] {
    HMENU menu = All().BuildContextMenu();
    HMENU popup = GetSubMenu(menu, 0);
    std::vector<bool> on;
    for (UINT id : {32775u, 32776u, 32777u, 32778u, 32780u})
      on.push_back(!(GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED));
    DestroyMenu(menu);
    return on;
  };
  // delete, clear, select all, select none, save
  EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false})) << "empty";
  for (int d = 10; d <= 12; ++d) Store(Ras(), 2011, 8, d, 12, 0, 0, 60, 1, 1);
  All().LoadAllRecords();
  EXPECT_EQ(states(), (std::vector<bool>{false, true, true, false, false})) << "rows, none selected";
  Select(All().List(), {1});
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, false, true})) << "one selected";
  Select(All().List(), {0, 1, 2});
  EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true, true})) << "all selected";
}

// The export: the mark FF FE, UTF-16 little-endian, CR LF, "title:text"
// lines and the dash line only when the list has more than one row.
TEST_F(RecordsWindow, ExportGoldenBytes) {
  EXPECT_EQ(ExportText({u"A", u"B"}, {{u"1", u"2"}}, 1), u"A:1\r\nB:2\r\n");
  EXPECT_EQ(ExportText({u"A"}, {{u"1"}, {u"3"}}, 5),
            u"A:1\r\n" + std::u16string(64, u'-') + u"\r\nA:3\r\n" + std::u16string(64, u'-') + u"\r\n");
  EXPECT_EQ(ExportText({}, {{u"1"}}, 1), u"");

  for (int d = 10; d <= 14; ++d) Store(Ras(), 2011, 8, d, 12, 0, 0, 60, 1536, 1);
  Open();
  CSortListCtrl& list = All().List();
  Select(list, {2});
  const std::string path = folder_.File("out.txt");
  ASSERT_TRUE(ExportSelectedRows(list, CString(velmar::Utf8ToUtf16(path).c_str())));
  const std::vector<uint8_t> bytes = velmar::test::ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  std::string text, kind;
  ASSERT_EQ(velmar::test::RunProgram({"iconv", "-f", "UTF-16", "-t", "UTF-8", path}, text), 0);
  EXPECT_EQ(text, "Name:alice\r\nStart:2011-08-12\r\nEnd:2011-08-12\r\nTime:00:01:00\r\nSent:1.500(MB)\r\n"
                  "Received:1.000(KB)\r\nTotal:1.501(MB)\r\n" +
                      std::string(64, '-') + "\r\n");
  ASSERT_EQ(velmar::test::RunProgram({"file", "-b", path}, kind), 0);
  EXPECT_NE(kind.find("UTF-16, little-endian"), std::string::npos) << kind;
  EXPECT_NE(kind.find("CRLF"), std::string::npos) << kind;
}

// The save flow: a new name is taken; an existing file is asked about with
// the language's text, also one of other conversions, and Cancel keeps it;
// a file that cannot be written is told and stays whole.
TEST_F(RecordsWindow, SaveFlow) {
  for (int d = 10; d <= 11; ++d) Store(Ras(), 2011, 8, d, 12, 0, 0, 60, 1, 1);
  Open();
  CUIConnAllRecordView& v = All();
  auto pick = [](const std::string& path, int result = IDOK) {
    vt::AnswerNext({vt::ModalKind::FilePicker, 0, {}, result, velmar::Utf8ToUtf16(path), {}});
  };
  v.OnSaveAs();  // nothing selected: no picker
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  Select(v.List(), {0});

  const std::string fresh = folder_.File("new-export");
  pick(fresh);
  v.OnSaveAs();
  EXPECT_TRUE(fs::exists(fresh + ".txt")) << "the default extension, and a name that did not exist";
  EXPECT_TRUE(Notices().empty());

  // A language text asking for more than the one path.
  WritePrivateProfileStringW(u"StringTable", u"DATAREC_BACKUP_FILE_Error", u"%d %s %s",
                             velmar::Utf8ToUtf16(folder_.File("Resource/Language/English.ini")).c_str());
  const std::string old = folder_.File("old.txt");
  velmar::test::WriteFile(old, "keep me");
  pick(old);
  AnswerBoxes(IDCANCEL, 1);
  v.OnSaveAs();
  EXPECT_EQ(Notices(), std::vector<std::string>{"%d %s %s (" + old + ")"});
  EXPECT_EQ(velmar::test::ReadFile(old), "keep me");
  pick(old);
  AnswerBoxes(IDOK, 1);
  v.OnSaveAs();
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_EQ(velmar::test::ReadBytes(old)[0], 0xFF);

  // A target that cannot be written (a file marked read-only, a file of a
  // read-only file system where there is one, and a folder of that name):
  // the notice, the target as it was.
  const std::string readOnly = folder_.File("read-only.txt");
  velmar::test::WriteFile(readOnly, "old export");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  const std::string folderTarget = folder_.File("a-folder.txt");
  fs::create_directories(folderTarget);
  std::vector<std::string> targets = {readOnly, folderTarget};
  if (fs::is_regular_file("/proc/config.gz")) targets.push_back("/proc/config.gz");
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const bool existing = fs::is_regular_file(target);
    const std::vector<uint8_t> before = existing ? velmar::test::ReadBytes(target) : std::vector<uint8_t>{};
    pick(target);
    AnswerBoxes(IDOK, 2);
    v.OnSaveAs();
    const std::vector<std::string> notices = Notices();
    ASSERT_EQ(notices.size(), 2u) << "the question, then the notice";
    EXPECT_NE(notices.back().find(target), std::string::npos) << notices.back();
    EXPECT_NE(notices.back(), folder_.English("DATAREC_BACKUP_FILE_Error"));
    if (existing) EXPECT_EQ(velmar::test::ReadBytes(target), before);
    else EXPECT_TRUE(fs::is_directory(target));
    vt::ClearAnswers();
  }
}
