// Image lists and the drag image.
#include "platform/gdi/imagelist.h"

#include <map>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

using namespace velmar::gdi::detail;

namespace {

// Keeps image lists as shared objects in a table keyed by their own address, which serves as the
// HIMAGELIST. A call resolves its handle through Find, then works on the images under ListMutex.
// Bitmaps enter through Cut, which turns them into ARGB32 surfaces with transparency already
// applied, so drawing needs no separate mask. The list owns its surfaces, and removal or
// destruction releases them. The drag image is a second state behind DragMutex, holding a
// one-image list of its own. CImageList wraps a handle and forwards to the ImageList functions.
struct ImageListObj {
  int cx = 0, cy = 0;
  UINT flags = 0;
  int grow = 4;
  COLORREF bk = CLR_NONE;
  std::vector<cairo_surface_t*> images;  // ARGB32, premultiplied, cx x cy each

  ~ImageListObj() {
    for (auto* s : images) cairo_surface_destroy(s);
  }
};

// Guards the handle table and changes to each list's images vector. It is not recursive, so Find,
// which locks it, must be called before the caller takes the lock itself.
std::mutex& ListMutex() {
  static std::mutex m;
  return m;
}
// Allocated once and not freed, so destructors that run at program exit can still look up and
// destroy lists.
std::unordered_map<void*, std::shared_ptr<ImageListObj>>& Lists() {
  static auto* r = new std::unordered_map<void*, std::shared_ptr<ImageListObj>>();
  return *r;
}

// Returns shared ownership, so a list destroyed by another thread stays alive until the caller is
// done with it. A null or unknown handle gives null without being dereferenced.
std::shared_ptr<ImageListObj> Find(HIMAGELIST h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> lock(ListMutex());
  auto it = Lists().find(h);
  return it == Lists().end() ? nullptr : it->second;
}

cairo_surface_t* Blank(int cx, int cy) { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy); }

// Cuts the bitmap into images of the list's size, applying the mask.
std::vector<cairo_surface_t*> Cut(const ImageListObj& list, BitmapObj& image, BitmapObj* maskBitmap,
                                  COLORREF maskColor, bool byColor) {
  std::vector<cairo_surface_t*> out;
  // Only whole images count: a bitmap 70 wide with cx 16 gives 4 images, and the last 6 columns
  // are ignored. ImageList_Create refuses a cx of zero, so the division is defined.
  int count = image.width() / list.cx;
  if (count <= 0) return out;
  bool masked = list.flags & ILC_MASK;
  // Pixels are read directly from memory below, so pending cairo drawing must reach them first.
  cairo_surface_flush(image.surface());
  if (maskBitmap) cairo_surface_flush(maskBitmap->surface());
  // COLORREF keeps red in its low byte while cairo pixels keep blue there, so the channels are
  // swapped: RGB(255, 0, 128) is 0x8000FF as a COLORREF and becomes 0xFF0080.
  uint32_t key = uint32_t(GetRValue(maskColor)) << 16 | uint32_t(GetGValue(maskColor)) << 8 | GetBValue(maskColor);
  for (int i = 0; i < count; ++i) {
    cairo_surface_t* s = Blank(list.cx, list.cy);
    unsigned char* d = cairo_image_surface_get_data(s);
    int ds = cairo_image_surface_get_stride(s);
    // Rows beyond a shorter bitmap stay as cairo created them, fully transparent. Rows beyond cy
    // are dropped.
    int rows = std::min(list.cy, image.height());
    for (int y = 0; y < rows; ++y) {
      const uint32_t* src = reinterpret_cast<const uint32_t*>(image.data() + static_cast<size_t>(y) * image.stride());
      uint32_t* dst = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * ds);
      for (int x = 0; x < list.cx; ++x) {
        int sx = i * list.cx + x;
        uint32_t p = src[sx];
        // The top byte of a pixel without alpha has no defined value, so it is forced to opaque.
        if (!image.hasAlpha()) p |= 0xff000000u;
        bool hole = false;
        if (masked && byColor) hole = (p & 0xffffffu) == key;
        // Pixels outside a smaller mask bitmap stay visible. Inside it, any colour other than
        // black makes a hole, not just pure white. Without ILC_MASK the mask is ignored.
        if (masked && maskBitmap && y < maskBitmap->height() && sx < maskBitmap->width()) {
          uint32_t m = reinterpret_cast<const uint32_t*>(maskBitmap->data() + static_cast<size_t>(y) * maskBitmap->stride())[sx];
          hole = (m & 0xffffffu) != 0;
        }
        dst[x] = hole ? 0u : p;
      }
    }
    // Tells cairo that the pixels were changed behind its back. The surface then passes to the
    // caller, who must store or destroy it.
    cairo_surface_mark_dirty(s);
    out.push_back(s);
  }
  return out;
}

int AddImages(HIMAGELIST h, HBITMAP image, HBITMAP mask, COLORREF maskColor, bool byColor) {
  auto list = Find(h);
  auto bmp = LookupBitmap(image);
  if (!list || !bmp) return -1;
  // Colour and bitmap masks exclude each other: with byColor set, the mask handle is not looked
  // up.
  auto m = byColor ? nullptr : LookupBitmap(mask);
  auto cut = Cut(*list, *bmp, m.get(), maskColor, byColor);
  if (cut.empty()) return -1;
  // Cutting is done before locking, so other lists are not held up by it. Size and insert share
  // one lock, which keeps the returned index right: a list of 3 that gains 4 images returns 3, and
  // the new ones are 3 to 6.
  std::lock_guard<std::mutex> lock(ListMutex());
  int first = static_cast<int>(list->images.size());
  list->images.insert(list->images.end(), cut.begin(), cut.end());
  return first;
}

std::mutex& DragMutex() {
  static std::mutex m;
  return m;
}
velmar::gdi::DragImageState& Drag() {
  static velmar::gdi::DragImageState s;
  return s;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int grow) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto list = std::make_shared<ImageListObj>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  list->grow = grow;
  void* h = list.get();
  std::lock_guard<std::mutex> lock(ListMutex());
  Lists()[h] = std::move(list);
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST h) {
  // Declared before the lock so that it is destroyed after it: the surfaces are freed once the
  // mutex is released, and a caller still holding the list from Find delays that further.
  std::shared_ptr<ImageListObj> doomed;
  std::lock_guard<std::mutex> lock(ListMutex());
  auto it = Lists().find(h);
  if (it == Lists().end()) return FALSE;
  doomed = std::move(it->second);
  Lists().erase(it);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
  auto list = Find(h);
  if (!list) return 0;
  std::lock_guard<std::mutex> lock(ListMutex());
  return static_cast<int>(list->images.size());
}

// Shrinking destroys images from the end; growing appends fully transparent ones, meant to be
// filled through ImageList_Replace.
BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  auto list = Find(h);
  if (!list) return FALSE;
  std::lock_guard<std::mutex> lock(ListMutex());
  while (list->images.size() > count) {
    cairo_surface_destroy(list->images.back());
    list->images.pop_back();
  }
  while (list->images.size() < count) list->images.push_back(Blank(list->cx, list->cy));
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  auto list = Find(h);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return AddImages(list, image, mask, 0, false); }

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  return AddImages(list, image, nullptr, mask, true);
}

BOOL ImageList_Replace(HIMAGELIST h, int index, HBITMAP image, HBITMAP mask) {
  auto list = Find(h);
  auto bmp = LookupBitmap(image);
  if (!list || !bmp) return FALSE;
  auto m = LookupBitmap(mask);
  auto cut = Cut(*list, *bmp, m.get(), 0, false);
  if (cut.empty()) return FALSE;
  std::lock_guard<std::mutex> lock(ListMutex());
  bool ok = index >= 0 && index < static_cast<int>(list->images.size());
  if (ok) {
    cairo_surface_destroy(list->images[static_cast<size_t>(index)]);
    list->images[static_cast<size_t>(index)] = cut[0];
    // The list now owns the first image, so it leaves the vector before the loop below frees the
    // rest. With a bad index nothing was taken and all the cut images are freed.
    cut.erase(cut.begin());
  }
  for (auto* s : cut) cairo_surface_destroy(s);
  return ok;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
  auto list = Find(h);
  if (!list) return FALSE;
  std::lock_guard<std::mutex> lock(ListMutex());
  if (index == -1) {
    for (auto* s : list->images) cairo_surface_destroy(s);
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  cairo_surface_destroy(list->images[static_cast<size_t>(index)]);
  // Later images move down by one: after removing index 2, the former image 3 is found at 2.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  auto list = Find(h);
  auto dc = LookupDc(hdc);
  if (!list || !dc) return FALSE;
  cairo_surface_t* img;
  {
    std::lock_guard<std::mutex> lock(ListMutex());
    if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    // The extra reference keeps the image alive while it is drawn without the lock, even if
    // another thread removes it. It is released at the end.
    img = cairo_surface_reference(list->images[static_cast<size_t>(index)]);
  }
  // The size can only crop, never enlarge: with cx 16, a dx of 10 draws 10 columns, while 0 or 40
  // draws all 16.
  int w = dx > 0 ? std::min(dx, list->cx) : list->cx;
  int h2 = dy > 0 ? std::min(dy, list->cy) : list->cy;
  {
    Canvas c(*dc);
    if (c) {
      cairo_t* cr = c.cr();
      cairo_rectangle(cr, x, y, w, h2);
      cairo_clip(cr);
      if (bk == CLR_DEFAULT) bk = list->bk;
      // The background is painted only for a masked list with a real colour. CLR_DEFAULT has to be
      // resolved to the list's colour first, since that may itself be CLR_NONE.
      bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE || !(list->flags & ILC_MASK);
      if (!transparent) {
        SetSourceColor(cr, bk);
        cairo_paint(cr);
      }
      if (style & ILD_MASK) {
        // The mask itself: black where the image is, white where it is transparent.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_mask_surface(cr, img, x, y);
      } else {
        cairo_set_source_surface(cr, img, x, y);
        cairo_paint(cr);
        if (style & (ILD_BLEND25 | ILD_BLEND50)) {
          COLORREF tint = (fg == CLR_DEFAULT || fg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : fg;
          // The tint is first shaped by the image's alpha in a group, then laid over the image at
          // 50 or 25 percent, so transparent areas stay untinted. If both blend bits are set, 50
          // wins.
          cairo_push_group(cr);
          SetSourceColor(cr, tint);
          cairo_mask_surface(cr, img, x, y);
          cairo_pop_group_to_source(cr);
          cairo_paint_with_alpha(cr, (style & ILD_BLEND50) ? 0.5 : 0.25);
        }
      }
    }
  }
  cairo_surface_destroy(img);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF color) {
  auto list = Find(h);
  if (!list) return CLR_NONE;
  COLORREF old = list->bk;
  list->bk = color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) {
  auto list = Find(h);
  return list ? list->bk : CLR_NONE;
}

HBITMAP ImageList_CopyImage(HIMAGELIST h, int index) {
  auto list = Find(h);
  if (!list) return nullptr;
  std::lock_guard<std::mutex> lock(ListMutex());
  if (index < 0 || index >= static_cast<int>(list->images.size())) return nullptr;
  auto b = NewBitmap(list->cx, list->cy, 32);
  if (!b) return nullptr;
  cairo_t* cr = cairo_create(b->WritableSurface());
  // SOURCE replaces the target pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, list->images[static_cast<size_t>(index)], 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Register takes the object registry's lock while ListMutex is held. Code holding the registry
  // lock must therefore not call into image lists, or the two could deadlock.
  return static_cast<HBITMAP>(Register(b));
}

BOOL ImageList_BeginDrag(HIMAGELIST h, int index, int hotspotX, int hotspotY) {
  // The copy is made before the old drag ends, so the image may even come from the current drag
  // list.
  HBITMAP copy = ImageList_CopyImage(h, index);
  if (!copy) return FALSE;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(h, &cx, &cy);
  HIMAGELIST own = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 1, 1);
  ImageList_Add(own, copy, nullptr);
  DeleteObject(copy);
  // EndDrag locks DragMutex itself, so it must run before the lock below is taken.
  ImageList_EndDrag();
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag() = velmar::gdi::DragImageState{};
  Drag().dragging = true;
  Drag().list = own;
  Drag().hotspot = POINT{hotspotX, hotspotY};
  return TRUE;
}

// Only works between BeginDrag and EndDrag. BeginDrag leaves the image hidden; this call places
// and shows it.
BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  std::lock_guard<std::mutex> guard(DragMutex());
  if (!Drag().dragging) return FALSE;
  Drag().lock = lock;
  Drag().position = POINT{x, y};
  Drag().shown = true;
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  std::lock_guard<std::mutex> guard(DragMutex());
  if (!Drag().dragging) return FALSE;
  Drag().position = POINT{x, y};
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  std::lock_guard<std::mutex> guard(DragMutex());
  Drag().shown = false;
  Drag().lock = nullptr;
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  std::lock_guard<std::mutex> guard(DragMutex());
  if (!Drag().dragging) return FALSE;
  Drag().shown = show != FALSE;
  return TRUE;
}

void ImageList_EndDrag() {
  HIMAGELIST old;
  {
    std::lock_guard<std::mutex> guard(DragMutex());
    old = Drag().list;
    Drag() = velmar::gdi::DragImageState{};
  }
  // The list is destroyed after DragMutex is released, so that mutex is not held while ListMutex
  // is taken.
  if (old) ImageList_Destroy(old);
}

// Returns a snapshot. The list handle in it remains owned by the drag state and lasts only until
// the next EndDrag or BeginDrag.
velmar::gdi::DragImageState velmar::gdi::CurrentDragImage() {
  std::lock_guard<std::mutex> guard(DragMutex());
  return Drag();
}

// ---------------------------------------------------------------- CImageList

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap bmp;
  if (!bmp.LoadBitmap(bitmapId)) return FALSE;
  SIZE size = bmp.GetBitmapDimension();
  // The bitmap's full height becomes the image height, so the images must sit in a single row.
  // CLR_NONE means no colour key, and the list is then made without ILC_MASK.
  if (!Create(cx, size.cy, ILC_COLOR32 | (mask == CLR_NONE ? 0 : ILC_MASK), 0, grow)) return FALSE;
  if (mask == CLR_NONE) Add(&bmp, static_cast<CBitmap*>(nullptr));
  else Add(&bmp, mask);
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // Detach clears the member first, so a second call finds no handle and returns FALSE.
  return ImageList_Destroy(Detach());
}

// Takes ownership: the destructor destroys whatever list is attached, unless Detach is called
// before.
BOOL CImageList::Attach(HIMAGELIST list) {
  if (!list) return FALSE;
  m_hImageList = list;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return h;
}

CImageList* CImageList::FromHandle(HIMAGELIST list) {
  if (!list) return nullptr;
  static std::mutex m;
  static auto* table = new std::map<void*, CImageList*>();
  std::lock_guard<std::mutex> lock(m);
  // Inserts a null entry for a new handle, which is then filled through the reference. The table
  // keeps its wrappers, so the same handle gives the same pointer each time.
  CImageList*& w = (*table)[list];
  if (!w) {
    w = new CImageList();
    w->m_hImageList = list;
  }
  return w;
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
  if (!image) return -1;
  return ImageList_Add(m_hImageList, *image, mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
  if (!image) return -1;
  return ImageList_AddMasked(m_hImageList, *image, mask);
}

BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask) {
  if (!image) return FALSE;
  return ImageList_Replace(m_hImageList, index, *image, mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style) {
  if (!dc) return FALSE;
  return ImageList_Draw(m_hImageList, index, dc->m_hDC, p.x, p.y, style);
}
