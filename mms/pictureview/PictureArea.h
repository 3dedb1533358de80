#pragma once
// The picture area the composer and the preview share: a static control
// that draws one picture shrunk into its client rectangle, centred, never
// enlarged. A paint copies a bitmap made once at the size shown; the
// picture is drawn into it only when it, or the area's size, changes, so a
// camera's 12-megapixel picture costs its shrink once, not at every paint.
// An animated GIF plays there the same way: each frame drawn once at the
// size shown, the next one painted when its time comes (a timer of the
// area's own, on the window's thread).
#include <cstdint>
#include <memory>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "platform/controls/afxctl.h"

namespace velmar::gdi {
class PictureFrames;
}  // namespace velmar::gdi

namespace pictureview {

// A picture as an area of one size shows it: the picture drawn where it
// lies in the area (`Fit`), one frame or the frames of an animation with
// their display times. Made on any thread; once made it does not change, so
// it may be handed between threads and shared.
class ShownPicture {
 public:
  // `picture` drawn into an area of `width` x `height` as CImageFiltersP's
  // ShowImage draws it; null for an empty picture or area.
  static std::shared_ptr<const ShownPicture> Draw(const CImageFiltersP& picture, int width, int height);
  // Every frame of `frames` (a GIF's, composed) shrunk the same way, its
  // transparent pixels kept; null for no frames or an empty area.
  static std::shared_ptr<const ShownPicture> Draw(const velmar::gdi::PictureFrames& frames, int width, int height);
  ~ShownPicture();
  ShownPicture(const ShownPicture&) = delete;
  ShownPicture& operator=(const ShownPicture&) = delete;

  // Draws frame `frame` into `dc` at the picture's place.
  void Paint(HDC dc, int frame = 0) const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the picture lies in the area.
  const CRect& Fit() const { return fit_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // The display time of a frame in milliseconds (0 for a still picture).
  int DelayMs(int frame) const;
  // The memory its bitmaps take.
  int64_t Bytes() const;

 private:
  struct Frame {
    HBITMAP bitmap = nullptr;
    int delayMs = 0;
  };
  ShownPicture(int width, int height, CRect fit) : width_(width), height_(height), fit_(fit) {}
  std::vector<Frame> frames_;
  // Where the fitted picture lies in each frame's bitmap: a still one is
  // drawn into a bitmap of the whole area, the frames of an animation into
  // bitmaps of the picture's size, with their alpha.
  POINT origin_{0, 0};
  bool alpha_ = false;
  int width_, height_;
  CRect fit_;
};

class CPictureArea : public CStatic {
 public:
  // The area's own timer, which moves an animation on to its next frame.
  static constexpr UINT_PTR kFrameTimer = 1;

  // Draws the picture `held` holds (null: nothing). The area keeps its own
  // copy at the size shown: call PictureChanged when the holder takes
  // another picture.
  void Hold(const CImageFiltersP* held);
  const CImageFiltersP* Held() const { return m_held; }
  void PictureChanged();
  // Draws a picture made elsewhere for this area's size (by a job, say) in
  // place of the held one; null goes back to the held one.
  void Show(std::shared_ptr<const ShownPicture> shown);
  // While a picture is read elsewhere: `text` in the middle of the area
  // (on the white card where there is one) until a picture is shown or
  // none is (a large GIF reads for a while, and an empty area looked like
  // no picture at all). An empty text shows none.
  void ShowLoading(const CString& text);
  const CString& Loading() const { return m_loading; }
  // Whether a picture is drawn now; the frame of an animation shown.
  bool Showing() const;
  int Frame() const { return m_frame; }
  // The composer lays its pictures on a white card; the preview lets the
  // window's background show around them.
  void SetWhiteCard(bool white) { m_whiteCard = white; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  // The next frame of an animation, when its time has come.
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The copy to paint from now, made when due.
  const ShownPicture* Current();
  // Arms the frame timer for the frame shown, or ends it for a still picture.
  void Animate();

  const CImageFiltersP* m_held = nullptr;
  std::shared_ptr<const ShownPicture> m_shown;
  std::shared_ptr<const ShownPicture> m_drawnHeld;
  int m_frame = 0;
  bool m_whiteCard = false;
  CString m_loading;
};

}  // namespace pictureview

using pictureview::CPictureArea;
