/*
 * Turns a snapshot of the selection, the list, the folder shown, the clipboard lists and the phone
 * link into a set of on/off flags. CommandStatesFor first counts the selected rows by type and
 * checks their status, then derives the flags from those totals and from the last selected row;
 * PasteFrom decides paste for one clipboard list at a time. Enabled then maps a command's id to
 * its flag. Nothing is kept between calls, so the states have to be computed again when the
 * context changes.
 */
#include "plugins/messages/CommandRules.h"

#include <algorithm>

#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesModel.h"

namespace messages {

// A command added here also needs a case in Enabled, or it stays disabled, and the array size has
// to change in the header too.
const unsigned kContextCommands[22] = {
    kCmdView,       kCmdEdit,       kCmdNewSms,      kCmdNewMms,       kCmdReplySms,   kCmdReplyMms,  kCmdForward,
    kCmdSendSms,    kCmdSendMms,    kCmdCut,         kCmdCopy,         kCmdPaste,      kCmdSelectAll, kCmdSelectNone,
    kCmdDelete,     kCmdClearFolder, kCmdSaveAsText, kCmdBackupPc,     kCmdBackupPhone, kCmdRestorePc, kCmdRestorePhone, kCmdPrint,
};

bool CommandStates::Enabled(unsigned command) const {
  switch (command) {
    case kCmdView: return view;
    case kCmdEdit: return edit;
    case kCmdNewSms:
    case kCmdNewMms: return newMessage;
    case kCmdReplySms:
    case kCmdReplyMms: return replySms;
    case kCmdForward: return forward;
    case kCmdSendSms: return sendSms;
    case kCmdSendMms: return sendMms;
    case kCmdCut: return cut;
    case kCmdCopy: return copy;
    case kCmdPaste: return paste;
    case kCmdSelectAll: return selectAll;
    case kCmdSelectNone: return selectNone;
    case kCmdDelete: return remove;
    case kCmdClearFolder: return clear;
    case kCmdSaveAsText: return saveAs;
    case kCmdPrint: return print;
    case kCmdBackupPc: return backupPc;
    case kCmdRestorePc: return restorePc;
    case kCmdBackupPhone: return backupPhone;
    case kCmdRestorePhone: return restorePhone;
    default: return false;
  }
}

namespace {

bool IsSim(int location) { return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2; }

// Whether a paste of `list` into the folder is offered: some record the
// folder takes, and a store that can be written now. The cut list is not
// held back by the SIM cards' status: its records came from a store that
// was written already.
bool PasteFrom(const CommandContext& c, const std::vector<MessageRef>* list, bool simStatus) {
  if (!c.folder || !list || !MessagesModel::AcceptsAny(*c.folder, *list)) return false;
  const int store = c.folder->eLocation;
  if (c.writeToSim) {
    if ((store == MEC_LOCATION_PHONE || IsSim(store)) && !c.connected) return false;
    if (simStatus && c.currentStore == MEC_LOCATION_SIM && !c.sim1Ready) return false;
    if (simStatus && c.currentStore == MEC_LOCATION_SIM2 && !c.sim2Ready) return false;
    return true;
  }
  // Without writeToSim a SIM folder is never offered, a phone folder only while connected, and a
  // PC folder in either case.
  return !(store == MEC_LOCATION_PHONE && !c.connected) && !IsSim(store);
}

}  // namespace

CommandStates CommandStatesFor(const CommandContext& c) {
  CommandStates s;
  const size_t n = c.selected.size();
  int sms = 0, mms = 0;
  bool allSendable = c.connected;
  for (const StoredMessage* m : c.selected) {
    const int type = m ? m->fields.eType : -1;
    sms += type == MEC_MSG_SMS;
    mms += type == MEC_MSG_MMS;
    const int status = m ? m->fields.eStatus : 0;
    if (status != MEC_MSG_UNSENT && status != MEC_MSG_DRAFT) allSendable = false;
  }
  // The selected message is the last selected row's.
  const StoredMessage* selected = n ? c.selected.back() : nullptr;
  const bool selectedIsMessage = selected && MessagesModel::IsMessage(*selected);
  const bool one = n == 1 && selectedIsMessage;
  const int status = selected ? selected->fields.eStatus : 0;
  const bool anyMessage = sms + mms > 0;

  // This range test, like the one for forward, relies on the numeric order of the status
  // constants; renumbering them would change what is offered.
  s.view = one && status >= MEC_MSG_RECEIVED_READ && status <= MEC_MSG_SENT;
  s.edit = one && (status == MEC_MSG_UNSENT || status == MEC_MSG_DRAFT);
  s.replySms = s.replyMms = one && (status == MEC_MSG_RECEIVED_READ || status == MEC_MSG_RECEIVED_UNREAD);
  s.forward = one && status >= MEC_MSG_RECEIVED_READ && status <= MEC_MSG_UNSENT && c.connected;
  s.sendButton = n > 0 && allSendable && selectedIsMessage;
  // Off only when each selected row is an MMS. Two SMS and one MMS leave both send commands on;
  // three MMS leave only sendMms.
  s.sendSms = s.sendButton && static_cast<size_t>(mms) != n;
  s.sendMms = s.sendButton && static_cast<size_t>(sms) != n;
  s.copy = s.cut = n > 0 && anyMessage;
  s.remove = s.print = n > 0;
  // Has to follow the two lines above, which would switch cut and remove on again.
  if (IsSim(c.currentStore)) s.cut = s.remove = false;
  s.paste = PasteFrom(c, c.copyList, true) || PasteFrom(c, c.cutList, false);
  s.selectAll = static_cast<int>(n) < c.rowCount;
  // Needs the whole list selected: with 3 of 5 rows selected selectAll is on and selectNone off;
  // an empty list has both off.
  s.selectNone = n > 0 && static_cast<int>(n) == c.rowCount;
  s.clear = c.rowCount > 0;
  s.saveAs = n > 0 && anyMessage;
  // backupPc and restorePc are not set here and keep their default of true, with or without a
  // phone.
  s.backupPhone = s.restorePhone = c.connected;
  const int newPlace = c.clickedLocation >= 0 ? c.clickedLocation : c.currentStore;
  // While connected, a clicked SIM folder turns this off even if the PC store is shown; without a
  // link the clicked folder does not matter and only the PC store allows it.
  s.newMessage = !(c.connected && IsSim(newPlace)) && !(!c.connected && c.currentStore != MEC_LOCATION_PC);
  return s;
}

}  // namespace messages
