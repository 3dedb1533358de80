#pragma once
// NotesBridge: the exchange with a desktop notes program through its
// outside bridge program, beside the model. The export hands each selected
// contact alone to the bridge in "notesw.ini", the import stores the
// contacts the bridge left in "notesr.ini" through the row import. The
// bridge is the program "PimBridge" of the program folder, started with an
// argument vector (never through a command interpreter), the notes
// program's folder added to its PATH; the exchange waits for it in the wait
// window, stops it when it has not ended in time, and takes a failure it
// reports (its exit status) as one. It asks the window only through
// ExchangeHost.
#include <vector>

#include "platform/core/cstring.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "plugins/contacts/exchange/RowImport.h"
#include "ui/toolkit/ResManager.h"

namespace contacts {

class NotesBridge {
 public:
  NotesBridge(ExchangeHost& host, RowImport& rows) : m_host(host), m_rows(rows) {}

  // The bridge's two files in the program folder.
  void InitPaths();
  // Finds the notes program through its registry class entries; true with
  // its folder in `Folder()`.
  bool FindNotesPath();
  const CString& Folder() const { return m_folder; }
  void ForgetFolder() { m_folder.Empty(); }

  enum class Run { Done, NotesNotFound, NotStarted, TimedOut, Failed };
  // Runs the bridge with "-write" or "-read" and waits for it in the wait
  // window, at most `timeoutMs`; tells the user what kept it from running
  // or ending, or the failure it reported (an exit status other than 0).
  Run RunBridge(bool write);
  // Each of `contacts` alone into "notesw.ini", then a bridge run; the
  // success box once at the end.
  void Export(const std::vector<ContactRef>& contacts);
  // The bridge's "notesr.ini" into the store of the selected node.
  void Import();

  // A bridge that has not ended by then is stopped.
  int timeoutMs = 60000;

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }

  ExchangeHost& m_host;
  RowImport& m_rows;
  CResManager m_texts;
  CString m_folder, m_writePath, m_readPath;
};

}  // namespace contacts
