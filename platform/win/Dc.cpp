// Bitmaps, device contexts and block copies of the GDI stand-in.
//
// Sections: settings · bitmap and DC objects · bitmap and DC calls · clipping ·
// DC state · block transfer · the pixels behind a DC.
//
// A bitmap counts as selected into a DC while the DC's current state or any of its saved
// states refers to it, so RestoreDC can always reselect it: it cannot be deleted or selected
// elsewhere meanwhile. The stock 1 × 1 bitmap is shared by every memory DC and never marked.
// Fonts may be selected into many DCs at once, so a font counts the DC states that refer to
// it instead (TFontObj::Selections); every DC starts with the stock font, which is not counted.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/win/DcPixels_p.h"
#include "platform/win/Gdi_p.h"
#include "platform/win/Kernel_p.h"
#include "platform/win/Processor_p.h"

namespace Windows::detail {
namespace {

// ---- settings ----
constexpr uint64_t DefaultDIBLimit = uint64_t(1) << 30;

std::atomic<uint64_t>& DIBLimit() {
    static std::atomic<uint64_t> Limit = EnvironmentCount("QIV_DIB_LIMIT", DefaultDIBLimit);
    return Limit;
}

// ---- helpers ----
int32_t Clamp32(int64_t V) {
    return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

TRect ClampRect(int64_t L, int64_t T, int64_t R, int64_t B) {
    return TRect{Clamp32(L), Clamp32(T), Clamp32(R), Clamp32(B)};
}

// The buffer's extent in the DC's device coordinates.
TRect SurfaceBounds(const TSurfaceRef& S) {
    if (!S.Bits) return TRect{};
    return ClampRect(-int64_t(S.DeviceOrigin.X), -int64_t(S.DeviceOrigin.Y),
                     int64_t(S.Width) - S.DeviceOrigin.X, int64_t(S.Height) - S.DeviceOrigin.Y);
}

bool Holds(const TDCObj& DC, HGDIOBJ Bmp) {
    if (DC.State.Bitmap == Bmp) return true;
    return std::any_of(DC.Saved.begin(), DC.Saved.end(), [&](const TDCState& S) { return S.Bitmap == Bmp; });
}

void Unmark(HDC Handle, HGDIOBJ Bmp) {
    TBitmapObj* B = Lookup<TBitmapObj>(Bmp);
    if (B && !B->Stock && B->SelectedInto == Handle) B->SelectedInto = nullptr;
}

int ClipType(const TDCObj& DC) { return DC.EffectiveClip().Type(); }

// std::swap would copy both clips (a region has no move); their storage goes along instead.
void SwapStates(TDCState& A, TDCState& B) {
    TPixRegion ClipA, ClipB;
    ClipA.Swap(A.Clip);
    ClipB.Swap(B.Clip);
    std::swap(A, B);
    A.Clip.Swap(ClipB);
    B.Clip.Swap(ClipA);
}

void RetainFont(HGDIOBJ Font) {
    if (TFontObj* F = Lookup<TFontObj>(Font); F && !F->Stock) ++F->Selections;
}

// A font released by its owner while selected goes once the last DC state drops it.
void DropFont(HGDIOBJ Font) {
    TFontObj* F = Lookup<TFontObj>(Font);
    if (!F || F->Stock || F->Selections <= 0) return;
    if (--F->Selections == 0 && F->DeletePending) UnregisterObject(Font);
}

}  // namespace

// ---- bitmap and DC objects ----
namespace {
std::atomic<uint64_t> PixelBytes{0};  // of every live bitmap, for tests that watch the heap

uint32_t* AllocPixels(uint64_t Count) {
    auto* P = static_cast<uint32_t*>(std::calloc(size_t(Count), sizeof(uint32_t)));
    if (P) PixelBytes += Count * sizeof(uint32_t);
    return P;
}
}  // namespace

TBitmapObj::~TBitmapObj() {
    if (Bits) PixelBytes -= uint64_t(Width) * uint64_t(Height) * sizeof(uint32_t);
    std::free(Bits);
}

namespace {

// Whatever path frees a DC, the bitmaps it held become free to delete or select elsewhere.
void ReleaseHeld(const TDCObj& DC) {
    auto Release = [](HGDIOBJ Bmp) {
        TBitmapObj* B = Lookup<TBitmapObj>(Bmp);
        if (B && !B->Stock) B->SelectedInto = nullptr;
    };
    Release(DC.State.Bitmap);
    for (const TDCState& S : DC.Saved) Release(S.Bitmap);
    DropFont(DC.State.Font);
    for (const TDCState& S : DC.Saved) DropFont(S.Font);
}

}  // namespace

TDCObj::~TDCObj() { ReleaseHeld(*this); }

void TDCObj::Clear() {
    ReleaseHeld(*this);
    State = TDCState{};
    Saved.clear();  // keeps its capacity for the next SaveDC
    IsMemoryDC = true;
    WindowSurface = TSurfaceRef{};
    HasSysClip = false;
}

TSurfaceRef TDCObj::Surface() const {
    if (!IsMemoryDC) return WindowSurface;
    TSurfaceRef S;
    if (const TBitmapObj* B = Lookup<TBitmapObj>(State.Bitmap); B && B->Bits) {
        S.Bits = B->Bits;
        S.Width = B->Width;
        S.Height = B->Height;
        S.Stride = B->Width;
    }
    return S;
}

const TPixRegion& TDCObj::EffectiveClip() const {
    return EffectiveClip(TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
}

const TPixRegion& TDCObj::EffectiveClip(const TRect& Within) const {
    const TRect S = SurfaceBounds(Surface());
    const TRect Box{std::max(S.Left, Within.Left), std::max(S.Top, Within.Top), std::min(S.Right, Within.Right),
                    std::min(S.Bottom, Within.Bottom)};
    if (HasSysClip && !State.HasClip) {
        // Most drawing lies within the visible part already: hand that out as it is.
        const pixman_box32_t* E = pixman_region32_extents(const_cast<pixman_region32_t*>(SysClip.get()));
        if (SysClip.Empty() || (Box.Left <= E->x1 && Box.Top <= E->y1 && Box.Right >= E->x2 && Box.Bottom >= E->y2))
            return SysClip;
    }
    if (HasSysClip) {
        ClipCache.SetIntersection(SysClip, Box);
    } else {
        ClipCache = TPixRegion(Box);
    }
    if (State.HasClip) {
        ClipScratch.SetIntersection(ClipCache, State.Clip);
        ClipCache.Swap(ClipScratch);
    }
    return ClipCache;
}

void TDCObj::ReserveClip(int Rects) {
    SysClip.Reserve(Rects);
    ClipCache.Reserve(Rects);
    ClipScratch.Reserve(Rects);
}

void TDCObj::ExcludeFromClip(const TRect& Device) {
    if (!State.HasClip) {
        State.Clip.SetRect(SurfaceBounds(Surface()));
        State.HasClip = true;
    }
    State.Clip.TakeStorage(KeptClip);
    ClipScratch = State.Clip;
    State.Clip.SetDifference(ClipScratch, TPixRegion(Device));
}

HBITMAP StockBitmap() {
    static const HBITMAP Stock = [] {
        auto B = std::make_unique<TBitmapObj>();
        B->Stock = true;
        B->Bits = AllocPixels(1);
        B->Width = B->Bits ? 1 : 0;
        B->Height = B->Bits ? 1 : 0;
        return Register<HBITMAP>(std::move(B));
    }();
    return Stock;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

namespace Testing {
uint64_t LivePixelBytes() { return PixelBytes.load(); }
}  // namespace Testing

// ---- settings ----
void SetDIBSectionLimit(uint64_t Bytes) { DIBLimit().store(Bytes); }
uint64_t GetDIBSectionLimit() { return DIBLimit().load(); }

uint64_t PixelBufferBytes(int64_t Width, int64_t Height) {
    uint64_t Bytes = 0;
    if (Width < 0 || Height < 0 || __builtin_mul_overflow(uint64_t(Width), uint64_t(Height), &Bytes) ||
        __builtin_mul_overflow(Bytes, uint64_t(sizeof(uint32_t)), &Bytes))
        return std::numeric_limits<uint64_t>::max();
    return Bytes;
}

bool WithinDIBSectionLimit(int64_t Width, int64_t Height) {
    const uint64_t Bytes = PixelBufferBytes(Width, Height);
    return Bytes <= GetDIBSectionLimit() && Bytes <= std::numeric_limits<size_t>::max();
}

// ---- bitmap and DC calls ----
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset) {
    static_assert(alignof(std::max_align_t) >= 16, "calloc must give 16-byte aligned rows");
    if (Bits) *Bits = nullptr;
    if (InjectFault(Testing::TResource::DIBSection)) return nullptr;
    if (!Info || !Bits || Usage != DIB_RGB_COLORS || Section || Offset) return nullptr;
    const BITMAPINFOHEADER& H = Info->bmiHeader;
    // Only the surface's format: top-down, 32 bits per pixel, uncompressed.
    if (H.biSize < sizeof(BITMAPINFOHEADER) || H.biPlanes != 1 || H.biBitCount != 32 ||
        H.biCompression != BI_RGB || H.biWidth <= 0 || H.biHeight >= 0)
        return nullptr;
    const uint64_t W = uint64_t(H.biWidth);
    const uint64_t Rows = uint64_t(-int64_t(H.biHeight));
    if (!WithinDIBSectionLimit(int64_t(W), int64_t(Rows))) return nullptr;

    try {
        auto B = std::make_unique<TBitmapObj>();
        B->Bits = AllocPixels(W * Rows);
        if (!B->Bits) return nullptr;
        B->Width = H.biWidth;
        B->Height = int32_t(Rows);
        uint32_t* Pixels = B->Bits;
        HBITMAP Handle = Register<HBITMAP>(std::move(B));
        *Bits = Pixels;
        return Handle;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HDC CreateCompatibleDC(HDC DC) {
    if (InjectFault(Testing::TResource::DC)) return nullptr;
    if (DC && !Lookup<TDCObj>(DC)) return nullptr;
    try {
        auto D = NewObject<TDCObj>();
        D->State.Bitmap = reinterpret_cast<HGDIOBJ>(StockBitmap());
        return Register<HDC>(std::move(D));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL DeleteDC(HDC DC) {
    if (!Lookup<TDCObj>(DC)) return FALSE;
    UnregisterObject(DC);  // the destructor unmarks the DC's bitmaps
    return TRUE;
}

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Obj) {
    TGdiObject* O = LookupObject(Obj);
    if (!O) return nullptr;
    switch (O->Kind) {
        case TObjKind::Bitmap: {
            if (InjectFault(Testing::TResource::Selection)) return nullptr;
            TDCObj* D = Lookup<TDCObj>(DC);
            if (!D || !D->IsMemoryDC) return nullptr;
            auto* B = static_cast<TBitmapObj*>(O);
            if (!B->Stock && B->SelectedInto && B->SelectedInto != DC) return nullptr;
            const HGDIOBJ Previous = D->State.Bitmap;
            D->State.Bitmap = Obj;
            if (!B->Stock) B->SelectedInto = DC;
            if (!Holds(*D, Previous)) Unmark(DC, Previous);
            return Previous;
        }
        case TObjKind::Region: {
            const int Type = SelectClipRgn(DC, reinterpret_cast<HRGN>(Obj));
            return reinterpret_cast<HGDIOBJ>(intptr_t(Type));
        }
        case TObjKind::Font: {
            TDCObj* D = Lookup<TDCObj>(DC);
            // A font its owner has already released is as good as deleted for new selections.
            if (!D || static_cast<TFontObj*>(O)->DeletePending) return nullptr;
            const HGDIOBJ Previous = D->State.Font;
            if (Previous == Obj) return Previous;
            RetainFont(Obj);
            D->State.Font = Obj;
            DropFont(Previous);
            return Previous;
        }
        case TObjKind::Brush: {
            TDCObj* D = Lookup<TDCObj>(DC);
            if (!D) return nullptr;
            const HGDIOBJ Previous = D->State.Brush ? D->State.Brush : GetStockObject(WHITE_BRUSH);
            D->State.Brush = Obj;
            return Previous;
        }
        case TObjKind::Pen: {
            TDCObj* D = Lookup<TDCObj>(DC);
            if (!D) return nullptr;
            const HGDIOBJ Previous = D->State.Pen ? D->State.Pen : GetStockObject(BLACK_PEN);
            D->State.Pen = Obj;
            return Previous;
        }
        case TObjKind::DC:
            return nullptr;
    }
    return nullptr;
}

// ---- clipping ----
int SelectClipRgn(HDC DC, HRGN Rgn) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return ERROR;
    if (!Rgn) {
        D->State.HasClip = false;
        D->State.Clip = TPixRegion();
        return ClipType(*D);
    }
    const TRegionObj* R = Lookup<TRegionObj>(Rgn);
    if (!R) return ERROR;
    D->State.Clip = R->Rgn;
    D->State.HasClip = true;
    return ClipType(*D);
}

int IntersectClipRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return ERROR;
    const TPoint O = D->State.ViewportOrg;
    const TRect Dev = ClampRect(int64_t(std::min(L, R)) + O.X, int64_t(std::min(T, B)) + O.Y,
                                int64_t(std::max(L, R)) + O.X, int64_t(std::max(T, B)) + O.Y);
    if (D->State.HasClip) {
        D->State.Clip.IntersectRect(Dev);
    } else {
        D->State.Clip = TPixRegion(Dev);
        D->State.HasClip = true;
    }
    return ClipType(*D);
}

int ExcludeClipRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return ERROR;
    const TPoint O = D->State.ViewportOrg;
    D->ExcludeFromClip(ClampRect(int64_t(std::min(L, R)) + O.X, int64_t(std::min(T, B)) + O.Y,
                                 int64_t(std::max(L, R)) + O.X, int64_t(std::max(T, B)) + O.Y));
    return ClipType(*D);
}

int GetClipBox(HDC DC, TRect* R) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D || !R) return ERROR;
    const TPixRegion& Clip = D->EffectiveClip();
    if (Clip.Empty()) {
        *R = TRect{};
        return NULLREGION;
    }
    const pixman_box32_t* E = pixman_region32_extents(const_cast<pixman_region32_t*>(Clip.get()));
    const TPoint O = D->State.ViewportOrg;
    *R = ClampRect(int64_t(E->x1) - O.X, int64_t(E->y1) - O.Y, int64_t(E->x2) - O.X, int64_t(E->y2) - O.Y);
    return Clip.Type();
}

// ---- DC state ----
int SaveDC(HDC DC) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return 0;
    try {
        D->Saved.push_back(D->State);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    RetainFont(D->State.Font);
    return int(D->Saved.size());
}

BOOL RestoreDC(HDC DC, int SavedDC) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    const int64_t Levels = int64_t(D->Saved.size());
    const int64_t Level = SavedDC > 0 ? SavedDC : Levels + 1 + SavedDC;
    if (SavedDC == 0 || Level < 1 || Level > Levels) return FALSE;

    // Saved[Keep ..] then holds the states being dropped, the old current one among them; their
    // clips' storage stays with the DC.
    const auto Keep = D->Saved.begin() + (Level - 1);
    SwapStates(D->State, *Keep);
    for (auto It = Keep; It != D->Saved.end(); ++It)
        if (It->Bitmap != D->State.Bitmap &&
            std::none_of(D->Saved.begin(), Keep, [&](const TDCState& S) { return S.Bitmap == It->Bitmap; }))
            Unmark(DC, It->Bitmap);
    for (auto It = Keep; It != D->Saved.end(); ++It) {
        DropFont(It->Font);
        D->KeptClip.TakeStorage(It->Clip);
    }
    D->Saved.erase(Keep, D->Saved.end());
    return TRUE;
}

BOOL GetViewportOrgEx(HDC DC, TPoint* Point) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D || !Point) return FALSE;
    *Point = D->State.ViewportOrg;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC DC, int32_t X, int32_t Y, TPoint* Old) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    if (Old) *Old = D->State.ViewportOrg;
    D->State.ViewportOrg = TPoint{X, Y};
    return TRUE;
}

// ---- block transfer ----
BOOL BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
            DWORD Rop) {
    const TDCObj* DD = Lookup<TDCObj>(Dest);
    const TDCObj* SD = Lookup<TDCObj>(Src);
    if (!DD || !SD || Rop != SRCCOPY) return FALSE;
    if (W <= 0 || H <= 0) return TRUE;

    const TSurfaceRef DS = DD->Surface();
    const TSurfaceRef SS = SD->Surface();
    if (!DS.Bits || !SS.Bits) return TRUE;  // nothing to read or nothing to write: all clipped

    // Device coordinates; the source is reached from a destination point by adding (DX, DY).
    const int64_t DL = int64_t(X) + DD->State.ViewportOrg.X;
    const int64_t DT = int64_t(Y) + DD->State.ViewportOrg.Y;
    const int64_t DX = int64_t(XSrc) + SD->State.ViewportOrg.X - DL;
    const int64_t DY = int64_t(YSrc) + SD->State.ViewportOrg.Y - DT;

    const TRect SB = SurfaceBounds(SS);
    const TRect Dst = ClampRect(DL, DT, DL + W, DT + H);
    const TRect Readable = ClampRect(SB.Left - DX, SB.Top - DY, SB.Right - DX, SB.Bottom - DY);
    const TPixRegion& Clip = DD->EffectiveClip(TRect{std::max(Dst.Left, Readable.Left), std::max(Dst.Top, Readable.Top),
                                                     std::min(Dst.Right, Readable.Right),
                                                     std::min(Dst.Bottom, Readable.Bottom)});
    int Count = 0;
    const pixman_box32_t* Boxes = Clip.Boxes(&Count);
    if (Count == 0) return TRUE;

    // Within one buffer, rows are written after every row that still reads them, and the runs
    // of a row in the direction that keeps unread source intact; memmove handles each run.
    const bool Shared = DS.Bits == SS.Bits;
    const bool BottomUp = Shared && DY < 0;
    const bool RightToLeft = Shared && DX < 0;
    // A copy too large for the caches streams its stores: the destination is not read again
    // soon (the display reads a backing store), and the copy's source stays cached.
    int64_t Bytes = 0;
    for (int I = 0; I < Count; ++I)
        Bytes += (int64_t(Boxes[I].x2) - Boxes[I].x1) * (int64_t(Boxes[I].y2) - Boxes[I].y1) * int64_t(sizeof(uint32_t));
    const bool Stream = !Shared && Bytes >= StoreLimits().CopyStreamFrom;

    auto CopyRun = [&](const pixman_box32_t& Bx, int32_t Row) {
        uint32_t* To = DS.Bits + (int64_t(Row) + DS.DeviceOrigin.Y) * DS.Stride + (int64_t(Bx.x1) + DS.DeviceOrigin.X);
        const uint32_t* From =
            SS.Bits + (Row + DY + SS.DeviceOrigin.Y) * SS.Stride + (Bx.x1 + DX + SS.DeviceOrigin.X);
        const int32_t Words = Bx.x2 - Bx.x1;
        if (Shared)
            std::memmove(To, From, size_t(Words) * sizeof(uint32_t));
        else if (Stream)
            CopyWordsStreamed(To, From, Words);
        else
            std::memcpy(To, From, size_t(Words) * sizeof(uint32_t));
    };

    // Boxes come in y-x bands: boxes [First, Last) share their rows.
    auto CopyBand = [&](int First, int Last) {
        const int32_t Y1 = Boxes[First].y1, Y2 = Boxes[First].y2;
        for (int32_t I = 0; I < Y2 - Y1; ++I) {
            const int32_t Row = BottomUp ? Y2 - 1 - I : Y1 + I;
            if (RightToLeft)
                for (int B = Last - 1; B >= First; --B) CopyRun(Boxes[B], Row);
            else
                for (int B = First; B < Last; ++B) CopyRun(Boxes[B], Row);
        }
    };

    if (BottomUp) {
        for (int Last = Count; Last > 0;) {
            int First = Last - 1;
            while (First > 0 && Boxes[First - 1].y1 == Boxes[Last - 1].y1) --First;
            CopyBand(First, Last);
            Last = First;
        }
    } else {
        for (int First = 0; First < Count;) {
            int Last = First + 1;
            while (Last < Count && Boxes[Last].y1 == Boxes[First].y1) ++Last;
            CopyBand(First, Last);
            First = Last;
        }
    }
    if (Stream) StreamFence();
    return TRUE;
}

}  // namespace Windows

// ---- the pixels behind a DC ----
namespace Windows::detail {

static_assert(sizeof(pixman_box32_t) == sizeof(TRect) && offsetof(pixman_box32_t, x1) == offsetof(TRect, Left) &&
                  offsetof(pixman_box32_t, y1) == offsetof(TRect, Top) &&
                  offsetof(pixman_box32_t, x2) == offsetof(TRect, Right) &&
                  offsetof(pixman_box32_t, y2) == offsetof(TRect, Bottom),
              "clip boxes are handed out as rectangles");

bool GetDCPixels(HDC DC, const TRect& Logical, TDCPixels& Out) {
    Out = TDCPixels{};
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return false;
    const TSurfaceRef S = D->Surface();
    if (!S.Bits) return true;
    const TPoint V = D->State.ViewportOrg;
    const TPixRegion& Clip =
        D->EffectiveClip(ClampRect(int64_t(Logical.Left) + V.X, int64_t(Logical.Top) + V.Y,
                                   int64_t(Logical.Right) + V.X, int64_t(Logical.Bottom) + V.Y));
    int Count = 0;
    const pixman_box32_t* Boxes = Clip.Boxes(&Count);
    Out.Bits = S.Bits;
    Out.Stride = S.Stride;
    Out.Origin = (int64_t(V.Y) + S.DeviceOrigin.Y) * S.Stride + int64_t(V.X) + S.DeviceOrigin.X;
    Out.Clip = reinterpret_cast<const TRect*>(Boxes);
    Out.ClipCount = Count;
    Out.DeviceDX = V.X;
    Out.DeviceDY = V.Y;
    return true;
}

void ReserveDCClip(HDC DC, int Rects) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return;
    D->ReserveClip(Rects);
    D->KeptClip.Reserve(Rects);
}

}  // namespace Windows::detail
