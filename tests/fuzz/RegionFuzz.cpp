// libFuzzer target: region arithmetic against a bitmap. An input is a base offset and a list of
// operations on four regions (rectangles and rounded rectangles within a 64 × 64 window at the
// base, combined in every mode, moved by any offset); after each, the region's data must paint
// exactly the bitmap worked out pixel by pixel, in the promised layout.
//
// A finding is a crash, undefined behaviour, a read or write outside an exact-size buffer, a
// pixel the region has wrong, or region data out of band order.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/Gdi.h"
#include "tests/platform/win/RoundRectReference.h"

namespace {

using namespace Windows;

constexpr int Side = 64;  // the window: pixels Base … Base + 63 in each direction

// One uint64_t per row, bit X for column X.
struct TMask {
    uint64_t Row[Side] = {};
    friend bool operator==(const TMask&, const TMask&) = default;
};

// Reads the input front to back; zeros once it runs out.
class TReader {
public:
    TReader(const uint8_t* D, size_t N) : P(D), E(D + N) {}
    bool More() const { return P < E; }
    uint8_t Byte() { return P < E ? *P++ : 0; }
    int32_t Int32() {
        uint32_t V = 0;
        for (int I = 0; I < 4; ++I) V = V << 8 | Byte();
        return int32_t(V);
    }

private:
    const uint8_t* P;
    const uint8_t* E;
};

// A failed check names itself before it aborts, so a finding says what broke.
#define Check(Ok) ((Ok) ? void(0) : (std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #Ok), std::abort()))

using TRoundRef = WinTest::TRoundRectReference;

struct TSlot {
    HRGN Rgn = nullptr;
    TMask Mask;
};

// The region's data read into a buffer of exactly the size it asks for.
std::vector<TRect> ReadRects(HRGN Rgn, RGNDATAHEADER& Header) {
    const DWORD Size = GetRegionData(Rgn, 0, nullptr);
    Check(Size >= sizeof(RGNDATAHEADER) && (Size - sizeof(RGNDATAHEADER)) % sizeof(TRect) == 0);
    const size_t N = (Size - sizeof(RGNDATAHEADER)) / sizeof(TRect);
    std::unique_ptr<char[]> Buf(new char[Size]);
    Check(GetRegionData(Rgn, Size - 1, reinterpret_cast<RGNDATA*>(Buf.get())) == 0);  // one byte short
    Check(GetRegionData(Rgn, Size, reinterpret_cast<RGNDATA*>(Buf.get())) == Size);
    std::memcpy(&Header, Buf.get(), sizeof(Header));
    std::vector<TRect> Rects(N);
    if (N) std::memcpy(Rects.data(), Buf.get() + sizeof(RGNDATAHEADER), N * sizeof(TRect));
    return Rects;
}

// The layout every region's data keeps: the header, then y-x bands of disjoint rectangles,
// touching bands with equal spans merged.
void CheckLayout(const RGNDATAHEADER& H, const std::vector<TRect>& Rects, HRGN Rgn) {
    const size_t N = Rects.size();
    Check(H.dwSize == 32 && H.iType == RDH_RECTANGLES && H.nCount == N && H.nRgnSize == 16 * N);
    TRect Bound{};
    if (N) Bound = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const TRect& R : Rects) {
        Check(R.Left < R.Right && R.Top < R.Bottom);
        Bound = {std::min(Bound.Left, R.Left), std::min(Bound.Top, R.Top), std::max(Bound.Right, R.Right),
                 std::max(Bound.Bottom, R.Bottom)};
    }
    Check(H.rcBound == Bound);
    TRect Box{-1, -1, -1, -1};
    const int Type = GetRgnBox(Rgn, &Box);
    Check(Box == Bound && Type == (N == 0 ? NULLREGION : N == 1 ? SIMPLEREGION : COMPLEXREGION));
    // Bands: [Start, End) of Rects sharing Top and Bottom.
    size_t PrevStart = 0, PrevEnd = 0;
    for (size_t Start = 0; Start < N;) {
        size_t End = Start + 1;
        while (End < N && Rects[End].Top == Rects[Start].Top) {
            Check(Rects[End].Bottom == Rects[Start].Bottom);
            Check(Rects[End].Left > Rects[End - 1].Right);  // sorted and not touching
            ++End;
        }
        if (Start > 0) {
            const TRect& Above = Rects[PrevStart];
            Check(Rects[Start].Top >= Above.Bottom);  // sorted, no overlap
            if (Rects[Start].Top == Above.Bottom) {
                bool Same = End - Start == PrevEnd - PrevStart;
                for (size_t I = 0; Same && I < End - Start; ++I)
                    Same = Rects[Start + I].Left == Rects[PrevStart + I].Left &&
                           Rects[Start + I].Right == Rects[PrevStart + I].Right;
                Check(!Same);  // would have been merged
            }
        }
        PrevStart = Start;
        PrevEnd = End;
        Start = End;
    }
}

// The region's data painted into a mask; every rectangle must lie in the window.
TMask Paint(const std::vector<TRect>& Rects, int64_t Base) {
    TMask M;
    for (const TRect& R : Rects) {
        const int64_t L = R.Left - Base, T = R.Top - Base, Rt = R.Right - Base, B = R.Bottom - Base;
        Check(L >= 0 && T >= 0 && Rt <= Side && B <= Side);
        const uint64_t Bits = (Rt - L == 64 ? ~uint64_t(0) : ((uint64_t(1) << (Rt - L)) - 1)) << L;
        for (int64_t Y = T; Y < B; ++Y) {
            Check((M.Row[Y] & Bits) == 0);  // rectangles never overlap
            M.Row[Y] |= Bits;
        }
    }
    return M;
}

void Verify(const TSlot& S, int64_t Base, TReader& In) {
    RGNDATAHEADER H{};
    const std::vector<TRect> Rects = ReadRects(S.Rgn, H);
    CheckLayout(H, Rects, S.Rgn);
    Check(Paint(Rects, Base) == S.Mask);
    // A few points through PtInRegion, and the ring just outside the window.
    for (int I = 0; I < 8; ++I) {
        const int X = In.Byte() % Side, Y = In.Byte() % Side;
        Check(bool(PtInRegion(S.Rgn, int32_t(Base + X), int32_t(Base + Y))) == bool(S.Mask.Row[Y] >> X & 1));
    }
    if (Base > INT_MIN) Check(!PtInRegion(S.Rgn, int32_t(Base - 1), int32_t(Base)));
    if (Base + Side <= INT_MAX) Check(!PtInRegion(S.Rgn, int32_t(Base + Side), int32_t(Base)));
}

TMask Combine(const TMask& A, const TMask& B, int Mode) {
    TMask M;
    for (int Y = 0; Y < Side; ++Y) {
        const uint64_t X = A.Row[Y], Z = B.Row[Y];
        M.Row[Y] = Mode == RGN_AND ? X & Z : Mode == RGN_OR ? X | Z : Mode == RGN_DIFF ? X & ~Z : Mode == RGN_XOR ? X ^ Z : X;
    }
    return M;
}

int TypeOf(const TMask& M) {
    // Not the rectangle count, only whether it is empty; the caller compares the rest.
    for (uint64_t R : M.Row)
        if (R) return 1;
    return 0;
}

int32_t Corner(TReader& In) {
    static const int32_t Special[] = {INT_MIN, INT_MIN + 1, -1000000, 0, 1, 2, 1000000, INT_MAX - 1, INT_MAX};
    const uint8_t B = In.Byte();
    if (B >= 0xF0) return Special[B % std::size(Special)];
    return int32_t(B) - 0x60;  // −96 … 143: an ellipse from nothing to wider than the window
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 512) return 0;  // about 60 operations; longer inputs find nothing new
    TReader In(Data, Size);
    static const int64_t Bases[] = {0, -30, 1 << 30, INT_MIN, int64_t(INT_MAX) - Side, -(1 << 30), 12345};
    const int64_t Base = Bases[In.Byte() % std::size(Bases)];
    TSlot Slots[4];
    for (TSlot& S : Slots) {
        S.Rgn = CreateRectRgn(0, 0, 0, 0);
        Check(S.Rgn != nullptr);
    }
    auto Coord = [&] { return int32_t(Base + In.Byte() % (Side + 1)); };
    while (In.More()) {
        const uint8_t Op = In.Byte();
        TSlot& D = Slots[Op >> 4 & 3];
        switch (Op % 5) {
            case 0: {  // a rectangle, either order of edges
                const int32_t X1 = Coord(), Y1 = Coord(), X2 = Coord(), Y2 = Coord();
                if (Op & 0x40) {
                    Check(SetRectRgn(D.Rgn, X1, Y1, X2, Y2) == TRUE);
                } else {
                    DeleteObject(D.Rgn);
                    D.Rgn = CreateRectRgn(X1, Y1, X2, Y2);
                    Check(D.Rgn != nullptr);
                }
                D.Mask = {};
                const int64_t L = std::min(X1, X2) - Base, R = std::max(X1, X2) - Base;
                const int64_t T = std::min(Y1, Y2) - Base, B = std::max(Y1, Y2) - Base;
                for (int64_t Y = T; Y < B; ++Y)
                    for (int64_t X = L; X < R; ++X) D.Mask.Row[Y] |= uint64_t(1) << X;
                break;
            }
            case 1: {  // a rounded rectangle with any ellipse
                const int32_t X1 = Coord(), Y1 = Coord(), X2 = Coord(), Y2 = Coord();
                const int32_t W = Corner(In), H = Corner(In);
                DeleteObject(D.Rgn);
                D.Rgn = CreateRoundRectRgn(X1, Y1, X2, Y2, W, H);
                Check(D.Rgn != nullptr);
                const TRoundRef Ref(X1, Y1, X2, Y2, W, H);
                D.Mask = {};
                for (int Y = 0; Y < Side; ++Y)
                    for (int X = 0; X < Side; ++X)
                        if (Ref.Inside(Base + X, Base + Y)) D.Mask.Row[Y] |= uint64_t(1) << X;
                break;
            }
            case 2:
            case 3: {  // combine, the destination possibly one of the operands
                static const int Modes[] = {RGN_AND, RGN_OR, RGN_DIFF, RGN_XOR, RGN_COPY};
                const uint8_t Pick = In.Byte();
                const TSlot& A = Slots[Pick & 3];
                const TSlot& B = Slots[Pick >> 2 & 3];
                const int Mode = Modes[(Pick >> 4) % 5];
                const TMask Want = Combine(A.Mask, B.Mask, Mode);
                const int Type = CombineRgn(D.Rgn, A.Rgn, B.Rgn, Mode);
                D.Mask = Want;
                Check(Type == NULLREGION ? TypeOf(Want) == 0 : (Type == SIMPLEREGION || Type == COMPLEXREGION) && TypeOf(Want) == 1);
                break;
            }
            case 4: {  // a move by any offset: exact within the 32-bit range, refused beyond it
                const int32_t DX = (Op & 0x40) ? In.Int32() : int32_t(int8_t(In.Byte())) << 24;
                const int32_t DY = (Op & 0x80) ? In.Int32() : int32_t(int8_t(In.Byte())) << 24;
                RGNDATAHEADER H{};
                const std::vector<TRect> Before = ReadRects(D.Rgn, H);
                HRGN Copy = CreateRectRgn(0, 0, 0, 0);
                Check(CombineRgn(Copy, D.Rgn, nullptr, RGN_COPY) != ERROR);
                const int Type = OffsetRgn(D.Rgn, DX, DY);
                const TRect& Bd = H.rcBound;
                const bool Fits = Before.empty() || (int64_t(Bd.Left) + DX >= INT_MIN && int64_t(Bd.Right) + DX <= INT_MAX &&
                                                     int64_t(Bd.Top) + DY >= INT_MIN && int64_t(Bd.Bottom) + DY <= INT_MAX);
                if (!Fits) {
                    Check(Type == ERROR && EqualRgn(D.Rgn, Copy) == TRUE);
                } else {
                    Check(Type == (Before.empty() ? NULLREGION : Before.size() == 1 ? SIMPLEREGION : COMPLEXREGION));
                    RGNDATAHEADER H2{};
                    const std::vector<TRect> After = ReadRects(D.Rgn, H2);
                    CheckLayout(H2, After, D.Rgn);
                    Check(After.size() == Before.size());
                    for (size_t I = 0; I < After.size(); ++I)
                        Check(int64_t(After[I].Left) == Before[I].Left + int64_t(DX) &&
                              int64_t(After[I].Right) == Before[I].Right + int64_t(DX) &&
                              int64_t(After[I].Top) == Before[I].Top + int64_t(DY) &&
                              int64_t(After[I].Bottom) == Before[I].Bottom + int64_t(DY));
                    Check(CombineRgn(D.Rgn, Copy, nullptr, RGN_COPY) != ERROR);  // back into the window
                }
                DeleteObject(Copy);
                break;
            }
        }
        Verify(D, Base, In);
    }
    for (TSlot& S : Slots) Check(DeleteObject(S.Rgn) == TRUE);
    return 0;
}
