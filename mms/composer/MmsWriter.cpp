// The totals after every change: the message measures itself
// (composer::Message), the window shows the size and the total time.
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MMSDlg.h"

using namespace composer;

void CMMSDlg::RefreshTotalsUnchecked() {
  UpdateData(TRUE);
  m_message.Measure(true);
  // Written as the window's own values: the duration edit's change is no
  // typing, so a loaded page time (2.5 s) is not cut to whole seconds.
  WriteValues();
}

void CMMSDlg::RefreshTotals() {
  UpdateData(TRUE);
  m_message.Measure(false);
  WriteValues();
  // Over the limit: reopen or undo the editor that made the message grow.
  if (m_message.OverLimit() && !m_inSizeReaction) ReactToSizeLimit();
}
