#pragma once
// The interface of every UI plug-in object. A host program (the main program,
// the dial-up program) loads a plug-in library from the folder "UIPlugIn" of
// the program folder, calls its export PluginGetModule for one new object, and
// from then on drives the plug-in's window only through these operations, all
// on its window thread.
//
// Hosts and plug-ins are built apart: the slot order below is part of the
// interface and never changes. Each library keeps its own heap, so a host
// never frees a plug-in object itself; it deletes it through the virtual
// destructor, whose code lives in the plug-in library.
//
// Every operation but Create does nothing (GetLoadState gives 0) while the
// plug-in's main window object does not exist.
#include "platform/core/types.h"

class PluginModule {
 public:
  PluginModule() = default;
  // Deletes the main window object, if any.
  virtual ~PluginModule() {}

  // The host switches to the plug-in while its window exists; the plug-in may
  // read its data again.
  virtual void Refresh() = 0;
  // Releases the loaded data (lists, caches, links to other plug-ins) before
  // the host deletes the object; the window stays until the destructor.
  virtual void Close() = 0;
  // Shows the main window normally and puts it at the top of the z-order,
  // without moving or sizing it.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Creates the main window: a modeless dialog of the plug-in's own template
  // with no parent window, which keeps `host` as its host window.
  // `requestMessage` is the message number by which the plug-in may notify
  // the host (1125 at start-up).
  virtual void Create(HWND host, UINT requestMessage) = 0;
  // Writes the main window's handle to `*window` when the window exists;
  // otherwise leaves it unchanged. `reserved` is not used.
  virtual void GetWindowHandle(HWND* window, void* reserved) = 0;
  // No host calls it.
  virtual void Reserved(void* reserved) = 0;
  // Non-zero when the plug-in is about to start a load that reports its
  // progress (the host then runs its wait window), else 0.
  virtual int GetLoadState() = 0;
  // The address of the host's messages-plug-in pointer, kept by the plug-ins
  // that send SMS through the messages plug-in; the others ignore it.
  virtual void SetMessagePlugin(PluginModule** messagesPlugin) {}

  // Optional version text and display name (no operation returns them).
  const char* m_pszVersion = nullptr;
  const char* m_pszName = nullptr;
};

// Every plug-in library exports this by name (C linkage): a new plug-in
// object allocated by the library, null when the allocation fails.
extern "C" PluginModule* PluginGetModule();
using PFN_PluginGetModule = PluginModule* (*)();
