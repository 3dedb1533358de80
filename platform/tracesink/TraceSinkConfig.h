#pragma once
// TraceSink's INI-file class: integer reads and writes of one file named by
// its full path (the dial-up service keeps the phone book with it). It lives in
// namespace tracesink so that it never meets the UI toolkit's CCommonConfig.
#include "platform/core/cstring.h"

namespace tracesink {

class CCommonConfig {
 public:
  explicit CCommonConfig(const CString& path);
  virtual ~CCommonConfig();

  int ReadInteger(const CString& section, const CString& key, int def) const;
  // true when the file was written.
  bool WriteInteger(const CString& section, const CString& key, int value) const;

 private:
  CString m_path;
};

}  // namespace tracesink
