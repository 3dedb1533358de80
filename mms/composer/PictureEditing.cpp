// The picture editor as the slide editing opens it.
#include "mms/composer/ImageFiltersEditMain.h"
#include "mms/composer/MMSDlg.h"

std::optional<CMMSDlg::EditedPicture> CMMSDlg::RunPictureEditor(const std::u16string& path) {
  CImageFiltersEditMain editor(this);
  editor.SetImagePath(CString(path.c_str()));
  editor.DoModal();
  if (editor.m_saved != 1) return std::nullopt;
  return EditedPicture{g_editedImagePath.GetString(), editor.m_imagePath.GetString()};
}
