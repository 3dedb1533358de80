// SlideGlass stand-in: the MMS preview is not built yet. PreviewMms records
// the call in "SlideGlass.log" and shows the message's texts and part names
// in a plain modal window.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "mms/codec/MmsCodec.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "plugins/messages/MmsEditorLink.h"

namespace {

constexpr UINT kTemplate = 200;
constexpr int kIdContent = 201;

void Log(const std::string& line) {
  std::ofstream(velmar::ProgramFolder() + "/SlideGlass.log", std::ios::app) << line << "\n";
}

// The message's texts and part names, one a line.
std::u16string Describe(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty()) return u"The message cannot be read.";
  // A composed file is the multipart body alone; a message from the phone
  // carries its header fields before it.
  std::vector<BYTE> body = file;
  if (file[0] != 0x84) {
    MmsPduRecordPtr record = DecodeMmsPdu(static_cast<int>(file.size()), file.data());
    if (!record || record->body.empty()) return u"The message cannot be read.";
    body = record->body;
  }
  MmsCodec codec;
  if (!codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size()))) return u"The message cannot be read.";
  std::u16string out;
  int number = 0;
  for (const SmilSlide& slide : codec.View().slides) {
    out += u"Slide " + velmar::Utf8ToUtf16(std::to_string(++number)) + u"\r\n";
    for (const SmilTextItem& t : slide.texts) out += std::u16string(t.text) + u"\r\n";
    for (const SmilImageItem& i : slide.images) out += u"Picture: " + velmar::Utf8ToUtf16(i.name) + u"\r\n";
    for (const SmilAudioItem& a : slide.audios) out += u"Sound: " + velmar::Utf8ToUtf16(a.name) + u"\r\n";
  }
  for (const pAttachment& a : codec.View().attachments) out += u"Attachment: " + velmar::Utf8ToUtf16(a.Name) + u"\r\n";
  return out.empty() ? u"The message is empty." : out;
}

class CPreviewDlg : public CDialog {
 public:
  CPreviewDlg(CString title, std::u16string content)
      : CDialog(kTemplate, nullptr), m_title(std::move(title)), m_content(std::move(content)) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // A plain window of its own: shown in the middle of the screen.
    CenterWindow();
    SetWindowText(m_title);
    SetDlgItemText(kIdContent, CString(m_content.c_str()));
    return TRUE;
  }

 private:
  CString m_title;
  std::u16string m_content;
};

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    velmar::DialogTemplate t;
    t.id = kTemplate;
    t.title = u"MMS";
    t.rect = {0, 0, 360, 300};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.items = {
        {u"Edit", u"", kIdContent, {10, 10, 350, 250},
         child | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL},
        {u"Button", u"OK", IDOK, {270, 262, 350, 288}, child | WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

__attribute__((visibility("default"))) void PreviewMms(CString title, CString path) __asm__("PreviewMms");
static_assert(std::is_same_v<decltype(&PreviewMms), messages::PFN_PreviewMms>);

void PreviewMms(CString title, CString path) {
  Log("preview [" + velmar::Utf16ToUtf8(title.GetString()) + "] [" + velmar::Utf16ToUtf8(path.GetString()) + "]");
  // The preview shows at most 15 characters of the title.
  CString shown = title.GetLength() > 15 ? title.Left(15) + u"..." : title;
  if (shown.IsEmpty()) shown = u"MMS";
  RegisterTemplate();
  CPreviewDlg dialog(shown, Describe(velmar::Utf16ToUtf8(path.GetString())));
  dialog.DoModal();
}
