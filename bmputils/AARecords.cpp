// Fill rectangles and anti-aliasing runs of one shape, and their drawing.
#include "bmputils/QIVBmpUtils_p.h"
#include "platform/vcl/TypInfo.h"

namespace QIVBmpUtils {

namespace {
const Vcl::TEnumType<TAADirection> AADirectionType{"TAADirection", {"adTop", "adBottom", "adLeft", "adRight"}};
}  // namespace

uint8_t AlphaValues[6][6] = {
    {128, 0, 0, 0, 0, 0},       //
    {170, 85, 0, 0, 0, 0},      //
    {192, 128, 64, 0, 0, 0},    //
    {204, 153, 102, 51, 0, 0},  //
    {212, 170, 127, 85, 42, 0}, //
    {182, 146, 128, 109, 73, 36},
};

int32_t AlphaDepth = 5;

namespace {

constexpr int32_t MaxDepth = 5;  // the last row of AlphaValues

inline void Step(TAADirection D, int32_t& DX, int32_t& DY) {
    DX = D == adLeft ? -1 : D == adRight ? 1 : 0;
    DY = D == adTop ? -1 : D == adBottom ? 1 : 0;
}

// One run in Color's red, green and blue with the table's alphas; pixels outside the
// bitmap are skipped. A Depth beyond the table is drawn as the table's deepest row.
void DrawRun(TQIVBitmap* Bitmap, const TAAPoint& P, TArgb Color) {
    if (P.Depth < 0) return;
    const int32_t Depth = P.Depth > MaxDepth ? MaxDepth : P.Depth;
    int32_t DX, DY;
    Step(P.Direction, DX, DY);
    for (int32_t I = 0; I <= Depth; ++I) {
        const int64_t X = int64_t(P.X) + I * DX, Y = int64_t(P.Y) + I * DY;
        if (X < 0 || Y < 0 || X >= Bitmap->Width || Y >= Bitmap->Height) continue;
        TArgb C = Color;
        setAlpha(C, AlphaValues[Depth][I]);
        Bitmap->setPixelT(int32_t(X), int32_t(Y), C);
    }
}

}  // namespace

TAARecords::~TAARecords() { Clear(); }

void TAARecords::AddPoint(int32_t X, int32_t Y, int32_t Depth, TAADirection Direction) {
    Points.push_back(TAAPoint{X, Y, Depth, Direction});
}

void TAARecords::AddRect(const TRect& R) { Rects.push_back(R); }

void TAARecords::Clear() {
    Points.clear();
    Rects.clear();
}

void TAARecords::DrawFill(TQIVBitmap* Bitmap, TArgb Color) const {
    if (!Bitmap || Bitmap->isEmpty()) return;
    for (const TRect& R : Rects) Bitmap->FillRect(R.Left, R.Top, R.Right, R.Bottom, Color);
}

void TAARecords::DrawAA(TQIVBitmap* Bitmap, TArgb Color) const {
    if (!Bitmap || Bitmap->isEmpty()) return;
    for (const TAAPoint& P : Points) DrawRun(Bitmap, P, Color);
}

void TAARecords::DrawAAEx(TQIVBitmap* Bitmap) const {
    if (!Bitmap || Bitmap->isEmpty()) return;
    for (const TAAPoint& P : Points) {
        int32_t DX, DY;
        Step(P.Direction, DX, DY);
        const int64_t X = int64_t(P.X) - DX, Y = int64_t(P.Y) - DY;
        // The colour source lies outside: there is nothing to spread.
        if (X < 0 || Y < 0 || X >= Bitmap->Width || Y >= Bitmap->Height) continue;
        DrawRun(Bitmap, P, Bitmap->getPixel(int32_t(X), int32_t(Y)));
    }
}

}  // namespace QIVBmpUtils
