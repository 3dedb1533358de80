// CBI_BookMark_Diag_Base: an Android phone's bookmarks, over the same
// record commands as the base class.
#include "device/services/bookmarks/CBI_BookMark.h"

// Forwards each phone-side operation unchanged to the base class, so an Android phone behaves as
// the base does while keeping overrides of its own. The class name before each call matters: it
// turns off virtual dispatch, and without it a method would call itself without end. Routing, the
// PC side and the store are inherited as they are.
CBI_BookMark_Diag_Base::CBI_BookMark_Diag_Base() = default;
CBI_BookMark_Diag_Base::~CBI_BookMark_Diag_Base() = default;

_MEC_ERROR CBI_BookMark_Diag_Base::LoadBookMarkFromMe() { return CBI_BookMark_Base::LoadBookMarkFromMe(); }
int CBI_BookMark_Diag_Base::GetMeBookMarkCount() { return CBI_BookMark_Base::GetMeBookMarkCount(); }
_MEC_ERROR CBI_BookMark_Diag_Base::GetMeFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  return CBI_BookMark_Base::GetMeFirstBookMark(record);
}
_MEC_ERROR CBI_BookMark_Diag_Base::GetMeNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  return CBI_BookMark_Base::GetMeNextBookMark(record);
}
_MEC_ERROR CBI_BookMark_Diag_Base::DeleteMeBookMark(UINT index) { return CBI_BookMark_Base::DeleteMeBookMark(index); }
_MEC_ERROR CBI_BookMark_Diag_Base::DeleteAllMeBookMark() { return CBI_BookMark_Base::DeleteAllMeBookMark(); }
_MEC_ERROR CBI_BookMark_Diag_Base::SaveBookMarkToMe(_MEC_BOOKMARK_RECORD* record) {
  return CBI_BookMark_Base::SaveBookMarkToMe(record);
}
_MEC_ERROR CBI_BookMark_Diag_Base::SetBookMarkToMe(_MEC_BOOKMARK_RECORD* record) {
  return CBI_BookMark_Base::SetBookMarkToMe(record);
}
