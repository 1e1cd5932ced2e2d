// Line layout: bidi levels and reordering, font fallback, shaping with caches of shaped runs and
// lines, and the caret stops of the edit's line.
//
// Sections: characters · scratch · bidi · shaping · lines · the edit's line · clusters.
#include "platform/win/TextLayout.h"

#include <fribidi.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/win/TextCache_p.h"

namespace Windows::detail {
namespace {

// ---- characters ----
// Measured and drawn by single advances, as the platform's 8-bit calls do.
bool SimpleCp(char32_t C) { return C < 0x300 || SimpleBeyond(C); }

}  // namespace

bool SimpleBeyond(char32_t C) {
    if (C < 0x370) return C < 0x300;  // combining diacritics
    if (C <= 0x482) return true;  // Greek, Cyrillic
    if (C < 0x48A) return false;  // Cyrillic combining marks
    if (C <= 0x52F) return true;
    if (C >= 0x1E00 && C <= 0x1FFF) return true;  // Latin and Greek extended
    if (C >= 0x2010 && C <= 0x2027) return true;  // dashes, quotes
    if (C >= 0x2030 && C <= 0x205E) return true;
    if (C >= 0x20A0 && C <= 0x20C0) return true;  // currency
    if (C >= 0x2100 && C <= 0x218F) return true;  // letterlike, number forms
    return C == 0xFFFD;
}

namespace {

// Characters that belong to the cluster of the one before, for choosing its face.
bool Joins(char32_t C) {
    if (C < 0x300) return false;  // nothing below the combining diacritics joins
    if (C == 0x200C || C == 0x200D) return true;                           // ZWNJ, ZWJ
    if ((C >= 0xFE00 && C <= 0xFE0F) || (C >= 0xE0100 && C <= 0xE01EF)) return true;  // variation selectors
    if (C >= 0x1F3FB && C <= 0x1F3FF) return true;                         // skin tones
    if (C >= 0xE0020 && C <= 0xE007F) return true;                         // tags
    const int8_t Cat = u_charType(UChar32(C));
    return Cat == U_NON_SPACING_MARK || Cat == U_ENCLOSING_MARK || Cat == U_COMBINING_SPACING_MARK;
}

// The end of the cluster that starts at B, as far as choosing its face goes; Joined(I): whether
// Cp[I] joins, when the caller has it at hand.
template <class TJoined>
size_t ClusterEnd(const char32_t* Cp, size_t N, size_t B, TJoined Joined) {
    size_t E = B + 1;
    while (E < N && (Joined(E) || Cp[E - 1] == 0x200D)) ++E;
    return E;
}
size_t ClusterEnd(const char32_t* Cp, size_t N, size_t B) {
    return ClusterEnd(Cp, N, B, [Cp](size_t I) { return Joins(Cp[I]); });
}

bool DefaultIgnorable(char32_t C) {
    return C >= 0xAD && u_hasBinaryProperty(UChar32(C), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);  // U+00AD is the first
}

// An emoji shown in colour: emoji presentation by default, or asked for with U+FE0F or a skin tone.
bool WantsColour(const char32_t* Cp, size_t N, size_t I) {
    const char32_t C = Cp[I];
    if (I + 1 < N && (Cp[I + 1] == 0xFE0F || (Cp[I + 1] >= 0x1F3FB && Cp[I + 1] <= 0x1F3FF)))
        return u_hasBinaryProperty(UChar32(C), UCHAR_EMOJI);
    return C >= 0x231A && u_hasBinaryProperty(UChar32(C), UCHAR_EMOJI_PRESENTATION);  // U+231A is the first
}

// ---- scratch ----
// The buffers the layout works in are kept from one call to the next (under the font lock), so
// that laying out short lines allocates nothing; a long line's are given back.
constexpr size_t ScratchKept = size_t(1) << 16;

template <class T>
void Trim(std::vector<T>& V) {
    if (V.capacity() > ScratchKept) std::vector<T>().swap(V);
}

}  // namespace

// ---- bidi ----
namespace {

// The type a character of a plain line resolves to by the weak rules.
enum TStrong : uint8_t { StrongL, StrongR, NotStrong };

// A plain line holds letters of either direction, white space, marks and punctuation other than
// brackets, nothing else: no numbers, explicit formatting, separators or controls. With no
// numbers the weak rules only give a mark the type before it (W1), make Arabic letters right to
// left (W3) and separators and terminators neutral (W6); neutrals take the direction on both
// sides of them, else the paragraph's (N1, N2); then the implicit levels (I1, I2), and white
// space at the end takes the paragraph's level (L1). False for any other line, with Levels
// left in any state.
bool ResolvePlain(const char32_t* Cp, size_t N, uint8_t Para, uint8_t* Levels) {
    const TStrong Sos = Para ? StrongR : StrongL;  // and eos: a plain line is one level run
    TStrong Prev = Sos;
    for (size_t I = 0; I < N; ++I) {
        switch (fribidi_get_bidi_type(Cp[I])) {
            case FRIBIDI_TYPE_LTR: Prev = StrongL; break;
            case FRIBIDI_TYPE_RTL:
            case FRIBIDI_TYPE_AL: Prev = StrongR; break;
            case FRIBIDI_TYPE_NSM: break;
            case FRIBIDI_TYPE_ON:
                if (fribidi_get_bracket(Cp[I]) != FRIBIDI_NO_BRACKET) return false;
                [[fallthrough]];
            case FRIBIDI_TYPE_WS:
            case FRIBIDI_TYPE_ES:
            case FRIBIDI_TYPE_ET:
            case FRIBIDI_TYPE_CS: Prev = NotStrong; break;
            default: return false;
        }
        Levels[I] = Prev;
    }
    for (size_t I = 0; I < N;) {
        size_t J = I;
        while (J < N && Levels[J] == NotStrong) ++J;
        if (J > I) {
            const uint8_t Before = I > 0 ? Levels[I - 1] : uint8_t(Sos), After = J < N ? Levels[J] : uint8_t(Sos);
            std::fill(Levels + I, Levels + J, Before == After ? Before : uint8_t(Sos));
        }
        I = J + 1;
    }
    for (size_t I = 0; I < N; ++I) Levels[I] = Para ? (Levels[I] == StrongL ? 2 : 1) : (Levels[I] == StrongR ? 1 : 0);
    for (size_t I = N; I-- > 0 && fribidi_get_bidi_type(Cp[I]) == FRIBIDI_TYPE_WS;) Levels[I] = Para;
    return true;
}

}  // namespace

void ResolveBidi(const char32_t* Cp, size_t N, TParaDir Dir, TBidi& B) {
    uint8_t Para = Dir == TParaDir::RightToLeft ? 1 : 0;
    // The first strong letter decides an automatic direction; left to right when there is none.
    for (size_t I = 0; Dir == TParaDir::Auto && I < N; ++I) {
        const FriBidiCharType T = fribidi_get_bidi_type(Cp[I]);
        if (T == FRIBIDI_TYPE_LTR) break;
        if (T == FRIBIDI_TYPE_RTL || T == FRIBIDI_TYPE_AL) {
            Para = 1;
            break;
        }
        if (FRIBIDI_IS_EXPLICIT(T) || FRIBIDI_IS_ISOLATE(T)) break;  // not plain: fribidi decides
    }
    B.Levels.resize(N);
    B.ParaLevel = Para;
    if (!ResolvePlain(Cp, N, Para, B.Levels.data())) ResolveBidiByFribidi(Cp, N, Dir, B);
}

TBidi ResolveBidi(const char32_t* Cp, size_t N, TParaDir Dir) {
    TBidi B;
    ResolveBidi(Cp, N, Dir, B);
    return B;
}

void ResolveBidiByFribidi(const char32_t* Cp, size_t N, TParaDir Dir, TBidi& B) {
    FriBidiParType P = Dir == TParaDir::LeftToRight   ? FRIBIDI_PAR_LTR
                       : Dir == TParaDir::RightToLeft ? FRIBIDI_PAR_RTL
                                                      : FRIBIDI_PAR_ON;
    B.Levels.assign(N, Dir == TParaDir::RightToLeft ? 1 : 0);
    B.ParaLevel = Dir == TParaDir::RightToLeft ? 1 : 0;
    if (N == 0) return;
    const auto* S = reinterpret_cast<const FriBidiChar*>(Cp);
    thread_local std::vector<FriBidiCharType> Types;
    thread_local std::vector<FriBidiBracketType> Brackets;
    thread_local std::vector<FriBidiLevel> L;
    Types.resize(N);
    Brackets.resize(N);
    L.resize(N);
    const auto Len = FriBidiStrIndex(N);
    fribidi_get_bidi_types(S, Len, Types.data());
    fribidi_get_bracket_types(S, Len, Types.data(), Brackets.data());
    // The line rules (white space at the end back to the paragraph level); no levels, no change.
    if (fribidi_get_par_embedding_levels_ex(Types.data(), Brackets.data(), Len, &P, L.data()) != 0 &&
        fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT & ~FRIBIDI_FLAG_REORDER_NSM, Types.data(), Len, 0, P, L.data(),
                             nullptr, nullptr) != 0) {
        B.ParaLevel = FRIBIDI_IS_RTL(P) ? 1 : 0;
        for (size_t I = 0; I < N; ++I) B.Levels[I] = uint8_t(L[I]);
    }
    Trim(Types);
    Trim(Brackets);
    Trim(L);
}

namespace {

// The indices of Levels in the order they show from left to right, into Order.
void VisualOrder(const uint8_t* Levels, size_t N, std::vector<uint32_t>& Order) {
    Order.resize(N);
    for (size_t I = 0; I < N; ++I) Order[I] = uint32_t(I);
    if (N == 0) return;
    const uint8_t Max = *std::max_element(Levels, Levels + N);
    uint8_t LowestOdd = UINT8_MAX;
    for (size_t I = 0; I < N; ++I)
        if (Levels[I] & 1) LowestOdd = std::min(LowestOdd, Levels[I]);
    // From the highest level down to the lowest odd one, every run at that level or above turns round.
    for (int Lev = Max; Lev >= int(LowestOdd) && Lev > 0; --Lev) {
        for (size_t I = 0; I < N;) {
            if (Levels[Order[I]] < Lev) {
                ++I;
                continue;
            }
            size_t J = I;
            while (J < N && Levels[Order[J]] >= Lev) ++J;
            std::reverse(Order.begin() + ptrdiff_t(I), Order.begin() + ptrdiff_t(J));
            I = J;
        }
    }
}

}  // namespace

std::vector<uint32_t> VisualOrder(const std::vector<uint8_t>& Levels) {
    std::vector<uint32_t> Order;
    VisualOrder(Levels.data(), Levels.size(), Order);
    return Order;
}

// ---- shaping ----
namespace {

// A run shaped in one face, direction and script, as the cache of runs keeps it.
struct TShapedRun {
    std::vector<TPlacedGlyph> Glyphs;
    std::vector<int32_t> Edges;
    int32_t Width = 0;
};

// Runs are met again in the pieces of the edit's long line each time one of them is laid out
// anew; bounded in runs and in code points held.
constexpr size_t MaxCachedRuns = 16384, MaxCachedRunCodePoints = size_t(1) << 20;
TTextCache<TShapedRun>& RunCache() {
    static auto* C = new TTextCache<TShapedRun>(MaxCachedRuns, MaxCachedRunCodePoints);
    return *C;
}

// A glyph as HarfBuzz places it, before the pieces of a run are put together.
struct THbGlyph {
    uint32_t Id, Cluster;  // the cluster: a code point index into the run
    int32_t Advance, Dx, Dy;
};

// A cluster of more than two pieces' length keeps its first piece in the run as HarfBuzz shapes
// it; the rest (its tail) is cut between marks into pieces, each shaped after the cluster's first
// code points and the marks just before it, the glyph of the mark before it then standing where
// the run placed that mark. Marks that stack (mark to mark) or sit on the base come out as the
// whole cluster shaped at once places them; others may sit elsewhere.
struct TTail {
    uint32_t Base, From, End;               // the cluster's first code point, its tail [From, End)
    uint32_t FirstPiece = 0, PieceCount = 0;  // its pieces' glyphs, in logical order
};

// Where a cluster may be cut: between two marks above or below the base (neither a joiner).
bool MarkCut(const char32_t* Cp, size_t P) {
    const auto Mark = [](char32_t C) {
        const int8_t Cat = u_charType(UChar32(C));
        return (Cat == U_NON_SPACING_MARK || Cat == U_ENCLOSING_MARK) && u_getCombiningClass(UChar32(C)) != 0;
    };
    return Mark(Cp[P - 1]) && Mark(Cp[P]);
}

// The first cut at or after P before End, End when none; leaves at least half a piece after it.
size_t NextCut(const char32_t* Cp, size_t P, size_t End) {
    for (; P + ShapedClusterPiece / 2 < End; ++P)
        if (MarkCut(Cp, P)) return P;
    return End;
}

// HarfBuzz's glyphs for Text[From, From + N) in visual order, appended to Out, the rest of Text
// the context its letters join to, clusters as indices into Text; Characters: each code point
// keeps a cluster of its own (the glyphs' places are the same).
void HbShape(hb_font_t* Font, const char32_t* Text, size_t Length, size_t From, size_t N, bool Rtl, hb_script_t Script,
             bool Characters, std::vector<THbGlyph>& Out) {
    static hb_buffer_t* Buffer = hb_buffer_create();
    hb_buffer_reset(Buffer);
    hb_buffer_set_cluster_level(Buffer, Characters ? HB_BUFFER_CLUSTER_LEVEL_CHARACTERS : HB_BUFFER_CLUSTER_LEVEL_DEFAULT);
    hb_buffer_add_utf32(Buffer, reinterpret_cast<const uint32_t*>(Text), int(Length), unsigned(From), int(N));
    hb_buffer_set_direction(Buffer, Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(Buffer, Script);
    hb_buffer_set_language(Buffer, hb_language_get_default());
    hb_shape(Font, Buffer, nullptr, 0);
    unsigned Count = 0;
    const hb_glyph_info_t* Info = hb_buffer_get_glyph_infos(Buffer, &Count);
    const hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(Buffer, nullptr);
    for (unsigned G = 0; G < Count; ++G)
        Out.push_back({Info[G].codepoint, std::min<uint32_t>(Info[G].cluster, uint32_t(From + N - 1)), Pos[G].x_advance,
                       Pos[G].x_offset, Pos[G].y_offset});
}

// The tails of the run's long clusters, in logical order, into Tails.
void FindTails(const char32_t* Cp, size_t N, std::vector<TTail>& Tails) {
    Tails.clear();
    if (N <= 2 * ShapedClusterPiece) return;
    for (size_t B = 0; B < N;) {
        const size_t E = ClusterEnd(Cp, N, B);
        if (E - B > 2 * ShapedClusterPiece)
            if (const size_t From = NextCut(Cp, B + ShapedClusterPiece, E); From < E)
                Tails.push_back({uint32_t(B), uint32_t(From), uint32_t(E)});
        B = E;
    }
}

// The run Cp[0, N) shaped in Font: its glyphs in visual order into Out, clusters as code point
// indices into the run.
void HbShapeRun(hb_font_t* Font, const char32_t* Cp, size_t N, bool Rtl, hb_script_t Script, std::vector<THbGlyph>& Out) {
    static std::vector<TTail> Tails;
    FindTails(Cp, N, Tails);
    if (Tails.empty()) return HbShape(Font, Cp, N, 0, N, Rtl, Script, false, Out);
    // The run without its tails, at once; its clusters mapped back to the run's.
    static std::vector<char32_t> Short;
    static std::vector<uint32_t> Index;
    Short.clear();
    Index.clear();
    for (size_t I = 0, T = 0; I < N;) {
        if (T < Tails.size() && I == Tails[T].From) {
            I = Tails[T++].End;
            continue;
        }
        Short.push_back(Cp[I]);
        Index.push_back(uint32_t(I++));
    }
    static std::vector<THbGlyph> Main, Extra, Piece;
    static std::vector<char32_t> Text;  // a piece with the code points before it
    static std::vector<std::pair<uint32_t, uint32_t>> Pieces;  // in Extra: first glyph, count
    static std::vector<int32_t> Anchor, TailAt;  // per tail its glyph in Main; per glyph its tail or −1
    Main.clear();
    Extra.clear();
    Pieces.clear();
    HbShape(Font, Short.data(), Short.size(), 0, Short.size(), Rtl, Script, false, Main);
    // The glyph each cluster with a tail ends with in logical order: left to right its last,
    // right to left its first; the tail goes after it (before it right to left).
    Anchor.assign(Tails.size(), -1);
    for (size_t G = 0; G < Main.size(); ++G) {
        THbGlyph& H = Main[G];
        H.Cluster = Index[H.Cluster];
        const auto It = std::lower_bound(Tails.begin(), Tails.end(), H.Cluster,
                                         [](const TTail& T, uint32_t C) { return T.Base < C; });
        if (It != Tails.end() && It->Base == H.Cluster && (!Rtl || Anchor[size_t(It - Tails.begin())] < 0))
            Anchor[size_t(It - Tails.begin())] = int32_t(G);
    }
    TailAt.assign(Main.size(), -1);
    for (size_t K = 0; K < Tails.size(); ++K) {
        TTail& T = Tails[K];
        T.FirstPiece = uint32_t(Pieces.size());
        if (Anchor[K] < 0) continue;  // HarfBuzz left the cluster no glyph
        TailAt[size_t(Anchor[K])] = int32_t(K);
        THbGlyph Last = Main[size_t(Anchor[K])];  // the code point before the next piece
        for (size_t S = T.From; S < T.End;) {
            const size_t E = NextCut(Cp, S + ShapedClusterPiece - 1, T.End);
            // The piece after the cluster's first code points, a grapheme joiner and the marks
            // just before the piece: its marks find the base as the run shapes it (composed with
            // the marks it takes in, its letters joined to the code points around the cluster)
            // and the marks before them as the run has them, and none composes with the base.
            const size_t Pre = std::min<size_t>(T.Base, 5), Post = std::min<size_t>(N - T.End, 5);
            Text.assign(Cp + T.Base - Pre, Cp + T.Base + ShapedClusterPiece / 4);
            Text.push_back(0x034F);
            Text.insert(Text.end(), Cp + S - 4, Cp + E);
            const auto Before = uint32_t(Pre + ShapedClusterPiece / 4 + 4);  // the code point before the piece
            Text.insert(Text.end(), Cp + T.End, Cp + T.End + Post);
            Piece.clear();
            HbShape(Font, Text.data(), Text.size(), Pre, Text.size() - Pre - Post, Rtl, Script, true, Piece);
            // The glyph of the code point before the piece stands in for the one placed already.
            const auto Context = [Before](const THbGlyph& G) { return G.Cluster <= Before; };
            const THbGlyph* Stand = nullptr;
            for (const THbGlyph& G : Piece)
                if (G.Cluster == Before && (!Stand || !Rtl)) Stand = &G;
            const int32_t Dx = Stand ? Last.Dx - Stand->Dx : 0, Dy = Stand ? Last.Dy - Stand->Dy : 0;
            Pieces.emplace_back(uint32_t(Extra.size()), 0);
            for (THbGlyph G : Piece) {
                if (Context(G)) continue;
                G.Dx += Dx;
                G.Dy += Dy;
                G.Cluster = T.Base;
                Extra.push_back(G);
                ++Pieces.back().second;
            }
            if (Pieces.back().second) Last = Rtl ? Extra[Pieces.back().first] : Extra.back();
            S = E;
        }
        T.PieceCount = uint32_t(Pieces.size() - T.FirstPiece);
    }
    const auto Emit = [&](const TTail& T) {
        for (uint32_t P = 0; P < T.PieceCount; ++P) {
            const auto [First, Count] = Pieces[T.FirstPiece + (Rtl ? T.PieceCount - 1 - P : P)];
            Out.insert(Out.end(), Extra.begin() + First, Extra.begin() + First + Count);
        }
    };
    for (size_t G = 0; G < Main.size(); ++G) {
        if (Rtl && TailAt[G] >= 0) Emit(Tails[size_t(TailAt[G])]);
        Out.push_back(Main[G]);
        if (!Rtl && TailAt[G] >= 0) Emit(Tails[size_t(TailAt[G])]);
    }
    Trim(Short);
    Trim(Index);
    Trim(Main);
    Trim(Extra);
    Trim(Piece);
    Trim(Text);
    Trim(Pieces);
    Trim(Anchor);
    Trim(TailAt);
}

// Shapes Cp[0, N) in Face: its glyphs appended to Glyphs and its N + 1 edges to Edges, each
// unless nil; returns its width.
int32_t Shape(TFontFace* Face, const char32_t* Cp, size_t N, bool Rtl, hb_script_t Script,
              std::vector<TPlacedGlyph>* Glyphs, std::vector<int32_t>* Edges) {
    static std::vector<int32_t> Left, Right;
    if (Edges) {
        Left.assign(N, INT32_MAX);
        Right.assign(N, INT32_MIN);
    }
    int32_t Pen = 0;
    if (hb_font_t* Font = Face->Shaper()) {
        static std::vector<THbGlyph> Hb;
        Hb.clear();
        HbShapeRun(Font, Cp, N, Rtl, Script, Hb);
        for (const THbGlyph& G : Hb) {
            if (Glyphs) Glyphs->push_back({G.Id, Pen + G.Dx, G.Dy});
            if (Edges) Left[G.Cluster] = std::min(Left[G.Cluster], Pen);
            Pen += G.Advance;
            if (Edges) Right[G.Cluster] = std::max(Right[G.Cluster], Pen);
        }
        Trim(Hb);
    } else {
        // A face that does not shape: one glyph per character, mirrored and reversed right to left.
        for (size_t K = 0; K < N; ++K) {
            const size_t I = Rtl ? N - 1 - K : K;
            FriBidiChar M = Cp[I];
            if (Rtl) fribidi_get_mirror_char(Cp[I], &M);
            if (Glyphs) Glyphs->push_back({uint32_t(M), Pen, 0});
            if (Edges) Left[I] = Pen;
            Pen += Face->Advance(Cp[I]);
            if (Edges) Right[I] = Pen;
        }
    }
    if (!Edges) return Pen;
    // Each cluster's characters share its extent evenly, in the run's direction.
    const size_t First = Edges->size();
    Edges->resize(First + N + 1, Rtl ? 0 : Pen);
    int32_t* Edge = Edges->data() + First;
    for (size_t C = 0; C < N;) {
        size_t Next = C + 1;
        while (Next < N && Left[Next] == INT32_MAX) ++Next;
        const int32_t X0 = Left[C] == INT32_MAX ? 0 : Left[C], X1 = Left[C] == INT32_MAX ? 0 : Right[C];
        const auto Parts = int32_t(Next - C);
        for (int32_t J = 0; J < Parts; ++J) {
            const int32_t F = int32_t(int64_t(X1 - X0) * J / Parts);
            Edge[C + size_t(J)] = Rtl ? X1 - F : X0 + F;
        }
        C = Next;
    }
    Trim(Left);
    Trim(Right);
    return Pen;
}

// The run shaped, its glyphs and edges appended to the line's as Detail asks; its width. Keep:
// found in and kept in the cache of runs.
int32_t ShapeRun(TFontFace* Face, const char32_t* Cp, size_t N, bool Rtl, hb_script_t Script, bool Keep,
                 TLineLayout& Out, TLayoutDetail Detail) {
    const bool Glyphs = Detail == TLayoutDetail::Glyphs, Edges = Detail != TLayoutDetail::Width;
    if (!Keep) return Shape(Face, Cp, N, Rtl, Script, Glyphs ? &Out.Glyphs : nullptr, Edges ? &Out.Edges : nullptr);
    TTextCache<TShapedRun>& Cache = RunCache();
    const TCacheKey K = KeyOf(Face, uint64_t(Script) << 1 | uint64_t(Rtl), Cp, N);
    TShapedRun* R = Cache.Find(K);
    if (!R) {
        // Shaped aside and then swapped in, so that a failure leaves no half-made entry.
        static TShapedRun Fresh;
        Fresh.Glyphs.clear();
        Fresh.Edges.clear();
        Fresh.Width = Shape(Face, Cp, N, Rtl, Script, &Fresh.Glyphs, &Fresh.Edges);
        R = &Cache.Add(K);
        std::swap(*R, Fresh);
    }
    if (Edges) Out.Edges.insert(Out.Edges.end(), R->Edges.begin(), R->Edges.end());
    if (Glyphs) Out.Glyphs.insert(Out.Glyphs.end(), R->Glyphs.begin(), R->Glyphs.end());
    return R->Width;
}

bool Neutral(hb_script_t S) { return S == HB_SCRIPT_COMMON || S == HB_SCRIPT_INHERITED || S == HB_SCRIPT_UNKNOWN; }

bool MayBeRtl(const char32_t* Cp, size_t N) {
    for (size_t I = 0; I < N; ++I) {
        if (Cp[I] < 0x590) continue;  // nothing below Hebrew reads right to left or embeds
        const FriBidiCharType T = fribidi_get_bidi_type(Cp[I]);
        if (FRIBIDI_IS_RTL(T) || T == FRIBIDI_TYPE_AN || FRIBIDI_IS_EXPLICIT(T) || FRIBIDI_IS_ISOLATE(T)) return true;
    }
    return false;
}

}  // namespace

// ---- lines ----
namespace {

// Captions and field values are measured and drawn again and again, and the pieces of the
// edit's long lines on every repaint; bounded in lines and in code points held.
constexpr size_t MaxCachedLines = 16384, MaxCachedLineLength = 4 * TEditLayout::ChunkBytes;
constexpr size_t MaxCachedCodePoints = size_t(1) << 20;
TTextCache<TLineLayout>& LineCache() {
    static auto* C = new TTextCache<TLineLayout>(MaxCachedLines, MaxCachedCodePoints);
    return *C;
}

// Widths of lines measured, as the cache of lines holds them.
TTextCache<int64_t>& WidthCache() {
    static auto* C = new TTextCache<int64_t>(MaxCachedLines, MaxCachedCodePoints);
    return *C;
}

// A line longer than the cache takes, as last laid out; given back when a short one follows.
TLineLayout& LongLine() {
    static auto* L = new TLineLayout;
    return *L;
}

}  // namespace

void ForgetShapedRuns() {
    RunCache().Clear();
    LineCache().Clear();
    WidthCache().Clear();
    LongLine() = TLineLayout{};
}

int64_t CachedLineWidth(TFontFace& Primary, const char32_t* Cp, size_t N, TParaDir Dir) {
    static TLineLayout Measured;  // the width alone
    if (N > MaxCachedLineLength) {
        LayoutLine(Primary, Cp, N, Dir, Measured, TLayoutDetail::Width);
        return Measured.Width;
    }
    TTextCache<int64_t>& C = WidthCache();
    const TCacheKey K = KeyOf(&Primary, uint64_t(Dir), Cp, N);
    if (const int64_t* W = C.Find(K)) return *W;
    LayoutLine(Primary, Cp, N, Dir, Measured, TLayoutDetail::Width);
    C.Add(K) = Measured.Width;
    return Measured.Width;
}

const TLineLayout& CachedLine(TFontFace& Primary, const char32_t* Cp, size_t N, TParaDir Dir) {
    TLineLayout& Long = LongLine();
    if (N > MaxCachedLineLength) {
        LayoutLine(Primary, Cp, N, Dir, Long);
        return Long;
    }
    if (Long.Held() > ScratchKept) Long = TLineLayout{};
    TTextCache<TLineLayout>& C = LineCache();
    const TCacheKey K = KeyOf(&Primary, uint64_t(Dir), Cp, N);
    if (const TLineLayout* L = C.Find(K)) return *L;
    static TLineLayout Fresh;  // laid out aside and swapped in, as runs are
    LayoutLine(Primary, Cp, N, Dir, Fresh);
    TLineLayout& L = C.Add(K);
    std::swap(L, Fresh);
    return L;
}

namespace {

// Control characters show the primary face's own box, as they always have.
bool OwnBox(char32_t C) { return C < 0x20 || (C >= 0x7F && C < 0xA0); }

// The first face that has all of Cluster, the primary one first (colour ones first when asked);
// nil when none has.
TFontFace* FirstFace(TFontFace& Primary, std::u32string_view Cluster, bool Colour) {
    bool Own = true;
    for (char32_t C : Cluster) Own = Own && (OwnBox(C) || Primary.Has(C) || DefaultIgnorable(C));
    if (Own && !Colour) return &Primary;
    if (TFontFace* F = Primary.FallbackFor(Cluster, Colour)) return F;
    if (Colour) return Own ? &Primary : Primary.FallbackFor(Cluster, false);
    return nullptr;
}

// A cluster takes one face, so that its marks sit on its base. When no face has all of it,
// each character takes the cluster's face where that has it, else its own.
void ClusterFaces(TFontFace& Primary, const char32_t* Cp, size_t N, size_t B, size_t E, TFontFace** Face) {
    if (TFontFace* F = FirstFace(Primary, std::u32string_view(Cp + B, E - B), WantsColour(Cp, N, B))) {
        std::fill(Face + B, Face + E, F);
        return;
    }
    for (size_t I = B; I < E; ++I) {
        if (I > B && (DefaultIgnorable(Cp[I]) || Face[I - 1]->Has(Cp[I]))) {
            Face[I] = Face[I - 1];
            continue;
        }
        TFontFace* F = FirstFace(Primary, std::u32string_view(Cp + I, 1), WantsColour(Cp, N, I));
        Face[I] = F ? F : &Primary;  // nothing has it: the primary face's box
    }
}

// A run of one script that the primary face cannot draw whole goes whole to the first of its
// fallback faces that can, so that its letters join and its marks sit as that face has them.
// A run is the clusters in a row whose base is of its script (or of the punctuation it shares
// with others); a space, a digit or another common character ends it, as joining and marks never
// reach across them, so that a line laid out in pieces cut at spaces gets the faces it gets
// whole. Latin, Greek and Cyrillic keep the selected face wherever it has the letters: the
// 8-bit calls measure them by its advances.
void RunFaces(TFontFace& Primary, const char32_t* Cp, size_t N, const uint8_t* Joined, TFontFace** Face) {
    static std::vector<TFontFace*> Tried;
    const auto End = [&](size_t B) { return ClusterEnd(Cp, N, B, [Joined](size_t I) { return Joined[I] != 0; }); };
    for (size_t B = 0; B < N;) {
        UErrorCode Err = U_ZERO_ERROR;
        const UScriptCode Script = uscript_getScript(UChar32(Cp[B]), &Err);
        size_t E = End(B);
        if (Script == USCRIPT_COMMON || Script == USCRIPT_INHERITED || Script == USCRIPT_LATIN ||
            Script == USCRIPT_GREEK || Script == USCRIPT_CYRILLIC) {
            B = E;
            continue;
        }
        while (E < N && uscript_hasScript(UChar32(Cp[E]), Script)) E = End(E);
        const std::u32string_view Run(Cp + B, E - B);
        Tried.assign(1, &Primary);
        for (size_t K = B; K < E; ++K) {
            TFontFace* F = Face[K];
            if (std::find(Tried.begin(), Tried.end(), F) != Tried.end()) continue;
            Tried.push_back(F);
            if (F->HasAll(Run)) {
                std::fill(Face + B, Face + E, F);
                break;
            }
        }
        B = E;
    }
}

}  // namespace

bool NeedsLayout(TFontFace& Primary, const char32_t* Cp, size_t N) {
    for (size_t I = 0; I < N; ++I)
        if (!SimpleCp(Cp[I]) || !Primary.Has(Cp[I])) return true;
    return false;
}

void LayoutLine(TFontFace& Primary, const char32_t* Cp, size_t N, TParaDir Dir, TLineLayout& Out,
                TLayoutDetail Detail) {
    Out.Items.clear();
    Out.Glyphs.clear();
    Out.Edges.clear();
    Out.Count = N;
    Out.Width = 0;
    Out.Logical.clear();
    Out.Begins.clear();
    const bool Items = Detail != TLayoutDetail::Width;
    static TBidi Bidi;
    if (Dir != TParaDir::LeftToRight || MayBeRtl(Cp, N)) {
        ResolveBidi(Cp, N, Dir, Bidi);
    } else {
        Bidi.Levels.assign(N, 0);
        Bidi.ParaLevel = 0;
    }
    Out.Rtl = Bidi.ParaLevel & 1;
    if (N == 0) return;
    const uint8_t* Level = Bidi.Levels.data();

    // The script and face of every character.
    static std::vector<hb_script_t> Script;
    Script.resize(N);
    hb_unicode_funcs_t* U = hb_unicode_funcs_get_default();
    for (size_t I = 0; I < N; ++I) Script[I] = hb_unicode_script(U, Cp[I]);
    // Neutral characters take the script of the one before, leading ones that of the first after.
    for (size_t I = 1; I < N; ++I)
        if (Neutral(Script[I])) Script[I] = Script[I - 1];
    for (size_t I = N - 1; I-- > 0;)
        if (Neutral(Script[I])) Script[I] = Script[I + 1];
    static std::vector<uint8_t> Joined;
    Joined.resize(N);
    for (size_t I = 0; I < N; ++I) Joined[I] = Joins(Cp[I]);
    static std::vector<TFontFace*> Face;
    Face.resize(N);
    for (size_t B = 0; B < N;) {
        const size_t E = ClusterEnd(Cp, N, B, [](size_t I) { return Joined[I] != 0; });
        ClusterFaces(Primary, Cp, N, B, E, Face.data());
        B = E;
    }
    RunFaces(Primary, Cp, N, Joined.data(), Face.data());

    const auto IsSimple = [&](size_t I) {
        return !(Level[I] & 1) && Face[I] == &Primary && SimpleCp(Cp[I]) && !(I + 1 < N && Joined[I + 1]);
    };
    static std::vector<TLayoutItem> Logical;
    Logical.clear();
    int64_t Width = 0;
    for (size_t B = 0; B < N;) {
        const bool Simple = IsSimple(B);
        size_t E = B + 1;
        while (E < N && IsSimple(E) == Simple && Level[E] == Level[B] &&
               (Simple || (Face[E] == Face[B] && Script[E] == Script[B])))
            ++E;
        TLayoutItem It;
        It.Begin = uint32_t(B);
        It.End = uint32_t(E);
        It.Level = Level[B];
        It.Simple = Simple;
        It.FirstEdge = uint32_t(Out.Edges.size());
        if (Simple) {
            int32_t X = 0;
            for (size_t I = B; I < E; ++I) {
                if (Items) Out.Edges.push_back(X);
                X += Primary.Advance(Cp[I]);
            }
            if (Items) Out.Edges.push_back(X);
            It.Width = X;
        } else {
            It.Face = Face[B];
            It.FirstGlyph = uint32_t(Out.Glyphs.size());
            // A run that is the whole line is kept by the cache of lines, when at all.
            It.Width = ShapeRun(Face[B], Cp + B, E - B, It.Level & 1, Script[B], E - B < N, Out, Detail);
            It.GlyphCount = uint32_t(Out.Glyphs.size()) - It.FirstGlyph;
        }
        Width += It.Width;
        if (Items) Logical.push_back(It);
        B = E;
    }
    Out.Width = Width;
    static std::vector<uint8_t> Levels;
    static std::vector<uint32_t> Order;
    Levels.resize(Logical.size());
    for (size_t I = 0; I < Logical.size(); ++I) Levels[I] = Logical[I].Level;
    VisualOrder(Levels.data(), Levels.size(), Order);
    int64_t X = 0;
    Out.Logical.resize(Logical.size());
    for (const TLayoutItem& It : Logical) Out.Begins.push_back(It.Begin);
    for (uint32_t K : Order) {
        TLayoutItem& It = Logical[K];
        It.X = X;
        X += It.Width;
        Out.Logical[K] = uint32_t(Out.Items.size());
        Out.Items.push_back(It);
    }
    Trim(Bidi.Levels);
    Trim(Script);
    Trim(Joined);
    Trim(Face);
    Trim(Logical);
    Trim(Levels);
    Trim(Order);
}

const TLayoutItem& TLineLayout::ItemAt(size_t I) const {
    // The last in logical order that begins at or before I.
    const auto It = std::upper_bound(Begins.begin(), Begins.end(), uint32_t(I));
    return Items[Logical[size_t(It - Begins.begin()) - 1]];
}

int64_t TLineLayout::CaretX(size_t I) const {
    if (Count == 0) return 0;
    const TLayoutItem& It = ItemAt(I < Count ? I : Count - 1);
    return It.X + EdgeAt(It, I < Count ? I - It.Begin : It.End - It.Begin);
}

std::pair<int64_t, int64_t> TLineLayout::Extent(size_t I) const {
    const TLayoutItem& It = ItemAt(I);
    const int64_t A = It.X + EdgeAt(It, I - It.Begin), B = It.X + EdgeAt(It, I + 1 - It.Begin);
    return {std::min(A, B), std::max(A, B)};
}

// ---- the edit's line ----
namespace {

// Clean UTF-8 to code points, with each one's byte offset and the length at the end.
void DecodeClean(const std::string& T, std::vector<char32_t>& Cp, std::vector<uint32_t>* Offset) {
    Cp.clear();
    if (Offset) Offset->clear();
    for (size_t Pos = 0; Pos < T.size();) {
        if (Offset) Offset->push_back(uint32_t(Pos));
        Cp.push_back(NextCodePoint(T.data(), T.size(), Pos));
    }
    if (Offset) Offset->push_back(uint32_t(T.size()));
}

TFontFace* EditFace(HFONT Font) {
    TFontObj* F = Lookup<TFontObj>(Font ? Font : GetStockFont());
    if (!F) F = Lookup<TFontObj>(GetStockFont());
    return F ? FaceOf(*F) : nullptr;
}

}  // namespace

bool TEditLayout::Needed(std::string_view T, HFONT Font, bool Rtl) {
    std::lock_guard G(FontLock());
    TFontFace* F = EditFace(Font);
    if (!F) return false;
    if (Rtl) return true;
    for (size_t Pos = 0; Pos < T.size();)
        if (!Plain(*F, NextCodePoint(T.data(), T.size(), Pos))) return true;
    return false;
}

namespace {

// Characters whose effect reaches across any cut: embeddings, overrides, isolates, and a
// paragraph separator (U+001C..U+001E, U+0085, U+2029), which the bidi algorithm resolves
// against the whole line it stands in. A line holding one is laid out whole.
bool Explicit(FriBidiCharType T) { return FRIBIDI_IS_EXPLICIT(T) || FRIBIDI_IS_ISOLATE(T) || T == FRIBIDI_TYPE_BS; }

// Whether a piece may end after the space at I: a letter on both sides, not both against the
// paragraph's direction. The space then takes the paragraph's level whole as it does at the end
// of the piece, every run of the other direction ends at it, and no cluster reaches across.
bool SafeCut(const std::string& T, size_t I, bool Rtl) {
    if (T[I] != ' ' || I == 0 || I + 1 >= T.size()) return false;
    // 0: a letter of the paragraph's direction, 1: of the other, 2: no letter.
    const auto Side = [Rtl](char32_t C) {
        const FriBidiCharType Ty = fribidi_get_bidi_type(C);
        const bool R = Ty == FRIBIDI_TYPE_RTL || Ty == FRIBIDI_TYPE_AL;
        return R || Ty == FRIBIDI_TYPE_LTR ? int(R != Rtl) : 2;
    };
    size_t P = I;
    const char32_t Before = [&] {
        size_t Q = P - 1;
        while (Q > 0 && (uint8_t(T[Q]) & 0xC0) == 0x80) --Q;
        return NextCodePoint(T.data(), T.size(), Q);
    }();
    size_t Q = I + 1;
    const char32_t After = NextCodePoint(T.data(), T.size(), Q);
    const int A = Side(Before), B = Side(After);
    return A < 2 && B < 2 && A + B < 2 && !Joins(After);
}

// The brackets still open at byte Pos, as the bidi algorithm pairs them (a closing one closes
// the nearest open one of its kind and all opened after it): a pair never reaches across a cut,
// unless it is open longer than MaxPairBytes, so that a stray "(" cannot leave the rest of a
// long line in one piece.
constexpr size_t MaxPairBytes = 4 * TEditLayout::ChunkBytes;

class TOpenBrackets {
public:
    void Take(char32_t C, size_t Pos) {
        const FriBidiBracketType B = fribidi_get_bracket(C);
        if (B == FRIBIDI_NO_BRACKET) return;
        if (FRIBIDI_IS_BRACKET_OPEN(B)) {
            FOpen.emplace_back(FRIBIDI_BRACKET_ID(B), Pos);
            return;
        }
        for (size_t K = FOpen.size(); K-- > 0;)
            if (FOpen[K].first == FRIBIDI_BRACKET_ID(B)) {
                FOpen.resize(K);
                return;
            }
    }
    bool None(size_t Pos) {
        if (!FOpen.empty() && Pos - FOpen.front().second > MaxPairBytes) FOpen.clear();
        return FOpen.empty();
    }

private:
    std::vector<std::pair<FriBidiBracketType, size_t>> FOpen;
};

}  // namespace

size_t TEditLayout::TChunk::Index(size_t Pos) const {
    return size_t(std::lower_bound(Offset.begin(), Offset.end(), Pos) - Offset.begin());
}

int64_t TEditLayout::TChunk::XOf(size_t Pos) const {
    if (Line.Count == 0) return 0;
    return Line.CaretX(std::min(Index(Pos), Line.Count));
}

void TEditLayout::Lay(const std::string& T, size_t Begin, size_t End, TChunk& C) const {
    const std::string Piece = T.substr(Begin, End - Begin);
    std::vector<char32_t> Cp;
    DecodeClean(Piece, Cp, &C.Offset);
    C.Bytes = Piece.size();
    {
        std::lock_guard G(FontLock());
        TFontFace* F = EditFace(FFont);
        C.Line = TLineLayout{};
        if (F) {
            LayoutLine(*F, Cp.data(), Cp.size(), FRtl ? TParaDir::RightToLeft : TParaDir::LeftToRight, C.Line,
                       TLayoutDetail::Edges);
        } else {
            C.Line.Count = 0;
            C.Line.Rtl = FRtl;
        }
    }
    const std::vector<size_t> Stops = CaretStops(Piece);
    C.Stops.assign(Stops.begin(), Stops.end());
    std::vector<std::pair<int64_t, uint32_t>> ByX(C.Stops.size());
    for (size_t K = 0; K < ByX.size(); ++K) {
        const auto I = uint32_t(C.Index(C.Stops[K]));
        ByX[K] = {C.Line.CaretX(I), I};
    }
    std::stable_sort(ByX.begin(), ByX.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    C.Visual.resize(ByX.size());
    for (size_t K = 0; K < ByX.size(); ++K) C.Visual[K] = ByX[K].second;
    // A long line holds many chunks: they keep no room to grow.
    C.Offset.shrink_to_fit();
    C.Line.Items.shrink_to_fit();
    C.Line.Edges.shrink_to_fit();
    C.Line.Begins.shrink_to_fit();
}

size_t TEditLayout::TChunk::VisualFrom(int64_t X, bool Strict) const {
    size_t Lo = 0, Hi = Visual.size();
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi) / 2;
        if (Strict ? VisualX(Mid) <= X : VisualX(Mid) < X)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

std::vector<TEditLayout::TChunk> TEditLayout::Cut(const std::string& T, size_t Begin, size_t End) const {
    std::vector<TChunk> Out;
    size_t From = Begin;
    TOpenBrackets Open;  // none at Begin: it is a cut or the text's start
    while (From < End || Out.empty()) {
        size_t To = End;
        if (!FWhole)
            for (size_t I = From; I + ChunkBytes / 2 < End;) {
                if (I >= From + ChunkBytes && Open.None(I) && SafeCut(T, I, FRtl)) {
                    To = I + 1;
                    break;
                }
                const size_t At = I;
                Open.Take(NextCodePoint(T.data(), End, I), At);
            }
        Out.emplace_back();
        Lay(T, From, To, Out.back());
        From = To;
        if (From >= End) break;
    }
    return Out;
}

void TEditLayout::Place() {
    const size_t N = FChunks.size();
    FStart.resize(N);
    FLeft.resize(N);
    size_t Byte = 0;
    int64_t Sum = 0;
    for (size_t K = 0; K < N; ++K) {
        FStart[K] = Byte;
        Byte += FChunks[K].Bytes;
        Sum += FChunks[K].Width();
    }
    FWidth = Sum;
    // Left to right the first piece is at the left; right to left at the right.
    int64_t X = 0;
    for (size_t K = 0; K < N; ++K) {
        const int64_t W = FChunks[K].Width();
        FLeft[K] = FRtl ? FWidth - X - W : X;
        X += W;
    }
}

void TEditLayout::Build(const std::string& T, HFONT Font, bool Rtl) {
    FFont = Font;
    FRtl = Rtl;
    FWhole = false;
    for (size_t Pos = 0; Pos < T.size() && !FWhole;) FWhole = Explicit(fribidi_get_bidi_type(NextCodePoint(T.data(), T.size(), Pos)));
    FChunks = Cut(T, 0, T.size());
    Place();
}

void TEditLayout::Splice(const std::string& T, size_t Pos, size_t Removed, size_t Inserted) {
    bool Now = false;
    for (size_t P = Pos; P < Pos + Inserted && !Now;) Now = Explicit(fribidi_get_bidi_type(NextCodePoint(T.data(), Pos + Inserted, P)));
    if (FWhole || Now || FChunks.empty()) {
        Build(T, FFont, FRtl);
        return;
    }
    // The chunks the edit touches, and a neighbour where the edit reaches the letter next to a
    // cut: that cut may no longer be safe.
    const size_t OldSize = FStart.back() + FChunks.back().Bytes;
    size_t First = ChunkAt(Pos), Last = ChunkAt(std::min(Pos + Removed, OldSize));
    if (First > 0 && Pos <= FStart[First] + 4) --First;
    if (Last + 1 < FChunks.size() && Pos + Removed + 4 >= FStart[Last + 1]) ++Last;
    const size_t From = FStart[First];
    size_t To = FStart[Last] + FChunks[Last].Bytes - Removed + Inserted;
    // A bracket left open takes in the chunks up to where it closes.
    TOpenBrackets Open;
    const auto Scan = [&](size_t A, size_t B) {
        for (size_t I = A; I < B;) {
            const size_t At = I;
            Open.Take(NextCodePoint(T.data(), T.size(), I), At);
        }
    };
    Scan(From, To);
    while (!Open.None(To) && Last + 1 < FChunks.size()) {
        const size_t Next = To + FChunks[++Last].Bytes;
        Scan(To, Next);
        To = Next;
    }
    std::vector<TChunk> New = Cut(T, From, To);
    FChunks.erase(FChunks.begin() + ptrdiff_t(First), FChunks.begin() + ptrdiff_t(Last) + 1);
    FChunks.insert(FChunks.begin() + ptrdiff_t(First), std::make_move_iterator(New.begin()),
                   std::make_move_iterator(New.end()));
    Place();
}

size_t TEditLayout::ChunkAt(size_t Pos) const {
    const auto It = std::upper_bound(FStart.begin(), FStart.end(), Pos);
    return It == FStart.begin() ? 0 : size_t(It - FStart.begin()) - 1;
}

size_t TEditLayout::ChunkAtX(int64_t X) const {
    // The chunks' left ends climb with the index left to right and fall right to left.
    size_t Lo = 0, Hi = FChunks.size();
    while (Hi - Lo > 1) {
        const size_t Mid = (Lo + Hi) / 2;
        if (FRtl ? FLeft[Mid] + FChunks[Mid].Width() > X : FLeft[Mid] <= X)
            Lo = Mid;
        else
            Hi = Mid;
    }
    return Lo;
}

int64_t TEditLayout::XOf(size_t Pos) const {
    if (FChunks.empty()) return 0;
    const size_t K = ChunkAt(Pos);
    return FLeft[K] + FChunks[K].XOf(Pos - FStart[K]);
}

bool TEditLayout::Owns(size_t K, size_t I) const {
    return K + 1 == FChunks.size() || FChunks[K].VisualPos(I) != FChunks[K].Bytes;
}

size_t TEditLayout::OwnedFrom(size_t K, size_t I) const {
    while (I < FChunks[K].Visual.size() && !Owns(K, I)) ++I;
    return I;
}

size_t TEditLayout::OwnedBefore(size_t K, size_t I) const {
    while (I > 0)
        if (Owns(K, --I)) return I;
    return SIZE_MAX;
}

size_t TEditLayout::NearestIn(size_t K, int64_t X, int64_t& Distance) const {
    const TChunk& C = FChunks[K];
    const int64_t L = X - FLeft[K];
    size_t It = OwnedFrom(K, C.VisualFrom(L, false));
    const size_t Prev = OwnedBefore(K, It);
    if (It == C.Visual.size()) {
        if (Prev == SIZE_MAX) {
            Distance = INT64_MAX;
            return FStart[K];
        }
        It = Prev;
    } else if (Prev != SIZE_MAX && L - C.VisualX(Prev) < C.VisualX(It) - L) {
        It = Prev;
    }
    Distance = std::abs(C.VisualX(It) - L);
    return FStart[K] + C.VisualPos(It);
}

size_t TEditLayout::Nearest(int64_t X) const {
    if (FChunks.empty()) return 0;
    // X lies in this chunk or on the edge it shares with a neighbour, whose stops may be nearer.
    const size_t Found = ChunkAtX(X);
    int64_t Best = INT64_MAX;
    size_t Pos = FStart[Found];
    for (const size_t K : {Found, Found - 1, Found + 1}) {
        if (K >= FChunks.size()) continue;  // Found − 1 wraps round at the first
        int64_t D = 0;
        const size_t P = NearestIn(K, X, D);
        if (D < Best) {
            Best = D;
            Pos = P;
        }
    }
    return Pos;
}

size_t TEditLayout::MoveVisual(size_t Pos, int Dir) const {
    if (FChunks.empty()) return Pos;
    const int64_t X = XOf(Pos);
    size_t K = ChunkAt(Pos);
    // Within the chunk, then into its neighbour on that side of the screen.
    for (int Step = 0; Step < 2; ++Step) {
        const TChunk& C = FChunks[K];
        const int64_t L = X - FLeft[K];
        if (Dir > 0) {
            const size_t It = OwnedFrom(K, C.VisualFrom(L, true));
            if (It < C.Visual.size()) return FStart[K] + C.VisualPos(It);
        } else {
            const size_t It = OwnedBefore(K, C.VisualFrom(L, false));
            if (It != SIZE_MAX) return FStart[K] + C.VisualPos(It);
        }
        const bool Later = (Dir > 0) != FRtl;  // the neighbour further on in the text
        if (Later ? K + 1 >= FChunks.size() : K == 0) return Pos;
        K = Later ? K + 1 : K - 1;
    }
    return Pos;
}

size_t TEditLayout::StopBefore(size_t Pos) const {
    if (FChunks.empty() || Pos == 0) return Pos;
    const size_t K = ChunkAt(Pos - 1);
    const auto& S = FChunks[K].Stops;
    auto It = std::lower_bound(S.begin(), S.end(), Pos - FStart[K]);
    return It == S.begin() ? Pos : FStart[K] + *std::prev(It);
}

size_t TEditLayout::StopAfter(size_t Pos) const {
    if (FChunks.empty()) return Pos;
    const size_t K = ChunkAt(Pos);
    const auto& S = FChunks[K].Stops;
    auto It = std::upper_bound(S.begin(), S.end(), Pos - FStart[K]);
    return It == S.end() ? Pos : FStart[K] + *It;
}

std::vector<TEditLayout::TShown> TEditLayout::Shown(int64_t X0, int64_t X1) const {
    std::vector<TShown> Out;
    for (size_t K = 0; K < FChunks.size(); ++K)
        if (FLeft[K] < X1 && FLeft[K] + FChunks[K].Width() > X0)
            Out.push_back({FStart[K], FStart[K] + FChunks[K].Bytes, FLeft[K]});
    return Out;
}

std::vector<std::pair<int64_t, int64_t>> TEditLayout::Pieces(size_t From, size_t To, int64_t X0, int64_t X1) const {
    std::vector<std::pair<int64_t, int64_t>> P;
    if (FChunks.empty() || From >= To) return P;
    for (size_t K = ChunkAt(From); K < FChunks.size() && FStart[K] < To; ++K) {
        const TChunk& C = FChunks[K];
        if (FLeft[K] >= X1 || FLeft[K] + C.Width() <= X0 || C.Line.Count == 0) continue;
        const size_t B = From > FStart[K] ? C.Index(From - FStart[K]) : 0;
        const size_t E = std::min(C.Index(std::min(To - FStart[K], C.Bytes)), C.Line.Count);
        for (size_t I = B; I < E; ++I) {
            const auto [A, Z] = C.Line.Extent(I);
            P.emplace_back(FLeft[K] + A, FLeft[K] + Z);
        }
    }
    std::sort(P.begin(), P.end());
    std::vector<std::pair<int64_t, int64_t>> Merged;
    for (const auto& R : P) {
        if (!Merged.empty() && R.first <= Merged.back().second)
            Merged.back().second = std::max(Merged.back().second, R.second);
        else
            Merged.push_back(R);
    }
    return Merged;
}

// ---- clusters ----
namespace {

// The scripts whose virama links consonants into one cluster (a conjunct), which this ICU's
// cluster rules predate.
bool LinkingScript(UChar32 C) {
    UErrorCode Err = U_ZERO_ERROR;
    const UScriptCode S = uscript_getScript(C, &Err);
    return S == USCRIPT_DEVANAGARI || S == USCRIPT_BENGALI || S == USCRIPT_GUJARATI || S == USCRIPT_ORIYA ||
           S == USCRIPT_TELUGU || S == USCRIPT_MALAYALAM;
}
bool IsConsonant(UChar32 C) {
    return u_getIntPropertyValue(C, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_CONSONANT && LinkingScript(C);
}
bool IsLinker(UChar32 C) {
    return u_getIntPropertyValue(C, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_VIRAMA && LinkingScript(C);
}

// The code point that ends before byte Pos, and where it starts.
char32_t Before(const std::string& T, size_t& Pos) {
    size_t P = Pos - 1;
    while (P > 0 && (uint8_t(T[P]) & 0xC0) == 0x80) --P;
    Pos = P;
    return NextCodePoint(T.data(), T.size(), P);
}

// Whether a stop at Pos lies inside a conjunct: a consonant after a consonant and a virama,
// with marks or ZWJ around the virama.
bool InsideConjunct(const std::string& T, size_t Pos) {
    size_t P = Pos;
    if (!IsConsonant(UChar32(NextCodePoint(T.data(), T.size(), P)))) return false;
    bool Linked = false;
    for (P = Pos; P > 0;) {
        const auto C = UChar32(Before(T, P));
        if (IsLinker(C)) {
            Linked = true;
        } else if (C == 0x200D || u_hasBinaryProperty(C, UCHAR_GRAPHEME_EXTEND)) {
            continue;
        } else {
            return Linked && IsConsonant(C);
        }
    }
    return false;
}

}  // namespace

std::vector<size_t> CaretStops(const std::string& T) {
    std::vector<size_t> Stops{0};
    if (T.empty()) return Stops;
    UErrorCode Err = U_ZERO_ERROR;
    UText* Text = utext_openUTF8(nullptr, T.data(), int64_t(T.size()), &Err);
    UBreakIterator* It = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &Err);
    if (U_SUCCESS(Err)) ubrk_setUText(It, Text, &Err);
    if (U_SUCCESS(Err)) {
        for (int32_t B = ubrk_next(It); B != UBRK_DONE; B = ubrk_next(It))
            if (size_t(B) == T.size() || !InsideConjunct(T, size_t(B))) Stops.push_back(size_t(B));
    } else {
        // No break data: every code point is a stop.
        for (size_t Pos = 0; Pos < T.size();) {
            NextCodePoint(T.data(), T.size(), Pos);
            Stops.push_back(Pos);
        }
    }
    if (It) ubrk_close(It);
    if (Text) utext_close(Text);
    if (Stops.back() != T.size()) Stops.push_back(T.size());
    return Stops;
}

size_t BackspaceFrom(const std::string& T, size_t Pos) {
    if (Pos == 0) return 0;
    // Cluster rules look back a few characters at most (runs of flags aside).
    size_t Start = Pos > 256 ? Pos - 256 : 0;
    while (Start > 0 && (uint8_t(T[Start]) & 0xC0) == 0x80) --Start;
    const std::vector<size_t> Stops = CaretStops(T.substr(Start, Pos - Start));
    return BackspaceFrom(T, Start + (Stops.size() >= 2 ? Stops[Stops.size() - 2] : 0), Pos);
}

namespace {

// Whether Backspace takes the cluster [Start, Pos) whole rather than its last code point: an
// emoji sequence (modifier, presentation selector, ZWJ, tags, keycap) ending there, a flag
// (a pair of regional indicators) or CR LF. Taking a piece of those back would leave another
// symbol than the one typed, or a stray half.
bool GoesWhole(const std::string& T, size_t Start, size_t Pos) {
    size_t P = Start;
    const auto First = UChar32(NextCodePoint(T.data(), Pos, P));
    if (P >= Pos) return false;  // one code point: whole either way
    size_t L = Pos;
    const auto Last = UChar32(Before(T, L));
    if (First == '\r') return Last == '\n';
    if (u_hasBinaryProperty(First, UCHAR_REGIONAL_INDICATOR)) return true;
    const bool KeycapBase = (First >= '0' && First <= '9') || First == '#' || First == '*';
    if (!KeycapBase && !u_hasBinaryProperty(First, UCHAR_EXTENDED_PICTOGRAPHIC)) return false;
    return Last == 0x20E3 || Last == 0xFE0E || Last == 0xFE0F || Last == 0x200D || (Last >= 0xE0020 && Last <= 0xE007F) ||
           u_hasBinaryProperty(Last, UCHAR_EMOJI_MODIFIER) || u_hasBinaryProperty(Last, UCHAR_EXTENDED_PICTOGRAPHIC);
}

}  // namespace

size_t BackspaceFrom(const std::string& T, size_t ClusterStart, size_t Pos) {
    if (Pos == 0 || ClusterStart >= Pos) return Pos == 0 ? 0 : ClusterStart;
    if (GoesWhole(T, ClusterStart, Pos)) return ClusterStart;
    size_t Q = Pos;
    Before(T, Q);
    return std::max(Q, ClusterStart);
}

}  // namespace Windows::detail
