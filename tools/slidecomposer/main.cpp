// SlideComposer stand-in: the MMS composer is not built yet. It takes the
// composer's arguments, shows receivers, subject and a text in a plain
// window, writes the text as a one-page MMS into its work folder and hands
// the messages window the composer's notice record. Every start, notice and
// end is a line of "SlideComposer.log" in the program folder.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mms/codec/MmsCodec.h"
#include "platform/controls/clipboard.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "plugins/messages/MmsEditorLink.h"
#include "ui/toolkit/ResManager.h"

namespace {

using messages::MmsEditorNotice;

constexpr UINT kTemplate = 100;
constexpr int kIdReceivers = 1001, kIdSubject = 1002, kIdText = 1003;
constexpr int kIdSend = 1010, kIdSave = 1011, kIdPick = 1012;
// The same number as kIdReceivers, without a clash: this is a message number, while a control id
// travels inside WM_COMMAND.
constexpr UINT WM_LANGUAGE_CHANGED = 1001;
constexpr UINT WM_CONTACTS_CHOSEN = 1111;
constexpr UINT WM_MMS_EDITOR_QUIT = 2010;

std::string Folder() { return velmar::ProgramFolder(); }

// The stream lives for this one statement, so the line is written out and the file closed before
// the caller goes on.
void Log(const std::string& line) { std::ofstream(Folder() + "/SlideComposer.log", std::ios::app) << line << "\n"; }

// Looks the string up on each call, so OnLanguage can refresh the caption by asking again.
CString Title() {
  CString title = CResManager().GetString(u"UI_MMS_WND_TITLE");
  return title.IsEmpty() ? CString(u"MMS composer") : title;
}

// The text as a one-page message: the multipart body the composer saves.
std::vector<BYTE> ComposeBody(const std::u16string& text) {
  MmsCodec codec;
  codec.InitPageModel();
  if (!text.empty()) {
    // The length counts UTF-16 units, not characters: one emoji outside the basic plane counts as
    // two.
    MmsTextItem item{text, 0, kMmsDefaultDuration, static_cast<int>(text.size()), {}};
    codec.AddPageText(&item);
  }
  MmsPartListPtr list = codec.BuildPartList();
  return EncodeMultipartBody(list.get());
}

// The modal window behind the composer. Compose writes the file and then calls Notify, while
// picking and closing call Notify alone. Both ways out, OnSend and OnCancel, send the closing
// notice before EndDialog, while the window handle that goes with the notice is still valid.
class CComposerDlg : public CDialog {
 public:
  explicit CComposerDlg(std::vector<std::string> args) : CDialog(kTemplate, nullptr), m_args(std::move(args)) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // A plain window of its own: shown in the middle of the screen.
    CenterWindow();
    SetWindowText(Title());
    // "open", path, subject, receivers, connection word.
    if (m_args.size() == 5 && m_args[0] == "open") {
      // The arguments are UTF-8 and the controls take UTF-16. Any other argument list leaves both
      // fields empty.
      SetDlgItemText(kIdSubject, CString(velmar::Utf8ToUtf16(m_args[2]).c_str()));
      SetDlgItemText(kIdReceivers, CString(velmar::Utf8ToUtf16(m_args[3]).c_str()));
    }
    return TRUE;
  }
  void OnOK() override {}  // Enter in a field sends nothing
  // Reached from the Close button and from OnQuit. The result of Notify is ignored, so the window
  // closes even when no messages window is there.
  void OnCancel() override {
    Notify(messages::kEditorClosing, {});
    EndDialog(IDCANCEL);
  }
  // When the file cannot be written, a text is too long or the messages window is absent, Compose
  // returns false and the dialog stays open with what was typed.
  void OnSend() {
    if (Compose(messages::kEditorSend)) {
      Notify(messages::kEditorClosing, {});
      EndDialog(IDOK);
    }
  }
  // The window stays open whether or not this worked; a failure shows only in the log.
  void OnSave() { Compose(messages::kEditorSave); }
  void OnPick() { Notify(messages::kEditorPick, {}); }
  LRESULT OnQuit(WPARAM, LPARAM) {
    Log("quit");
    OnCancel();
    return 0;
  }
  LRESULT OnLanguage(WPARAM, LPARAM) {
    SetWindowText(Title());
    return 0;
  }
  // The contact picker leaves the chosen receivers on the clipboard.
  LRESULT OnContactsChosen(WPARAM, LPARAM) {
    if (!OpenClipboard(m_hWnd)) return 0;
    // The clipboard owns this handle, so it is locked and unlocked but not freed. The text
    // replaces the receivers already in the field.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const char16_t*>(GlobalLock(data))) {
        SetDlgItemText(kIdReceivers, CString(text));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::string Field(int id) {
    CString text;
    GetDlgItemText(id, text);
    return velmar::Utf16ToUtf8(text.GetString());
  }
  // Writes the message to the work folder and hands it over.
  bool Compose(int operation) {
    const std::string work = Folder() + "/" + messages::kComposerWorkFolder;
    std::error_code ec;
    // With `ec` a failure does not throw; a folder that could not be made shows up in the stream
    // check below.
    std::filesystem::create_directories(work, ec);
    const std::string path = work + "/TempMMS.mms";
    CString text;
    GetDlgItemText(kIdText, text);
    const std::vector<BYTE> body = ComposeBody(text.GetString());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    // Closing before the check flushes the buffer, so a late write error such as a full disk is
    // caught too. The file is also complete before the receiver learns its path.
    out.close();
    if (!out) {
      Log("cannot write " + path);
      return false;
    }
    // The order must match `fields` in Notify: path, subject, receivers.
    return Notify(operation, {path, Field(kIdSubject), Field(kIdReceivers)});
  }
  // Sends the notice record; texts over 255 bytes are not sent.
  bool Notify(int operation, const std::vector<std::string>& texts) {
    // Zeroed because the copies below bring no terminator, and because a notice with fewer texts
    // leaves the other fields empty.
    MmsEditorNotice record{};
    char* fields[] = {record.path, record.subject, record.receivers};
    for (size_t i = 0; i < texts.size() && i < 3; ++i) {
      // The limit is in UTF-8 bytes, not letters: 128 Cyrillic letters make 256 bytes and are
      // refused. The whole notice is dropped rather than cut short; by then Compose has already
      // written the file.
      if (texts[i].size() > 255) {
        Log("notice " + std::to_string(operation) + " not sent: a text is over 255 bytes");
        return false;
      }
      std::memcpy(fields[i], texts[i].data(), texts[i].size());
    }
    record.operation = operation;
    // Looked up by title for every notice, so the messages window may start or go away while the
    // composer is open.
    HWND receiver = ::FindWindowW(nullptr, u"MMS_manageRas");
    if (!receiver) {
      Log("notice " + std::to_string(operation) + ": no messages window");
      return false;
    }
    // The data points at `record` on this stack, which is sound because SendMessageW returns only
    // after the receiver has handled it. A posted message would outlive the record.
    COPYDATASTRUCT data{0, sizeof record, &record};
    ::SendMessageW(receiver, WM_COPYDATA, static_cast<WPARAM>(velmar::HwndValue(m_hWnd)),
                   reinterpret_cast<LPARAM>(&data));
    // True means the notice was delivered; the receiver's own answer is not looked at.
    Log("notice " + std::to_string(operation) + (texts.empty() ? "" : " " + texts[0]));
    return true;
  }

  std::vector<std::string> m_args;
};

// The Close button needs no entry: it carries IDCANCEL, which CDialog routes to OnCancel.
BEGIN_MESSAGE_MAP(CComposerDlg, CDialog)
ON_COMMAND(kIdSend, &CComposerDlg::OnSend)
ON_COMMAND(kIdSave, &CComposerDlg::OnSave)
ON_COMMAND(kIdPick, &CComposerDlg::OnPick)
ON_MESSAGE(WM_MMS_EDITOR_QUIT, &CComposerDlg::OnQuit)
ON_MESSAGE(WM_LANGUAGE_CHANGED, &CComposerDlg::OnLanguage)
ON_MESSAGE(WM_CONTACTS_CHOSEN, &CComposerDlg::OnContactsChosen)
END_MESSAGE_MAP()

void RegisterTemplate() {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  velmar::DialogTemplate t;
  t.id = kTemplate;
  t.title = u"MMS composer";
  t.rect = {0, 0, 420, 300};
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  // Each rectangle is left, top, right, bottom, not a size: Send runs from 90 to 165 and is 75
  // wide. ES_WANTRETURN lets Enter start a new line in the text field.
  t.items = {
      {u"Static", u"To:", IDC_STATIC, {10, 12, 80, 30}, child},
      {u"Edit", u"", kIdReceivers, {90, 10, 410, 32}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
      {u"Static", u"Subject:", IDC_STATIC, {10, 44, 80, 62}, child},
      {u"Edit", u"", kIdSubject, {90, 42, 410, 64}, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
      {u"Static", u"Text:", IDC_STATIC, {10, 76, 80, 94}, child},
      {u"Edit", u"", kIdText, {90, 74, 410, 240},
       child | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN},
      {u"Button", u"Send", kIdSend, {90, 256, 165, 282}, child | WS_TABSTOP | BS_PUSHBUTTON},
      {u"Button", u"Save", kIdSave, {175, 256, 250, 282}, child | WS_TABSTOP | BS_PUSHBUTTON},
      {u"Button", u"Receivers", kIdPick, {260, 256, 335, 282}, child | WS_TABSTOP | BS_PUSHBUTTON},
      {u"Button", u"Close", IDCANCEL, {345, 256, 410, 282}, child | WS_TABSTOP | BS_PUSHBUTTON},
  };
  velmar::RegisterDialogTemplate(t);
}

class CComposerApp : public CWinApp {
 public:
  CComposerApp() : CWinApp(u"SlideComposer") {}
  void SetArguments(std::vector<std::string> args) { m_args = std::move(args); }
  // The template must be registered before the dialog that names it by id is run. DoModal has its
  // own message loop, so FALSE ends the program here instead of starting a second one.
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    std::string line = "start " + std::to_string(m_args.size());
    for (const std::string& a : m_args) line += " [" + a + "]";
    Log(line);
    RegisterTemplate();
    CComposerDlg dialog(m_args);
    dialog.DoModal();
    Log("end");
    return FALSE;
  }

 private:
  std::vector<std::string> m_args;
};

CComposerApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name, so "open" is at index 0 where OnInitDialog looks for it. This must
  // come before AfxWinMain, which runs InitInstance.
  theApp.SetArguments(std::vector<std::string>(argv + 1, argv + argc));
  return AfxWinMain(argc, argv);
}
