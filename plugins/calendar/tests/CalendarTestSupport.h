#pragma once
// What the calendar's window and editor tests share: a program folder with
// the default skin and the plug-in, a device layer of the test's own, and
// entries.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "device/services/facade/DeviceFacade.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"
#include "platform/tracesink/TraceSink.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

namespace calendar::test {

namespace fs = std::filesystem;

inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "AgendaPane"); }

// The linked phone's program folder made ready for the calendar: the skin,
// the plug-in, the device facade, and the port of the phone-side server.
inline void ReadyForTheCalendar(phonelink::AndroidPhoneLink& link) {
  AddSkin(link.Folder().path());
  fs::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so", link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
}

// The host's wait window, which the activation's load reports to and closes.
inline HWND OpenHostWaitWindow() {
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, u"CalendarSupportWait", &wc)) {
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"CalendarSupportWait";
    RegisterClassW(&wc);
  }
  return CreateWindowExW(0, u"CalendarSupportWait", u"Velmar - please wait", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

// The device layer started on the linked phone, the window told the link is
// up and activated behind the host's wait window: true once the
// activation's load has shown it.
inline bool ConnectAndActivate(CAgendaPaneDlg& window, phonelink::AndroidPhoneLink& link) {
  HWND w = window.GetSafeHwnd();
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  if (MEC_Startup(0, &phone, true, MEC_CONNECT_USB) != MEC_ERROR_SUCCESS) return false;
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w, kMsgActivate, 1, 0);
  OpenHostWaitWindow();
  return velmar::testing::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 30000);
}

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    CString file(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str());
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), file);
  }
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
};

inline std::string TextOf(HWND window) {
  WCHAR buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return velmar::Utf16ToUtf8(buffer);
}

inline std::string Label(CTreeCtrl& tree, HTREEITEM node) { return velmar::Utf16ToUtf8(tree.GetItemText(node).GetString()); }

inline _MEC_CALENDAR Entry(uint32_t index, int location, int date, const char16_t* subject) {
  _MEC_CALENDAR e{};
  e.CalendarIndex = index;
  e.Location = location;
  e.StartDate = e.EndDate = date;
  e.StartTime = 930;
  std::u16string s(subject);
  std::copy(s.begin(), s.end(), e.Subject);
  return e;
}

// A device layer of the test's own: entries and counts per store.
class FakeDevice : public CalendarDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }
  std::map<int, std::vector<_MEC_CALENDAR>> entries;
  int pcCount = 0;
  PhoneCounts phone;
  int phoneReads = 0;
  std::vector<_MEC_CALENDAR> ReadEntries(_MEC_LOCATION location) override { return entries[location]; }
  _MEC_ERROR LoadPhone(const Progress& progress) override {
    ++phoneReads;
    const int total = static_cast<int>(entries[kLocationPhone].size());
    if (duringLoad) duringLoad();
    for (int i = 0; i < total; ++i)
      if (!progress(kLocationPhone, i, total)) return MEC_ERROR_FAILURE;
    if (afterProgress) afterProgress();
    return loadAnswer;
  }
  // Run on the load's thread.
  std::function<void()> duringLoad, afterProgress;
  _MEC_ERROR loadAnswer = MEC_ERROR_SUCCESS;
  // Saved entries, as handed over; a new one gets the next index. With
  // `keeps` a saved entry also joins `entries`, as a store holds it; the
  // `failSave`-th save from now (1 the next) fails.
  std::vector<_MEC_CALENDAR> saved;
  _MEC_ERROR saveAnswer = MEC_ERROR_SUCCESS;
  bool keeps = false;
  int failSave = 0;
  // The thread of each save and delete.
  std::vector<std::thread::id> writeThreads;
  _MEC_ERROR SaveEntry(_MEC_CALENDAR& entry) override {
    writeThreads.push_back(std::this_thread::get_id());
    if (saveAnswer != MEC_ERROR_SUCCESS) return saveAnswer;
    if (failSave > 0 && --failSave == 0) return MEC_ERROR_FAILURE;
    if (entry.nSaveMode == 0) entry.CalendarIndex = static_cast<uint32_t>(100 + saved.size());
    saved.push_back(entry);
    if (keeps) entries[entry.Location].push_back(entry);
    return MEC_ERROR_SUCCESS;
  }
  // The stores' records, byte for byte, as a dump of the store gives them.
  std::string Dump() {
    std::string bytes;
    for (auto& [location, list] : entries)
      for (const _MEC_CALENDAR& e : list) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    return bytes;
  }
  // Deletions asked, as "location:index"; the indexes in `refuseDelete`
  // fail and stay.
  std::vector<std::string> deleted;
  std::vector<uint32_t> refuseDelete;
  _MEC_ERROR deleteAllAnswer = MEC_ERROR_SUCCESS;
  // The stores that cannot be emptied.
  std::vector<int> refuseDeleteAll;
  _MEC_ERROR DeleteEntry(_MEC_LOCATION location, UINT index) override {
    writeThreads.push_back(std::this_thread::get_id());
    if (std::find(refuseDelete.begin(), refuseDelete.end(), index) != refuseDelete.end()) return MEC_ERROR_FAILURE;
    deleted.push_back(std::to_string(location) + ":" + std::to_string(index));
    auto& list = entries[location];
    list.erase(std::remove_if(list.begin(), list.end(), [&](const _MEC_CALENDAR& e) { return e.CalendarIndex == index; }),
               list.end());
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR DeleteAll(_MEC_LOCATION location) override {
    if (deleteAllAnswer != MEC_ERROR_SUCCESS) return deleteAllAnswer;
    if (std::find(refuseDeleteAll.begin(), refuseDeleteAll.end(), location) != refuseDeleteAll.end())
      return MEC_ERROR_FAILURE;
    deleted.push_back(std::to_string(location) + ":all");
    entries[location].clear();
    return MEC_ERROR_SUCCESS;
  }
  int PcCount() override { return pcCount; }
  PhoneCounts PhoneCount() override { return phone; }
};

// The window's boxes told to the test, one line each: "ask " or "tell "
// and the text of a titled question or notice ("plain " untitled),
// "progress <operation>/<total>", "step <n>", "close". Questions are
// answered from `answers`, then with `answer`; the box reads as cancelled
// once `cancelAfter` steps were made.
struct ToldNotices : toolkit::Notices {
  std::vector<std::string> told;
  std::deque<int> answers;
  int answer = 1;
  int cancelAfter = 0;
  int steps = 0;
  int Notice(const CString& text, const CString& caption, int style) override {
    const std::string line = velmar::Utf16ToUtf8(text.GetString());
    told.push_back((caption.IsEmpty() ? "plain " : style == 2 ? "ask " : "tell ") + line);
    if (style != 2) return 1;
    if (answers.empty()) return answer;
    const int given = answers.front();
    answers.pop_front();
    return given;
  }
  void OpenProgress(const CString&, const CString&, int operation, int total) override {
    told.push_back("progress " + std::to_string(operation) + "/" + std::to_string(total));
  }
  void StepProgress(int step) override {
    told.push_back("step " + std::to_string(step));
    steps = step;
  }
  void CloseProgress() override { told.push_back("close"); }
  bool ProgressCancelled() override { return cancelAfter && steps >= cancelAfter; }
};

// The calendar window with its boxes told (`Boxes` a ToldNotices).
template <class Boxes = ToldNotices>
class ToldWindow : public CAgendaPaneDlg {
 public:
  ToldWindow() { SetNotices(boxes); }
  Boxes boxes;
  std::vector<std::string>& told = boxes.told;
  std::deque<int>& answers = boxes.answers;
  int& answer = boxes.answer;
  int& cancelAfter = boxes.cancelAfter;
  int& steps = boxes.steps;
};

}  // namespace calendar::test
