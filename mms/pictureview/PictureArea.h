#pragma once
// The picture area the composer and the preview share: a static control
// that draws one picture shrunk into its client rectangle, centred, never
// enlarged. A paint copies a bitmap made once at the size shown; the
// picture is drawn into it only when it, or the area's size, changes, so a
// camera's 12-megapixel picture costs its shrink once, not at every paint.
#include <memory>

#include "mms/filters/ImageFilters.h"
#include "platform/controls/afxctl.h"

namespace pictureview {

// A picture as an area of one size shows it: a bitmap of the area's size
// holding the picture where it is drawn (`Fit`). Made on any thread; once
// made it does not change, so it may be handed between threads and shared.
class ShownPicture {
 public:
  // `picture` drawn into an area of `width` x `height` as CImageFiltersP's
  // ShowImage draws it; null for an empty picture or area.
  static std::shared_ptr<const ShownPicture> Draw(const CImageFiltersP& picture, int width, int height);
  ~ShownPicture();
  ShownPicture(const ShownPicture&) = delete;
  ShownPicture& operator=(const ShownPicture&) = delete;

  // Copies the picture's rectangle into `dc` at the same place.
  void Paint(HDC dc) const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the picture lies in the area.
  const CRect& Fit() const { return fit_; }

 private:
  ShownPicture(HBITMAP bitmap, int width, int height, CRect fit)
      : bitmap_(bitmap), width_(width), height_(height), fit_(fit) {}
  HBITMAP bitmap_;
  int width_, height_;
  CRect fit_;
};

class CPictureArea : public CStatic {
 public:
  // Draws the picture `held` holds (null: nothing). The area keeps its own
  // copy at the size shown: call PictureChanged when the holder takes
  // another picture.
  void Hold(const CImageFiltersP* held);
  const CImageFiltersP* Held() const { return m_held; }
  void PictureChanged();
  // Draws a picture made elsewhere for this area's size (by a job, say) in
  // place of the held one; null goes back to the held one.
  void Show(std::shared_ptr<const ShownPicture> shown);
  // Whether a picture is drawn now.
  bool Showing() const;
  // The composer lays its pictures on a white card; the preview lets the
  // window's background show around them.
  void SetWhiteCard(bool white) { m_whiteCard = white; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  // The copy to paint from now, made when due.
  const ShownPicture* Current();

  const CImageFiltersP* m_held = nullptr;
  std::shared_ptr<const ShownPicture> m_shown;
  std::shared_ptr<const ShownPicture> m_drawnHeld;
  bool m_whiteCard = false;
};

}  // namespace pictureview

using pictureview::CPictureArea;
