#pragma once
// The frames of an animated picture: every frame of a GIF, composed to the
// full picture size, with its display time; any other picture file gives one
// frame. The animated-picture control plays these.
#include <atomic>
#include <cstdint>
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

  // The most memory the composed frames of one picture take, with what a
  // frame that is to be undone keeps of the screen while it shows. An
  // animation whose frames would take more (a GIF of a few kilobytes can
  // compose 200 frames of 2000 x 2000) shows its first frame only.
  static constexpr int64_t kMaxFramesBytes = 128LL << 20;
  // The most work of loading one animation, counted in pixels decoded:
  // each frame is decoded whole, as its descriptor declares it (a frame
  // past the screen is decoded and then clipped), and then composed to the
  // whole picture, which costs about four times as much a pixel (and so
  // does keeping and putting back what a frame to be undone covers). Four of
  // the largest pictures, about a second: a GIF of 1,400 frames of
  // 2000 x 2000 on a small screen would decode for a minute, one of 32
  // frames of 1000 x 1000 compose for two seconds. Past this it shows its
  // first frame only; a frame past the picture bounds on its own is not
  // loaded at all.
  static constexpr int64_t kMaxFramesWork = 96'000'000;
  static constexpr int64_t kComposeCost = 4;
  // The most frames of one animation, however small: each is a bitmap and
  // a handle of its own, drawn again for every size a window shows it at
  // (a GIF of 80,000 frames of one pixel is 1.2 MB). Past them it shows its
  // first frame only.
  static constexpr int64_t kMaxFrames = 2000;

  // False when the file cannot be read or decoded, or is no regular file, or
  // begins as a BMP, GIF, JPEG or PNG and is not within the picture bounds
  // (pictureheader.h: its sides, a frame's, its scans), or once `stop` is
  // set (a GIF's decode looks at it as it reads, so a window that lets the
  // load go ends it at once); what was loaded before is gone either way.
  bool Load(const std::string& path, const std::atomic<bool>* stop = nullptr);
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
// `frameEnds`, when given, gets the offset just past each frame's data.
bool ReadGifTimings(const std::string& bytes, std::vector<int>& delaysCs, std::vector<size_t>* frameEnds = nullptr);

}  // namespace velmar::gdi
