/*
 * Feeds the toolkit's folder-choice dialog one constant table of control ids, skin keys and text
 * keys; the constructor hands it to the base class together with the parent and adds no behaviour.
 */
#include "plugins/contacts/exchange/ExportVcardDlg.h"

namespace {

const toolkit::FolderChoiceLook kLook = {
    CUIExportVcardDlg::IDD,
    /*idTip=*/1076, /*idFolder=*/1050, /*idBrowse=*/1051, /*idOk=*/1054, /*idClose=*/0,
    u"UI_PB_VCARD_SECTION", u"UI_PB_VCARD_BG", u"UI_PB_VCARD_TIP", u"UI_PB_VCARD_FILE_DIR", u"UI_PB_VCARD_BROSE",
    u"UI_PB_VCARD_OK", u"UI_PB_VCARD_CANCEL", nullptr,
    u"CStatic",
    u"PB_LAB_EXPORT_OR_IMPORT_TIPS",
    /*noFolderText=*/u"PB_VCARD_NODIR_MESSAGE",
    /*folderReadOnly=*/true,
    /*titleText=*/u"PB_VCARD_FOLDER_TITLE",
    /*titleKey=*/u"UI_PB_VCARD_TITLE",
};

}  // namespace

CUIExportVcardDlg::CUIExportVcardDlg(CWnd* parent) : CFolderChoiceDlg(kLook, parent) {}
