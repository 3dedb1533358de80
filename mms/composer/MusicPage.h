#pragma once
// CMediaPlayerDlg: the music page, a modal dialog in which the user picks
// the sound of one slide, listens to it and confirms it. It plays through
// the newer player control (COcx1) by the control's dispatch calls. The
// caller gives the slide's present sound and the message's sound folder,
// and afterwards reads the saved flag and GetMusicPath: the chosen file,
// already copied into the sound folder.
#include <string>

#include "platform/controls/afxctl.h"
#include "platform/controls/mediaplayer.h"
#include "platform/gdi/imagelist.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

// The newer player control as a window: its player, controls, playlist and
// media objects (platform/controls/mediaplayer.h).
class COcx1 : public CMediaPlayerCtrl {
  DECLARE_DYNCREATE(COcx1)
 public:
  // FALSE when the control cannot be made (the page then plays nothing).
  virtual BOOL Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

 protected:
  using CWnd::Create;
};

class CMediaPlayerDlg : public CDialog, public CCommonManager {
 public:
  explicit CMediaPlayerDlg(CWnd* parent = nullptr);
  ~CMediaPlayerDlg() override;

  void SetMusicPath(const CString& path) { m_initialPath = path; }
  void SetSoundFolder(const CString& folder) { m_soundFolder = folder; }
  // The folder of the tree's pictures (the skin's).
  void SetSkinFolder(const CString& folder) { m_skinFolder = folder; }
  // The current music path; an empty one clears the saved flag too.
  CString GetMusicPath();
  // Adds the file's name under the root item when it is a sound ("mp3",
  // "wav", "mid", any case); the root item is expanded in every case.
  void AddTrackToTree(const CString& path);

  // Whether the page ended with Save (then GetMusicPath is its sound).
  bool Saved() const { return m_saved; }
  bool m_bPaused = false;
  CString m_copiedPath;
  CString m_fileName;

  COcx1 m_player;
  CTreeCtrl m_tree;
  CColorStatic m_stStatus;
  HTREEITEM m_root = nullptr;
  HTREEITEM m_lastClicked = nullptr;


 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { OnSave(); }
  // Escape and the close box: IDCANCEL, saved 0, the path kept.
  void OnCancel() override;
  void OnAddFile();
  void OnPlay();
  void OnPause();
  void OnStop();
  void OnSave();
  void OnClose();
  void OnTreeClick(NMHDR* note, LRESULT* result);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void InsertRoot();
  // A new media object of `path` as the playlist's only item.
  void QueueFile(const CString& path);
  void SetStatus(const CString& text);
  void Tell(LPCWSTR key, const CString& detail);

  CButtonST m_btAdd, m_btPlay, m_btPause, m_btStop, m_btSave, m_btClose;
  CImageList m_images;
  HICON m_icon = nullptr;
  CString m_initialPath, m_soundFolder, m_skinFolder;
  // The file Play plays and the caller takes.
  CString m_currentPath;
  bool m_saved = false;
  velmar::media::DispatchRef m_controls, m_playlist, m_media;

 private:
  toolkit::WindowNotices m_notices{*this, this};
};
