#pragma once
// CUIMsgDlg: the hidden window (template 9021, "MMS_manageRas") the MMS
// composer finds by its title and hands its notices to by WM_COPYDATA. It
// takes them only from the composer process its owner started, and a file
// only from the composer's work folder; what it takes goes to the owner by
// posted message, so the owner acts on it from its own queue.
#include "platform/window/mfc.h"

class CMessagesPaneDlg;

class CUIMsgDlg : public CDialog {
 public:
  explicit CUIMsgDlg(CMessagesPaneDlg* owner) : m_pOwner(owner) {}

 protected:
  BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
  DECLARE_MESSAGE_MAP()

 private:
  CMessagesPaneDlg* m_pOwner;
};
