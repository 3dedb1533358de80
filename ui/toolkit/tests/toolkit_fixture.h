#pragma once
// A fresh program folder per test, and modeless dialogs of a template.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/mfc.h"
#include "tools/testsupport/TestSupport.h"

class ToolkitTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& name, const std::string& text) { program_.Write(name, text); }
  std::string ReadFile(const std::string& name) { return program_.Read(name); }
  bool Exists(const std::string& name) { return program_.Exists(name); }

  velmar::test::ProgramFolder program_;
  const std::string dir_ = program_.path().string();
};

// A modeless dialog of class `Dlg` made from a template registered here
// (a popup without parent); null when it could not be made.
template <class Dlg>
std::unique_ptr<Dlg> MakeDialog(UINT id, const char16_t* title, RECT rect, DWORD style,
                                std::vector<velmar::DialogItem> items = {}) {
  velmar::DialogTemplate t;
  t.id = id;
  t.title = title;
  t.rect = rect;
  t.style = style;
  t.items = std::move(items);
  velmar::RegisterDialogTemplate(t);
  auto dlg = std::make_unique<Dlg>();
  if (!dlg->Create(id, nullptr)) return nullptr;
  return dlg;
}
