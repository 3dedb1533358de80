#pragma once
// What makes one stand-in library stand in for one plug-in; each library
// defines its record in a source of its own that the build writes
// (plugins/standin/CMakeLists.txt), and the window code is compiled once.
#include "platform/core/types.h"

struct StandInConfig {
  const char* name;     // the plug-in's library name ("OptionsPane")
  UINT dialogTemplate;  // a template number of its own
  UINT activation;      // the activation message the module view sends it
  // How the module view reads its load state: the state that means "no load
  // runs", and whether the host ever waits for the load.
  int idleState;
  bool hostWaits;
  // Whether the window takes the host's place when it comes up.
  bool hidesHost;
};

// Hidden: every stand-in loaded into one process keeps its own.
extern const StandInConfig kStandInConfig __attribute__((visibility("hidden")));
