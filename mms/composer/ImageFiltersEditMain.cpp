// The picture editor's window: opening, the commands, the panel column, the
// compare view and GIF mode. The pictures change in PictureEditState.
#include "mms/composer/ImageFiltersEditMain.h"

#include "mms/composer/ImageEditIds.h"
#include "mms/composer/ImageEditTemplates.h"
#include "mms/composer/PictureDialogs.h"
#include "platform/controls/commdlg.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace composer;

namespace {

constexpr LPCWSTR kSection = u"UI_MMS_PIC_EDIT_SECTION";
constexpr int kColumnX = 490, kColumnWidth = 222, kButtonHeight = 24;

// "Applying the effect..." under the skin's animation.
toolkit::BusyBoxLook EffectBusyBox() {
  toolkit::BusyBoxLook look;
  look.templateId = kTemplateEffectBusy;
  look.picture = kIdEffectBusyPicture;
  look.status = kIdEffectBusyStatus;
  look.section = u"UI_MMS_PIC_EDIT_BUSY";
  look.statusText = u"UI_MMS_PIC_EDIT_WORKING";
  look.title = kIdEffectBusyTitle;
  look.titleText = u"UI_MMS_PIC_EDIT_TITLE";
  return look;
}

}  // namespace

// ---------------------------------------------------------- CMMSOriginalPic

BEGIN_MESSAGE_MAP(CMMSOriginalPic, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMMSOriginalPic::CMMSOriginalPic(CWnd* parent) : CDialog(kTemplateOriginal, parent) {
  RegisterPictureEditTemplates();
  SetIniFileName(u"\\App.Config.ini");
}

BOOL CMMSOriginalPic::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stPicture.SubclassDlgItem(kIdOriginalPicture, this);
  m_stPicture.SetWhiteCard(true);
  m_stPicture.Hold(&m_shownPicture);
  m_stPicture.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  LoadDialogImage(this, u"UI_ORIGINAL_PIC_SHOW_SECTION", u"UI_ORIGINAL_PIC_SHOW_IMAGE");
  return TRUE;
}

void CMMSOriginalPic::ShowPicture(const CString& path) {
  if (path.IsEmpty()) return;
  const std::string file = velmar::Utf16ToUtf8(path.GetString());
  m_loadedPicture.OpenImageFromFile(file.c_str());
  m_loadedPicture.CopyImage(&m_shownPicture);
  if (m_stPicture.m_hWnd) m_stPicture.PictureChanged();
}

BOOL CMMSOriginalPic::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// ---------------------------------------------------- CImageFiltersEditMain

BEGIN_MESSAGE_MAP(CImageFiltersEditMain, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
ON_MESSAGE(WM_PICEDIT_COLOR_APPLY, &CImageFiltersEditMain::OnColorApply)
ON_MESSAGE(WM_PICEDIT_EFFECT_APPLY, &CImageFiltersEditMain::OnEffectApply)
ON_MESSAGE(WM_PICEDIT_LIGHT_APPLY, &CImageFiltersEditMain::OnLightApply)
ON_MESSAGE(WM_PICEDIT_LIGHT_RESET, &CImageFiltersEditMain::OnLightReset)
ON_MESSAGE(WM_PICEDIT_COLOR_RESET, &CImageFiltersEditMain::OnColorReset)
ON_MESSAGE(WM_PICEDIT_EFFECT_RESET, &CImageFiltersEditMain::OnEffectReset)
END_MESSAGE_MAP()

CImageFiltersEditMain::CImageFiltersEditMain(CWnd* parent)
    : CDialog(kTemplatePicEdit, parent),
      m_state(PictureWorkFolder()),
      m_light(this),
      m_color(this),
      m_effects(this),
      m_original(this) {
  RegisterPictureEditTemplates();
  SetIniFileName(u"\\App.Config.ini");
  m_effectNotices.SetBusyBox(EffectBusyBox());
}

CImageFiltersEditMain::~CImageFiltersEditMain() {
  m_gifs.Stop();
  if (m_hWnd) DestroyWindow();
}

void CImageFiltersEditMain::SetImagePath(const CString& path) {
  m_imagePath = path;
  m_given = path.GetString();
}

CImageFiltersEditMain::Result CImageFiltersEditMain::GetResult() const {
  // Not saved, the caller keeps the picture it gave.
  const bool nothing = m_saved ? m_savedShowsNothing : !m_given.empty() && m_showsNothing == m_given;
  return {m_saved, m_state.WorkingFile(), m_imagePath, m_state.Counter(), nothing};
}

BOOL CImageFiltersEditMain::OnInitDialog() {
  CDialog::OnInitDialog();
  const struct {
    CWnd& control;
    int id;
  } controls[] = {
      {m_btOpen, kIdEditOpen},       {m_btSave, kIdEditSave},       {m_btUndo, kIdEditUndo},
      {m_btRedo, kIdEditRedo},       {m_btCompare, kIdEditCompare}, {m_btResize, kIdEditResize},
      {m_btRotate, kIdEditRotate},   {m_btClose, kIdEditClose},     {m_btLight, kIdEditLightButton},
      {m_btColor, kIdEditColorButton}, {m_btEffects, kIdEditEffectsButton}, {m_stPicture, kIdEditPicture},
  };
  for (const auto& c : controls) c.control.SubclassDlgItem(static_cast<UINT>(c.id), this);
  m_stPicture.SetWhiteCard(true);
  m_stPicture.Hold(&m_state.m_shownPicture);
  ApplySkin();
  ApplyTexts();
  CRect area;
  m_stPicture.GetClientRect(&area);
  m_stPicture.SetWindowPos(nullptr, 30, 100, area.Width() + 20, area.Height(), SWP_NOZORDER);
  m_stPicture.GetClientRect(&area);
  m_gifs.SetSizes({{area.Width(), area.Height()}});
  m_gifs.OnReady([this](const std::u16string& path, const pictureview::PictureLoader::Shown& shown) {
    GifRead(path, shown);
  });
  PlacePanelButtons(100, 124, 148);
  SetWindowText(u"ImageFiltersEdit");
  m_exeFolder = velmar::ProgramFolder();
  TogglePanel(kLight);
  // Without a picture no working file may come from an earlier run's path.
  m_state.SetWorkingFile(m_imagePath);
  if (m_imagePath.IsEmpty()) return TRUE;
  if (IsGifFile(m_imagePath)) {
    ShowGif(m_imagePath);
    return TRUE;
  }
  m_startPath = m_imagePath;
  m_state.LoadPicture(m_imagePath);
  OnCompare();
  return TRUE;
}

void CImageFiltersEditMain::ApplySkin() {
  m_skinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, kSection, u"UI_MMS_PIC_EDIT_IMAGE");
  const toolkit::SkinnedMember buttons[] = {
      {m_btOpen, u"CButtonST", u"UI_MMS_PIC_EDIT_OPENIMAGE"},
      {m_btSave, u"CButtonST", u"UI_MMS_PIC_EDIT_SAVEIMAGE"},
      {m_btUndo, u"CButtonST", u"UI_MMS_PIC_EDIT_UNDOIMAGE"},
      {m_btRedo, u"CButtonST", u"UI_MMS_PIC_EDIT_REDOIMAGE"},
      {m_btCompare, u"CButtonST", u"UI_MMS_PIC_EDIT_COMPAREIMAGE"},
      {m_btResize, u"CButtonST", u"UI_MMS_PIC_EDIT_RESIZEIMAGE"},
      {m_btRotate, u"CButtonST", u"UI_MMS_PIC_EDIT_ROTATEIMAGE"},
      {m_btClose, u"CButtonST", u"UI_MMS_PIC_EDIT_CLOSE"},
  };
  toolkit::ApplyControlSkins(*this, kSection, buttons);
  ShowBandTitle(*this, *this, m_stTitle, kSection, u"UI_MMS_PIC_EDIT_TITLE", u"UI_MMS_PIC_EDIT_TITLE");
}

void CImageFiltersEditMain::ApplyTexts() {
  const struct {
    CWnd& control;
    LPCWSTR key;
  } texts[] = {
      {m_btOpen, u"UI_PUBLIC_OPEN"},
      {m_btSave, u"UI_PUBLIC_SAVE"},
      {m_btUndo, u"UI_MMS_PIC_EDIT_UNDO_IMAGE"},
      {m_btRedo, u"UI_MMS_PIC_EDIT_REDO_IMAGE"},
      {m_btCompare, u"UI_MMS_PIC_EDIT_COMPARE_IMAGE"},
      {m_btResize, u"UI_MMS_PIC_EDIT_RESIZE_IMAGE"},
      {m_btRotate, u"UI_MMS_PIC_EDIT_ROTATE_IMAGE"},
      {m_btLight, u"UI_HSV_COLOR_BT_TITLE"},
      {m_btColor, u"UI_RGB_COLOR_BT_TITLE"},
      {m_btEffects, u"UI_SPECIAL_COLOR_BT_TITLE"},
  };
  for (const auto& t : texts) t.control.SetWindowText(GetString(t.key));
}

BOOL CImageFiltersEditMain::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kIdEditOpen: OnOpen(); return TRUE;
      case kIdEditSave: OnSave(); return TRUE;
      case kIdEditUndo:
      case kIdEditRedo: OnUndo(); return TRUE;
      case kIdEditCompare: OnCompare(); return TRUE;
      case kIdEditResize: OnResize(); return TRUE;
      case kIdEditRotate: OnRotate(); return TRUE;
      case kIdEditClose: OnClose(); return TRUE;
      case kIdEditLightButton: TogglePanel(kLight); return TRUE;
      case kIdEditColorButton: TogglePanel(kColor); return TRUE;
      case kIdEditEffectsButton: TogglePanel(kEffects); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ------------------------------------------------------------- the commands

void CImageFiltersEditMain::OnOpen() {
  // Every kind a message carries: PNG and ".jpeg" pictures too.
  // A name the picker cannot find again (not UTF-8, say) comes back too,
  // so that it is refused by name rather than dropped without a word.
  CFileDialog picker(TRUE, u"bmp;jpg;gif", nullptr, OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                     u"Picture(*.bmp;*.jpg;*.jpeg;*.gif;*.png)|*.bmp;*.jpg;*.jpeg;*.gif;*.png||", this);
  const CString title = GetString(u"UI_OPEN_PICTURE_DIALOG_TITLE");
  picker.m_ofn.lpstrTitle = title.GetString();
  picker.m_ofn.Flags &= ~static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  if (picker.DoModal() != IDOK) return;
  const CString chosen = picker.GetPathName();
  // What the editor holds now, back if a GIF chosen turns out to show
  // nothing once it is read; while one is read, what it held before that.
  BeforeOpen before{chosen, m_state.WorkingFile(), m_state.Counter(), m_imagePath, m_gifMode, m_gif};
  if (m_beforeOpen) before = *m_beforeOpen, before.chosen = chosen;
  switch (m_state.OpenFile(chosen)) {
    case PictureEditState::Opened::kUnreadable: Tell(u"UI_MMS_PIC_EDIT_READ_FAILED", chosen); return;
    case PictureEditState::Opened::kUnwritable:
      m_notices.Notice(NotWrittenText(GetString(u"UI_MMS_PIC_EDIT_WRITE_FAILED"), chosen, m_state.WorkFolder()),
                       CString(), 1);
      return;
    case PictureEditState::Opened::kDone: break;
  }
  m_imagePath = chosen;
  m_beforeOpen.reset();
  if (IsGifFile(m_state.WorkingFile())) {
    // Refused, if it is, by the decoder that reads it to show it, off the
    // window's thread (the blocks walked here before missed what the
    // decoder refuses, and read the whole file again on this thread).
    m_beforeOpen = before;
    ShowGif(m_state.WorkingFile());
  } else {
    HideGif();
    EnableEditing(true);
  }
  if (m_original.m_hWnd) m_original.ShowWindow(SW_HIDE);
  Redraw();
}

void CImageFiltersEditMain::OnSave() {
  // Nothing was given and nothing opened: there is no picture to hand back.
  if (m_state.WorkingFile().IsEmpty()) return OnClose();
  // Whether the GIF shows anything is known once it is read.
  if (GifWaited()) return;
  const bool nothing = !m_showsNothing.empty() && m_state.WorkingFile() == CString(m_showsNothing.c_str());
  if (!WriteWorkingFile()) return;
  m_savedShowsNothing = nothing;
  m_saved = true;
  m_state.SetCounter(m_state.Counter() + 1);
  HideGif();
  EndDialog(IDOK);
}

void CImageFiltersEditMain::OnClose() {
  m_saved = false;
  EndDialog(IDCANCEL);
}

void CImageFiltersEditMain::OnCancel() { EndDialog(IDCANCEL); }

void CImageFiltersEditMain::OnUndo() {
  if (m_gifMode) return;
  m_state.Undo();
  Redraw();
}

void CImageFiltersEditMain::OnCompare() {
  if (m_gifMode) return;
  if (!m_original.m_hWnd) {
    m_original.Create(kTemplateOriginal, this);
    m_original.SetWindowPos(nullptr, 490, 370, 223, 145, SWP_NOZORDER);
    m_original.ShowWindow(SW_HIDE);
  }
  m_original.ShowPicture(m_startPath);
  Redraw();
  m_original.ShowWindow(m_original.IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

void CImageFiltersEditMain::OnResize() {
  if (m_gifMode) return;
  m_state.BeforeResize();
  CMMSZoomNew resize(this);
  resize.m_origWidth = resize.m_width = m_state.m_currentPicture.GetWidth();
  resize.m_origHeight = resize.m_height = m_state.m_currentPicture.GetHeight();
  resize.DoModal();
  m_newWidth = resize.m_resultWidth;
  m_newHeight = resize.m_resultHeight;
  m_state.Resize(m_newWidth, m_newHeight);
  WriteWorkingFile();
  Redraw();
}

void CImageFiltersEditMain::OnRotate() {
  if (m_gifMode || m_state.WorkingFile().IsEmpty()) return;
  // The picture is turned as it is shown: the colour, light and effect
  // changes since the last working file are turned with it, not lost.
  CMMSRotateNew rotate(this);
  rotate.SetImagePath(m_state.WorkingFile());
  rotate.SetPictureName(m_imagePath);
  rotate.SetCounter(m_state.Counter());
  rotate.SetPicture(m_state.m_shownPicture);
  rotate.m_workFolder = m_state.WorkFolder();
  const CString before = m_state.WorkingFile();
  rotate.DoModal();
  m_state.SetWorkingFile(rotate.WorkingFile());
  m_state.SetCounter(rotate.Counter());
  // No turn written: the picture stays as it was, changes and Undo included.
  if (m_state.WorkingFile() == before || !rotate.m_sourcePicture.IsEmptyOrNot()) {
    Redraw();
    return;
  }
  m_state.TakeTurned(rotate.m_sourcePicture);
  EnableEditing(true);
  Redraw();
}

bool CImageFiltersEditMain::WriteWorkingFile() {
  if (m_state.WorkingFile().IsEmpty()) return false;
  if (m_state.WriteWorkingFile()) return true;
  m_notices.Notice(NotWrittenText(GetString(u"UI_MMS_PIC_EDIT_WRITE_FAILED"), m_imagePath, m_state.WorkFolder()),
                   CString(), 1);
  return false;
}

void CImageFiltersEditMain::Tell(LPCWSTR key, const CString& detail) {
  CString text = GetString(key);
  text.Replace(u"%s", detail);
  m_notices.Notice(text, CString(), 1);
}

void CImageFiltersEditMain::Redraw() {
  if (!m_hWnd) return;
  Invalidate();
  if (m_stPicture.m_hWnd) m_stPicture.PictureChanged();
}

// ------------------------------------------------------------------ panels

CPicEditPanel& CImageFiltersEditMain::PanelOf(Panel panel) {
  switch (panel) {
    case kLight: return m_light;
    case kColor: return m_color;
    default: return m_effects;
  }
}

bool CImageFiltersEditMain::PanelShown(Panel panel) {
  CPicEditPanel& p = PanelOf(panel);
  return p.m_hWnd && p.IsWindowVisible();
}

void CImageFiltersEditMain::PlacePanelButtons(int light, int color, int effects) {
  const struct {
    CWnd& button;
    int y;
  } rows[] = {{m_btLight, light}, {m_btColor, color}, {m_btEffects, effects}};
  for (const auto& r : rows)
    r.button.SetWindowPos(nullptr, kColumnX, r.y, kColumnWidth, kButtonHeight, SWP_NOZORDER);
}

void CImageFiltersEditMain::TogglePanel(Panel panel) {
  if (m_gifMode) return;
  CPicEditPanel& chosen = PanelOf(panel);
  if (PanelShown(panel)) {
    chosen.ShowWindow(SW_HIDE);
    PlacePanelButtons(100, 124, 148);
    MarkOpenPanel();
    Redraw();
    return;
  }
  if (!chosen.m_hWnd && !chosen.CreatePanel()) return;
  for (Panel other : {kLight, kColor, kEffects})
    if (other != panel && PanelOf(other).m_hWnd) PanelOf(other).ShowWindow(SW_HIDE);
  switch (panel) {
    case kLight:
      chosen.SetWindowPos(nullptr, kColumnX, 124, kColumnWidth, 193, SWP_NOZORDER);
      PlacePanelButtons(100, 317, 341);
      break;
    case kColor:
      chosen.SetWindowPos(nullptr, kColumnX, 148, kColumnWidth, 193, SWP_NOZORDER);
      PlacePanelButtons(100, 124, 341);
      break;
    case kEffects:
      chosen.SetWindowPos(nullptr, kColumnX, 172, kColumnWidth, 197, SWP_NOZORDER);
      PlacePanelButtons(100, 124, 148);
      break;
  }
  chosen.ShowWindow(SW_SHOW);
  MarkOpenPanel();
  Redraw();
}

void CImageFiltersEditMain::MarkOpenPanel() {
  // The radio mark of each panel button says whether its panel is open.
  const struct {
    Panel panel;
    CTransparentBT& button;
  } rows[] = {{kLight, m_btLight}, {kColor, m_btColor}, {kEffects, m_btEffects}};
  for (const auto& r : rows) {
    // The panel's own visibility: while the editor opens it is not shown yet.
    CPicEditPanel& p = PanelOf(r.panel);
    const bool open = p.m_hWnd && (p.GetStyle() & WS_VISIBLE);
    r.button.SetCheck(open ? BST_CHECKED : BST_UNCHECKED);
    r.button.Invalidate();
  }
}

// --------------------------------------------------------------------- GIFs

void CImageFiltersEditMain::ShowGif(const CString& path) {
  m_gifMode = true;
  m_state.m_shownPicture.ReleaseImage();
  // Its frames come from the loader's job; until then the area says that
  // they are being read (a large GIF takes a while).
  m_stPicture.Show(nullptr);
  m_stPicture.ShowLoading(GetString(u"UI_MMS_PIC_EDIT_LOADING"));
  m_waitedGif = path.GetString();
  m_gif.reset();
  m_btSave.EnableWindow(FALSE);
  m_gifs.Load(m_waitedGif);
  EnableEditing(false);
  // No panel stays open beside a GIF: its Apply would change the pictures
  // held from before while Save writes the GIF.
  for (Panel panel : {kLight, kColor, kEffects})
    if (PanelOf(panel).m_hWnd) PanelOf(panel).ShowWindow(SW_HIDE);
  if (m_original.m_hWnd) m_original.ShowWindow(SW_HIDE);
  PlacePanelButtons(100, 124, 148);
  MarkOpenPanel();
  Redraw();
}

void CImageFiltersEditMain::GifRead(const std::u16string& path, const pictureview::PictureLoader::Shown& shown) {
  if (!m_gifMode || path.empty() || path != m_waitedGif) return;
  m_waitedGif.clear();
  m_btSave.EnableWindow(TRUE);
  m_gif = shown.empty() ? nullptr : shown[0];
  // The decoder found nothing to show in it: no frame, a frame without
  // colours, codes it refuses.
  if (!m_gif && m_beforeOpen) return RefuseOpenedGif();
  if (!m_gif) m_showsNothing = path;
  m_beforeOpen.reset();
  m_stPicture.Show(m_gif);
  Redraw();
}

void CImageFiltersEditMain::RefuseOpenedGif() {
  const BeforeOpen before = std::move(*m_beforeOpen);
  m_beforeOpen.reset();
  m_state.TakeBackOpen(before.workingFile, before.counter);
  m_imagePath = before.imagePath;
  if (before.gifMode && before.gif) {
    m_gif = before.gif;
    m_stPicture.Show(m_gif);
  } else if (before.gifMode) {
    // It was still being read, or shows nothing itself: read again.
    ShowGif(before.workingFile);
  } else {
    HideGif();
    m_state.m_shownPicture = m_state.m_currentPicture;
    EnableEditing(true);
  }
  Redraw();
  Tell(u"UI_MMS_PIC_EDIT_READ_FAILED", before.chosen);
}

void CImageFiltersEditMain::HideGif() {
  m_gifMode = false;
  m_waitedGif.clear();
  m_gif.reset();
  m_gifs.Load({});
  if (m_btSave.m_hWnd) m_btSave.EnableWindow(TRUE);
  if (m_stPicture.m_hWnd) m_stPicture.Show(nullptr);
}

void CImageFiltersEditMain::EnableEditing(bool enable) {
  for (CWnd* w : std::initializer_list<CWnd*>{&m_btUndo, &m_btRedo, &m_btCompare, &m_btResize, &m_btRotate})
    w->EnableWindow(enable);
  // The panel buttons take the toolkit's grey caption while off.
  for (CTransparentBT* b : {&m_btLight, &m_btColor, &m_btEffects}) b->EnableButton(enable);
}

// ------------------------------------------------------ the panels' messages

LRESULT CImageFiltersEditMain::OnColorApply(WPARAM wParam, LPARAM) {
  if (!m_gifMode && wParam) m_state.ApplyColor(*reinterpret_cast<const _PICEDIT_VALUES*>(wParam));
  Redraw();
  return 1;
}

LRESULT CImageFiltersEditMain::OnLightApply(WPARAM wParam, LPARAM) {
  if (!m_gifMode && wParam) m_state.ApplyLight(*reinterpret_cast<const _PICEDIT_VALUES*>(wParam));
  Redraw();
  return 1;
}

LRESULT CImageFiltersEditMain::OnEffectApply(WPARAM wParam, LPARAM) {
  if (!m_gifMode) RunEffect(static_cast<int>(wParam));
  Redraw();
  return 1;
}

void CImageFiltersEditMain::RunEffect(int effect) {
  PictureEditState::EffectRun run = m_state.BeginEffect(effect);
  if (!run.Due()) return;
  // The job touches only `run`; the window takes it back once the job ended.
  bool made = false;
  toolkit::Job::Work work = [&run, &made](toolkit::JobContext&) {
    PictureEditState::MakeEffect(run);
    made = true;
    return MEC_ERROR_SUCCESS;
  };
  const long long pixels = static_cast<long long>(run.source.GetWidth()) * run.source.GetHeight();
  if (pixels >= m_busyFromPixels) {
    m_effectNotices.RunBusy(m_effectJob, std::move(work), false);
  } else {
    // No box to close: the end of an earlier job's box is not delivered.
    m_effectJob.OnEnd(nullptr);
    if (m_effectJob.Start(std::move(work))) m_effectJob.Wait();
  }
  if (made) m_state.EndEffect(run);
}

LRESULT CImageFiltersEditMain::OnColorReset(WPARAM, LPARAM) {
  if (!m_gifMode) m_state.ResetColor();
  Redraw();
  return 1;
}

LRESULT CImageFiltersEditMain::OnLightReset(WPARAM, LPARAM) {
  if (!m_gifMode) m_state.ResetLight();
  Redraw();
  return 1;
}

LRESULT CImageFiltersEditMain::OnEffectReset(WPARAM, LPARAM) {
  if (!m_gifMode) m_state.ResetEffect();
  Redraw();
  return 1;
}

// ------------------------------------------------------------------ window

BOOL CImageFiltersEditMain::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CImageFiltersEditMain::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CImageFiltersEditMain::OnDestroy() {
  m_gifs.Stop();
  for (Panel panel : {kLight, kColor, kEffects})
    if (PanelOf(panel).m_hWnd) PanelOf(panel).DestroyWindow();
  if (m_original.m_hWnd) m_original.DestroyWindow();
  CDialog::OnDestroy();
}
