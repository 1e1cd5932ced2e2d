// Fonts and text of the GDI stand-in: metrics, measuring UTF-8, DrawTextExA layout, drawing
// into memory DCs, selection and the text state.
//
// Sections: helpers · metrics · measuring · layout · drawing with the box face · drawing real
// glyphs · selection and state · the screen DC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/Png.h"
#include "platform/win/User.h"
#include "tests/platform/win/TestDib.h"

namespace {

using namespace Windows;
using Windows::Testing::LiveGdiObjects;

// ---- helpers ----
// The box face: 5 wide, 8 above the baseline, 2 below; each character but the space is a box
// 4 wide and 8 high standing on the baseline.
constexpr const char* Boxes = "QIV Test Boxes";
// The case tables further down hold widths worked out from these numbers, such as 55 for eleven
// characters and 10 per line, so a change here means recomputing their literals as well.
constexpr int32_t BoxAdvance = 5, BoxAscent = 8, BoxDescent = 2, BoxHeight = BoxAscent + BoxDescent;

LOGFONT Log(const char* Face, LONG Height, LONG Weight = FW_NORMAL, bool Italic = false, bool Underline = false,
            bool StrikeOut = false) {
    LOGFONT L{};
    L.lfHeight = Height;
    L.lfWeight = Weight;
    L.lfItalic = Italic;
    L.lfUnderline = Underline;
    L.lfStrikeOut = StrikeOut;
    L.lfCharSet = DEFAULT_CHARSET;
    // The record starts out zeroed and at most LF_FACESIZE - 1 bytes are copied, so the last byte
    // stays a terminator even when the name is too long; strncpy adds none itself when it
    // truncates.
    std::strncpy(L.lfFaceName, Face, LF_FACESIZE - 1);
    return L;
}

// A font of its own, deleted at the end.
struct TFont {
    // A failed creation leaves H null and is not reported here; it shows up when the metrics or
    // widths measured with the font differ from those expected.
    explicit TFont(const LOGFONT& L) : H(CreateFontIndirect(&L)) {}
    // DeleteObject refuses a font that a DC still holds, so a TFont has to outlive the DCs it is
    // selected into. Tests declare it before their TDib, and reverse destruction then drops the DC
    // first. A test that deletes the font itself sets H to nullptr afterwards.
    ~TFont() { DeleteObject(H); }
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    HFONT H;
};

constexpr uint32_t White = 0xFFFFFFFF;

// A DIB in its own memory DC, filled white, with a font selected and the DC's text state as
// tests usually want it: black text, transparent background.
struct TDib : WinTest::TTestDib {
    // Without a font argument nothing is selected, so the DC keeps the stock font; several tests
    // rely on that.
    TDib(int32_t AW, int32_t AH, HFONT Font = nullptr) : TTestDib(AW, AH) {
        if (Font) SelectObject(DC, Font);
        SetBkMode(DC, TRANSPARENT);
        Fill(White);
    }
    // The bounding box of the pixels that are not White; empty when there are none.
    TRect Inked() const {
        // The box starts inside out, with the minima at the far edges and the maxima at 0, so the
        // first inked pixel sets all four sides. One pixel at (3, 4) gives {3, 4, 4, 5}: right and
        // bottom are exclusive. With no ink Right stays 0 and the empty rectangle is returned.
        TRect R{W, H, 0, 0};
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) {
                if (At(X, Y) == White) continue;
                R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1)};
            }
        return R.Right > R.Left ? R : TRect{};
    }
    void Save(const std::string& Name) const {
        // Pictures are written just when the environment variable names a directory, so an
        // ordinary run leaves no files behind. The directory must exist already, because nothing
        // here creates it.
        if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
            EXPECT_TRUE(SavePixelsAsPng(std::string(Dir) + "/" + Name + ".png", Bits, W, H, W));
        }
    }
};

// The pixels expected of the box face: White, with boxes painted in.
struct TOracle {
    TOracle(int32_t AW, int32_t AH) : W(AW), H(AH), Px(size_t(W) * H, White) {}
    void Rect(int32_t L, int32_t T, int32_t R, int32_t B, uint32_t V) {
        // Clamping to the surface lets callers pass rectangles that lie partly or wholly outside;
        // an inverted or empty one paints nothing. Later calls overwrite earlier ones, which tests
        // use to paint a background first or to blank with White what a clip hides.
        for (int32_t Y = std::max(T, 0); Y < std::min(B, H); ++Y)
            for (int32_t X = std::max(L, 0); X < std::min(R, W); ++X) Px[size_t(Y) * W + X] = V;
    }
    // A run of box-face characters with the cell's top-left corner at (X, Top).
    void Text(int32_t X, int32_t Top, int Count, uint32_t V) {
        // Each box fills 4 of its 5 columns and the 8 rows above the baseline, so a run at X = 3
        // covers columns 3 to 6, then 8 to 11. The two descent rows stay untouched. Spaces must
        // not be counted in; the caller starts a second run after them.
        for (int I = 0; I < Count; ++I)
            Rect(X + I * BoxAdvance, Top, X + I * BoxAdvance + BoxAdvance - 1, Top + BoxAscent, V);
    }
    // These stand before Px because the constructor sizes Px from them and members are initialised
    // in the order of their declaration.
    int32_t W, H;
    std::vector<uint32_t> Px;
};

// Names the first differing pixel instead of dumping two buffers.
::testing::AssertionResult SamePixels(const TDib& D, const TOracle& O) {
    // The loops follow the DIB's size but index the oracle by its own width, so both have to be
    // created with the same dimensions.
    for (int32_t Y = 0; Y < D.H; ++Y)
        for (int32_t X = 0; X < D.W; ++X)
            if (D.At(X, Y) != O.Px[size_t(Y) * O.W + X])
                return ::testing::AssertionFailure() << "pixel (" << X << "," << Y << ") is " << std::hex << D.At(X, Y)
                                                     << ", expected " << O.Px[size_t(Y) * O.W + X];
    return ::testing::AssertionSuccess();
}

// Every field, for comparing whole records.
std::vector<long> Fields(const TEXTMETRIC& M) {
    // All values are widened to long so that two records compare as one vector and a mismatch
    // prints as readable numbers. A field added to the record has to be added here too, or it goes
    // uncompared.
    return {M.tmHeight,           M.tmAscent,       M.tmDescent,   M.tmInternalLeading, M.tmExternalLeading,
            M.tmAveCharWidth,     M.tmMaxCharWidth, M.tmWeight,    M.tmOverhang,        M.tmDigitizedAspectX,
            M.tmDigitizedAspectY, M.tmFirstChar,    M.tmLastChar,  M.tmDefaultChar,     M.tmBreakChar,
            M.tmItalic,           M.tmUnderlined,   M.tmStruckOut, M.tmPitchAndFamily,  M.tmCharSet};
}

TSize Extent(HDC DC, const std::string& S) {
    // The -1 start values keep a call that fails without writing from passing for a real
    // measurement of zero. The length is passed in bytes, not characters.
    TSize Sz{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(DC, S.data(), int(S.size()), &Sz)) << S;
    return Sz;
}

TEXTMETRIC Metrics(HDC DC) {
    TEXTMETRIC M{};
    EXPECT_TRUE(GetTextMetricsA(DC, &M));
    return M;
}

// CALCRECT of Text from (L, T) with the given width.
TRect CalcRect(HDC DC, const std::string& Text, UINT Format, int32_t Width, int32_t L = 0, int32_t T = 0,
               int* Height = nullptr) {
    // The bottom starts 1000 below the top, far from any expected height, so a call that forgot to
    // set it would be noticed. Width matters to the layout where words are broken.
    TRect R{L, T, L + Width, T + 1000};
    const int Ret = DrawTextExA(DC, Text.data(), int(Text.size()), &R, Format | DT_CALCRECT, nullptr);
    if (Height) *Height = Ret;
    return R;
}

// Fixture that registers the box face and checks for leaked GDI objects. The count is taken in
// SetUp and compared in TearDown, after the test body's locals are gone, so fonts and DIBs held by
// locals must have freed everything by then.
class Text : public ::testing::Test {
protected:
    // This runs before the first fixture object of the suite is constructed, so the font member of
    // BoxText already finds its face. BoxText inherits it and registers the same numbers again.
    static void SetUpTestSuite() { Windows::Testing::RegisterFixedFont(Boxes, BoxAdvance, BoxAscent, BoxDescent); }
    void SetUp() override { Live = LiveGdiObjects(); }
    void TearDown() override { EXPECT_EQ(LiveGdiObjects(), Live) << "the test leaked GDI objects"; }
    size_t Live = 0;
};

// ---- metrics ----
TEST_F(Text, DejaVuSansAtCharacterHeight11IsThirteenHigh) {
    TFont F(Log("DejaVu Sans", -11));
    TDib D(1, 1, F.H);
    const TEXTMETRIC M = Metrics(D.DC);
    // The OS/2 table's Windows ascent and descent (1901 and 483 of 2048 units) at 11 pixels.
    EXPECT_EQ(M.tmAscent, 10);
    // Rounded to whole pixels, 1901 × 11 / 2048 = 10.2 gives an ascent of 10 and 483 × 11 / 2048 =
    // 2.6 a descent of 3. Each is rounded by itself, and the height is the sum of the rounded
    // values.
    EXPECT_EQ(M.tmDescent, 3);
    EXPECT_EQ(M.tmHeight, 13);
    // Internal leading is the part of the cell beyond the em: 13 − 11 = 2.
    EXPECT_EQ(M.tmInternalLeading, 2);
    EXPECT_EQ(M.tmExternalLeading, 0);
    EXPECT_EQ(M.tmAveCharWidth, 6);  // xAvgCharWidth 1038 units
    EXPECT_GT(M.tmMaxCharWidth, M.tmAveCharWidth);
    EXPECT_EQ(M.tmWeight, FW_NORMAL);
    EXPECT_EQ(M.tmItalic, 0);
    EXPECT_EQ(M.tmUnderlined, 0);
    EXPECT_EQ(M.tmStruckOut, 0);
    // TMPF_FIXED_PITCH reads backwards: when this bit is set the font has variable pitch.
    EXPECT_EQ(M.tmPitchAndFamily, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS);
    EXPECT_EQ(M.tmCharSet, ANSI_CHARSET);
}

TEST_F(Text, HeightSelectsCharacterOrCellHeight) {
    struct TCase {
        LONG lfHeight;
        LONG tmHeight, tmInternalLeading;
    };
    // Negative: the em is that many pixels. Positive: the cell (ascent + descent) is.
    const TCase Cases[] = {{-11, 13, 2}, {0, 13, 2}, {13, 13, 2}, {-20, 24, 4}, {24, 24, 3}, {30, 30, 4}, {-1, 1, 0}};
    // Height minus internal leading is the em, so 0 behaves like −11 and 13 finds the em 11. An em
    // of 20 and one of 21 both give a cell of 24 (19 + 5); the positive height 24 expects the
    // larger, hence a leading of 3 where −20 has 4.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.lfHeight);
        TFont F(Log("DejaVu Sans", C.lfHeight));
        TDib D(1, 1, F.H);
        const TEXTMETRIC M = Metrics(D.DC);
        EXPECT_EQ(M.tmHeight, C.tmHeight);
        EXPECT_EQ(M.tmInternalLeading, C.tmInternalLeading);
        EXPECT_EQ(M.tmHeight, M.tmAscent + M.tmDescent);
    }
}

TEST_F(Text, StockFontAndUnknownFacesAreTheDefaultSansFace) {
    TFont Dejavu(Log("DejaVu Sans", -11));
    TDib D(1, 1, Dejavu.H);
    const TEXTMETRIC Want = Metrics(D.DC);
    const std::string Sample = "The quick brown fox, 0123456789";
    const int32_t WantWidth = Extent(D.DC, Sample).cx;

    TDib Fresh(1, 1);  // a new DC measures with the stock font
    for (const char* Face : {"No Such Face 4711", "", "MS Sans Serif"}) {
        SCOPED_TRACE(Face);
        TFont F(Log(Face, -11));
        HDC DC = Fresh.DC;
        const HGDIOBJ Old = SelectObject(DC, F.H);
        // The whole record is compared, not just the height, so a fallback face that merely
        // happens to be 13 high would not pass.
        EXPECT_EQ(Fields(Metrics(DC)), Fields(Want));
        EXPECT_EQ(Extent(DC, Sample).cx, WantWidth);
        // Putting the previous font back lets F be deleted at the end of this round, since a
        // selected font cannot be. It also leaves the stock font in Fresh for the two checks after
        // the loop.
        SelectObject(DC, Old);
    }
    EXPECT_EQ(Metrics(Fresh.DC).tmHeight, 13);
    EXPECT_EQ(Extent(Fresh.DC, Sample).cx, WantWidth);
}

TEST_F(Text, StyleFlagsReachTheMetricsAndBoldIsWider) {
    TFont Regular(Log("DejaVu Sans", -11));
    TFont Bold(Log("DejaVu Sans", -11, FW_BOLD, true, true, true));
    TDib D(1, 1, Regular.H);
    const int32_t RegularWidth = Extent(D.DC, "Hello, world").cx;
    // The same DC is used for both fonts, so the difference in width comes from the font alone.
    SelectObject(D.DC, Bold.H);
    const TEXTMETRIC M = Metrics(D.DC);
    EXPECT_EQ(M.tmWeight, FW_BOLD);
    EXPECT_NE(M.tmItalic, 0);
    EXPECT_NE(M.tmUnderlined, 0);
    EXPECT_NE(M.tmStruckOut, 0);
    EXPECT_EQ(M.tmHeight, 13);
    EXPECT_GT(Extent(D.DC, "Hello, world").cx, RegularWidth);
}

TEST_F(Text, FixedFaceHasExactlyItsRegisteredMetricsAtAnySize) {
    // Negative, zero and positive heights and the bold weight all leave the box face as
    // registered; it is not scaled. The sample is five bytes but four characters, because the last
    // two bytes form one, and the space advances like the others: 4 × 5 = 20.
    for (LONG Height : {-11, 0, 40, -300}) {
        SCOPED_TRACE(Height);
        TFont F(Log(Boxes, Height, FW_BOLD));
        TDib D(1, 1, F.H);
        const TEXTMETRIC M = Metrics(D.DC);
        EXPECT_EQ(M.tmAscent, BoxAscent);
        EXPECT_EQ(M.tmDescent, BoxDescent);
        EXPECT_EQ(M.tmHeight, BoxHeight);
        EXPECT_EQ(M.tmInternalLeading, 0);
        EXPECT_EQ(M.tmAveCharWidth, BoxAdvance);
        EXPECT_EQ(Extent(D.DC, "a b\xC3\xA9").cx, 4 * BoxAdvance);
    }
}

TEST_F(Text, RegisteringAFaceAgainChangesFontsMadeBefore) {
    // A face name of its own keeps the second registration from changing the box face that other
    // tests depend on.
    Windows::Testing::RegisterFixedFont("QIV Test Changing", 3, 4, 1);
    TFont F(Log("qiv test changing", -11));  // names match without regard to case
    TDib D(1, 1, F.H);
    EXPECT_EQ(Extent(D.DC, "ab"), (TSize{6, 5}));
    Windows::Testing::RegisterFixedFont("QIV Test Changing", 7, 10, 0);
    // F is neither created nor selected again in between, so the new numbers must reach an
    // existing font: 2 × 7 = 14 wide and 10 + 0 = 10 high, after 2 × 3 = 6 and 4 + 1 = 5 before.
    EXPECT_EQ(Extent(D.DC, "ab"), (TSize{14, 10}));
}

// ---- measuring ----
TEST_F(Text, WidthsAreSumsOfWholePixelAdvancesWithoutKerning) {
    TFont F(Log("DejaVu Sans", -11));
    TDib D(1, 1, F.H);
    // Hinted advances of DejaVu Sans at 11 pixels.
    const std::pair<const char*, int32_t> Known[] = {{"A", 8}, {"V", 8}, {"x", 7}, {"W", 11},
                                                     {"i", 3}, {" ", 4}, {"", 0}};
    // The empty string still has the height of a line, with a width of 0.
    for (auto [S, W] : Known) EXPECT_EQ(Extent(D.DC, S), (TSize{W, 13})) << '"' << S << '"';

    // "AV" and "To" are kerned pairs in the font; the platform's 8-bit calls do not kern.
    for (const std::string S : {"AV", "To", "Wave", "Hello, world", "caf\xC3\xA9 na\xC3\xAFve"}) {
        int32_t Sum = 0;
        // Walks the string one UTF-8 character at a time: N grows over the continuation bytes,
        // those of the form 10xxxxxx. For the accented letter in the last sample that gives N = 2.
        // Measuring single bytes instead would yield replacement glyphs and a wrong sum.
        for (size_t I = 0; I < S.size();) {
            size_t N = 1;
            while (I + N < S.size() && (uint8_t(S[I + N]) & 0xC0) == 0x80) ++N;
            Sum += Extent(D.DC, S.substr(I, N)).cx;
            I += N;
        }
        EXPECT_EQ(Extent(D.DC, S).cx, Sum) << S;
    }
}

TEST_F(Text, MalformedUtf8MeasuresOneReplacementGlyphPerBadSequence) {
    TFont F(Log("DejaVu Sans", -11));
    TDib D(1, 1, F.H);
    const int32_t R = Extent(D.DC, "\xEF\xBF\xBD").cx;  // U+FFFD
    const int32_t A = Extent(D.DC, "a").cx;
    ASSERT_GT(R, 0);
    // If both widths were equal, a case that mixed up replacements and letters could still add up
    // to the right total.
    ASSERT_NE(R, A);
    EXPECT_EQ(Extent(D.DC, "\xC3\xA9").cx, Extent(D.DC, "e").cx) << "é is one glyph as wide as e";

    struct TCase {
        const char* Name;
        std::string Bytes;
        int Replacements, Ascii;
    };
    // A lead byte and the valid continuation bytes after it count as one bad sequence, so the
    // cut-off E2 82 gives one glyph. After E0 the byte 80 is not allowed, so E0 ends alone and 80
    // and AF are strays: three glyphs. The same rule gives three for the surrogate and four above
    // U+10FFFF. Literals are split before an "a" because a hex escape would otherwise swallow it.
    const TCase Cases[] = {
        {"stray continuation", "\x80", 1, 0},
        {"two stray continuations",
         "a\x80\xBF"
         "a",
         2, 2},
        {"lead byte that is always overlong", "\xC0\xAF", 2, 0},
        {"overlong three-byte form", "\xE0\x80\xAF", 3, 0},
        {"surrogate", "\xED\xA0\x80", 3, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 4, 0},
        {"invalid byte",
         "\xFF"
         "a",
         1, 1},
        {"lead byte before ASCII",
         "\xE2"
         "a",
         1, 1},
        {"truncated two-byte at the end", "a\xC3", 1, 1},
        {"truncated three-byte at the end", "\xE2\x82", 1, 0},
        {"truncated four-byte at the end", "\xF0\x9F\x98", 1, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // An exactly sized heap copy: reading past the given length is an error the sanitizer sees.
        const auto Buf = std::make_unique<char[]>(C.Bytes.size());
        std::memcpy(Buf.get(), C.Bytes.data(), C.Bytes.size());
        TSize Sz;
        ASSERT_TRUE(GetTextExtentPoint32A(D.DC, Buf.get(), int(C.Bytes.size()), &Sz));
        EXPECT_EQ(Sz.cx, C.Replacements * R + C.Ascii * A);
    }

    // A length that ends inside "é" measures what comes before plus one replacement glyph.
    const std::string S = "a\xC3\xA9";
    TSize Cut;
    // The two bytes given are the letter and the lead byte C3. Its continuation does follow in the
    // buffer, but lies beyond the length and must not be used to complete the character.
    ASSERT_TRUE(GetTextExtentPoint32A(D.DC, S.data(), 2, &Cut));
    EXPECT_EQ(Cut.cx, A + R);
}

TEST_F(Text, MeasuringFailsOnBadArguments) {
    TDib D(1, 1);
    TSize Sz;
    EXPECT_FALSE(GetTextExtentPoint32A(D.DC, "a", -1, &Sz));
    EXPECT_FALSE(GetTextExtentPoint32A(D.DC, nullptr, 1, &Sz));
    EXPECT_FALSE(GetTextExtentPoint32A(D.DC, "a", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(reinterpret_cast<HDC>(uintptr_t(0xDEAD0)), "a", 1, &Sz));
    // A null pointer is accepted when the length is 0, as there is nothing to read; with a length
    // of 1 it was refused above.
    EXPECT_TRUE(GetTextExtentPoint32A(D.DC, nullptr, 0, &Sz));
    TEXTMETRIC M;
    EXPECT_FALSE(GetTextMetricsA(nullptr, &M));
    EXPECT_FALSE(GetTextMetricsA(D.DC, nullptr));
}

// ---- layout ----
TEST_F(Text, CalcRectLaysOutLinesWithTheBoxFace) {
    TFont F(Log(Boxes, 0));
    TDib D(1, 1, F.H);
    struct TCase {
        const char* Name;
        std::string Text;
        UINT Format;
        int32_t Width;         // of the rectangle given
        int32_t WantW, Lines;  // of the rectangle returned
    };
    const UINT S = DT_SINGLELINE, WB = DT_WORDBREAK;
    // WantW is the widest line, not the rectangle given. At width 40 "aaa bbb" (35) fits and
    // adding " ccc" (55) does not, so the result is 35 wide and two lines high. At 34 even two
    // words are too wide, leaving three lines of 15. With tabs, the stops lie 8 × 5 = 40 apart, so
    // the "b" after the tab ends at 45. A carriage return with line feed is a single break.
    const TCase Cases[] = {
        {"single line", "hello", S, 100, 25, 1},
        {"ellipsis does not shrink the measured line", "hello world", S | DT_END_ELLIPSIS, 20, 55, 1},
        {"a single line keeps line breaks as characters", "ab\ncd", S, 100, 25, 1},
        {"empty text is one empty line", "", S, 100, 0, 1},
        {"empty text without single line", "", WB, 100, 0, 1},
        {"words that fit stay on one line", "aaa bbb ccc", WB, 100, 55, 1},
        {"break before the word that does not fit", "aaa bbb ccc", WB, 40, 35, 2},
        {"a line exactly as wide as the rectangle fits", "aaa bbb ccc", WB, 35, 35, 2},
        {"one pixel less breaks every word", "aaa bbb ccc", WB, 34, 15, 3},
        {"a long word keeps a line of its own", "a verylongword b", WB, 20, 60, 3},
        {"several spaces vanish at a break", "aaa     bbb", WB, 20, 15, 2},
        {"trailing spaces do not count", "aaa   ", WB, 100, 15, 1},
        {"leading spaces count", "  aaa", WB, 100, 25, 1},
        {"explicit line breaks", "ab\ncde\r\nf\rgh", 0, 100, 15, 4},
        {"line breaks inside word breaking", "aaa bbb\nc", WB, 20, 15, 3},
        {"an empty line between breaks counts", "a\n\nb", 0, 100, 5, 3},
        {"a final line break starts no line", "ab\n", 0, 100, 10, 1},
        {"prefix: & marks the next character and is not measured", "&File", S, 100, 20, 1},
        {"prefix: && is one &", "&&File", S, 100, 25, 1},
        {"prefix: a final & vanishes", "File&", S, 100, 20, 1},
        {"no prefix: & is a character", "&File", S | DT_NOPREFIX, 100, 25, 1},
        {"tabs expand to every 8 average widths", "a\tb", S | DT_EXPANDTABS, 100, 45, 1},
        {"tabs are characters otherwise", "a\tb", S, 100, 15, 1},
        {"multi-byte characters are one character each", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", WB, 15, 15, 2},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        int Ret = 0;
        // The origin (10, 20) is away from zero to show that left and top stay put and that the
        // return value is a height, not a bottom coordinate: two lines end at 40 but return 20.
        const TRect R = CalcRect(D.DC, C.Text, C.Format, C.Width, 10, 20, &Ret);
        EXPECT_EQ(R, (TRect{10, 20, 10 + C.WantW, 20 + C.Lines * BoxHeight}));
        EXPECT_EQ(Ret, C.Lines * BoxHeight);
    }
}

TEST_F(Text, CalcRectWithMarginsAndParams) {
    TFont F(Log(Boxes, 0));
    TDib D(1, 1, F.H);
    // After the size come the tab length 2, the left margin 3, the right margin 4 and the output
    // field uiLengthDrawn.
    DRAWTEXTPARAMS P{sizeof(DRAWTEXTPARAMS), 2, 3, 4, 0};
    // The margins leave 40 − 7 = 33 pixels: "aaa bbb" (35) no longer fits.
    TRect R{0, 0, 40, 100};
    EXPECT_EQ(DrawTextExA(D.DC, "aaa bbb\tc", -1, &R, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS, &P), 2 * BoxHeight);
    // In the second line "bbb" ends at 15, the next stop at a multiple of 10 is 20, and "c" ends
    // at 25. Both margins are part of the width returned.
    EXPECT_EQ(R, (TRect{0, 0, 3 + 25 + 4, 2 * BoxHeight}));  // "bbb\tc": the tab stops at 2 × 5
    EXPECT_EQ(P.uiLengthDrawn, 9u);

    // From here each call has a single fault: a wrong record size, no rectangle, no text for a
    // length of 1, no DC. All report it by returning 0.
    P.cbSize = 0;
    EXPECT_EQ(DrawTextExA(D.DC, "a", 1, &R, DT_CALCRECT, &P), 0);
    EXPECT_EQ(DrawTextExA(D.DC, "a", 1, nullptr, DT_CALCRECT, nullptr), 0);
    EXPECT_EQ(DrawTextExA(D.DC, nullptr, 1, &R, DT_CALCRECT, nullptr), 0);
    EXPECT_EQ(DrawTextExA(nullptr, "a", 1, &R, DT_CALCRECT, nullptr), 0);
}

// ---- drawing with the box face ----
class BoxText : public Text {
protected:
    // Constructed before SetUp takes its count and destroyed after TearDown compares it, so this
    // font is in both numbers and does not look like a leak.
    TFont Font{Log(Boxes, 0)};
};

TEST_F(BoxText, TextOutPaintsBoxesAtExactPositionsInTheTextColour) {
    TDib D(24, 16, Font.H);
    // A COLORREF holds red in its lowest byte, while the DIB's pixels hold it above green and
    // blue. Colours therefore appear with red and blue swapped in the expectations: 0x0000FF here
    // is 0xFFFF0000 there.
    SetTextColor(D.DC, 0x0000FF);  // COLORREF red
    EXPECT_TRUE(TextOutA(D.DC, 3, 4, "ab c", 4));
    TOracle O(24, 16);
    O.Text(3, 4, 2, 0xFFFF0000);
    // The space paints nothing but advances, so "c" starts three advances along, at 3 + 15 = 18.
    O.Text(3 + 3 * BoxAdvance, 4, 1, 0xFFFF0000);
    EXPECT_TRUE(SamePixels(D, O));

    // Full coverage gives the colour exactly, also where a channel rises (light on dark).
    D.Fill(0xFF102030);
    SetTextColor(D.DC, 0xD0E0F0);
    EXPECT_TRUE(TextOutA(D.DC, 3, 4, "ab c", 4));
    O.Rect(0, 0, 24, 16, 0xFF102030);
    O.Text(3, 4, 2, 0xFFF0E0D0);
    O.Text(3 + 3 * BoxAdvance, 4, 1, 0xFFF0E0D0);
    EXPECT_TRUE(SamePixels(D, O));
}

TEST_F(BoxText, TextAlignMovesTheReferencePoint) {
    struct TCase {
        const char* Name;
        UINT Align;
        int32_t Left, Top;  // of the cell of "ab" drawn at (20, 15)
    };
    // The cell of "ab" is 10 × 10. With the reference point at (20, 15), right alignment puts its
    // left edge at 20 − 10 = 10, centring at 20 − 5 = 15, and baseline alignment its top at 15 − 8
    // = 7.
    const TCase Cases[] = {
        {"left top", TA_LEFT | TA_TOP, 20, 15},
        {"right", TA_RIGHT, 10, 15},
        {"center", TA_CENTER, 15, 15},
        {"bottom", TA_BOTTOM, 20, 15 - BoxHeight},
        {"baseline", TA_BASELINE, 20, 15 - BoxAscent},
        {"right baseline", TA_RIGHT | TA_BASELINE, 10, 15 - BoxAscent},
        {"center bottom, update ignored", TA_CENTER | TA_BOTTOM | TA_UPDATECP, 15, 15 - BoxHeight},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(40, 30, Font.H);
        SetTextAlign(D.DC, C.Align);
        SetBkMode(D.DC, OPAQUE);
        SetBkColor(D.DC, 0x00FFFF);  // yellow cell behind the text
        ASSERT_TRUE(TextOutA(D.DC, 20, 15, "ab", 2));
        TOracle O(40, 30);
        // The opaque background covers the whole cell, including the gaps and the descent rows, so
        // it shows the cell's position even where there is no ink. It has to be painted before the
        // boxes, or it would wipe them out.
        O.Rect(C.Left, C.Top, C.Left + 2 * BoxAdvance, C.Top + BoxHeight, 0xFFFFFF00);
        O.Text(C.Left, C.Top, 2, 0xFF000000);
        EXPECT_TRUE(SamePixels(D, O));
    }
}

TEST_F(BoxText, NothingIsDrawnOutsideTheSurfaceOrTheClip) {
    struct TCase {
        const char* Name;
        int32_t X, Y;
        TRect Clip;  // IntersectClipRect; empty: none
        TPoint Org;  // viewport origin
    };
    const TCase Cases[] = {
        {"starting left of and above the surface", -7, -3, {}, {}},
        {"running off the right and bottom", 16, 9, {}, {}},
        {"far outside", -2000000000, 2000000000, {}, {}},
        {"clipped to a rectangle", 1, 1, {4, 3, 13, 7}, {}},
        {"viewport origin moves text and clip", -2, 0, {3, 2, 9, 6}, {3, 2}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(20, 12, Font.H);
        // The origin is set before the clip because the clip is given in logical coordinates and
        // moves with it. In the last case the text lands at (1, 2) and the clip {3, 2, 9, 6}
        // becomes {6, 4, 12, 8} on the surface.
        SetViewportOrgEx(D.DC, C.Org.X, C.Org.Y, nullptr);
        // An empty rectangle stands for "no clip" in the table. Passing it on would clip
        // everything away, so the call is skipped.
        if (C.Clip.Right > C.Clip.Left) IntersectClipRect(D.DC, C.Clip.Left, C.Clip.Top, C.Clip.Right, C.Clip.Bottom);
        ASSERT_TRUE(TextOutA(D.DC, C.X, C.Y, "abcdef", 6));
        TOracle O(20, 12);
        TOracle Ink(20, 12);
        // Ink holds the text as it would look without a clip; the loop then copies the pixels
        // inside the clip into the otherwise white oracle. The far-outside coordinates still fit
        // in int32_t after the few pixels of the run are added.
        Ink.Text(C.X + C.Org.X, C.Y + C.Org.Y, 6, 0xFF000000);
        for (int32_t Y = 0; Y < 12; ++Y)
            for (int32_t X = 0; X < 20; ++X) {
                const bool InClip =
                    C.Clip.Right <= C.Clip.Left || (X >= C.Clip.Left + C.Org.X && X < C.Clip.Right + C.Org.X &&
                                                    Y >= C.Clip.Top + C.Org.Y && Y < C.Clip.Bottom + C.Org.Y);
                if (InClip) O.Px[size_t(Y) * 20 + X] = Ink.Px[size_t(Y) * 20 + X];
            }
        EXPECT_TRUE(SamePixels(D, O));
    }
}

TEST_F(BoxText, ExtTextOutOpaqueFillsAndClippedClips) {
    TDib D(30, 14, Font.H);
    SetBkColor(D.DC, 0xFF0000);  // COLORREF blue
    const TRect R{2, 1, 12, 12};
    // The rectangle is filled even in transparent mode; the text is cut at its right edge.
    ASSERT_TRUE(ExtTextOutA(D.DC, 4, 2, ETO_OPAQUE | ETO_CLIPPED, &R, "abcd", 4, nullptr));
    TOracle O(30, 14);
    O.Rect(2, 1, 12, 12, 0xFF0000FF);
    // At x = 4 the first box covers columns 4 to 7 and the second 9 to 12. The rectangle ends
    // before column 12, so the next step blanks the second box's last column.
    O.Text(4, 2, 2, 0xFF000000);
    O.Rect(12, 0, 14, 14, White);  // b is cut; "cd" lies right of the rectangle
    EXPECT_TRUE(SamePixels(D, O));

    // Dx spaces the characters as given; a rectangle without the options changes nothing.
    D.Fill(White);
    const int Dx[] = {8, 8, 8};
    // With no option flags the rectangle neither fills nor clips: the boxes begin in row 0, above
    // its top edge at 1, and are still expected whole. The advances of 8 put them at 0, 8 and 16.
    ASSERT_TRUE(ExtTextOutA(D.DC, 0, 0, 0, &R, "abc", 3, Dx));
    TOracle Spaced(30, 14);
    for (int I = 0; I < 3; ++I) Spaced.Rect(8 * I, 0, 8 * I + BoxAdvance - 1, BoxAscent, 0xFF000000);
    EXPECT_TRUE(SamePixels(D, Spaced));
}

TEST_F(BoxText, DrawTextAlignsClipsAndTruncatesWithAnEllipsis) {
    const TRect R{5, 4, 45, 26};  // 40 × 22
    struct TCase {
        const char* Name;
        std::string Text;
        UINT Format;
        int32_t Left, Top, Count;  // the boxes drawn
    };
    // Centring rounds down: (40 − 15) / 2 = 12 across and (22 − 10) / 2 = 6 down. In the box face
    // the dots of an ellipsis are boxes as well, so "abcde..." counts as eight, the same number
    // that fits when the text is merely clipped.
    const TCase Cases[] = {
        {"left top", "abc", DT_SINGLELINE, 5, 4, 3},
        {"centre, vertical centre", "abc", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 5 + 12, 4 + 6, 3},
        {"right, bottom", "abc", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 45 - 15, 26 - BoxHeight, 3},
        {"vertical alignment needs a single line", "abc", DT_VCENTER | DT_BOTTOM, 5, 4, 3},
        {"clipped at the rectangle", "abcdefghijk", DT_SINGLELINE, 5, 4, 8},
        // 40 pixels hold "abcde" (25) and "..." (15).
        {"ellipsis", "abcdefghijk", DT_SINGLELINE | DT_END_ELLIPSIS, 5, 4, 8},
        {"ellipsis on a text that fits changes nothing", "abc", DT_SINGLELINE | DT_END_ELLIPSIS, 5, 4, 3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(60, 40, Font.H);
        TRect Rc = R;
        const int Ret = DrawTextA(D.DC, C.Text.data(), int(C.Text.size()), &Rc, C.Format);
        EXPECT_EQ(Rc, R) << "drawing leaves the rectangle";
        TOracle O(60, 40);
        O.Text(C.Left, C.Top, C.Count, 0xFF000000);
        O.Rect(45, 0, 60, 40, White);
        EXPECT_TRUE(SamePixels(D, O));
        // The result is the distance from the rectangle's top to the end of the text, so it
        // includes the vertical offset: 6 + 10 = 16 when centred and 12 + 10 = 22 at the bottom.
        EXPECT_EQ(Ret, C.Top - R.Top + BoxHeight);
    }

    TDib D(60, 40, Font.H);
    TRect Rc = R;
    DrawTextA(D.DC, "abcdefghijk", -1, &Rc, DT_SINGLELINE | DT_NOCLIP);
    TOracle O(60, 40);
    // Eleven boxes from x = 5 take 55 pixels, which the surface's width of 60 just holds, so none
    // is lost to the surface's own edge.
    O.Text(5, 4, 11, 0xFF000000);
    EXPECT_TRUE(SamePixels(D, O)) << "DT_NOCLIP draws past the rectangle";
}

TEST_F(BoxText, DrawTextWordBreaksAndUnderlinesPrefixes) {
    TDib D(40, 40, Font.H);
    TRect Rc{0, 0, 36, 40};
    // The prefixes are removed before measuring: "abc dd&e" would be 40 wide, more than 36, so it
    // breaks after "abc", and the line feed starts the third line. Each line is centred by itself,
    // at (36 − 15) / 2 = 10, (36 − 20) / 2 = 8 and (36 − 5) / 2 = 15.
    EXPECT_EQ(DrawTextA(D.DC, "a&bc dd&&e\nf", -1, &Rc, DT_WORDBREAK | DT_CENTER), 3 * BoxHeight);
    TOracle O(40, 40);
    O.Text(0 + 10, 0, 3, 0xFF000000);                      // "abc": 15 wide, centred in 36
    O.Rect(15, BoxAscent, 20, BoxAscent + 1, 0xFF000000);  // b underlined across its advance
    O.Text(8, BoxHeight, 4, 0xFF000000);                   // "dd&e": 20 wide
    O.Text(15, 2 * BoxHeight, 1, 0xFF000000);              // "f"
    EXPECT_TRUE(SamePixels(D, O));
}

TEST_F(BoxText, DrawTextPrefixVariantsEllipsesAndEditControlBreaks) {
    struct TRun {
        int32_t X, Top, Count;
    };
    struct TCase {
        const char* Name;
        std::string Text;
        UINT Format;
        TRect R;
        std::vector<TRun> Runs;
        std::vector<TRect> Underlines;
    };
    const UINT S = DT_SINGLELINE, WB = DT_WORDBREAK;
    const int32_t U = BoxAscent;  // the underline's row
    // Eight boxes fill a width of 40, which is where an edit control splits "abcdefghij" into 8
    // and 2. At a height of 25 a third line would span rows 20 to 29: the edit control leaves it
    // out, otherwise it shows up to row 24. In "a.../ghi" the "h" is the seventh character, so its
    // underline starts at 6 × 5 = 30.
    const TCase Cases[] = {
        {"hidden prefix: the & still vanishes", "a&bc", S | DT_HIDEPREFIX, {0, 0, 40, 30}, {{0, 0, 3}}, {}},
        {"prefix only: the underline alone", "a&bc", S | DT_PREFIXONLY, {0, 0, 40, 30}, {}, {{5, U, 10, U + 1}}},
        {"an edit control breaks an overlong word", "abcdefghij", WB | DT_EDITCONTROL, {0, 0, 40, 30},
         {{0, 0, 8}, {0, BoxHeight, 2}}, {}},
        {"otherwise the word keeps its line, clipped", "abcdefghij", WB, {0, 0, 40, 30}, {{0, 0, 8}}, {}},
        {"an overlong word after others starts a line and is cut", "ab cdefghijkl", WB | DT_EDITCONTROL,
         {0, 0, 40, 30}, {{0, 0, 2}, {0, BoxHeight, 8}, {0, 2 * BoxHeight, 2}}, {}},
        {"an edit control shows no partly visible last line", "aaa bbb ccc", WB | DT_EDITCONTROL, {0, 0, 15, 25},
         {{0, 0, 3}, {0, BoxHeight, 3}}, {}},
        {"otherwise the last line shows cut", "aaa bbb ccc", WB, {0, 0, 15, 25},
         {{0, 0, 3}, {0, BoxHeight, 3}, {0, 2 * BoxHeight, 3}}, {}},
        {"word ellipsis", "abcdefghijk", S | DT_WORD_ELLIPSIS, {0, 0, 40, 30}, {{0, 0, 8}}, {}},
        // "ab/cdef/g&hi" becomes "a.../ghi": the underlined h of the file name stays.
        {"path ellipsis keeps what follows the last separator", "ab/cdef/g&hi", S | DT_PATH_ELLIPSIS,
         {0, 0, 40, 30}, {{0, 0, 8}}, {{30, U, 35, U + 1}}},
        {"end ellipsis loses it", "ab/cdef/g&hi", S | DT_END_ELLIPSIS, {0, 0, 40, 30}, {{0, 0, 8}}, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(50, 30, Font.H);
        TRect Rc = C.R;
        DrawTextA(D.DC, C.Text.data(), int(C.Text.size()), &Rc, C.Format);
        TOracle O(50, 30);
        for (const TRun& R : C.Runs) O.Text(R.X, R.Top, R.Count, 0xFF000000);
        for (const TRect& L : C.Underlines) O.Rect(L.Left, L.Top, L.Right, L.Bottom, 0xFF000000);
        // Blanking comes last, so a run may be listed at full height and still lose what lies
        // below or right of the rectangle, as the third line of the partly visible case does.
        O.Rect(C.R.Right, 0, 50, 30, White);
        O.Rect(0, C.R.Bottom, 50, 30, White);
        EXPECT_TRUE(SamePixels(D, O));
    }
}

TEST_F(BoxText, UnderlineAndStrikeOutFontsDrawTheirBars) {
    TFont Styled(Log(Boxes, 0, FW_NORMAL, false, true, true));
    TDib D(20, 12, Styled.H);
    SetBkMode(D.DC, OPAQUE);  // the default of a DC; white on white shows nothing
    SetBkColor(D.DC, 0xFFFFFF);
    ASSERT_TRUE(TextOutA(D.DC, 1, 1, "a b", 3));
    TOracle O(20, 12);
    O.Text(1, 1, 1, 0xFF000000);
    O.Text(11, 1, 1, 0xFF000000);
    // Both bars run over all three advances, 1 to 16, and so cross the space too. With the cell's
    // top at 1 and an ascent of 8, the underline lies in row 9 and the strike-out in row 5.
    O.Rect(1, 1 + BoxAscent, 16, 2 + BoxAscent, 0xFF000000);          // underline: first row below the baseline
    O.Rect(1, 1 + BoxAscent / 2, 16, 2 + BoxAscent / 2, 0xFF000000);  // strike-out: half the ascent
    EXPECT_TRUE(SamePixels(D, O));
}

// ---- drawing real glyphs ----
TEST_F(Text, RendersAntiAliasedGlyphsDeterministicallyInTheTextColour) {
    TFont F(Log("DejaVu Sans", -11));
    TDib D(140, 20, F.H);
    const char* S = "Hello, w\xC3\xB6rld & \xE2\x82\xAC 42";
    ASSERT_TRUE(TextOutA(D.DC, 2, 3, S, int(std::strlen(S))));
    D.Save("text_dejavu_black");
    const std::vector<uint32_t> First = D.Pixels();

    int Black = 0, Grey = 0;
    for (uint32_t P : First) {
        const uint32_t R = P >> 16 & 0xFF, G = P >> 8 & 0xFF, B = P & 0xFF;
        // Drawing must leave the alpha byte at full, since the whole pixel value is compared
        // elsewhere.
        ASSERT_EQ(P >> 24, 0xFFu);
        ASSERT_TRUE(R == G && G == B) << "black text blends to greys only";
        Black += R == 0;
        Grey += R > 0 && R < 255;
    }
    EXPECT_GT(Black, 20) << "stems are solid";
    EXPECT_GT(Grey, 20) << "edges are anti-aliased";
    const TSize Sz = Extent(D.DC, S);
    const TRect Ink = D.Inked();
    EXPECT_GE(Ink.Left, 2);
    // One pixel beyond the measured width is tolerated on the right; the other three sides must
    // stay inside the measured cell.
    EXPECT_LE(Ink.Right, 2 + Sz.cx + 1);
    EXPECT_GE(Ink.Top, 3);
    EXPECT_LE(Ink.Bottom, 3 + Sz.cy);

    // The surface has to be white again first: the edges blend with what is already there, so
    // drawing over the old text would darken them.
    D.Fill(White);
    ASSERT_TRUE(TextOutA(D.DC, 2, 3, S, int(std::strlen(S))));
    EXPECT_EQ(D.Pixels(), First) << "drawing is deterministic";

    // Coloured text: the weight is the same in every channel, so red text on white keeps
    // green equal to blue and the darkest pixels are the colour itself.
    D.Fill(White);
    SetTextColor(D.DC, 0x0000C0);
    ASSERT_TRUE(TextOutA(D.DC, 2, 3, S, int(std::strlen(S))));
    D.Save("text_dejavu_red");
    int Solid = 0;
    for (size_t I = 0; I < First.size(); ++I) {
        const uint32_t P = D.Bits[I], R = P >> 16 & 0xFF, G = P >> 8 & 0xFF, B = P & 0xFF;
        ASSERT_EQ(G, B);
        // Red falls from 255 only to 0xC0, while green and blue fall to 0. At half coverage red is
        // about 224 and the other two about 128, so red is never the smaller.
        ASSERT_GE(R, G);
        EXPECT_EQ(P == White, First[I] == White) << "the same pixels are covered";
        Solid += P == 0xFFC00000;
    }
    EXPECT_GT(Solid, 20);
}

TEST_F(Text, EllipsisCutsMultiByteTextOnCodePointBoundaries) {
    TFont F(Log("DejaVu Sans", -11));
    // "é" and "€" are 2- and 3-byte characters; a cut inside one would draw a replacement glyph.
    const std::string Long = "\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC";
    TDib Probe(1, 1, F.H);
    const int32_t Dots = Extent(Probe.DC, "...").cx;
    for (int Keep = 0; Keep <= 3; ++Keep) {
        SCOPED_TRACE(Keep);
        // Room for exactly Keep characters and the dots.
        size_t Bytes = 0;
        // Characters of two and three bytes alternate, so three of them take 2 + 3 + 2 = 7 bytes.
        for (int I = 0; I < Keep; ++I) Bytes += (I % 2 == 0) ? 2 : 3;
        const std::string Head = Long.substr(0, Bytes);
        // Adding the two widths is exact because advances are whole pixels without kerning. The
        // next character no longer fits, and with Keep = 0 the dots alone remain.
        const int32_t Width = Extent(Probe.DC, Head).cx + Dots;

        TDib Cut(80, 16, F.H), Want(80, 16, F.H);
        TRect R{0, 0, Width, 16};
        DrawTextA(Cut.DC, Long.data(), int(Long.size()), &R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        R = {0, 0, Width, 16};
        // The expected picture is the shortened text written out and drawn without the ellipsis
        // option, so the test depends on where the cut falls and not on the shapes of the glyphs.
        DrawTextA(Want.DC, (Head + "...").data(), -1, &R, DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(Cut.Pixels(), Want.Pixels());
        if (Keep == 3) Cut.Save("text_ellipsis");
    }
}

// ---- selection and state ----
TEST_F(Text, SelectObjectSwapsFontsAndSaveDcRestoresThemWithTheTextState) {
    TFont A(Log("DejaVu Sans", -11)), B(Log(Boxes, 0));
    TDib D(1, 1);
    EXPECT_EQ(SelectObject(D.DC, A.H), reinterpret_cast<HGDIOBJ>(GetStockFont()));
    EXPECT_EQ(SelectObject(D.DC, A.H), reinterpret_cast<HGDIOBJ>(A.H));

    EXPECT_EQ(SetTextColor(D.DC, 0x123456), 0x000000u);
    EXPECT_EQ(SetBkColor(D.DC, 0x654321), 0xFFFFFFu);
    // TRANSPARENT was set by TDib's constructor; the other old values checked here are those of a
    // new DC.
    EXPECT_EQ(SetBkMode(D.DC, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(D.DC, TA_RIGHT), TA_LEFT);
    // Everything changed from here on must be undone by RestoreDC, so each attribute gets a second
    // value that differs from the saved one.
    const int Level = SaveDC(D.DC);
    ASSERT_GT(Level, 0);
    SelectObject(D.DC, B.H);
    SetTextColor(D.DC, 1);
    SetBkColor(D.DC, 2);
    SetBkMode(D.DC, TRANSPARENT);
    SetTextAlign(D.DC, TA_CENTER);
    EXPECT_EQ(Metrics(D.DC).tmHeight, BoxHeight);
    ASSERT_TRUE(RestoreDC(D.DC, Level));
    EXPECT_EQ(Metrics(D.DC).tmHeight, 13);
    EXPECT_EQ(GetTextColor(D.DC), 0x123456u);
    EXPECT_EQ(GetBkColor(D.DC), 0x654321u);
    EXPECT_EQ(GetBkMode(D.DC), OPAQUE);
    EXPECT_EQ(GetTextAlign(D.DC), TA_RIGHT);
    // The old handle returned proves that the very font came back, not merely one with equal
    // metrics. It also leaves the DC with the stock font.
    EXPECT_EQ(SelectObject(D.DC, reinterpret_cast<HGDIOBJ>(GetStockFont())), reinterpret_cast<HGDIOBJ>(A.H));
}

TEST_F(Text, TextStateCallsFailOnUnknownDcsAndBadValues) {
    const HDC Bad = reinterpret_cast<HDC>(uintptr_t(0xDEAD0));
    // The failure value depends on the kind of call: CLR_INVALID for colours, 0 for the background
    // mode, GDI_ERROR for the alignment.
    EXPECT_EQ(SetTextColor(Bad, 1), CLR_INVALID);
    EXPECT_EQ(GetTextColor(Bad), CLR_INVALID);
    EXPECT_EQ(SetBkColor(Bad, 1), CLR_INVALID);
    EXPECT_EQ(GetBkColor(Bad), CLR_INVALID);
    EXPECT_EQ(SetBkMode(Bad, OPAQUE), 0);
    EXPECT_EQ(GetBkMode(Bad), 0);
    EXPECT_EQ(SetTextAlign(Bad, TA_LEFT), GDI_ERROR);
    EXPECT_EQ(GetTextAlign(Bad), GDI_ERROR);
    EXPECT_FALSE(TextOutA(Bad, 0, 0, "a", 1));
    TDib D(1, 1);
    EXPECT_EQ(SetBkMode(D.DC, 7), 0);
    // The refused value left the mode as it was.
    EXPECT_EQ(GetBkMode(D.DC), TRANSPARENT);
    EXPECT_FALSE(TextOutA(D.DC, 0, 0, "a", -1));
    EXPECT_FALSE(TextOutA(D.DC, 0, 0, nullptr, 1));
    EXPECT_TRUE(ExtTextOutA(D.DC, 0, 0, 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
}

TEST_F(Text, ASelectedFontCannotBeDeleted) {
    const LOGFONT L = Log(Boxes, 0);
    HFONT F = CreateFontIndirect(&L);
    ASSERT_NE(F, nullptr);
    {
        // The inner block ends before the last checks, so both DCs are gone by the time the
        // deleted handle is tried again.
        TDib D1(1, 1, F), D2(1, 1, F);
        EXPECT_FALSE(DeleteObject(F)) << "selected into two DCs";
        SelectObject(D1.DC, GetStockFont());
        EXPECT_FALSE(DeleteObject(F)) << "still selected into one";
        SelectObject(D2.DC, GetStockFont());
        // Level 1 saves the stock font and level 2 saves F. After the stock font is selected
        // again, F is held by level 2 alone, and that is enough to keep it from being deleted.
        SaveDC(D2.DC);
        SelectObject(D2.DC, F);
        SaveDC(D2.DC);
        SelectObject(D2.DC, GetStockFont());
        EXPECT_FALSE(DeleteObject(F)) << "held by a saved state";
        RestoreDC(D2.DC, 1);  // back to the stock font: both states that held F are gone
        EXPECT_TRUE(DeleteObject(F));
    }
    EXPECT_FALSE(DeleteObject(F)) << "already deleted";
    TDib D(1, 1);
    // A handle to a deleted font cannot be selected; the DC keeps the stock font, as the metrics
    // below confirm.
    EXPECT_EQ(SelectObject(D.DC, F), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockFont())) << "the stock font stays";
    EXPECT_EQ(Metrics(D.DC).tmHeight, 13);
}

TEST_F(Text, DeferredDeleteFreesTheFontWhenTheLastDcLetsGo) {
    const LOGFONT L = Log(Boxes, 0);
    HFONT F = CreateFontIndirect(&L);
    // Taken after the creation, so F is included: "− 1" below means that the font is gone.
    const size_t WithFont = LiveGdiObjects();
    {
        TDib D(1, 1, F);
        // With the saved state, F is held twice by this DC, and the deferred deletion has to wait
        // for both.
        SaveDC(D.DC);
        EXPECT_TRUE(DeleteFontDeferred(F));
        EXPECT_EQ(Metrics(D.DC).tmHeight, BoxHeight) << "the DC still draws with it";
        TDib Other(1, 1);
        EXPECT_EQ(SelectObject(Other.DC, F), nullptr) << "but it cannot be selected anew";
        EXPECT_FALSE(DeleteFontDeferred(F));
        // F still counts as live while the DC holds it; a font freed too early would make the sum
        // one less.
        EXPECT_EQ(LiveGdiObjects(), WithFont + 4);  // two DIBs and two DCs
    }
    EXPECT_EQ(LiveGdiObjects(), WithFont - 1);
    EXPECT_FALSE(DeleteObject(F));

    HFONT G = CreateFontIndirect(&L);
    EXPECT_TRUE(DeleteFontDeferred(G)) << "an unselected font goes at once";
    // G was created and freed in between, so the count is the same as right after F went.
    EXPECT_EQ(LiveGdiObjects(), WithFont - 1);
    EXPECT_TRUE(DeleteFontDeferred(GetStockFont()));
}

// ---- the screen DC ----
TEST_F(Text, ScreenDcMeasuresAndDrawsNothing) {
    TFont F(Log(Boxes, 0));
    HDC Screen = GetDC(nullptr);
    ASSERT_NE(Screen, nullptr);
    EXPECT_EQ(SelectObject(Screen, F.H), reinterpret_cast<HGDIOBJ>(GetStockFont()));
    EXPECT_EQ(Extent(Screen, "abc"), (TSize{15, BoxHeight}));
    // Drawing on the screen DC reports success although there are no pixels to check; DrawTextA
    // likewise returns the height of the line.
    EXPECT_TRUE(TextOutA(Screen, 0, 0, "abc", 3));
    TRect R{0, 0, 100, 100};
    EXPECT_EQ(DrawTextA(Screen, "abc", 3, &R, DT_SINGLELINE), BoxHeight);
    EXPECT_EQ(ReleaseDC(nullptr, Screen), 1);
    // The first release ended the handle, so a second one is refused with 0.
    EXPECT_EQ(ReleaseDC(nullptr, Screen), 0);
    EXPECT_TRUE(DeleteObject(F.H)) << "releasing the DC let go of the font";
    // The font is already deleted, so the destructor must not be left with the old handle.
    F.H = nullptr;

    TDib D(1, 1);
    EXPECT_EQ(ReleaseDC(nullptr, D.DC), 0) << "a memory DC is not released";
    // A window handle that belongs to no window yields no DC, unlike the null handle, which stands
    // for the screen.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(uintptr_t(0x40))), nullptr);
}

}  // namespace
