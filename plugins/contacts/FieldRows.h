#pragma once
// The field-row mechanism of the contact editor's panels: each row a kind
// button (its caption the kind's text), a value edit and a close button,
// appended from the kinds menu under the panel's add button. The rules are
// functions of values; CPbRowPanel applies them to a panel's controls.
//
// A row keeps the kind it was made as: the property it is saved under comes
// from that kind, never from its caption, so a language change while the
// editor is open (or two kinds sharing one translation) saves every number
// under its own kind.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/gdi/afxgdi.h"
#include "plugins/contacts/ContactsDevice.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/EditorPanels.h"
#include "ui/toolkit/PngButton.h"

namespace contacts::rows {

inline constexpr int kFirstId = 50000;
inline constexpr int kRowTop = 35;
inline constexpr int kRowStep = 33;
inline constexpr int kKindLeft = 10, kValueLeft = 135, kCloseLeft = 315;
inline constexpr int kKeepHeightTop = 85;  // rows up to this top fit the first height
inline constexpr int kClearedHeight = 100;
inline constexpr int kPcRowLimit = 50;
inline constexpr int kSimRowLimit = 1, kCapableSimRowLimit = 4;
inline constexpr int kSimValueChars = 40, kValueChars = 650;

// One kind of row: its menu command, the key of its caption, the property
// and field id it is saved as and the type bits the card encoder takes.
struct Kind {
  UINT command;
  const char16_t* key;
  const char* property;
  uint32_t fieldId;
  uint32_t typeBits;
  int32_t cardKind = PBK_KIND_TEL;
};

inline int RowTop(int index) { return kRowTop + kRowStep * index; }

// Whether one more row may be added. A PC or phone panel counts the rows
// added since it was last cleared, removed ones included (the ids given
// out); a SIM counts the rows present.
bool MayAddRow(int location, bool simCapable, int nextId, int rowCount);

// The number characters: digits, pause and wait signs, + * # -.
inline constexpr char16_t kNumberChars[] = u"0123456789pPwW+*#-";
bool IsNumberChar(char16_t ch);
// The text without the first run of characters outside `allowed` (every
// occurrence of that run); nothing when the text holds no other character.
std::optional<std::u16string> WithoutFirstRunOutside(const std::u16string& text, std::u16string_view allowed);
// The text without the first run of characters outside the number set
// (every occurrence of that run); nothing when the text is a number.
std::optional<std::u16string> FilterNumber(const std::u16string& text);

// ---------------------------------------------------------------- telephone

extern const Kind kPhoneKinds[17];
inline constexpr UINT kCmdMobile = 9001, kCmdWork = 9002, kCmdHome = 9003, kCmdWorkFax = 9004, kCmdHomeFax = 9005,
                      kCmdOtherFax = 9006, kCmdPref = 9007, kCmdPager = 9008, kCmdCar = 9009, kCmdAssistant = 9010,
                      kCmdMain = 9011, kCmdCompanyMain = 9012, kCmdMms = 9013, kCmdWorkMobile = 9014, kCmdIsdn = 9015,
                      kCmdVoice = 9016, kCmdOther = 9017;
const Kind* PhoneKind(UINT command);
// The kinds menu of the telephone panel for a location.
std::vector<UINT> PhoneMenu(int location, bool simCapable);

struct RowValue {
  UINT kind = 0;
  std::u16string value;
  bool operator==(const RowValue&) const = default;
};
// The telephone rows of a stored contact, in the order of its fields.
// `simCapable` is the capability of the card the contact is on.
std::vector<RowValue> PhoneRowsOf(const StoredContact& contact, bool simCapable);

// What the telephone rows give when saved: each non-empty row's field (the
// card encoder's kind, type bits, 8-bit value) in row order, the SIM
// numbers, and the check's verdict.
struct FieldOut {
  uint32_t typeBits;
  std::string value;
  const char* property;
  int32_t cardKind = PBK_KIND_TEL;
};
struct PhoneSave {
  enum Verdict { kOk, kTooLong, kInvalid } verdict = kOk;
  std::vector<FieldOut> fields;
  std::string mobile, work, home, workFax;
};
PhoneSave SavePhoneRows(const std::vector<RowValue>& rows, int location);

// Puts `list` at the end of the entry's fields. The panels write their rows
// so, in the order shown, and a contact opened again shows them in that
// order.
void AppendFields(TC_PBK_ENTRY* entry, TC_PBK_FIELD* list);

}  // namespace contacts::rows

// A field panel of rows. The derived panel gives its kinds, its menu, the
// check of its values and its skin.
class CPbRowPanel : public CPbPanel {
 public:
  struct Row {
    int closeId = 0;
    UINT kind = 0;
    std::unique_ptr<CButtonST> kindButton;
    std::unique_ptr<CEdit> edit;
    std::unique_ptr<CButtonST> closeButton;
  };

  // Rows take ids from `firstId` on and stand from `firstTop` down; the
  // add button `addId` opens the kinds menu.
  CPbRowPanel(UINT templateId, UINT resizedMessage, int firstId = contacts::rows::kFirstId,
              int firstTop = contacts::rows::kRowTop, int addId = contacts::kIdPanelAdd);
  ~CPbRowPanel() override;

  bool AddRow(const CString& label, const CString& value, UINT kind);
  // A row of one kind, captioned with the kind's text, laid out.
  virtual void AddKindRow(UINT command, const CString& value);
  bool LayoutRows();
  bool PlaceRow(Row& row, int top);
  bool RemoveRow(int closeId);
  bool DeleteRow(int closeId);
  void ClearRows() override;
  void FilterValue(int editId);
  void ShowKindMenu(int buttonId);

  const std::vector<std::unique_ptr<Row>>& Rows() const { return m_rows; }
  int RowCount() const { return m_nRowCount; }
  int NextId() const { return m_nNextId; }
  // The rows as kinds and values, in display order.
  std::vector<contacts::rows::RowValue> Values() const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  virtual const contacts::rows::Kind* KindOf(UINT command) const = 0;
  virtual std::vector<UINT> MenuCommands() const = 0;
  // The value as the filter leaves it; nothing when it stays.
  virtual std::optional<std::u16string> Filter(const std::u16string&) const { return std::nullopt; }
  virtual bool MayAdd() const;
  // The most characters a value edit takes; 0: no limit of the panel's own.
  virtual int ValueLimit() const { return 0; }
  bool OnSimChosen() const;
  bool ChosenSimCapable() const;

  CFont m_kindFont, m_valueFont, m_closeFont;
  std::vector<std::unique_ptr<Row>> m_rows;
  std::vector<std::unique_ptr<Row>> m_removed;
  const int m_nFirstId, m_nFirstTop, m_nAddId;
  int m_nRowCount = 0;
  int m_nNextId;
  int m_nLastRowTop = 0;
};
