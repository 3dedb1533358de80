// Picture files and drawing into a device context.
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mms/filters/ImageCodecs.h"
#include "mms/filters/ImageFilters.h"
#include "mms/filters/ImageFiltersAccess.h"
#include "platform/core/filewrite.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pictureheader.h"

namespace {

// The whole file, read only from a regular file (never a FIFO or a device,
// which a reader could wait on for ever), and only up to the largest file a
// picture within the bounds can be: an uncompressed BMP of its pixels.
bool ReadWholeFile(const std::string& path, std::vector<uchar>* bytes) {
  velmar::BoundedRead read = velmar::ReadRegularFile(path, velmar::gdi::kMaxPictureFileBytes);
  if (read.status != velmar::BoundedRead::kRead) return false;
  bytes->assign(read.bytes.begin(), read.bytes.end());
  return true;
}

// ".jpg" of "C:/x/a.b/pic.jpg"; "" when the last part of the path has no dot.
std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

// The file codecs, loaded at the first open or save (ImageCodecs.h says why);
// both null when the library cannot be loaded, and then nothing opens or
// saves.
struct Codecs {
  PFN_ImageCodecsDecode decode = nullptr;
  PFN_ImageCodecsEncode encode = nullptr;
};

// The codec library lies beside this one (the program folder of a test or of
// a program started from elsewhere may hold neither).
std::string CodecLibraryPath() {
  const std::string folder = LoadedFolderOf(reinterpret_cast<const void*>(&CodecLibraryPath));
  return folder.empty() ? std::string("ImageCodecs.dll") : folder + "ImageCodecs.so";
}

const Codecs& FileCodecs() {
  static Codecs codecs;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE library = LoadLibraryA(CodecLibraryPath().c_str());
    if (!library) return;
    auto decode = reinterpret_cast<PFN_ImageCodecsDecode>(GetProcAddress(library, MAKEINTRESOURCEA(IMAGECODECS_ORDINAL_DECODE)));
    auto encode = reinterpret_cast<PFN_ImageCodecsEncode>(GetProcAddress(library, MAKEINTRESOURCEA(IMAGECODECS_ORDINAL_ENCODE)));
    if (decode && encode) codecs = {decode, encode};
  });
  return codecs;
}

}  // namespace

// The reader is given the file's bytes rather than its name: the file is
// opened only if it is a regular one, and the picture comes out the same.
void CImageFiltersP::OpenImageFromFile(LPCSTR path) {
  if (!path || !*path) return;
  ReleaseImage();
  try {
    const Codecs& codecs = FileCodecs();
    if (!codecs.decode) return;
    std::vector<uchar> bytes;
    if (!ReadWholeFile(velmar::NormalizePath(path), &bytes) || bytes.empty()) return;
    // The sides the file declares, before the decoder allocates them: a few
    // hundred bytes can ask for gigabytes. Only kinds whose header says
    // their sides are decoded.
    if (!velmar::gdi::WithinPictureBounds(velmar::gdi::ReadPictureHeader(bytes.data(), bytes.size()))) return;
    cv::Mat picture;
    if (!codecs.decode(bytes.data(), bytes.size(), &picture)) return;
    ImageFiltersAccess::Store(this, std::move(picture));
  } catch (...) {
    ReleaseImage();
  }
}

// Encoded first, then written through a temporary name, so a refused format
// or a failed write leaves the file that was there (callers save back over
// the picture they opened).
int CImageFiltersP::SaveImagetoFile(LPCSTR path) {
  if (!m_pImage || !path || !*path) return 0;
  try {
    const std::string file = velmar::NormalizePath(path);
    const std::string extension = Extension(file);
    if (extension.empty()) return 0;
    const Codecs& codecs = FileCodecs();
    std::vector<uchar> bytes;
    if (!codecs.encode || !codecs.encode(extension.c_str(), m_pImage, &bytes)) return 0;
    velmar::StagedFile staged(file);
    return staged.Write(bytes.data(), bytes.size()) && staged.Commit() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The picture goes to the drawing layer as a 24-bit bitmap and is stretched
// into the fit rectangle: filtered when it is shrunk, pixel for pixel
// otherwise.
void CImageFiltersP::ShowImage(HDC dc, CRect area) {
  if (!m_pImage || !dc || m_pImage->depth() != CV_8U) return;
  const CRect fit = ShowImageInRect(m_pImage->cols, m_pImage->rows, area);
  if (fit.Width() <= 0 || fit.Height() <= 0) return;
  try {
    const cv::Mat bgr = imagefilters::ThreeChannelView(*m_pImage);
    const int stride = (bgr.cols * 3 + 3) & ~3;
    // The bitmap takes rows of whole 4-byte words: a picture whose rows are
    // already so goes as it is held.
    const uchar* rows = bgr.data;
    std::vector<uchar> bits;
    if (!bgr.isContinuous() || stride != bgr.cols * 3) {
      bits.resize(static_cast<size_t>(stride) * bgr.rows);
      for (int r = 0; r < bgr.rows; ++r) std::memcpy(&bits[static_cast<size_t>(r) * stride], bgr.ptr(r), bgr.cols * 3);
      rows = bits.data();
    }
    HBITMAP bitmap = CreateBitmap(bgr.cols, bgr.rows, 1, 24, rows);
    HDC source = bitmap ? CreateCompatibleDC(dc) : nullptr;
    if (source) {
      HGDIOBJ old = SelectObject(source, bitmap);
      const int oldMode = SetStretchBltMode(dc, fit.Width() < bgr.cols ? HALFTONE : COLORONCOLOR);
      StretchBlt(dc, fit.left, fit.top, fit.Width(), fit.Height(), source, 0, 0, bgr.cols, bgr.rows, SRCCOPY);
      SetStretchBltMode(dc, oldMode);
      SelectObject(source, old);
      DeleteDC(source);
    }
    if (bitmap) DeleteObject(bitmap);
  } catch (...) {
  }
}
