// Slides: adding them with their tabs, and showing the current one.
#include "mms/composer/ComposerIds.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/MMSDlg.h"
#include "platform/core/utf.h"

using namespace composer;

namespace {
constexpr int kMaxSlides = 20;
constexpr int kTooManySlides = -26;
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
  const CString label(velmar::Utf8ToUtf16(std::to_string(n + 1)).c_str());
  if (n == 0) {
    m_tabs.AddPage(label, m_preview);
  } else {
    m_tabs.InsertItem(m_tabs.m_nPageCount, label);
    ++m_tabs.m_nPageCount;
    m_preview->ShowWindow(SW_SHOW);
  }
  m_preview->SetPicture(CString());
  m_preview->SetText(CString());
  m_preview->SetMusic(CString(), CString());
  Invalidate();
}
