#pragma once
// CImageFiltersEditMain: the composer's picture editor, a modal dialog on
// template 185. The caller sets the slide's picture with SetImagePath and
// the number of the first working file, runs DoModal and takes what the run
// made from GetResult: after a Save, the edited picture's working file
// ("img<n>.<ext>" in the work folder's "img" folder). The editor never
// changes the caller's file and never deletes a working file; the
// composer's main window clears the folder after a hand-off.
//
//   CImageFiltersEditMain editor(this);
//   editor.SetImagePath(slidePicture);
//   editor.SetFirstNumber(number);
//   editor.DoModal();
//   const CImageFiltersEditMain::Result made = editor.GetResult();
//   number = made.nextNumber;
//   if (made.saved) slidePicture = made.file;
//
// The pictures and their rules are PictureEditState (PictureEdit.h); the
// window shows them, places the panel column and plays a GIF, which can
// only be replaced or saved: its frames are read on a loader's job and
// played in the picture area, shrunk to fit. An effect runs as a job, under
// the busy box on a large picture (a camera's 12 megapixels): the window's
// thread only takes its result.
#include <memory>
#include <optional>
#include <string>

#include "mms/composer/FramePage.h"
#include "mms/composer/PictureEdit.h"
#include "mms/composer/PicturePanels.h"
#include "mms/filters/ImageFilters.h"
#include "mms/pictureview/PictureLoader.h"
#include "platform/controls/afxctl.h"
#include "platform/core/cstring.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/TransparentButtons.h"


// The compare view: the picture the editor was opened with, small.
class CMMSOriginalPic : public CDialog, public CCommonManager {
 public:
  explicit CMMSOriginalPic(CWnd* parent = nullptr);
  // Nothing for an empty path; else the file is read and shown.
  void ShowPicture(const CString& path);

  CImageFiltersP m_loadedPicture, m_shownPicture;
  CPictureArea m_stPicture;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

class CImageFiltersEditMain : public CDialog, public CCommonManager {
 public:
  explicit CImageFiltersEditMain(CWnd* parent = nullptr);
  ~CImageFiltersEditMain() override;

  // The picture to edit; set before DoModal. An empty path opens the editor
  // without a picture.
  void SetImagePath(const CString& path);

  // The number the editor's first working file takes: what the run before
  // left (Result().nextNumber).
  void SetFirstNumber(int number) { m_state.SetCounter(number); }
  // What the run made: after a Save, the edited picture's working file; the
  // file the user picked (or the one given); the number of the next working
  // file; whether the picture the run hands back (the one saved, or else
  // the one given) is a GIF the editor read and found to show nothing.
  struct Result {
    bool saved = false;
    CString file;
    CString source;
    int nextNumber = 0;
    bool showsNothing = false;
  };
  Result GetResult() const;
  // The size chosen in the last resize; 0 until then.
  int m_newWidth = 0;
  int m_newHeight = 0;

  // ---- the commands (public for the test host)
  void OnOpen();
  void OnSave();
  void OnUndo();
  void OnCompare();
  void OnResize();
  void OnRotate();
  void OnClose();
  // The panel buttons: open the panel below its button, or close the open one.
  enum Panel { kLight, kColor, kEffects };
  void TogglePanel(Panel panel);

  // ---- state
  CString m_imagePath;
  std::string m_exeFolder;
  composer::PictureEditState m_state;
  CString m_startPath;
  CString m_skinFolder;
  CHSVColorNew m_light;
  CMMSColorNew m_color;
  CSpecialEditNew m_effects;
  CMMSOriginalPic m_original;
  CTransparentBT m_btLight, m_btColor, m_btEffects;
  CButtonST m_btOpen, m_btSave, m_btUndo, m_btRedo, m_btCompare, m_btResize, m_btRotate, m_btClose;
  CPictureArea m_stPicture;
  CColorStatic m_stTitle;
  // A GIF is shown: only Open, Save and Close act.
  bool m_gifMode = false;
  // The GIF shown is still being read (Save waits for it: off meanwhile).
  bool GifWaited() const { return !m_waitedGif.empty(); }

 private:
  bool m_saved = false;

 public:
  // From this many pixels an effect runs under the busy box; a smaller
  // picture is done before the box could be seen (the window's thread waits
  // for the job, taking what other threads send it).
  static constexpr long long kBusyBoxPixels = 2'000'000;
  long long m_busyFromPixels = kBusyBoxPixels;

  CPicEditPanel& PanelOf(Panel panel);
  bool PanelShown(Panel panel);
  // Checks the panel button of the open panel, unchecks the others.
  void MarkOpenPanel();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Escape: the editor ends unsaved.
  void OnCancel() override;
  void OnOK() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnDestroy();
  LRESULT OnColorApply(WPARAM wParam, LPARAM lParam);
  LRESULT OnLightApply(WPARAM wParam, LPARAM lParam);
  LRESULT OnEffectApply(WPARAM wParam, LPARAM lParam);
  LRESULT OnColorReset(WPARAM wParam, LPARAM lParam);
  LRESULT OnLightReset(WPARAM wParam, LPARAM lParam);
  LRESULT OnEffectReset(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ApplyTexts();
  // Shows `path` as an animated GIF in GIF mode, once its frames are read
  // (a GIF that cannot be read, or past the picture bounds, leaves the
  // area empty).
  void ShowGif(const CString& path);
  void GifRead(const std::u16string& path, const pictureview::PictureLoader::Shown& shown);
  // The GIF chosen with Open shows nothing: said, and what the editor
  // held before it comes back.
  void RefuseOpenedGif();
  // Leaves GIF mode: the area shows the picture being edited again.
  void HideGif();
  void EnableEditing(bool enable);
  // The panel buttons at their rows with no panel open.
  void PlacePanelButtons(int light, int color, int effects);
  // Writes the next working file; a failure is said and changes nothing.
  bool WriteWorkingFile();
  void Tell(LPCWSTR key, const CString& detail);
  void Redraw();
  // The panel's effect `effect` on the job, its result shown.
  void RunEffect(int effect);
  // The GIF's frames, read off the window's thread; the one asked for.
  pictureview::PictureLoader m_gifs{1};
  std::u16string m_waitedGif;
  // The frames of the GIF shown.
  std::shared_ptr<const pictureview::ShownPicture> m_gif;
  // A GIF chosen with Open and still being read: the file chosen, and what
  // the editor held before it, back if the decoder finds nothing to show.
  struct BeforeOpen {
    CString chosen;
    CString workingFile;
    int counter = 0;
    CString imagePath;
    bool gifMode = false;
    std::shared_ptr<const pictureview::ShownPicture> gif;
  };
  std::optional<BeforeOpen> m_beforeOpen;
  // The picture given, the working file of the last GIF read that shows
  // nothing, and whether the file saved was that one.
  std::u16string m_given;
  std::u16string m_showsNothing;
  bool m_savedShowsNothing = false;
  toolkit::WindowNotices m_notices{*this};
  // The busy box of an effect, owned by the editor.
  toolkit::WindowNotices m_effectNotices{*this, this};
  // Last: it ends, and its thread with it, before the pictures go.
  toolkit::Job m_effectJob;
};
