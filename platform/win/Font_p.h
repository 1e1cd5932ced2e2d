// Internals of the font and text units of the GDI stand-in: realised faces, their glyph
// caches, and UTF-8 decoding. Not installed.
//
// Sections: locking · glyphs and faces · resolving fonts · UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/win/GdiText.h"
#include "platform/win/Gdi_p.h"

struct hb_font_t;

namespace Windows::detail {

// ---- locking ----
// Faces and their caches are shared by every font and DC; each text call holds this once.
std::mutex& FontLock();

// ---- glyphs and faces ----
struct TGlyph {
    int32_t Advance = 0;    // whole pixels
    bool Rendered = false;  // the coverage below is filled in
    bool Missing = false;   // the face has no glyph for the character (it draws its box)
    int32_t Left = 0;       // from the pen position to the bitmap's left column
    int32_t Top = 0;        // from the baseline up to the bitmap's top row
    int32_t Width = 0;
    int32_t Rows = 0;
    std::vector<uint8_t> Coverage;  // Width × Rows, 0 … 255, top row first
    std::vector<uint32_t> Colour;   // instead of the coverage for colour glyphs: premultiplied ARGB
};

// A face at one pixel size with one synthetic style: metrics and cached glyphs.
class TFontFace {
public:
    virtual ~TFontFace() = default;
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // Size-dependent fields only; the style fields come from the LOGFONT (MetricsFor).
    const TEXTMETRIC& Metrics() const { return FMetrics; }
    // Rows of the underline and strike-out bars, counted from the top of the text cell.
    int32_t UnderlineTop = 0, UnderlineHeight = 1;
    int32_t StrikeTop = 0, StrikeHeight = 1;

    int32_t Advance(char32_t Cp) {
        if (Cp < FAscii.size() && FAscii[Cp] >= 0) return FAscii[Cp];
        return Entry(Cp, false).Advance;
    }
    bool Has(char32_t Cp) {
        if (Cp < FAscii.size() && FAscii[Cp] >= 0) return FHasAscii[Cp];
        if (Cp < 0x10000 && !FCoverage.empty())
            if (const uint8_t Known = FCoverage[Cp >> 2] >> (2 * (Cp & 3)) & 3) return Known == HasIt;
        return !Entry(Cp, false).Missing;
    }
    // The glyph with its coverage rendered; the reference stays valid as long as the face.
    const TGlyph& Glyph(char32_t Cp) { return Entry(Cp, true); }

    // Shaping: the HarfBuzz font at this face's pixel size (nil: every character is one glyph
    // of its own advance, named by its code point), glyphs by index.
    virtual hb_font_t* Shaper() { return nullptr; }
    virtual const TGlyph& GlyphById(uint32_t Id) { return Glyph(char32_t(Id)); }
    // The face at this size that draws every code point of a cluster (default ignorables aside)
    // when this one lacks some, Colour ones only when asked; nil when no installed face has them
    // all. Han characters take the forms of the locale's language (FallbackLanguage), Hangul a
    // Korean face's, kana a Japanese one's. Faces live as long as the process.
    virtual TFontFace* FallbackFor(std::u32string_view /*Cluster*/, bool /*Colour*/) { return nullptr; }
    TFontFace* FallbackFor(char32_t Cp, bool Colour) { return FallbackFor(std::u32string_view(&Cp, 1), Colour); }
    // Whether the face has every code point of Text, default ignorables aside (the shaper hides
    // those the face lacks).
    bool HasAll(std::u32string_view Text);
    // The font file and face index it comes from; empty for the fixed test faces.
    virtual std::pair<std::string, int> Source() const { return {}; }
    // Drops the cached glyphs; they load again on use. Only while no text call holds one.
    virtual void ForgetGlyphs() {
        FGlyphs = {};
        FCoverage = {};
    }

protected:
    TFontFace() {
        FAscii.fill(-1);
        FHasAscii.fill(true);
    }
    virtual void Load(char32_t Cp, bool Render, TGlyph& G) = 0;
    TEXTMETRIC FMetrics{};

private:
    TGlyph& Entry(char32_t Cp, bool Render);
    std::array<int32_t, 128> FAscii;
    std::array<bool, 128> FHasAscii;
    std::unordered_map<char32_t, TGlyph> FGlyphs;
    // Whether the face has a code point of the first plane, two bits each (0: not asked yet),
    // so that choosing faces for text looks up no glyph; made at the first such code point.
    enum : uint8_t { HasIt = 1, LacksIt = 2 };
    std::vector<uint8_t> FCoverage;
};

// ---- resolving fonts ----
// The fontconfig language whose forms a fallback face should draw Cp in: "ko" for Hangul, "ja"
// for kana, and for Han (and the punctuation Han text shares) the locale's, read from LC_ALL,
// LC_CTYPE and LANG in POSIX's order (zh_CN and zh_SG "zh-cn", zh_TW "zh-tw", zh_HK and zh_MO
// "zh-hk", ja "ja", ko "ko"; any other "zh-cn"); nil for other scripts. The locale is read at
// the first Han character and again after Testing::ForgetTextCaches. The caller holds FontLock().
const char* FallbackLanguage(char32_t Cp);
// The face a font draws with, resolved and cached on first use; nil, with the last error
// ERROR_NO_USABLE_FONT, when no font file at all can be had. The caller holds FontLock().
TFontFace* FaceOf(TFontObj& Font);
// The font selected into a DC (the stock font when the selection is unknown).
TFontObj& SelectedFont(const TDCObj& DC);
// Face metrics of Font, drawn with Face, with the LOGFONT's style fields filled in.
TEXTMETRIC MetricsFor(const TFontObj& Font, TFontFace& Face);

// ---- UTF-8 ----
constexpr char32_t ReplacementChar = 0xFFFD;

// Decodes the code point at Pos and moves Pos past it, never beyond Len. A malformed sequence
// (stray continuation byte, truncated, overlong, surrogate, above U+10FFFF) gives one
// U+FFFD for its longest valid-looking prefix, or for the single bad byte.
inline char32_t NextCodePoint(const char* S, size_t Len, size_t& Pos) {
    const auto B = [&](size_t I) { return uint8_t(S[I]); };
    const uint8_t C = B(Pos);
    if (C < 0x80) {
        ++Pos;
        return C;
    }
    int Need;
    char32_t Cp;
    uint8_t Lo = 0x80, Hi = 0xBF;  // the range of the second byte
    if (C >= 0xC2 && C <= 0xDF) {
        Need = 1;
        Cp = C & 0x1F;
    } else if (C >= 0xE0 && C <= 0xEF) {
        Need = 2;
        Cp = C & 0x0F;
        if (C == 0xE0) Lo = 0xA0;  // overlong
        if (C == 0xED) Hi = 0x9F;  // surrogates
    } else if (C >= 0xF0 && C <= 0xF4) {
        Need = 3;
        Cp = C & 0x07;
        if (C == 0xF0) Lo = 0x90;  // overlong
        if (C == 0xF4) Hi = 0x8F;  // above U+10FFFF
    } else {
        ++Pos;
        return ReplacementChar;
    }
    ++Pos;
    for (int I = 0; I < Need; ++I, ++Pos) {
        if (Pos >= Len) return ReplacementChar;
        const uint8_t T = B(Pos);
        if (T < (I == 0 ? Lo : 0x80) || T > (I == 0 ? Hi : 0xBF)) return ReplacementChar;
        Cp = Cp << 6 | (T & 0x3F);
    }
    return Cp;
}

}  // namespace Windows::detail
