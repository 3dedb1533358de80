#pragma once
// The contact editor's e-mail, instant-messaging, postal-address and
// more-information panels: field-row panels as the telephone panel, each
// with its kinds, limit and location rules (PanelFields.h), turning its
// rows into field nodes when the editor saves. The more-information panel
// also holds the birthday: a check box and a date picker above its rows.
#include <functional>

#include "platform/controls/afxctl.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/PanelFields.h"

// The common part of the four: the kinds of one panel, its add button and
// the rows of a stored contact.
class CPbKindPanel : public CPbRowPanel {
 public:
  CPbKindPanel(contacts::rows::Panel panel, UINT templateId, UINT resizedMessage, int firstId, int firstTop,
               int addId);
  // Rows for stored values, each captioned with its kind's text.
  void LoadRows(const std::vector<contacts::rows::RowValue>& rows);
  void ApplySkin();
  // A SIM keeps none of the panel's fields: there its rows go and its add
  // button is grey (the e-mail and more-information panels have their own).
  void OnShowWindow(BOOL show, UINT status) override;

  CButtonST m_btAdd;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  const contacts::rows::Kind* KindOf(UINT command) const override;
  std::vector<UINT> MenuCommands() const override;
  bool MayAdd() const override;
  int Location() const;
  // Puts one node per field at the end of the entry's list, in row order.
  static void AddNodes(TC_PBK_ENTRY* entry, const std::vector<contacts::rows::FieldOut>& fields);

  const contacts::rows::Panel m_panel;
};

class CUIPBChildEmailPanel : public CPbKindPanel {
 public:
  CUIPBChildEmailPanel();
  // False after a notice when an address is invalid; the nodes of the rows
  // before it stay in the entry, whose holder frees them with it.
  bool WriteFields(TC_PBK_ENTRY* entry);
  void OnShowWindow(BOOL show, UINT status) override;
  static bool IsValidEmailAddress(const CString& text) { return contacts::rows::IsValidEmailAddress(text.str()); }

 protected:
  std::optional<std::u16string> Filter(const std::u16string& text) const override {
    return contacts::rows::FilterAddress(text);
  }
};

class CUIPBChildIMPanel : public CPbKindPanel {
 public:
  CUIPBChildIMPanel();
  void WriteFields(TC_PBK_ENTRY* entry);

 protected:
  std::optional<std::u16string> Filter(const std::u16string& text) const override {
    return contacts::rows::FilterAddress(text);
  }
};

class CUIPBChildPostaddrPanel : public CPbKindPanel {
 public:
  CUIPBChildPostaddrPanel();
  // A row chosen from the menu comes after a notice on how to type the parts.
  void AddKindRow(UINT command, const CString& value) override;
  void WriteFields(TC_PBK_ENTRY* entry);
};

class CUIPBChildMoreinfoPanel : public CPbKindPanel {
 public:
  CUIPBChildMoreinfoPanel();
  // Always true: nothing here can stop a save.
  bool WriteFields(TC_PBK_ENTRY* entry);
  void OnShowWindow(BOOL show, UINT status) override;
  // A stored birthday: the box checked, the picker on that date.
  void SetBirthday(const contacts::editor::Date& date);
  // The box unchecked (an editor opened afresh).
  void ForgetBirthday();
  const contacts::editor::Date& Birthday() const { return m_birthday; }
  bool BirthdayChecked() const;
  // Where "today" comes from; the local date unless a test sets another.
  void SetClock(std::function<SYSTEMTIME()> today) { m_today = std::move(today); }
  void ApplySkin();

  CButton m_chkBirthday;
  CDateTimeCtrl m_dtpBirthday;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnBirthdayDateChange();
  // The picker's date into the birthday (reading) or the birthday into the
  // picker.
  void ExchangeBirthday(bool read);

  contacts::editor::Date m_birthday{};
  std::function<SYSTEMTIME()> m_today;
};
