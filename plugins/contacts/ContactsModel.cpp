/*
 * Turns plain values into the contacts window's decisions, without touching a control. A contact's
 * stored fields go through BuildRow into an array of texts by column, and RowMatches and
 * DetailText then work on that array alone. CommandState and KeyCommand turn a selection or a key
 * into an answer the window carries out. CopyForSim and PasteOperation serve a paste: how a
 * contact fits a card, and which number its progress box gets. TwoSims and SecondSimCard read the
 * settings file, so their answer can change between two calls.
 */
#include "plugins/contacts/ContactsModel.h"

#include "device/types/MecTypes.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/EditorModel.h"
#include "platform/controls/paint.h"
#include "ui/toolkit/CommonConfig.h"

#include <cwctype>

namespace contacts {

// Flags add up rule by rule. Three rows with one selected and nothing copied give 0x0C, 0x62 and
// 0x01, together 0x6F. Select none needs every row selected, and an empty list can still allow a
// paste.
unsigned CommandState(const SelectionState& s) {
  unsigned flags = 0;
  if (s.rows > 0) flags |= kCanDeleteAll | kCanSelectAll;
  if (s.rows > 0 && s.selected == s.rows) flags |= kCanSelectNone;
  if (s.selected > 0) flags |= kCanDelete | kCanCut | kCanCopy;
  if (s.selected == 1) flags |= kCanEdit;
  if (s.copyMode != CopyMode::None && s.copyCount > 0) flags |= kCanPaste;
  return flags;
}

// The arrows and Delete are answered before Ctrl is looked at, so they act with or without it; the
// letters need Ctrl. A letter's virtual key code equals its capital, so Shift and Caps Lock make
// no difference.
KeyAction KeyCommand(UINT message, UINT key, bool ctrl, bool copyListEmpty) {
  if (message != WM_KEYDOWN) return KeyAction::None;
  switch (key) {
    case VK_UP:
    case VK_DOWN: return KeyAction::FollowSelection;
    case VK_DELETE: return KeyAction::DeleteSelected;
    default: break;
  }
  if (!ctrl) return KeyAction::None;
  switch (key) {
    case 'A': return KeyAction::SelectAll;
    case 'C': return KeyAction::Copy;
    case 'X': return KeyAction::Cut;
    case 'V': return copyListEmpty ? KeyAction::None : KeyAction::Paste;
    case 'E': return KeyAction::Edit;
    case 'N': return KeyAction::New;
    default: return KeyAction::None;
  }
}

GroupKind KindOfGroup(uint32_t id) {
  // Folds the high range onto the low one: 65283 becomes 3 and gives Mates. Ids such as 0, 6 or
  // 65286 pass unchanged and end as Own.
  const uint32_t standard = id >= 65281 && id <= 65285 ? id - 65280 : id;
  switch (standard) {
    case 1: return GroupKind::Friends;
    case 2: return GroupKind::Family;
    case 3: return GroupKind::Mates;
    case 4: return GroupKind::Vip;
    case 5: return GroupKind::Unclassified;
    default: return GroupKind::Own;
  }
}

const char16_t* GroupLabelKey(uint32_t id) {
  switch (KindOfGroup(id)) {
    case GroupKind::Friends: return u"STR_PB_TreeNode_FRIEND_GROUP";
    case GroupKind::Family: return u"STR_PB_TreeNode_FAMILY_GROUP";
    case GroupKind::Mates: return u"STR_PB_TreeNode_MATES_GROUP";
    case GroupKind::Vip: return u"STR_PB_TreeNode_VIP_GROUP";
    case GroupKind::Unclassified: return u"STR_PB_TreeNode_UNCLASSIFIED_GROUP";
    case GroupKind::Own: break;
  }
  return nullptr;
}

bool TwoSims() {
  SetIniFileName(u"\\App.Config.ini");
  return GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", 0) == 1;
}

// The order matters: TwoSims also sets the file name that the second read relies on. With one SIM
// the second read is skipped.
bool SecondSimCard() { return TwoSims() && GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0) == 1; }

const char16_t* StoreSummaryKey(uint32_t nodeId, bool twoSims) {
  switch (nodeId) {
    case kNodePc: return u"UI_PUBLIC_COMPUTER_STR";
    case kNodePhone: return u"UI_PUBLIC_ME_STR";
    case kNodeSim: return twoSims ? u"UI_PUBLIC_SIM1_STR" : u"UI_PUBLIC_SIM_STR";
    case kNodeSim2: return u"UI_PUBLIC_SIM2_STR";
    default: return nullptr;
  }
}

// Has no null answer, unlike StoreSummaryKey: any location but the first three gets the second
// SIM's label, and the first SIM keeps its plain label even beside a second one.
const char16_t* StoreLabelKey(int location) {
  switch (location) {
    case MEC_LOCATION_PC: return u"UI_PUBLIC_COMPUTER_STR";
    case MEC_LOCATION_PHONE: return u"UI_PUBLIC_ME_STR";
    case MEC_LOCATION_SIM: return u"UI_PUBLIC_SIM_STR";
    default: return u"UI_PUBLIC_SIM2_STR";
  }
}

bool GivenNameFirst(const CString& refreshCaption) { return refreshCaption != CString(u"刷新"); }

// ------------------------------------------------------------ the list

const char16_t* const kColumnTitleKeys[kColumnCount] = {
    u"PB_LAB_NEW_NAME_STR", u"PB_LAB_NEW_MOBILE_STR", u"PB_LAB_NEW_WORKPHONE_STR",
    u"PB_LAB_NEW_HOMEPHONE_STR", u"PB_LAB_NEW_EMAIL_STR", u"PB_LAB_NEW_MSN_STR",
    u"PB_LAB_NEW_QQ_STR", u"PB_LAB_NEW_ADDHOME_STR", u"PB_LAB_NEW_BDAY_STR"};

namespace {

// Field ids of the card formats' table.
enum : uint32_t {
  kN = 0xFF01, kBday = 0xFF04, kTelCell = 0xFF06, kTelWork = 0xFF07, kTelHome = 0xFF08, kTelVoice = 0xFF09,
  kTelFaxWork = 0xFF16, kAdr = 0xFF21, kAdrHome = 0xFF22, kEmailCell = 0xFF31, kEmailHome = 0xFF32,
  kEmailWork = 0xFF33, kEmailInternet = 0xFF34, kImQq = 0xFF43, kImMsn = 0xFF44,
};

// A SIM fallback takes at most this many characters of a number.
constexpr size_t kFallbackChars = 650;

}  // namespace

// "Doe;Ann;;;" gives family "Doe" and given "Ann": the separators stand at 3 and 7, so the given
// name is 7 - 3 - 1 = 3 characters from 4. Later parts are dropped, and a text without ";" is all
// family name.
void SplitName(const std::u16string& n, std::u16string& family, std::u16string& given) {
  const size_t first = n.find(u';');
  if (first == std::u16string::npos) {
    family = n;
    given.clear();
    return;
  }
  family = n.substr(0, first);
  const size_t second = n.find(u';', first + 1);
  given = n.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
}

// Works in three steps whose order counts: the fields fill the columns, a SIM contact without
// e-mail borrows a number for an empty mobile column, then the columns the shown store does not
// keep are cleared. Clearing first would take away the numbers to borrow. When two fields share a
// column, the later one wins.
RowTexts BuildRow(const StoredContact& c, const RowContext& ctx) {
  RowTexts row;
  std::u16string workFax;
  const bool pcOrPhone = c.location == MEC_LOCATION_PC || c.location == MEC_LOCATION_PHONE;
  // Goes by the contact's own store; the clearing at the end goes by the store the window shows.
  const bool simEmail = (c.location == MEC_LOCATION_SIM && ctx.simTakesEmail) ||
                        (c.location == MEC_LOCATION_SIM2 && ctx.sim2TakesEmail);
  for (const ContactField& f : c.fields) {
    switch (f.id) {
      case kN: {
        std::u16string family, given;
        SplitName(f.text, family, given);
        const std::u16string& first = ctx.givenNameFirst ? given : family;
        const std::u16string& second = ctx.givenNameFirst ? family : given;
        row[kColName] = first.empty() ? second : second.empty() ? first : first + u" " + second;
        break;
      }
      case kTelCell: row[kColMobile] = f.text; break;
      case kTelWork: row[kColWork] = f.text; break;
      case kTelHome: row[kColHome] = f.text; break;
      // The fax number has no column and is held aside for the fallback below.
      case kTelFaxWork: workFax = f.text; break;
      case kBday: row[kColBirthday] = f.text; break;
      case kImMsn: row[kColMsn] = f.text; break;
      case kImQq: row[kColQq] = f.text; break;
      case kAdr:
      case kAdrHome: row[kColAddress] = f.text; break;
      case kTelVoice:
        if (c.mode == 5) row[kColMobile] = f.text;
        break;
      case kEmailCell:
        if (pcOrPhone || simEmail) row[kColEmail] = f.text;
        break;
      case kEmailHome:
      case kEmailWork:
      case kEmailInternet:
        if (pcOrPhone) row[kColEmail] = f.text;
        break;
      default: break;
    }
  }
  const bool sim = c.location == MEC_LOCATION_SIM || c.location == MEC_LOCATION_SIM2;
  if (sim && !simEmail) {
    // The test on each turn lets the first number found win, in the order work, home, fax. The
    // number is copied, so its own column keeps it until the clearing.
    for (const std::u16string* other : {&row[kColWork], &row[kColHome], &workFax}) {
      if (row[kColMobile].empty()) row[kColMobile] = other->substr(0, kFallbackChars);
    }
  }
  for (char16_t& ch : row[kColAddress]) {
    if (ch == u';') ch = u'/';
  }
  const bool showingSim = ctx.currentLocation == MEC_LOCATION_SIM || ctx.currentLocation == MEC_LOCATION_SIM2;
  if (showingSim) {
    for (int col : {kColMsn, kColQq, kColAddress, kColBirthday}) row[col].clear();
    const bool takesEmail = ctx.currentLocation == MEC_LOCATION_SIM ? ctx.simTakesEmail : ctx.sim2TakesEmail;
    if (!takesEmail) {
      for (int col : {kColHome, kColWork, kColEmail}) row[col].clear();
    }
  }
  return row;
}

std::u16string Upper(const std::u16string& text) {
  std::u16string upper = text;
  for (char16_t& ch : upper) ch = static_cast<char16_t>(std::towupper(static_cast<wint_t>(ch)));
  return upper;
}

bool RowMatches(const RowTexts& row, const std::u16string& upperSearch) {
  if (upperSearch.empty()) return true;
  std::u16string joined = row[kColName];
  // Relies on mobile, work, home and e-mail standing next to each other in Column. The blank
  // between two texts keeps "12" and "34" from matching a search for "1234".
  for (int col = kColMobile; col <= kColEmail; ++col) joined += u" " + row[col];
  return Upper(joined).find(upperSearch) != std::u16string::npos;
}

std::u16string DetailText(const std::array<std::u16string, kColumnCount>& titles, const RowTexts& row) {
  std::u16string text;
  for (int col = 0; col < kColumnCount; ++col) {
    if (col) text += u"\r\n";
    text += titles[col] + u":  " + row[col];
  }
  return text;
}

bool IsFull(int count, uint32_t capacity) {
  // The sign is tested before the cast: -1 would become 4294967295 and make any store look full.
  return capacity != 0 && count >= 0 && static_cast<uint32_t>(count) >= capacity;
}

namespace {

// The characters of a text as a store counts them: a pair of surrogates is
// one character.
size_t Characters(const std::u16string& text) {
  size_t n = 0;
  for (char16_t c : text)
    if (c < 0xDC00 || c > 0xDFFF) ++n;
  return n;
}

}  // namespace

SimCopy CopyForSim(const StoredContact& contact, const FieldLimits& limits, bool givenNameFirst) {
  SimCopy copy;
  auto fits = [&](int kind, size_t characters) {
    // A kind the card keeps none of fails even with an empty text; a length of 0 sets no limit.
    return !limits.keepsNone[kind] && (limits.lengths[kind] == 0 || characters <= limits.lengths[kind]);
  };
  for (const ContactField& field : contact.fields) {
    if (field.id == FIELD_ID_N) {
      const std::u16string joined = editor::NamesOfStored(field.text, true, givenNameFirst).first;
      copy.name = editor::NameValue(joined, u"", true);
      if (!copy.name.empty()) copy.shown = joined;
      // A name of blanks alone (no name value) keeps the contact's own field.
      if (!fits(MEC_FIELD_KIND_NAME, Characters(joined))) copy.whole = false;
      continue;
    }
    // A field of parts holds its parts' characters; the text shows them
    // with a ";" between each two.
    std::u16string text = field.text;
    // Only a composite field loses its separators, so "AB;CD;" counts as 4 characters; a ";" typed
    // into a plain field counts as text.
    if (field.node && field.node->bComposite) std::erase(text, u';');
    if (!fits(ContactFieldKind(field.id), Characters(text))) copy.whole = false;
  }
  // Without a usable name the first other field with text names the contact; shown stays empty
  // when there is none.
  if (copy.shown.empty()) {
    for (const ContactField& field : contact.fields)
      if (field.id != FIELD_ID_N && !field.text.empty()) {
        copy.shown = field.text;
        break;
      }
  }
  return copy;
}

// Rows are the source and columns the target, in the order PC, phone, SIM: cutting from the phone
// to a SIM reads row 1, column 2, which is 23. Any mode but Cut uses the copy table.
int PasteOperation(CopyMode mode, int source, int target) {
  auto column = [](int location) { return location == MEC_LOCATION_PC ? 0 : location == MEC_LOCATION_PHONE ? 1 : 2; };
  static const int kCopy[3][3] = {{3, 4, 24}, {6, 8, 22}, {28, 26, 30}};
  static const int kCut[3][3] = {{3, 5, 25}, {7, 9, 23}, {29, 27, 31}};
  return (mode == CopyMode::Cut ? kCut : kCopy)[column(source)][column(target)];
}

}  // namespace contacts
