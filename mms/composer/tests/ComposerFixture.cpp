/*
 * Builds the surroundings in which tests run the composer window and then reads the results back.
 * A suite shares one program folder, while each test starts with the work folder deleted and the
 * queue of box answers empty. Make creates the window on the test's own thread, so an answer to a
 * box that opens during creation must be queued before it. NoticeReceiver stands in for the
 * messages window: it copies each notice and posts an answer to a Save or Send.
 */
#include "mms/composer/tests/ComposerFixture.h"

#include <cstring>

#include "mms/composer/ComposerIds.h"
#include "platform/core/sync.h"
#include "mms/filters/ImageFilters.h"
#include "platform/window/testing.h"
#include "ui/toolkit/ResManager.h"

namespace composer::test {

namespace fs = std::filesystem;
namespace vt = velmar::testing;

std::string WriteBmp(const std::string& path, int width, int height, COLORREF colour) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 10 gives 30 bytes of pixels and a row
  // of 32.
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::string bmp = "BM";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(size, 4), put(0, 4), put(54, 4);
  put(40, 4), put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4), put(1, 2), put(24, 2);
  put(0, 4), put(static_cast<uint32_t>(row * height), 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bmp.push_back(static_cast<char>(GetBValue(colour)));
      bmp.push_back(static_cast<char>(GetGValue(colour)));
      bmp.push_back(static_cast<char>(GetRValue(colour)));
    }
    bmp.append(static_cast<size_t>(row - width * 3), '\0');
  }
  velmar::test::WriteFile(path, bmp);
  return path;
}

CString ComposerTest::Text(const char16_t* key) { return CResManager().GetString(key); }

CString ComposerTest::Skin() { return W((velmar::test::BuildBinDir() / "SKIN" / "DEFAULT").string()); }

CString ComposerTest::Wav() {
  // The sound player never reads it here: any bytes serve.
  dir_.Write("tune.wav", "RIFF");
  return W(dir_.File("tune.wav"));
}

std::string ComposerTest::Jpeg(const char* name, int width, int height) {
  const std::string bmp = Bmp("source.bmp", width, height, RGB(30, 120, 200));
  CImageFiltersP picture;
  picture.OpenImageFromFile(bmp.c_str());
  const std::string path = dir_.File(name);
  picture.SaveImagetoFile(path.c_str());
  return path;
}

// ------------------------------------------------------------ the window

void ReadyProgramFolder(const fs::path& folder) {
  // The shared items are linked to the build, but the settings file is copied, so writing to it
  // leaves the build's file alone.
  const fs::path bin = velmar::test::BuildBinDir();
  fs::create_directories(folder);
  for (const char* name : {"SKIN", "Resource", "ThemeLoader.so", "NoticeBoxes.so"})
    fs::create_symlink(bin / name, folder / name);
  fs::copy_file(bin / "App.Config.ini", folder / "App.Config.ini", fs::copy_options::overwrite_existing);
}

NoticeReceiver::NoticeReceiver(const char16_t* title) {
  CreateEx(0, nullptr, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
}

NoticeReceiver::~NoticeReceiver() { DestroyWindow(); }

std::vector<int32_t> NoticeReceiver::Operations() const {
  std::vector<int32_t> ops;
  for (const auto& r : records) {
    mmslink::MmsEditorNotice notice;
    std::memcpy(&notice, r.data(), sizeof notice);
    ops.push_back(notice.operation);
  }
  return ops;
}

LRESULT NoticeReceiver::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const auto* bytes = static_cast<const BYTE*>(data->lpData);
    // The bytes are copied because WM_COPYDATA data is valid only while the message is being
    // handled.
    records.emplace_back(bytes, bytes + data->cbData);
    const int32_t op = Operations().back();
    // The answer is posted, not sent, so the composer handles it from its message queue after this
    // call has returned. It carries back the handOver value of the notice it answers; a negative
    // draftAnswer leaves the composer without one.
    if ((op == mmslink::kEditorSave || op == mmslink::kEditorSend) && draftAnswer >= 0)
      if (HWND composer = ::FindWindowW(mmslink::kComposerWindowClass, nullptr))
        ::PostMessageW(composer, mmslink::kMsgDraftFiled, static_cast<WPARAM>(draftAnswer),
                       static_cast<LPARAM>(reinterpret_cast<const mmslink::MmsEditorNotice*>(bytes)->handOver));
    return 1;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

std::unique_ptr<velmar::test::ProgramFolder> ComposerWindowTest::folder_;

void ComposerWindowTest::SetUpTestSuite() {
  folder_ = std::make_unique<velmar::test::ProgramFolder>();
  ReadyProgramFolder(folder_->path());
}

void ComposerWindowTest::TearDownTestSuite() { folder_.reset(); }

void ComposerWindowTest::SetUp() {
  std::error_code ec;
  fs::remove_all(Work(), ec);
  vt::ClearAnswers();
}

void ComposerWindowTest::TearDown() {
  // The window goes before its object, and the answers are cleared so that an unused one cannot
  // reach the next test.
  if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
  dlg_.reset();
  vt::ClearAnswers();
  CMediaPlayerCtrl::RefuseCreation(false);
}

CMMSDlg& ComposerWindowTest::Make(std::vector<std::string> args) {
  // The new dialog is constructed before the assignment frees the previous one, so a test that
  // opens several destroys each window first.
  dlg_ = std::make_unique<CMMSDlg>(std::move(args));
  EXPECT_TRUE(dlg_->Create(kTemplateMain));
  dlg_->ShowWindow(SW_SHOW);
  return *dlg_;
}

// The window's own control: the slide page reuses some numbers.
HWND ComposerWindowTest::Control(int id) const { return ::GetDlgItem(dlg_->m_hWnd, id); }

std::u16string ComposerWindowTest::TextOf(int id) const {
  WCHAR text[512] = {};
  ::GetWindowTextW(Control(id), text, 512);
  return text;
}

bool ComposerWindowTest::Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }

void ComposerWindowTest::CollectBox() {
  vt::Answer box;
  box.threadId = GetCurrentThreadId();
  box.drive = [this](HWND b) {
    std::string all;
    for (const auto& c : vt::ReadControls(b)) all += velmar::Utf16ToUtf8(c.text) + "|";
    boxes_.push_back(all);
    // Posted, so the box closes only after this function has returned and its text is stored.
    PostMessageW(b, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(box);
}

fs::path ComposerWindowTest::Work() { return folder_->path() / mmslink::kComposerWorkFolder; }

CString ComposerWindowTest::Text(const char16_t* key) { return CResManager().GetString(key); }

}  // namespace composer::test
