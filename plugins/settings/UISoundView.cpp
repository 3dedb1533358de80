/*
 * Runs the sound page from one table, kRows, whose index picks the control ids, the text and skin
 * keys, the Row of controls and the entry in the options record alike. The constructor registers
 * the dialog template, DoDataExchange ties the ids to the members, and OnInitialUpdate applies the
 * skin. ReloadSettings fills the rows from the stored configuration and sets m_bLoaded, which
 * OnApply consults first. Clicks change the controls alone; OnApply then gathers all the rows into
 * a fresh record and writes it in one go.
 */
#include "plugins/settings/UISoundView.h"

#include <filesystem>
#include <mutex>

#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "ui/options/SoundConfig.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace options;
using toolkit::ApplyControlSkins;
using toolkit::ApplyControlTexts;
using toolkit::SkinnedControl;

namespace {

constexpr LPCWSTR kSection = u"UI_SET_SOUND_SECTION";
// Rows 0 to 2 are shown. Rows 3 to 5 are hidden but still bound, loaded and written back, so their
// stored choices survive an apply.
constexpr int kShownRows = 3;
// Limit in UTF-16 units on what PathOf returns. OnApply copies that into szPath without a bounds
// check of its own, so the array must hold this many units and a terminator.
constexpr int kPathChars = 1023;

struct RowTable {
  int group, title, off, path, browse;
  const char16_t* titleKey;
  const char16_t* messageKey;
  const char16_t* groupSkin;
  const char16_t* titleSkin;
  const char16_t* offSkin;
  const char16_t* pathSkin;
  const char16_t* browseSkin;
};
// The order must match record.sounds, since both are read with the same index. The off and browse
// ids must stay within 3006 to 3024, the range in the message map, or their clicks never reach
// OnRowButton.
const RowTable kRows[kOptionsSoundRows] = {
    {3000, 3039, 3006, 3007, 3008, u"SET_LAB_SOUND_STATIC_DEVCONN_STR", u"SET_MSG_SOUND_DEVCONN_NOTEXIST_STR",
     u"UI_SET_SOUND_ST_DEVCONN", u"UI_SET_SOUND_TITLE_DEVCONN", u"UI_SET_SOUND_CK_DEVCONN", u"UI_SET_SOUND_ED_DEVCONN",
     u"UI_SET_SOUND_BT_DEVCONN"},
    {3001, 3040, 3010, 3011, 3012, u"SET_LAB_SOUND_STATIC_DEVDISCONN_STR", u"SET_MSG_SOUND_DEVDISCONN_NOTEXIST_STR",
     u"UI_SET_SOUND_ST_DEVDISCONN", u"UI_SET_SOUND_TITLE_DEVDISCONN", u"UI_SET_SOUND_CK_DEVDISCONN",
     u"UI_SET_SOUND_ED_DEVDISCONN", u"UI_SET_SOUND_BT_DEVDISCONN"},
    {3002, 3041, 3013, 3014, 3015, u"SET_LAB_SOUND_STATIC_NEWSMS_STR", u"SET_MSG_SOUND_NEWSMS_NOTEXIST_STR",
     u"UI_SET_SOUND_ST_NEWSMS", u"UI_SET_SOUND_TITLE_NEWSMS", u"UI_SET_SOUND_CK_NEWSMS", u"UI_SET_SOUND_ED_NEWSMS",
     u"UI_SET_SOUND_BT_NEWSMS"},
    {3003, 3042, 3016, 3017, 3018, u"SET_LAB_SOUND_STATIC_NEWCALL_STR", u"SET_MSG_SOUND_NEWCALL_NOTEXIST_STR",
     u"UI_SET_SOUND_ST_NEWCALL", u"UI_SET_SOUND_TITLE_NEWCALL", u"UI_SET_SOUND_CK_NEWCALL", u"UI_SET_SOUND_ED_NEWCALL",
     u"UI_SET_SOUND_BT_NEWCALL"},
    {3004, 3043, 3019, 3020, 3021, u"SET_LAB_SOUND_STATIC_NETCONN_STR", u"SET_MSG_SOUND_NETCONN_NOTEXIST_STR",
     u"UI_SET_SOUND_ST_NETCONN", u"UI_SET_SOUND_TITLE_NETCONN", u"UI_SET_SOUND_CK_NETCONN", u"UI_SET_SOUND_ED_NETCONN",
     u"UI_SET_SOUND_BT_NETCONN"},
    {3005, 3044, 3022, 3023, 3024, u"SET_LAB_SOUND_STATIC_NETDISCONN_STR", u"SET_MSG_SOUND_NETDISCONN_NOTEXIST_STR",
     u"UI_SET_SOUND_ST_NETDISCONN", u"UI_SET_SOUND_TITLE_NETDISCONN", u"UI_SET_SOUND_CK_NETDISCONN",
     u"UI_SET_SOUND_ED_NETDISCONN", u"UI_SET_SOUND_BT_NETDISCONN"},
};

const SkinnedControl kOthers[] = {
    {kIdSoundGroup, u"CStatic", u"UI_SET_SOUND_ST", nullptr},
    {kIdPageApply, u"CButtonST", u"UI_SET_SOUND_BT_OK", u"UI_PUBLIC_APPLICATION"},
};

// Template: the skin places every control again; these places serve a skin
// that leaves one out. The hidden rows lie under the last shown one.
void RegisterTemplate() {
  // Each page constructed comes through here, but the template is built and registered once per
  // process.
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateSoundPage;
    t.rect = {0, 0, 432, 300};
    t.style = WS_CHILD;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Takes a position and a size and stores edges: x 24 with width 300 becomes left 24, right
    // 324.
    auto add = [&](const char16_t* cls, int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({cls, u"", id, {x, y, x + w, y + h}, style});
    };
    add(u"Static", kIdSoundGroup, 0, 0, 432, 300, WS_CHILD);
    for (int row = 0; row < kOptionsSoundRows; ++row) {
      const RowTable& r = kRows[row];
      // Rows 0, 1 and 2 start at 4, 90 and 176; the min keeps rows 3 to 5 at 176 too, so they
      // don't run past the page's height of 300.
      const int y = 4 + std::min(row, kShownRows - 1) * 86;
      add(u"Static", r.title, 8, y, 416, 18, child);
      add(u"Static", r.group, 8, y + 20, 416, 2, child | SS_ETCHEDHORZ);
      add(u"Button", r.off, 24, y + 28, 400, 20, child | WS_TABSTOP | BS_AUTOCHECKBOX);
      add(u"Edit", r.path, 24, y + 54, 300, 22, child | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY);
      add(u"Button", r.browse, 332, y + 53, 80, 24, child | WS_TABSTOP | BS_OWNERDRAW);
    }
    add(u"Button", kIdPageApply, 340, 272, 80, 24, child | WS_TABSTOP | BS_OWNERDRAW);
    velmar::RegisterDialogTemplate(t);
  });
}

std::u16string PathOf(const CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  std::u16string path = text.str();
  path.resize(velmar::Utf16CutPoint(path, kPathChars));
  return path;
}

// The file a row names, as the main program will play it.
bool SoundFileExists(const std::u16string& path) {
  // An empty result counts as a missing file, and so does a folder. With the error code passed in,
  // a path that can't be examined gives false instead of an exception.
  const std::string file = ResolveSoundPath(path);
  std::error_code ec;
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

}  // namespace

IMPLEMENT_DYNCREATE(CUISoundView, COptionsPage)

BEGIN_MESSAGE_MAP(CUISoundView, COptionsPage)
ON_CONTROL_RANGE(BN_CLICKED, 3006, 3024, &CUISoundView::OnRowButton)
END_MESSAGE_MAP()

CUISoundView::CUISoundView() : COptionsPage(kTemplateSoundPage) { RegisterTemplate(); }

void CUISoundView::DoDataExchange(CDataExchange* pDX) {
  COptionsPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdSoundGroup, m_stGroup);
  for (int row = 0; row < kOptionsSoundRows; ++row) {
    DDX_Control(pDX, kRows[row].group, m_rows[row].group);
    DDX_Control(pDX, kRows[row].title, m_rows[row].title);
    DDX_Control(pDX, kRows[row].off, m_rows[row].off);
    DDX_Control(pDX, kRows[row].path, m_rows[row].path);
    DDX_Control(pDX, kRows[row].browse, m_rows[row].browse);
  }
  DDX_Control(pDX, kIdPageApply, m_btApply);
}

void CUISoundView::OnInitialUpdate() {
  COptionsPage::OnInitialUpdate();
  SetIniFileName(u"\\App.Config.ini");
  ApplySkin();
  // Comes after ApplySkin so that the skin can't bring the button back into view.
  m_btApply.ShowWindow(SW_HIDE);
}

void CUISoundView::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_SET_SOUND_BG");
  ApplyControlSkins(*this, *this, kSection, kOthers);
  for (int row = 0; row < kOptionsSoundRows; ++row) {
    const RowTable& r = kRows[row];
    Row& c = m_rows[row];
    LoadCtrlProperty(&c.title, u"CColorStatic", kSection, r.titleSkin);
    LoadCtrlProperty(&c.group, u"CStatic", kSection, r.groupSkin);
    LoadCtrlProperty(&c.off, u"CTransparentBT", kSection, r.offSkin);
    LoadCtrlProperty(&c.path, u"CEdit", kSection, r.pathSkin);
    LoadCtrlProperty(&c.browse, u"CButtonST", kSection, r.browseSkin);
    // The call and Internet sounds are never offered, whatever the skin says.
    if (row < kShownRows) continue;
    // Hiding follows the skin loading of the same row, so it has the last word on visibility.
    for (CWnd* control : std::initializer_list<CWnd*>{&c.title, &c.group, &c.off, &c.path, &c.browse})
      control->ShowWindow(SW_HIDE);
  }
}

void CUISoundView::ApplyTexts() {
  const CString off = GetString(u"SET_LAB_SOUND_CHECK_STR"), browse = GetString(u"UI_PUBLIC_SEARCH");
  for (int row = 0; row < kOptionsSoundRows; ++row) {
    m_rows[row].title.SetText(GetString(kRows[row].titleKey));
    m_rows[row].off.SetWindowText(off);
    m_rows[row].browse.SetWindowText(browse);
  }
  ApplyControlTexts(*this, *this, kOthers);
}

// Switches the path fields as well, which is why ReloadSettings disables them again after calling
// this with TRUE.
void CUISoundView::EnableControls(BOOL enable) {
  for (Row& row : m_rows) {
    row.off.EnableButton(enable);
    row.path.EnableWindow(enable);
    row.browse.EnableWindow(enable);
  }
  m_btApply.EnableWindow(enable);
}

// Puts every row back to unmuted, empty and enabled before reading, so that nothing from an
// earlier showing remains, such as a browse button disabled for a muted row. If the read fails,
// the rows stay empty and disabled.
void CUISoundView::ReloadSettings() {
  ApplyTexts();
  EnableControls(TRUE);
  for (Row& row : m_rows) {
    row.off.SetCheck(BST_UNCHECKED);
    row.path.SetWindowText(u"");
    // A path is only ever chosen with the browse button.
    row.path.EnableWindow(FALSE);
  }
  _OPTIONS_RECORD record{};
  m_bLoaded = ReadSoundConfig(&record) == SOUND_CONFIG_DONE;
  if (!m_bLoaded) {
    Tell(u"SET_COMM_FAILURE_STR");
    EnableControls(FALSE);
    return;
  }
  for (int i = 0; i < kOptionsSoundRows; ++i) {
    const _SOUND_ENTRY& entry = record.sounds[i];
    Row& row = m_rows[i];
    // Setting the check from code sends no click, so OnMuteClicked doesn't run and the browse
    // button has to be disabled here. The path is still filled in below, ready for when the sound
    // is switched on again.
    if (entry.nMute) {
      row.off.SetCheck(BST_CHECKED);
      row.browse.EnableWindow(FALSE);
    }
    row.path.SetWindowText(entry.szPath);
  }
}

// Returns false, after telling the user why, at the first row that fails or when the write fails.
// The write comes after the loop, so one bad row means no row is stored.
bool CUISoundView::OnApply() {
  // The user was told at the showing that the file cannot be read; there is
  // nothing here to put right and nothing to store.
  if (!m_bLoaded) return true;
  _OPTIONS_RECORD record{};
  for (int i = 0; i < kOptionsSoundRows; ++i) {
    const Row& row = m_rows[i];
    const bool off = row.off.GetCheck() == BST_CHECKED;
    const std::u16string path = PathOf(row.path);
    // A row that is never shown is checked only when it names a file: the
    // user could not put it right.
    const bool checked = !off && (i < kShownRows || !path.empty());
    // With empty paths and the sound on, row 1 is refused with its own message, while row 4 passes
    // because it is hidden.
    if (checked && !SoundFileExists(path)) {
      Tell(kRows[i].messageKey);
      return false;
    }
    // A muted row keeps its path in the record, unchecked, so muting doesn't lose the chosen file.
    record.sounds[i].nMute = off ? 1 : 0;
    // Copies no terminator; the zero-initialized record supplies it. A path of 5 units leaves
    // szPath[5] at 0.
    std::copy(path.begin(), path.end(), record.sounds[i].szPath);
  }
  if (WriteSoundConfig(record) != SOUND_CONFIG_DONE) {
    Tell(u"SET_MSG_SOUND_NOT_STORED_STR");
    return false;
  }
  return true;
}

// The message range also spans the path ids and the unused 3009; these match neither test and are
// ignored.
void CUISoundView::OnRowButton(UINT id) {
  for (int row = 0; row < kOptionsSoundRows; ++row) {
    if (static_cast<int>(id) == kRows[row].off) OnMuteClicked(row);
    if (static_cast<int>(id) == kRows[row].browse) OnBrowse(row);
  }
}

// The box has already toggled itself when the click arrives, so GetCheck gives the new state.
void CUISoundView::OnMuteClicked(int row) {
  Row& r = m_rows[row];
  r.browse.EnableWindow(r.off.GetCheck() == BST_CHECKED ? FALSE : TRUE);
  r.off.SetFocus();
}

// Cancelling leaves the old path. A chosen file goes only into the field and is stored by OnApply.
// OFN_NOCHANGEDIR keeps the dialog from moving the process's working directory.
void CUISoundView::OnBrowse(int row) {
  CFileDialog picker(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                     GetString(u"SET_MSG_SOUND_SOUND_FILE_STR"));
  if (picker.DoModal() != IDOK) return;
  m_rows[row].path.SetWindowText(picker.GetPathName());
}
