#include "plugins/conversations/ConversationRows.h"

#include "platform/controls/commctrl.h"

namespace conversations {

void FillConversationRows(CMultiLineListCtrl& list, const std::vector<RowTexts>& rows) {
  list.SetRedraw(FALSE);
  if (list.GetItemCount() > 0) list.DeleteAllItems();
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list.m_clrSeparator = RGB(138, 138, 138);
  // Each head is expanded as soon as it is in: its continuation row then
  // goes to the end of the list, never into its middle.
  for (size_t k = 0; k < rows.size(); ++k) {
    const int r = static_cast<int>(2 * k);
    if (list.InsertItem(r, u"") < 0) break;
    list.SetItemText(r, 0, rows[k].column0);
    list.SetItemText(r, 1, rows[k].column1);
    list.ExpandRow(r);
  }
  list.SetRedraw(TRUE);
  list.Invalidate();
}

}  // namespace conversations
