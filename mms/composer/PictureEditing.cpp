// The picture editor as the slide editing opens it.
#include "mms/composer/ImageFiltersEditMain.h"
#include "mms/composer/MMSDlg.h"

CMMSDlg::EditedPicture CMMSDlg::RunPictureEditor(const std::u16string& path) {
  CImageFiltersEditMain editor(this);
  editor.SetImagePath(CString(path.c_str()));
  editor.SetFirstNumber(m_editorNumber);
  editor.DoModal();
  const CImageFiltersEditMain::Result result = editor.GetResult();
  // Taken back whether or not the user saved, so the next editor counts on from here.
  m_editorNumber = result.nextNumber;
  // Empty names tell EditPicture that no new file was chosen.
  if (!result.saved) return EditedPicture{{}, {}, result.showsNothing};
  return EditedPicture{result.file.GetString(), result.source.GetString(), result.showsNothing};
}
