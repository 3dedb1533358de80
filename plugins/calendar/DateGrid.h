#pragma once
// CWMDateCtrl: the calendar's own month and week grid, window class
// "DBSWMDateCtrl". It shows one month as six weeks of seven days under a
// row of weekday names, or one week as seven day boxes laid out like a
// paper diary, and draws entries as one-line items inside their days. It
// reads no data: the month and week views give it the date, the layout,
// the language and the entries, and decide what a click means.
//
// Weekday and month names come from tables of its own (English, Chinese,
// Brazilian Portuguese): the control never touches the process's C locale,
// which every plug-in and thread of the program shares.
#include <chrono>
#include <string_view>
#include <memory>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/imagelist.h"
#include "platform/window/mfc.h"

namespace calendar {

using Day = std::chrono::sys_days;

// A date with a time of day, to the minute.
struct GridTime {
  Day day{};
  int hour = 0;
  int minute = 0;
};

// yyyymmdd and hhmm, as the entries carry them.
Day DayOf(int yyyymmdd);
int YyyymmddOf(Day day);
GridTime GridTimeOf(int yyyymmdd, int hhmm);

// The languages the grid names days and months in.
enum class DayNames { English, Chinese, Portuguese, German };
// A language of the settings' list by its locale name ("de", "zh_CN",
// "pt-BR", ...); without a locale the grid knows, by its place in the list:
// 2 Chinese, 8 Brazilian Portuguese, anything else English, as settings
// files written before the list carried locales expect.
DayNames DayNamesOf(int place, std::u16string_view locale);
const char16_t* WeekdayName(DayNames language, std::chrono::weekday weekday);
const char16_t* MonthName(DayNames language, std::chrono::month month);
// "August 1" for the first cell and every 1st, else the bare day number.
CString DayLabel(DayNames language, Day day, bool withMonth);
// The week layout's day header: weekday, month and two-digit day.
CString WeekHeaderText(DayNames language, Day day);
// An item's line: the show-time flag picks "hhmm", else "hh:mm"; the month
// grid gives the start only, the week layout the span (show-time) or the
// start date too (day-month-year when `dayFirst`).
// Whether the language file's date style is day-month-year ("DDMMYYYY").
bool DayFirstDates();
CString ItemText(bool showTime, bool monthGrid, bool dayFirst, const GridTime& start, const GridTime& end,
                 const CString& text);

inline constexpr COLORREF kThisMonthColour = RGB(255, 255, 213);
inline constexpr COLORREF kOtherMonthColour = RGB(217, 217, 217);
inline constexpr COLORREF kUnderlineColour = RGB(187, 85, 3);
inline constexpr int kGridCells = 42;
inline constexpr int kWeekLayoutMode = 1025;
inline constexpr int kMonthGridMode = 1026;

}  // namespace calendar

inline constexpr int WMDN_SELCHANGE = -322;

class CWVCellData;

// One entry drawn in a day.
class CWVCellDataItem {
 public:
  void Draw(CDC* dc, const RECT& rect, int monthFlag);

  int m_nImage = -1;
  CImageList* m_pImageList = nullptr;
  COLORREF m_crBack = calendar::kThisMonthColour;
  int m_bShowTime = 0;
  int m_nId = -1;
  calendar::GridTime m_start, m_end;
  CString m_strText = u"Unknown Item";
  COLORREF m_crText = RGB(0, 0, 0);
  int m_bHighlighted = 0;
  CRect m_rect;
  // Whether the language file asks for day-month-year dates; set by the
  // control before each paint.
  bool m_bDayFirst = false;
};

// One day of the grid and the entries drawn in it.
class CWVCellData {
 public:
  explicit CWVCellData(int number) : m_nNumber(number) {}
  CWVCellDataItem* AddItem(const calendar::GridTime& start, const calendar::GridTime& end, const CString& text,
                           int image);
  // Draws the items in rows under the day's label; returns whether some did
  // not fit (the more-mark is then drawn).
  void DrawItems(CDC* dc, int monthFlag, bool dayFirst);
  // Whether an item's rectangle of the last paint holds the point; the last
  // such item becomes the current item.
  BOOL HitTest(int x, int y);
  void DrawMoreMark(CDC* dc, const RECT& cell);
  void RemoveAllItems();
  void SetColor(COLORREF colour);

  CWVCellDataItem* m_pCurrent = nullptr;
  std::vector<std::unique_ptr<CWVCellDataItem>> m_items;
  CImageList* m_pImageList = nullptr;
  COLORREF m_crColour = calendar::kThisMonthColour;
  int m_bSelected = 0;
  int m_bShowTime = 0;
  int m_bMoreHit = 0;
  int m_nNumber;
  CRect m_rect, m_dayRect, m_moreRect;
  calendar::Day m_date{};
};

// Sent with every notification of the control.
struct WMDATECTRL_NOTIFY {
  NMHDR hdr;
  CWVCellData* cell;
  CWVCellDataItem* item;
  int x, y;
  int moreHit;
  int itemId;
};

class CWMDateCtrl : public CWnd {
 public:
  CWMDateCtrl();
  ~CWMDateCtrl() override;

  // Shows the month of `date` (any mode but 1025) or its week (1025).
  void SetDate(calendar::Day date, int showTime, int mode, calendar::DayNames language);
  // Adds an item to the day of `start`; nothing when no cell has that day.
  // The caller repaints.
  void AddEntry(const calendar::GridTime& start, const calendar::GridTime& end, const CString& text, int image,
                int id);
  void RemoveAllEntries();

  // Sets every cell's rectangle for a client area, as a paint does.
  void Layout(int width, int height);
  // Paints the whole control into `dc` (WM_PAINT does the same).
  void Draw(CDC* dc);

  CWVCellData* Cell(int number) const { return m_cells[static_cast<size_t>(number - 1)].get(); }
  CWVCellData* SelectedCell() const { return m_pSelectedCell; }
  calendar::Day FirstDayOfMonth() const { return m_firstDayOfMonth; }
  int MonthFlag() const { return m_bMonth; }
  calendar::DayNames Language() const { return m_language; }

  // Today, as the grid highlights it; the system date unless set.
  static void SetToday(calendar::Day (*today)());

 protected:
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnDestroy();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CWVCellData* CellAt(CPoint point) const;
  // Selection, more-mark and item hit of a press; returns the cell hit.
  CWVCellData* Press(CPoint point, bool notify);
  void Notify(int code, CPoint point);
  void DrawMonth(CDC* dc, int width, int sm, calendar::Day today);
  void DrawWeek(CDC* dc, int sm, calendar::Day today);

  std::vector<std::unique_ptr<CWVCellData>> m_cells;
  CImageList* m_pImageList = nullptr;
  calendar::Day m_firstDayOfMonth{};
  calendar::Day m_currentDate{};
  int m_bMonth = 1;
  int m_bShowTime = 0;
  calendar::DayNames m_language = calendar::DayNames::English;
  CString m_strFontFace = u"TAHOMA";
  int m_nFontSize = 85;
  CWVCellData* m_pSelectedCell = nullptr;
};
