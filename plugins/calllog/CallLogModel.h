#pragma once
// CallLogModel: what the call-log window holds and decides, without a
// window: the row store (the entries of the last load, in the phone's
// order), their texts, the contact names, the totals and the rules of the
// window's state. The load job fills the store from its thread, so the store
// is kept under a lock and handed out as copies.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/core/cstring.h"
#include "ui/toolkit/ResManager.h"

namespace calllog {

// Field widths a row keeps (characters, without the terminating zero).
inline constexpr size_t kNumberWidth = 120;
inline constexpr size_t kDateWidth = 259;
inline constexpr size_t kTypeWidth = 128;
inline constexpr size_t kNameWidth = 128;

// One call-log entry as the window holds it.
struct CallLogRow {
  int32_t location = 1;
  uint32_t clIndex = 0;
  int32_t Type = 0;
  std::u16string Number;
  std::u16string DateText;
  std::u16string TypeText;
  int32_t Duration = 0;
  std::u16string Name;
};

// The tree's kinds in their order below the root.
inline constexpr int kChildKinds[4] = {MEC_CALLLOG_INCOMING, MEC_CALLLOG_MISSED_INCOMING, MEC_CALLLOG_OUTGOING,
                                       MEC_CALLLOG_MISSED_OUTGOING};
// The language key of a kind's node and text (kind 0: the root's).
const char16_t* KindKey(int kind);

// The language texts a fill needs, read once.
struct RowTexts {
  bool dayFirst = false;          // UI_DATE_STYLE is DDMMYYYY
  std::u16string kinds[5];        // by Type; [0] stays empty
  std::u16string second, minute, hour;
  static RowTexts Read(const CResManager& texts);
  const std::u16string& KindText(int type) const;
};

// "UI_DATE_STYLE" text -> day first.
bool DayFirst(const CString& style);
std::u16string DateText(const _MEC_DATE_TIME& time, bool dayFirst);
// The duration text: seconds, then minutes and hours in front as the value
// needs them; the value is taken as unsigned.
std::u16string FormatDuration(uint32_t seconds, const RowTexts& texts);
// The part of a number the contacts are searched by: its last `n`
// characters; the whole number when it is not longer, or when n < 1.
std::u16string MakeMatchKey(const std::u16string& number, int n);
// What a number is looked up by: a whole number with its country code ("+"
// or "00" in front) as "+" and the digits, so the store names no contact
// stored with another country code that ends in the same digits; any other
// number by its match key.
std::u16string LookupKey(const std::u16string& number, int n);
// "given family" or "family given", cut to the row's name width.
std::u16string JoinName(const std::u16string& given, const std::u16string& family, bool familyFirst);
// A count or duration as shown: negative ones as 0.
inline int Shown(int value) { return value < 0 ? 0 : value; }
// A row built from the facade's record.
CallLogRow RowFromRecord(const _MEC_CALLLOG_RECORD& record, const RowTexts& texts);

// The three totals under the list for a node: the root (kind 0) or a kind
// node, given the device's duration of each kind.
struct Totals {
  int all = 0, incoming = 0, outgoing = 0;
};
Totals TotalsFor(bool root, int kind, const std::function<int(int kind)>& duration);

// Whether the host's wait for a first load is due: connected, auto-load on
// and the first load still pending.
inline bool LoadDue(int connection, int autoLoad, bool firstLoadPending) {
  return connection == 1 && autoLoad == 1 && firstLoadPending;
}

// The list as the click rules see it: rows, selected rows, and whether
// exactly one row is selected and it has no name.
struct ListState {
  int rows = 0;
  int selected = 0;
  bool oneUnnamed = false;
};
struct ButtonStates {
  bool del = false, add = false, exp = false;
};
// The Delete, Add and Export buttons after a left click in the list, from
// what they were.
ButtonStates AfterListClick(bool itemHit, const ListState& list, ButtonStates current);
// Which items of the list's context menu are offered, and what the Add
// button becomes.
struct MenuStates {
  bool del = true, clear = true, add = true, exports = true, selectAll = true, deselectAll = true;
  bool addButton = false;
};
MenuStates ContextMenuStates(bool itemHit, const ListState& list);

class CallLogModel {
 public:
  // Empties the store and reads the phone memory's entries of `kind`.
  void ReadRows(int kind);
  // Sets every row's name from the PC contacts; each number is looked up
  // once per call.
  void ResolveNames();
  // The rows a node of `kind` lists (0: every row), in store order, with
  // their kind texts of the current language.
  std::vector<CallLogRow> RowsOf(int kind) const;
  std::vector<CallLogRow> Rows() const;
  size_t Size() const;
  void Clear();
  // Takes the first row with the phone's index out; false when none has it.
  bool RemoveIndex(uint32_t clIndex);
  // Takes out every row of `kind` (0: every row).
  void RemoveKind(int kind);
  // For the tests: a store of their own.
  void SetRows(std::vector<CallLogRow> rows);

  // ---- the phone's call log as the window asks it; the store follows
  // what the device layer answered.
  // The phone's entries of `kind` (MEC_CALLLOG_ALL: every kind); -1 when
  // the device layer cannot count.
  static int Count(int kind);
  // The seconds the phone's entries of `kind` add up to.
  static int Duration(int kind);
  // Deletes the phone's entries of these indexes one by one, taking out of
  // the store each that went; how many the phone kept.
  int DeleteRows(const std::vector<uint32_t>& clIndexes);
  // Deletes every phone entry of `kind` and, when they went, their rows.
  _MEC_ERROR DeleteKind(int kind);

 private:
  mutable std::mutex m_lock;
  std::vector<CallLogRow> m_rows;
  CResManager m_texts;
};

}  // namespace calllog
