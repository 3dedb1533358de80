#pragma once
// CMMSWORDDlg: the text page, a modal dialog in which the user writes or
// loads the text of one slide. The caller gives the slide's text, shows the
// page, and afterwards reads the saved flag, the text and the file the text
// was saved to (UTF-16 little-endian with its byte order mark, in the
// "Text" folder below the page's folder), which it copies to the slide.
// The saved file is "result<n>.txt" under the number the caller gives; the
// caller carries the next number from run to run, as it does the picture
// editor's:
//
//   page.SetSaveNumber(number);
//   page.DoModal();
//   number = page.NextSaveNumber();
#include <string>

#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"

class CMMSWORDDlg : public CDialog, public CCommonManager {
 public:
  // A text file larger than this (mark included) is not loaded.
  static constexpr size_t kMaxTextFileBytes = 300000;

  explicit CMMSWORDDlg(CWnd* parent = nullptr);

  // The folder that holds the "Text" folder of the saved files.
  void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
  // The slide's present text; before DoModal. Answers a copy of it.
  CString SetInitialText(const CString& text);
  CString GetText() const { return m_text; }

  // The text of a file: UTF-16 little-endian after FF FE, UTF-8 after EF BB
  // (a whole mark EF BB BF is skipped), else 8-bit text, which is UTF-8
  // here (bytes that are no UTF-8 become U+FFFD). Empty for an empty path or
  // a file that cannot be opened; empty after CMMSMaxTextBox (over `parent`)
  // for a file over kMaxTextFileBytes.
  static std::u16string LoadTextFile(const std::u16string& path, CWnd* parent);

  // Whether a Save wrote its file, and that file.
  bool Saved() const { return m_saved; }
  const CString& SavedFile() const { return m_savedFile; }

  // The number of the file a Save writes ("result<n>.txt"); before DoModal.
  void SetSaveNumber(int number) { m_saveNumber = number; }
  // The number for the next page: one more after a Save, else the same.
  int NextSaveNumber() const { return m_saveNumber; }

 protected:
  BOOL OnInitDialog() override;
  // Enter is Save's, the default button's.
  void OnOK() override { OnSave(); }
  // Escape and the close box: nothing saved.
  void OnCancel() override;
  void OnOpen();
  void OnSave();
  void OnClose();
  void OnTextChange();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CEdit m_edText;
  CButtonST m_btOpen, m_btSave, m_btClose;
  CString m_text;
  CString m_initialText;
  bool m_saved = false;
  CString m_savedFile;
  std::string m_programFolder;
  int m_saveNumber = 0;

 private:
  toolkit::WindowNotices m_notices{*this, this};
};
