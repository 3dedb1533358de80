// The location dispatch: which slot each location reaches (a recording
// object of its own), and one table over every routed operation of the
// device object, for each store a location names, an unknown location and
// a null record, for the plain classes (device type 2) and an Android
// phone's (type 5), with one row of each kind in the PC store and no phone
// linked. A store a class does not keep answers MEC_ERROR_NOT_SUPPORTED
// (counts 0); the PC store's operations reach the store; the phone's and
// the SIM cards' reach the command channel, which is not started, or the
// mirror, which is empty.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/services/core/CBI_Base.h"
#include "device/services/domain/Route.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::ProgramFolder;

// ---- the dispatch itself

// Slots that say which of them was called, and with what.
struct Recorder {
  // Stays empty until a slot runs, which is how a test sees that Route refused a location without
  // calling anything. Each call to a slot that notes overwrites it, so it holds the last call
  // only.
  std::string called;
  // The text carries both the slot's name and the argument it received, so a wrong slot and a lost
  // argument both show up in one string comparison.
  _MEC_ERROR Pc(int a) { return Note("pc " + std::to_string(a)); }
  _MEC_ERROR Me(int a) { return Note("me " + std::to_string(a)); }
  // Takes the location after the routed arguments, while SimFirst takes it before them. Both write
  // the same text, so the tables can show that Route fills either parameter order: argument 7 at
  // location 4 gives "sim 7 at 4" both ways.
  _MEC_ERROR SimLast(int a, _MEC_LOCATION l) { return Note("sim " + std::to_string(a) + " at " + std::to_string(l)); }
  _MEC_ERROR SimFirst(_MEC_LOCATION l, int a) { return Note("sim " + std::to_string(a) + " at " + std::to_string(l)); }
  // Has no location parameter: a slot that serves the second card alone needs none, and the
  // missing " at 4" in the text tells it apart from the shared SIM slots.
  _MEC_ERROR Sim2(int a) { return Note("sim2 " + std::to_string(a)); }
  // Returns a plain int and writes nothing to `called`. The two counts differ, 11 and 12, so
  // swapped slots would be noticed.
  int PcCount() { return 11; }
  int MeCount() { return 12; }
  // Reads through the pointer without a check, so RouteRecord has to answer for a null record
  // before it reaches a slot.
  _MEC_ERROR Record(_MEC_BOOKMARK_RECORD* r) { return Note("record at " + std::to_string(r->eLocation)); }
  // Answers success for whatever slot ran, so in these tests any other code can come only from the
  // routing itself.
  _MEC_ERROR Note(std::string what) {
    called = std::move(what);
    return MEC_ERROR_SUCCESS;
  }
};

TEST(Dispatch, EachLocationReachesItsSlot) {
  using domain::Route;
  using domain::Slots;
  using C = Recorder;
  // One row per location, one expected text per set of slots. An empty text means that no slot may
  // run and that the answer must be MEC_ERROR_NOT_SUPPORTED.
  struct {
    // Kept as int so that 3 and -1, which name no store, can stand beside the enumerators without
    // a cast.
    int location;
    std::string pcMeSim, withSim2, simFirst, pcMe;
  } rows[] = {
      {MEC_LOCATION_PC, "pc 7", "pc 7", "pc 7", "pc 7"},
      {MEC_LOCATION_PHONE, "me 7", "me 7", "me 7", "me 7"},
      {MEC_LOCATION_SIM, "sim 7 at 0", "sim 7 at 0", "sim 7 at 0", ""},
      // The second card takes the first card's slot unless it has its own.
      {MEC_LOCATION_SIM2, "sim 7 at 4", "sim2 7", "sim 7 at 4", ""},
      {3, "", "", "", ""},
      {-1, "", "", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("location " + std::to_string(r.location));
    // Route runs while the arguments of this lambda are evaluated. The recorder comes in by
    // reference, so `called` is read in the body, after the slot has written it; passing
    // `o.called` by value in the call could read it too early.
    auto expect = [&](_MEC_ERROR rc, Recorder& o, const std::string& called) {
      EXPECT_EQ(o.called, called);
      EXPECT_EQ(rc, called.empty() ? MEC_ERROR_NOT_SUPPORTED : MEC_ERROR_SUCCESS);
    };
    // A new recorder for each set of slots and each row. With a shared one, the text of an earlier
    // call would remain after a refusal and the comparison with "" would fail.
    Recorder a, b, c, d;
    // With three slots the third serves both cards and is told which one: location 4 reaches
    // SimLast(7, 4).
    expect(Route(a, r.location, Slots{&C::Pc, &C::Me, &C::SimLast}, 7), a, r.pcMeSim);
    // A fourth slot takes the second card away from the third: location 4 now gives "sim2 7",
    // while location 0 still gives "sim 7 at 0".
    expect(Route(b, r.location, Slots{&C::Pc, &C::Me, &C::SimLast, &C::Sim2}, 7), b, r.withSim2);
    expect(Route(c, r.location, Slots{&C::Pc, &C::Me, &C::SimFirst}, 7), c, r.simFirst);
    // With only two slots neither card is served, so both card rows expect the refusal and an
    // untouched recorder.
    expect(Route(d, r.location, Slots{&C::Pc, &C::Me}, 7), d, r.pcMe);
  }
  // A count answers 0 where no slot serves the location.
  Recorder o;
  // The slots' return type decides the refusal value: int slots answer 0, where the _MEC_ERROR
  // slots above answer MEC_ERROR_NOT_SUPPORTED.
  EXPECT_EQ(Route(o, MEC_LOCATION_PC, Slots{&C::PcCount, &C::MeCount}), 11);
  EXPECT_EQ(Route(o, MEC_LOCATION_PHONE, Slots{&C::PcCount, &C::MeCount}), 12);
  // A null slot counts as no slot: the phone is a known location, yet the answer is 0 and nothing
  // is called through the null pointer.
  EXPECT_EQ(Route(o, MEC_LOCATION_PHONE, Slots{&C::PcCount, nullptr}), 0);
  EXPECT_EQ(Route(o, MEC_LOCATION_SIM, Slots{&C::PcCount, &C::MeCount}), 0);
}

TEST(Dispatch, ARecordNamesItsLocation) {
  using C = Recorder;
  // Both slots are the same function, so the text can't tell which one ran; it shows the location
  // read from the record and that the record was handed on.
  const domain::Slots slots{&C::Record, &C::Record};
  Recorder o;
  // The first record names the location, and what follows the slots goes to the chosen slot as its
  // arguments. The cast gives the bare null a record type. The null is answered before any slot
  // runs, which the empty `called` confirms.
  EXPECT_EQ(domain::RouteRecord(o, static_cast<_MEC_BOOKMARK_RECORD*>(nullptr), slots, nullptr),
            MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(o.called, "");
  auto record = std::make_unique<_MEC_BOOKMARK_RECORD>();
  record->eLocation = MEC_LOCATION_PHONE;
  EXPECT_EQ(domain::RouteRecord(o, record.get(), slots, record.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(o.called, "record at 1");
  record->eLocation = MEC_LOCATION_SIM;
  // Checks the code alone, since `called` still holds "record at 1" from the phone call before.
  EXPECT_EQ(domain::RouteRecord(o, record.get(), slots, record.get()), MEC_ERROR_NOT_SUPPORTED);
}

// ---- every operation of the device object

// The columns: the four stores, a location that names none, a null record.
constexpr int kUnknown = 3;
// A marker for the table rather than a location to pass on: At turns it into a null pointer, and
// ByLocation returns kNoRecord for it without calling the operation.
constexpr int kNull = -1;
// This order fixes the meaning of every expected array in Rows and of kColumn. Moving an entry
// here means moving it in all of them.
constexpr int kWhere[] = {MEC_LOCATION_SIM, MEC_LOCATION_PHONE, MEC_LOCATION_PC, kUnknown, MEC_LOCATION_SIM2, kNull};
// Used only to name the column in a failure message; it must keep the order and length of kWhere.
const char* const kColumn[] = {"SIM", "PHONE", "PC", "unknown", "SIM2", "null record"};
// An operation without a record has no null column.
constexpr int kNoRecord = INT_MIN;

// A zeroed record at `where` (null for kNull).
template <class T>
std::unique_ptr<T> At(int where) {
  // Must stay in step with kNull, because the operations' answer to a missing record is tested
  // through this return.
  if (where == kNull) return nullptr;
  auto record = std::make_unique<T>();
  // Filled in only for record types that have the field; for the others the statement is discarded
  // at compile time, so one template serves them all.
  if constexpr (requires { record->uSize; }) record->uSize = sizeof(T);
  // The records spell their location field in two ways, eLocation and Location. A type with
  // neither does not compile. The cast to the field's own type allows it to be an enum or an
  // integer.
  if constexpr (requires { record->eLocation; })
    record->eLocation = static_cast<decltype(record->eLocation)>(where);
  else
    record->Location = static_cast<decltype(record->Location)>(where);
  return record;
}

using Op = std::function<int(CBI_Base&, int where)>;

// Wraps an operation that takes a bare location. The callable is captured by value because the
// returned Op outlives this call.
template <class F>
Op ByLocation(F f) {
  return [f](CBI_Base& b, int where) {
    // The null column expects X, which is this same kNoRecord, so the comparison passes without
    // running the operation.
    return where == kNull ? kNoRecord : static_cast<int>(f(b, static_cast<_MEC_LOCATION>(where)));
  };
}
// Wraps an operation that takes a record; T is named by the row and F is deduced. Each call gets a
// new zeroed record that is freed afterwards, so only the returned code is compared and a GetNext
// row receives nothing that its GetFirst row filled in.
template <class T, class F>
Op ByRecord(F f) {
  return [f](CBI_Base& b, int where) {
    std::unique_ptr<T> record = At<T>(where);
    return static_cast<int>(f(b, record.get()));
  };
}

// One operation with its expected answer for every column of kWhere. The rows run one after
// another on the same device object, so a row sees what the rows above it changed.
struct Row {
  const char* name;
  Op op;
  // By column; device types 2 and 5.
  int plain[6];
  // Differs from `plain` mostly in messages and e-mail: LoadAccounts on the phone is N for type 2,
  // but T for type 5.
  int android[6];
};

// One-letter names keep the six answers of a row readable as columns.
constexpr int S = MEC_ERROR_SUCCESS;
constexpr int A = MEC_ERROR_MISSING_ARGUMENT;
constexpr int N = MEC_ERROR_NOT_SUPPORTED;
constexpr int T = MEC_ERROR_NOT_STARTED;
// The answer of a walk with nothing left, both for an empty mirror and for the PC store after its
// single row.
constexpr int E = MEC_ERROR_NO_MORE_RECORDS;
// Expected from SendMessageW because At leaves the message zeroed apart from its size and
// location, so it names nobody to send to.
constexpr int R = MEC_ERROR_NO_RECIPIENT;
constexpr int X = kNoRecord;

// In table order: the counts and walks of a kind before its deletes.
std::vector<Row> Rows() {
  using B = CBI_Base&;
  using L = _MEC_LOCATION;
  // Order matters beyond the deletes: SaveMessage and SaveCalendar add to the PC store, so the
  // counts that expect 1 must come before them. A row runs through all its columns before the next
  // row starts, so GetNextMessage asks the PC store after GetFirstMessage has already taken the
  // one seeded message, and expects E.
  return {
      // messages
      {"LoadMessages", ByLocation([](B b, L l) { return b.LoadMessages(l); }), {N, N, N, N, N, X}, {T, T, S, N, T, X}},
      {"GetMessageCount", ByLocation([](B b, L l) {
         // The filters let every box, type and status through, so the one message from Seed gives
         // 1 for the PC store.
         return b.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, l, MEC_MSG_NUM_MESSAGES);
       }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetFirstMessage", ByRecord<_MEC_MSG_MESSAGE>([](B b, auto* r) { return b.GetFirstMessage(r); }),
       {N, N, S, N, N, A}, {E, E, S, N, E, A}},
      {"GetNextMessage", ByRecord<_MEC_MSG_MESSAGE>([](B b, auto* r) { return b.GetNextMessage(r); }),
       {N, N, E, N, N, A}, {E, E, E, N, E, A}},
      {"GetFirstMessageBox", ByRecord<_MEC_MSG_BOX>([](B b, auto* r) { return b.GetFirstMessageBox(r); }),
       {N, N, E, N, N, A}, {E, E, S, N, E, A}},
      {"GetNextMessageBox", ByRecord<_MEC_MSG_BOX>([](B b, auto* r) { return b.GetNextMessageBox(r); }),
       {N, N, E, N, N, A}, {E, E, E, N, E, A}},
      {"SaveMessageBox", ByRecord<_MEC_MSG_BOX>([](B b, auto* r) { return b.SaveMessageBox(r); }),
       {N, N, N, N, N, A}, {N, N, N, N, N, A}},
      {"SetMessageBox", ByRecord<_MEC_MSG_BOX>([](B b, auto* r) { return b.SetMessageBox(r); }),
       {N, N, N, N, N, A}, {N, N, N, N, N, A}},
      {"SendMessageW", ByRecord<_MEC_MSG_MESSAGE>([](B b, auto* r) { return b.SendMessageW(r); }),
       {N, N, N, N, N, A}, {R, R, R, N, R, A}},
      {"SetMessageStatus", ByLocation([](B b, L l) { return b.SetMessageStatus(MEC_MSG_SMS, 9, 9, 1, l); }),
       {N, N, S, N, N, X}, {T, T, S, N, T, X}},
      {"SaveMessage", ByRecord<_MEC_MSG_MESSAGE>([](B b, auto* r) { return b.SaveMessage(r); }),
       {N, N, S, N, N, A}, {T, T, S, N, T, A}},
      {"SetMessage", ByRecord<_MEC_MSG_MESSAGE>([](B b, auto* r) { return b.SetMessage(r); }),
       {N, N, S, N, N, A}, {T, T, S, N, T, A}},
      {"DeleteMessageBox", ByLocation([](B b, L l) { return b.DeleteMessageBox(9, l); }),
       {N, N, N, N, N, X}, {N, N, N, N, N, X}},
      {"DeleteMessage", ByLocation([](B b, L l) { return b.DeleteMessage(MEC_MSG_SMS, 9, 9, l); }),
       {N, N, S, N, N, X}, {T, T, S, N, T, X}},
      {"DeleteAllMessages", ByLocation([](B b, L l) { return b.DeleteAllMessages(9, l, MEC_MSG_SMS); }),
       {N, N, S, N, N, X}, {T, T, S, N, T, X}},
      // calendar
      {"GetCalendarCount", ByLocation([](B b, L l) {
         // This count comes back through a reference beside an error code, so both are folded into
         // one int. Starting at -1 keeps a success that never wrote the count from looking like 0.
         int count = -1;
         _MEC_ERROR rc = b.GetCalendarCount(l, count);
         // Negating the code separates a refusal from an empty store: the SIM gives -N, the
         // phone's empty mirror gives 0.
         return rc == MEC_ERROR_SUCCESS ? count : -rc;
       }),
       {-N, 0, 1, -N, -N, X}, {-N, 0, 1, -N, -N, X}},
      {"GetFirstCalendar", ByRecord<_MEC_CALENDAR>([](B b, auto* r) {
         // The location is passed twice, as an argument and inside the record. For the null column
         // there is no record to read it from, so a served store is named instead, and the
         // expected A can come only from the missing record.
         return b.GetFirstCalendar(r ? static_cast<L>(r->Location) : MEC_LOCATION_PC, r);
       }),
       {N, E, S, N, N, A}, {N, E, S, N, N, A}},
      {"GetNextCalendar", ByRecord<_MEC_CALENDAR>([](B b, auto* r) {
         return b.GetNextCalendar(r, r ? static_cast<L>(r->Location) : MEC_LOCATION_PC);
       }),
       {N, E, E, N, N, A}, {N, E, E, N, N, A}},
      {"SaveCalendar", ByRecord<_MEC_CALENDAR>([](B b, auto* r) { return b.SaveCalendar(r); }),
       {N, T, S, N, N, A}, {N, T, S, N, N, A}},
      {"DeleteCalendar", ByLocation([](B b, L l) { return b.DeleteCalendar(l, 9); }),
       {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      {"DeleteAllCalendar", ByLocation([](B b, L l) { return b.DeleteAllCalendar(l); }),
       {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      // contacts and groups
      {"LoadContacts", ByLocation([](B b, L l) {
         // The operation wants somewhere to put the SIM type; its contents are not checked.
         _MEC_SIM_TYPE sim{};
         return b.LoadContacts(l, &sim);
       }),
       {T, T, S, N, T, X}, {T, T, S, N, T, X}},
      {"GetContactCount", ByLocation([](B b, L l) { return b.GetContactCount(l); }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetFirstContact", ByRecord<TC_PBK_ENTRY>([](B b, auto* r) { return b.GetFirstContact(r); }),
       {E, E, S, N, E, A}, {E, E, S, N, E, A}},
      {"GetNextContact", ByRecord<TC_PBK_ENTRY>([](B b, auto* r) { return b.GetNextContact(r); }),
       {E, E, E, N, E, A}, {E, E, E, N, E, A}},
      {"LoadGroup", ByLocation([](B b, L l) { return b.LoadGroup(l); }), {T, T, S, N, T, X}, {T, T, S, N, T, X}},
      {"GetGroupCount", ByLocation([](B b, L l) { return b.GetGroupCount(l); }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetGroup", ByRecord<_MEC_GROUP>([](B b, auto* r) { return b.GetGroup(7, r); }),
       {E, E, S, N, E, A}, {E, E, S, N, E, A}},
      {"GetFirstGroup", ByRecord<_MEC_GROUP>([](B b, auto* r) { return b.GetFirstGroup(r); }),
       {E, E, S, N, E, A}, {E, E, S, N, E, A}},
      {"GetNextGroup", ByRecord<_MEC_GROUP>([](B b, auto* r) { return b.GetNextGroup(r); }),
       {E, E, E, N, E, A}, {E, E, E, N, E, A}},
      {"FindContactByName", ByRecord<TC_PBK_ENTRY>([](B b, auto* r) { return b.FindContactByName("Anna", r); }),
       {N, N, N, N, N, A}, {N, N, N, N, N, A}},
      {"SetContact", ByRecord<TC_PBK_ENTRY>([](B b, auto* r) { return b.SetContact(9, r); }),
       {T, T, S, N, T, A}, {T, T, S, N, T, A}},
      {"SetGroup", ByRecord<_MEC_GROUP>([](B b, auto* r) { return b.SetGroup(r); }),
       {N, N, S, N, N, A}, {N, N, S, N, N, A}},
      {"DeleteContact", ByLocation([](B b, L l) { return b.DeleteContact(9, l); }),
       {T, T, S, N, T, X}, {T, T, S, N, T, X}},
      {"DeleteGroup", ByLocation([](B b, L l) { return b.DeleteGroup(9, l); }),
       {T, T, S, N, T, X}, {T, T, S, N, T, X}},
      {"DeleteAllGroup", ByLocation([](B b, L l) { return b.DeleteAllGroup(l); }),
       {T, T, S, N, T, X}, {T, T, S, N, T, X}},
      // phone files: the phone memory alone
      {"LoadLogicDirTree", ByLocation([](B b, L l) { return b.LoadLogicDirTree(l); }),
       {N, S, N, N, N, X}, {N, S, N, N, N, X}},
      {"GetFirstLogicDir", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetFirstLogicDir(0, r); }),
       {N, E, N, N, N, A}, {N, E, N, N, N, A}},
      {"GetNextLogicDir", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetNextLogicDir(r); }),
       {N, MEC_ERROR_NO_LISTING, N, N, N, A}, {N, MEC_ERROR_NO_LISTING, N, N, N, A}},
      {"GetFirstLogicFile", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetFirstLogicFile(1, r); }),
       {N, MEC_ERROR_NO_LOGIC_DIRECTORY, N, N, N, A}, {N, MEC_ERROR_NO_LOGIC_DIRECTORY, N, N, N, A}},
      {"GetNextLogicFile", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetNextLogicFile(r); }),
       {N, MEC_ERROR_NO_LISTING, N, N, N, A}, {N, MEC_ERROR_NO_LISTING, N, N, N, A}},
      {"GetFirstFile", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetFirstFile("/audio", r); }),
       {N, N, N, N, N, A}, {N, T, N, N, N, A}},
      {"GetNextFile", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetNextFile(r); }),
       {N, MEC_ERROR_NO_LISTING, N, N, N, A}, {N, MEC_ERROR_NO_LISTING, N, N, N, A}},
      {"GetFileInfo", ByRecord<_MEC_FILE_SIZE_SIZE>([](B b, auto* r) { return b.GetFileInfo("/a.txt", r); }),
       {N, T, N, N, N, A}, {N, T, N, N, N, A}},
      {"GetFileSystemInfo",
       ByRecord<_MEC_FILE_SYSTEM_ATTRIBUTE>([](B b, auto* r) { return b.GetFileSystemInfo("/", r); }),
       {N, T, N, N, N, A}, {N, T, N, N, N, A}},
      {"UpLoadFile", ByLocation([](B b, L l) { return b.UpLoadFile("/nonexistent/a", "/a", l); }),
       {N, MEC_ERROR_FILE_OPEN, N, N, N, X}, {N, MEC_ERROR_FILE_OPEN, N, N, N, X}},
      {"DownLoadFile", ByLocation([](B b, L l) { return b.DownLoadFile("/a", "/nonexistent/a", l, 0); }),
       {N, T, N, N, N, X}, {N, T, N, N, N, X}},
      // phone settings
      {"GetFieldSizes", ByRecord<_MEC_FIELD_SIZES>([](B b, auto* r) { return b.GetFieldSizes(r); }),
       {S, S, S, N, S, A}, {S, S, S, N, S, A}},
      // bookmarks
      {"LoadBookMarks", ByLocation([](B b, L l) { return b.LoadBookMarks(l); }), {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      {"GetBookMarkCount", ByLocation([](B b, L l) { return b.GetBookMarkCount(l); }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetFirstBookMark", ByRecord<_MEC_BOOKMARK_RECORD>([](B b, auto* r) { return b.GetFirstBookMark(r); }),
       {N, E, S, N, N, A}, {N, E, S, N, N, A}},
      {"GetNextBookMark", ByRecord<_MEC_BOOKMARK_RECORD>([](B b, auto* r) { return b.GetNextBookMark(r); }),
       {N, E, E, N, N, A}, {N, E, E, N, N, A}},
      {"SetBookMark", ByRecord<_MEC_BOOKMARK_RECORD>([](B b, auto* r) { return b.SetBookMark(r); }),
       {N, N, S, N, N, A}, {N, N, S, N, N, A}},
      {"DeleteBookMark", ByLocation([](B b, L l) { return b.DeleteBookMark(9, l); }),
       {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      {"DeleteAllBookMarks", ByLocation([](B b, L l) { return b.DeleteAllBookMarks(l); }),
       {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      // call log
      {"LoadCallLogs", ByLocation([](B b, L l) { return b.LoadCallLogs(l); }), {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      {"GetCallLogCount", ByLocation([](B b, L l) { return b.GetCallLogCount(MEC_CALLLOG_ALL, l); }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetCallDuration", ByLocation([](B b, L l) { return b.GetCallDuration(MEC_CALLLOG_ALL, l); }),
       {0, 0, 42, 0, 0, X}, {0, 0, 42, 0, 0, X}},
      {"GetFirstCallLog", ByRecord<_MEC_CALLLOG_RECORD>([](B b, auto* r) { return b.GetFirstCallLog(r); }),
       {N, E, S, N, N, A}, {N, E, S, N, N, A}},
      {"GetNextCallLog", ByRecord<_MEC_CALLLOG_RECORD>([](B b, auto* r) { return b.GetNextCallLog(r); }),
       {N, E, E, N, N, A}, {N, E, E, N, N, A}},
      {"DeleteCallLog", ByLocation([](B b, L l) { return b.DeleteCallLog(9, l); }),
       {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      {"DeleteAllCallLogs", ByLocation([](B b, L l) { return b.DeleteAllCallLogs(MEC_CALLLOG_ALL, l); }),
       {N, T, S, N, N, X}, {N, T, S, N, N, X}},
      // e-mail
      {"LoadAccounts", ByLocation([](B b, L l) { return b.LoadAccounts(l); }), {N, N, S, N, N, X}, {N, T, S, N, N, X}},
      {"LoadEMails", ByLocation([](B b, L l) { return b.LoadEMails(l, 3); }), {N, N, S, N, N, X}, {N, T, S, N, N, X}},
      {"GetAccountCount", ByLocation([](B b, L l) { return b.GetAccountCount(l); }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetFirstAccount", ByRecord<_MEC_EMAIL_ACCOUNT>([](B b, auto* r) { return b.GetFirstAccount(r); }),
       {N, N, S, N, N, A}, {N, E, S, N, N, A}},
      {"GetNextAccount", ByRecord<_MEC_EMAIL_ACCOUNT>([](B b, auto* r) { return b.GetNextAccount(r); }),
       {N, N, E, N, N, A}, {N, E, E, N, N, A}},
      {"GetEMailCount", ByLocation([](B b, L l) { return b.GetEMailCount(l, 3); }),
       {0, 0, 1, 0, 0, X}, {0, 0, 1, 0, 0, X}},
      {"GetFirstEMail", ByRecord<_MEC_EMAIL_RECORD>([](B b, auto* r) { return b.GetFirstEMail(r); }),
       {N, N, S, N, N, A}, {N, E, S, N, N, A}},
      {"GetNextEMail", ByRecord<_MEC_EMAIL_RECORD>([](B b, auto* r) { return b.GetNextEMail(r); }),
       {N, N, E, N, N, A}, {N, E, E, N, N, A}},
  };
}

_MEC_DEVICE_INFO Record(int type) {
  _MEC_DEVICE_INFO d{};
  d.uSize = sizeof d;
  // Copies at most one byte less than the field holds, and the record was zeroed, so the text
  // stays terminated.
  std::strncpy(d.szPort, "ADB", sizeof d.szPort - 1);
  d.nDeviceType = type;
  return d;
}

// One row of each kind in the PC store.
void Seed(CBI_Base& base) {
  // The ASSERT macros leave the enclosing function with a plain return, so Seed has to return
  // void.
  auto message = At<_MEC_MSG_MESSAGE>(MEC_LOCATION_PC);
  message->uBoxID = MEC_MSG_BOX_INBOX;
  message->eType = MEC_MSG_SMS;
  message->eStatus = MEC_MSG_RECEIVED_READ;
  ASSERT_EQ(base.SaveMessage(message.get()), MEC_ERROR_SUCCESS);
  auto entry = At<_MEC_CALENDAR>(MEC_LOCATION_PC);
  entry->StartDate = entry->EndDate = 20120506;
  ASSERT_EQ(base.SaveCalendar(entry.get()), MEC_ERROR_SUCCESS);
  PbkEntryHolder contact(MEC_LOCATION_PC);
  // FindContactByName in the table looks for "Anna" and still expects N from the PC store, where
  // this contact lies.
  ASSERT_TRUE(contact.Append(PBK_KIND_N, 0, "Rossi;Anna"));
  ASSERT_EQ(base.NewContact(&contact.entry), MEC_ERROR_SUCCESS);
  auto group = At<_MEC_GROUP>(MEC_LOCATION_PC);
  // GetGroup in the table asks for group 7, so the two numbers must change together. DeleteGroup
  // asks for 9, which is not saved here, and still expects success from the PC store.
  group->uGroupId = 7;
  ASSERT_EQ(base.SaveGroup(group.get()), MEC_ERROR_SUCCESS);
  auto bookmark = At<_MEC_BOOKMARK_RECORD>(MEC_LOCATION_PC);
  ASSERT_EQ(base.SaveBookMark(bookmark.get()), MEC_ERROR_SUCCESS);
  // Calls and e-mails reach the PC store from elsewhere.
  CBI_DBOP db;
  // A store object of its own, apart from `base`. The table then reads these rows through `base`,
  // so both must work on the same PC store.
  ASSERT_EQ(db.OpenDB(MEC_MODULE_CALLLOG), MEC_ERROR_SUCCESS);
  auto call = At<_MEC_CALLLOG_RECORD>(MEC_LOCATION_PC);
  call->Type = MEC_CALLLOG_MISSED_INCOMING;
  // The only call in the store, so GetCallDuration over all call types has to return exactly 42.
  call->Duration = 42;
  ASSERT_EQ(db.SaveCallLog(call.get()), MEC_ERROR_SUCCESS);
  db.CloseDB(MEC_MODULE_CALLLOG);
  ASSERT_EQ(db.OpenDB(MEC_MODULE_EMAIL), MEC_ERROR_SUCCESS);
  auto account = At<_MEC_EMAIL_ACCOUNT>(MEC_LOCATION_PC);
  // Mailbox 3 ties three places together: this account, the mail's mailboxKey below, and the 3
  // that LoadEMails and GetEMailCount pass in the table. Change one alone and the e-mail count is
  // no longer 1.
  account->nMailBoxIds[0] = 3;
  ASSERT_EQ(db.SaveAccountInfo(MEC_LOCATION_PC, account.get()), MEC_ERROR_SUCCESS);
  auto mail = At<_MEC_EMAIL_RECORD>(MEC_LOCATION_PC);
  mail->mailboxKey = 3;
  ASSERT_EQ(db.SaveEMailInfo(MEC_LOCATION_PC, mail.get()), MEC_ERROR_SUCCESS);
  db.CloseDB(MEC_MODULE_EMAIL);
}

// Lives outside the test because the callback is a plain function that receives only a location.
// Both device types may run in one process, so the test resets it before counting.
int g_loadEnds = 0;
void OnLoadEnd(_MEC_LOCATION) { ++g_loadEnds; }

// The parameter is the device type, 2 or 5.
class EveryOperation : public ::testing::TestWithParam<int> {};

TEST_P(EveryOperation, AnswersEachLocationAsItsClassServesIt) {
  const int type = GetParam();
  // Declared before the device object, so it is destroyed after it and the folder outlasts
  // everything `base` does.
  ProgramFolder folder({"App.Config.ini"});
  _MEC_DEVICE_INFO d = Record(type);
  CBI_Base base(0, &d, MEC_CONNECT_USB);
  // Has to come before the table, whose PC columns expect exactly one row of each kind. That also
  // requires each device type to start from an empty store.
  Seed(base);
  for (const Row& row : Rows()) {
    // Type 5 takes the Android answers; the other value, 2, takes the plain ones.
    const int* expected = type == 5 ? row.android : row.plain;
    // EXPECT rather than ASSERT lets the remaining columns and rows run after a mismatch, and the
    // message names the operation and the column.
    for (size_t c = 0; c < std::size(kWhere); ++c)
      EXPECT_EQ(row.op(base, kWhere[c]), expected[c]) << row.name << " at " << kColumn[c];
  }
  // A failed load of a store tells the load-end callback; a location that
  // names no store is refused before any load.
  g_loadEnds = 0;
  // Registered only after the table, so the LoadMessages row there does not reach this callback.
  base.SetCallBackSmsLoadEnd(OnLoadEnd, 0);
  EXPECT_EQ(base.LoadMessages(static_cast<_MEC_LOCATION>(kUnknown)), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(g_loadEnds, 0);
  // The second card is a real location, so the callback is told in both cases, although type 5
  // fails on the channel and type 2 on support. The count is checked right after the call, so the
  // callback must run before LoadMessages returns.
  EXPECT_EQ(base.LoadMessages(MEC_LOCATION_SIM2), type == 5 ? MEC_ERROR_NOT_STARTED : MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(g_loadEnds, 1);
}

// Runs the whole table once per device type. A further type would be compared with `plain` unless
// the choice in the test is extended.
INSTANTIATE_TEST_SUITE_P(Dispatch, EveryOperation, ::testing::Values(2, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Puts the type in the test's name, such as DeviceType5, in place of
                           // the default index; gtest accepts only letters, digits and underscores
                           // there.
                           return "DeviceType" + std::to_string(info.param);
                         });

}  // namespace
