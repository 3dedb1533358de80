/*
 * Lets the user gather telephone numbers from the contacts of the PC, the phone or a SIM and hands
 * them over as one text. Choosing a store reads its contacts into m_contacts, turns them into
 * m_rows, one row per number, and shows these in the left list. Add copies the checked rows into
 * m_chosen, from which the right list is rebuilt after each change, so the chosen entries outlive
 * a change of store. OK joins the numbers of the right list, passes them to the composer window
 * through the clipboard and then to the opener by message.
 */
#include "plugins/messages/MessagesContactPicker.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "device/types/ContactEntry.h"
#include "platform/controls/clipboard.h"
#include "platform/window/dialog_template.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesModel.h"
#include "ui/smsshared/ContactName.h"
#include "ui/toolkit/OwnWindows.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/ComposerLink.h"

using namespace messages;

namespace {

// These ids need to be unique only within this dialog: the compose dialog uses 9066, 9100 and 9101
// for controls of its own.
constexpr int kIdSearchLabel = 9054;
constexpr int kIdStore = 9055;
constexpr int kIdChosenLabel = 9056;
constexpr int kIdChosenList = 9058;
constexpr int kIdOk = 9059;
constexpr int kIdCancelButton = 9060;
constexpr int kIdTotalLabel = 9063;
constexpr int kIdPickerClose = 9066;
constexpr int kIdTotalNum = 9069;
constexpr int kIdContactList = 9098;
constexpr int kIdAdd = 9099;
constexpr int kIdPickerDelete = 9100;
constexpr int kIdPickerTitle = 9101;

// The store of each combo entry.
constexpr _MEC_LOCATION kStoreOfEntry[] = {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2};

// The inverse of kStoreOfEntry: the place of a store in the combo is also its slot in m_contacts,
// so MEC_LOCATION_SIM2 gives 3. A location outside the table falls back to slot 0, the PC's.
int SlotOf(_MEC_LOCATION location) {
  for (int i = 0; i < 4; ++i)
    if (kStoreOfEntry[i] == location) return i;
  return 0;
}

// Runs from the dialog's constructor, so the template is known before DoModal needs it; call_once
// keeps later pickers from registering it again. The search label has no WS_VISIBLE and so starts
// hidden.
void RegisterPickerTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD list = child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS;
    velmar::DialogTemplate t;
    t.id = kTemplateContactPicker;
    t.title = u"Chosen Contact";
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdPickerTitle, {12, 6, 412, 24}, child},
        {u"Static", u"", kIdSearchLabel, {16, 8, 216, 26}, WS_CHILD},
        {u"Button", u"", kIdPickerClose, {612, 6, 632, 26}, button},
        {WC_COMBOBOXW, u"", kIdStore, {16, 40, 216, 240}, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {WC_LISTVIEWW, u"", kIdContactList, {16, 72, 316, 330}, list},
        {u"Button", u"", kIdAdd, {326, 160, 400, 184}, button},
        {u"Button", u"", kIdPickerDelete, {326, 200, 400, 224}, button},
        {u"Static", u"", kIdChosenLabel, {410, 44, 624, 62}, child},
        {WC_LISTVIEWW, u"", kIdChosenList, {410, 72, 624, 330}, list},
        {u"Static", u"", kIdTotalLabel, {410, 336, 470, 352}, child},
        {u"Static", u"0", kIdTotalNum, {474, 336, 540, 352}, child},
        {u"Button", u"", kIdOk, {430, 362, 510, 386}, button},
        {u"Button", u"", kIdCancelButton, {530, 362, 610, 386}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The range tests rely on the numeric order of the FIELD_ID_TEL constants; both ends of each range
// count as telephones.
bool IsTelephone(uint32_t id) {
  return (id >= FIELD_ID_TEL && id <= FIELD_ID_TEL_VOICE) || (id >= FIELD_ID_TEL_VIDEO && id <= FIELD_ID_TEL_VIDEO_HOME) ||
         id == FIELD_ID_TEL_VIDEO_CELL;
}

// The first `count` parts of a structured name ("family;given;;;"), with
// the "\;" a part may hold read back as ";".
std::vector<std::u16string> NameParts(const std::u16string& text, size_t count) {
  // Starts with one open part and stops as soon as count + 1 exist, so the tail is not read. With
  // count 2, "Li;Wei;;;" gives "Li" and "Wei", and the second ";" opens a third part that ends the
  // loop.
  std::vector<std::u16string> parts(1);
  for (size_t i = 0; i < text.size() && parts.size() <= count; ++i) {
    const char16_t c = text[i];
    // Only a backslash directly before ";" is dropped: "A\;B;C" gives "A;B" and "C". Before
    // another character, or at the end of the text, it stays in the part.
    if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u';') {
      parts.back().push_back(u';');
      ++i;
    } else if (c == u';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  // Cuts off the surplus part and also pads a short name with empty parts, so the caller may index
  // up to count - 1 without a check.
  parts.resize(count);
  return parts;
}

std::u16string Str(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }

}  // namespace

namespace messages {

// A contact with two numbers gives two rows with the same name, and one without a number gives
// none. If a contact holds several filled name fields, the last one counts.
std::vector<ContactRow> BuildContactRows(const std::vector<ContactFields>& contacts, bool familyFirst) {
  std::vector<ContactRow> rows;
  for (const ContactFields& contact : contacts) {
    std::u16string name;
    std::vector<std::u16string> numbers;
    for (const ContactFieldText& field : contact) {
      // An empty name field must not wipe out a name already read, and an empty number must not
      // make a row.
      if (field.text.empty()) continue;
      if (field.id == FIELD_ID_N) {
        const auto parts = NameParts(field.text, 2);
        name = familyFirst ? sms::JoinedName(parts[0], parts[1]) : sms::JoinedName(parts[1], parts[0]);
      } else if (IsTelephone(field.id)) {
        numbers.push_back(field.text);
      }
    }
    // Rows are made only after all fields are read, because the name may come after the numbers.
    for (auto& number : numbers) rows.push_back({name, std::move(number)});
  }
  return rows;
}

// The last number gets its ";" too: "123" and "456" give "123;456;". No numbers give an empty
// text, and duplicates are kept.
std::u16string ChosenNumbersText(const std::vector<std::u16string>& numbers) {
  std::u16string text;
  for (const auto& n : numbers) text += n + u";";
  return text;
}

}  // namespace messages

BEGIN_MESSAGE_MAP(CMessagesPaneSearchPBDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdOk, &CMessagesPaneSearchPBDlg::OnOkButton)
ON_BN_CLICKED(kIdCancelButton, &CMessagesPaneSearchPBDlg::OnCancelButton)
ON_BN_CLICKED(kIdPickerClose, &CMessagesPaneSearchPBDlg::OnCloseButton)
ON_CBN_SELCHANGE(kIdStore, &CMessagesPaneSearchPBDlg::OnStoreChange)
ON_BN_CLICKED(kIdAdd, &CMessagesPaneSearchPBDlg::OnAdd)
ON_BN_CLICKED(kIdPickerDelete, &CMessagesPaneSearchPBDlg::OnDelete)
ON_MESSAGE(kMsgApplyTexts, &CMessagesPaneSearchPBDlg::OnApplyTextsMessage)
ON_MESSAGE(kMsgPickerClose, &CMessagesPaneSearchPBDlg::OnComposerClosed)
END_MESSAGE_MAP()

CMessagesPaneSearchPBDlg::CMessagesPaneSearchPBDlg(CWnd* opener, int connectState)
    : CDialog(kTemplateContactPicker, opener), m_pOpener(opener), m_nConnectState(connectState) {
  RegisterPickerTemplate();
}

void CMessagesPaneSearchPBDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdPickerTitle, m_lbTitle);
  DDX_Control(pDX, kIdSearchLabel, m_lbSearch);
  DDX_Control(pDX, kIdStore, m_cbStore);
  DDX_Control(pDX, kIdChosenLabel, m_lbChosen);
  DDX_Control(pDX, kIdChosenList, m_lstChosen);
  DDX_Control(pDX, kIdOk, m_btOk);
  DDX_Control(pDX, kIdCancelButton, m_btCancel);
  DDX_Control(pDX, kIdTotalLabel, m_lbTotal);
  DDX_Control(pDX, kIdPickerClose, m_btClose);
  DDX_Control(pDX, kIdTotalNum, m_lbTotalNum);
  DDX_Control(pDX, kIdContactList, m_lstContacts);
  DDX_Control(pDX, kIdAdd, m_btAdd);
  DDX_Control(pDX, kIdPickerDelete, m_btDelete);
}

BOOL CMessagesPaneSearchPBDlg::OnInitDialog() {
  // The base call comes first because it runs DoDataExchange, which binds the members to their
  // controls; the lines below use them.
  CDialog::OnInitDialog();
  InsertContactColumns();
  // OnDelete goes by selected rows, so a click in either column has to select the whole row.
  m_lstChosen.SetExtendedStyle(m_lstChosen.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  toolkit::MarkOwnWindow(m_hWnd, kPickerRole);
  LoadDialogImage(this, u"UI_SMS_SECTION", u"UI_SEARCH_SMS_BG");
  struct {
    CWnd* control;
    const char16_t* className;
    const char16_t* key;
  } skin[] = {
      {&m_lbTitle, u"CColorStatic", u"UI_SMS_SEARCH_TITLE"},
      {&m_cbStore, u"CComboBox", u"UI_SMS_SEARCH_COMM_BOX"},
      {&m_lbChosen, u"CColorStatic", u"UI_SMS_SEARCH_STATIC_SEL_CONTACT"},
      {&m_lstChosen, u"CSortListCtrl", u"UI_SMS_SEARCH_LIST_SEL"},
      {&m_btOk, u"CButtonST", u"UI_SMS_SEARCH_BTN_OK"},
      {&m_btCancel, u"CButtonST", u"UI_SMS_SEARCH_BTN_CANCEL"},
      {&m_lbTotal, u"CColorStatic", u"UI_SMS_SEARCH_STATIC_TOTAL"},
      {&m_btClose, u"CButtonST", u"UI_SMS_SEARCH_CLOSE"},
      {&m_lbTotalNum, u"CColorStatic", u"UI_SMS_SEARCH_STATIC_TOTAL_NUM"},
      // Not a CSortListCtrl: the loader would set that class's colour in it.
      {&m_lstContacts, u"CListCtrl", u"UI_SMS_SEARCH_LIST"},
      {&m_btAdd, u"CButtonST", u"UI_SMS_SEARCH_BTN_ADD"},
      {&m_btDelete, u"CButtonST", u"UI_SMS_SEARCH_BTN_DEL"},
  };
  for (const auto& s : skin) LoadCtrlProperty(s.control, s.className, u"UI_SMS_SECTION", s.key);
  ApplyTexts();
  m_lbTotalNum.SetText(u"0");
  SetChosenHeadings();
  // Comes last because it fills the contact list at once, which needs the columns inserted above.
  FillStoreCombo();
  return TRUE;
}

// Runs at start and again on kMsgApplyTexts. The title is set twice: the template has no
// WS_CAPTION, so the label shows what the window text cannot.
void CMessagesPaneSearchPBDlg::ApplyTexts() {
  SetWindowText(GetString(u"SMS_PICKER_TITLE_STR"));
  m_lbTitle.SetText(GetString(u"SMS_PICKER_TITLE_STR"));
  m_lbSearch.SetText(GetString(u"SMS_STATIC_SEARCH_CONTACT"));
  m_lbChosen.SetText(GetString(u"SMS_STATIC_SEARCH_SEL_CONTACT"));
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_lbTotal.SetText(GetString(u"SMS_STATIC_TOTAL"));
  m_btAdd.SetWindowText(GetString(u"SMS_BTN_SEARCH_ADD"));
  m_btDelete.SetWindowText(GetString(u"UI_PUBLIC_DELETE"));
}

// Cuts the comma-separated headings into two columns. "Name,Number" gives "Name" with from moving
// to 5, then "Number"; a heading that is absent leaves its column untitled.
void CMessagesPaneSearchPBDlg::InsertContactColumns() {
  const std::u16string text = Str(GetString(u"SMS_LAB_SEARCH_LIST_HEADDER_STR"));
  size_t from = 0;
  for (int column = 0; column < 2; ++column) {
    const size_t comma = from > text.size() ? std::u16string::npos : text.find(u',', from);
    // Without a further comma the length is huge and substr stops at the end of the text. A from
    // beyond the size would make substr throw, hence the test before it.
    const std::u16string title = from > text.size() ? std::u16string() : text.substr(from, comma - from);
    m_lstContacts.InsertColumn(column, title.c_str(), LVCFMT_LEFT, 128);
    // size + 1 marks the text as used up. The size itself would not do, since it is a valid start
    // after a trailing comma.
    from = comma == std::u16string::npos ? text.size() + 1 : comma + 1;
  }
}

void CMessagesPaneSearchPBDlg::SetChosenHeadings() {
  m_lstChosen.SetHeadingsEx(GetString(u"SMS_LAB_SEARCH_LIST_HEADDER_STR"),
                            GetSkinString(u"UI_SMS_SECTION", u"UI_SMS_SEARCH_LIST_SEL_WIDTH", u""));
}

// The entries must be added in the order of kStoreOfEntry, because OnStoreChange uses the selected
// index to look up the store. With a single SIM there are three entries and index 3 does not
// occur.
void CMessagesPaneSearchPBDlg::FillStoreCombo() {
  m_cbStore.ResetContent();
  m_cbStore.AddString(GetString(u"UI_PUBLIC_COMPUTER_STR"));
  m_cbStore.AddString(GetString(u"UI_PUBLIC_ME_STR"));
  SetIniFileName(u"\\App.Config.ini");
  if (GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", 0) == 1) {
    m_cbStore.AddString(GetString(u"UI_PUBLIC_SIM1_STR"));
    m_cbStore.AddString(GetString(u"UI_PUBLIC_SIM2_STR"));
  } else {
    m_cbStore.AddString(GetString(u"UI_PUBLIC_SIM_STR"));
  }
  // SetCurSel sends no CBN_SELCHANGE, so OnStoreChange does not run and the PC store is loaded by
  // hand.
  m_cbStore.SetCurSel(0);
  LoadStoreContacts(MEC_LOCATION_PC);
  BuildContactRows(MEC_LOCATION_PC);
  FillContactList();
}

// The PC store can be read without a device; the others need a connect state of 1. Otherwise, or
// with no selection (-1), the list is emptied so that it does not go on showing the previous
// store's contacts.
void CMessagesPaneSearchPBDlg::OnStoreChange() {
  m_rows.clear();
  const int entry = m_cbStore.GetCurSel();
  if (entry == 0 || (entry > 0 && entry < 4 && m_nConnectState == 1)) {
    LoadStoreContacts(kStoreOfEntry[entry]);
    BuildContactRows(kStoreOfEntry[entry]);
  } else {
    for (auto& list : m_contacts) list.clear();
  }
  FillContactList();
}

// All slots are cleared first, so the contacts of just one store are held at a time.
void CMessagesPaneSearchPBDlg::LoadStoreContacts(_MEC_LOCATION location) {
  for (auto& list : m_contacts) list.clear();
  m_contacts[SlotOf(location)] = MessagesModel::ReadContacts(location);
}

// The language texts decide the name order: "Family+Given" in any letter case puts the family name
// first, any other value the given name. The messages:: prefix is needed because this method hides
// the free function of the same name.
void CMessagesPaneSearchPBDlg::BuildContactRows(_MEC_LOCATION location) {
  const bool familyFirst = GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  m_rows = messages::BuildContactRows(m_contacts[SlotOf(location)], familyFirst);
}

void CMessagesPaneSearchPBDlg::FillContactList() {
  m_lstContacts.SetRedraw(FALSE);
  m_lstContacts.DeleteAllItems();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const int item = m_lstContacts.InsertItem(static_cast<int>(i), m_rows[i].name.c_str());
    m_lstContacts.SetItemText(item, 1, m_rows[i].number.c_str());
    // The index stays valid only until m_rows is built again, which is why the list is refilled
    // after each rebuild.
    m_lstContacts.SetItemData(item, static_cast<DWORD_PTR>(i));
  }
  m_lstContacts.SetRedraw(TRUE);
  // By name: a contact's numbers stand together under its name.
  m_lstContacts.GroupByColumn(0);
}

// Copies the texts instead of pointing into m_rows, which the next store change replaces. A number
// added twice is listed twice, each entry with its own sequence, so that one can be deleted
// without the other.
void CMessagesPaneSearchPBDlg::OnAdd() {
  for (int i = 0, n = m_lstContacts.GetItemCount(); i < n; ++i) {
    if (!m_lstContacts.GetCheck(i)) continue;
    m_chosen.push_back({m_nNextSequence++, m_lstContacts.GetItemText(i, 0), m_lstContacts.GetItemText(i, 1)});
  }
  // Clears the checks so that the next Add does not take the same rows again.
  for (int i = 0, n = m_lstContacts.GetItemCount(); i < n; ++i) m_lstContacts.SetCheck(i, FALSE);
  FillChosenList();
}

void CMessagesPaneSearchPBDlg::FillChosenList() {
  m_lstChosen.SetRedraw(FALSE);
  m_lstChosen.DeleteAllItems();
  for (const ChosenEntry& entry : m_chosen) {
    const int row = m_lstChosen.AddItem(entry.name.GetString(), entry.number.GetString());
    // The sequence ties the row to its entry in m_chosen whatever the row's position in the list;
    // OnDelete looks entries up by it.
    m_lstChosen.SetItemData(row, static_cast<DWORD_PTR>(entry.sequence));
  }
  m_lstChosen.SetRedraw(TRUE);
  CString count;
  count.Format(u"%d", m_lstChosen.GetItemCount());
  m_lbTotalNum.SetText(count);
}

// Only m_chosen shrinks inside the loop; the list stays as it is until the refill, so the row
// numbers remain right. With rows of sequence 0, 1 and 2 and the first and last selected, 1 is
// left.
void CMessagesPaneSearchPBDlg::OnDelete() {
  for (int row = 0, n = m_lstChosen.GetItemCount(); row < n; ++row) {
    if (!(m_lstChosen.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    const int sequence = static_cast<int>(m_lstChosen.GetItemData(row));
    std::erase_if(m_chosen, [sequence](const ChosenEntry& e) { return e.sequence == sequence; });
  }
  FillChosenList();
}

// Takes the numbers from the list, not from m_chosen, so they go out in the order shown. With
// nothing chosen an empty text is still handed over.
void CMessagesPaneSearchPBDlg::OnOkButton() {
  std::vector<std::u16string> numbers;
  for (int row = 0, n = m_lstChosen.GetItemCount(); row < n; ++row) numbers.push_back(Str(m_lstChosen.GetItemText(row, 1)));
  m_strResult = CString(ChosenNumbersText(numbers));
  // EndDialog only marks the modal loop to end; the window lives until this handler has returned,
  // so m_hWnd can still open the clipboard below.
  EndDialog(IDOK);
  // The clipboard is the user's until the very moment the numbers are handed
  // over: it is set only now, with the dialog already ended.
  SendRecipientsToEditor(m_strResult);
  // The pointer to m_strResult holds because SendMessage returns only after the opener has handled
  // it; an opener that wants the text later must copy it.
  if (m_pOpener && m_pOpener->GetSafeHwnd())
    ::SendMessageW(m_pOpener->GetSafeHwnd(), kMsgContactsChosen, reinterpret_cast<WPARAM>(&m_strResult), 0);
}

// The composer gets no pointer, only a message with zero parameters after the text is on the
// clipboard. If the clipboard cannot be opened, the composer is not told at all.
void CMessagesPaneSearchPBDlg::SendRecipientsToEditor(const CString& text) {
  if (!OpenClipboard(m_hWnd)) return;
  EmptyClipboard();
  // Room for the text and its terminator: "123;" takes 8 + 2 = 10 bytes. The copy leaves the last
  // two out, as GMEM_ZEROINIT has already made them zero.
  const size_t bytes = static_cast<size_t>(text.GetLength()) * sizeof(char16_t) + sizeof(char16_t);
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)) {
    if (void* data = GlobalLock(block)) {
      std::memcpy(data, text.GetString(), bytes - sizeof(char16_t));
      GlobalUnlock(block);
      // Once SetClipboardData succeeds the system owns the block, so it may be freed here only on
      // failure.
      if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  // Must come before the message: while this dialog holds the clipboard open, another window
  // cannot open it.
  CloseClipboard();
  // The composer by its class in every language, else by its title.
  HWND composer = ::FindWindowW(mmslink::kComposerWindowClass, nullptr);
  if (!composer) composer = ::FindWindowW(nullptr, GetString(u"UI_MMS_WND_TITLE"));
  if (composer) ::SendMessageW(composer, kMsgContactsChosen, 0, 0);
}

// Leaves by the cancel path, so no numbers are handed over and the clipboard is untouched.
void CMessagesPaneSearchPBDlg::OnCloseButton() {
  ShowWindow(SW_HIDE);
  OnCancel();
}

// A zero from DrawBackground means it did not paint, and the default erase has to do it.
BOOL CMessagesPaneSearchPBDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMessagesPaneSearchPBDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// Gives the chosen list new heading texts only, without the widths from the skin that
// SetChosenHeadings passes at start.
LRESULT CMessagesPaneSearchPBDlg::OnApplyTextsMessage(WPARAM, LPARAM) {
  ApplyTexts();
  const CString headings = GetString(u"SMS_LAB_SEARCH_LIST_HEADDER_STR");
  m_lstChosen.SetHeadingTexts(headings);
  return 1;
}

// Closes the picker as cancelled when kMsgPickerClose arrives; what was chosen so far is not sent.
LRESULT CMessagesPaneSearchPBDlg::OnComposerClosed(WPARAM, LPARAM) {
  OnCancel();
  return 1;
}
