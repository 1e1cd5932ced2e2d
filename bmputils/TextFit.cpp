// Text measuring and the placement of a caption and a glyph inside a rectangle.
#include <algorithm>
#include <climits>
#include <cstring>

#include "bmputils/QIVBmpUtils_p.h"
#include "platform/vcl/Graphics.h"

namespace QIVBmpUtils {

using namespace Windows;

namespace {

int32_t Sat32(int64_t V) { return V < INT32_MIN ? INT32_MIN : V > INT32_MAX ? INT32_MAX : int32_t(V); }

// A rectangle in 64 bits while a layout is worked out; stored saturated.
struct TRect64 {
    int64_t Left, Top, Right, Bottom;
    TRect Saturated() const { return TRect{Sat32(Left), Sat32(Top), Sat32(Right), Sat32(Bottom)}; }
};

// The surface's DC, or a screen DC while the surface is empty (it then has none to measure with).
class TMeasureDC {
public:
    explicit TMeasureDC(HDC Own) : FDC(Own ? Own : GetDC(nullptr)), FScreen(!Own) {}
    ~TMeasureDC() {
        if (FScreen && FDC) ReleaseDC(nullptr, FDC);
    }
    TMeasureDC(const TMeasureDC&) = delete;
    TMeasureDC& operator=(const TMeasureDC&) = delete;
    HDC get() const { return FDC; }

private:
    HDC FDC;
    bool FScreen;
};

// Places a measured span [Lo, Hi) that starts at Start inside [Start, End): cut at End when it
// is too long, else moved to the start (0), the centre (1) or the end (2).
void PlaceSpan(int32_t Start, int32_t End, int32_t& Lo, int32_t& Hi, int Mode) {
    if (End < Hi) {
        Hi = End;
        return;
    }
    const int64_t Free = int64_t(End) - Hi;  // up to 2³² − 1 in a rectangle over the whole range
    if (Mode == 1) {
        Lo = Sat32(Start + Free / 2);
        Hi = Sat32(End - Free / 2);
    } else if (Mode == 2) {
        Lo = Sat32(Start + Free);
        Hi = End;
    }
}

bool BlankCaption(const std::string& S) {
    for (unsigned char C : S)
        if (C > 32) return false;
    return true;
}

}  // namespace

int32_t TQIVBitmap::CalcTextWidth(const std::string& Text, Vcl::TFont* Font) {
    TMeasureDC M(DC);
    if (Font) SelectObject(M.get(), Font->Handle());
    TSize Size;
    if (!GetTextExtentPoint32A(M.get(), Text.data(), int(Text.size()), &Size)) return 0;
    return Size.cx;
}

void TQIVBitmap::FitText(const std::string& Text, ThAlign HAlign, TvAlign VAlign, bool WordWrap, Vcl::TFont* Font,
                         TRect& Rect) {
    TMeasureDC Dc(DC);
    if (Font) SelectObject(Dc.get(), Font->Handle());
    const TRect R = Rect;
    TRect M = R;
    UINT Flags = DT_CALCRECT | (HAlign == haCenter ? DT_CENTER : DT_LEFT);
    Flags |= WordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_END_ELLIPSIS;
    DrawTextExA(Dc.get(), Text.data(), int(Text.size()), &M, Flags, nullptr);

    PlaceSpan(R.Left, R.Right, M.Left, M.Right, HAlign);
    PlaceSpan(R.Top, R.Bottom, M.Top, M.Bottom, VAlign);
    Rect = M;
}

void TQIVBitmap::FitGlyphText(const TRect& Rect, const std::string& Caption, Vcl::TFont* Font, const TPoint& GlyphSize,
                              int32_t Spacing, TGlyphPosition GlyphPosition, Vcl::TAlignment ReservedAlignment,
                              Vcl::TAlignment Alignment, bool WordWrap, TRect& TextRect, TRect& GlyphRect) {
    (void)ReservedAlignment;  // accepted for compatibility; it never changed the layout
    const TRect R = Rect;
    // The rectangle, glyph size and spacing may span the whole 32-bit range: the layout is
    // worked out in 64 bits and stored saturated.
    const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
    int64_t Gw = GlyphSize.X, Gh = GlyphSize.Y;
    const int64_t Space = Spacing;
    TextRect = R;
    GlyphRect = TRect{0, 0, 0, 0};
    if (W <= 0 || H <= 0) return;

    if (W < Gw || H < Gh) {
        // Compare W / H with Gw / Gh without dividing; a glyph of no height that is too wide
        // is limited by the width (its height stays 0). The limiting side is below the
        // glyph's, so it fits MulDiv's 32 bits.
        if (W * Gh <= Gw * H || Gh == 0) {
            Gh = MulDiv(int32_t(W), int32_t(Gh), int32_t(Gw));
            Gw = W;
        } else {
            Gw = MulDiv(int32_t(H), int32_t(Gw), int32_t(Gh));
            Gh = H;
        }
    }

    if (BlankCaption(Caption)) {
        const int64_t Left = R.Left + (W - Gw) / 2, Top = R.Top + (H - Gh) / 2;
        GlyphRect = TRect64{Left, Top, Left + Gw, Top + Gh}.Saturated();
        return;
    }

    TRect64 G;
    auto Shift = [&](int64_t DX, int64_t DY) {
        G = {G.Left + DX, G.Top + DY, G.Right + DX, G.Bottom + DY};
        TextRect = TRect64{TextRect.Left + DX, TextRect.Top + DY, TextRect.Right + DX, TextRect.Bottom + DY}.Saturated();
    };
    switch (GlyphPosition) {
        case GPLeft: {
            G = {R.Left, R.Top + (H - Gh) / 2, R.Left + Gw, R.Top + (H - Gh) / 2 + Gh};
            if (G.Right > R.Left) TextRect.Left = Sat32(std::min<int64_t>(G.Right + Space, TextRect.Right));
            FitText(Caption, haLeft, vaMiddle, WordWrap, Font, TextRect);
            const int64_t Used = (int64_t(TextRect.Right) - TextRect.Left) + (Gw != 0 ? Gw + Space : 0);
            Shift(Alignment == Vcl::taLeftJustify ? 0 : Alignment == Vcl::taCenter ? (W - Used) / 2 : W - Used, 0);
            break;
        }
        case GPRight: {
            G = {R.Right - Gw, R.Top + (H - Gh) / 2, R.Right, R.Top + (H - Gh) / 2 + Gh};
            if (G.Left < R.Right) TextRect.Right = Sat32(std::max<int64_t>(G.Left - Space, TextRect.Left));
            FitText(Caption, haRight, vaMiddle, WordWrap, Font, TextRect);
            const int64_t Used = (int64_t(TextRect.Right) - TextRect.Left) + (Gw != 0 ? Gw + Space : 0);
            Shift(-((W - Used) / 2), 0);
            break;
        }
        case GPTop: {
            G = {R.Left + (W - Gw) / 2, R.Top, R.Left + (W - Gw) / 2 + Gw, R.Top + Gh};
            if (G.Bottom > R.Top) TextRect.Top = Sat32(std::min<int64_t>(G.Bottom + Space, TextRect.Bottom));
            FitText(Caption, haCenter, vaTop, WordWrap, Font, TextRect);
            const int64_t Used = (int64_t(TextRect.Bottom) - TextRect.Top) + (Gh != 0 ? Gh + Space : 0);
            Shift(0, (H - Used) / 2);
            break;
        }
        default: {  // GPBottom, and any value out of range
            G = {R.Left + (W - Gw) / 2, R.Bottom - Gh, R.Left + (W - Gw) / 2 + Gw, R.Bottom};
            if (G.Top < R.Bottom) TextRect.Bottom = Sat32(std::max<int64_t>(G.Top - Space, TextRect.Top));
            FitText(Caption, haCenter, vaBottom, WordWrap, Font, TextRect);
            const int64_t Used = (int64_t(TextRect.Bottom) - TextRect.Top) + (Gh != 0 ? Gh + Space : 0);
            Shift(0, -((H - Used) / 2));
            break;
        }
    }
    GlyphRect = G.Saturated();
}

}  // namespace QIVBmpUtils
