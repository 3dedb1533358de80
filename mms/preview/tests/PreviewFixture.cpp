/*
 * Makes the messages and pictures the preview's tests show, and stages the dialog that shows them.
 * EncodeMessage turns pages and attachments into message bytes; Load writes these to a file and
 * has the dialog read it, then Open makes the window, and Shown, Place and Label read back what it
 * displays. One program folder serves a whole suite, with the work folder inside it, so SetUp
 * empties that work folder and makes a new dialog for each test.
 */
#include "mms/preview/tests/PreviewFixture.h"

#include "mms/codec/MmsCodec.h"
#include "mms/filters/ImageFilters.h"
#include "mms/preview/PreviewIds.h"
#include "platform/window/testing.h"
#include "ui/toolkit/ComposerLink.h"
#include "ui/toolkit/ResManager.h"

namespace preview::test {

namespace fs = std::filesystem;
namespace vt = velmar::testing;

// EncodeMessage marks a part as UTF-8 only when its type is exactly this one.
TestPart TextPart(const std::string& name, const std::u16string& text) {
  return {name, "text/plain", velmar::Utf16ToUtf8(text)};
}

// Each page adds its images, texts and sounds in that order, and no SMIL element names an
// attachment. Names enter the markup unescaped, so they must hold no quote or ampersand. The
// header's length is spelled out because its zero byte would otherwise end the string after four
// of its seven bytes.
std::string EncodeMessage(const std::vector<TestPage>& pages, const std::vector<TestPart>& attachments,
                          bool bodyOnly) {
  MmsPartList list;
  std::string smil =
      "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
      "<region id=\"Image\" left=\"0\" top=\"0\" width=\"176\" height=\"100\"/>"
      "<region id=\"Text\" left=\"0\" top=\"100\" width=\"176\" height=\"44\"/></layout></head><body>";
  auto add = [&](const TestPart& p) {
    MmsPart& part = list.parts.emplace_back();
    part.name = p.name;
    part.contentType = p.contentType;
    part.ownData.assign(p.bytes.begin(), p.bytes.end());
    // The pointer leads into the part's own copy, so it is taken only after ownData is filled.
    part.data = part.ownData.data();
    part.dataLength = static_cast<int>(part.ownData.size());
    if (p.contentType == "text/plain") {
      part.charset = kCharsetUtf8;
      part.hasCharset = 1;
    }
  };
  for (const TestPage& page : pages) {
    smil += "<par dur=\"" + std::to_string(page.durationMs) + "ms\">";
    // The comma keeps add inside the loop without braces, so an element and its part are added
    // together.
    for (const TestPart& p : page.images) smil += "<img src=\"" + p.name + "\" region=\"Image\"/>", add(p);
    for (const TestPart& p : page.texts) smil += "<text src=\"" + p.name + "\" region=\"Text\"/>", add(p);
    for (const TestPart& p : page.audios) smil += "<audio src=\"" + p.name + "\"/>", add(p);
    smil += "</par>";
  }
  smil += "</body></smil>";
  for (const TestPart& a : attachments) add(a);
  MmsSmilPart& layout = list.smil.emplace();
  layout.contentType = "application/smil";
  layout.ownData.assign(smil.begin(), smil.end());
  layout.data = layout.ownData.data();
  layout.dataLength = static_cast<int>(layout.ownData.size());
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  EXPECT_FALSE(body.empty());
  // m-retrieve-conf, transaction "1", version 1.2: what a phone hands over.
  const std::string header = bodyOnly ? "" : std::string("\x8c\x84\x98\x31\x00\x8d\x92", 7);
  return header + std::string(body.begin(), body.end());
}

std::string BmpBytes(int width, int height, COLORREF colour) {
  // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes plus 3 of padding, so a 3 by 2
  // picture is 54 + 24 = 78 bytes.
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::string bmp = "BM";
  // Writes the lowest byte first, as BMP fields need: put(54, 4) gives 36 00 00 00.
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
  return bmp;
}

namespace {

// The extension is all that tells the library which format to write. The result is read into
// memory before the temporary folder goes.
std::string Converted(int width, int height, COLORREF colour, const char* extension) {
  velmar::test::TempDir dir("picture");
  dir.Write("source.bmp", BmpBytes(width, height, colour));
  CImageFiltersP picture;
  picture.OpenImageFromFile(dir.File("source.bmp").c_str());
  const std::string out = dir.File(std::string("picture.") + extension);
  EXPECT_EQ(picture.SaveImagetoFile(out.c_str()), 1);
  return velmar::test::ReadFile(out);
}

}  // namespace

std::string JpegBytes(int width, int height, COLORREF colour) { return Converted(width, height, colour, "jpg"); }

std::string ExifJpegBytes(int width, int height, COLORREF colour) {
  std::string jpeg = JpegBytes(width, height, colour);
  // FF D8, then the 16-byte JFIF segment (FF E0, length 16, "JFIF" ...),
  // replaced by an Exif segment of the same length: "Exif", two zeros and
  // the start of a little-endian TIFF header.
  EXPECT_EQ(jpeg.substr(6, 4), "JFIF");
  // The literal is split after \x10 because the E of Exif would otherwise be read as another hex
  // digit.
  jpeg.replace(2, 18, std::string("\xFF\xE1\x00\x10" "Exif\0\0" "II*\0\x08\0\0\0", 18));
  return jpeg;
}

std::string PngBytes(int width, int height, COLORREF colour) { return Converted(width, height, colour, "png"); }

std::string GifBytes() { return velmar::test::ReadFile((velmar::test::BuildBinDir() / "SKIN" / "DEFAULT" / "Loading.gif").string()); }

// The settings file is copied, not linked, so a change to it stays in this folder. Making a link
// that already exists throws, so a folder can be readied only once.
void ReadyProgramFolder(const fs::path& folder) {
  const fs::path bin = velmar::test::BuildBinDir();
  fs::create_directories(folder);
  for (const char* name : {"SKIN", "Resource", "ThemeLoader.so", "NoticeBoxes.so", "SlideGlass.so"})
    fs::create_symlink(bin / name, folder / name);
  fs::copy_file(bin / "App.Config.ini", folder / "App.Config.ini", fs::copy_options::overwrite_existing);
}

// ------------------------------------------------------------ the dialog

std::unique_ptr<velmar::test::ProgramFolder> PreviewTest::folder_;

void PreviewTest::SetUpTestSuite() {
  folder_ = std::make_unique<velmar::test::ProgramFolder>();
  ReadyProgramFolder(folder_->path());
}

void PreviewTest::TearDownTestSuite() { folder_.reset(); }

void PreviewTest::SetUp() {
  std::error_code ec;
  // With an error code, a work folder that does not exist yet does not throw.
  fs::remove_all(Work(), ec);
  vt::ClearAnswers();
  dlg_ = std::make_unique<CUIPreviewDlg>();
}

void PreviewTest::TearDown() {
  // A test may have closed the window or dropped the dialog itself, hence both checks.
  if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
  dlg_.reset();
  vt::ClearAnswers();
  CMediaPlayerCtrl::RefuseCreation(false);
}

// The counter gives each message its own file, so a second load in a test leaves the first file
// alone.
int PreviewTest::Load(const std::string& message, const CString& title) {
  const std::string name = "message" + std::to_string(files_++) + ".mms";
  dir_.Write(name, message);
  return dlg_->LoadPreviewFile(title, W(dir_.File(name)));
}

// Create runs OnInitDialog before it returns, so answers to boxes opened there must be queued
// beforehand. Until the window is shown, Shown is false for its controls too.
CUIPreviewDlg& PreviewTest::Open() {
  EXPECT_TRUE(dlg_->Create(kTemplatePreview));
  dlg_->ShowWindow(SW_SHOW);
  return *dlg_;
}

HWND PreviewTest::Control(int id) const { return ::GetDlgItem(dlg_->m_hWnd, id); }

bool PreviewTest::Shown(int id) const { return IsWindowVisible(Control(id)) != FALSE; }

RECT PreviewTest::Place(int id) const {
  RECT r{};
  GetWindowRect(Control(id), &r);
  // The rectangle is converted from screen coordinates as two points, its top left and bottom
  // right corners.
  MapWindowPoints(nullptr, dlg_->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::u16string PreviewTest::Label(int id) const {
  // Holds 255 characters and the closing zero; a longer text is cut.
  WCHAR text[256] = {};
  GetWindowTextW(Control(id), text, 256);
  return text;
}

std::u16string PreviewTest::Indicator() const { return Label(kIdIndicator); }

fs::path PreviewTest::Work() { return folder_->path() / mmslink::kComposerWorkFolder; }

CString PreviewTest::Text(const char16_t* key) { return CResManager().GetString(key); }

}  // namespace preview::test
