// libFuzzer target: measuring and drawing any bytes as UTF-8 (invalid sequences included). An
// input is a few bytes of layout (format flags, rectangle, margins, tab length, font) and then
// the text, which is handed over in a buffer of exactly its length.
//
// A finding is a crash, undefined behaviour, a read past the text's length, or measurements
// that disagree: a negative extent, a laid-out single line of another width than the text's
// extent, or a height that is not a whole number of lines.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/GdiText.h"
#include "tests/platform/win/TestDib.h"

namespace {

using namespace Windows;

class TReader {
public:
    TReader(const uint8_t* D, size_t N) : P(D), E(D + N) {}
    uint8_t Byte() { return P < E ? *P++ : 0; }
    int32_t Coord() {
        static const int32_t Special[] = {INT_MIN, INT_MIN + 1, -(1 << 30), 0, 1 << 30, INT_MAX - 1, INT_MAX};
        const uint8_t B = Byte();
        return B >= 0xF0 ? Special[B % std::size(Special)] : int32_t(B) - 0x40;
    }
    const uint8_t* Rest(size_t& N) {
        N = size_t(E - P);
        return P;
    }

private:
    const uint8_t* P;
    const uint8_t* E;
};

// A failed check names itself before it aborts, so a finding says what broke.
#define Check(Ok) ((Ok) ? void(0) : (std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #Ok), std::abort()))

// Paragraphs as DrawTextExA breaks them without word breaks: at CR, LF and CR LF; a break at
// the very end starts no line of its own.
int64_t Paragraphs(const char* S, size_t N) {
    int64_t Lines = 1;
    for (size_t I = 0; I < N; ++I) {
        if (S[I] != '\r' && S[I] != '\n') continue;
        if (S[I] == '\r' && I + 1 < N && S[I + 1] == '\n') ++I;
        if (I + 1 < N) ++Lines;
    }
    return Lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 300) return 0;  // a line of text well past the surface; longer finds nothing new
    TReader In(Data, Size);
    static const UINT Flags[] = {DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM, DT_WORDBREAK, DT_SINGLELINE,
                                 DT_EXPANDTABS, DT_NOCLIP, DT_NOPREFIX, DT_END_ELLIPSIS};
    const uint16_t Pick = uint16_t(In.Byte() | In.Byte() << 8);
    UINT Format = 0;
    for (size_t I = 0; I < std::size(Flags); ++I)
        if (Pick >> I & 1) Format |= Flags[I];
    const TRect Rect{In.Coord(), In.Coord(), In.Coord(), In.Coord()};
    DRAWTEXTPARAMS Params{sizeof(DRAWTEXTPARAMS), int(int8_t(In.Byte())), In.Coord(), In.Coord(), 0};
    const bool WithParams = Pick & 0x400;
    const uint8_t FontByte = In.Byte();
    const bool OpaqueBk = Pick & 0x800;

    size_t N = 0;
    const uint8_t* Bytes = In.Rest(N);
    // Exactly the text's bytes, no terminator: a read past them is a heap overflow.
    std::unique_ptr<char[]> Text(new char[N ? N : 1]);
    if (N) std::memcpy(Text.get(), Bytes, N);

    WinTest::TTestDib Dib(48, 24);
    Check(Dib.Bmp && Dib.DC);
    HFONT Font = nullptr;
    if (FontByte & 0x80) {
        LOGFONT Lf{};
        Lf.lfHeight = -(4 + (FontByte & 0x1F));  // 4 … 35 pixels
        Lf.lfWeight = FontByte & 0x20 ? FW_BOLD : FW_NORMAL;
        Lf.lfItalic = (FontByte & 0x40) != 0;
        Lf.lfUnderline = (FontByte & 0x01) != 0;
        Lf.lfStrikeOut = (FontByte & 0x02) != 0;
        Font = CreateFontIndirect(&Lf);
        Check(Font != nullptr);
        SelectObject(Dib.DC, Font);
    }
    if (OpaqueBk) SetBkMode(Dib.DC, OPAQUE);
    TEXTMETRIC M{};
    Check(GetTextMetricsA(Dib.DC, &M) == TRUE && M.tmHeight > 0);

    const int Len = int(N);
    TSize Extent{-1, -1};
    Check(GetTextExtentPoint32A(Dib.DC, Text.get(), Len, &Extent) == TRUE);
    Check(Extent.cx >= 0 && Extent.cy == M.tmHeight);

    // One line without prefixes or tabs is as wide as the text's extent.
    TRect Calc{0, 0, 0, 0};
    const int LineH = DrawTextExA(Dib.DC, Text.get(), Len, &Calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, nullptr);
    Check(LineH == M.tmHeight && Calc.Left == 0 && Calc.Top == 0 && Calc.Right == Extent.cx && Calc.Bottom == M.tmHeight);

    // Without word breaks, one line per paragraph.
    Calc = TRect{0, 0, 0, 0};
    const int64_t Lines = Paragraphs(Text.get(), N);
    const int ParaH = DrawTextExA(Dib.DC, Text.get(), Len, &Calc, DT_CALCRECT | DT_NOPREFIX, nullptr);
    Check(ParaH == Lines * M.tmHeight && Calc.Bottom == ParaH && Calc.Right >= 0);

    // The chosen layout, measured: Left and Top kept, a whole number of lines.
    TRect R = Rect;
    const int H = DrawTextExA(Dib.DC, Text.get(), Len, &R, Format | DT_CALCRECT, WithParams ? &Params : nullptr);
    Check(H >= 0 && R.Left == Rect.Left && R.Top == Rect.Top);
    if (H > 0 && H < INT_MAX) Check(H % M.tmHeight == 0);
    // (A prefix '&' ending the text after a break takes its last line away.)
    if (!(Format & DT_WORDBREAK) && ((Format & DT_SINGLELINE) || (Format & DT_NOPREFIX)))
        Check(H == ((Format & DT_SINGLELINE) ? 1 : Lines) * M.tmHeight);
    if (WithParams) Check(Params.uiLengthDrawn == UINT(Len));

    // And drawn, into the small surface, wherever the rectangle lies.
    R = Rect;
    (void)DrawTextExA(Dib.DC, Text.get(), Len, &R, Format, WithParams ? &Params : nullptr);
    Check(R == Rect);  // drawing leaves the rectangle as it was

    if (Font) {
        SelectObject(Dib.DC, GetStockFont());
        DeleteObject(Font);
    }
    return 0;
}
