#pragma once
// The picture editor's state and rules without windows: the nine picture
// holders, the changes the panels ask for, undo, resize, opening a file,
// and the working files every write adds to the "img" folder. The editor
// window (ImageFiltersEditMain.h) only shows this state and asks for these
// operations.
#include <cstdint>
#include <string>

#include "mms/filters/ImageFilters.h"
#include "platform/core/cstring.h"

// The values a colour or light panel sends with its Apply: red, green, blue
// in percent, or brightness, contrast (hundredths) and transparency. The
// panel owns it; the message carries its address only while it is handled.
struct _PICEDIT_VALUES {
  int32_t value1;
  int32_t value2;
  int32_t value3;
};
static_assert(sizeof(_PICEDIT_VALUES) == 12);

namespace composer {

// The panels' messages to the editor (wParam as named, lParam 0; each
// answered 1).
inline constexpr UINT WM_PICEDIT_COLOR_APPLY = 11042;   // _PICEDIT_VALUES*
inline constexpr UINT WM_PICEDIT_EFFECT_APPLY = 11044;  // effect number
inline constexpr UINT WM_PICEDIT_LIGHT_APPLY = 11045;   // _PICEDIT_VALUES*
inline constexpr UINT WM_PICEDIT_LIGHT_RESET = 11046;
inline constexpr UINT WM_PICEDIT_COLOR_RESET = 11047;
inline constexpr UINT WM_PICEDIT_EFFECT_RESET = 11048;

// The effects of the effects panel, in the order of its radio buttons.
enum PictureEffect : int { kEffectNone = 0, kEffectFog, kEffectSoften, kEffectNegative, kEffectSharpen,
                           kEffectSketch, kEffectBlackWhite };

// The folder of the working files: "img" in the composer's work folder of
// the program folder.
std::string PictureWorkFolder();
// The measure of the resize dialog: the uncompressed 24-bit picture in
// whole kilobytes.
int PictureKilobytes(int width, int height);

// The file holds a GIF, whatever its name: a GIF plays in the editor and is
// only copied; anything else is read as a picture (a JPEG named ".gif"
// would otherwise go through the animation's decoder, many times slower).
bool IsGifFile(const CString& path);
// The text after the last "." of `path`, or the whole path without one.
CString ExtensionOf(const CString& path);
// `folder` + "/img" + counter + "." + extension of the current working
// file, or of the kind its bytes hold when its name says another: a JPEG
// named ".gif" is written as the JPEG it is (the picture library writes
// the kind a name says, and writes no GIF).
CString NextWorkingFile(const std::string& folder, const CString& current, int counter);
// Writes `picture` to `path` (the format by its extension); false when the
// picture is empty or the file could not be written whole.
bool WritePictureFile(CImageFiltersP& picture, const CString& path);
// What the user is told when a working file cannot be written: the text of
// "UI_MMS_PIC_EDIT_WRITE_FAILED" of `texts` naming the picture `picture`
// (its file name) and the folder of the working files.
CString NotWrittenText(const CString& text, const CString& picture, const std::string& workFolder);

class PictureEditState {
 public:
  // `workFolder`: the folder of the working files, made when first written.
  explicit PictureEditState(std::string workFolder);

  const std::string& WorkFolder() const { return m_workFolder; }
  // The current working file: the caller's picture path when the editor
  // opens, then each working file the editor or its rotate dialog writes.
  const CString& WorkingFile() const { return m_workingFile; }
  void SetWorkingFile(const CString& path) { m_workingFile = path; }
  // The number of the next working file ("img<n>"); the caller carries it
  // from one run of the editor to the next.
  int Counter() const { return m_counter; }
  void SetCounter(int counter) { m_counter = counter; }

  // Reads `path` into the base picture and makes it shown, current and the
  // undo picture (an unreadable file leaves them empty); the current working
  // file's bytes hold that picture.
  void LoadPicture(const CString& path);
  // The working file as the editor writes it: the current working file
  // copied to the next name, then, when the shown picture is not the one
  // those bytes hold (an edit made it), the shown picture written over it.
  // An unchanged picture keeps its exact bytes (a camera's JPEG its size
  // and Exif: encoded again it grew three times); a GIF is only copied.
  // False (nothing made current, the counter unchanged) when the file could
  // not be made.
  bool WriteWorkingFile();
  // Whether the shown picture is another than the current working file holds.
  bool Edited() const;
  // A file the user chose becomes the next working file, byte for byte; a
  // picture that is not a GIF is then read from it. Nothing changes when
  // the file is no regular file that reads (a FIFO, a folder, a missing
  // file) or the copy could not be written. A GIF is read by the window,
  // off its thread, and may still be refused: TakeBackOpen.
  enum class Opened { kDone, kUnreadable, kUnwritable };
  Opened OpenFile(const CString& path);
  // The file opened last, found to show nothing once it was read: its copy
  // goes, and `workingFile` and `counter`, the working file and number
  // before it, come back.
  void TakeBackOpen(const CString& workingFile, int counter);

  // The panels' changes. Each Apply works on the current picture and keeps
  // a snapshot its panel's Reset returns to; every change keeps the
  // picture before it for Undo.
  void ApplyColor(const _PICEDIT_VALUES& values);
  void ApplyLight(const _PICEDIT_VALUES& values);
  // ApplyEffect in three steps, so that the effect itself may run on a job:
  // BeginEffect keeps the snapshots and returns what the effect needs (no
  // effect for a number outside the panel's); MakeEffect, on any thread,
  // touches only that run; EndEffect shows its result.
  void ApplyEffect(int effect);
  struct EffectRun {
    int effect = kEffectNone;
    // Shares the pixels of the picture the effect works on.
    CImageFiltersP source;
    // What the effect makes (a refused one leaves what the editor's effect
    // picture held).
    CImageFiltersP result;
    bool Due() const { return effect != kEffectNone; }
  };
  EffectRun BeginEffect(int effect);
  static void MakeEffect(EffectRun& run);
  void EndEffect(EffectRun& run);
  void ResetColor() { ResetTo(m_beforeColor); }
  void ResetLight() { ResetTo(m_beforeLight); }
  void ResetEffect() { ResetTo(m_beforeEffect); }
  // Undo and Redo are one swap of the picture before and after the last change.
  void Undo();
  // The picture the rotate dialog turned (and wrote as the current working
  // file) becomes current; Undo goes back to the picture before the turns.
  void TakeTurned(CImageFiltersP& turned);
  // Keeps the picture for Undo before the resize dialog opens.
  void BeforeResize();
  // The current picture scaled to exactly width x height; at its own size
  // it stays the same picture (a cancelled resize changes nothing).
  void Resize(int width, int height);

  // The values last received from the panels.
  int m_red = 100, m_green = 100, m_blue = 100;
  int m_brightness = 0, m_contrast = 0, m_transparency = 0;
  int m_effect = 0;

  // The holders share pixels where they hold the same picture: no
  // operation changes a held picture in place (ImageFilters.h), so a copy
  // of a 12-megapixel picture per step would only cost time.
  CImageFiltersP m_basePicture;
  CImageFiltersP m_scaledPicture;
  CImageFiltersP m_shownPicture;
  CImageFiltersP m_currentPicture;
  CImageFiltersP m_previousPicture;
  CImageFiltersP m_effectPicture;
  CImageFiltersP m_beforeEffect;
  CImageFiltersP m_beforeLight;
  CImageFiltersP m_beforeColor;

 private:
  // The result of a change becomes shown, current and base.
  void Settle(const CImageFiltersP& result);
  void ResetTo(CImageFiltersP& snapshot);

  std::string m_workFolder;
  CString m_workingFile;
  // The picture the current working file's bytes hold (shares its pixels).
  CImageFiltersP m_filePicture;
  int m_counter = 0;
};

}  // namespace composer
