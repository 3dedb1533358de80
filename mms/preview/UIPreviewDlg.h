#pragma once
// CUIPreviewDlg: the preview's one dialog (template 2000). PreviewMms loads
// a message file into it (LoadPreviewFile: its model writes the part files
// and one slide record per page) and runs it modally: the first slide shows
// at once, timer 1 plays the others through once, previous and next step by
// hand, and the attachments are saved into a folder the user picks. The
// window draws what its model (PreviewModel.h) says and forwards its timer
// and buttons to it.
//
// A picture, still or animated, is read off the window's thread, by the
// loader the composer shows its slides with (pictureview::PictureLoader),
// and drawn there at the picture area's size: a camera's 12 megapixels no
// longer hold the window at each slide, nor a GIF of a camera's size its
// whole modal loop. A slide's time starts when its picture shows, so every
// slide is seen for its whole time.
//
// One object per process, reused by every call; its window exists only
// while the dialog runs, and every way it ends empties the slide list.
#include <optional>
#include <string>

#include "mms/filters/ImageFilters.h"
#include "mms/pictureview/PictureArea.h"
#include "mms/pictureview/PictureLoader.h"
#include "mms/preview/PreviewModel.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/MediaPlayer2.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

namespace preview {

class CUIPreviewDlg : public CDialog, public CCommonManager {
 public:
  explicit CUIPreviewDlg(CWnd* parent = nullptr);
  ~CUIPreviewDlg() override;

  // 1 when the file could not be opened (nothing changes: the title before
  // stays) or everything was loaded; 0 when it does not decode (no slides,
  // the new title).
  int LoadPreviewFile(const CString& title, const CString& path);

  // The message, its slides and the slide show, as the window draws them.
  const PreviewModel& Model() const { return m_model; }
  // The boxes the window shows: its own notice boxes until SetNotices hands
  // it others (the caller keeps them alive).
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  // What the window shows: whether the picture is drawn (its area, with
  // the frame an animation shows), whether it is still being read, the
  // music sign, and the player with whether it could be made.
  bool PictureShown() const { return m_stPicture.Showing(); }
  const CPictureArea& PictureArea() const { return m_stPicture; }
  bool PictureWaited() const { return !m_waitedPicture.empty(); }
  const CImageFiltersP& MusicIcon() const { return m_musicIcon; }
  CMediaPlayer2& Player() { return m_player; }
  bool PlayerReady() const { return m_playerReady; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnTimer(UINT_PTR id);
  void OnPrevious();
  void OnNext();
  void OnCloseButton();
  void OnViewAttachment();
  // A message too large to show: said, then the dialog ends.
  LRESULT OnTellTooLarge(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void CreatePlayer();
  void SetLabel(CColorStatic& label, const CString& text);
  // Shows the model's slide `index`: indicator, text, picture, sound and
  // music sign, and the areas laid out for what it has; its time starts
  // once its picture shows (at once without a picture).
  void ShowSlide(std::optional<int> index);
  // A picture is asked of the loader (true: it comes later, through
  // PictureRead).
  bool ShowPicture(const CString& path);
  void PictureRead(const std::u16string& path, const pictureview::PictureLoader::Shown& shown);
  // Starts the shown slide's time while the show plays through.
  void StartSlideTime();
  void PlayAudio(const CString& path);
  void ShowMusicIcon(const CString& path);
  void LayoutSlide(const CString& picture, const CString& text, const CString& music);
  // Every way the dialog ends: the slides go, the pictures are let go.
  void ClearSlides();

  PreviewModel m_model;
  CMediaPlayer2 m_player;
  bool m_playerReady = false;
  std::string m_programFolder;
  CImageFiltersP m_musicIcon;
  pictureview::PictureLoader m_pictures;
  // The still picture of the slide shown while it is read.
  std::u16string m_waitedPicture;
  CString m_skinFolder;

  CPictureArea m_stPicture, m_stMusicIcon;
  CEdit m_edText;
  CButtonST m_btClose, m_btPrevious, m_btNext, m_btSaveAttachments;
  CColorStatic m_stSubjectCaption, m_stSubject, m_stIndicator;

  toolkit::WindowNotices m_ownNotices{*this, this};
  toolkit::Notices* m_pNotices = &m_ownNotices;
};

}  // namespace preview
