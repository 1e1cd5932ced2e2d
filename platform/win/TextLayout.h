// Laying out a line of text for the GDI stand-in and its edit: bidirectional reordering
// (fribidi), font fallback (one face per cluster, and per run of one script where the selected
// face lacks some of it), shaping (HarfBuzz) of the runs that need it, and grapheme clusters
// (ICU) for caret stops. Not installed.
//
// Sections: bidi · lines · the edit's line.
//
// Text the platform's 8-bit calls measure by single advances (Latin, Greek, Cyrillic and their
// punctuation, present in the selected face, left to right) keeps those advances: no kerning,
// no ligatures, so widths and pixels stay as they were. Everything else is shaped.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Font_p.h"

namespace Windows::detail {

// ---- bidi ----
enum class TParaDir : uint8_t { LeftToRight, RightToLeft, Auto };

struct TBidi {
    std::vector<uint8_t> Levels;  // per code point, after the line rules (trailing white space)
    uint8_t ParaLevel = 0;
};

// The resolved embedding levels of one line, into B (its storage reused). Lines of letters of
// either direction, white space, marks and punctuation other than brackets resolve by a few rules
// of the algorithm alone; the rest by fribidi.
void ResolveBidi(const char32_t* Cp, size_t N, TParaDir Dir, TBidi& B);
TBidi ResolveBidi(const char32_t* Cp, size_t N, TParaDir Dir);
// The same by fribidi, whatever the line holds: the twin of the few rules, for the tests.
void ResolveBidiByFribidi(const char32_t* Cp, size_t N, TParaDir Dir, TBidi& B);
// The logical indices in the order they show from left to right, for the levels given.
std::vector<uint32_t> VisualOrder(const std::vector<uint8_t>& Levels);

// ---- lines ----
struct TPlacedGlyph {
    uint32_t Id;  // a glyph index, or the code point for faces that do not shape
    int32_t X;    // from the item's left
    int32_t Y;    // upwards from the baseline
};

// A run of the line in one direction: drawn code point by code point in the primary face
// (Simple), or shaped in one face, direction and script.
struct TLayoutItem {
    uint32_t Begin = 0, End = 0;  // code point indices into the line, logical order
    int64_t X = 0;                // from the line's left, after reordering
    TFontFace* Face = nullptr;    // shaped items: the face of their glyphs
    uint32_t FirstGlyph = 0, GlyphCount = 0;  // shaped items: their glyphs in the line's
    uint32_t FirstEdge = 0;       // End − Begin + 1 edges in the line's
    int32_t Width = 0;
    uint8_t Level = 0;
    bool Simple = false;
};

// A line laid out. Its storage is kept from one layout to the next, so that laying out lines
// again and again allocates nothing once it has held the longest of them.
class TLineLayout {
public:
    std::vector<TLayoutItem> Items;    // visual order, left to right
    std::vector<TPlacedGlyph> Glyphs;  // shaped items' glyphs; empty in a layout without them
    // Per item, per code point the x of its leading edge from the item's left; one more for the
    // trailing edge of the last.
    std::vector<int32_t> Edges;
    std::vector<uint32_t> Logical;  // the items' indices in logical order
    std::vector<uint32_t> Begins;   // and their first code points
    int64_t Width = 0;
    size_t Count = 0;              // code points
    bool Rtl = false;              // the paragraph's direction

    int32_t EdgeAt(const TLayoutItem& It, size_t K) const { return Edges[It.FirstEdge + K]; }
    // The item holding code point I < Count.
    const TLayoutItem& ItemAt(size_t I) const;
    const TPlacedGlyph* GlyphsOf(const TLayoutItem& It) const { return Glyphs.data() + It.FirstGlyph; }
    // The x of the caret before code point I: its leading edge; I = Count: the trailing edge
    // of the last code point (0 for an empty line).
    int64_t CaretX(size_t I) const;
    // The x range [first, second) code point I covers.
    std::pair<int64_t, int64_t> Extent(size_t I) const;
    // Code points held in storage, for bounding a cache of layouts.
    size_t Held() const { return Edges.capacity(); }
};

// Whether a code point at or past U+0300 is measured by its single advance.
bool SimpleBeyond(char32_t C);
// Whether the face measures and draws C by its single advance, as the 8-bit calls do.
// Control characters show the face's own box, as they always have.
inline bool Plain(TFontFace& F, char32_t C) {
    if (C < 0x20 || (C >= 0x7F && C < 0xA0)) return true;
    return (C < 0x300 || SimpleBeyond(C)) && F.Has(C);
}

// Whether the text needs more than single advances: a code point outside the scripts above,
// one the face lacks, or anything that is right to left.
bool NeedsLayout(TFontFace& Primary, const char32_t* Cp, size_t N);
// The line laid out, from a cache of short lines by face, direction and text that evicts the
// lines least recently used; the caller holds FontLock(). The layout stays valid until the next
// call.
const TLineLayout& CachedLine(TFontFace& Primary, const char32_t* Cp, size_t N, TParaDir Dir);
// Its width only.
int64_t CachedLineWidth(TFontFace& Primary, const char32_t* Cp, size_t N, TParaDir Dir);
// Empties the caches of shaped runs and lines; the caller holds FontLock().
void ForgetShapedRuns();
// How much of a line to lay out: its width alone (Width and Count), its items and their edges
// as well (what caret placement needs), or all, glyphs included (what drawing needs).
enum class TLayoutDetail : uint8_t { Width, Edges, Glyphs };
// Lays the line out; the caller holds FontLock().
void LayoutLine(TFontFace& Primary, const char32_t* Cp, size_t N, TParaDir Dir, TLineLayout& Out,
                TLayoutDetail Detail = TLayoutDetail::Glyphs);
// A grapheme cluster longer than this many code points is shaped in pieces of about this
// length, each after the last code point of the one before, placed as that code point's glyph
// continues: shaping a cluster whole costs the square of its length in HarfBuzz.
constexpr size_t ShapedClusterPiece = 64;

// ---- the edit's line ----
// A line of clean UTF-8 text laid out in one font, with the caret stops (grapheme cluster
// boundaries) in logical and in visual order. Positions are byte offsets. A long line is laid
// out in pieces of about ChunkBytes cut at spaces between letters, not both against the
// paragraph's direction, where reordering and shaping never reach across, so an edit lays out
// again only the pieces it touches.
class TEditLayout {
public:
    static constexpr size_t ChunkBytes = 1024;
    // Whether the text in this font and direction needs this layout rather than the sums of
    // single advances; false too when no font can be had.
    static bool Needed(std::string_view T, HFONT Font, bool Rtl);
    void Build(const std::string& T, HFONT Font, bool Rtl);
    // T now holds Inserted bytes at Pos where Removed bytes were.
    void Splice(const std::string& T, size_t Pos, size_t Removed, size_t Inserted);

    int64_t Width() const { return FWidth; }
    bool Rtl() const { return FRtl; }
    int64_t XOf(size_t Pos) const;
    // The caret stop nearest to x.
    size_t Nearest(int64_t X) const;
    // The stop next to Pos on screen, to the right (Dir > 0) or to the left; Pos itself at the end.
    size_t MoveVisual(size_t Pos, int Dir) const;
    // The caret stops before and after Pos in logical order (Pos itself at the ends).
    size_t StopBefore(size_t Pos) const;
    size_t StopAfter(size_t Pos) const;
    // The pieces of the text that show between line x X0 and X1: a byte range, laid out on its
    // own exactly as here, and the x of its left end.
    struct TShown {
        size_t Begin, End;
        int64_t X;
    };
    std::vector<TShown> Shown(int64_t X0, int64_t X1) const;
    // The x ranges, left to right, that the text between two positions covers on screen, where
    // it meets [X0, X1).
    std::vector<std::pair<int64_t, int64_t>> Pieces(size_t From, size_t To, int64_t X0 = INT64_MIN,
                                                    int64_t X1 = INT64_MAX) const;

private:
    struct TChunk {
        size_t Bytes = 0;
        TLineLayout Line;
        // Offsets and x within the chunk, which the line's 32-bit widths and the edit's limit bound.
        std::vector<uint32_t> Offset;                       // per code point its byte offset, and Bytes
        std::vector<uint32_t> Stops;                        // ascending, 0 and Bytes among them
        std::vector<uint32_t> Visual;  // the stops as code point indices, sorted by their x
        int64_t Width() const { return Line.Width; }
        size_t Index(size_t Pos) const;
        int64_t XOf(size_t Pos) const;
        int64_t VisualX(size_t K) const { return Line.CaretX(Visual[K]); }
        size_t VisualPos(size_t K) const { return Offset[Visual[K]]; }
        // The first of Visual whose x is not below X (Strict: above X).
        size_t VisualFrom(int64_t X, bool Strict) const;
    };
    void Lay(const std::string& T, size_t Begin, size_t End, TChunk& C) const;
    // Cuts T[Begin, End) into chunks, laid out.
    std::vector<TChunk> Cut(const std::string& T, size_t Begin, size_t End) const;
    void Place();  // the chunks' starts and left ends anew
    size_t ChunkAt(size_t Pos) const;  // the chunk holding byte Pos (the last for the end)
    size_t ChunkAtX(int64_t X) const;
    // Whether entry I of chunk K's Visual is a stop the chunk places: any but its end, unless it
    // is the last, as the end is the next chunk's start and shows where that one places it
    // (elsewhere when a run of the other direction begins there). The first it places from I
    // on, the last before I (SIZE_MAX: none).
    bool Owns(size_t K, size_t I) const;
    size_t OwnedFrom(size_t K, size_t I) const;
    size_t OwnedBefore(size_t K, size_t I) const;
    // The stop chunk K places nearest to line x X, and how far it is.
    size_t NearestIn(size_t K, int64_t X, int64_t& Distance) const;
    int64_t LeftOf(size_t K) const { return FLeft[K]; }

    HFONT FFont = nullptr;
    bool FRtl = false;
    bool FWhole = false;  // explicit embeddings or isolates: one chunk, they may reach anywhere
    std::vector<TChunk> FChunks;
    std::vector<size_t> FStart;   // per chunk its first byte
    std::vector<int64_t> FLeft;   // per chunk the x of its left end
    int64_t FWidth = 0;
};

// Backspace at Pos: the start of what it removes. The last code point of the cluster before
// Pos, as text is typed a code point at a time (a mark, a vowel sign, a virama); emoji
// sequences, flags, keycaps and CR LF go whole.
size_t BackspaceFrom(const std::string& T, size_t Pos);
// The same, for a text whose cluster ending at Pos starts at ClusterStart.
size_t BackspaceFrom(const std::string& T, size_t ClusterStart, size_t Pos);
// The caret stops (grapheme cluster boundaries) of clean UTF-8 text, 0 and its length among them.
std::vector<size_t> CaretStops(const std::string& T);

}  // namespace Windows::detail
