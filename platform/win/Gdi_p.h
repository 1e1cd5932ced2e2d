// Internals of the GDI stand-in shared by its sources: the handle table and the objects
// behind the handles. Not installed.
//
// Sections: object kinds · handle table · regions · bitmaps · fonts · device contexts.
#pragma once

#include <pixman.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/win/FaultInjection.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"

namespace Windows::detail {

// ---- object kinds ----
enum class TObjKind : uint8_t { Region, Bitmap, DC, Font, Pen, Brush };

struct TGdiObject {
    explicit TGdiObject(TObjKind K) : Kind(K) {}
    virtual ~TGdiObject() = default;
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    const TObjKind Kind;
    bool Stock = false;  // never freed by DeleteObject
};

// ---- handle table ----
// Handles are increasing numbers that are never reused; lookups of a freed or foreign
// handle find nothing, so a double delete or a stale use fails instead of corrupting memory.
void* RegisterObject(std::unique_ptr<TGdiObject> Obj);
TGdiObject* LookupObject(const void* Handle);
// Frees the object, or keeps a DC (cleared) or a brush for TakeSpare; false for an unknown handle.
bool UnregisterObject(const void* Handle);
// A DC or brush object given back earlier, nil when there is none.
std::unique_ptr<TGdiObject> TakeSpare(TObjKind Kind);
// Gives every DC object kept for reuse room for a visible part of Rects rectangles.
void ReserveSpareDCClips(int Rects);
size_t LiveObjectCount();

// A fresh DC or brush object: a spare one when there is one, so that a paint allocates nothing.
template <class T>
std::unique_ptr<T> NewObject() {
    if (std::unique_ptr<TGdiObject> Spare = TakeSpare(T::KindTag)) return std::unique_ptr<T>(static_cast<T*>(Spare.release()));
    return std::make_unique<T>();
}

template <class T>
T* Lookup(const void* Handle) {
    TGdiObject* Obj = LookupObject(Handle);
    return Obj && Obj->Kind == T::KindTag ? static_cast<T*>(Obj) : nullptr;
}

template <class H, class T>
H Register(std::unique_ptr<T> Obj) {
    return static_cast<H>(RegisterObject(std::move(Obj)));
}

// ---- regions ----
// A pixman region wrapper; pixman keeps it y-x banded with equal touching bands merged.
//
// The Set* operations and assignment keep the region's rectangle storage for the next result
// (pixman frees it whenever a result has one rectangle or none), so that a region reused from
// one paint to the next takes nothing from the heap once its storage has grown.
class TPixRegion {
public:
    TPixRegion() { pixman_region32_init(&R); }
    explicit TPixRegion(const TRect& Rc);
    TPixRegion(const TPixRegion& O) : TPixRegion() { *this = O; }
    TPixRegion& operator=(const TPixRegion& O);
    ~TPixRegion();
    pixman_region32_t* get() { return &R; }
    const pixman_region32_t* get() const { return &R; }
    bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&R)); }
    void Translate(int32_t DX, int32_t DY) { pixman_region32_translate(&R, DX, DY); }
    void IntersectRect(const TRect& Rc);
    void Intersect(const TPixRegion& O) { pixman_region32_intersect(&R, &R, const_cast<pixman_region32_t*>(&O.R)); }
    // This region becomes A ∩ B, A ∩ Rc, A ∪ B or A − B: neither may be this region.
    void SetIntersection(const TPixRegion& A, const TPixRegion& B);
    void SetIntersection(const TPixRegion& A, const TRect& Rc);
    void SetUnion(const TPixRegion& A, const TPixRegion& B);
    void SetDifference(const TPixRegion& A, const TPixRegion& B);
    // Empty, the storage kept for the next result.
    void Clear();
    // Rc alone (nothing when it is empty), the storage kept for the next result.
    void SetRect(const TRect& Rc);
    // Storage for Rects rectangles from now on, for where the size of results to come is known
    // ahead: they then take nothing from the heap.
    void Reserve(int Rects);
    // Keeps From's storage for this region's next result, where it is larger than what this one
    // keeps; From's contents are lost (for a region about to go).
    void TakeStorage(TPixRegion& From);
    bool operator==(const TPixRegion& O) const {
        return pixman_region32_equal(const_cast<pixman_region32_t*>(&R), const_cast<pixman_region32_t*>(&O.R));
    }
    void Swap(TPixRegion& O) noexcept {
        std::swap(R, O.R);
        std::swap(Spare, O.Spare);
    }
    // The rectangles in band order.
    const pixman_box32_t* Boxes(int* Count) const {
        return pixman_region32_rectangles(const_cast<pixman_region32_t*>(&R), Count);
    }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;

private:
    // Gives R the kept storage back (R's value is about to be replaced).
    void Adopt();
    void KeepStorage();
    // After a pixman operation: an empty result gives its storage back to be kept.
    void Settle();
    // R becomes one rectangle (or none), its storage kept aside.
    void SetBox(pixman_box32_t B);  // by value: B may lie in the storage it keeps aside

    pixman_region32_t R;
    pixman_region32_data_t* Spare = nullptr;  // storage kept while R needs none
};

struct TRegionObj : TGdiObject {
    static constexpr TObjKind KindTag = TObjKind::Region;
    TRegionObj() : TGdiObject(KindTag) {}
    TPixRegion Rgn;
};

// ---- bitmaps ----
struct TBitmapObj : TGdiObject {
    static constexpr TObjKind KindTag = TObjKind::Bitmap;
    TBitmapObj() : TGdiObject(KindTag) {}
    ~TBitmapObj() override;
    uint32_t* Bits = nullptr;  // Width * Height pixels, top-down, rows contiguous
    int32_t Width = 0;
    int32_t Height = 0;
    HDC SelectedInto = nullptr;  // a bitmap is selected into at most one DC
};

// ---- fonts ----
class TFontFace;  // a realised face at one pixel size (Font_p.h)

struct TFontObj : TGdiObject {
    static constexpr TObjKind KindTag = TObjKind::Font;
    TFontObj() : TGdiObject(KindTag) {}
    ~TFontObj() override;
    LOGFONT Log{};
    // DC states (current and saved) that refer to this font; DeleteObject refuses while > 0.
    int Selections = 0;
    // Set by DeleteFontDeferred on a selected font: freed when the last DC state lets go of it.
    bool DeletePending = false;
    // Resolved on first use; FaceGeneration tells whether test faces changed since.
    std::shared_ptr<TFontFace> Face;
    unsigned FaceGeneration = 0;
};

// ---- device contexts ----
// Where a DC's pixels live: a pixel buffer with a stride, and the offset of the DC's device
// origin inside it (a child window's DC starts inside its top-level window's backing store).
struct TSurfaceRef {
    uint32_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;  // in pixels
    TPoint DeviceOrigin;
};

struct TDCState {
    TPoint ViewportOrg;
    bool HasClip = false;  // the application clip (SelectClipRgn, IntersectClipRect)
    TPixRegion Clip;       // device coordinates
    HGDIOBJ Bitmap = nullptr;
    HGDIOBJ Font = reinterpret_cast<HGDIOBJ>(GetStockFont());  // every DC starts with it
    HGDIOBJ Pen = nullptr;
    HGDIOBJ Brush = nullptr;
    COLORREF TextColor = 0x000000;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = 2;  // OPAQUE
    UINT TextAlign = 0;
    TPoint CurrentPos;      // MoveToEx / LineTo
    int StretchBltMode = 1;  // BLACKONWHITE
};

struct TDCObj : TGdiObject {
    static constexpr TObjKind KindTag = TObjKind::DC;
    TDCObj() : TGdiObject(KindTag) {}
    ~TDCObj() override;
    // Lets go of what the DC holds and returns it to the state of a new one, keeping the
    // storage of its saved states and clips for the next use.
    void Clear();
    TDCState State;
    std::vector<TDCState> Saved;
    bool IsMemoryDC = true;
    // For a window or screen DC: where it draws and what of it is visible (device
    // coordinates). A memory DC draws into its selected bitmap and has no such clip.
    TSurfaceRef WindowSurface;
    bool HasSysClip = false;
    TPixRegion SysClip;

    // The pixels this DC draws into; Bits nil when there are none (a memory DC with only
    // its stock 1 × 1 bitmap selected still has that one pixel).
    TSurfaceRef Surface() const;
    // Everything a drawing call may touch, in device coordinates: surface bounds ∩ system
    // clip ∩ application clip, and ∩ Within when given. The result lives in the DC and stays
    // valid until the next call on this DC; its storage is reused so that clipping a paint
    // to a shaped window takes nothing from the heap.
    const TPixRegion& EffectiveClip() const;
    const TPixRegion& EffectiveClip(const TRect& Within) const;
    // Room for a system clip of Rects rectangles and for the clips worked out from it.
    void ReserveClip(int Rects);
    // The application clip less Device (device coordinates); no clip yet stands for the surface.
    void ExcludeFromClip(const TRect& Device);
    // The storage of clips RestoreDC dropped, for the next clip of many rectangles: a paint that
    // saves, clips and restores takes nothing from the heap.
    TPixRegion KeptClip;

private:
    mutable TPixRegion ClipCache, ClipScratch;
};

// The 1 × 1 bitmap every new memory DC starts with.
HBITMAP StockBitmap();

// ---- brushes ----
struct TBrushObj : TGdiObject {
    static constexpr TObjKind KindTag = TObjKind::Brush;
    TBrushObj() : TGdiObject(KindTag) {}
    COLORREF Color = 0;
    bool Null = false;  // paints nothing
};

// ---- pens ----
struct TPenObj : TGdiObject {
    static constexpr TObjKind KindTag = TObjKind::Pen;
    TPenObj() : TGdiObject(KindTag) {}
    int Style = 0;  // PS_*
    int Width = 1;
    COLORREF Color = 0;
};

// The colour a brush fills with; false for a null or unknown brush. Accepts (COLOR_x + 1)
// handle values as the platform does.
bool BrushColor(HBRUSH Brush, COLORREF& Color);
// Fills R (logical coordinates) in DC's visible pixels with an opaque colour.
void FillSolid(HDC DC, const TRect& R, COLORREF Color);
// The stock pen of GetStockObject's index (WHITE_PEN, BLACK_PEN, NULL_PEN), nil for another.
HGDIOBJ StockPen(int Index);

}  // namespace Windows::detail
