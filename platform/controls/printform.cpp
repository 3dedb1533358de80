// The print dialog's form on a screen when no test answers it: the printer
// (the system's printers, then "Print to file" with the file's path), the
// number of copies, Print and Cancel.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"

namespace velmar::ctl {

namespace {

// Asks for a printer or a file and a number of copies in a modal form, and returns the choice or
// nothing. AskPrint fills the controls, ties its Form to the window by a property and runs the
// loop; FormProc passes the Print button to Ok, which checks the input and stores the choice.
// Combo rows follow the order of request.printers with the file row after them, and both ToFile
// and Ok depend on that order.
constexpr int kPrinterCombo = 100;
constexpr int kFileEdit = 101;
constexpr int kCopiesEdit = 102;
constexpr const char16_t* kFormProp = u"#printform";

// Owned by AskPrint's stack frame; the window property only points to it.
struct Form {
  PrintRequest request;
  PrintChoice result;
};

std::u16string ItemText(HWND dlg, int id) {
  WCHAR buf[4096] = {0};
  GetDlgItemTextW(dlg, id, buf, 4096);
  return buf;
}

// The file row comes after the printers, so its index equals their count: with two printers they
// are rows 0 and 1 and the file is row 2. With none the file is row 0.
bool ToFile(HWND dlg, const Form& f) {
  LRESULT at = SendDlgItemMessageW(dlg, kPrinterCombo, CB_GETCURSEL, 0, 0);
  return at == static_cast<LRESULT>(f.request.printers.size());
}

int Tell(HWND dlg, const std::u16string& subject, const char16_t* text, UINT type) {
  std::u16string message = subject.empty() ? std::u16string(text) : subject + u"\n" + text;
  return MessageBoxW(dlg, message.c_str(), u"Print", type);
}

void Ok(HWND dlg, Form& f) {
  LRESULT at = SendDlgItemMessageW(dlg, kPrinterCombo, CB_GETCURSEL, 0, 0);
  // A negative index means no row is selected.
  if (at < 0) return;
  // atoi gives 0 for an empty field, which the range check then refuses.
  int copies = std::atoi(Utf16ToUtf8(ItemText(dlg, kCopiesEdit)).c_str());
  if (copies < 1 || copies > 9999) {
    Tell(dlg, u"", u"Enter a number of copies from 1 to 9999.", MB_OK | MB_ICONWARNING);
    return;
  }
  // Filled apart from f.result, which is set only when every check has passed.
  PrintChoice choice;
  choice.copies = static_cast<WORD>(copies);
  if (ToFile(dlg, f)) {
    std::u16string path = ItemText(dlg, kFileEdit);
    std::string p = Utf16ToUtf8(path);
    size_t cut = p.find_last_of('/');
    struct stat st {};
    // "/tmp/out.pdf" passes; "out.pdf" has no slash and "/tmp/" names no file, so both are
    // refused.
    if (p.empty() || cut == std::string::npos || p.back() == '/') {
      Tell(dlg, path, u"Enter the full path of the file to print to.", MB_OK | MB_ICONWARNING);
      return;
    }
    // With the cut at 0 the file sits in the root, and there is no folder part to check.
    if (cut > 0 && (stat(p.substr(0, cut).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      Tell(dlg, path, u"The folder was not found. Check the name and try again.", MB_OK | MB_ICONWARNING);
      return;
    }
    // Any answer but Yes returns to the open form, where another path can be typed.
    if (stat(p.c_str(), &st) == 0 &&
        Tell(dlg, path, u"The file already exists. Do you want to replace it?", MB_YESNO | MB_ICONWARNING) != IDYES)
      return;
    choice.destination = printing::kPrintToFile;
    choice.file = path;
  } else {
    // The index is in range here: negative values returned early and the file row took the other
    // branch.
    choice.destination = f.request.printers[static_cast<size_t>(at)].name;
  }
  f.result = choice;
  EndDialog(dlg, IDOK);
}

LRESULT FormProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* f = static_cast<Form*>(GetPropW(dlg, kFormProp));
  if (f && msg == WM_COMMAND) {
    if (LOWORD(wParam) == kPrinterCombo && HIWORD(wParam) == CBN_SELCHANGE) {
      // The path can be edited only while the file row is selected.
      EnableWindow(GetDlgItem(dlg, kFileEdit), ToFile(dlg, *f));
      return 0;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
      Ok(dlg, *f);
      return 0;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
      EndDialog(dlg, IDCANCEL);
      return 0;
    }
  }
  WNDCLASSW wc{};
  GetClassInfoW(nullptr, u"#32770", &wc);
  return CallWindowProcW(wc.lpfnWndProc, dlg, msg, wParam, lParam);
}

}  // namespace

// Gives nullopt when the window cannot be created or the user cancels.
std::optional<PrintChoice> AskPrint(const PrintRequest& request) {
  Form form;
  form.request = request;
  DialogTemplate t;
  t.title = u"Print";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.rect = RECT{0, 0, 440, 170};
  t.items = {
      {u"Static", u"Printer:", IDC_STATIC, RECT{10, 14, 70, 32}, WS_CHILD | WS_VISIBLE},
      {u"ComboBox", u"", kPrinterCombo, RECT{74, 10, 430, 34},
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
      {u"Static", u"File:", IDC_STATIC, RECT{10, 50, 70, 68}, WS_CHILD | WS_VISIBLE},
      {u"Edit", u"", kFileEdit, RECT{74, 46, 430, 70}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {u"Static", u"Copies:", IDC_STATIC, RECT{10, 86, 70, 104}, WS_CHILD | WS_VISIBLE},
      {u"Edit", u"", kCopiesEdit, RECT{74, 82, 140, 106}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER},
      {u"Button", u"Print", IDOK, RECT{270, 132, 345, 158}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"Button", u"Cancel", IDCANCEL, RECT{355, 132, 430, 158}, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
  };
  HWND owner = nullptr;
  HWND dlg = CreateFormWindow(t, request.owner, FormProc, &owner);
  if (!dlg) return std::nullopt;
  SetPropW(dlg, kFormProp, &form);
  // Rows must go in unsorted and without gaps, because Ok uses the row number as an index into
  // this list. The info is for display only; Ok returns the bare name.
  for (const auto& p : request.printers) {
    std::u16string text = p.info.empty() ? p.name : p.name + u" (" + p.info + u")";
    SendDlgItemMessageW(dlg, kPrinterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendDlgItemMessageW(dlg, kPrinterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printing::kPrintToFile));
  // The default printer comes first; without printers the file is the choice.
  SendDlgItemMessageW(dlg, kPrinterCombo, CB_SETCURSEL, 0, 0);
  SetDlgItemTextW(dlg, kFileEdit, request.file.c_str());
  // Matches the opening selection: row 0 is the file row only when there are no printers.
  EnableWindow(GetDlgItem(dlg, kFileEdit), request.printers.empty());
  // A request for 0 copies is shown as 1, since Ok would refuse 0.
  SetDlgItemTextW(dlg, kCopiesEdit, Utf8ToUtf16(std::to_string(request.copies ? request.copies : 1)).c_str());
  SetFocus(GetDlgItem(dlg, kPrinterCombo));
  INT_PTR r = RunDialogModalLoop(dlg, owner);
  // Removed before the window goes, so its last messages bypass the Form.
  RemovePropW(dlg, kFormProp);
  DestroyWindow(dlg);
  if (r != IDOK) return std::nullopt;
  return form.result;
}

}  // namespace velmar::ctl
