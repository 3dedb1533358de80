#include "mms/composer/ImageFiltersEditMain.h"

CString g_editedImagePath;
int g_imageFileCounter = 0;

CImageFiltersEditMain::CImageFiltersEditMain(CWnd* parent) : CDialog(185, parent) {}

CImageFiltersEditMain::~CImageFiltersEditMain() = default;

void CImageFiltersEditMain::SetImagePath(const CString& path) { m_imagePath = path; }

BOOL CImageFiltersEditMain::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_imagePath.IsEmpty()) g_editedImagePath = m_imagePath;
  return TRUE;
}
