// Turns the platform's rounded-rectangle regions into fill rectangles and anti-aliasing
// runs, quadrant by quadrant, and builds the matching window region.
#include <new>

#include "bmputils/QIVBmpUtils_p.h"

namespace QIVBmpUtils {

using namespace Windows;

void TRgnDataFree::operator()(RGNDATA* P) const { ::operator delete(static_cast<void*>(P)); }

namespace {

enum class TQuadrant { TL, TR, BL, BR };

// The shared walker: n rectangles in band order give n fill rectangles and n − 1 runs.
void Walk(TQuadrant Q, PRgnData RgnData, TAARecords& Records) {
    if (!RgnData) return;
    const DWORD N = RgnData->rdh.nCount;
    const TRect* Rc = RgnData->Rects();
    for (DWORD I = 1; I < N; ++I) {
        const TRect& A = Rc[I - 1];
        const TRect& B = Rc[I];
        Records.AddRect(A);
        switch (Q) {
            case TQuadrant::TL: {
                const int32_t D = A.Left - B.Left;
                if (D < 2)
                    Records.AddPoint(A.Left - 1, B.Top - 1, min(B.Top - A.Top - 1, AlphaDepth), adTop);
                else
                    Records.AddPoint(A.Left - 1, A.Top, min(D - 1, AlphaDepth), adLeft);
                break;
            }
            case TQuadrant::TR: {
                const int32_t D = B.Right - A.Right;
                if (D < 2)
                    Records.AddPoint(A.Right, B.Top - 1, min(B.Top - A.Top - 1, AlphaDepth), adTop);
                else
                    Records.AddPoint(A.Right, A.Top, min(D - 1, AlphaDepth), adRight);
                break;
            }
            case TQuadrant::BL: {
                const int32_t D = B.Left - A.Left;
                if (D < 2)
                    Records.AddPoint(A.Left, A.Bottom, min(B.Bottom - A.Bottom - 1, AlphaDepth), adBottom);
                else
                    Records.AddPoint(B.Left - 1, B.Top, min(D - 1, AlphaDepth), adLeft);
                break;
            }
            case TQuadrant::BR: {
                const int32_t D = A.Right - B.Right;
                if (D < 2)
                    Records.AddPoint(B.Right, A.Bottom, min(B.Bottom - A.Bottom - 1, AlphaDepth), adBottom);
                else
                    Records.AddPoint(B.Right, B.Top, min(D - 1, AlphaDepth), adRight);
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
void Quadrants(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TQuadrantRect (&Out)[4]) {
    const int32_t CX = X1 + (X2 - X1) / 2;
    const int32_t CY = Y1 + (Y2 - Y1) / 2;
    Out[0] = {{X1, Y1, CX, CY}, TQuadrant::TL};
    Out[1] = {{CX, Y1, X2 - 1, CY}, TQuadrant::TR};
    Out[2] = {{X1, CY - 1, CX, Y2 - 1}, TQuadrant::BL};
    Out[3] = {{CX, CY - 1, X2 - 1, Y2 - 1}, TQuadrant::BR};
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
