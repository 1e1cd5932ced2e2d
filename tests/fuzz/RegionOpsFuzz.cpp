// libFuzzer target: the region wrapper's storage-keeping operations against pixman's own. An
// input is a list of operations on three source and three destination regions (unions and
// holes of rectangles and rounded rectangles, intersections with a rectangle or a region,
// unions, differences, copies, clears, moves, swaps); every destination is reused from one
// result to the next, as the window manager reuses them, and after each operation it must
// hold exactly the rectangles pixman makes from the same operands.
//
// A finding is a crash, undefined behaviour, a leak, a malformed region, or a rectangle list
// that differs from pixman's.
#include <pixman.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/Gdi.h"
#include "platform/win/Gdi_p.h"

namespace {

using namespace Windows;
using detail::TPixRegion;

class TReader {
public:
    TReader(const uint8_t* D, size_t N) : P(D), E(D + N) {}
    bool More() const { return P < E; }
    uint8_t Byte() { return P < E ? *P++ : 0; }
    int32_t Coord() { return int32_t(Byte()) - 100; }  // -100 … 155: bands meet and miss

private:
    const uint8_t* P;
    const uint8_t* E;
};

// A region and pixman's copy of what it must hold.
struct TPair {
    TPixRegion Ours;
    pixman_region32_t Theirs;
    TPair() { pixman_region32_init(&Theirs); }
    ~TPair() { pixman_region32_fini(&Theirs); }
    TPair(const TPair&) = delete;
    TPair& operator=(const TPair&) = delete;
};

[[noreturn]] void Fail(const char* What, int Op) {
    std::fprintf(stderr, "operation %d: %s\n", Op, What);
    std::abort();
}

void Check(TPair& P, int Op) {
    auto* O = P.Ours.get();
    if (!pixman_region32_selfcheck(O)) Fail("not a well-formed region", Op);
    int NO = 0, NT = 0;
    const pixman_box32_t* BO = P.Ours.Boxes(&NO);
    const pixman_box32_t* BT = pixman_region32_rectangles(&P.Theirs, &NT);
    if (NO != NT) Fail("a different number of rectangles", Op);
    if (NO && std::memcmp(BO, BT, sizeof(pixman_box32_t) * size_t(NO)) != 0) Fail("different rectangles", Op);
    if (NO && std::memcmp(pixman_region32_extents(O), pixman_region32_extents(&P.Theirs), sizeof(pixman_box32_t)) != 0)
        Fail("different extents", Op);
    if (P.Ours.Empty() != !pixman_region32_not_empty(&P.Theirs)) Fail("emptiness differs", Op);
}

TRect ReadRect(TReader& In) {
    int32_t X1 = In.Coord(), Y1 = In.Coord(), X2 = In.Coord(), Y2 = In.Coord();
    if (X1 > X2) std::swap(X1, X2);
    if (Y1 > Y2) std::swap(Y1, Y2);
    return TRect{X1, Y1, X2, Y2};
}

// A rectangle, sometimes rounded, as both kinds of region.
void ReadShape(TReader& In, TPixRegion& Ours, pixman_region32_t& Theirs) {
    const bool Round = In.Byte() & 1;
    const TRect R = ReadRect(In);
    Ours = TPixRegion(R);
    if (Round && R.Width() > 2 && R.Height() > 2) {
        const HRGN H = CreateRoundRectRgn(R.Left, R.Top, R.Right, R.Bottom, 2 + In.Byte() % 40, 2 + In.Byte() % 40);
        if (H) {
            Ours = detail::Lookup<detail::TRegionObj>(H)->Rgn;
            DeleteObject(H);
        }
    }
    pixman_region32_copy(&Theirs, Ours.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TReader In(Data, Size);
    TPair Src[3], Dst[3];
    TPixRegion Shape, Scratch;
    pixman_region32_t ShapeTheirs;
    pixman_region32_init(&ShapeTheirs);
    for (int Op = 0; In.More() && Op < 512; ++Op) {
        const uint8_t Code = In.Byte();
        TPair& S = Src[(Code >> 4) % 3];
        TPair& T = Src[(Code >> 6) % 3];
        TPair& D = Dst[(Code >> 2) % 3];
        switch (Code % 11) {
            case 0:  // a source grows
            case 1:  // a source gets a hole
                ReadShape(In, Shape, ShapeTheirs);
                if (Code % 11 == 0) {
                    Scratch.SetUnion(S.Ours, Shape);
                    pixman_region32_union(&S.Theirs, &S.Theirs, &ShapeTheirs);
                } else {
                    Scratch.SetDifference(S.Ours, Shape);
                    pixman_region32_subtract(&S.Theirs, &S.Theirs, &ShapeTheirs);
                }
                S.Ours.Swap(Scratch);
                Check(S, Op);
                continue;
            case 2: {
                TRect R = ReadRect(In);
                if (In.Byte() % 8 == 0) R = TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
                D.Ours.SetIntersection(S.Ours, R);
                if (R.Right > R.Left && R.Bottom > R.Top)
                    pixman_region32_intersect_rect(&D.Theirs, &S.Theirs, R.Left, R.Top,
                                                   uint32_t(int64_t(R.Right) - R.Left), uint32_t(int64_t(R.Bottom) - R.Top));
                else
                    pixman_region32_clear(&D.Theirs);
                break;
            }
            case 3:
                D.Ours.SetIntersection(S.Ours, T.Ours);
                pixman_region32_intersect(&D.Theirs, &S.Theirs, &T.Theirs);
                break;
            case 4:
                D.Ours.SetUnion(S.Ours, T.Ours);
                pixman_region32_union(&D.Theirs, &S.Theirs, &T.Theirs);
                break;
            case 5:
                D.Ours.SetDifference(S.Ours, T.Ours);
                pixman_region32_subtract(&D.Theirs, &S.Theirs, &T.Theirs);
                break;
            case 6:
                D.Ours = S.Ours;
                pixman_region32_copy(&D.Theirs, &S.Theirs);
                break;
            case 7:
                D.Ours.Clear();
                pixman_region32_clear(&D.Theirs);
                break;
            case 8: {
                const int32_t DX = In.Coord(), DY = In.Coord();
                D.Ours.Translate(DX, DY);
                pixman_region32_translate(&D.Theirs, DX, DY);
                break;
            }
            case 9:  // a destination's result becomes an operand: its storage moves with it
                D.Ours.Swap(S.Ours);
                std::swap(D.Theirs, S.Theirs);
                Check(S, Op);
                break;
            default: {
                TPixRegion Copy(D.Ours);  // a fresh region copied from a reused one
                pixman_region32_t C;
                pixman_region32_init(&C);
                pixman_region32_copy(&C, &D.Theirs);
                D.Ours.Swap(Copy);
                pixman_region32_copy(&D.Theirs, &C);
                pixman_region32_fini(&C);
                break;
            }
        }
        Check(D, Op);
    }
    pixman_region32_fini(&ShapeTheirs);
    return 0;
}
