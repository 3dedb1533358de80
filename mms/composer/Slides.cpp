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
constexpr int kMaxSlides = 20;
constexpr int kTooManySlides = -26;
constexpr int kMaxSlideSeconds = 60;
constexpr size_t kLabelChars = 8;

CString Label(int n) { return CString(velmar::Utf8ToUtf16(std::to_string(n)).c_str()); }
CString C(const std::u16string& text) { return CString(text.c_str()); }
}  // namespace

int CMMSDlg::AddSlide() {
  if (!m_presentation) m_presentation = CreatePresentation();
  if (SlideCount(m_presentation.get()) >= kMaxSlides) {
    CMaxFrameBox box(this);
    box.DoModal();
    return kTooManySlides;
  }
  AppendEmptySlide(*m_presentation);
  AddSlideTab();
  m_current = SlideCount(m_presentation.get()) - 1;
  return 0;
}

void CMMSDlg::AddSlideTab() {
  if (!m_preview || !m_preview->GetSafeHwnd()) return;
  const int n = m_tabs.GetItemCount();
  if (n == 0) {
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

void CMMSDlg::RenumberTabs() {
  for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    CString label = Label(i + 1);
    item.pszText = const_cast<LPWSTR>(label.GetString());
    m_tabs.SetItem(i, &item);
  }
}

void CMMSDlg::OnInsertSlide() {
  UpdateData(TRUE);
  if (m_sizeKB > kMaxSizeKB) {
    CMMSMsgBox box(this);
    box.DoModal();
    UpdateData(FALSE);
    return;
  }
  if (AddSlide() == kTooManySlides) return;
  m_tabs.SetCurSel(m_tabs.GetItemCount() - 1);
  auto record = std::make_unique<CMMSResContent>();
  record->duration = kNewSlideMs;
  m_slides.push_back(std::move(record));
  m_durations[m_current] = 1;
  ShowSlide(static_cast<int>(m_slides.size()) - 1);
  RefreshTotals();
  UpdateData(FALSE);
}

void CMMSDlg::OnDeleteSlide() {
  if (m_slides.size() == 1) {
    CFrameMinHint box(this);
    box.DoModal();
    return;
  }
  m_current = m_tabs.GetCurSel();
  if (m_current < 0) {
    CDelMinNum box(this);
    box.DoModal();
    return;
  }
  if (m_current < SlideCount(m_presentation.get())) DeleteSlide();
  RefreshTotals();
}

void CMMSDlg::DeleteSlide() {
  if (SlideCount(m_presentation.get()) <= 1) {
    CFrameMinHint box(this);
    box.DoModal();
    return;
  }
  CDelMsgBox confirm(this);
  confirm.DoModal();
  if (confirm.m_nConfirmed != 1) {
    UpdateData(FALSE);
    return;
  }
  const TSlide* slide = SlideAt(m_presentation.get(), m_current);
  if (!slide) return;
  const std::u16string picture = GetMediaName(slide, MEDIA_IMAGE);
  const int32_t seconds = m_durations[m_current];
  std::copy(m_durations + m_current + 1, m_durations + kMaxSlides, m_durations + m_current);
  m_durations[kMaxSlides - 1] = 1;
  m_tabs.DeleteItem(m_current);
  m_tabs.m_nPageCount = m_tabs.GetItemCount();
  m_totalSeconds -= seconds;
  RemoveSlide(*m_presentation->slides, m_current);
  const int last = m_tabs.GetItemCount() - 1;
  m_tabs.SetCurSel(last);
  Invalidate();
  RenumberTabs();
  if (m_current < static_cast<int>(m_slides.size())) m_slides.erase(m_slides.begin() + m_current);
  const CMMSResContent& shown = *m_slides.back();
  m_preview->SetPicture(C(shown.picture));
  m_preview->SetText(C(shown.text));
  m_preview->SetMusic(C(shown.music), m_skinImageFolder);
  ShowSlide(static_cast<int>(m_slides.size()) - 1);
  m_slideSeconds = m_durations[last];
  // The selected tab is the current slide, so the next edit or removal
  // acts on the slide the user sees selected.
  m_current = last;
  bool used = false;
  for (int i = 0; i < SlideCount(m_presentation.get()) && !picture.empty(); ++i) {
    const TSlide* other = SlideAt(m_presentation.get(), i);
    for (int type : {MEDIA_TEXT, MEDIA_IMAGE, MEDIA_AUDIO}) used = used || GetMediaName(other, type) == picture;
  }
  if (!picture.empty() && !used) GetMediaRegistry().RemoveByName(picture);
  RefreshTotals();
  UpdateData(FALSE);
}

void CMMSDlg::OnSelectSlide(NMHDR*, LRESULT* result) {
  KillTimer(kTimerSlideShow);
  m_resumeIndex = 0;
  m_btPlay.EnableWindow(TRUE);
  m_current = m_tabs.GetCurSel();
  if (m_current >= 0 && m_current < static_cast<int>(m_slides.size())) {
    UpdateData(TRUE);
    m_slideSeconds = m_durations[m_current];
    ApplySlideDuration();
    const CMMSResContent& record = *m_slides[static_cast<size_t>(m_current)];
    m_preview->SetPicture(C(record.picture));
    m_preview->SetText(C(record.text));
    m_preview->SetMusic(C(record.music), m_skinImageFolder);
    ShowSlideLabel(record.text);
    ShowMusicIcon(record.music);
    ShowSlidePicture(record.picture);
    UpdateData(FALSE);
  }
  if (result) *result = 0;
}

void CMMSDlg::OnSlideContextMenu(NMHDR* note, LRESULT* result) {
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
  const int selected = m_tabs.GetCurSel();
  if (!slide || selected < 0 || selected >= static_cast<int>(m_slides.size())) return;
  const CMMSResContent& record = *m_slides[static_cast<size_t>(selected)];
  auto state = [](bool on) { return MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED); };
  slide->EnableMenuItem(kCmdDeleteSlide, state(SlideCount(m_presentation.get()) != 1));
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
  if (m_current < 0 || m_current >= static_cast<int>(m_slides.size())) return;
  // Held to 0..60: a negative duration would make a negative slide, total
  // and timer period.
  seconds = std::clamp(seconds, 0, kMaxSlideSeconds);
  m_slideSeconds = seconds;
  m_slides[static_cast<size_t>(m_current)]->duration = seconds * 1000;
  m_durations[m_current] = seconds;
  m_totalSeconds = std::accumulate(m_durations, m_durations + std::min(m_tabs.GetItemCount(), kMaxSlides), 0);
  ApplySlideDuration();
}

void CMMSDlg::OnSlideDurationUp() {
  m_current = m_tabs.GetCurSel();
  UpdateData(TRUE);
  SetSlideSeconds(m_slideSeconds + 1);
  UpdateData(FALSE);
}

void CMMSDlg::OnSlideDurationDown() {
  m_current = m_tabs.GetCurSel();
  UpdateData(TRUE);
  SetSlideSeconds(m_slideSeconds > 1 ? m_slideSeconds - 1 : m_slideSeconds);
  UpdateData(FALSE);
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
  const bool keep = m_applyingValues;
  m_applyingValues = true;
  m_edSize.SetWindowText(m_sizeKB == kSizeUnknown ? CString(u"?") : Label(m_sizeKB));
  m_edTotal.SetWindowText(Label(m_totalSeconds));
  m_applyingValues = keep;
}

void CMMSDlg::WriteValues() {
  const bool keep = m_applyingValues;
  m_applyingValues = true;
  UpdateData(FALSE);
  m_applyingValues = keep;
}

void CMMSDlg::ApplySlideDuration() {
  m_slideSeconds = std::min(m_slideSeconds, kMaxSlideSeconds);
  TSlide* slide = SlideAt(m_presentation.get(), m_current);
  if (!slide) return;
  const int32_t ms = m_slideSeconds * 1000;
  slide->duration = std::max(ms, 0);
  SetMediaDuration(ms, *slide);
  NormaliseSlideTiming(*slide);
}

// ---------------------------------------------------------- slide show

void CMMSDlg::OnPlay() {
  m_playIndex = m_resumeIndex;
  m_playing = 1;
  m_btPlay.EnableWindow(FALSE);
  if (SlideCount(m_presentation.get()) > 0) PlaySlide(m_playIndex);
}

void CMMSDlg::PlaySlide(int index) {
  if (index < 0 || index >= static_cast<int>(m_slides.size())) return;
  m_slideShowPeriod = static_cast<UINT>(m_durations[index]) * 1000;
  SetTimer(kTimerSlideShow, m_slideShowPeriod);
  const CMMSResContent& record = *m_slides[static_cast<size_t>(index)];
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
  if (m_playing == 1) {
    ++m_playIndex;
    if (m_playIndex == static_cast<int>(m_slides.size())) {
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
  m_resumeIndex = m_playIndex;
  m_btPlay.EnableWindow(TRUE);
}

// ---------------------------------------------------------- display

void CMMSDlg::ShowSlide(int index) {
  if (index < 0 || index >= static_cast<int>(m_slides.size())) return;
  UpdateData(TRUE);
  const CMMSResContent& record = *m_slides[static_cast<size_t>(index)];
  m_slideSeconds = record.duration / 1000;
  WriteValues();
  ShowSlideLabel(record.text);
  ShowSlidePicture(record.picture);
  ShowMusicIcon(record.music);
}

void CMMSDlg::ShowSlideLabel(const std::u16string& text) {
  m_labelText = C(text.size() <= kLabelChars ? text : text.substr(0, kLabelChars) + u"...");
  m_stLabel.SetText(m_labelText);
  m_stLabel.SetWindowText(m_labelText);
}

void CMMSDlg::ShowSlidePicture(const std::u16string& path) {
  Invalidate();
  m_gifPicture.Stop();
  m_gifPicture.UnLoad();
  m_picture.ReleaseImage();
  if (!path.empty() && C(GetFileExtension(path)).CompareNoCase(u"GIF") == 0) {
    if (m_gifPicture.Load(C(path))) {
      m_gifPicture.Draw();
      CRect area;
      m_stPicture.GetClientRect(&area);
      const SIZE size = m_gifPicture.GetSize();
      m_gifPicture.SetWindowPos(nullptr, 380 + area.CenterPoint().x - size.cx / 2,
                                96 + area.CenterPoint().y - size.cy / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      m_gifPicture.ShowWindow(SW_SHOW);
    }
    return;
  }
  m_gifPicture.ShowWindow(SW_HIDE);
  // Display only: the file is read, never written back.
  m_picture.OpenImageFromFile(velmar::Utf16ToUtf8(path).c_str());
}

void CMMSDlg::ShowMusicIcon(const std::u16string& path) {
  Invalidate();
  m_musicIcon.ReleaseImage();
  if (!path.empty())
    m_musicIcon.OpenImageFromFile((velmar::Utf16ToUtf8(m_skinImageFolder.GetString()) + "/music.png").c_str());
}
