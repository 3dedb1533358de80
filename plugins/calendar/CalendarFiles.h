#pragma once
// CalendarFiles: the calendar's CSV and text files as a class of their own
// beside the model: the export of the selection with its file choice and
// messages, and the import of a file into the stores its lines name (a line
// that names none into the store shown), checked whole and saved whole or
// not at all (CalendarStores.h), with a progress box and a message that says
// how many entries came in and where. It asks the window
// only through ExchangeHost.
#include "platform/window/mfc.h"
#include "plugins/calendar/ExchangeHost.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/ResManager.h"

namespace calendar {

class CalendarFiles {
 public:
  explicit CalendarFiles(ExchangeHost& host) : m_host(host) {}

  // The commands: the file dialogs, then the writers and readers below.
  void ExportCsv();
  void ExportText();
  void ImportCsv();
  void ImportText();
  // The export list to `path`; false when the file could not be written.
  bool WriteCsvFile(const CString& path);
  bool WriteTextFile(const CString& path);
  // A file into the stores its lines name; false when it could not be read.
  bool ReadCsvFile(const CString& path);
  bool ReadTextFile(const CString& path);

  // What the file rules ask on the way (the window's, through its host).
  ExchangeHost& Host() { return m_host; }
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }
  // The text of `key` with a count in it, in the singular for one.
  CString CountText(const char16_t* key, int count) const { return toolkit::FormatCountText(m_texts, key, count); }

 private:
  ExchangeHost& m_host;
  CResManager m_texts;
};

}  // namespace calendar
