#include "mms/composer/PictureEdit.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "mms/slides/PictureKind.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "ui/toolkit/ComposerLink.h"

namespace composer {

namespace fs = std::filesystem;

namespace {

std::string Utf8(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }

// `to` holds the picture `from` holds, sharing its pixels; an empty `from`
// leaves `to` as it was, as a copy of an empty holder does.
void Share(const CImageFiltersP& from, CImageFiltersP* to) {
  if (from.IsEmptyOrNot()) *to = from;
}

}  // namespace

std::string PictureWorkFolder() {
  return velmar::ProgramFolder() + "/" + mmslink::kComposerWorkFolder + "/" + mmslink::kPictureEditorFolder;
}

int PictureKilobytes(int width, int height) {
  return static_cast<int>(static_cast<long long>(width) * height * 3 / 1024);
}

CString ExtensionOf(const CString& path) {
  const int dot = path.ReverseFind(u'.');
  return dot < 0 ? path : path.Mid(dot + 1);
}

bool IsGifFile(const CString& path) {
  return !path.IsEmpty() && mmsslides::DetectPictureFile(Utf8(path)) == mmsslides::PictureKind::kGif;
}

CString NextWorkingFile(const std::string& folder, const CString& current, int counter) {
  CString path(velmar::Utf8ToUtf16(folder + "/img" + std::to_string(counter) + ".").c_str());
  CString extension = ExtensionOf(current);
  CString named = extension;
  named.MakeLower();
  // The names each kind goes by; the kind's own name when the file's says another.
  const struct {
    mmsslides::PictureKind kind;
    std::initializer_list<const char16_t*> names;
  } kinds[] = {{mmsslides::PictureKind::kJpeg, {u"jpg", u"jpeg", u"jpe", u"jfif"}},
               {mmsslides::PictureKind::kPng, {u"png"}},
               {mmsslides::PictureKind::kBmp, {u"bmp", u"dib"}},
               {mmsslides::PictureKind::kGif, {u"gif"}}};
  const mmsslides::PictureKind held = current.IsEmpty() ? mmsslides::PictureKind::kNone : mmsslides::DetectPictureFile(Utf8(current));
  for (const auto& k : kinds) {
    if (k.kind != held) continue;
    bool says = false;
    for (const char16_t* name : k.names) says = says || named == CString(name);
    if (!says) {
      extension = CString(velmar::Utf8ToUtf16(mmsslides::PictureTypeName(held)).c_str());
      extension.MakeLower();
    }
  }
  return path + extension;
}

bool WritePictureFile(CImageFiltersP& picture, const CString& path) {
  const std::string file = Utf8(path);
  std::error_code ec;
  return picture.SaveImagetoFile(file.c_str()) == 1 && fs::is_regular_file(file, ec);
}

CString NotWrittenText(const CString& text, const CString& picture, const std::string& workFolder) {
  // The user's picture by its name, never by a working file's, and the
  // folder that refused it: a working file's name alone said neither what
  // was lost nor why.
  CString told = text;
  const int slash = picture.ReverseFind(u'/');
  told.Replace(u"%1", slash < 0 ? picture : picture.Mid(slash + 1));
  told.Replace(u"%2", CString(velmar::Utf8ToUtf16(workFolder).c_str()));
  return told;
}

PictureEditState::PictureEditState(std::string workFolder) : m_workFolder(std::move(workFolder)) {}

void PictureEditState::LoadPicture(const CString& path) {
  m_shownPicture.ReleaseImage();
  const std::string file = Utf8(path);
  m_basePicture.OpenImageFromFile(file.c_str());
  Share(m_basePicture, &m_shownPicture);
  Share(m_shownPicture, &m_currentPicture);
  Share(m_basePicture, &m_previousPicture);
  m_filePicture = m_basePicture;
}

bool PictureEditState::Edited() const {
  return m_shownPicture.IsEmptyOrNot() && !SharesPicture(m_shownPicture, m_filePicture);
}

bool PictureEditState::WriteWorkingFile() {
  std::error_code ec;
  fs::create_directories(m_workFolder, ec);
  const CString next = NextWorkingFile(m_workFolder, m_workingFile, m_counter);
  const std::string target = Utf8(next);
  fs::copy_file(Utf8(m_workingFile), target, fs::copy_options::overwrite_existing, ec);
  bool written = !ec && fs::is_regular_file(target, ec);
  // A GIF stays the copied bytes, and so does a picture no edit changed;
  // an edited one is the picture the editor shows.
  if (!IsGifFile(m_workingFile) && Edited()) written = WritePictureFile(m_shownPicture, next);
  if (!written) {
    // Never current: the caller's slide would point to a file that is not
    // there, or to an older picture under the new name.
    fs::remove(target, ec);
    return false;
  }
  m_workingFile = next;
  if (m_shownPicture.IsEmptyOrNot()) m_filePicture = m_shownPicture;
  ++m_counter;
  return true;
}

PictureEditState::Opened PictureEditState::OpenFile(const CString& path) {
  // Checked without blocking: a FIFO is never opened for a copy.
  if (std::FILE* source = velmar::OpenRegularFileForRead(Utf8(path))) std::fclose(source);
  else return Opened::kUnreadable;
  std::error_code ec;
  fs::create_directories(m_workFolder, ec);
  const CString next = NextWorkingFile(m_workFolder, path, m_counter);
  const std::string target = Utf8(next);
  fs::copy_file(Utf8(path), target, fs::copy_options::overwrite_existing, ec);
  if (ec || !fs::is_regular_file(target, ec)) {
    fs::remove(target, ec);
    return Opened::kUnwritable;
  }
  m_workingFile = next;
  ++m_counter;
  if (!IsGifFile(next)) LoadPicture(next);
  return Opened::kDone;
}

void PictureEditState::TakeBackOpen(const CString& workingFile, int counter) {
  // Never a result: the copy of a picture that was refused.
  std::error_code ec;
  if (m_workingFile != workingFile) fs::remove(Utf8(m_workingFile), ec);
  m_workingFile = workingFile;
  m_counter = counter;
}

void PictureEditState::Settle(const CImageFiltersP& result) {
  Share(result, &m_shownPicture);
  Share(m_shownPicture, &m_currentPicture);
  Share(m_currentPicture, &m_basePicture);
}

void PictureEditState::ApplyColor(const _PICEDIT_VALUES& values) {
  m_red = values.value1, m_green = values.value2, m_blue = values.value3;
  Share(m_currentPicture, &m_previousPicture);
  Share(m_currentPicture, &m_beforeColor);
  m_basePicture.GrayToColorChange(&m_basePicture);
  m_basePicture.ColorTrans(m_red, m_green, m_blue, &m_basePicture);
  Settle(m_basePicture);
}

void PictureEditState::ApplyLight(const _PICEDIT_VALUES& values) {
  m_brightness = values.value1, m_contrast = values.value2, m_transparency = values.value3;
  Share(m_currentPicture, &m_previousPicture);
  Share(m_currentPicture, &m_beforeLight);
  Share(m_currentPicture, &m_basePicture);
  m_basePicture.GrayToColorChange(&m_basePicture);
  m_basePicture.BrightnessAdjust(&m_basePicture, static_cast<float>(m_brightness));
  m_basePicture.ContrastAdjust(&m_basePicture, static_cast<float>(m_contrast) * 0.01f);
  Settle(m_basePicture);
}

void PictureEditState::ApplyEffect(int effect) {
  EffectRun run = BeginEffect(effect);
  if (!run.Due()) return;
  MakeEffect(run);
  EndEffect(run);
}

PictureEditState::EffectRun PictureEditState::BeginEffect(int effect) {
  m_effect = effect;
  Share(m_currentPicture, &m_previousPicture);
  Share(m_currentPicture, &m_beforeEffect);
  EffectRun run;
  if (effect < kEffectFog || effect > kEffectBlackWhite) return run;
  run.effect = effect;
  // Fog works on the base picture, every other effect on the current one.
  run.source = effect == kEffectFog ? m_basePicture : m_currentPicture;
  run.result = m_effectPicture;
  return run;
}

void PictureEditState::MakeEffect(EffectRun& run) {
  CImageFiltersP& source = run.source;
  // A grey sketch is made three-channel again first.
  source.GrayToColorChange(&source);
  switch (run.effect) {
    case kEffectFog: source.DiffuseImage(&run.result); break;
    case kEffectSoften: source.SoftImage(&run.result); break;
    case kEffectNegative: source.OpposeImage(&run.result); break;
    case kEffectSharpen: source.SharpImage(&run.result); break;
    case kEffectSketch: source.EnhanceImage(IMAGE_ENHANCE_LAPLACE, &run.result); break;
    case kEffectBlackWhite: source.BWImage(&run.result); break;
    default: break;
  }
}

void PictureEditState::EndEffect(EffectRun& run) {
  if (!run.Due()) return;
  // The picture the effect worked on was made three-channel, as the
  // editor's own picture was when the effect ran on it.
  (run.effect == kEffectFog ? m_basePicture : m_currentPicture) = run.source;
  m_effectPicture = run.result;
  Settle(m_effectPicture);
  run = EffectRun();
}

void PictureEditState::ResetTo(CImageFiltersP& snapshot) {
  Share(m_currentPicture, &m_previousPicture);
  Share(snapshot, &m_currentPicture);
  Share(m_currentPicture, &m_shownPicture);
  Share(m_currentPicture, &m_basePicture);
}

void PictureEditState::Undo() {
  Share(m_previousPicture, &m_shownPicture);
  Share(m_currentPicture, &m_previousPicture);
  Share(m_shownPicture, &m_currentPicture);
  Share(m_shownPicture, &m_basePicture);
}

void PictureEditState::TakeTurned(CImageFiltersP& turned) {
  Share(m_currentPicture, &m_previousPicture);
  Settle(turned);
  m_filePicture = m_shownPicture;
}

void PictureEditState::BeforeResize() { Share(m_currentPicture, &m_previousPicture); }

void PictureEditState::Resize(int width, int height) {
  if (width == m_currentPicture.GetWidth() && height == m_currentPicture.GetHeight()) {
    Settle(m_currentPicture);
    return;
  }
  m_scaledPicture.ReleaseImage();
  m_currentPicture.ZoomImage(width, height, &m_scaledPicture);
  Settle(m_scaledPicture);
}

}  // namespace composer
