#pragma once
// The common dialogs: open and save file pickers, the folder picker and the
// print dialog. Without a screen they take the answer a test registered
// (velmar::testing::AnswerNext) or end as cancelled.
#include "platform/core/cstring.h"
#include "platform/window/mfc.h"

#ifndef VELMAR_POSITION_DEFINED
#define VELMAR_POSITION_DEFINED
struct __POSITION {};
using POSITION = __POSITION*;
#endif

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
};
using OPENFILENAME = OPENFILENAMEW;
using LPOPENFILENAME = OPENFILENAMEW*;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000
#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_GENERALCODES 0x0000

// The answer's text is the chosen path ("\n" between paths of a multiple
// choice). An open picker refuses paths that do not exist (OFN_FILEMUSTEXIST,
// OFN_PATHMUSTEXIST) as its dialog would; then it ends as cancelled.
BOOL GetOpenFileNameW(LPOPENFILENAME ofn);
BOOL GetSaveFileNameW(LPOPENFILENAME ofn);
DWORD CommDlgExtendedError();
#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW

// Folder picker: the result is an item list freed with CoTaskMemFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOW {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPWSTR pszDisplayName;
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using BROWSEINFO = BROWSEINFOW;
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info);
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
void CoTaskMemFree(void* p);
#define SHBrowseForFolder SHBrowseForFolderW
#define SHGetPathFromIDList SHGetPathFromIDListW

struct PRINTDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HANDLE hDevMode;
  HANDLE hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
};
using PRINTDLG = PRINTDLGW;
using LPPRINTDLG = PRINTDLGW*;
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PDERR_PRINTERNOTFOUND 0x100B
// The print dialog: the system's printers and "Print to file" (a PDF file of
// the user's choice), and the number of copies. "Print to file" is a
// printer of its own here, always offered: the print-to-file flags
// (PD_HIDEPRINTTOFILE, PD_DISABLEPRINTTOFILE) are about spooling a
// printer's output into a file, which there is not. A test answers it with
// a Dialog answer titled "Print" whose text is the destination (a printer's
// name, or the PDF file's path: a text with a "/"), optionally followed by
// "\n" and the number of copies. PD_PRINTTOFILE is set on return when a file
// was chosen; PD_RETURNDC gives the printer DC (platform/printing), and
// PD_RETURNDEFAULT asks nothing and takes the default system printer.
BOOL PrintDlgW(LPPRINTDLG pd);
#define PrintDlg PrintDlgW

class CFileDialog : public CObject {
 public:
  // `filter` uses the framework's "Text (*.txt)|*.txt|All (*.*)|*.*||" form.
  explicit CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                       CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
  virtual INT_PTR DoModal();
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL open_;
  std::u16string filter_;
  std::u16string defExt_;
  std::u16string file_;
  std::u16string title_;
};

class CPrintDialog : public CObject {
 public:
  explicit CPrintDialog(BOOL printSetupOnly,
                        DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        CWnd* parent = nullptr);
  ~CPrintDialog() override;
  virtual INT_PTR DoModal();
  // The printer DC of the last DoModal; the caller deletes it.
  HDC GetPrinterDC() const { return m_pd.hDC; }
  HDC CreatePrinterDC();
  // The printer of the last DoModal: its name, or "Print to file".
  CString GetDeviceName() const { return CString(device_); }
  // The file a "Print to file" goes to (empty for a printer).
  CString GetFileName() const { return CString(file_); }
  BOOL PrintAll() const { return (m_pd.Flags & (PD_SELECTION | PD_PAGENUMS)) == 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }

  PRINTDLGW m_pd{};

 private:
  std::u16string device_;
  std::u16string file_;
};
