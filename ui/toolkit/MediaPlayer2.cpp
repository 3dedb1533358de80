/*
 * Creates the control from the older player's class id, passing on the caller's arguments.
 */
#include "ui/toolkit/MediaPlayer2.h"

IMPLEMENT_DYNCREATE(CMediaPlayer2, CWnd)

BOOL CMediaPlayer2::Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(velmar::media::kMediaPlayerClassId, windowName, style, rect, parent, id);
}
