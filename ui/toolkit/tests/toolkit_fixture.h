#pragma once
// A fresh program folder per test, and modeless dialogs of a template.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/mfc.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/Job.h"

class ToolkitTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& name, const std::string& text) { program_.Write(name, text); }
  std::string ReadFile(const std::string& name) { return program_.Read(name); }
  bool Exists(const std::string& name) { return program_.Exists(name); }

  velmar::test::ProgramFolder program_;
  const std::string dir_ = program_.path().string();
};

// Records what the toolkit reports as called off the window's thread
// (toolkit::WindowThread, the job base) instead of ending the process.
class ThreadFaultsTest : public ::testing::Test {
 protected:
  static inline std::vector<std::string> faults;
  void SetUp() override {
    faults.clear();
    toolkit::SetThreadFaultHandler([](const char* what) { faults.emplace_back(what); });
  }
  void TearDown() override { toolkit::SetThreadFaultHandler(nullptr); }
};

// A small top-level window of `proc` (its class `className` registered
// here) titled `title`; null when it could not be made.
inline HWND MakeTestWindow(const char16_t* className, WNDPROC proc, const char16_t* title, DWORD style = WS_POPUP) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, title, style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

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
