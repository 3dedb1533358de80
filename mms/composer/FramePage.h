#pragma once
// The slide tab strip and the slide page. The main window shows one tab per
// slide in CMyTab and, under the tabs, one CFramePageDlg that shows the
// selected slide: its picture on the left, a music symbol when it has a
// sound, its text under the symbol, and a grey hint over each empty area. A
// double click on an area asks the page's owner (the top-level window the
// page lies in) to edit that part: WM_SLIDE_EDIT_PICTURE, _TEXT, _MUSIC.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "mms/filters/ImageFilters.h"
#include "mms/pictureview/PictureArea.h"
#include "mms/pictureview/PictureLoader.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SkinStatics.h"

class CMyTab : public CTabCtrl {
 public:
  // Inserts a tab at the page count with `page` as its item data, moves the
  // page to the page origin (size and z-order kept), shows it for the first
  // page and hides it otherwise, and counts it.
  void AddPage(LPCWSTR text, CWnd* page);

  CWnd* m_pPage = nullptr;
  CRect m_rcTab;
  int m_nPageX = 2;
  int m_nPageY = 23;
  int m_nPageCount = 0;

 protected:
  void PreSubclassWindow() override;
  // The strip takes its own selection notices: they never reach the owner,
  // which acts on clicks (NM_CLICK, NM_RCLICK) instead.
  void OnSelChanging(NMHDR* note, LRESULT* result);
  void OnSelChange(NMHDR* note, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};

class CFramePageDlg : public CDialog, public CCommonManager {
 public:
  static constexpr COLORREF kHintColor = 8026746;  // grey 122, 122, 122

  explicit CFramePageDlg(CWnd* parent = nullptr);
  ~CFramePageDlg() override;
  // Builds the page as a child of `parent` (the tab strip).
  BOOL CreatePage(CWnd* parent);

  // An empty path shows the hint and clears the picture. A picture (a GIF
  // as its frames, played in the picture area) is read off the window's
  // thread, by the page's picture source when it has one (which hands the
  // picture over with ShowPicture once it is read), else by the page's own
  // loader. The file is only read, never written.
  void SetPicture(const CString& path);
  // The window that holds the page reads its pictures off its thread.
  void SetPictureSource(std::function<void(const std::u16string& path)> source) { m_pictureSource = std::move(source); }
  // The picture of `path` drawn for the page's picture area, when it is still
  // the page's picture.
  void ShowPicture(const std::u16string& path, std::shared_ptr<const pictureview::ShownPicture> shown);
  // The picture the page shows (or waits for); whether it is drawn.
  const std::u16string& PicturePath() const { return m_picturePath; }
  bool PictureShown() const { return m_stPicture.Showing(); }
  void SetText(const CString& text);
  // The music symbol ("music.png" of `symbolFolder`) for a slide with a
  // sound; nothing for an empty path.
  void SetMusic(const CString& musicPath, const CString& symbolFolder);
  // The hints of the empty areas in the language the settings name now.
  void ApplyTexts();

  CImageFiltersP m_musicIcon;
  CString m_strText;
  COLORREF m_crHint = kHintColor;

  CPictureArea m_stPicture, m_stMusic;
  CColorStatic m_stText;
  CColorStatic m_stPictureHint, m_stMusicHint, m_stTextHint;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPictureDblClk();
  void OnTextDblClk();
  void OnMusicDblClk();
  DECLARE_MESSAGE_MAP()

 private:
  // Sends `message` to the page's owner, hiding `hint`; nothing without one.
  void AskOwner(UINT message, CColorStatic& hint);
  // Each hint with its skin key and its text key.
  struct Hint {
    CColorStatic& hint;
    LPCWSTR skinKey;
    LPCWSTR textKey;
  };
  std::array<Hint, 3> Hints();

  std::function<void(const std::u16string& path)> m_pictureSource;
  // The page's pictures without a source of the window that holds it.
  pictureview::PictureLoader m_ownPictures;
  std::u16string m_picturePath;
};
