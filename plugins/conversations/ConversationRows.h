#pragma once
// The conversations in a multi-line list: each one a head row (name, number
// and count) expanded into its continuation row (preview and time).
#include <vector>

#include "plugins/conversations/ConversationsModel.h"
#include "plugins/conversations/MultiLineListCtrl.h"

namespace conversations {

// Empties `list` and shows `rows` in it, two rows each, redrawn once. The
// separator becomes the conversation list's grey.
void FillConversationRows(CMultiLineListCtrl& list, const std::vector<RowTexts>& rows);

}  // namespace conversations
