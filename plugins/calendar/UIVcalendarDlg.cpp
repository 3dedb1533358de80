/*
 * Fills the shared folder choice dialog with the calendar's control ids and text keys; the
 * constructor passes this one constant table and the parent to the base class and adds no
 * behaviour of its own.
 */
#include "plugins/calendar/UIVcalendarDlg.h"

namespace {

const toolkit::FolderChoiceLook kLook = {
    UIVcalendarDlg::IDD,
    UIVcalendarDlg::kIdTip, UIVcalendarDlg::kIdFolder, UIVcalendarDlg::kIdBrowse, IDOK, UIVcalendarDlg::kIdClose,
    u"UI_CALENDAR_VCS_SECTION", u"UI_CAL_VCS_BG", u"UI_CAL_VCS_TIP", u"UI_CAL_VCS_FILE_DIR", u"UI_CAL_VCS_BROSE",
    u"UI_CAL_VCS_OK", u"UI_CAL_VCS_CANCEL", u"UI_CAL_VCS_CLOSE",
    u"CColorStatic",
    u"CAL_VCS_TIPS_BACKUP",
    u"CAL_VCS_NODIR_MESSAGE",
    /*folderReadOnly=*/false,
    /*titleText=*/u"CAL_VCS_FOLDER_TITLE",
    /*titleKey=*/u"UI_CAL_VCS_TITLE",
};

}  // namespace

UIVcalendarDlg::UIVcalendarDlg(CWnd* parent) : CFolderChoiceDlg(kLook, parent) {}
