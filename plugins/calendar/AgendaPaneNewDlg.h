#pragma once
// CAgendaPaneNewDlg: the calendar's entry editor, a modeless skinned dialog
// the calendar window makes once and shows for every new entry and every
// change. The user picks the store, types subject, place and remark, picks
// the start and end, all day, the repeat kind and up to five alarms; Save
// hands the entry to the device layer and the saved record to the calendar
// window (1702 new, 1703 changed). A save that is refused or fails keeps the
// editor open with what was typed.
//
// Its title is the language's ("New calendar entry", "Edit calendar
// entry"); the window finds it by its role, kEditorRole. Its rules without a
// window are EntryChoices.h (repeat and alarm lists) and EntryTimes.h
// (times); the clock is LocalNow, which tests replace.
#include <memory>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

namespace calendar {

inline constexpr UINT kTemplateEditor = 10001;

// Controls of the editor.
inline constexpr int kIdEdSave = 4;
inline constexpr int kIdEdCancel = 2;
inline constexpr int kIdEdClose = 1016;
inline constexpr int kIdEdTitle = 1017;
inline constexpr int kIdEdStoreLabel = 1031;
inline constexpr int kIdEdRadioPc = 1024;
inline constexpr int kIdEdRadioPhone = 1025;
inline constexpr int kIdEdRadioBoth = 1026;
inline constexpr int kIdEdSubjectLabel = 1045;
inline constexpr int kIdEdPlaceLabel = 1046;
inline constexpr int kIdEdRemarkLabel = 1047;
inline constexpr int kIdEdSubject = 1042;
inline constexpr int kIdEdPlace = 1043;
inline constexpr int kIdEdRemark = 1044;
inline constexpr int kIdEdStartLabel = 1020;
inline constexpr int kIdEdEndLabel = 1023;
inline constexpr int kIdEdStartDate = 1048;
inline constexpr int kIdEdStartTime = 1049;
inline constexpr int kIdEdEndDate = 1021;
inline constexpr int kIdEdEndTime = 1022;
inline constexpr int kIdEdAllDay = 1032;
inline constexpr int kIdEdRepeatLabel = 1128;
inline constexpr int kIdEdRepeat = 1040;
inline constexpr int kIdEdAlarmLabels[5] = {1030, 1129, 1130, 1131, 1132};
inline constexpr int kIdEdAlarmLists[5] = {1134, 1135, 1136, 1137, 1138};
inline constexpr int kIdEdAlarmChecks[5] = {1139, 1140, 1141, 1142, 1143};

// The editor's role among this process's windows (OwnWindows.h).
inline constexpr const char16_t* kEditorRole = u"VelmarCalendarEditor";
inline constexpr const char16_t* kEditorSkinSection = u"UI_NEW_CAL_SECTION";

}  // namespace calendar

class CAgendaPaneNewDlg : public CDialog, public CCommonManager {
 public:
  // `calendarWindow` receives the saved records.
  explicit CAgendaPaneNewDlg(CWnd* calendarWindow);
  ~CAgendaPaneNewDlg() override;

  // Created hidden, without a parent.
  BOOL CreateHidden();

  // Before a new entry: the link state and the store the window shows. A
  // new entry is never a change, whatever the editor last showed.
  void SetConnectState(int state);
  void SetLocation(int location);
  // After showing for a new entry: starts now on `yyyymmdd`, an hour long.
  void SetDate(int yyyymmdd);
  // The entry to change; the window shows the editor next.
  void LoadEntry(const _MEC_CALENDAR& entry);
  void SetOneMinuteAlarm(BYTE flag) { m_bOneMinuteAlarm = flag; }

  // The repeat and alarm lists.
  void FillRepeatList();
  void FillAlarmLists();
  void SelectDefaultAlarms();
  void SetAlarm(int type, int n);
  int CountAlarms() const;
  void RefillLists();
  int RepeatKindAt(int place) const;
  int RepeatPlaceOf(int kind) const;

  // Save as the button does.
  void OnSave();

  // State the window and the tests read.
  int EditMode() const { return m_nEditMode; }
  int PcFlag() const { return m_nPcFlag; }
  int PhoneFlag() const { return m_nPhoneFlag; }

  CButtonST m_btSave, m_btCancel, m_btClose;
  // The title band: a new entry or a change.
  CColorStatic m_lbTitle;
  CColorStatic m_lbStore, m_lbSubject, m_lbPlace, m_lbRemark, m_lbStart, m_lbEnd, m_lbRepeat;
  CColorStatic m_lbAlarms[5];
  CTransparentBT m_rdPc, m_rdPhone, m_ckAllDay;
  CTransparentBT m_ckAlarms[5];
  CEdit m_edSubject, m_edPlace, m_edRemark;
  CDateTimeCtrl m_dtStartDate, m_dtStartTime, m_dtEndDate, m_dtEndTime;
  CComboBox m_cbRepeat;
  CComboBox m_cbAlarms[5];

 protected:
  // The local date and time now; tests put a clock of their own here.
  virtual SYSTEMTIME LocalNow() const;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override { OnCancelButton(); }

  void OnCancelButton();
  void OnShowWindow(BOOL show, UINT status);
  LRESULT OnNcHitTest(CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSubjectChange() { LimitText(m_edSubject, m_strSubject, m_strSubjectAccepted); }
  void OnPlaceChange() { LimitText(m_edPlace, m_strPlace, m_strPlaceAccepted); }
  void OnRemarkChange() { LimitText(m_edRemark, m_strRemark, m_strRemarkAccepted); }
  void OnStartChange(NMHDR* header, LRESULT* result);
  void OnEndChange(NMHDR*, LRESULT* result) { *result = 0; }
  void OnRadioPc();
  void OnRadioPhone();
  void OnAllDay();
  void OnAlarmCheck(UINT id);
  LRESULT OnLanguage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ApplyTexts();
  void ShowTitle();
  void ApplyDateFormat();
  void Reset();
  void ShowEntry();
  void LimitText(CEdit& edit, CString& text, CString& accepted);
  // The pickers into the held times and back.
  void ReadPickers();
  void UpdatePickers();
  // Dates without their time of day, times on 2000-01-01; today and now.
  void NormaliseTimes();
  int StartDateValue() const;
  bool EndBeforeStartNow() const;
  void Notice(const char16_t* key);
  void Redraw(CWnd& control);

  CWnd* m_pCalendarWindow;
  std::unique_ptr<_MEC_CALENDAR> m_pEntry;
  int m_nEditMode = 0;
  int m_nConnectState = 2;
  int m_nLocation = 2;
  int m_nPcFlag = 0, m_nPhoneFlag = 0;
  BYTE m_bOneMinuteAlarm = 0;
  SYSTEMTIME m_startDate{}, m_startTime{}, m_endDate{}, m_endTime{};
  SYSTEMTIME m_today{}, m_now{};
  CString m_strSubject, m_strSubjectAccepted;
  CString m_strPlace, m_strPlaceAccepted;
  CString m_strRemark, m_strRemarkAccepted;
  CString m_strSkinFolder;
  // The kinds the repeat list holds, in its order, from its last filling.
  std::vector<int> m_repeatKinds;
};
