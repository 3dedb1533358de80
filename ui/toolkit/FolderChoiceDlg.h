#pragma once
// CFolderChoiceDlg: the modal folder choice of a backup or restore to a
// folder of files: a tip, a box showing the folder, Browse, OK and Cancel
// (and a close button where the look has one). The folder comes from the
// folder picker behind Browse only (what is typed in the box is not taken);
// Cancel, Esc or the close button leave no folder. Each showing starts
// without a folder, in the language of the moment.
//
// A window describes its dialog with a FolderChoiceLook: template and
// control numbers (the template is registered once per number), skin keys
// and texts, and whether OK wants a folder.
#include "platform/core/cstring.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

namespace toolkit {

struct FolderChoiceLook {
  UINT templateId;
  int idTip, idFolder, idBrowse, idOk;
  int idClose;  // 0: no close button
  // The skin: the section, the background and each control's key, and the
  // tip's control class for the skin loader.
  LPCWSTR section, backgroundKey, tipKey, folderKey, browseKey, okKey, cancelKey, closeKey;
  LPCWSTR tipClass;
  // The tip's text key.
  LPCWSTR tipText;
  // The text key OK tells without a folder, staying open; null: OK ends the
  // dialog either way and the caller finds no folder.
  LPCWSTR noFolderText;
  // Whether the box takes no typing at all.
  bool folderReadOnly;
  // The text key of the dialog's title, which its title band (a label of
  // the skin key `titleKey` in `section`) and the folder picker show too.
  LPCWSTR titleText = nullptr;
  LPCWSTR titleKey = nullptr;
};

// The title band's label in every folder choice.
inline constexpr int kFolderChoiceTitleId = 0x7FF0;

class CFolderChoiceDlg : public CDialog, public CCommonManager {
 public:
  CFolderChoiceDlg(const FolderChoiceLook& look, CWnd* parent);

  // The chosen folder; empty when none was picked or the dialog was
  // cancelled.
  CString GetFolder() const { return m_strFolder; }

  // Browse: asks the folder picker; its folder, or none, is the choice.
  void OnBrowse();
  // The box that tells a missing folder; tests replace it.
  virtual void Tell(const CString& text);

  CColorStatic m_lbTip, m_lbTitle;
  CEdit m_edFolder;
  CButtonST m_btBrowse, m_btOk, m_btCancel, m_btClose;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  void OnShowWindow(BOOL show, UINT status);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Accept();
  void ApplySkin();
  void SetTexts();

  const FolderChoiceLook& m_look;
  CString m_strFolder;
};

}  // namespace toolkit
