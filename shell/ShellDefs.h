#pragma once
// Numbers the main program shares with its plug-ins and its own windows:
// dialog resources, control ids, window messages and the plug-in slots.
#include "device/types/DialerWindow.h"
#include "platform/core/types.h"
#include "ui/toolkit/ComposerLink.h"
#include "ui/toolkit/HostMessages.h"

namespace shell {

// Dialog resources (registered by number for the whole process; the
// plug-ins keep to ranges of their own).
constexpr UINT IDD_MAIN = 102;
constexpr UINT IDD_LOGO = 133;
constexpr UINT IDD_BASIC_VIEW = 129;
constexpr UINT IDD_ADVANCE_VIEW = 130;
constexpr UINT IDD_PROCESS = 132;
constexpr UINT IDD_CONNECT_WIZARD = 139;
constexpr UINT IDD_CONNECT_MODE = 158;

// Icons: connected (also the window icon at start), new message,
// disconnected.
constexpr UINT IDI_CONNECTED = 128;
constexpr UINT IDI_NEW_MESSAGE = 158;
constexpr UINT IDI_DISCONNECTED = 155;

// Controls of the main window.
constexpr int IDC_BT_MIN = 1000;
constexpr int IDC_BT_CONNECT = 1001;
constexpr int IDC_BT_BASIC = 1002;
constexpr int IDC_BT_ADVANCE = 1003;
constexpr int IDC_VIEW_PLACE = 1004;
constexpr int IDC_ST_1008 = 1008;
constexpr int IDC_BT_SET = 1026;
constexpr int IDC_ST_USER = 1049;
constexpr int IDC_BT_LOGO = 1054;
constexpr int IDC_BT_PHONE = 1055;
constexpr int IDC_BT_NETWORK = 1056;
constexpr int IDC_BT_HELP = 1061;
constexpr int IDC_ST_MODULE_INFO = 1063;
// The logo window's animated picture.
constexpr int IDC_LOGO_PICTURE = 1059;

// Window messages of the suite.
constexpr UINT WM_LANGUAGE_CHANGED = hostmsg::kMsgLanguageChanged;
constexpr UINT WM_MODULE_INFO = hostmsg::kMsgModuleInfo;
constexpr UINT WM_TRAY_NOTIFY = 1034;
constexpr UINT WM_SHELL_DEVICE_STATE = hostmsg::kMsgDeviceState;
constexpr UINT WM_NEW_SMS = hostmsg::kMsgNewSms;
constexpr UINT WM_PLUGIN_REQUEST = hostmsg::kMsgPluginRequest;
constexpr UINT WM_SMS_UNREAD_FLAG = hostmsg::kMsgUnreadFlag;
constexpr UINT WM_SMS_FULL = hostmsg::kMsgSmsFull;
// The main window's own: an incoming call, posted by the device layer's
// callback so the notification thread never waits for the user.
constexpr UINT WM_SHELL_PHONE_ARRIVE = 1160;
// The main window's own: the phone's language offered once the window is up
// after the start-up connect.
constexpr UINT WM_SHELL_ASK_LANGUAGE = 1161;
// Posted by a second start of the suite to the running one's main window:
// come to the front.
constexpr UINT WM_SHELL_SHOW_RUNNING = 1162;
// The main window's own: new messages wait in its queue (shell/SmsNotice.h).
constexpr UINT WM_SHELL_SMS_ARRIVED = 1163;
constexpr UINT WM_PROCESS_TEXT = hostmsg::kMsgProcessText;
constexpr UINT WM_PLUGIN_KEY = hostmsg::kMsgPluginKey;

// The notice windows' titles.
constexpr LPCWSTR kNewSmsNoticeTitle = u"SMS ReivDlg";
constexpr LPCWSTR kStoreFullNoticeTitle = u"SMS FullDlg";

// The suite's outside programs are found by the class name of their main
// window, which stays the same in every language (their titles follow the
// language, so a title is only the fallback). The dial-up program's class is
// shared with it and the dial-up service (device/types/DialerWindow.h).
using ::kDialerWindowClass;
constexpr LPCWSTR kComposerWindowClass = mmslink::kComposerWindowClass;

// The tray: the blink's frames and their period.
constexpr UINT kTrayBlinkMs = 500;

// Notification sounds by event.
enum SoundEvent : int { SOUND_CONNECT = 0, SOUND_DISCONNECT = 1, SOUND_NEW_SMS = 2, SOUND_NEW_CALL = 3 };

// Timers of the main window: tips and the updater's start delay.
constexpr UINT_PTR TIMER_TIPS = 101;
constexpr UINT_PTR TIMER_UPDATE_DELAY = 102;
// Watches the desktop's opener of the help document until it has answered.
constexpr UINT_PTR TIMER_HELP_OPENER = 103;

// System-menu commands the main window adds.
constexpr UINT IDM_ABOUTBOX = 16;
constexpr UINT IDM_QUIT = 32;

// The eleven plug-in slots of the main window.
enum PluginSlot : int {
  SLOT_MESSAGES,
  SLOT_CALENDAR,
  SLOT_CONTACTS,
  SLOT_APPS,
  SLOT_OPTIONS,
  SLOT_NETSETTINGS,
  SLOT_BOOKMARKS,
  SLOT_CONVERSATIONS,
  SLOT_EMAIL,
  SLOT_CALLLOG,
  SLOT_UPDATE_OPTIONS,
  SLOT_COUNT
};

// One row of the load table: the library below the program folder and the
// slot that receives its object.
struct PluginRow {
  LPCWSTR library;
  PluginSlot slot;
};

// The load order is part of the suite's behaviour: a plug-in's Create may
// look for the windows of those loaded before it.
inline constexpr PluginRow kPluginTable[] = {
    {u"\\UIPlugIn\\MessagesPane.dll", SLOT_MESSAGES},
    {u"\\UIPlugIn\\AgendaPane.dll", SLOT_CALENDAR},
    {u"\\UIPlugIn\\ContactsPane.dll", SLOT_CONTACTS},
    {u"\\UIPlugIn\\OptionsPane.dll", SLOT_OPTIONS},
    {u"\\UIPlugIn\\ProfilePane.dll", SLOT_NETSETTINGS},
    {u"\\UIPlugIn\\PackagesPane.dll", SLOT_APPS},
    {u"\\UIPlugIn\\LinksPane.dll", SLOT_BOOKMARKS},
    {u"\\UIPlugIn\\DialoguePane.dll", SLOT_CONVERSATIONS},
    {u"\\UIPlugIn\\HistoryPane.dll", SLOT_CALLLOG},
    {u"\\UIPlugIn\\PostPane.dll", SLOT_EMAIL},
    {u"\\UIPlugIn\\RenewalPane.dll", SLOT_UPDATE_OPTIONS},
};

// Release: Close in the first order, delete in the second. Conversations is
// deleted first because it holds the address of the messages slot.
inline constexpr PluginSlot kCloseOrder[] = {SLOT_MESSAGES, SLOT_CONTACTS,   SLOT_CALENDAR,    SLOT_CONVERSATIONS,
                                             SLOT_APPS,     SLOT_OPTIONS,    SLOT_NETSETTINGS, SLOT_CALLLOG,
                                             SLOT_BOOKMARKS, SLOT_EMAIL,     SLOT_UPDATE_OPTIONS};
inline constexpr PluginSlot kDeleteOrder[] = {SLOT_CONVERSATIONS, SLOT_MESSAGES, SLOT_CONTACTS,  SLOT_CALENDAR,
                                              SLOT_APPS,          SLOT_OPTIONS,  SLOT_NETSETTINGS, SLOT_BOOKMARKS,
                                              SLOT_CALLLOG,       SLOT_EMAIL,    SLOT_UPDATE_OPTIONS};

// The plug-ins whose windows hear a key press while they are the active one,
// in the order they are tried.
inline constexpr PluginSlot kKeyRelayOrder[] = {SLOT_CALENDAR, SLOT_MESSAGES, SLOT_CONTACTS};

// The module description line: text key by the module under the pointer.
inline constexpr LPCWSTR kModuleInfoKeys[] = {
    u"MAIN_SMS_MODULE_INFO",         u"MAIN_PB_MODULE_INFO",       u"MAIN_FILEMANAGER_MODULE_INFO",
    u"MAIN_CALENDAR_MODULE_INFO",    u"MAIN_NETSETTING_MODULE_INFO", u"MAIN_SMS_CHAT_MODULE_INFO",
    u"MAIN_DATABACKUP_MODULE_INFO",  u"MAIN_AP_MANAGER_MODULE_INFO", u"MAIN_BOOKMARK_MODULE_INFO",
    u"MAIN_CALLLOG_MODULE_INFO",     u"MAIN_UMS_MODULE_INFO",      u"MAIN_EMAIL_MODULE_INFO",
};
constexpr LPCWSTR kNoModuleInfoKey = u"MAIN_SOFT_INFO";

// The skin section of the main window and its views.
constexpr LPCWSTR kSkinMainSection = u"UI_MAIN_SECTION";

// Sections and keys of App.Config.ini the start-up reads.
constexpr LPCWSTR kUiMainSection = u"UI_MAIN_SECTION";
constexpr LPCWSTR kHavingAccountStore = u"UI_HAVING_ACCOUNTSTORE";
constexpr LPCWSTR kHavingOnlineUpdate = u"UI_HAVING_ONLINEUPDATE";
constexpr LPCWSTR kFeatureSection = u"FEATURE_SWITCH";
constexpr LPCWSTR kFirstLogin = u"FIRST_LOGIN";
constexpr LPCWSTR kBluetoothOn = u"FEATURE_BTH_ON";
// The languages of the language menu and the phone-language question: the
// count, then per language n the keys below followed by n.
constexpr LPCWSTR kLanguageSection = u"UI_LANG_SECTION";
constexpr LPCWSTR kLanguageCount = u"LAN_COUNT";
constexpr LPCWSTR kLanguageFileKey = u"ID_MENU_LAN";
constexpr LPCWSTR kLanguageNameKey = u"ID_MENU_STR";
constexpr LPCWSTR kLanguageHelpKey = u"ID_MENU_HELP";
constexpr LPCWSTR kLanguageLocaleKey = u"ID_MENU_LOCALE_NAME";
// Language n is command kLanguageCommandBase + n.
constexpr int kLanguageCommandBase = 61000;
// Written for the suite's other programs: 1 while a phone is connected.
constexpr LPCWSTR kNetsetSection = u"UI_NETSET_SECTION";
constexpr LPCWSTR kConnectedKey = u"VELMAR_CONNECTED";

// The states of the Connect button.
enum ConnectButtonState { BUTTON_DISCONNECTED, BUTTON_CONNECTING, BUTTON_CONNECTED, BUTTON_DISCONNECTING };

// The plug-ins told of the link state, in this order.
inline constexpr PluginSlot kLinkStateOrder[] = {SLOT_MESSAGES, SLOT_CONVERSATIONS, SLOT_CONTACTS, SLOT_CALENDAR,
                                                 SLOT_BOOKMARKS, SLOT_CALLLOG,      SLOT_APPS,     SLOT_EMAIL};

// The single-instance mutex of the main program.
constexpr LPCWSTR kInstanceMutexName = u"Global\\QEVT40R,0x12,0xab,0x4f,0x06,0xab,0x1e,0x2c,0x8d,0x9b,0x1d,0x66";

}  // namespace shell
