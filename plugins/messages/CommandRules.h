#pragma once
// CommandRules: which commands of the messages window are offered, without
// a window: what the selected rows, the list, the folder shown, the
// clipboard lists and the phone's link allow, for the context menu and the
// command buttons alike, as they are set just before the menu opens.
#include <vector>

#include "device/types/MecRecords.h"
#include "plugins/messages/StoredMessage.h"

namespace messages {

// What the commands depend on.
struct CommandContext {
  // The selected rows in list order (null: a row without a message) and the
  // number of rows the list has.
  std::vector<const StoredMessage*> selected;
  int rowCount = 0;
  bool connected = false;
  int currentStore = MEC_LOCATION_PC;
  // The location of the clicked tree item's folder; -1 without one.
  int clickedLocation = -1;
  // The folder shown, where a paste goes; null without one.
  const _MEC_MSG_BOX* folder = nullptr;
  const std::vector<MessageRef>* copyList = nullptr;
  const std::vector<MessageRef>* cutList = nullptr;
  // APP_WRITE_TO_SIM_OK, USIM1_STATUS and USIM2_STATUS.
  bool writeToSim = false, sim1Ready = false, sim2Ready = false;
};

// Which commands are enabled. The Edit, Reply, Forward, Send, Copy, Cut,
// Delete, Paste and New buttons take the state of their menu commands.
struct CommandStates {
  bool view = false, edit = false, replySms = false, replyMms = false, forward = false;
  bool sendSms = false, sendMms = false, sendButton = false;
  bool cut = false, copy = false, paste = false;
  bool selectAll = false, selectNone = false;
  bool remove = false, clear = false, saveAs = false, print = false;
  bool backupPc = true, restorePc = true, backupPhone = false, restorePhone = false;
  bool newMessage = false;
  // The state of a context-menu command; false for a command it lacks.
  bool Enabled(unsigned command) const;
};

CommandStates CommandStatesFor(const CommandContext& context);

// The context menu's commands.
extern const unsigned kContextCommands[22];

}  // namespace messages
