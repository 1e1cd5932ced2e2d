// Text calls of the GDI stand-in: text state, metrics, measuring, line layout and drawing.
//
// Sections: pixels · characters and layout · text state · measuring · drawing.
//
// Glyph coverage is blended into the DC's pixels in the text colour with the weight
// w = coverage + coverage / 128 out of 256, per channel D + floor((S − D) · w / 256), result
// opaque: the utilities' blend, except that full coverage (255 → 256) gives the text colour
// exactly, so solid strokes and the test faces' boxes come out in the colour asked for.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/win/Font_p.h"
#include "platform/win/TextLayout.h"

namespace Windows::detail {
namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Layout adds in 64 bits and comes
// through here where a result must fit a 32-bit field or device coordinate.
int32_t Clamp32(int64_t V) {
    return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// ---- pixels ----
uint32_t ToPixel(COLORREF C) { return 0xFF000000u | (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); }

// A premultiplied colour pixel over the destination.
inline void BlendColour(uint32_t* D, uint32_t S) {
    // S already carries its alpha in its channels, so only the destination is scaled; adding 127
    // rounds to nearest. With alpha 128, Sc 64 and Dc 200, the sum is 64 + (200 · 127 + 127) / 255
    // = 164. The cap at 255 keeps a channel brighter than its alpha from spilling into the next
    // one.
    const uint32_t A = S >> 24;
    if (A == 0) return;
    const uint32_t P = *D;
    const auto Channel = [&](int Shift) {
        const uint32_t Dc = P >> Shift & 0xFF, Sc = S >> Shift & 0xFF;
        return std::min<uint32_t>(255, Sc + (Dc * (255 - A) + 127) / 255) << Shift;
    };
    *D = 0xFF000000u | Channel(16) | Channel(8) | Channel(0);
}

inline void BlendCoverage(uint32_t* D, uint32_t Color, uint32_t Coverage) {
    // Coverage 127 stays 127, 128 becomes 129 and 255 becomes 256. The arithmetic is signed
    // because Sc − Dc is negative when darkening: from 255 to 0 at coverage 128, −255 · 129 / 256
    // floors to −129, giving 126. With W within 0 to 256 the result stays between Dc and Sc, so no
    // channel overflows.
    const int32_t W = int32_t(Coverage + (Coverage >> 7));
    const uint32_t P = *D;
    const auto Channel = [&](int Shift) {
        const int32_t Dc = int32_t(P >> Shift & 0xFF), Sc = int32_t(Color >> Shift & 0xFF);
        return uint32_t(Dc + (((Sc - Dc) * W) >> 8)) << Shift;  // arithmetic shift: floor
    };
    *D = 0xFF000000u | Channel(16) | Channel(8) | Channel(0);
}

// Draws into a DC's pixels within its effective clip; takes logical coordinates.
class TPainter {
public:
    // The clip is held by value, so ClipTo narrows this painter alone and leaves the DC's own clip
    // as it was. The viewport origin is read once here; a later change to the DC does not reach
    // the painter.
    explicit TPainter(const TDCObj& DC)
        : FSurface(DC.Surface()), FClip(DC.EffectiveClip()), FOrg(DC.State.ViewportOrg) {
        Refresh();
    }
    TPainter(const TPainter&) = delete;  // the boxes point into the region
    TPainter& operator=(const TPainter&) = delete;
    bool Empty() const { return FCount == 0; }
    void ClipTo(const TRect& R) {
        // The corners may come in either order, so they are sorted before conversion to device
        // coordinates. Clipping only ever narrows: a second call intersects with what the first
        // one left.
        FClip.IntersectRect(Device(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
                                   std::max(R.Top, R.Bottom)));
        // The intersection may have moved or freed the boxes, so the pointer and count must be
        // fetched again before any drawing.
        Refresh();
    }
    // Paints the half-open rectangle [L, R) × [T, B) where it meets the clip. An empty or inverted
    // rectangle paints nothing, since X1 >= X2 skips the box and Y1 >= Y2 ends the row loop at
    // once.
    void Fill(int64_t L, int64_t T, int64_t R, int64_t B, uint32_t Pixel) const {
        const TRect D = Device(L, T, R, B);
        for (int I = 0; I < FCount; ++I) {
            const pixman_box32_t& Bx = FBoxes[I];
            const int32_t X1 = std::max(D.Left, Bx.x1), X2 = std::min(D.Right, Bx.x2);
            const int32_t Y1 = std::max(D.Top, Bx.y1), Y2 = std::min(D.Bottom, Bx.y2);
            if (X1 >= X2) continue;
            for (int32_t Y = Y1; Y < Y2; ++Y) std::fill(Pixel0(X1, Y), Pixel0(X2, Y), Pixel);
        }
    }
    void Glyph(const TGlyph& G, int64_t PenX, int64_t BaselineY, uint32_t Color) const {
        if (G.Width <= 0 || G.Rows <= 0) return;
        // 64-bit: the glyph may lie far outside the 32-bit device plane; the clip boxes never do.
        const int64_t L = PenX + G.Left + FOrg.X, T = BaselineY - G.Top + FOrg.Y;
        // The boxes of a pixman region do not overlap, so a pixel is blended at most once;
        // overlapping boxes would darken partly covered pixels twice.
        for (int I = 0; I < FCount; ++I) {
            const pixman_box32_t& Bx = FBoxes[I];
            const int64_t X1 = std::max<int64_t>(L, Bx.x1), X2 = std::min<int64_t>(L + G.Width, Bx.x2);
            const int64_t Y1 = std::max<int64_t>(T, Bx.y1), Y2 = std::min<int64_t>(T + G.Rows, Bx.y2);
            // A glyph with its own colours ignores the text colour. Both bitmaps are read as Width
            // entries per row without padding, indexed from the unclipped corner (L, T), so a
            // glyph cut on the left still starts at the right column.
            if (!G.Colour.empty()) {
                for (int64_t Y = Y1; Y < Y2; ++Y) {
                    const uint32_t* Src = G.Colour.data() + size_t(Y - T) * size_t(G.Width);
                    uint32_t* Out = Pixel0(int32_t(X1), int32_t(Y));
                    for (int64_t X = X1; X < X2; ++X) BlendColour(Out + (X - X1), Src[X - L]);
                }
                continue;
            }
            for (int64_t Y = Y1; Y < Y2; ++Y) {
                const uint8_t* Cov = G.Coverage.data() + size_t(Y - T) * size_t(G.Width);
                uint32_t* Out = Pixel0(int32_t(X1), int32_t(Y));
                for (int64_t X = X1; X < X2; ++X)
                    if (const uint8_t A = Cov[X - L]) BlendCoverage(Out + (X - X1), Color, A);
            }
        }
    }

private:
    void Refresh() { FBoxes = FClip.Boxes(&FCount); }
    TRect Device(int64_t L, int64_t T, int64_t R, int64_t B) const {
        return TRect{Clamp32(L + FOrg.X), Clamp32(T + FOrg.Y), Clamp32(R + FOrg.X), Clamp32(B + FOrg.Y)};
    }
    // The pixel at device (X, Y); the clip lies inside the surface, so this stays in the buffer.
    uint32_t* Pixel0(int32_t X, int32_t Y) const {
        // The row is widened before the multiplication, so the offset into a large surface is
        // computed in 64 bits. DeviceOrigin shifts device coordinates to positions in the buffer.
        return FSurface.Bits + (int64_t(Y) + FSurface.DeviceOrigin.Y) * FSurface.Stride +
               (int64_t(X) + FSurface.DeviceOrigin.X);
    }

    TSurfaceRef FSurface;
    TPixRegion FClip;
    TPoint FOrg;
    // Borrowed from FClip and stale after any change to it, so each change must be followed by
    // Refresh.
    const pixman_box32_t* FBoxes = nullptr;
    int FCount = 0;
};

// ---- characters and layout ----
struct TChar {
    char32_t Cp;
    bool Prefixed;  // underlined: an '&' stood before it
};
using TChars = std::vector<TChar>;

// With Prefix, "&x" gives an underlined x, "&&" a plain '&', and a final '&' nothing. Out is
// overwritten, its storage kept.
void Decode(const char* S, size_t Len, bool Prefix, TChars& Out) {
    Out.clear();
    // A code point takes at least one byte, so Len is an upper bound and the loop below does not
    // reallocate.
    Out.reserve(Len);
    bool Mark = false;
    for (size_t Pos = 0; Pos < Len;) {
        const char32_t Cp = NextCodePoint(S, Len, Pos);
        if (Prefix && Cp == U'&' && !Mark) {
            Mark = true;
            continue;
        }
        // Mark means that the previous character was an unpaired '&'. For "&&&x" the first sets
        // it, the second is stored as a plain '&' and clears it, the third sets it again, and x is
        // stored underlined.
        Out.push_back({Cp, Mark && Cp != U'&'});
        Mark = false;
    }
}

TChars Decode(const char* S, size_t Len, bool Prefix) {
    TChars Out;
    Decode(S, Len, Prefix, Out);
    return Out;
}

// Whether the characters need laying out: reordering, fallback or shaping.
bool Complex(TFontFace& F, const TChar* B, const TChar* E, TParaDir Dir) {
    // Right-to-left text is laid out even when each character is plain, because its order on the
    // line changes. An empty range never needs it.
    if (Dir != TParaDir::LeftToRight) return B != E;
    for (const TChar* P = B; P != E; ++P)
        if (!Plain(F, P->Cp)) return true;
    return false;
}

// The characters' code points; valid until the next call (under the font lock).
const std::vector<char32_t>& CodePoints(const TChar* B, const TChar* E) {
    static std::vector<char32_t> Cps;
    Cps.clear();
    for (const TChar* P = B; P != E; ++P) Cps.push_back(P->Cp);
    return Cps;
}

// The characters laid out; valid until the next call (under the font lock).
const TLineLayout& LaidOut(TFontFace& F, const TChar* B, const TChar* E, TParaDir Dir) {
    const std::vector<char32_t>& Cps = CodePoints(B, E);
    return CachedLine(F, Cps.data(), Cps.size(), Dir);
}

int64_t LaidOutWidth(TFontFace& F, const TChar* B, const TChar* E, TParaDir Dir) {
    const std::vector<char32_t>& Cps = CodePoints(B, E);
    return CachedLineWidth(F, Cps.data(), Cps.size(), Dir);
}

// The end of the piece starting at B that a tab (Tab > 0) ends.
const TChar* TabEnd(const TChar* B, const TChar* E, int32_t Tab) {
    // Without tab expansion a tab is an ordinary character and the whole range is one piece.
    if (Tab <= 0) return E;
    while (B != E && B->Cp != U'\t') ++B;
    return B;
}

// The pen position after the characters, starting at X (relative to the line's start); Tab > 0
// moves a tab to the next multiple of Tab.
int64_t AdvanceOver(TFontFace& F, const TChar* B, const TChar* E, int64_t X, int32_t Tab,
                    TParaDir Dir = TParaDir::LeftToRight) {
    if (!Complex(F, B, E, Dir)) {
        for (const TChar* P = B; P != E; ++P) X = Tab > 0 && P->Cp == U'\t' ? (X / Tab + 1) * Tab : X + F.Advance(P->Cp);
        return X;
    }
    for (const TChar* P = B; P != E;) {
        if (Tab > 0 && P->Cp == U'\t') {
            X = (X / Tab + 1) * Tab;
            ++P;
            continue;
        }
        const TChar* Q = TabEnd(P, E, Tab);
        X += LaidOutWidth(F, P, Q, Dir);
        P = Q;
    }
    return X;
}

// A half-open range of indices into the decoded characters, not bytes, with the width in logical
// units. After word breaking, neither covers the spaces dropped at the line's end.
struct TLine {
    size_t Begin, End;
    int64_t Width;
};

// The end of the longest run from B that fits in Room (at least none); Width gets its width.
const TChar* FitPrefix(TFontFace& F, const TChar* B, const TChar* E, int64_t Room, int32_t Tab, TParaDir Dir,
                       int64_t& Width) {
    const bool Shaped = Complex(F, B, E, Dir);
    int64_t X = 0;
    const TChar* C = B;
    for (; C != E; ++C) {
        // Whole code points only; shaped text is measured whole, as it joins.
        const int64_t NX = Shaped ? AdvanceOver(F, B, C + 1, 0, Tab, Dir) : AdvanceOver(F, C, C + 1, X, Tab);
        if (NX > Room) break;
        X = NX;
    }
    Width = X;
    return C;
}

// Greedy breaking at spaces; the spaces at a break vanish, a word wider than Avail keeps a
// line of its own, or with BreakWords is cut after the last character that fits (at least one).
void BreakParagraph(TFontFace& F, const TChars& C, size_t Begin, size_t End, int64_t Avail, int32_t Tab,
                    TParaDir Dir, bool BreakWords, std::vector<TLine>& Lines) {
    size_t I = Begin;
    for (;;) {
        const size_t LineBegin = I;
        size_t J = I, LastEnd = I;
        int64_t X = 0;
        bool HasWord = false;
        for (;;) {
            size_t K = J;
            while (K < End && C[K].Cp == U' ') ++K;
            size_t W = K;
            while (W < End && C[W].Cp != U' ') ++W;
            if (W == K) {  // only spaces left
                J = End;
                break;
            }
            const int64_t NX = AdvanceOver(F, &C[J], C.data() + W, X, Tab, Dir);
            if (HasWord && NX > Avail) {
                J = K;
                break;
            }
            if (!HasWord && NX > Avail && BreakWords) {
                const int64_t Lead = AdvanceOver(F, &C[J], &C[K], X, Tab, Dir);
                int64_t Part = 0;
                const TChar* Cut = FitPrefix(F, &C[K], C.data() + W, Avail - Lead, Tab, Dir, Part);
                if (Cut == &C[K]) {
                    Part = AdvanceOver(F, Cut, Cut + 1, 0, Tab, Dir);
                    ++Cut;
                }
                X = Lead + Part;
                LastEnd = J = size_t(Cut - C.data());
                break;
            }
            X = NX;
            LastEnd = J = W;
            HasWord = true;
        }
        Lines.push_back({LineBegin, LastEnd, X});
        if (J >= End) return;
        I = J;
    }
}

// Explicit "\n", "\r\n" and "\r" end lines; a line break at the very end starts no new line.
std::vector<TLine> Layout(TFontFace& F, const TChars& C, UINT Format, int64_t Avail, int32_t Tab, TParaDir Dir) {
    std::vector<TLine> Lines;
    if (Format & DT_SINGLELINE) {
        Lines.push_back({0, C.size(), AdvanceOver(F, C.data(), C.data() + C.size(), 0, Tab, Dir)});
        return Lines;
    }
    const size_t N = C.size();
    for (size_t P = 0;;) {
        size_t E = P;
        while (E < N && C[E].Cp != U'\n' && C[E].Cp != U'\r') ++E;
        if (Format & DT_WORDBREAK)
            BreakParagraph(F, C, P, E, Avail, Tab, Dir, Format & DT_EDITCONTROL, Lines);
        else
            Lines.push_back({P, E, AdvanceOver(F, C.data() + P, C.data() + E, 0, Tab, Dir)});
        if (E == N) break;
        size_t Next = E + 1;
        if (C[E].Cp == U'\r' && Next < N && C[Next].Cp == U'\n') ++Next;
        if (Next == N) break;
        P = Next;
    }
    return Lines;
}

// One line of text with its top-left corner at (Left, Top): background cell in opaque mode,
// glyphs, prefix underlines, the font's underline and strike-out.
// A piece without tabs, laid out, with its left end at Left; its width.
// With MarksOnly, the prefix underlines alone.
int64_t DrawLaidOut(const TPainter& P, TFontFace& F, const TChar* B, const TChar* E, TParaDir Dir, int64_t Left,
                 int64_t Top, int64_t Baseline, uint32_t Color, bool MarksOnly) {
    const TLineLayout& L = LaidOut(F, B, E, Dir);
    for (const TLayoutItem& It : L.Items) {
        if (MarksOnly) break;
        if (It.Simple) {
            for (uint32_t I = It.Begin; I < It.End; ++I)
                P.Glyph(F.Glyph(B[I].Cp), Left + It.X + L.EdgeAt(It, I - It.Begin), Baseline, Color);
        } else {
            const TPlacedGlyph* G = L.GlyphsOf(It);
            for (uint32_t K = 0; K < It.GlyphCount; ++K)
                P.Glyph(It.Face->GlyphById(G[K].Id), Left + It.X + G[K].X, Baseline - G[K].Y, Color);
        }
    }
    for (size_t I = 0; I < L.Count; ++I)
        if (B[I].Prefixed) {
            const auto [X0, X1] = L.Extent(I);
            P.Fill(Left + X0, Top + F.UnderlineTop, Left + X1, Top + F.UnderlineTop + F.UnderlineHeight, Color);
        }
    return L.Width;
}

void DrawLine(const TPainter& P, TFontFace& F, const TEXTMETRIC& M, const TDCState& S, const TChar* B, const TChar* E,
              int64_t Left, int64_t Top, int64_t Width, int32_t Tab, const int* Dx,
              TParaDir Dir = TParaDir::LeftToRight, bool MarksOnly = false) {
    if (P.Empty()) return;
    const uint32_t Color = ToPixel(S.TextColor);
    if (S.BkMode == OPAQUE && !MarksOnly) P.Fill(Left, Top, Left + Width, Top + M.tmHeight, ToPixel(S.BkColor));
    const int64_t Baseline = Top + M.tmAscent;
    int64_t Pen = 0;
    if (!Dx && Complex(F, B, E, Dir)) {
        for (const TChar* C = B; C != E;) {
            if (Tab > 0 && C->Cp == U'\t') {
                Pen = (Pen / Tab + 1) * Tab;
                ++C;
                continue;
            }
            const TChar* Q = TabEnd(C, E, Tab);
            Pen += DrawLaidOut(P, F, C, Q, Dir, Left + Pen, Top, Baseline, Color, MarksOnly);
            C = Q;
        }
    } else {
        for (const TChar* C = B; C != E; ++C) {
            int64_t Next;
            if (Dx) {
                Next = Pen + Dx[C - B];
            } else if (Tab > 0 && C->Cp == U'\t') {
                Pen = (Pen / Tab + 1) * Tab;
                continue;
            } else {
                Next = Pen + F.Advance(C->Cp);
            }
            if (!MarksOnly) P.Glyph(F.Glyph(C->Cp), Left + Pen, Baseline, Color);
            if (C->Prefixed)
                P.Fill(Left + Pen, Top + F.UnderlineTop, Left + Next, Top + F.UnderlineTop + F.UnderlineHeight, Color);
            Pen = Next;
        }
    }
    if (MarksOnly) return;
    if (M.tmUnderlined)
        P.Fill(Left, Top + F.UnderlineTop, Left + Width, Top + F.UnderlineTop + F.UnderlineHeight, Color);
    if (M.tmStruckOut) P.Fill(Left, Top + F.StrikeTop, Left + Width, Top + F.StrikeTop + F.StrikeHeight, Color);
}

}  // namespace
}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- text state ----
COLORREF SetTextColor(HDC DC, COLORREF Color) {
    // The colour is kept as given and turned into a pixel only when a line is drawn. The old one
    // is returned so that a caller can restore it.
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return CLR_INVALID;
    return std::exchange(D->State.TextColor, Color);
}

COLORREF GetTextColor(HDC DC) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    return D ? D->State.TextColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC DC, COLORREF Color) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return CLR_INVALID;
    return std::exchange(D->State.BkColor, Color);
}

COLORREF GetBkColor(HDC DC) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    return D ? D->State.BkColor : CLR_INVALID;
}

int SetBkMode(HDC DC, int Mode) {
    TDCObj* D = Lookup<TDCObj>(DC);
    // An unknown mode is refused and the current one kept; 0 reports that as well as a bad handle.
    if (!D || (Mode != TRANSPARENT && Mode != OPAQUE)) return 0;
    return std::exchange(D->State.BkMode, Mode);
}

int GetBkMode(HDC DC) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    return D ? D->State.BkMode : 0;
}

UINT SetTextAlign(HDC DC, UINT Align) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return GDI_ERROR;
    // The flags are stored unchecked. ExtTextOutA interprets them; DrawTextExA places text by its
    // Format argument instead.
    return std::exchange(D->State.TextAlign, Align);
}

UINT GetTextAlign(HDC DC) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    return D ? D->State.TextAlign : GDI_ERROR;
}

// ---- measuring ----
BOOL GetTextMetricsA(HDC DC, TEXTMETRIC* Metrics) {
    if (!Metrics) return FALSE;
    // Taken before the font is looked up and held while its face is in use.
    std::lock_guard G(FontLock());
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    TFontObj& Font = SelectedFont(*D);
    TFontFace* F = FaceOf(Font);
    if (!F) return FALSE;
    *Metrics = MetricsFor(Font, *F);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int Length, TSize* Size) {
    if (!Size || Length < 0 || (!Text && Length > 0)) return FALSE;
    std::lock_guard G(FontLock());
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    try {
        TFontFace* Face = FaceOf(SelectedFont(*D));
        if (!Face) return FALSE;
        TFontFace& F = *Face;
        const size_t Len = size_t(Length);
        int64_t W = 0;
        for (size_t Pos = 0; Pos < Len;) {
            const char32_t Cp = NextCodePoint(Text, Len, Pos);
            // The first character that is not plain discards the sum so far and measures the whole
            // string again from its start, since shaping and reordering can change the widths of
            // the characters already added.
            if (!Plain(F, Cp)) {
                static std::vector<char32_t> Cps;  // under the font lock
                Cps.clear();
                for (size_t P = 0; P < Len;) Cps.push_back(NextCodePoint(Text, Len, P));
                W = CachedLineWidth(F, Cps.data(), Cps.size(), TParaDir::LeftToRight);
                break;
            }
            W += F.Advance(Cp);
        }
        // The height is one line even for empty text, and line breaks in the text do not add to
        // it.
        Size->cx = Clamp32(W);
        Size->cy = F.Metrics().tmHeight;
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// ---- drawing ----
int DrawTextExA(HDC DC, const char* Text, int Length, TRect* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
    if (Length == -1) Length = Text ? int(strnlen(Text, size_t(std::numeric_limits<int>::max()))) : 0;
    if (!Rect || Length < 0 || (!Text && Length > 0)) return 0;
    if (Params && Params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    std::lock_guard G(FontLock());
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return 0;
    try {
        TFontObj& Font = SelectedFont(*D);
        TFontFace* Face = FaceOf(Font);
        if (!Face) return 0;
        TFontFace& F = *Face;
        const TEXTMETRIC M = MetricsFor(Font, F);
        const int64_t LeftMargin = Params ? Params->iLeftMargin : 0;
        const int64_t RightMargin = Params ? Params->iRightMargin : 0;
        const int64_t TabChars = Params && Params->iTabLength > 0 ? Params->iTabLength : 8;
        const int32_t Tab = Format & DT_EXPANDTABS ? Clamp32(std::max<int64_t>(1, TabChars * M.tmAveCharWidth)) : 0;
        const int64_t Left = int64_t(Rect->Left) + LeftMargin;
        const int64_t Avail = int64_t(Rect->Right) - RightMargin - Left;

        const TParaDir Dir = Format & DT_RTLREADING ? TParaDir::RightToLeft : TParaDir::LeftToRight;
        TChars Chars = Decode(Text, size_t(Length), !(Format & DT_NOPREFIX));
        if (Format & DT_HIDEPREFIX)
            for (TChar& C : Chars) C.Prefixed = false;
        const std::vector<TLine> Lines = Layout(F, Chars, Format, Avail, Tab, Dir);
        if (Params) Params->uiLengthDrawn = UINT(Length);
        const int64_t LineH = M.tmHeight;
        const int64_t TextH = int64_t(Lines.size()) * LineH;

        if (Format & DT_CALCRECT) {
            int64_t Widest = 0;
            for (const TLine& L : Lines) Widest = std::max(Widest, L.Width);
            Rect->Right = Clamp32(Left + Widest + RightMargin);
            Rect->Bottom = Clamp32(int64_t(Rect->Top) + TextH);
            return Clamp32(TextH);
        }

        TPainter P(*D);
        if (!(Format & DT_NOCLIP)) P.ClipTo(*Rect);
        int64_t Top = Rect->Top;
        const bool Single = Format & DT_SINGLELINE;
        if (Single && (Format & DT_VCENTER))
            Top += (int64_t(Rect->Bottom) - Rect->Top - LineH) / 2;
        else if (Single && (Format & DT_BOTTOM))
            Top = int64_t(Rect->Bottom) - LineH;
        const int64_t FirstTop = Top;

        const TChar Dot{U'.', false};
        const int64_t DotsW = 3 * int64_t(F.Advance(U'.'));
        const bool Shortens = Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
        for (size_t N = 0; N < Lines.size(); ++N) {
            // An edit control shows no partly visible line after the first.
            if ((Format & DT_EDITCONTROL) && N > 0 && Top + LineH > Rect->Bottom) break;
            const TLine& L = Lines[N];
            const TChar* B = Chars.data() + L.Begin;
            const TChar* E = Chars.data() + L.End;
            int64_t Width = L.Width;
            TChars Cut;
            if (Shortens && Width > Avail) {
                // A path keeps what follows its last separator and loses the middle.
                const TChar* Tail = E;
                if (Format & DT_PATH_ELLIPSIS)
                    for (const TChar* C = E; C != B; --C)
                        if (C[-1].Cp == U'\\' || C[-1].Cp == U'/') {
                            Tail = C - 1;
                            break;
                        }
                const int64_t TailW = Tail == E ? 0 : AdvanceOver(F, Tail, E, 0, Tab, Dir);
                int64_t HeadW = 0;
                const TChar* Head = FitPrefix(F, B, Tail, Avail - DotsW - TailW, Tab, Dir, HeadW);
                Cut.assign(B, Head);
                Cut.insert(Cut.end(), 3, Dot);
                Cut.insert(Cut.end(), Tail, E);
                B = Cut.data();
                E = Cut.data() + Cut.size();
                Width = HeadW + DotsW + TailW;
            }
            int64_t X = Left;
            if (Format & DT_CENTER)
                X = Left + (Avail - Width) / 2;
            else if (Format & DT_RIGHT)
                X = Left + Avail - Width;
            DrawLine(P, F, M, D->State, B, E, X, Top, Width, Tab, nullptr, Dir, Format & DT_PREFIXONLY);
            Top += LineH;
        }
        return Clamp32(Single && (Format & (DT_VCENTER | DT_BOTTOM)) ? FirstTop - Rect->Top + LineH : TextH);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL ExtTextOutA(HDC DC, int32_t X, int32_t Y, UINT Options, const TRect* Rect, const char* Text, UINT Length,
                 const int* Dx) {
    if ((!Text && Length > 0) || Length > UINT(std::numeric_limits<int>::max())) return FALSE;
    std::lock_guard G(FontLock());
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    try {
        TFontObj& Font = SelectedFont(*D);
        TFontFace* Face = FaceOf(Font);
        if (!Face) return FALSE;
        TFontFace& F = *Face;
        const TEXTMETRIC M = MetricsFor(Font, F);
        TPainter P(*D);
        // Filled before the text so that the glyphs land on top, and done even when the text is
        // empty. A null Rect makes both rectangle options have no effect.
        if (Rect && (Options & ETO_OPAQUE))
            P.Fill(std::min(Rect->Left, Rect->Right), std::min(Rect->Top, Rect->Bottom),
                   std::max(Rect->Left, Rect->Right), std::max(Rect->Top, Rect->Bottom), ToPixel(D->State.BkColor));
        if (Rect && (Options & ETO_CLIPPED)) P.ClipTo(*Rect);

        // Under the font lock: one buffer serves every call, so drawing a line allocates nothing.
        static TChars Chars;
        Decode(Text, Length, false, Chars);
        const TParaDir Dir = Options & ETO_RTLREADING ? TParaDir::RightToLeft : TParaDir::LeftToRight;
        int64_t Width = 0;
        // Dx replaces the font's advances here exactly as in DrawLine, so alignment and background
        // agree with the drawn spacing.
        if (Dx)
            for (size_t I = 0; I < Chars.size(); ++I) Width += Dx[I];
        else
            Width = AdvanceOver(F, Chars.data(), Chars.data() + Chars.size(), 0, 0, Dir);

        const UINT A = D->State.TextAlign;
        int64_t Left = X, Top = Y;
        // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit. The full value
        // has to be tested first, or centred text would be taken for right-aligned and baseline
        // text for bottom-aligned.
        if ((A & TA_CENTER) == TA_CENTER)
            Left -= Width / 2;
        else if (A & TA_RIGHT)
            Left -= Width;
        if ((A & TA_BASELINE) == TA_BASELINE)
            Top -= M.tmAscent;
        else if (A & TA_BOTTOM)
            Top -= M.tmHeight;
        DrawLine(P, F, M, D->State, Chars.data(), Chars.data() + Chars.size(), Left, Top, Width, 0, Dx, Dir);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL TextOutA(HDC DC, int32_t X, int32_t Y, const char* Text, int Length) {
    // Refused before the conversion to UINT, which would turn −1 into 4294967295; unlike
    // DrawTextExA, −1 does not mean a terminated string here.
    if (Length < 0) return FALSE;
    return ExtTextOutA(DC, X, Y, 0, nullptr, Text, UINT(Length), nullptr);
}

}  // namespace Windows
