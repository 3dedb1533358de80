/*
 * Shows the general options as a page of check boxes and radios and stores what the user changed.
 * Settings travel as an _OPTIONS_RECORD: ReloadSettings reads one and SetChecks puts it on the
 * page, while OnApply collects one with Checks and compares it with a fresh read before writing.
 * Autorun is not part of that record and goes through functions of its own. The controls can be
 * used only after OnInitialUpdate has attached them.
 */
#include "plugins/settings/UIDisplayView.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/settings/GeneralSettings.h"
#include "plugins/settings/LauncherAutorun.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace options;
using toolkit::ApplyControlSkins;
using toolkit::ApplyControlTexts;
using toolkit::SkinnedControl;

namespace {

constexpr LPCWSTR kSection = u"UI_SET_DISPLAY_SECTION";

// Controls that are never shown have rows too: ApplySkin runs the whole table through the loader
// first and hides them afterwards.
const SkinnedControl kControls[] = {
    {kIdCloseGroup, u"CStatic", u"UI_SET_DISPLAY_ST_CLOSETITAL", nullptr},
    {kIdCloseTitle, u"CColorStatic", u"UI_SET_DISPLAY_ST_QUITLAB", u"UI_PUBLIC_SOFT_TITLE"},
    {kIdCloseQuestion, u"CColorStatic", u"UI_SET_DISPLAY_ST_CLOSELAB", u"QUIT_OR_NOT"},
    {kIdCloseMinimize, u"CTransparentBT", u"UI_SET_DISPLAY_BT_MIN", u"QUIT_MINOK"},
    {kIdCloseQuit, u"CTransparentBT", u"UI_SET_DISPLAY_BT_CLOSE", u"QUIT_IDOK"},
    {kIdNoAsk, u"CTransparentBT", u"UI_SET_DISPLAY_BT_REMIND", u"QUIT_ALWAYSOK"},
    {kIdSmsFullGroup, u"CStatic", u"UI_SET_DISPLAY_ST_SMSFULL", nullptr},
    {kIdSmsFullTitle, u"CColorStatic", u"UI_SET_DISPLAY_ST_SMSLAB", u"SET_LAB_GENERAL_STATIC_SMSFULL_STR"},
    {kIdSmsFullOff, u"CTransparentBT", u"UI_SET_DISPLAY_BT_SMSFULL", u"SET_LAB_GENERAL_CHECK_SMSFULL_STR"},
    {kIdLoadGroup, u"CStatic", u"UI_SET_DISPLAY_ST_AUTOLOAD", nullptr},
    {kIdLoadTitle, u"CColorStatic", u"UI_SET_DISPLAY_ST_LOADLAB", u"SET_LAB_GENERAL_STATIC_AUTOLOAD_STR"},
    {kIdSmsLoad, u"CTransparentBT", u"UI_SET_DISPLAY_BT_SMSLOAD", u"SET_LAB_GENERAL_CHECK_SMSLOAD_STR"},
    {kIdContactsLoad, u"CTransparentBT", u"UI_SET_DISPLAY_BT_PBLOAD", u"SET_LAB_GENERAL_CHECK_PBLOAD_STR"},
    {kIdCalendarLoad, u"CTransparentBT", u"UI_SET_DISPLAY_BT_CALLOAD", u"SET_LAB_GENERAL_CHECK_CALLOAD_STR"},
    {kIdUnreadGroup, u"CStatic", u"UI_SET_DISPLAY_ST_UNREADGROUP", nullptr},
    {kIdUnreadTitle, u"CColorStatic", u"UI_SET_DISPLAY_ST_UNREADHINT", u"SET_LAB_GENERAL_STATIC_SMSUNREADHINT_STR"},
    {kIdUnreadOff, u"CTransparentBT", u"UI_SET_DISPLAY_BT_UNREADHINT", u"SET_LAB_GENERAL_CHECK_SMSUNREADHINT_STR"},
    {kIdStartGroup, u"CStatic", u"UI_SET_DISPLAY_ST_SETUPGROUP", nullptr},
    {kIdStartTitle, u"CColorStatic", u"UI_SET_DISPLAY_ST_SETUPSETTING", u"SET_LAB_GENERAL_STATIC_SETUPSETTING"},
    {kIdAutorun, u"CTransparentBT", u"UI_SET_DISPLAY_BT_AUTORUNVELMAR", u"SET_LAB_GENERAL_CHECK_AUTORUNVELMAR"},
    {kIdSimGroup, u"CStatic", u"UI_SET_DISPLAY_SIM_SEL_GROUP", nullptr},
    {kIdSimTitle, u"CColorStatic", u"UI_SET_DISPLAY_SMS_SENDING_SETTING", u"SET_LAB_GENERAL_STATIC_SMS_SENDING_SETTING"},
    {kIdSimAsk, u"CTransparentBT", u"UI_SET_DISPLAY_SMS_SEL_ALWAYS", u"SET_LAB_GENERAL_CHECK_SIM_SEL_ALWAYS"},
    {kIdSim1, u"CTransparentBT", u"UI_SET_DISPLAY_SIM1_ALWAYS", u"SET_LAB_GENERAL_CHECK_SIM1_ALWAYS"},
    {kIdSim2, u"CTransparentBT", u"UI_SET_DISPLAY_SIM2_ALWAYS", u"SET_LAB_GENERAL_CHECK_SIM2_ALWAYS"},
    {kIdPageApply, u"CButtonST", u"UI_SET_DISPLAY_BT_OK", u"SET_BTN_APPLY_STR"},
};

// The close radios, the close question and the unread reminder's group and
// label are never shown: the main window asks the close question itself.
const int kAlwaysHidden[] = {kIdCloseMinimize, kIdCloseQuit, kIdCloseQuestion, kIdUnreadGroup, kIdUnreadTitle};

// Template: the skin places every control again; these places serve a skin
// that leaves one out. Group boxes are rules under their titles.
void RegisterTemplate() {
  // Each page object's constructor comes through here, but only the first registers the template.
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateGeneralPage;
    t.rect = {0, 0, 432, 300};
    t.style = WS_CHILD;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD check = child | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD radio = child | WS_TABSTOP | BS_AUTORADIOBUTTON;
    auto add = [&](const char16_t* cls, int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({cls, u"", id, {x, y, x + w, y + h}, style});
    };
    // Puts a title at y and its rule 20 below it. With y 56 the title covers 56 to 74 and the rule
    // 76 to 78, which leaves room for the box at 82.
    auto group = [&](int titleId, int ruleId, int y) {
      add(u"Static", titleId, 8, y, 416, 18, child);
      add(u"Static", ruleId, 8, y + 20, 416, 2, child | SS_ETCHEDHORZ);
    };
    group(kIdCloseTitle, kIdCloseGroup, 4);
    add(u"Static", kIdCloseQuestion, 24, 30, 400, 18, child);
    // WS_GROUP opens a radio group, and the WS_GROUP on the next check box ends it. Without that
    // pair these two radios would not form a group of their own.
    add(u"Button", kIdCloseMinimize, 24, 30, 190, 20, radio | WS_GROUP);
    add(u"Button", kIdCloseQuit, 220, 30, 190, 20, radio);
    // Shares its place with the close question and the minimize radio. That works because both are
    // hidden, so only this box is seen there.
    add(u"Button", kIdNoAsk, 24, 30, 400, 20, check | WS_GROUP);
    group(kIdSmsFullTitle, kIdSmsFullGroup, 56);
    add(u"Button", kIdSmsFullOff, 24, 82, 400, 20, check);
    // The unread reminder's own group and title are never shown: its box
    // stands under the SMS-full box.
    add(u"Static", kIdUnreadTitle, 8, 104, 416, 18, child);
    add(u"Static", kIdUnreadGroup, 8, 124, 416, 2, child | SS_ETCHEDHORZ);
    add(u"Button", kIdUnreadOff, 24, 104, 400, 20, check);
    group(kIdLoadTitle, kIdLoadGroup, 130);
    add(u"Button", kIdSmsLoad, 24, 156, 120, 20, check);
    add(u"Button", kIdContactsLoad, 150, 156, 120, 20, check);
    add(u"Button", kIdCalendarLoad, 276, 156, 120, 20, check);
    group(kIdStartTitle, kIdStartGroup, 182);
    add(u"Button", kIdAutorun, 24, 208, 400, 20, check);
    group(kIdSimTitle, kIdSimGroup, 234);
    // Starts the second radio group: the three SIM choices clear one another on a click, apart
    // from the close radios.
    add(u"Button", kIdSimAsk, 24, 262, 120, 20, radio | WS_GROUP);
    add(u"Button", kIdSim1, 150, 262, 140, 20, radio);
    add(u"Button", kIdSim2, 294, 262, 134, 20, radio);
    // Lies partly over the SIM 2 radio, which spans 294 to 428 across and 262 to 282 down.
    // OnInitialUpdate hides this button, so the two do not compete for clicks.
    add(u"Button", kIdPageApply, 340, 272, 80, 24, child | WS_TABSTOP | BS_OWNERDRAW);
    velmar::RegisterDialogTemplate(t);
  });
}

// Anything but a full check, an indeterminate state included, counts as 0.
int Checked(const CButton& b) { return b.GetCheck() == BST_CHECKED ? 1 : 0; }
// Any nonzero value sets the mark, so a 5 put on a box is read back by Checked as 1.
void Check(CButton& b, int on) { b.SetCheck(on ? BST_CHECKED : BST_UNCHECKED); }

}  // namespace

// The framework can create the page by its runtime class, which takes a constructor without
// arguments. That constructor registers the template, so it exists before the page's window is
// made.
IMPLEMENT_DYNCREATE(CUIDisplayView, COptionsPage)

CUIDisplayView::CUIDisplayView() : COptionsPage(kTemplateGeneralPage) { RegisterTemplate(); }

// Ties each control to its member. A control added to the template needs a line here before its
// member can be used.
void CUIDisplayView::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdCloseGroup, m_stCloseGroup);
  DDX_Control(pDX, kIdCloseTitle, m_lbClose);
  DDX_Control(pDX, kIdCloseQuestion, m_lbCloseQuestion);
  DDX_Control(pDX, kIdCloseMinimize, m_btCloseMinimize);
  DDX_Control(pDX, kIdCloseQuit, m_btCloseQuit);
  DDX_Control(pDX, kIdNoAsk, m_btNoAsk);
  DDX_Control(pDX, kIdSmsFullGroup, m_stSmsFullGroup);
  DDX_Control(pDX, kIdSmsFullTitle, m_lbSmsFull);
  DDX_Control(pDX, kIdSmsFullOff, m_btSmsFullOff);
  DDX_Control(pDX, kIdLoadGroup, m_stLoadGroup);
  DDX_Control(pDX, kIdLoadTitle, m_lbLoad);
  DDX_Control(pDX, kIdSmsLoad, m_btSmsLoad);
  DDX_Control(pDX, kIdContactsLoad, m_btContactsLoad);
  DDX_Control(pDX, kIdCalendarLoad, m_btCalendarLoad);
  DDX_Control(pDX, kIdUnreadGroup, m_stUnreadGroup);
  DDX_Control(pDX, kIdUnreadTitle, m_lbUnread);
  DDX_Control(pDX, kIdUnreadOff, m_btUnreadOff);
  DDX_Control(pDX, kIdStartGroup, m_stStartGroup);
  DDX_Control(pDX, kIdStartTitle, m_lbStart);
  DDX_Control(pDX, kIdAutorun, m_btAutorun);
  DDX_Control(pDX, kIdSimGroup, m_stSimGroup);
  DDX_Control(pDX, kIdSimTitle, m_lbSim);
  DDX_Control(pDX, kIdSimAsk, m_btSimAsk);
  DDX_Control(pDX, kIdSim1, m_btSim1);
  DDX_Control(pDX, kIdSim2, m_btSim2);
  DDX_Control(pDX, kIdPageApply, m_btApply);
}

void CUIDisplayView::OnInitialUpdate() {
  // Comes first because the base class runs the data exchange; the skin and the check below need
  // attached controls.
  COptionsPage::OnInitialUpdate();
  SetIniFileName(u"\\App.Config.ini");
  ApplySkin();
  _OPTIONS_RECORD record{};
  ReadGeneralSettings(&record);
  // Only the unread box is filled here. The other boxes, and the texts, wait for ReloadSettings.
  Check(m_btUnreadOff, record.nUnreadOff);
  m_btApply.ShowWindow(SW_HIDE);
}

void CUIDisplayView::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_SET_DISPLAY_BG");
  ApplyControlSkins(*this, *this, kSection, kControls);
  // Done after the loader, so that these controls end up hidden whatever it did to them. All five
  // ids stand in the template, which is why GetDlgItem is used without a null check.
  for (int id : kAlwaysHidden) GetDlgItem(id)->ShowWindow(SW_HIDE);
}

void CUIDisplayView::ApplyTexts() { ApplyControlTexts(*this, *this, kControls); }

void CUIDisplayView::ShowSimGroup() {
  const SimGroup group = ReadSimGroup();
  CWnd* parts[] = {&m_lbSim, &m_btSimAsk, &m_btSim1, &m_btSim2, &m_stSimGroup};
  // A phone with two SIM cards connected after one with a single card shows
  // the group again.
  for (CWnd* part : parts) part->ShowWindow(group.shown ? SW_SHOW : SW_HIDE);
  CTransparentBT* radios[] = {&m_btSimAsk, &m_btSim1, &m_btSim2};
  // The radios stand in the order of group.enabled: ask, SIM 1, SIM 2. An entry without a value
  // leaves its radio as it was, while an entry holding false disables it.
  for (int i = 0; i < 3; ++i)
    if (group.enabled[i]) radios[i]->EnableButton(*group.enabled[i]);
}

// Leaves out the SIM radios, whose state belongs to ShowSimGroup. ReloadSettings can therefore
// call this after ShowSimGroup without undoing it. The unread box is not switched here either.
void CUIDisplayView::EnableControls(BOOL enable) {
  m_btCloseMinimize.EnableWindow(enable);
  m_btCloseQuit.EnableWindow(enable);
  for (CTransparentBT* b : {&m_btNoAsk, &m_btSmsFullOff, &m_btSmsLoad, &m_btContactsLoad, &m_btCalendarLoad, &m_btAutorun})
    b->EnableButton(enable);
  m_btApply.EnableWindow(enable);
}

// The hidden close radios are read as well: they hold what SetChecks gave them, so their stored
// values come back unchanged.
_OPTIONS_RECORD CUIDisplayView::Checks() const {
  _OPTIONS_RECORD record{};
  record.nMinimize = Checked(m_btCloseMinimize);
  record.nQuit = Checked(m_btCloseQuit);
  record.nNoAsk = Checked(m_btNoAsk);
  record.nSmsFullOff = Checked(m_btSmsFullOff);
  record.nUnreadOff = Checked(m_btUnreadOff);
  record.nSmsLoad = Checked(m_btSmsLoad);
  record.nContactsLoad = Checked(m_btContactsLoad);
  record.nCalendarLoad = Checked(m_btCalendarLoad);
  record.nSimAsk = Checked(m_btSimAsk);
  record.nSim1 = Checked(m_btSim1);
  record.nSim2 = Checked(m_btSim2);
  return record;
}

// Counterpart of Checks, and both must cover the same fields. A field read there but not set here
// would look like a change of the user's and be written by OnApply.
void CUIDisplayView::SetChecks(const _OPTIONS_RECORD& record) {
  Check(m_btCloseMinimize, record.nMinimize);
  Check(m_btCloseQuit, record.nQuit);
  Check(m_btNoAsk, record.nNoAsk);
  Check(m_btSmsFullOff, record.nSmsFullOff);
  Check(m_btUnreadOff, record.nUnreadOff);
  Check(m_btSmsLoad, record.nSmsLoad);
  Check(m_btContactsLoad, record.nContactsLoad);
  Check(m_btCalendarLoad, record.nCalendarLoad);
  Check(m_btSimAsk, record.nSimAsk);
  Check(m_btSim1, record.nSim1);
  Check(m_btSim2, record.nSim2);
}

// Expects attached controls, so OnInitialUpdate must have run before.
void CUIDisplayView::ReloadSettings() {
  ApplyTexts();
  ShowSimGroup();
  EnableControls(TRUE);
  // Every showing starts from what is stored, the unread box too: what was
  // edited and not stored is gone.
  _OPTIONS_RECORD record{};
  ReadGeneralSettings(&record);
  SetChecks(record);
  // Autorun has no field in the record, so its state is asked for separately.
  Check(m_btAutorun, AutorunStored());
}

bool CUIDisplayView::OnApply() {
  // Only what the user changed is written: the page shows what the keys
  // read as now, so an OK without a change leaves the settings file alone.
  const _OPTIONS_RECORD record = Checks();
  _OPTIONS_RECORD now{};
  // Read at this moment, not kept from the showing, so the comparison is with what the keys hold
  // just before the write.
  ReadGeneralSettings(&now);
  bool stored = WriteGeneralSettings(record, &now) == GENERAL_SETTINGS_STORED;
  // The write stands before "&& stored" on purpose: the other way round, a failed general write
  // would skip it. With the box at 1 and the key at 0 the two differ, and WriteUnreadReminder gets
  // true.
  if (record.nUnreadOff != now.nUnreadOff) stored = WriteUnreadReminder(record.nUnreadOff != 0) && stored;
  // Runs whether or not the box was changed, and also after a failed write above.
  const bool started = ApplyAutorun(Checked(m_btAutorun) != 0);
  // The window the plug-in was made for, never one found by its caption:
  // another program's window may carry the same.
  if (HWND host = HostWindow()) ::SendMessageW(host, kMsgUnreadFlag, 0, 0);
  // The two failures are told apart, so the user may get both notices. Either one makes the result
  // false.
  if (!stored) Tell(u"SET_MSG_GENERAL_NOT_STORED_STR");
  if (!started) Tell(u"SET_MSG_AUTORUN_NOT_STORED_STR");
  return stored && started;
}
