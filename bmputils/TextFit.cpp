// Text measuring and the placement of a caption and a glyph inside a rectangle.
#include <cstring>

#include "bmputils/QIVBmpUtils_p.h"
#include "platform/vcl/Graphics.h"

namespace QIVBmpUtils {

using namespace Windows;

namespace {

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
    const int32_t Free = End - Hi;
    if (Mode == 1) {
        Lo = Start + Free / 2;
        Hi = End - Free / 2;
    } else if (Mode == 2) {
        Lo = Start + Free;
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
    const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
    int32_t Gw = GlyphSize.X, Gh = GlyphSize.Y;
    TextRect = R;
    GlyphRect = TRect{0, 0, 0, 0};
    if (W <= 0 || H <= 0) return;

    if (W < Gw || H < Gh) {
        // Compare W / H with Gw / Gh without dividing; a glyph of no height that is too wide
        // is limited by the width (its height stays 0).
        if (int64_t(W) * Gh <= int64_t(Gw) * H || Gh == 0) {
            Gh = MulDiv(W, Gh, Gw);
            Gw = W;
        } else {
            Gw = MulDiv(H, Gw, Gh);
            Gh = H;
        }
    }

    if (BlankCaption(Caption)) {
        GlyphRect.Left = R.Left + (W - Gw) / 2;
        GlyphRect.Top = R.Top + (H - Gh) / 2;
        GlyphRect.Right = GlyphRect.Left + Gw;
        GlyphRect.Bottom = GlyphRect.Top + Gh;
        return;
    }

    switch (GlyphPosition) {
        case GPLeft: {
            GlyphRect = {R.Left, R.Top + (H - Gh) / 2, R.Left + Gw, R.Top + (H - Gh) / 2 + Gh};
            if (GlyphRect.Right > R.Left) TextRect.Left = min(GlyphRect.Right + Spacing, TextRect.Right);
            FitText(Caption, haLeft, vaMiddle, WordWrap, Font, TextRect);
            const int32_t G = (TextRect.Right - TextRect.Left) + (Gw != 0 ? Gw + Spacing : 0);
            const int32_t D = Alignment == Vcl::taLeftJustify ? 0 : Alignment == Vcl::taCenter ? (W - G) / 2 : W - G;
            GlyphRect.Left += D;
            GlyphRect.Right += D;
            TextRect.Left += D;
            TextRect.Right += D;
            break;
        }
        case GPRight: {
            GlyphRect = {R.Right - Gw, R.Top + (H - Gh) / 2, R.Right, R.Top + (H - Gh) / 2 + Gh};
            if (GlyphRect.Left < R.Right) TextRect.Right = max(GlyphRect.Left - Spacing, TextRect.Left);
            FitText(Caption, haRight, vaMiddle, WordWrap, Font, TextRect);
            const int32_t G = (TextRect.Right - TextRect.Left) + (Gw != 0 ? Gw + Spacing : 0);
            const int32_t D = (W - G) / 2;
            GlyphRect.Left -= D;
            GlyphRect.Right -= D;
            TextRect.Left -= D;
            TextRect.Right -= D;
            break;
        }
        case GPTop: {
            GlyphRect = {R.Left + (W - Gw) / 2, R.Top, R.Left + (W - Gw) / 2 + Gw, R.Top + Gh};
            if (GlyphRect.Bottom > R.Top) TextRect.Top = min(GlyphRect.Bottom + Spacing, TextRect.Bottom);
            FitText(Caption, haCenter, vaTop, WordWrap, Font, TextRect);
            const int32_t G = (TextRect.Bottom - TextRect.Top) + (Gh != 0 ? Gh + Spacing : 0);
            const int32_t E = (H - G) / 2;
            GlyphRect.Top += E;
            GlyphRect.Bottom += E;
            TextRect.Top += E;
            TextRect.Bottom += E;
            break;
        }
        default: {  // GPBottom, and any value out of range
            GlyphRect = {R.Left + (W - Gw) / 2, R.Bottom - Gh, R.Left + (W - Gw) / 2 + Gw, R.Bottom};
            if (GlyphRect.Top < R.Bottom) TextRect.Bottom = max(GlyphRect.Top - Spacing, TextRect.Top);
            FitText(Caption, haCenter, vaBottom, WordWrap, Font, TextRect);
            const int32_t G = (TextRect.Bottom - TextRect.Top) + (Gh != 0 ? Gh + Spacing : 0);
            const int32_t E = (H - G) / 2;
            GlyphRect.Top -= E;
            GlyphRect.Bottom -= E;
            TextRect.Top -= E;
            TextRect.Bottom -= E;
            break;
        }
    }
}

}  // namespace QIVBmpUtils
