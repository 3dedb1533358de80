// Bookmarks and the call log. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include "device/store/localstore/LocalStoreInternal.h"

int CBI_DBOP::GetBookMarkCount(_MEC_LOCATION location) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextBookMark(_MEC_BOOKMARK_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteBookMark(UINT index, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllBookMark(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveBookMark(_MEC_BOOKMARK_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SetBookMark(_MEC_BOOKMARK_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_DBOP::GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstCallLog(_MEC_CALLLOG_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextCallLog(_MEC_CALLLOG_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteCallLog(UINT index, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveCallLog(_MEC_CALLLOG_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_DBOP::GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) { return -1; }
