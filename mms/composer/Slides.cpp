// Slides: adding and deleting them with their tabs, selecting one, their
// durations, the context menu's states, the slide show on timer 1, and the
// display of one slide.
#include <algorithm>
#include <numeric>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/MMSDlg.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"

using namespace composer;

namespace {
constexpr size_t kLabelChars = 8;

CString Label(int n) { return CString(velmar::Utf8ToUtf16(std::to_string(n)).c_str()); }
CString C(const std::u16string& text) { return CString(text.c_str()); }
}  // namespace

// The model applies the slide limit, so it is asked first. A tab is added only once the slide
// exists, which keeps tab positions and slide indexes in step.
int CMMSDlg::AddSlide() {
  if (m_model.Append() == kTooManySlides) {
    CMaxFrameBox box(this);
    box.DoModal();
    return kTooManySlides;
  }
  AddSlideTab();
  m_current = m_model.Count() - 1;
  return 0;
}

void CMMSDlg::AddSlideTab() {
  // All tabs share the one preview window, so without that window no tab is made.
  if (!m_preview || !m_preview->GetSafeHwnd()) return;
  const int n = m_tabs.GetItemCount();
  if (n == 0) {
    // The first tab goes through AddPage, which brings the preview in as its page. Later tabs are
    // bare items inserted at m_nPageCount, so that counter has to be raised by hand here.
    m_tabs.AddPage(Label(n + 1), m_preview);
  } else {
    m_tabs.InsertItem(m_tabs.m_nPageCount, Label(n + 1));
    ++m_tabs.m_nPageCount;
    m_preview->ShowWindow(SW_SHOW);
  }
  m_preview->SetPicture(CString());
  m_preview->SetText(CString());
  m_preview->SetMusic(CString(), CString());
  Invalidate();
}

// Labels are positions counted from 1, so removing the second of four tabs leaves 1, 3, 4 until
// this rewrites them as 1, 2, 3.
void CMMSDlg::RenumberTabs() {
  for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    CString label = Label(i + 1);
    // The item's text field is not const, but setting an item only reads it. The label has to stay
    // alive until SetItem returns.
    item.pszText = const_cast<LPWSTR>(label.GetString());
    m_tabs.SetItem(i, &item);
  }
}

void CMMSDlg::OnInsertSlide() {
  // Takes over what the user has typed first, because each path that ends in WriteValues writes
  // the members back over the controls.
  UpdateData(TRUE);
  if (m_message.OverLimit()) {
    CMMSMsgBox box(this);
    box.DoModal();
    WriteValues();
    return;
  }
  if (AddSlide() == kTooManySlides) return;
  // Selecting a tab from code raises no selection notice, so OnSelectSlide does not run and the
  // new slide is shown explicitly.
  m_tabs.SetCurSel(m_tabs.GetItemCount() - 1);
  ShowSlide(m_model.Count() - 1);
  RefreshTotals();
  WriteValues();
}

void CMMSDlg::OnDeleteSlide() {
  if (m_model.Count() == 1) {
    CFrameMinHint box(this);
    box.DoModal();
    return;
  }
  m_current = m_tabs.GetCurSel();
  // The tab control answers -1 when no tab is selected.
  if (m_current < 0) {
    CDelMinNum box(this);
    box.DoModal();
    return;
  }
  if (m_current < m_model.Count()) DeleteSlide();
  RefreshTotals();
}

void CMMSDlg::DeleteSlide() {
  if (m_model.Count() <= 1) {
    CFrameMinHint box(this);
    box.DoModal();
    return;
  }
  CDelMsgBox confirm(this);
  confirm.DoModal();
  if (!confirm.Confirmed()) {
    WriteValues();
    return;
  }
  if (!m_model.Slide(m_current)) return;
  // Read before the removal, since the path goes with the slide and is needed at the end for the
  // registry check.
  const std::u16string picture = m_model.MediaName(m_current, MEDIA_IMAGE);
  m_tabs.DeleteItem(m_current);
  // AddSlideTab inserts at m_nPageCount, so it must match the real number of tabs after a
  // deletion.
  m_tabs.m_nPageCount = m_tabs.GetItemCount();
  // The slide, its record and its time go together; later times move down.
  m_model.Remove(m_current);
  // Counted after the deletion, so the last remaining slide becomes selected, not a neighbour of
  // the deleted one: deleting index 1 of 5 leaves 4 tabs and selects index 3.
  const int last = m_tabs.GetItemCount() - 1;
  m_tabs.SetCurSel(last);
  Invalidate();
  RenumberTabs();
  const CMMSResContent shown = m_model.Record(m_model.Count() - 1).value_or(CMMSResContent());
  m_preview->SetPicture(C(shown.picture));
  m_preview->SetText(C(shown.text));
  m_preview->SetMusic(C(shown.music), m_skinImageFolder);
  ShowSlide(m_model.Count() - 1);
  m_slideSeconds = m_model.Seconds(last);
  // The selected tab is the current slide, so the next edit or removal
  // acts on the slide the user sees selected.
  m_current = last;
  // Asked only after the slide has left the model, or its own picture would still count as used. A
  // picture that was never registered yields a negative index, which RemoveAt turns down, so the
  // answer can be ignored.
  if (!picture.empty() && !m_model.IsMediaUsed(picture)) GetMediaRegistry().RemoveByName(picture);
  RefreshTotals();
  WriteValues();
}

void CMMSDlg::OnSelectSlide(NMHDR*, LRESULT* result) {
  // Choosing a slide interrupts the show, and the next Play starts from the first slide instead of
  // a paused one.
  KillTimer(kTimerSlideShow);
  m_resumeIndex = 0;
  m_btPlay.EnableWindow(TRUE);
  m_current = m_tabs.GetCurSel();
  if (const std::optional<CMMSResContent> shown = m_model.Record(m_current)) {
    // The duration edit still holds the previous slide's value at this point. Reading the controls
    // before taking the seconds from the model keeps that old value from landing on the new slide.
    UpdateData(TRUE);
    m_slideSeconds = m_model.Seconds(m_current);
    // Looking at a slide changes no time: a stored page of 2.5 s keeps it
    // (its whole seconds are what the edit shows).
    if (shown->duration / 1000 != m_slideSeconds) ApplySlideDuration();
    const CMMSResContent& record = *shown;
    m_preview->SetPicture(C(record.picture));
    m_preview->SetText(C(record.text));
    m_preview->SetMusic(C(record.music), m_skinImageFolder);
    ShowSlideLabel(record.text);
    ShowMusicIcon(record.music);
    ShowSlidePicture(record.picture);
    WriteValues();
  }
  if (result) *result = 0;
}

void CMMSDlg::OnSlideContextMenu(NMHDR* note, LRESULT* result) {
  // Selecting first makes the menu states below describe the current tab's slide.
  OnSelectSlide(note, result);
  UpdateContextMenu();
  CMenu* slide = m_contextMenu.GetSubMenu(0);
  if (!slide) return;
  POINT at{};
  GetCursorPos(&at);
  slide->TrackPopupMenu(TPM_LEFTBUTTON, at.x, at.y, this);
}

void CMMSDlg::UpdateContextMenu() {
  CMenu* slide = m_contextMenu.GetSubMenu(0);
  const std::optional<CMMSResContent> selected = m_model.Record(m_tabs.GetCurSel());
  if (!slide || !selected) return;
  const CMMSResContent& record = *selected;
  auto state = [](bool on) { return MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED); };
  slide->EnableMenuItem(kCmdDeleteSlide, state(m_model.Count() != 1));
  // Each submenu holds only some of these commands, so an id it lacks (state -1) is passed over.
  // Edit commands stay enabled, while a remove command needs something on the slide to remove.
  for (CMenu* sub : {slide->GetSubMenu(2), slide->GetSubMenu(3), slide->GetSubMenu(4)})
    if (sub)
      for (UINT id : {kCmdEditPicture, kCmdEditText, kCmdEditMusic, kCmdRemovePicture, kCmdRemoveText, kCmdRemoveMusic})
        if (sub->GetMenuState(id, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
          bool on = true;
          if (id == kCmdRemovePicture) on = !record.picture.empty();
          if (id == kCmdRemoveText) on = !record.text.empty();
          if (id == kCmdRemoveMusic) on = !record.music.empty();
          sub->EnableMenuItem(id, state(on));
        }
}

// ---------------------------------------------------------- durations

void CMMSDlg::SetSlideSeconds(int seconds) {
  if (!m_model.Record(m_current)) return;
  // Keeps the value the model accepted, not the one asked for: 75 comes back as 60.
  // OnSlideDurationEdit relies on this to notice a corrected entry.
  m_slideSeconds = m_model.SetSeconds(m_current, seconds);
  // Milliseconds added up: a stored page of 2.5 s counts 2.5 s.
  m_message.SetTotalSeconds(m_message.SlidesSeconds());
}

void CMMSDlg::OnSlideDurationUp() {
  m_current = m_tabs.GetCurSel();
  UpdateData(TRUE);
  // No upper check is needed here: at 60 the model is asked for 61 and keeps 60.
  SetSlideSeconds(m_slideSeconds + 1);
  WriteValues();
}

void CMMSDlg::OnSlideDurationDown() {
  m_current = m_tabs.GetCurSel();
  UpdateData(TRUE);
  // The button stops at 1 second, and a slide already at 0 stays there.
  SetSlideSeconds(m_slideSeconds > 1 ? m_slideSeconds - 1 : m_slideSeconds);
  WriteValues();
}

void CMMSDlg::OnSlideDurationEdit() {
  // The window's own writing of the values is no typing.
  if (m_applyingValues) return;
  m_current = m_tabs.GetCurSel();
  CString typed;
  m_edSlideSeconds.GetWindowText(typed);
  const int seconds = SlideSecondsFromText(typed.GetString());
  SetSlideSeconds(seconds);
  // The edit keeps what is typed while it reads as the slide's duration.
  if (seconds != m_slideSeconds) WriteValues();
  else WriteTotals();
}

void CMMSDlg::WriteTotals() {
  // The earlier flag is restored rather than cleared, so a call made while values are already
  // being written does not end the outer guard early.
  const bool keep = m_applyingValues;
  m_applyingValues = true;
  m_edSize.SetWindowText(m_message.SizeKB() == kSizeUnknown ? CString(u"?") : Label(m_message.SizeKB()));
  m_edTotal.SetWindowText(Label(m_message.TotalSeconds()));
  m_applyingValues = keep;
}

void CMMSDlg::WriteValues() {
  const bool keep = m_applyingValues;
  m_applyingValues = true;
  // Filling the duration edit raises its change notice, and the flag makes OnSlideDurationEdit
  // ignore it.
  UpdateData(FALSE);
  m_applyingValues = keep;
}

// Unlike SetSlideSeconds, this leaves the message's total untouched.
void CMMSDlg::ApplySlideDuration() {
  m_slideSeconds = std::min(m_slideSeconds, kMaxSlideSeconds);
  m_model.SetSeconds(m_current, m_slideSeconds);
}

// ---------------------------------------------------------- slide show

void CMMSDlg::OnPlay() {
  // Starts at slide 0, or at the slide where OnPause left off.
  m_playIndex = m_resumeIndex;
  m_playing = 1;
  m_btPlay.EnableWindow(FALSE);
  if (m_model.Count() > 0) PlaySlide(m_playIndex);
}

void CMMSDlg::PlaySlide(int index) {
  const std::optional<CMMSResContent> shown = m_model.Record(index);
  if (!shown) return;
  m_slideShowPeriod = static_cast<UINT>(m_model.Seconds(index)) * 1000;
  // Setting a timer with the same id replaces the running one, so each slide gets its own period:
  // 3 seconds gives 3000 ms.
  SetTimer(kTimerSlideShow, m_slideShowPeriod);
  const CMMSResContent& record = *shown;
  ShowSlideLabel(record.text);
  ShowSlidePicture(record.picture);
  ShowMusicIcon(record.music);
  PlaySlideSound(record.music);
}

void CMMSDlg::PlaySlideSound(const std::u16string& path) {
  if (path.empty() || !m_playerReady) return;
  m_player.Open(C(path));
  m_player.SetFileName(C(path));
  m_player.SetAutoStart(true);
  m_player.Play();
}

void CMMSDlg::OnTimer(UINT_PTR id) {
  if (id == kTimerSlideShow && m_playing == 1) {
    ++m_playIndex;
    // With three slides the show begins at index 0, two ticks move it to 1 and 2, and the third
    // tick reaches 3, the count, and ends it.
    if (m_playIndex == m_model.Count()) {
      // The timer runs on; its later ticks find the show stopped.
      m_playing = 0;
      m_btPlay.EnableWindow(TRUE);
      m_playIndex = 0;
      m_resumeIndex = 0;
    } else {
      PlaySlide(m_playIndex);
    }
  }
  CDialog::OnTimer(id);
}

void CMMSDlg::OnPause() {
  if (m_playerReady) m_player.Stop();
  KillTimer(kTimerSlideShow);
  // Only the slide index is kept, so Play shows the paused slide again for its full time.
  m_resumeIndex = m_playIndex;
  m_btPlay.EnableWindow(TRUE);
}

// ---------------------------------------------------------- display

void CMMSDlg::ShowSlide(int index) {
  const std::optional<CMMSResContent> shown = m_model.Record(index);
  if (!shown) return;
  // Pulls in the other controls' contents before WriteValues writes all the members back. The
  // seconds are set in between, so the slide's own value wins over the edit's.
  UpdateData(TRUE);
  const CMMSResContent& record = *shown;
  m_slideSeconds = record.duration / 1000;
  WriteValues();
  ShowSlideLabel(record.text);
  ShowSlidePicture(record.picture);
  ShowMusicIcon(record.music);
}

void CMMSDlg::ShowSlideLabel(const std::u16string& text) {
  // Up to eight characters are shown whole; "Good morning" becomes "Good mor...".
  m_labelText = C(text.size() <= kLabelChars ? text : text.substr(0, kLabelChars) + u"...");
  m_stLabel.SetText(m_labelText);
  m_stLabel.SetWindowText(m_labelText);
}

void CMMSDlg::ShowSlidePicture(const std::u16string& path) {
  Invalidate();
  m_picture.ReleaseImage();
  // Clears the old picture at once, so the previous slide's image is not seen under the new slide
  // while the file is being read.
  m_stPicture.Show(nullptr);
  m_stPicture.PictureChanged();
  // Recorded before the load starts, because PictureRead compares against it to decide whether a
  // finished picture is still wanted.
  m_shownPicture = path;
  // Display only: the file is read, never written back, and off the
  // window's thread, a GIF as its frames (one of a camera's size held the
  // window for seconds): the slide shows its picture once it is read, in
  // its area, shrunk to fit as every picture is.
  m_pictures.Load(path);
}

void CMMSDlg::PictureRead(const std::u16string& path, const pictureview::PictureLoader::Shown& shown) {
  // Reading takes time, and the user may have moved to another slide meanwhile. A picture that is
  // no longer the wanted one is not drawn here; the preview is handed the path along with its own
  // version.
  if (!path.empty() && path == m_shownPicture) m_stPicture.Show(shown[0]);
  if (m_preview) m_preview->ShowPicture(path, shown[1]);
}

void CMMSDlg::ShowMusicIcon(const std::u16string& path) {
  Invalidate();
  m_musicIcon.ReleaseImage();
  if (!path.empty())
    m_musicIcon.OpenImageFromFile((velmar::Utf16ToUtf8(m_skinImageFolder.GetString()) + "/music.png").c_str());
  // Called for an empty path too, so the icon disappears on a slide without sound.
  m_stMusicIcon.PictureChanged();
}
