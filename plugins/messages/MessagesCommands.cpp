// The messages window's command buttons and menus: the context menu of the
// list and the Send, New and Reply menus with their texts, what is enabled
// before the context menu opens, and the small commands that act on the
// list's selection.
#include <mutex>

#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "plugins/messages/CommandRules.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace {

constexpr UINT kMenuContext = 9014;
constexpr UINT kMenuSend = 9026;
// The places of the backup and restore sub-menus in the context menu.
constexpr UINT kBackupPosition = 23;
// Separators take a position too. Counting from 0 in RegisterMenus, the view command is 0, the
// first separator 2, save-as 21, and the two pop-ups 23 and 24. An entry added or removed above
// them shifts both numbers.
constexpr UINT kRestorePosition = 24;

struct MenuText {
  UINT id;
  const char16_t* key;
};
// The template items are registered with empty texts, so a command gets its text only through its
// row here. The backup and restore pop-ups have id 0 and cannot be listed; ApplyMenuTexts handles
// them by position.
const MenuText kContextTexts[] = {
    {kCmdView, u"SMS_MENU_VIEW_STR"},
    {kCmdEdit, u"SMS_MENU_EDIT_STR"},
    {kCmdNewSms, u"SMS_MENU_NEW_SMS"},
    {kCmdNewMms, u"SMS_MENU_NEW_MMS"},
    {kCmdReplySms, u"SMS_MENU_REPLY_SMS"},
    {kCmdReplyMms, u"SMS_MENU_REPLY_MMS"},
    {kCmdForward, u"SMS_MENU_TRANSMIT_STR"},
    {kCmdSendSms, u"SMS_MENU_SEND_SMS"},
    {kCmdSendMms, u"SMS_MENU_SEND_MMS"},
    {kCmdCut, u"UI_PUBLIC_MENU_CUT"},
    {kCmdCopy, u"UI_PUBLIC_MENU_COPY"},
    {kCmdPaste, u"UI_PUBLIC_MENU_PASTE"},
    {kCmdSelectAll, u"UI_PUBLIC_MENU_SELALL"},
    {kCmdSelectNone, u"SMS_MENU_UNSEL_ALL_STR"},
    {kCmdDelete, u"UI_PUBLIC_MENU_DEL"},
    {kCmdClearFolder, u"SMS_MENU_CLEAR_STR"},
    {kCmdSaveAsText, u"SMS_MENU_SAVEAS_STR"},
    {kCmdBackupPc, u"SMS_MENU_BACKUP_LOCAL_STR"},
    {kCmdBackupPhone, u"SMS_MENU_BACKUP_PHONE_STR"},
    {kCmdRestorePc, u"SMS_MENU_RESTORE_LOCAL_STR"},
    {kCmdRestorePhone, u"SMS_MENU_RESTORE_PHONE_STR"},
    {kCmdPrint, u"SMS_MENU_PRINT_STR"},
};
const MenuText kSendTexts[] = {{kCmdSendSms2, u"SMS_MENU_SEND_SMS"}, {kCmdSendMms2, u"SMS_MENU_SEND_MMS"}};

// Registers the menu layouts once per process, however many windows ask. They carry no text, so a
// new language needs only a fresh load in ApplyMenuTexts.
void RegisterMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    using Item = velmar::MenuTemplateItem;
    const Item separator{u"", 0, MF_SEPARATOR, {}};
    auto item = [](UINT id) { return Item{u"", id, MF_STRING, {}}; };
    std::vector<Item> context = {
        item(kCmdView),       item(kCmdEdit),       separator,
        item(kCmdNewSms),     item(kCmdNewMms),     item(kCmdReplySms),
        item(kCmdReplyMms),   item(kCmdForward),    item(kCmdSendSms),
        item(kCmdSendMms),    separator,            item(kCmdCut),
        item(kCmdCopy),       item(kCmdPaste),      separator,
        item(kCmdSelectAll),  item(kCmdSelectNone), separator,
        item(kCmdDelete),     item(kCmdClearFolder), separator,
        item(kCmdSaveAsText), separator,
        Item{u"", 0, MF_POPUP, {item(kCmdBackupPc), item(kCmdBackupPhone)}},
        Item{u"", 0, MF_POPUP, {item(kCmdRestorePc), item(kCmdRestorePhone)}},
        separator,            item(kCmdPrint),
    };
    // The entries sit inside one outer pop-up because TrackPopupMenu needs a pop-up, not a menu
    // bar. The users of this menu therefore take GetSubMenu(menu, 0) first.
    velmar::RegisterMenuTemplate(kMenuContext, {Item{u"", 0, MF_POPUP, context}});
    velmar::RegisterMenuTemplate(kMenuSend, {Item{u"", 0, MF_POPUP, {item(kCmdSendSms2), item(kCmdSendMms2)}}});
  });
}

// A menu with a single pop-up of two commands.
HMENU TwoItemMenu(UINT first, const CString& firstText, UINT second, const CString& secondText) {
  HMENU menu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, first, firstText);
  AppendMenuW(popup, MF_STRING, second, secondText);
  // From here the pop-up belongs to the outer menu: DestroyMenu on the outer one frees both.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"");
  return menu;
}

UINT Grayed(bool enabled) { return MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED); }

}  // namespace

// Can be called again to change the texts: it frees the old menus, loads blank copies and fills
// them. Any grayed state is lost with the old copies, and is set again before each menu opens.
void CMessagesPaneDlg::ApplyMenuTexts() {
  RegisterMenus();
  if (m_hContextMenu) DestroyMenu(m_hContextMenu);
  if (m_hSendMenu) DestroyMenu(m_hSendMenu);
  m_hContextMenu = LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenuContext));
  m_hSendMenu = LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenuSend));
  for (const MenuText& t : kContextTexts) ModifyMenuW(m_hContextMenu, t.id, MF_BYCOMMAND | MF_STRING, t.id, GetString(t.key));
  for (const MenuText& t : kSendTexts) ModifyMenuW(m_hSendMenu, t.id, MF_BYCOMMAND | MF_STRING, t.id, GetString(t.key));
  // The two positions count inside this inner pop-up, not in the outer menu, which has a single
  // entry.
  HMENU popup = GetSubMenu(m_hContextMenu, 0);
  const std::pair<UINT, const char16_t*> subMenus[] = {{kBackupPosition, u"UI_PUBLIC_BACKUP"},
                                                       {kRestorePosition, u"UI_PUBLIC_RECOVER"}};
  for (const auto& [position, key] : subMenus) {
    // With MF_POPUP the argument that otherwise holds a command id holds the sub-menu's handle, so
    // the handle already at that position is passed back along with the new text.
    ModifyMenuW(popup, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(GetSubMenu(popup, static_cast<int>(position))),
                GetString(key));
  }
}

void CMessagesPaneDlg::BuildNewMenu() {
  if (m_hNewMenu) DestroyMenu(m_hNewMenu);
  m_hNewMenu = TwoItemMenu(kCmdNewSms, GetString(u"SMS_MENU_NEW_SMS"), kCmdNewMms2, GetString(u"SMS_MENU_NEW_MMS"));
  // The button has to be given the new handle each time, because the one it got before has just
  // been destroyed.
  m_btNew.SetDropDownMenu(m_hNewMenu, this);
}

void CMessagesPaneDlg::BuildReplyMenu() {
  if (m_hReplyMenu) DestroyMenu(m_hReplyMenu);
  m_hReplyMenu =
      TwoItemMenu(kCmdReplySms2, GetString(u"SMS_MENU_REPLY_SMS"), kCmdReplyMms2, GetString(u"SMS_MENU_REPLY_MMS"));
  m_btReply.SetDropDownMenu(m_hReplyMenu, this);
}

// Collects the selection, connection, folder and clipboard lists into one context, lets
// CommandStatesFor decide, and applies the answer to both the context menu and the buttons, so the
// two agree.
void CMessagesPaneDlg::UpdateMenuStates() {
  CommandContext context;
  SetIniFileName(u"\\App.Config.ini");
  context.writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0) != 0;
  context.sim1Ready = GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0) != 0;
  context.sim2Ready = GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0) != 0;
  // Holds references to the selected messages while the context carries only their raw pointers;
  // it must live until CommandStatesFor has returned.
  std::vector<MessageRef> records;
  // Starting at -1 includes the first row, and a negative answer ends the walk. SourceRow turns
  // the list's row into an index of m_rows.
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    records.push_back(m_rows.At(m_list.SourceRow(row)));
    context.selected.push_back(records.back().get());
  }
  context.rowCount = m_list.GetItemCount();
  context.connected = m_nConnectionState == kLinkUp;
  context.currentStore = m_model.CurrentStore();
  if (const auto* clicked = m_hClickedItem ? reinterpret_cast<const _MEC_MSG_BOX*>(m_tree.GetItemData(m_hClickedItem))
                                           : nullptr) {
    context.clickedLocation = clicked->eLocation;
  }
  context.folder = m_pCurrentFolder;
  context.copyList = &m_model.CopyList();
  context.cutList = &m_model.CutList();
  const CommandStates states = CommandStatesFor(context);

  m_model.SetSelectionCount(static_cast<int>(records.size()));
  // The last selected row becomes the model's selected message, which edit, reply and forward work
  // on. With rows 2, 5 and 7 selected, the count is 3 and row 7 is the one. An empty selection
  // leaves the earlier message in place.
  if (!records.empty() && records.back()) m_model.Select(records.back());

  for (UINT command : kContextCommands) EnableMenuItem(m_hContextMenu, command, Grayed(states.Enabled(command)));
  m_btEdit.EnableWindow(states.edit);
  m_btReply.EnableWindow(states.replySms);
  m_btForward.EnableWindow(states.forward);
  m_btSend.EnableWindow(states.sendButton);
  m_btCopy.EnableWindow(states.copy);
  m_btCut.EnableWindow(states.cut);
  m_btDelete.EnableWindow(states.remove);
  m_btPaste.EnableWindow(states.paste);
  m_btNew.EnableWindow(states.newMessage);
}

void CMessagesPaneDlg::OnListContextMenu(NMHDR*, LRESULT* result) {
  *result = 0;
  POINT at{};
  GetCursorPos(&at);
  // Must come before the menu is shown, since the states are worked out only on request. The
  // chosen command then arrives at this window as WM_COMMAND.
  UpdateMenuStates();
  if (HMENU popup = GetSubMenu(m_hContextMenu, 0)) TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
}

void CMessagesPaneDlg::OnSendButton() {
  EnableMenuItem(m_hSendMenu, kCmdSendSms2, Grayed(m_bSendSms == 1));
  EnableMenuItem(m_hSendMenu, kCmdSendMms2, Grayed(m_bSendMms == 1));
  POINT at{};
  GetCursorPos(&at);
  if (HMENU popup = GetSubMenu(m_hSendMenu, 0)) TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
}

void CMessagesPaneDlg::OnSelectAll() {
  // Index -1 addresses every row at once. HandleListClick is called afterwards, when the whole
  // selection is in place.
  m_list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  HandleListClick();
}

void CMessagesPaneDlg::OnSelectNone() {
  // The mask limits the change to the selected bit, so the focused row keeps its focus.
  m_list.SetItemState(-1, 0, LVIS_SELECTED);
  HandleListClick();
}
