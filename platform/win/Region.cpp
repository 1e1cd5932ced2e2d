// Regions over pixman's 32-bit regions.
//
// Sections: TPixRegion · rounded-rectangle rasteriser · region calls.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "platform/win/Gdi_p.h"

namespace Windows::detail {

// ---- TPixRegion ----

TPixRegion::TPixRegion(const TRect& Rc) {
    if (Rc.Right > Rc.Left && Rc.Bottom > Rc.Top)
        pixman_region32_init_rect(&R, Rc.Left, Rc.Top, uint32_t(int64_t(Rc.Right) - Rc.Left),
                                  uint32_t(int64_t(Rc.Bottom) - Rc.Top));
    else
        pixman_region32_init(&R);
}

namespace {

bool HasStorage(const pixman_region32_t& R) { return R.data && R.data->size > 0; }

bool Simple(const pixman_region32_t& R) { return !R.data; }

pixman_box32_t* BoxesOf(pixman_region32_t& R) { return reinterpret_cast<pixman_box32_t*>(R.data + 1); }

}  // namespace

TPixRegion::~TPixRegion() {
    pixman_region32_fini(&R);
    std::free(Spare);  // pixman's storage comes from malloc
}

void TPixRegion::Adopt() {
    if (HasStorage(R) || !Spare) return;
    R.data = Spare;
    R.data->numRects = 0;
    R.extents = pixman_box32_t{0, 0, 0, 0};
    Spare = nullptr;
}

// Takes R's storage aside, keeping the larger of it and what was kept already. R is left with
// none: pixman mishandles an empty region that has storage (copying it writes into its
// shared empty data), so R is always one of pixman's own forms between operations.
void TPixRegion::KeepStorage() {
    if (!HasStorage(R)) return;
    if (!Spare || Spare->size < R.data->size) std::swap(Spare, R.data);
    if (R.data && R.data->size) std::free(R.data);
    R.data = nullptr;
}

void TPixRegion::Settle() {
    if (HasStorage(R) && R.data->numRects == 0) Clear();
}

void TPixRegion::Clear() {
    KeepStorage();
    pixman_region32_clear(&R);
}

void TPixRegion::SetRect(const TRect& Rc) { SetBox(pixman_box32_t{Rc.Left, Rc.Top, Rc.Right, Rc.Bottom}); }

void TPixRegion::Reserve(int Rects) {
    const pixman_region32_data_t* Next = HasStorage(R) ? R.data : Spare;  // what the next result uses
    if (Rects <= 1 || (Next && Next->size >= Rects)) return;
    const size_t Bytes = sizeof(pixman_region32_data_t) + size_t(Rects) * sizeof(pixman_box32_t);
    auto* D = static_cast<pixman_region32_data_t*>(std::malloc(Bytes));
    if (!D) return;  // out of memory: the operations ask for their storage themselves
    D->size = Rects;
    D->numRects = 0;
    if (HasStorage(R)) {  // the rectangles move into the larger storage
        D->numRects = R.data->numRects;
        std::memcpy(D + 1, R.data + 1, size_t(R.data->numRects) * sizeof(pixman_box32_t));
        std::free(R.data);
        R.data = D;
    } else {
        std::free(Spare);
        Spare = D;
    }
}

void TPixRegion::TakeStorage(TPixRegion& From) {
    From.KeepStorage();
    if (From.Spare && (!Spare || Spare->size < From.Spare->size)) std::swap(Spare, From.Spare);
}

void TPixRegion::SetBox(const pixman_box32_t B) {
    if (B.x1 >= B.x2 || B.y1 >= B.y2) {
        Clear();
        return;
    }
    KeepStorage();
    R.data = nullptr;  // also when it was pixman's shared empty data
    R.extents = B;
}

TPixRegion& TPixRegion::operator=(const TPixRegion& O) {
    if (this == &O) return *this;
    if (O.Empty()) {
        Clear();
    } else if (Simple(O.R)) {
        SetBox(O.R.extents);
    } else {
        Adopt();
        pixman_region32_copy(&R, const_cast<pixman_region32_t*>(&O.R));
        Settle();
    }
    return *this;
}

void TPixRegion::SetIntersection(const TPixRegion& A, const TRect& Rc) {
    const pixman_box32_t Clip{Rc.Left, Rc.Top, Rc.Right, Rc.Bottom};
    const pixman_box32_t& E = A.R.extents;
    if (A.Empty() || Clip.x1 >= Clip.x2 || Clip.y1 >= Clip.y2 || E.x2 <= Clip.x1 || E.x1 >= Clip.x2 ||
        E.y2 <= Clip.y1 || E.y1 >= Clip.y2) {
        Clear();
        return;
    }
    if (Simple(A.R)) {
        SetBox(pixman_box32_t{std::max(E.x1, Clip.x1), std::max(E.y1, Clip.y1), std::min(E.x2, Clip.x2),
                              std::min(E.y2, Clip.y2)});
        return;
    }
    if (Clip.x1 <= E.x1 && Clip.y1 <= E.y1 && Clip.x2 >= E.x2 && Clip.y2 >= E.y2) {
        *this = A;
        return;
    }
    // Each band clipped to the rectangle, then touching bands that became equal merged, as
    // pixman does: the same rectangles pixman_region32_intersect_rect makes, in storage kept.
    int N = 0;
    const pixman_box32_t* In = A.Boxes(&N);
    Adopt();
    if (!HasStorage(R) || R.data->size < N) {
        const size_t Bytes = sizeof(pixman_region32_data_t) + size_t(N) * sizeof(pixman_box32_t);
        auto* D = static_cast<pixman_region32_data_t*>(std::malloc(Bytes));
        if (!D) {  // out of memory: pixman's own way, which reports it in the region
            pixman_region32_intersect_rect(&R, const_cast<pixman_region32_t*>(&A.R), Rc.Left, Rc.Top,
                                           uint32_t(int64_t(Rc.Right) - Rc.Left),
                                           uint32_t(int64_t(Rc.Bottom) - Rc.Top));
            Settle();
            return;
        }
        if (HasStorage(R)) std::free(R.data);
        D->size = N;
        R.data = D;
    }
    pixman_box32_t* Out = BoxesOf(R);
    int Count = 0;
    int PrevBand = -1;  // first box of the last band written
    for (int I = 0; I < N;) {
        int J = I;
        while (J < N && In[J].y1 == In[I].y1) ++J;  // In[I, J) is one band
        const int32_t Y1 = std::max(In[I].y1, Clip.y1), Y2 = std::min(In[I].y2, Clip.y2);
        if (Y1 < Y2) {
            const int Band = Count;
            for (int K = I; K < J; ++K) {
                const int32_t X1 = std::max(In[K].x1, Clip.x1), X2 = std::min(In[K].x2, Clip.x2);
                if (X1 < X2) Out[Count++] = pixman_box32_t{X1, Y1, X2, Y2};
            }
            if (Count > Band) {
                bool Same = PrevBand >= 0 && Out[PrevBand].y2 == Y1 && Band - PrevBand == Count - Band;
                for (int K = 0; Same && K < Count - Band; ++K)
                    Same = Out[PrevBand + K].x1 == Out[Band + K].x1 && Out[PrevBand + K].x2 == Out[Band + K].x2;
                if (Same) {
                    for (int K = PrevBand; K < Band; ++K) Out[K].y2 = Y2;
                    Count = Band;
                } else {
                    PrevBand = Band;
                }
            }
        }
        I = J;
    }
    if (Count <= 1) {
        SetBox(Count ? Out[0] : pixman_box32_t{0, 0, 0, 0});
        return;
    }
    R.data->numRects = Count;
    pixman_box32_t X{Out[0].x1, Out[0].y1, Out[0].x2, Out[Count - 1].y2};
    for (int K = 1; K < Count; ++K) {
        X.x1 = std::min(X.x1, Out[K].x1);
        X.x2 = std::max(X.x2, Out[K].x2);
    }
    R.extents = X;
}

void TPixRegion::SetIntersection(const TPixRegion& A, const TPixRegion& B) {
    if (Simple(B.R) || B.Empty()) {
        SetIntersection(A, B.Empty() ? TRect{} : TRect{B.R.extents.x1, B.R.extents.y1, B.R.extents.x2, B.R.extents.y2});
    } else if (Simple(A.R) || A.Empty()) {
        SetIntersection(B, A.Empty() ? TRect{} : TRect{A.R.extents.x1, A.R.extents.y1, A.R.extents.x2, A.R.extents.y2});
    } else {
        Adopt();
        pixman_region32_intersect(&R, const_cast<pixman_region32_t*>(&A.R), const_cast<pixman_region32_t*>(&B.R));
        Settle();
    }
}

void TPixRegion::SetUnion(const TPixRegion& A, const TPixRegion& B) {
    if (A.Empty()) {
        *this = B;
    } else if (B.Empty()) {
        *this = A;
    } else {
        Adopt();
        pixman_region32_union(&R, const_cast<pixman_region32_t*>(&A.R), const_cast<pixman_region32_t*>(&B.R));
        Settle();
    }
}

void TPixRegion::SetDifference(const TPixRegion& A, const TPixRegion& B) {
    if (A.Empty()) {
        Clear();
    } else if (B.Empty()) {
        *this = A;
    } else {
        Adopt();
        pixman_region32_subtract(&R, const_cast<pixman_region32_t*>(&A.R), const_cast<pixman_region32_t*>(&B.R));
        Settle();
    }
}

void TPixRegion::IntersectRect(const TRect& Rc) {
    if (Rc.Right <= Rc.Left || Rc.Bottom <= Rc.Top) {
        pixman_region32_clear(&R);
        return;
    }
    pixman_region32_intersect_rect(&R, &R, Rc.Left, Rc.Top, uint32_t(int64_t(Rc.Right) - Rc.Left),
                                   uint32_t(int64_t(Rc.Bottom) - Rc.Top));
}

int TPixRegion::Type() const {
    const int N = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&R));
    return N == 0 ? NULLREGION : N == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace Windows::detail

namespace Windows {
namespace {

using detail::Lookup;
using detail::Register;
using detail::TPixRegion;
using detail::TRegionObj;

__extension__ typedef unsigned __int128 TUInt128;

// ---- rounded-rectangle rasteriser ----

// floor(sqrt(N)) by Newton's method from a power of two at or above the root.
uint64_t ISqrt64(uint64_t N) {
    if (N < 2) return N;
    const int Bits = 64 - __builtin_clzll(N);
    uint64_t X = uint64_t(1) << ((Bits + 1) / 2);
    for (;;) {
        const uint64_t Y = (X + N / X) >> 1;
        if (Y >= X) return X;
        X = Y;
    }
}

uint64_t ISqrt(TUInt128 N) {
    const uint64_t Hi = uint64_t(N >> 64);
    if (Hi == 0) return ISqrt64(uint64_t(N));
    const int Bits = 128 - __builtin_clzll(Hi);
    TUInt128 X = TUInt128(1) << ((Bits + 1) / 2);
    for (;;) {
        const TUInt128 Y = (X + N / X) >> 1;
        if (Y >= X) return uint64_t(X);
        X = Y;
    }
}

// The inset of the row I rows from the nearer edge, cut by an EW × EH corner ellipse (both
// ≥ 2, at most 2³¹). Doubled coordinates put pixel centres (2c + 1) on integers.
int64_t CornerInset(int64_t EW, int64_t EH, int64_t I) {
    const int64_t DY = EH - 2 * I - 1;
    if (DY <= 0) return 0;
    const uint64_t UEW = uint64_t(EW), UEH = uint64_t(EH), UDY = uint64_t(DY);
    const TUInt128 N = TUInt128(UEW * UEW) * (UEH * UEH - UDY * UDY);
    int64_t DX = int64_t(ISqrt(N) / UEH);  // the largest DX with DX²·EH² ≤ N
    if ((DX ^ (EW - 1)) & 1) --DX;         // only pixel centres, EW − 1 − 2c, count
    return (EW - 1 - DX) / 2;
}

// Small geometries, the common case, stay off the heap.
class TBoxList {
public:
    void Add(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
        if (Count == Capacity) Grow();
        Data[Count++] = pixman_box32_t{int32_t(X1), int32_t(Y1), int32_t(X2), int32_t(Y2)};
    }
    pixman_box32_t& operator[](size_t I) { return Data[I]; }
    const pixman_box32_t* Boxes() const { return Data; }
    size_t Size() const { return Count; }

private:
    void Grow() {
        Heap.resize(Capacity * 2);
        if (Data == Local) std::memcpy(Heap.data(), Local, sizeof(Local));
        Data = Heap.data();
        Capacity = Heap.size();
    }
    pixman_box32_t Local[64];
    std::vector<pixman_box32_t> Heap;
    pixman_box32_t* Data = Local;
    size_t Count = 0;
    size_t Capacity = std::size(Local);
};

// Replaces Rgn with the rounded rectangle [L, L + W) × [T, T + H), W, H > 0, whose corners
// are cut by an EW × EH ellipse (EW ≤ W, EH ≤ H).
bool BuildRoundRect(TPixRegion& Rgn, int64_t L, int64_t T, int64_t W, int64_t H, int64_t EW,
                    int64_t EH) {
    const int64_t R = L + W, B = T + H;
    if (EW < 2 || EH < 2) {
        pixman_region32_fini(Rgn.get());
        pixman_region32_init_rect(Rgn.get(), int32_t(L), int32_t(T), uint32_t(W), uint32_t(H));
        return true;
    }
    // The top half's rows with a non-zero inset, one box per run of equal insets. The inset
    // never grows towards the centre row, which is never cut, so the first zero ends the
    // corner, and a run's end can be found by galloping: a short run costs one evaluation
    // per row, a long one (a tall, narrow ellipse) only its logarithm.
    const int64_t MaxK = (W - 1) / 2;  // every row keeps its centre column(s)
    const int64_t CentreI = (H - 1) / 2;
    auto Inset = [&](int64_t I) { return I >= CentreI ? 0 : std::min(CornerInset(EW, EH, I), MaxK); };
    TBoxList Boxes;
    int64_t I = 0;
    int64_t K = Inset(0);
    while (K > 0) {
        // Inset(Lo) == K > Inset(Hi) == NextK.
        int64_t Lo = I, Hi = I + 1, NextK, Step = 1;
        while ((NextK = Inset(Hi)) == K) {
            Lo = Hi;
            Step *= 2;
            Hi = std::min(Lo + Step, CentreI);
        }
        while (Hi - Lo > 1) {
            const int64_t Mid = Lo + (Hi - Lo) / 2;
            const int64_t MidK = Inset(Mid);
            if (MidK == K) {
                Lo = Mid;
            } else {
                Hi = Mid;
                NextK = MidK;
            }
        }
        Boxes.Add(L + K, T + I, R - K, T + Hi);
        I = Hi;
        K = NextK;
    }
    const int64_t CornerRows = I;
    const size_t TopBoxes = Boxes.Size();
    Boxes.Add(L, T + CornerRows, R, B - CornerRows);
    // The bottom half mirrors the top: rows [Y1, Y2) become [T + B − Y2, T + B − Y1).
    for (size_t J = TopBoxes; J-- > 0;) {
        const pixman_box32_t Top = Boxes[J];
        Boxes.Add(Top.x1, T + B - Top.y2, Top.x2, T + B - Top.y1);
    }
    pixman_region32_fini(Rgn.get());
    return pixman_region32_init_rects(Rgn.get(), Boxes.Boxes(), int(Boxes.Size()));
}

// ---- region calls ----

TRect Normalised(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (X1 > X2) std::swap(X1, X2);
    if (Y1 > Y2) std::swap(Y1, Y2);
    return TRect{X1, Y1, X2, Y2};
}

HRGN NewRegion(const TRect& Rc) {
    auto Obj = std::make_unique<TRegionObj>();
    Obj->Rgn = TPixRegion(Rc);
    return Register<HRGN>(std::move(Obj));
}

TRegionObj* Find(HRGN Rgn) { return Lookup<TRegionObj>(Rgn); }

// pixman leaves the extents of an emptied region wherever the last operation put them.
TRect Bounds(const TPixRegion& Rgn) {
    if (Rgn.Empty()) return TRect{};
    const pixman_box32_t* E = pixman_region32_extents(const_cast<pixman_region32_t*>(Rgn.get()));
    return TRect{E->x1, E->y1, E->x2, E->y2};
}

}  // namespace

HRGN CreateRectRgn(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (detail::InjectFault(Testing::TResource::Region)) return nullptr;
    return NewRegion(Normalised(X1, Y1, X2, Y2));
}

HRGN CreateRectRgnIndirect(const TRect& R) { return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreateRoundRectRgn(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t W, int32_t H) {
    if (detail::InjectFault(Testing::TResource::Region)) return nullptr;
    const TRect Rc = Normalised(X1, Y1, X2, Y2);
    // One pixel short on the right and bottom, as the platform draws it.
    const int64_t L = Rc.Left, T = Rc.Top;
    const int64_t Width = int64_t(Rc.Right) - 1 - L, Height = int64_t(Rc.Bottom) - 1 - T;
    try {
        auto Obj = std::make_unique<TRegionObj>();
        if (Width > 0 && Height > 0) {
            const int64_t EW = std::min<int64_t>(W < 0 ? -int64_t(W) : W, Width);
            const int64_t EH = std::min<int64_t>(H < 0 ? -int64_t(H) : H, Height);
            if (!BuildRoundRect(Obj->Rgn, L, T, Width, Height, EW, EH)) return nullptr;
        }
        return Register<HRGN>(std::move(Obj));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL SetRectRgn(HRGN Rgn, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    TRegionObj* Obj = Find(Rgn);
    if (!Obj) return FALSE;
    Obj->Rgn = TPixRegion(Normalised(X1, Y1, X2, Y2));
    return TRUE;
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
    TRegionObj* D = Find(Dest);
    TRegionObj* A = Find(Src1);
    if (!D || !A) return ERROR;
    if (Mode == RGN_COPY) {
        D->Rgn = A->Rgn;
        return D->Rgn.Type();
    }
    TRegionObj* B = Find(Src2);
    if (!B) return ERROR;
    // pixman's operations accept the destination as one of their operands.
    pixman_region32_t* Out = D->Rgn.get();
    pixman_region32_t* RA = A->Rgn.get();
    pixman_region32_t* RB = B->Rgn.get();
    bool Ok;
    switch (Mode) {
        case RGN_AND: Ok = pixman_region32_intersect(Out, RA, RB); break;
        case RGN_OR: Ok = pixman_region32_union(Out, RA, RB); break;
        case RGN_DIFF: Ok = pixman_region32_subtract(Out, RA, RB); break;
        case RGN_XOR: {
            TPixRegion AOnly, BOnly;
            Ok = pixman_region32_subtract(AOnly.get(), RA, RB) &&
                 pixman_region32_subtract(BOnly.get(), RB, RA) &&
                 pixman_region32_union(Out, AOnly.get(), BOnly.get());
            break;
        }
        default: return ERROR;
    }
    return Ok ? D->Rgn.Type() : ERROR;
}

DWORD GetRegionData(HRGN Rgn, DWORD Size, RGNDATA* Data) {
    const TRegionObj* Obj = Find(Rgn);
    if (!Obj) return 0;
    int N = 0;
    const pixman_box32_t* Boxes = Obj->Rgn.Boxes(&N);
    const uint64_t Needed = sizeof(RGNDATAHEADER) + uint64_t(N) * sizeof(TRect);
    if (Needed > UINT32_MAX) return 0;
    if (!Data || Size == 0) return DWORD(Needed);
    if (Size < Needed) return 0;
    Data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(N),
                              DWORD(N * sizeof(TRect)), Bounds(Obj->Rgn)};
    // Buffer is the platform's one-element stand-in for a trailing array.
    char* Out = reinterpret_cast<char*>(Data) + offsetof(RGNDATA, Buffer);
    for (int I = 0; I < N; ++I) {
        const TRect Rc{Boxes[I].x1, Boxes[I].y1, Boxes[I].x2, Boxes[I].y2};
        std::memcpy(Out + size_t(I) * sizeof(TRect), &Rc, sizeof(TRect));
    }
    return DWORD(Needed);
}

int OffsetRgn(HRGN Rgn, int32_t DX, int32_t DY) {
    TRegionObj* Obj = Find(Rgn);
    if (!Obj) return ERROR;
    if (Obj->Rgn.Empty()) return NULLREGION;
    // pixman adds in 32 bits and would wrap the region around; one moved past the coordinate
    // range fails instead and stays where it was.
    const TRect B = Bounds(Obj->Rgn);
    if (int64_t(B.Left) + DX < INT32_MIN || int64_t(B.Right) + DX > INT32_MAX || int64_t(B.Top) + DY < INT32_MIN ||
        int64_t(B.Bottom) + DY > INT32_MAX)
        return ERROR;
    Obj->Rgn.Translate(DX, DY);
    return Obj->Rgn.Type();
}

int GetRgnBox(HRGN Rgn, TRect* Box) {
    const TRegionObj* Obj = Find(Rgn);
    if (!Obj || !Box) return ERROR;
    *Box = Bounds(Obj->Rgn);
    return Obj->Rgn.Type();
}

BOOL PtInRegion(HRGN Rgn, int32_t X, int32_t Y) {
    TRegionObj* Obj = Find(Rgn);
    if (!Obj) return FALSE;
    return pixman_region32_contains_point(Obj->Rgn.get(), X, Y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN Rgn, const TRect* R) {
    TRegionObj* Obj = Find(Rgn);
    if (!Obj || !R) return FALSE;
    const TRect Rc = Normalised(R->Left, R->Top, R->Right, R->Bottom);
    if (Rc.Left == Rc.Right || Rc.Top == Rc.Bottom) return FALSE;
    pixman_box32_t Box{Rc.Left, Rc.Top, Rc.Right, Rc.Bottom};
    return pixman_region32_contains_rectangle(Obj->Rgn.get(), &Box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN A, HRGN B) {
    TRegionObj* RA = Find(A);
    TRegionObj* RB = Find(B);
    if (!RA || !RB) return ERROR;
    return pixman_region32_equal(RA->Rgn.get(), RB->Rgn.get()) ? TRUE : FALSE;
}

}  // namespace Windows
