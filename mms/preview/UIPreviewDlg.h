#pragma once
// CUIPreviewDlg: the preview's one dialog (template 2000). PreviewMms loads
// a message file into it (LoadPreviewFile: part files and one slide record
// per page) and runs it modally: the first slide shows at once, timer 1
// plays the others through once, previous and next step by hand, and the
// attachments are saved into a folder the user picks.
//
// One object per process, reused by every call; its window exists only
// while the dialog runs, and every way it ends empties the slide list.
#include <string>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "mms/pictureview/PictureArea.h"
#include "mms/preview/PreviewParts.h"
#include "platform/controls/afxctl.h"
#include "platform/controls/picture.h"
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
  // Normal mode: the decoded pages as part files and slide records. Save
  // mode: the attachments into the attachment folder. 1.
  int WriteParts();

  void ShowSlide(int index);
  void ShowPicture(const CString& path);
  void PlayAudio(const CString& path);
  void ShowMusicIcon(const CString& path);
  void LayoutSlide(const CString& picture, const CString& text, const CString& music);
  void ClearSlides();

  void OnTimer(UINT_PTR id);
  void OnPrevious();
  void OnNext();
  void OnCloseButton();
  void OnViewAttachment();

  // ---- state, read by the tests
  CMediaPlayer2 m_player;
  bool m_playerReady = false;
  std::string m_programFolder;
  PreviewFolders m_folders;
  PartCounters m_counters;
  std::vector<CMMSResContent> m_slides;
  CImageFiltersP m_picture, m_musicIcon, m_spare;
  CString m_skinFolder;
  CString m_title;
  int32_t m_playThrough = 0;
  int32_t m_slideCount = 0;
  int32_t m_current = 0;
  int32_t m_nextSlide = 0;
  CString m_attachFolder;
  int32_t m_attachCount = 0;
  bool m_saveAttachments = false;
  SaveCount m_lastSave;

  CPictureArea m_stPicture, m_stMusicIcon;
  CEdit m_edText;
  CPictureEx m_gif;
  CButtonST m_btClose, m_btPrevious, m_btNext, m_btSaveAttachments;
  CColorStatic m_stSubjectCaption, m_stSubject, m_stIndicator;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void CreatePlayer();
  void SetLabel(CColorStatic& label, const CString& text);
  bool IsGif(const CString& path) const;

  DecodedMessage m_message;

 private:
  toolkit::WindowNotices m_notices{*this, this};
};

}  // namespace preview
