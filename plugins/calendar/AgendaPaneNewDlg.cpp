/*
 * Runs a modeless, skinned window that edits one calendar entry and is hidden between uses instead
 * of destroyed. The caller sets the link state, the store or a copy of an existing entry while it
 * is hidden; showing it then resets the form and fills it from that state. The date and time
 * members are a working copy of the four pickers, so code that uses them reads the pickers first
 * and writes changes back. Saving checks the times, builds a fresh record from the controls, has
 * it stored, and posts it to the calendar window, which then owns it.
 */
#include "plugins/calendar/AgendaPaneNewDlg.h"

#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/core/sync.h"
#include "platform/window/dialog_template.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarStores.h"
#include "plugins/calendar/EntryChoices.h"
#include "plugins/calendar/EntryTimes.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/OwnWindows.h"

using namespace calendar;

namespace {

// The template; the skin places every control again.
void RegisterEditorTemplate() {
  // The dialog template is registered per process, not per editor, so further editors must not add
  // it again.
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD label = child;
    // Not the auto style: a click does not move the mark by itself, so OnRadioPc and OnRadioPhone
    // set both radio buttons by hand.
    const DWORD radio = child | WS_TABSTOP | BS_RADIOBUTTON;
    const DWORD check = child | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD edit = child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const DWORD combo = child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    velmar::DialogTemplate t;
    t.id = kTemplateEditor;
    t.title = u"";
    t.rect = {0, 0, 400, 600};
    // Without WS_VISIBLE here, Create leaves the window hidden until someone shows it.
    t.style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN | DS_CENTER;
    auto add = [&](const char16_t* cls, int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({cls, u"", id, {x, y, x + w, y + h}, style});
    };
    add(u"Button", kIdEdClose, 374, 5, 20, 20, child | BS_PUSHBUTTON);
    add(u"Static", kIdEdTitle, 12, 6, 350, 18, label);
    add(u"Static", kIdEdStoreLabel, 20, 46, 84, 20, label);
    add(u"Button", kIdEdRadioPc, 110, 44, 90, 20, radio | WS_GROUP);
    add(u"Button", kIdEdRadioPhone, 204, 44, 90, 20, radio);
    // Built from WS_CHILD alone, without WS_VISIBLE, so unlike its two neighbours this button
    // starts out hidden.
    add(u"Button", kIdEdRadioBoth, 298, 44, 10, 20, WS_CHILD | BS_RADIOBUTTON);
    add(u"Static", kIdEdSubjectLabel, 20, 78, 84, 20, label);
    add(u"Edit", kIdEdSubject, 110, 74, 270, 24, edit);
    add(u"Static", kIdEdPlaceLabel, 20, 108, 84, 20, label);
    add(u"Edit", kIdEdPlace, 110, 104, 270, 24, edit);
    add(u"Static", kIdEdRemarkLabel, 20, 138, 84, 20, label);
    // ES_WANTRETURN lets Enter start a new line in the remark instead of going to the dialog's
    // default button.
    add(u"Edit", kIdEdRemark, 110, 134, 270, 56,
        child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
    add(u"Static", kIdEdStartLabel, 20, 204, 84, 20, label);
    add(DATETIMEPICK_CLASSW, kIdEdStartDate, 110, 200, 130, 24, child | WS_TABSTOP);
    add(DATETIMEPICK_CLASSW, kIdEdStartTime, 250, 200, 130, 24, child | WS_TABSTOP | DTS_TIMEFORMAT);
    add(u"Static", kIdEdEndLabel, 20, 234, 84, 20, label);
    add(DATETIMEPICK_CLASSW, kIdEdEndDate, 110, 230, 130, 24, child | WS_TABSTOP);
    add(DATETIMEPICK_CLASSW, kIdEdEndTime, 250, 230, 130, 24, child | WS_TABSTOP | DTS_TIMEFORMAT);
    add(u"Button", kIdEdAllDay, 110, 262, 200, 20, check);
    add(u"Static", kIdEdRepeatLabel, 20, 296, 84, 20, label);
    add(u"ComboBox", kIdEdRepeat, 110, 292, 270, 24, combo);
    for (int n = 0; n < 5; ++n) {
      // Five rows, 30 units apart: the first at 330, the last at 450, so its list ends at 474,
      // above the buttons at 548.
      const int y = 330 + 30 * n;
      add(u"Static", kIdEdAlarmLabels[n], 20, y + 2, 84, 20, label);
      add(u"Button", kIdEdAlarmChecks[n], 110, y + 2, 20, 20, check);
      add(u"ComboBox", kIdEdAlarmLists[n], 134, y, 246, 24, combo);
    }
    add(u"Button", kIdEdSave, 100, 548, 120, 28, button);
    add(u"Button", kIdEdCancel, 240, 548, 80, 28, button);
    velmar::RegisterDialogTemplate(t);
  });
}

// Packs a date so that plain integer comparison orders it: 5 March 2024 gives 20240305. TimeValue
// does the same for the time, 14:35 giving 1435, and drops the seconds.
int DateValue(const SYSTEMTIME& t) { return t.wYear * 10000 + t.wMonth * 100 + t.wDay; }
int TimeValue(const SYSTEMTIME& t) { return t.wHour * 100 + t.wMinute; }

// Undoes DateValue: 20240305 / 10000 is 2024, the rest 305 / 100 is month 3, and the last two
// digits are day 5. The time and weekday stay zero, and the number is not checked for being a real
// date.
SYSTEMTIME DateOf(int yyyymmdd) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(yyyymmdd / 10000);
  t.wMonth = static_cast<WORD>(yyyymmdd % 10000 / 100);
  t.wDay = static_cast<WORD>(yyyymmdd % 100);
  return t;
}

// A time of day as the editor holds it: on 2000-01-01.
SYSTEMTIME TimeOf(int hour, int minute, int second = 0) {
  // A picker that shows just a time still takes a whole SYSTEMTIME, and month 0 or day 0 is not a
  // valid date. One fixed day also keeps the dates out of any comparison of times.
  SYSTEMTIME t = DateOf(20000101);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  return t;
}

// The field holds 1000 characters and the terminator, so LimitEntryText must return at most 1000;
// n is not checked again here.
void CopyField(WCHAR (&field)[1001], const CString& text) {
  const CString cut = LimitEntryText(text);
  const int n = cut.GetLength();
  std::copy(cut.GetString(), cut.GetString() + n, field);
  field[n] = 0;
}

}  // namespace

// The alarm check boxes come in as one range, which needs their ids to be consecutive and
// ascending; OnAlarmCheck turns an id into an index by subtracting the first. The title band's
// close button takes the same path as Cancel.
BEGIN_MESSAGE_MAP(CAgendaPaneNewDlg, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_BN_CLICKED(kIdEdSave, &CAgendaPaneNewDlg::OnSave)
ON_BN_CLICKED(kIdEdCancel, &CAgendaPaneNewDlg::OnCancelButton)
ON_BN_CLICKED(kIdEdClose, &CAgendaPaneNewDlg::OnCancelButton)
ON_BN_CLICKED(kIdEdRadioPc, &CAgendaPaneNewDlg::OnRadioPc)
ON_BN_CLICKED(kIdEdRadioPhone, &CAgendaPaneNewDlg::OnRadioPhone)
ON_BN_CLICKED(kIdEdAllDay, &CAgendaPaneNewDlg::OnAllDay)
ON_COMMAND_RANGE(kIdEdAlarmChecks[0], kIdEdAlarmChecks[4], &CAgendaPaneNewDlg::OnAlarmCheck)
ON_EN_CHANGE(kIdEdSubject, &CAgendaPaneNewDlg::OnSubjectChange)
ON_EN_CHANGE(kIdEdPlace, &CAgendaPaneNewDlg::OnPlaceChange)
ON_EN_CHANGE(kIdEdRemark, &CAgendaPaneNewDlg::OnRemarkChange)
ON_NOTIFY(DTN_DATETIMECHANGE, kIdEdStartDate, &CAgendaPaneNewDlg::OnStartChange)
ON_NOTIFY(DTN_DATETIMECHANGE, kIdEdStartTime, &CAgendaPaneNewDlg::OnStartChange)
ON_NOTIFY(DTN_DATETIMECHANGE, kIdEdEndDate, &CAgendaPaneNewDlg::OnEndChange)
ON_NOTIFY(DTN_DATETIMECHANGE, kIdEdEndTime, &CAgendaPaneNewDlg::OnEndChange)
ON_MESSAGE(kMsgEditorLanguage, &CAgendaPaneNewDlg::OnLanguage)
END_MESSAGE_MAP()

CAgendaPaneNewDlg::CAgendaPaneNewDlg(CWnd* calendarWindow)
    : CDialog(kTemplateEditor, nullptr), m_pCalendarWindow(calendarWindow), m_pEntry(std::make_unique<_MEC_CALENDAR>()) {
  // Must have run before CreateHidden, which looks the template up by its id.
  RegisterEditorTemplate();
}

// The window is destroyed while this object and its control members are still whole. Left to the
// base class destructor, it would go after those members were already gone.
CAgendaPaneNewDlg::~CAgendaPaneNewDlg() {
  if (GetSafeHwnd()) DestroyWindow();
}

// No parent is passed; the calendar window given to the constructor is kept as the target of the
// posted messages.
BOOL CAgendaPaneNewDlg::CreateHidden() { return Create(kTemplateEditor, nullptr); }

SYSTEMTIME CAgendaPaneNewDlg::LocalNow() const {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

// Ties the control members to the child windows. Until this has run they have no window behind
// them.
void CAgendaPaneNewDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdEdSave, m_btSave);
  DDX_Control(pDX, kIdEdCancel, m_btCancel);
  DDX_Control(pDX, kIdEdClose, m_btClose);
  DDX_Control(pDX, kIdEdTitle, m_lbTitle);
  DDX_Control(pDX, kIdEdStoreLabel, m_lbStore);
  DDX_Control(pDX, kIdEdRadioPc, m_rdPc);
  DDX_Control(pDX, kIdEdRadioPhone, m_rdPhone);
  DDX_Control(pDX, kIdEdSubjectLabel, m_lbSubject);
  DDX_Control(pDX, kIdEdPlaceLabel, m_lbPlace);
  DDX_Control(pDX, kIdEdRemarkLabel, m_lbRemark);
  DDX_Control(pDX, kIdEdSubject, m_edSubject);
  DDX_Control(pDX, kIdEdPlace, m_edPlace);
  DDX_Control(pDX, kIdEdRemark, m_edRemark);
  DDX_Control(pDX, kIdEdStartLabel, m_lbStart);
  DDX_Control(pDX, kIdEdEndLabel, m_lbEnd);
  DDX_Control(pDX, kIdEdStartDate, m_dtStartDate);
  DDX_Control(pDX, kIdEdStartTime, m_dtStartTime);
  DDX_Control(pDX, kIdEdEndDate, m_dtEndDate);
  DDX_Control(pDX, kIdEdEndTime, m_dtEndTime);
  DDX_Control(pDX, kIdEdAllDay, m_ckAllDay);
  DDX_Control(pDX, kIdEdRepeatLabel, m_lbRepeat);
  DDX_Control(pDX, kIdEdRepeat, m_cbRepeat);
  for (int n = 0; n < 5; ++n) {
    DDX_Control(pDX, kIdEdAlarmLabels[n], m_lbAlarms[n]);
    DDX_Control(pDX, kIdEdAlarmLists[n], m_cbAlarms[n]);
    DDX_Control(pDX, kIdEdAlarmChecks[n], m_ckAlarms[n]);
  }
}

BOOL CAgendaPaneNewDlg::OnInitDialog() {
  // The base call runs DoDataExchange, so it has to come before the skin, range and text calls
  // below, which all use the control members. The lists are not filled here; Reset does that at
  // each show.
  CDialog::OnInitDialog();
  toolkit::MarkOwnWindow(m_hWnd, kEditorRole);
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  ApplySkin();
  // The date pickers accept 1 January 1981 to 31 December 2038. The upper bound is set to the last
  // second of its day so that a time on that day still lies within the range.
  SYSTEMTIME low = DateOf(19810101), high = DateOf(20381231);
  high.wHour = 23;
  high.wMinute = 59;
  high.wSecond = 59;
  m_dtStartDate.SetRange(&low, &high);
  m_dtEndDate.SetRange(&low, &high);
  ApplyTexts();
  ApplyDateFormat();
  return TRUE;
}

void CAgendaPaneNewDlg::ApplySkin() {
  LoadDialogImage(this, kEditorSkinSection, u"UI_CAL_NEW_BG");
  struct Entry {
    CWnd* control;
    const char16_t* className;
    const char16_t* key;
  };
  // Each row pairs a control with the class name and skin key that LoadCtrlProperty is given for
  // it. The five alarm rows are loaded separately below, from key arrays in the same order as the
  // control arrays.
  const Entry entries[] = {
      {&m_btClose, u"CButtonST", u"UI_NEWCAL_BT_CLOSE"},
      {&m_lbTitle, u"CColorStatic", u"UI_NEWCAL_ST_TITLE"},
      {&m_lbStore, u"CColorStatic", u"UI_CAL_STORELOC"},
      {&m_rdPc, u"CTransparentBT", u"UI_CAL_STORED_PC"},
      {&m_rdPhone, u"CTransparentBT", u"UI_CAL_STORED_ME"},
      {&m_lbSubject, u"CColorStatic", u"UI_NEWCAL_SUBJECT_STATIC"},
      {&m_lbPlace, u"CColorStatic", u"UI_NEWCAL_LOC_STATIC"},
      {&m_lbRemark, u"CColorStatic", u"UI_NEWCAL_MARK_STATIC"},
      {&m_edSubject, u"CEdit", u"UI_NEWCAL_SUBJECT_EDIT"},
      {&m_edPlace, u"CEdit", u"UI_NEWCAL_LOC_EDIT"},
      {&m_edRemark, u"CEdit", u"UI_NEWCAL_MARK_EDIT"},
      {&m_lbStart, u"CColorStatic", u"UI_NEWCAL_START_STATIC"},
      {&m_lbEnd, u"CColorStatic", u"UI_NEWCAL_END_STATIC"},
      {&m_dtStartDate, u"FILETIME", u"UI_NEWCAL_SD_DTP"},
      {&m_dtStartTime, u"FILETIME", u"UI_NEWCAL_ST_DTP"},
      {&m_dtEndDate, u"FILETIME", u"UI_NEWCAL_ED_DTP"},
      {&m_dtEndTime, u"FILETIME", u"UI_NEWCAL_ET_DTP"},
      {&m_ckAllDay, u"CTransparentBT", u"UI_NEWCAL_ALLDAY"},
      {&m_btSave, u"CButtonST", u"UI_CAL_SAVE_AND_CLOSE"},
      {&m_btCancel, u"CButtonST", u"UI_CAL_BT_CANCEL"},
      {&m_lbRepeat, u"CColorStatic", u"UI_NEWCAL_STATIC_REPEATTYPE"},
  };
  for (const Entry& e : entries) LoadCtrlProperty(e.control, e.className, kEditorSkinSection, e.key);
  static const char16_t* const kAlarmLabelKeys[5] = {u"UI_NEWCAL_STATIC_ALARM1", u"UI_NEWCAL_STATIC_ALARM2",
                                                     u"UI_NEWCAL_STATIC_ALARM3", u"UI_NEWCAL_STATIC_ALARM4",
                                                     u"UI_NEWCAL_STATIC_ALARM5"};
  static const char16_t* const kAlarmListKeys[5] = {u"UI_CAL_COMBO_ALARM1", u"UI_CAL_COMBO_ALARM2", u"UI_CAL_COMBO_ALARM3",
                                                    u"UI_CAL_COMBO_ALARM4", u"UI_CAL_COMBO_ALARM5"};
  static const char16_t* const kAlarmCheckKeys[5] = {u"UI_CAL_CHECK_ALARM1", u"UI_CAL_CHECK_ALARM2", u"UI_CAL_CHECK_ALARM3",
                                                     u"UI_CAL_CHECK_ALARM4", u"UI_CAL_CHECK_ALARM5"};
  for (int n = 0; n < 5; ++n) LoadCtrlProperty(&m_lbAlarms[n], u"CColorStatic", kEditorSkinSection, kAlarmLabelKeys[n]);
  LoadCtrlProperty(&m_cbRepeat, u"CComboBox", kEditorSkinSection, u"UI_NEWCAL_COMBO_REPEATTYPE");
  for (int n = 0; n < 5; ++n) LoadCtrlProperty(&m_cbAlarms[n], u"CComboBox", kEditorSkinSection, kAlarmListKeys[n]);
  for (int n = 0; n < 5; ++n) LoadCtrlProperty(&m_ckAlarms[n], u"CTransparentBT", kEditorSkinSection, kAlarmCheckKeys[n]);
}

void CAgendaPaneNewDlg::ApplyDateFormat() {
  // The trailing space is part of the key, and without it another key would be looked up. Any
  // value but DDMMYYYY, an empty one included, gives the year-first format.
  const char16_t* format = GetString(u"UI_DATE_STYLE ") == CString(u"DDMMYYYY") ? u"dd-MM-yyyy" : u"yyyy-MM-dd";
  m_dtStartDate.SetFormat(format);
  m_dtEndDate.SetFormat(format);
}

// The title band and the window's title: a new entry or an edit.
void CAgendaPaneNewDlg::ShowTitle() {
  const CString title = GetString(m_nEditMode ? u"CAL_LAB_EDIT_ENTRY_TITLE" : u"CAL_LAB_NEW_ENTRY_TITLE");
  m_lbTitle.SetText(title);
  SetWindowText(title);
}

void CAgendaPaneNewDlg::ApplyTexts() {
  ShowTitle();
  m_btSave.SetWindowText(GetString(u"CAL_BTN_SAVE_AND_CLOSE"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_lbStore.SetText(GetString(u"UI_PUBLIC_STROELOCALE"));
  m_rdPc.SetWindowText(GetString(u"UI_PUBLIC_COMPUTER_STR"));
  m_rdPhone.SetWindowText(GetString(u"UI_PUBLIC_ME_STR"));
  m_lbSubject.SetText(GetString(u"CAL_EDIT_SUBJECT"));
  m_lbPlace.SetText(GetString(u"CAL_EDIT_LOCATION"));
  m_lbRemark.SetText(GetString(u"CAL_EDIT_MARK"));
  m_lbStart.SetText(GetString(u"CAL_START_DATE"));
  m_lbEnd.SetText(GetString(u"CAL_END_DATE"));
  m_ckAllDay.SetWindowText(GetString(u"CAL_CHECK_ALLDAY"));
  m_lbRepeat.SetText(GetString(u"CAL_STATIC_REPEATTYPE"));
  static const char16_t* const kAlarmKeys[5] = {u"CAL_STATIC_ALARM1", u"CAL_STATIC_ALARM2", u"CAL_STATIC_ALARM3",
                                                u"CAL_STATIC_ALARM4", u"CAL_STATIC_ALARM5"};
  for (int n = 0; n < 5; ++n) m_lbAlarms[n].SetText(GetString(kAlarmKeys[n]));
}

// ApplyTexts does not touch the rows of the lists, so they are refilled separately, with the
// user's choices kept.
LRESULT CAgendaPaneNewDlg::OnLanguage(WPARAM, LPARAM) {
  ApplyDateFormat();
  ApplyTexts();
  RefillLists();
  Invalidate();
  return 1;
}

// --------------------------------------------------------------- lists

void CAgendaPaneNewDlg::FillRepeatList() {
  // The kinds and the texts are made from the same start date so that a row number in the list is
  // also an index into m_repeatKinds. m_startDate must be up to date before the call. Emptying the
  // list loses its selection, so each caller selects a row afterwards.
  const int start = StartDateValue();
  m_repeatKinds = RepeatKinds(start);
  m_cbRepeat.ResetContent();
  for (const CString& text : RepeatTexts(*this, start)) m_cbRepeat.AddString(text);
}

// The five lists hold the same rows, and the one-minute flag decides which. AlarmPlaceOf and
// AlarmTypeAt take the same flag, so after a change of the flag the lists must be refilled before
// rows are translated again.
void CAgendaPaneNewDlg::FillAlarmLists() {
  const std::vector<CString> texts = AlarmTexts(*this, m_bOneMinuteAlarm != 0);
  for (CComboBox& list : m_cbAlarms) {
    list.ResetContent();
    for (const CString& text : texts) list.AddString(text);
  }
}

// Type 0 is also what OnSave stores for an alarm whose box is not ticked.
void CAgendaPaneNewDlg::SelectDefaultAlarms() {
  for (CComboBox& list : m_cbAlarms) list.SetCurSel(AlarmPlaceOf(0, m_bOneMinuteAlarm != 0));
}

// Here n counts from 1 while the arrays count from 0, and a number outside 1 to 5 is ignored. Type
// 0 means no alarm: SetAlarm(0, 3) clears the box at index 2 and greys its list.
void CAgendaPaneNewDlg::SetAlarm(int type, int n) {
  if (n < 1 || n > 5) return;
  const int i = n - 1;
  m_ckAlarms[i].SetCheck(type != 0 ? BST_CHECKED : BST_UNCHECKED);
  m_cbAlarms[i].SetCurSel(AlarmPlaceOf(type, m_bOneMinuteAlarm != 0));
  m_cbAlarms[i].EnableWindow(type != 0);
}

// Counts ticked boxes, whatever row their lists are on.
int CAgendaPaneNewDlg::CountAlarms() const {
  int count = 0;
  for (const CTransparentBT& box : m_ckAlarms)
    if (box.GetCheck() == BST_CHECKED) ++count;
  return count;
}

// Remembers row numbers, not texts, because the texts may come back in another language. This
// holds as long as the start date and the one-minute flag are the same before and after. A list
// without a selection gives -1, and setting -1 leaves it without one.
void CAgendaPaneNewDlg::RefillLists() {
  int alarmPlaces[5];
  for (int n = 0; n < 5; ++n) alarmPlaces[n] = m_cbAlarms[n].GetCurSel();
  const int repeatPlace = m_cbRepeat.GetCurSel();
  FillAlarmLists();
  FillRepeatList();
  for (int n = 0; n < 5; ++n) m_cbAlarms[n].SetCurSel(alarmPlaces[n]);
  m_cbRepeat.SetCurSel(repeatPlace);
}

// The calendar:: prefix is needed because the member of the same name hides the free function.
int CAgendaPaneNewDlg::RepeatKindAt(int place) const { return calendar::RepeatKindAt(m_repeatKinds, place); }
int CAgendaPaneNewDlg::RepeatPlaceOf(int kind) const { return calendar::RepeatPlaceOf(m_repeatKinds, kind); }

// --------------------------------------------------------------- times

void CAgendaPaneNewDlg::ReadPickers() {
  // Overwrites the four members, so a change made to them and not yet passed to UpdatePickers is
  // lost here.
  m_dtStartDate.GetTime(&m_startDate);
  m_dtStartTime.GetTime(&m_startTime);
  m_dtEndDate.GetTime(&m_endDate);
  m_dtEndTime.GetTime(&m_endTime);
}

void CAgendaPaneNewDlg::UpdatePickers() {
  m_dtStartDate.SetTime(&m_startDate);
  m_dtStartTime.SetTime(&m_startTime);
  m_dtEndDate.SetTime(&m_endDate);
  m_dtEndTime.SetTime(&m_endTime);
}

// Takes the pickers' values and strips the part each one does not stand for. A start date read as
// 5 March 2024 17:20 becomes that day at 00:00, and a time of 14:35:10 on any day becomes 14:35:10
// on the fixed day.
void CAgendaPaneNewDlg::NormaliseTimes() {
  ReadPickers();
  m_startDate = DateOf(DateValue(m_startDate));
  m_endDate = DateOf(DateValue(m_endDate));
  const SYSTEMTIME now = LocalNow();
  m_today = DateOf(DateValue(now));
  m_startTime = TimeOf(m_startTime.wHour, m_startTime.wMinute, m_startTime.wSecond);
  m_endTime = TimeOf(m_endTime.wHour, m_endTime.wMinute, m_endTime.wSecond);
  m_now = TimeOf(now.wHour, now.wMinute, now.wSecond);
  UpdatePickers();
}

int CAgendaPaneNewDlg::StartDateValue() const { return DateValue(m_startDate); }

// Works on the members, so callers normalise first. The dates decide unless they are equal; then
// the times count to the second. On one day, 10:00:00 to 09:59:59 compares 35999 with 36000 and is
// refused, while equal times are accepted.
bool CAgendaPaneNewDlg::EndBeforeStartNow() const {
  const int startDate = DateValue(m_startDate), endDate = DateValue(m_endDate);
  if (endDate != startDate) return endDate < startDate;
  const auto seconds = [](const SYSTEMTIME& t) { return (t.wHour * 60 + t.wMinute) * 60 + t.wSecond; };
  return seconds(m_endTime) < seconds(m_startTime);
}

void CAgendaPaneNewDlg::OnStartChange(NMHDR*, LRESULT* result) {
  *result = 0;
  // The end moves only when the new start has passed it, and then it lands exactly on the start;
  // the old length is not kept. With an end on 6 March, moving the start to 8 March makes both 8
  // March at the start's time.
  NormaliseTimes();
  if (EndBeforeStartNow()) {
    m_endDate = m_startDate;
    m_endTime = m_startTime;
    UpdatePickers();
  }
  // The repeat texts name the start's weekday, week and month, and working
  // days exist only for a start from Monday to Friday: the list follows the
  // start, on the kind chosen where the new list still holds it.
  if (DateValue(m_startDate) != 0) {
    // The kind has to be read before the refill, which replaces m_repeatKinds and can shift the
    // rows.
    const int kind = RepeatKindAt(m_cbRepeat.GetCurSel());
    FillRepeatList();
    m_cbRepeat.SetCurSel(RepeatPlaceOf(kind));
  }
}

// Moves the form to another day but keeps the start time in the picker. It belongs after the
// window is shown, since OnShowWindow puts today's date back. NewEntrySpan may set an end date
// other than the given day.
void CAgendaPaneNewDlg::SetDate(int yyyymmdd) {
  ReadPickers();
  m_startDate = m_endDate = DateOf(yyyymmdd);
  const EntrySpan span = NewEntrySpan(yyyymmdd, TimeValue(m_endTime));
  m_endDate = DateOf(span.endDate);
  // The span's time is packed as hours and minutes, so 1430 splits into 14 and 30; the seconds
  // come from the picker's old value.
  m_endTime = TimeOf(span.endTime / 100, span.endTime % 100, m_endTime.wSecond);
  UpdatePickers();
  FillRepeatList();
  m_cbRepeat.SetCurSel(0);
}

// --------------------------------------------------------- show and reset

void CAgendaPaneNewDlg::SetConnectState(int state) {
  // Also ends edit mode, so it has to come before LoadEntry. Called after it, the entry would be
  // shown and saved as a new one.
  m_nConnectState = state;
  m_nEditMode = 0;
}

// Read at the next show, and then just for a new entry while the link is up.
void CAgendaPaneNewDlg::SetLocation(int location) { m_nLocation = location; }

// Works on a copy, so the caller's record need not outlive the call. The controls change at the
// next show, not here.
void CAgendaPaneNewDlg::LoadEntry(const _MEC_CALENDAR& entry) {
  *m_pEntry = entry;
  m_nEditMode = 1;
}

void CAgendaPaneNewDlg::Redraw(CWnd& control) { control.Invalidate(); }

// Puts the controls in the state of a new entry: empty texts, not all day, the first alarm ticked
// and the other four off. Dates, edit mode and the store flags are left alone.
void CAgendaPaneNewDlg::Reset() {
  for (CEdit* e : {&m_edSubject, &m_edPlace, &m_edRemark}) e->SetWindowText(u"");
  // An earlier ShowEntry may have greyed one of the store buttons, and both time pickers for an
  // all-day entry.
  for (CWnd* w : std::initializer_list<CWnd*>{&m_rdPc, &m_rdPhone, &m_dtStartTime, &m_dtEndTime, &m_lbRepeat,
                                              &m_lbAlarms[0], &m_cbRepeat, &m_cbAlarms[0]})
    w->EnableWindow(TRUE);
  for (int n = 1; n < 5; ++n) {
    m_lbAlarms[n].EnableWindow(FALSE);
    m_cbAlarms[n].EnableWindow(FALSE);
  }
  m_ckAllDay.SetCheck(BST_UNCHECKED);
  m_ckAlarms[0].SetCheck(BST_CHECKED);
  for (int n = 1; n < 5; ++n) m_ckAlarms[n].SetCheck(BST_UNCHECKED);
  FillRepeatList();
  m_cbRepeat.SetCurSel(0);
  FillAlarmLists();
  SelectDefaultAlarms();
}

// Does not test show, so hiding the window runs all of this as well. That is why the code that
// hides it clears m_nEditMode first.
void CAgendaPaneNewDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  Reset();
  const SYSTEMTIME now = LocalNow();
  m_startDate = m_endDate = m_today = DateOf(DateValue(now));
  m_startTime = m_endTime = m_now = TimeOf(now.wHour, now.wMinute, now.wSecond);
  UpdatePickers();
  // Reset filled this list for the previous start date; it is filled again now that the start is
  // today.
  FillRepeatList();
  m_cbRepeat.SetCurSel(0);
  ShowTitle();
  if (m_nEditMode) {
    ShowEntry();
  } else if (m_nConnectState == kLinkUp) {
    // With the link up both stores can be chosen, and m_nLocation preselects one. If it names
    // neither store, the earlier choice stays.
    m_rdPhone.EnableWindow(TRUE);
    Redraw(m_rdPhone);
    if (m_nLocation == kLocationPc) OnRadioPc();
    else if (m_nLocation == kLocationPhone) OnRadioPhone();
  } else {
    // Without the link a new entry can go to the PC alone, so the phone button is greyed.
    OnRadioPc();
    m_rdPhone.EnableWindow(FALSE);
    Redraw(m_rdPhone);
  }
}

void CAgendaPaneNewDlg::ShowEntry() {
  const _MEC_CALENDAR& e = *m_pEntry;
  const bool onPc = e.Location == kLocationPc;
  // An existing entry stays in its store: that button is marked and the other one greyed. A record
  // with any other location leaves the buttons and flags as they were.
  if (onPc || e.Location == kLocationPhone) {
    m_rdPc.SetCheck(onPc ? BST_CHECKED : BST_UNCHECKED);
    m_rdPhone.SetCheck(onPc ? BST_UNCHECKED : BST_CHECKED);
    m_rdPc.EnableWindow(onPc);
    m_rdPhone.EnableWindow(!onPc);
    m_nPcFlag = onPc ? 1 : 0;
    m_nPhoneFlag = onPc ? 0 : 1;
  }
  // For an all-day entry the pickers keep the current time set by OnShowWindow, so unticking the
  // box starts from now. Otherwise the packed times are split, 905 giving 9:05.
  if (e.AllDay == 1) {
    m_dtStartTime.EnableWindow(FALSE);
    m_dtEndTime.EnableWindow(FALSE);
    m_ckAllDay.SetCheck(BST_CHECKED);
  } else {
    m_dtStartTime.EnableWindow(TRUE);
    m_dtEndTime.EnableWindow(TRUE);
    m_ckAllDay.SetCheck(BST_UNCHECKED);
    m_startTime = TimeOf(e.StartTime / 100, e.StartTime % 100);
    m_endTime = TimeOf(e.EndTime / 100, e.EndTime % 100);
  }
  const int32_t alarms[5] = {e.AlarmType1, e.AlarmType2, e.AlarmType3, e.AlarmType4, e.AlarmType5};
  for (int n = 0; n < 5; ++n) SetAlarm(alarms[n], n + 1);
  m_strSubject = m_strSubjectAccepted = CString(e.Subject);
  m_strPlace = m_strPlaceAccepted = CString(e.Local);
  m_strRemark = m_strRemarkAccepted = CString(e.Description);
  m_edSubject.SetWindowText(m_strSubject);
  m_edPlace.SetWindowText(m_strPlace);
  m_edRemark.SetWindowText(m_strRemark);
  m_startDate = DateOf(e.StartDate);
  m_endDate = DateOf(e.EndDate);
  UpdatePickers();
  // Filled once more because the entry's start date has just replaced today's, and RepeatPlaceOf
  // searches the kinds made by this fill.
  FillRepeatList();
  m_cbRepeat.SetCurSel(RepeatPlaceOf(e.RepeatType));
}

// ------------------------------------------------------------- controls

void CAgendaPaneNewDlg::OnRadioPc() {
  // An entry being edited cannot change its store. For a new one the two flags are kept opposite,
  // and OnSave reads them to choose the location.
  if (m_nEditMode) return;
  m_nPcFlag = 1;
  m_nPhoneFlag = 0;
  m_rdPc.SetCheck(BST_CHECKED);
  m_rdPhone.SetCheck(BST_UNCHECKED);
  m_rdPc.EnableWindow(TRUE);
  Redraw(m_rdPc);
}

void CAgendaPaneNewDlg::OnRadioPhone() {
  if (m_nEditMode) return;
  m_nPhoneFlag = 1;
  m_nPcFlag = 0;
  m_rdPhone.SetCheck(BST_CHECKED);
  m_rdPc.SetCheck(BST_UNCHECKED);
  m_rdPc.EnableWindow(TRUE);
  m_rdPhone.EnableWindow(TRUE);
  Redraw(m_rdPc);
  Redraw(m_rdPhone);
}

// The box has already flipped when the click arrives, so GetCheck gives its new state. The pickers
// are merely greyed and keep their times, which come back when the box is unticked.
void CAgendaPaneNewDlg::OnAllDay() {
  const BOOL timed = m_ckAllDay.GetCheck() != BST_CHECKED;
  m_dtStartTime.EnableWindow(timed);
  m_dtEndTime.EnableWindow(timed);
}

void CAgendaPaneNewDlg::OnAlarmCheck(UINT id) {
  const int i = static_cast<int>(id) - kIdEdAlarmChecks[0];
  if (i < 0 || i >= 5) return;
  m_cbAlarms[i].EnableWindow(m_ckAlarms[i].GetCheck() == BST_CHECKED);
}

// Leaves both strings holding the text cut to the limit, and rewrites the box just when something
// was cut off.
void CAgendaPaneNewDlg::LimitText(CEdit& edit, CString& text, CString& accepted) {
  if (edit.GetWindowTextLength() == 0) {
    text.Empty();
    accepted.Empty();
    return;
  }
  int start = 0, end = 0;
  // Taken before the text is replaced, because replacing it would put the caret back at the start.
  edit.GetSel(start, end);
  CString typed;
  edit.GetWindowText(typed);
  text = accepted = LimitEntryText(typed);
  // Giving back a text that is already within the limit would only start
  // this check again.
  if (accepted == typed) return;
  edit.SetWindowText(accepted);
  edit.SetSel(start, end);
}

// ------------------------------------------------------------ cancel, move

void CAgendaPaneNewDlg::OnCancelButton() {
  // Cleared before hiding, because the hide runs OnShowWindow, which would otherwise load the
  // abandoned entry into the form again.
  m_nEditMode = 0;
  ShowWindow(SW_HIDE);
}

LRESULT CAgendaPaneNewDlg::OnNcHitTest(CPoint point) {
  // The template has no caption bar to drag the window by, so the default answer goes through
  // CaptionHitTest, which has the final say.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

BOOL CAgendaPaneNewDlg::OnEraseBkgnd(CDC* dc) {
  // A zero from DrawBackground means nothing was drawn, and the default erase takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// ----------------------------------------------------------------- save

void CAgendaPaneNewDlg::Notice(const char16_t* key) {
  // Takes the key of a text, not the text itself; SaveEditedEntry's refusals are such keys too.
  toolkit::WindowNotices(*this).Notice(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

// Both refusals return with the window open and edit mode unchanged, so the user can correct the
// form and save again.
void CAgendaPaneNewDlg::OnSave() {
  NormaliseTimes();
  if (EndBeforeStartNow()) {
    Notice(u"CAL_ERROR_ENDDATE_BEFORE_BEGINDATE");
    return;
  }
  // Owned here until a post to the calendar window succeeds. On a refusal, a failed post or no
  // window to post to, it is freed when the method returns.
  auto record = std::make_unique<_MEC_CALENDAR>();
  record->Location = m_nPcFlag == 1 ? kLocationPc : m_nPhoneFlag == 1 ? kLocationPhone : 0;
  CString text;
  m_edSubject.GetWindowText(text);
  CopyField(record->Subject, text);
  m_edPlace.GetWindowText(text);
  CopyField(record->Local, text);
  m_edRemark.GetWindowText(text);
  CopyField(record->Description, text);
  record->StartDate = DateValue(m_startDate);
  // The seconds take part in the check above but are not stored: 14:35:50 is saved as 1435.
  record->StartTime = static_cast<uint16_t>(TimeValue(m_startTime));
  record->EndDate = DateValue(m_endDate);
  record->EndTime = static_cast<uint16_t>(TimeValue(m_endTime));
  if (m_ckAllDay.GetCheck() == BST_CHECKED) {
    // Replaces the times just stored, since the greyed pickers still hold some.
    record->AllDay = 1;
    record->StartTime = record->EndTime = 0;
  }
  int32_t* alarms[5] = {&record->AlarmType1, &record->AlarmType2, &record->AlarmType3, &record->AlarmType4,
                        &record->AlarmType5};
  // Each alarm keeps its own slot and gaps are not closed. With boxes 1 and 3 ticked, AlarmType2
  // is 0 and AlarmNum below becomes 2.
  for (int n = 0; n < 5; ++n)
    *alarms[n] = m_ckAlarms[n].GetCheck() == BST_CHECKED ? AlarmTypeAt(m_cbAlarms[n].GetCurSel(), m_bOneMinuteAlarm != 0) : 0;
  record->AlarmNum = static_cast<uint16_t>(CountAlarms());
  // m_pEntry may still hold an entry from an earlier edit, so the edit flag is passed along with
  // its repeat type.
  record->RepeatType = SavedRepeatType(m_repeatKinds, m_cbRepeat.GetCurSel(), m_nEditMode != 0, m_pEntry->RepeatType);
  const bool change = m_nEditMode != 0;
  record->nSaveMode = change ? 1 : 0;
  // A change carries the index of the entry it came from, which ties the new record to the
  // existing one.
  if (change) record->CalendarIndex = m_pEntry->CalendarIndex;

  // A null result means the entry was stored; otherwise it is the key of the text that says why
  // not. The calendar window is told only after the store has accepted the record.
  if (const char16_t* refused = SaveEditedEntry(*record, m_nConnectState == kLinkUp)) {
    Notice(refused);
    return;
  }
  // The window frees the record it is handed.
  if (m_pCalendarWindow && m_pCalendarWindow->GetSafeHwnd() &&
      m_pCalendarWindow->PostMessage(change ? kMsgEntryChanged : kMsgEntryAdded, reinterpret_cast<WPARAM>(record.get()), 0))
    record.release();
  m_nEditMode = 0;
  ShowWindow(SW_HIDE);
}
