#pragma once
// CPackagesPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the applications window only through it.
#include "plugins/apps/PackagesPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CPackagesPanePlugIn : public CPanePlugIn<CPackagesPaneDlg> {
 public:
  CPackagesPanePlugIn() : CPanePlugIn("PackagesPane Plugin") {}
};
