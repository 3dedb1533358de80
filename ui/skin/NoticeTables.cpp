/*
 * Turns the two numbers a notice box is made with, its style and its operation, into constant
 * descriptions of what to show. The two lookups are independent and share no state, so they can be
 * called in either order and from several threads. LookOfStyle answers by value for any int, while
 * FindOperation hands out a pointer into the static table, which stays valid for the life of the
 * module and may be null. Positions in the table are the operation numbers, so the order of its
 * rows is part of the interface.
 */
#include "ui/skin/NoticeTables.h"

namespace notice {

namespace {

// Used for OK in style 1 and for Cancel in styles 4 and 8, so a button that stands alone takes the
// same place whichever it is.
constexpr const char16_t* kOne = u"UI_PROGRESS_BT_OKORCANCLE";

// Operations 1 to 32, in order.
constexpr Operation kOperations[] = {
    {u"PRG_OPER_DELETE", u"Delete", true, CancelButton::Shown},
    {u"PRG_OPER_IMPORT", u"PcToMe", false, CancelButton::Shown},
    {u"PRG_OPER_PCTOPC", u"Paste", false, CancelButton::Shown},
    {u"PRG_OPER_PCTOME_COPY", u"PcToMe", false, CancelButton::Shown},
    {u"PRG_OPER_PCTOME_MOVE", u"PcToMe", false, CancelButton::Shown},
    {u"PRG_OPER_METOPC_COPY", u"MeToPc", false, CancelButton::Shown},
    {u"PRG_OPER_METOPC_MOVE", u"MeToPc", false, CancelButton::Shown},
    {u"PRG_OPER_METOME_COPY", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_METOME_MOVE", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_SMS_SEND", u"SendSms", true, CancelButton::Shown},
    {u"PRG_OPER_SMS_SEND", u"SendSms", true, CancelButton::Hidden},
    {u"PRG_OPER_SMS_PC_RESTORE", u"PcRecover", true, CancelButton::Shown},
    {u"PRG_OPER_SMS_BACKUP", u"PcRecover", true, CancelButton::Shown},
    {u"PRG_OPER_SMS_BACKUP", u"MeToPc", false, CancelButton::Shown},
    {u"PRG_OPER_SMS_PHONE_RESTORE", u"MeRecover", true, CancelButton::Shown},
    {u"PRG_OPER_SMS_PASTE", u"Paste", false, CancelButton::Shown},
    {u"PRG_OPER_SMS_DELETE", u"Delete", true, CancelButton::Shown},
    {u"PRG_OPER_SMS_CUT", u"Paste", false, CancelButton::Disabled},
    {u"PRG_OPER_SMS_COPY", u"Paste", false, CancelButton::Disabled},
    {u"PRG_OPER_SMS_READ", u"Paste", false, CancelButton::Disabled},
    {u"PRG_OPER_AP_PROCEEDING", u"Paste", false, CancelButton::Shown},
    {u"PRG_OPER_METOSIM_COPY", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_METOSIM_CUT", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_PCTOSIM_COPY", u"PCToMe", false, CancelButton::Shown},
    {u"PRG_OPER_PCTOSIM_CUT", u"PCToMe", false, CancelButton::Shown},
    {u"PRG_OPER_SIMTOME_COPY", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_SIMTOME_CUT", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_SIMTOPC_COPY", u"MeToPc", false, CancelButton::Shown},
    {u"PRG_OPER_SIMTOPC_CUT", u"MeToPc", false, CancelButton::Shown},
    {u"PRG_OPER_SIMTOSIM_COPY", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_SIMTOSIM_CUT", u"MeToMe", false, CancelButton::Shown},
    {u"PRG_OPER_RESTORE", u"PcRecover", true, CancelButton::Shown},
};

}  // namespace

StyleLook LookOfStyle(int style) {
  switch (style) {
    case kStyleOk: return {true, false, kOne, nullptr};
    case kStyleQuestion: return {true, true, u"UI_PROGRESS_BT_OKANDCANCLE", u"UI_PROGRESS_BT_CANCLEANDOK"};
    // Neither button is shown, so both keys stay null.
    case 3: return {false, false, nullptr, nullptr};
    case 4: return {false, true, nullptr, kOne};
    case 6: return {true, false, nullptr, nullptr};
    case kStyleProgress: return {false, true, nullptr, kOne};
    // Style 0 or 99 ends here as well: both buttons, each left where the template has it.
    default: return {true, true, nullptr, nullptr};  // 5 and every other style
  }
}

const Operation* FindOperation(int operation) {
  constexpr int count = static_cast<int>(sizeof kOperations / sizeof kOperations[0]);
  // Operation 1 is row 0 and 32 is row 31; 0, 33 and negative numbers give null. The count follows
  // the table, so a row added at the end gets number 33, but one put in between renumbers those
  // after it.
  return operation >= 1 && operation <= count ? &kOperations[operation - 1] : nullptr;
}

}  // namespace notice
