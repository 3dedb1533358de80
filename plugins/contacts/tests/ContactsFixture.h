#pragma once
// What the contacts window's tests share: a program folder with the default
// skin and texts, and small readers of what the window shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

namespace contacts::test {

namespace fs = std::filesystem;

// Puts the default skin and texts, the skin loader, the notice boxes and
// the plug-in into a program folder.
inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "ContactsPane"); }

// The skin and texts, and the facade and card formats the window loads by
// name: links to the libraries this process runs (a second copy would be a
// second device layer and a second set of the card formats' tables).
inline void AddDeviceLibraries(const fs::path& dir) {
  AddSkin(dir);
  for (const char* library : {"DeviceFacade.so", "CardFormats.so"})
    fs::create_symlink(velmar::test::BuildBinDir() / library, dir / library);
}

// The phone's program folder ready for the window: skin, texts, the
// device libraries, and the port of the phone-side server.
inline void ReadyForThePhone(phonelink::AndroidPhoneLink& link) {
  AddDeviceLibraries(link.Folder().path());
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
}

// Starts the device layer on the simulated phone and shows the window's
// phone store, in the order the main program tells a window of a new link.
inline void OpenThePhoneStore(CContactsPaneDlg& dlg, phonelink::AndroidPhoneLink& link) {
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  HWND w = dlg.GetSafeHwnd();
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w, kMsgActivate, 1, 0);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStorePhone)));
}

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), ConfigFile());
  }
  CString ConfigFile() const { return CString(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str()); }
  // Changes one English text.
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
  // A phone of two slots with a card in each.
  void TwoSims() {
    SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", 1);
    SetInt(u"USIM_SECTION", u"USIM2_STATUS", 1);
  }
};

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

inline std::string TextOf(HWND window) {
  WCHAR buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return velmar::Utf16ToUtf8(buffer);
}

// The contacts window with its notice boxes recorded as lines ("progress
// <operation>/<total>", "step <n>", "close", "tell <text>"); the progress box
// reads as cancelled once `cancelAfter` steps were shown.
class NoticeRecorder : public CContactsPaneDlg {
 public:
  std::vector<std::string> told;
  int cancelAfter = 0;
  int steps = 0;
  int Notice(const CString& text, int style, int operation, int total) override {
    if (style == 8) told.push_back("progress " + std::to_string(operation) + "/" + std::to_string(total));
    else told.push_back("tell " + Utf8(text));
    return style == 8 ? 0 : 1;
  }
  void ProgressStep(int step) override {
    told.push_back("step " + std::to_string(step));
    steps = step;
  }
  void ProgressClose() override { told.push_back("close"); }
  int ProgressCancelled() override { return cancelAfter && steps >= cancelAfter ? 1 : 0; }
};

// The labels of the tree's root nodes, in order.
inline std::vector<std::string> RootLabels(CTreeCtrl& tree) {
  std::vector<std::string> labels;
  for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) labels.push_back(Utf8(tree.GetItemText(i)));
  return labels;
}

}  // namespace contacts::test
