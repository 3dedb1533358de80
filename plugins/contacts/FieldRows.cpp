/*
 * Converts stored telephone fields to rows of kind and value and back to card fields, and runs the
 * controls that show such rows in a panel. The conversions work on plain values and touch no
 * window. In the panel, menu choices, clicks and edit changes arrive at OnCommand, which adds,
 * filters or removes rows. Control ids are dealt out from one counter that grows until ClearRows
 * sets it back, so an id stays unique among live rows. Adding or deleting a row does not position
 * it: LayoutRows has to follow, and it works from each row's place in the list.
 */
#include "plugins/contacts/FieldRows.h"

#include <algorithm>

#include "device/types/ContactEntry.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"

namespace contacts::rows {

bool MayAddRow(int location, bool simCapable, int nextId, int rowCount) {
  if (location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2) {
    // A SIM frees a place as soon as a row is deleted, since this is the count of live rows.
    return rowCount < (simCapable ? kCapableSimRowLimit : kSimRowLimit);
  }
  // Removed rows keep counting until the panel is cleared: the limit is on
  // the ids given out, as the editor has always counted.
  return (nextId - kFirstId) / 3 < kPcRowLimit;
}

bool IsNumberChar(char16_t ch) { return std::u16string_view(kNumberChars).find(ch) != std::u16string_view::npos; }

// Only the first run is looked for, but as a whole string: with the number set, "12ab3ab4c" gives
// the run "ab" and the result "1234c", the "c" staying. A caller that wants all foreign characters
// gone has to repeat the call until it returns nothing.
std::optional<std::u16string> WithoutFirstRunOutside(const std::u16string& text, std::u16string_view allowed) {
  auto ok = [&](char16_t c) { return allowed.find(c) != std::u16string_view::npos; };
  const auto begin = std::find_if(text.begin(), text.end(), [&](char16_t c) { return !ok(c); });
  if (begin == text.end()) return std::nullopt;
  const auto end = std::find_if(begin, text.end(), ok);
  const std::u16string bad(begin, end);
  std::u16string out = text;
  // The search resumes where the erased piece stood, so a match formed across the joint from
  // earlier characters is left for another call.
  for (size_t at = out.find(bad); at != std::u16string::npos; at = out.find(bad, at)) out.erase(at, bad.size());
  return out;
}

std::optional<std::u16string> FilterNumber(const std::u16string& text) { return WithoutFirstRunOutside(text, kNumberChars); }

// The voice and other kinds differ in command and caption but share property, field id and type
// bits. Once saved they cannot be told apart by field, which PhoneRowsOf has to settle when it
// reads them.
const Kind kPhoneKinds[17] = {
    {kCmdMobile, u"PB_LAB_NEW_MOBILE_STR", "TEL;CELL", FIELD_ID_TEL_CELL, 0x22},
    {kCmdWork, u"PB_LAB_NEW_WORKPHONE_STR ", "TEL;WORK", FIELD_ID_TEL_WORK, 0x24},
    {kCmdHome, u"PB_LAB_NEW_HOMEPHONE_STR ", "TEL;HOME", FIELD_ID_TEL_HOME, 0x21},
    {kCmdWorkFax, u"PB_LAB_NEW_WORKFAX_STR ", "TEL;FAX;WORK", FIELD_ID_TEL_FAX_WORK, 0x2C},
    {kCmdHomeFax, u"PB_LAB_NEW_HOMEFAX_STR", "TEL;FAX;HOME", FIELD_ID_TEL_FAX_HOME, 0x29},
    {kCmdOtherFax, u"PB_LAB_NEW_OTHERFAX_STR ", "TEL;FAX", FIELD_ID_TEL_FAX, 0x28},
    {kCmdPref, u"PB_LAB_NEW_PREF_STR ", "TEL;PREF", FIELD_ID_TEL_PREF, 0x120},
    {kCmdPager, u"PB_LAB_NEW_PAGER_STR", "TEL;PAGER", FIELD_ID_TEL_PAGER, 0x220},
    {kCmdCar, u"PB_LAB_NEW_CAR_STR", "TEL;CAR", FIELD_ID_TEL_CAR, 0x420},
    {kCmdAssistant, u"PB_LAB_NEW_ASSISTANT_STR", "TEL;ASSISTANT", FIELD_ID_TEL_ASSISTANT, 0x1020},
    {kCmdMain, u"PB_LAB_NEW_MAIN_STR", "TEL;MAIN", FIELD_ID_TEL_MAIN, 0x200000},
    {kCmdCompanyMain, u"PB_LAB_NEW_COMPANYMAIN_STR", "TEL;MAIN;WORK", FIELD_ID_TEL_MAIN_WORK, 0x200024},
    {kCmdMms, u"PB_LAB_NEW_MMS_STR", "TEL;MMS", FIELD_ID_TEL_MMS, 0x4000020},
    {kCmdWorkMobile, u"PB_LAB_NEW_WORKMOBILE_STR", "TEL;CELL;WORK", FIELD_ID_TEL_CELL_WORK, 0x26},
    {kCmdIsdn, u"PB_LAB_NEW_ISDN_STR", "TEL;ISDN", FIELD_ID_TEL_ISDN, 0x400020},
    {kCmdVoice, u"PB_LAB_NEW_VOICE_STR", "TEL;VOICE", FIELD_ID_TEL_VOICE, 0x820},
    {kCmdOther, u"PB_LAB_NEW_OTHER_STR", "TEL;VOICE", FIELD_ID_TEL_VOICE, 0x820},
};

// The result points into the static table, so it stays valid and must not be freed; an unknown
// command gives null.
const Kind* PhoneKind(UINT command) {
  for (const Kind& k : kPhoneKinds) {
    if (k.command == command) return &k;
  }
  return nullptr;
}

// The main, company main, work mobile and voice kinds are not offered even off the SIM, yet
// PhoneRowsOf makes rows of them for contacts that already hold such fields.
std::vector<UINT> PhoneMenu(int location, bool simCapable) {
  if (location != MEC_LOCATION_SIM && location != MEC_LOCATION_SIM2) {
    return {kCmdMobile, kCmdWork,  kCmdHome,      kCmdWorkFax, kCmdHomeFax, kCmdOtherFax, kCmdPref,
            kCmdPager,  kCmdCar,   kCmdAssistant, kCmdMms,     kCmdIsdn,    kCmdOther};
  }
  if (simCapable) return {kCmdMobile, kCmdHome, kCmdWork, kCmdWorkFax};
  return {kCmdMobile};
}

// Fields that map to no kind are dropped, so the result can be shorter than the contact's field
// list. On a plain SIM holding a work and then a home number, the work number becomes the mobile
// row and the home number gives no row.
std::vector<RowValue> PhoneRowsOf(const StoredContact& contact, bool simCapable) {
  const bool onSim = contact.location == MEC_LOCATION_SIM || contact.location == MEC_LOCATION_SIM2;
  const bool plainSim = onSim && !simCapable;
  // Set by a real mobile number as well, so that a work, home or work fax number after it is not
  // promoted.
  bool taken = false;
  std::vector<RowValue> rows;
  for (const ContactField& f : contact.fields) {
    UINT kind = 0;
    switch (f.id) {
      case FIELD_ID_TEL:
      case FIELD_ID_TEL_CELL:
        kind = kCmdMobile;
        taken = true;
        break;
      case FIELD_ID_TEL_WORK:
      case FIELD_ID_TEL_HOME:
      case FIELD_ID_TEL_FAX_WORK:
        if (plainSim) {
          // A plain SIM keeps one number: the first one stands as the mobile.
          if (!taken) {
            kind = kCmdMobile;
            taken = true;
          }
        } else {
          kind = f.id == FIELD_ID_TEL_WORK ? kCmdWork : f.id == FIELD_ID_TEL_HOME ? kCmdHome : kCmdWorkFax;
        }
        break;
      default:
        // Leaves the outer switch with kind still 0: beyond mobile, work, home and work fax, a SIM
        // contact shows no rows.
        if (onSim) break;
        switch (f.id) {
          // Both kinds are saved under this field id, so the contact's mode decides which one the
          // row gets.
          case FIELD_ID_TEL_VOICE: kind = contact.mode == 5 ? kCmdVoice : kCmdOther; break;
          case FIELD_ID_TEL_FAX: kind = kCmdOtherFax; break;
          case FIELD_ID_TEL_PREF: kind = kCmdPref; break;
          case FIELD_ID_TEL_PAGER: kind = kCmdPager; break;
          case FIELD_ID_TEL_CAR: kind = kCmdCar; break;
          case FIELD_ID_TEL_ASSISTANT: kind = kCmdAssistant; break;
          case FIELD_ID_TEL_ISDN: kind = kCmdIsdn; break;
          case FIELD_ID_TEL_MAIN: kind = kCmdMain; break;
          case FIELD_ID_TEL_MMS: kind = kCmdMms; break;
          case FIELD_ID_TEL_CELL_WORK: kind = kCmdWorkMobile; break;
          case FIELD_ID_TEL_FAX_HOME: kind = kCmdHomeFax; break;
          case FIELD_ID_TEL_MAIN_WORK: kind = kCmdCompanyMain; break;
          case FIELD_ID_TEL_OTHER: kind = kCmdOther; break;  // saved back as TEL;VOICE
          default: break;
        }
    }
    // Commands start at 9001, so 0 can stand for no row. An empty text still makes a row.
    if (kind) rows.push_back({kind, f.text});
  }
  return rows;
}

// The verdict has to be read before the fields are used: an invalid number is still among them,
// while a too long one is left out. Rows that are empty or of an unknown kind are skipped without
// affecting the verdict.
PhoneSave SavePhoneRows(const std::vector<RowValue>& rows, int location) {
  PhoneSave out;
  const bool sim = location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2;
  int tooLong = 0;
  bool invalid = false;
  for (const RowValue& row : rows) {
    const Kind* kind = PhoneKind(row.kind);
    if (row.value.empty() || !kind) continue;
    const std::string value = velmar::Utf16ToUtf8(row.value);
    const uint32_t id = kind->fieldId;
    const bool simNumber = id == FIELD_ID_TEL_CELL || id == FIELD_ID_TEL_WORK || id == FIELD_ID_TEL_HOME ||
                           id == FIELD_ID_TEL_FAX_WORK;
    // The length is that of the UTF-8 value in bytes: 40 pass, 41 do not.
    if (simNumber && sim && value.size() > static_cast<size_t>(kSimValueChars)) {
      ++tooLong;
      continue;
    }
    if (id == FIELD_ID_TEL_CELL && sim && !std::all_of(row.value.begin(), row.value.end(), IsNumberChar)) invalid = true;
    // With two rows of one kind the later value stands in these four strings, while the field list
    // keeps both.
    if (id == FIELD_ID_TEL_CELL) out.mobile = value;
    if (id == FIELD_ID_TEL_WORK) out.work = value;
    if (id == FIELD_ID_TEL_HOME) out.home = value;
    if (id == FIELD_ID_TEL_FAX_WORK) out.workFax = value;
    out.fields.push_back({kind->typeBits, value, kind->property});
  }
  // Too long outranks invalid when both occur.
  out.verdict = tooLong ? PhoneSave::kTooLong : invalid ? PhoneSave::kInvalid : PhoneSave::kOk;
  return out;
}

// Links the nodes in without copying, so they belong to the entry afterwards and must not already
// be in its list, which would close it into a loop. Walking the links themselves lets an empty
// list need no case of its own.
void AppendFields(TC_PBK_ENTRY* entry, TC_PBK_FIELD* list) {
  TC_PBK_FIELD** tail = &entry->pFieldList;
  while (*tail) tail = &(*tail)->pNext;
  *tail = list;
}

}  // namespace contacts::rows

using namespace contacts;
using namespace contacts::rows;

// ------------------------------------------------------------- row panel

CPbRowPanel::CPbRowPanel(UINT templateId, UINT resizedMessage, int firstId, int firstTop, int addId)
    : CPbPanel(templateId, resizedMessage), m_nFirstId(firstId), m_nFirstTop(firstTop), m_nAddId(addId),
      m_nNextId(firstId) {
  // The faces are the editor's own; the font layer picks the nearest one.
  auto make = [](CFont& font, int height) {
    font.CreateFont(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, u"\u5B8B\u4F53");
  };
  // Controls keep only the handle WM_SETFONT gives them, so the fonts are members that live as
  // long as the panel.
  make(m_kindFont, 12);
  make(m_valueFont, 14);
  make(m_closeFont, 12);
}

// Rows in the removed list need no pass here, as DeleteRow has already destroyed their windows.
CPbRowPanel::~CPbRowPanel() {
  for (auto& row : m_rows) {
    for (CWnd* w : {static_cast<CWnd*>(row->kindButton.get()), static_cast<CWnd*>(row->edit.get()),
                    static_cast<CWnd*>(row->closeButton.get())}) {
      if (w && w->GetSafeHwnd()) w->DestroyWindow();
    }
  }
}

bool CPbRowPanel::OnSimChosen() const {
  return m_pEditor && m_pEditor->OnSim();
}

// Any location but the second SIM answers for the first, the PC included; MayAddRow ignores the
// answer there.
bool CPbRowPanel::ChosenSimCapable() const {
  if (!m_pEditor) return false;
  return m_pEditor->m_nCurrentLocation == MEC_LOCATION_SIM2 ? m_pEditor->m_bSim2Capable : m_pEditor->m_bSimCapable;
}

// Without an editor the panel counts as being on the PC.
bool CPbRowPanel::MayAdd() const {
  const int location = m_pEditor ? m_pEditor->m_nCurrentLocation : MEC_LOCATION_PC;
  return MayAddRow(location, ChosenSimCapable(), m_nNextId, m_nRowCount);
}

// Takes three consecutive ids, for kind button, edit and close button: 50000, 50001 and 50002 for
// the first row by default, 50003 on for the next. MayAddRow's division by 3 rests on this. The
// limit is not checked here, and the controls stand at the panel's corner until LayoutRows places
// them.
bool CPbRowPanel::AddRow(const CString& label, const CString& value, UINT kind) {
  auto row = std::make_unique<Row>();
  row->kind = kind;
  row->kindButton = std::make_unique<CButtonST>();
  row->kindButton->Create(u"btn", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 110, 28), this, m_nNextId++);
  LoadCtrlProperty(row->kindButton.get(), u"CButtonST", u"UI_PB_NEW_SECTION", u"UI_PB_NEW_ITEMP");
  row->kindButton->SetWindowText(label);
  row->kindButton->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_kindFont)), TRUE);

  row->edit = std::make_unique<CEdit>();
  row->edit->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL | WS_BORDER, CRect(0, 0, 175, 28),
                    this, m_nNextId++);
  if (const int limit = ValueLimit()) row->edit->LimitText(limit);
  row->edit->SetWindowText(value);
  row->edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_valueFont)), TRUE);

  row->closeButton = std::make_unique<CButtonST>();
  row->closeButton->Create(u"close", WS_CHILD | WS_VISIBLE, CRect(0, 0, 110, 28), this, m_nNextId);
  row->closeButton->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_closeFont)), TRUE);
  LoadCtrlProperty(row->closeButton.get(), u"CButtonST", u"UI_PB_NEW_SECTION", u"UI_PB_NEW_CLOSEP");
  // The counter moves on only now, so closeId equals the id the close button was created with,
  // which is what its click delivers.
  row->closeId = m_nNextId++;
  m_rows.push_back(std::move(row));
  ++m_nRowCount;
  return true;
}

// An unknown command adds nothing, which a caller can tell only from the row count.
void CPbRowPanel::AddKindRow(UINT command, const CString& value) {
  const Kind* kind = KindOf(command);
  if (!kind) return;
  AddRow(GetString(kind->key), value, command);
  LayoutRows();
}

// The window rectangle is in screen coordinates, so only its size is used; the new position is
// relative to the panel.
bool CPbRowPanel::PlaceRow(Row& row, int top) {
  auto place = [&](CWnd* w, int left) {
    CRect r;
    w->GetWindowRect(&r);
    w->MoveWindow(left, top, r.Width(), r.Height(), TRUE);
  };
  place(row.kindButton.get(), kKindLeft);
  place(row.edit.get(), kValueLeft);
  place(row.closeButton.get(), kCloseLeft);
  m_nLastRowTop = top;
  return true;
}

bool CPbRowPanel::LayoutRows() {
  if (m_rows.empty()) return false;
  int top = 0;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // With the default first top the rows stand at 35, 68 and 101. Only the third passes 85,
    // giving Resize(131).
    top = m_nFirstTop + kRowStep * static_cast<int>(i);
    PlaceRow(*m_rows[i], top);
  }
  // The first two rows fit the panel's first height; from the third on the
  // panel follows its rows.
  if (top > kKeepHeightTop) Resize(top + 30);
  return true;
}

// Matches close button ids only, so the id of a kind button or an edit returns false and changes
// nothing. The id counter is not lowered, and the remaining rows keep their places until they are
// laid out.
bool CPbRowPanel::DeleteRow(int closeId) {
  auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const auto& r) { return r->closeId == closeId; });
  if (it == m_rows.end()) return false;
  (*it)->closeId = 0;
  (*it)->kindButton->DestroyWindow();
  (*it)->edit->DestroyWindow();
  (*it)->closeButton->DestroyWindow();
  // The close button may be the one whose click is being handled: its
  // object stays until the rows are cleared.
  m_removed.push_back(std::move(*it));
  // The row object has moved to the removed list, so this drops just the emptied pointer.
  m_rows.erase(it);
  --m_nRowCount;
  return true;
}

bool CPbRowPanel::RemoveRow(int closeId) {
  if (!DeleteRow(closeId)) return false;
  LayoutRows();
  return true;
}

void CPbRowPanel::ClearRows() {
  // Every id given out is tried, and those that are not a live row's close button fall through.
  for (int id = m_nFirstId; id < m_nNextId; ++id) DeleteRow(id);
  m_nRowCount = 0;
  m_nNextId = m_nFirstId;
  // Frees the button objects DeleteRow kept, so this must not run while one of them is handling
  // its click.
  m_removed.clear();
  // A panel without a window gets only its row list and counters reset.
  if (!GetSafeHwnd()) return;
  MoveWindow(&m_rcInitial, TRUE);
  GetClientRect(&m_rcCurrent);
  m_rcCurrent.bottom = kClearedHeight;
  TellContainer();
  ShowWindow(SW_SHOW);
}

// Text the filter accepts is not written back, which leaves the caret where the user is typing.
// The loop below ends only if Filter eventually returns nothing; for numbers "1a2b3" becomes
// "12b3" and then "123".
void CPbRowPanel::FilterValue(int editId) {
  CWnd* edit = GetDlgItem(editId);
  if (!edit) return;
  CString text;
  edit->GetWindowText(text);
  auto clean = Filter(text.str());
  if (!clean) return;
  // A multi-line edit gives no change notice for a text set here, so every
  // run of other characters goes now, not only the first.
  while (auto again = Filter(*clean)) clean = std::move(again);
  edit->SetWindowText(CString(*clean));
  const int end = static_cast<int>(clean->size());
  // Setting the text puts the caret at the start, so it is moved to the end for typing to go on.
  static_cast<CEdit*>(edit)->SetSel(end, end);
}

void CPbRowPanel::ShowKindMenu(int buttonId) {
  CWnd* button = GetDlgItem(buttonId);
  if (!button) return;
  HMENU menu = CreatePopupMenu();
  for (UINT command : MenuCommands()) {
    if (const Kind* k = KindOf(command)) AppendMenuW(menu, MF_STRING, command, GetString(k->key));
  }
  CRect r;
  button->GetWindowRect(&r);
  // The choice is not returned here: it reaches the panel as a command message whose id is the
  // kind's command, and OnCommand adds the row.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, r.right, r.bottom, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
}

// Rows with an empty edit are included; SavePhoneRows is where they are skipped.
std::vector<RowValue> CPbRowPanel::Values() const {
  std::vector<RowValue> values;
  for (const auto& row : m_rows) {
    CString text;
    row->edit->GetWindowText(text);
    values.push_back({row->kind, text.str()});
  }
  return values;
}

// The id is tested as a kind first, then as the add button, and then taken for a row control. Kind
// commands, the add button and row ids must therefore not overlap. The notification code is not
// looked at.
BOOL CPbRowPanel::OnCommand(WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  if (KindOf(static_cast<UINT>(id))) {
    // AddKindRow may add nothing, and the last row would then be an older one that must not take
    // the focus.
    const size_t before = m_rows.size();
    AddKindRow(static_cast<UINT>(id), u"");
    // The user chose the kind to type its value: the new row takes the
    // focus and is scrolled into view.
    if (m_rows.size() > before && m_rows.back()->edit) {
      m_rows.back()->edit->SetFocus();
      ShowInContainer(m_rows.back()->closeButton.get());
      ShowInContainer(m_rows.back()->edit.get());
    }
    return TRUE;
  }
  if (id == m_nAddId) {
    if (MayAdd()) {
      ShowKindMenu(m_nAddId);
    } else {
      ShowModalMessageBox(GetString(u"PB_WARN_REACH_THE_TOP"), u"", 1, 0, nullptr, 1, 0);
    }
    return TRUE;
  }
  // Any other command, such as an edit's change notice, filters the rows all together instead of
  // finding the one that sent it.
  for (const auto& row : m_rows) {
    if (row->edit && row->edit->GetSafeHwnd()) FilterValue(row->edit->GetDlgCtrlID());
  }
  // Does nothing unless the id is a close button's, so edit notices pass through harmlessly.
  RemoveRow(id);
  return TRUE;
}
