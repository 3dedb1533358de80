#pragma once
// CMediaPlayer2: the older media player control as the composer's main
// window (and the preview) use it: invisible, one sound at a time, driven by
// the control's dispatch calls only.
#include "platform/controls/mediaplayer.h"

class CMediaPlayer2 : public CMediaPlayerCtrl {
  DECLARE_DYNCREATE(CMediaPlayer2)
 public:
  // The control of the older player's class id; FALSE when it cannot be
  // made (the caller goes on without sound).
  virtual BOOL Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  void SetAutoStart(bool start) { Invoke(1017, DISPATCH_PROPERTYPUT, {start}); }
  void Open(const CString& path) { Invoke(2010, DISPATCH_METHOD, {std::u16string(path.GetString())}); }
  void SetFileName(const CString& path) { Invoke(1026, DISPATCH_PROPERTYPUT, {std::u16string(path.GetString())}); }
  void Play() { Invoke(2001, DISPATCH_METHOD); }
  void Stop() { Invoke(2003, DISPATCH_METHOD); }

 protected:
  using CWnd::Create;
};
