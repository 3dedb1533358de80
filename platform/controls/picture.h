#pragma once
// The animated-picture kit: a label that shows a picture file and plays the
// frames of an animated GIF on a thread of its own, each for its display time.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/controls/afxctl.h"
#include "platform/gdi/animation.h"

class CPictureEx : public CStatic {
 public:
  CPictureEx();
  ~CPictureEx() override;

  // Reads and decodes the file (every frame of a GIF) and sizes the window
  // to the picture; FALSE when it cannot be read or decoded.
  BOOL Load(LPCTSTR path);
  // Starts the animation of a picture with several frames, or shows a still
  // picture once; FALSE when nothing is loaded.
  BOOL Draw();
  // Stops the animation, waiting up to 5000 ms for its thread.
  void Stop();
  // Stops and forgets the picture.
  void UnLoad();
  BOOL IsGIF() const;
  BOOL IsAnimatedGIF() const;
  BOOL IsPlaying() const { return playing_; }
  SIZE GetSize() const;
  int GetFrameCount() const;
  int GetCurrentFrame() const { return frame_; }

  BOOL m_bIsInitialized = FALSE;  // set by Load, cleared by UnLoad

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Run();
  velmar::gdi::PictureFrames frames_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<bool> playing_{false};
  std::atomic<int> frame_{0};
};
