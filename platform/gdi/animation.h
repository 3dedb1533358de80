#pragma once
// The frames of an animated picture: every frame of a GIF, composed to the
// full picture size, with its display time; any other picture file gives one
// frame. The animated-picture control plays these.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace velmar::gdi {

class PictureFrames {
 public:
  PictureFrames();
  ~PictureFrames();
  PictureFrames(const PictureFrames&) = delete;
  PictureFrames& operator=(const PictureFrames&) = delete;

  // False when the file cannot be read or decoded; what was loaded before is gone either way.
  bool Load(const std::string& path);
  bool Load(LPCWSTR path);
  void Unload();
  bool IsLoaded() const;
  int FrameCount() const;
  SIZE Size() const;
  // Display time of a frame in milliseconds (0 for a still picture).
  int Delay(int frame) const;
  // A 32-bit bitmap with the composed frame; owned by this object.
  HBITMAP Frame(int frame) const;
  // Draws a frame stretched over `dest`, blending its transparent pixels.
  bool Draw(HDC dc, int frame, const RECT& dest) const;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// The display time of every frame (hundredths of a second, as stored) read
// from a GIF file's blocks; false for data that is not a well-formed GIF.
bool ReadGifTimings(const std::string& bytes, std::vector<int>& delaysCs);

}  // namespace velmar::gdi
