// Messages and message folders. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include "device/store/localstore/LocalStoreInternal.h"

int CBI_DBOP::GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status, _MEC_LOCATION location, _MEC_MSG_NUM countKind) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstMessage(_MEC_MSG_MESSAGE* message) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextMessage(_MEC_MSG_MESSAGE* message) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteMessage(_MEC_MSG_TYPE type, UINT index, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllMessages(_MEC_LOCATION location, _MEC_MSG_TYPE type) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SetMessageStatus(_MEC_MSG_TYPE type, UINT boxId, UINT index, int readFlag, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveMessage(_MEC_MSG_MESSAGE* message) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SetMessage(_MEC_MSG_MESSAGE* message) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetFirstMessageBox(_MEC_MSG_BOX* box) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextMessageBox(_MEC_MSG_BOX* box) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveMessageBox(_MEC_MSG_BOX* box) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteMessageBox(UINT boxId, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllMessageBox(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SetMessageBox(_MEC_MSG_BOX* box) { return MEC_ERROR_NOT_SUPPORTED; }
