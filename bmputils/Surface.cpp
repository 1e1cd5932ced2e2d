// The ARGB surface: lifetime, pixel access, fills, copies, grey-scale and rotation.
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "bmputils/QIVBmpUtils_p.h"

namespace QIVBmpUtils {

namespace {

constexpr const char* SFailedDIB = "Failed to create the Device Independant Bitmap (DIB)";
constexpr const char* SFailedDC = "Failed to create a compatible DC";
constexpr const char* SFailedSelect = "Failed to select an object into the DC";

// Clips the half-open span [Lo, Hi) to [0, Limit); false when nothing is left.
inline bool ClipSpan(int32_t& Lo, int32_t& Hi, int32_t Limit) {
    if (Lo < 0) Lo = 0;
    if (Hi > Limit) Hi = Limit;
    return Lo < Hi;
}

}  // namespace

TQIVBitmap::TQIVBitmap(int32_t AWidth, int32_t AHeight) {
    std::memset(&BitmapInfo, 0, sizeof(BitmapInfo));
    BitmapInfo.bmiHeader.biSize = sizeof(Windows::BITMAPINFOHEADER);
    BitmapInfo.bmiHeader.biPlanes = 1;
    BitmapInfo.bmiHeader.biBitCount = 32;
    BitmapInfo.bmiHeader.biCompression = Windows::BI_RGB;
    try {
        setSize(AWidth, AHeight);
    } catch (...) {
        FreeObjects();  // a failed constructor leaves no object, so nothing may stay behind
        throw;
    }
}

TQIVBitmap::~TQIVBitmap() { FreeObjects(); }

void TQIVBitmap::setSize(int32_t AWidth, int32_t AHeight) {
    if (AWidth == Width && AHeight == Height) return;
    if (AWidth <= 0 || AHeight <= 0) return;
    FreeObjects();
    BitmapInfo.bmiHeader.biWidth = AWidth;
    BitmapInfo.bmiHeader.biHeight = -AHeight;
    void* P = nullptr;
    DIB = Windows::CreateDIBSection(nullptr, &BitmapInfo, Windows::DIB_RGB_COLORS, &P, nullptr, 0);
    Bits = static_cast<TArgb*>(P);
    if (!Bits || !DIB) throw Vcl::Exception(SFailedDIB);
    DC = Windows::CreateCompatibleDC(nullptr);
    if (!DC) {
        Windows::DeleteObject(DIB);
        DIB = nullptr;
        Bits = nullptr;
        throw Vcl::Exception(SFailedDC);
    }
    if (!Windows::SelectObject(DC, DIB)) {
        Windows::DeleteDC(DC);
        Windows::DeleteObject(DIB);
        DC = nullptr;
        DIB = nullptr;
        Bits = nullptr;
        throw Vcl::Exception(SFailedSelect);
    }
    Width = AWidth;
    Height = AHeight;
}

void TQIVBitmap::FreeObjects() {
    if (DC) Windows::DeleteDC(DC);
    DC = nullptr;
    if (DIB) Windows::DeleteObject(DIB);
    DIB = nullptr;
    Bits = nullptr;
    Width = 0;
    Height = 0;
}

TArgb* TQIVBitmap::GetScanLine(int32_t Y) const {
    assert(Y >= 0 && Y < Height && "GetScanLine: row outside the surface");
    return Bits + ptrdiff_t(Y) * Width;
}

TArgb* TQIVBitmap::getPPixel(int32_t X, int32_t Y) const {
    assert(X >= 0 && X < Width && Y >= 0 && Y < Height && "pixel outside the surface");
    return Bits + ptrdiff_t(Y) * Width + X;
}

TArgb TQIVBitmap::getPixel(int32_t X, int32_t Y) const { return *getPPixel(X, Y); }

void TQIVBitmap::setPixel(int32_t X, int32_t Y, TArgb Color) { *getPPixel(X, Y) = Color; }

void TQIVBitmap::setPixelT(int32_t X, int32_t Y, TArgb Color) { BlendPixel(Color, getPPixel(X, Y)); }

void TQIVBitmap::Clear(TArgb Color) {
    if (isEmpty()) return;
    FillPixels(Bits, ptrdiff_t(Width) * Height, Color);
}

void TQIVBitmap::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TArgb Color) {
    if (!ClipSpan(Left, Right, Width) || !ClipSpan(Top, Bottom, Height)) return;
    if (Left == 0 && Right == Width) {
        // Whole rows are contiguous: one run.
        FillPixels(Bits + ptrdiff_t(Top) * Width, ptrdiff_t(Bottom - Top) * Width, Color);
        return;
    }
    const detail::TStore Store = detail::StoreFor(ptrdiff_t(Right - Left) * (Bottom - Top));
    for (int32_t Y = Top; Y < Bottom; ++Y) FillPixels(Bits + ptrdiff_t(Y) * Width + Left, Right - Left, Color, Store);
    if (Store == detail::TStore::Stream) detail::StreamFence();
}

void TQIVBitmap::FillRectT(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TArgb Color) {
    if ((Color >> 24) == 255) {
        FillRect(Left, Top, Right, Bottom, Color);
        return;
    }
    if (!ClipSpan(Left, Right, Width) || !ClipSpan(Top, Bottom, Height)) return;
    const auto Blend = detail::Kernels().Blend;
    if (Left == 0 && Right == Width) {
        Blend(Bits + ptrdiff_t(Top) * Width, ptrdiff_t(Bottom - Top) * Width, Color);
        return;
    }
    for (int32_t Y = Top; Y < Bottom; ++Y) Blend(Bits + ptrdiff_t(Y) * Width + Left, Right - Left, Color);
}

void TQIVBitmap::HorzLine(int32_t X1, int32_t Y, int32_t X2, TArgb Color) {
    if (Y < 0 || Y >= Height || X2 < X1) return;
    int32_t Lo = X1, Hi = X2 >= INT32_MAX ? INT32_MAX : X2 + 1;
    if (!ClipSpan(Lo, Hi, Width)) return;
    FillPixels(Bits + ptrdiff_t(Y) * Width + Lo, Hi - Lo, Color);
}

void TQIVBitmap::VertLine(int32_t X, int32_t Y1, int32_t Y2, TArgb Color) {
    if (X < 0 || X >= Width || Y2 < Y1) return;
    int32_t Lo = Y1, Hi = Y2 >= INT32_MAX ? INT32_MAX : Y2 + 1;
    if (!ClipSpan(Lo, Hi, Height)) return;
    TArgb* P = Bits + ptrdiff_t(Lo) * Width + X;
    for (int32_t Y = Lo; Y < Hi; ++Y, P += Width) *P = Color;
}

void TQIVBitmap::DrawTo(Windows::HDC Target, int32_t X, int32_t Y) const {
    if (isEmpty()) return;
    Windows::BitBlt(Target, X, Y, Width, Height, DC, 0, 0, Windows::SRCCOPY);
}

void TQIVBitmap::DrawQIVBitmap(const TQIVBitmap* Source, int32_t X, int32_t Y) {
    if (!Source || Source->isEmpty() || isEmpty()) return;
    if (int64_t(X) + Source->Width > Width || int64_t(Y) + Source->Height > Height) return;
    // Parts left of or above the surface are skipped; 64-bit, as -X overflows for the least X.
    const int64_t J0 = X < 0 ? -int64_t(X) : 0;
    const int64_t I0 = Y < 0 ? -int64_t(Y) : 0;
    for (int64_t I = I0; I < Source->Height; ++I) {
        const TArgb* S = Source->Bits + I * Source->Width;
        TArgb* D = Bits + (Y + I) * Width;
        for (int64_t J = J0; J < Source->Width; ++J) BlendPixel(ToArgb(ToColor(S[J]), 255), D + (X + J));
    }
}

void TQIVBitmap::DrawGraphic(Vcl::TGraphic* Graphic, const TRect& Rect) {
    if (!Graphic || isEmpty()) return;
    if (Rect.Left < 0 || Rect.Top < 0 || Rect.Right > Width || Rect.Bottom > Height) return;
    auto Canvas = std::make_unique<Vcl::TCanvas>();
    Canvas->SetHandle(DC);
    const TRect R = Rect;
    TGraphicClass::CallDraw(Graphic, Canvas.get(), R);
}

void TQIVBitmap::GrayScale() {
    const size_t N = size_t(Width) * size_t(Height);
    for (size_t I = 0; I < N; ++I) {
        const TArgb P = Bits[I];
        const uint32_t Grey = (((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF)) / 3;
        Bits[I] = (P & 0xFF000000u) | (Grey << 16) | (Grey << 8) | Grey;
    }
}

void TQIVBitmap::Rotate(bool Clockwise) {
    if (isEmpty()) return;
    const int32_t W = Width, H = Height;
    std::vector<TArgb> Temp(size_t(W) * size_t(H));
    for (int32_t R = 0; R < H; ++R) {
        const TArgb* Row = Bits + ptrdiff_t(R) * W;
        for (int32_t C = 0; C < W; ++C) {
            const size_t To = Clockwise ? size_t(C) * H + (H - 1 - R) : size_t(W - 1 - C) * H + R;
            Temp[To] = Row[C];
        }
    }
    setSize(H, W);
    std::memcpy(Bits, Temp.data(), Temp.size() * sizeof(TArgb));
}

void TQIVBitmap::Rotate90() { Rotate(true); }
void TQIVBitmap::Rotate90MirrorV() { Rotate(false); }

}  // namespace QIVBmpUtils
