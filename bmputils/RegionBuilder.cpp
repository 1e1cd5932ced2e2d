// Turns the platform's rounded-rectangle regions into fill rectangles and anti-aliasing
// runs, quadrant by quadrant, and builds the matching window region.
#include <climits>
#include <new>

#include "bmputils/QIVBmpUtils_p.h"

namespace QIVBmpUtils {

using namespace Windows;

void TRgnDataFree::operator()(RGNDATA* P) const { ::operator delete(static_cast<void*>(P)); }

namespace {

enum class TQuadrant { TL, TR, BL, BR };

// Edges one pixel beyond a 32-bit coordinate stay at the boundary: such a column or row lies
// outside every bitmap either way.
int32_t Sat32(int64_t V) { return V < INT32_MIN ? INT32_MIN : V > INT32_MAX ? INT32_MAX : int32_t(V); }

// A depth from two edges of any value, capped as the walkers cap it.
int32_t Depth(int64_t D) { return min(Sat32(D), AlphaDepth); }

// The shared walker: n rectangles in band order give n fill rectangles and n − 1 runs. The
// edges are widened, as a caller's region data may hold any 32-bit values.
void Walk(TQuadrant Q, PRgnData RgnData, TAARecords& Records) {
    if (!RgnData) return;
    const DWORD N = RgnData->rdh.nCount;
    const TRect* Rc = RgnData->Rects();
    for (DWORD I = 1; I < N; ++I) {
        const TRect& A = Rc[I - 1];
        const TRect& B = Rc[I];
        Records.AddRect(A);
        const int64_t AL = A.Left, AT = A.Top, AR = A.Right, AB = A.Bottom;
        const int64_t BL = B.Left, BT = B.Top, BR = B.Right, BB = B.Bottom;
        switch (Q) {
            case TQuadrant::TL: {
                const int64_t D = AL - BL;
                if (D < 2)
                    Records.AddPoint(Sat32(AL - 1), Sat32(BT - 1), Depth(BT - AT - 1), adTop);
                else
                    Records.AddPoint(Sat32(AL - 1), A.Top, Depth(D - 1), adLeft);
                break;
            }
            case TQuadrant::TR: {
                const int64_t D = BR - AR;
                if (D < 2)
                    Records.AddPoint(A.Right, Sat32(BT - 1), Depth(BT - AT - 1), adTop);
                else
                    Records.AddPoint(A.Right, A.Top, Depth(D - 1), adRight);
                break;
            }
            case TQuadrant::BL: {
                const int64_t D = BL - AL;
                if (D < 2)
                    Records.AddPoint(A.Left, A.Bottom, Depth(BB - AB - 1), adBottom);
                else
                    Records.AddPoint(Sat32(BL - 1), B.Top, Depth(D - 1), adLeft);
                break;
            }
            case TQuadrant::BR: {
                const int64_t D = AR - BR;
                if (D < 2)
                    Records.AddPoint(B.Right, A.Bottom, Depth(BB - AB - 1), adBottom);
                else
                    Records.AddPoint(B.Right, B.Top, Depth(D - 1), adRight);
                break;
            }
        }
    }
    if (N >= 1) Records.AddRect(Rc[N - 1]);
}

struct TQuadrantRect {
    TRect R;
    TQuadrant Q;
};

// The four quadrants in building order. The right ones end at X2 − 1 and the bottom ones
// start at CY − 1 and end at Y2 − 1, so rounded and square quadrants of one shape meet flush.
// The centre lies between the edges, so it always fits; only the edges one short may not.
void Quadrants(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TQuadrantRect (&Out)[4]) {
    const int32_t CX = int32_t(X1 + (int64_t(X2) - X1) / 2);
    const int32_t CY = int32_t(Y1 + (int64_t(Y2) - Y1) / 2);
    const int32_t R = Sat32(int64_t(X2) - 1), B = Sat32(int64_t(Y2) - 1), CY1 = Sat32(int64_t(CY) - 1);
    Out[0] = {{X1, Y1, CX, CY}, TQuadrant::TL};
    Out[1] = {{CX, Y1, R, CY}, TQuadrant::TR};
    Out[2] = {{X1, CY1, CX, B}, TQuadrant::BL};
    Out[3] = {{CX, CY1, R, B}, TQuadrant::BR};
}

}  // namespace

PRgnData TQIVBitmap::GetRgnData(HRGN Rgn) const {
    const DWORD Size = GetRegionData(Rgn, 0, nullptr);
    if (Size < sizeof(RGNDATAHEADER)) return nullptr;
    PRgnData Data(static_cast<RGNDATA*>(::operator new(Size)));
    if (GetRegionData(Rgn, Size, Data.get()) != Size) return nullptr;
    return Data;
}

void TQIVBitmap::BuildAATL(PRgnData RgnData, TAARecords& Records) const { Walk(TQuadrant::TL, std::move(RgnData), Records); }
void TQIVBitmap::BuildAATR(PRgnData RgnData, TAARecords& Records) const { Walk(TQuadrant::TR, std::move(RgnData), Records); }
void TQIVBitmap::BuildAABL(PRgnData RgnData, TAARecords& Records) const { Walk(TQuadrant::BL, std::move(RgnData), Records); }
void TQIVBitmap::BuildAABR(PRgnData RgnData, TAARecords& Records) const { Walk(TQuadrant::BR, std::move(RgnData), Records); }

void TQIVBitmap::BuildRegionData(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CornerRound, bool TopLeft,
                                 bool TopRight, bool BottomLeft, bool BottomRight, TAARecords& Records) const {
    if (X1 > X2 || Y1 > Y2) return;
    TQuadrantRect Quad[4];
    Quadrants(X1, Y1, X2, Y2, Quad);
    HRGN RR = CreateRoundRectRgn(X1, Y1, X2, Y2, CornerRound, CornerRound);
    const bool Rounded = CornerRound >= 2;
    const bool Flags[4] = {Rounded && TopLeft, Rounded && TopRight, Rounded && BottomLeft, Rounded && BottomRight};
    for (int I = 0; I < 4; ++I) {
        HRGN Q = CreateRectRgnIndirect(Quad[I].R);
        if (Flags[I]) {
            HRGN T = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(T, RR, Q, RGN_AND);
            Walk(Quad[I].Q, GetRgnData(T), Records);
            DeleteObject(T);
        } else if (PRgnData Data = GetRgnData(Q); Data && Data->rdh.nCount >= 1) {
            Records.AddRect(Data->Rects()[0]);
        }
        DeleteObject(Q);
    }
    DeleteObject(RR);
}

HRGN TQIVBitmap::BuildBorderRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CornerRound, bool TopLeft,
                                   bool TopRight, bool BottomLeft, bool BottomRight) const {
    TQuadrantRect Quad[4];
    Quadrants(X1, Y1, X2, Y2, Quad);
    HRGN RR = CreateRoundRectRgn(X1, Y1, X2, Y2, CornerRound, CornerRound);
    const bool Flags[4] = {TopLeft, TopRight, BottomLeft, BottomRight};
    for (int I = 0; I < 4; ++I) {
        if (Flags[I]) continue;
        HRGN Q = CreateRectRgnIndirect(Quad[I].R);
        CombineRgn(RR, RR, Q, RGN_OR);
        DeleteObject(Q);
    }
    return RR;
}

}  // namespace QIVBmpUtils
