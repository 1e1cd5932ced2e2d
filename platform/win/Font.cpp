// Fonts of the GDI stand-in: matching a LOGFONT to a font file with fontconfig, realising it
// with FreeType at a pixel size, the platform's text metrics, glyph caches, and the fixed test
// faces.
//
// Sections: engine state · glyph cache · fixed test faces · FreeType faces · matching ·
// resolving fonts · font calls.
//
// Faces stay cached per (file, index, pixel size, synthetic style). CreateFontIndirect resolves
// its face at once, so a machine without any usable font file shows at the first font created
// (0, last error ERROR_NO_USABLE_FONT); the stock font, made without asking, shows at the
// first text call instead, which then fails the same way.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/win/Font_p.h"
#include "platform/win/Kernel.h"
#include "platform/win/TextLayout.h"

namespace Windows::detail {
namespace {

constexpr int32_t DefaultEmPixels = 11;  // 8 points at 96 DPI, the class library's default
constexpr int32_t MaxEmPixels = 2048;    // keeps glyph bitmaps of absurd sizes bounded
constexpr const char* DefaultFamily = "sans-serif";
constexpr const char* DefaultFace = "DejaVu Sans";  // the default sans face wherever it is installed

// ---- engine state ----
FT_Library Library() {
    static FT_Library Lib = [] {
        FT_Library L = nullptr;
        return FT_Init_FreeType(&L) == 0 ? L : nullptr;
    }();
    return Lib;
}

// The process's fontconfig configuration; freed at exit, which also keeps leak checkers quiet
// about what fontconfig holds in ways they cannot trace.
bool FontConfigReady() {
    static const bool Ready = [] {
        if (!FcInit()) return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    return Ready;
}

std::string Lower(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return S;
}

// V × Num / Den rounded to nearest, halves away from zero; Den > 0.
int32_t ScaleRound(int64_t V, int64_t Num, int64_t Den) {
    const int64_t P = V * Num;
    return int32_t(P >= 0 ? (2 * P + Den) / (2 * Den) : -((-2 * P + Den) / (2 * Den)));
}

}  // namespace

std::mutex& FontLock() {
    static std::mutex M;
    return M;
}

// ---- glyph cache ----
TGlyph& TFontFace::Entry(char32_t Cp, bool Render) {
    auto [It, New] = FGlyphs.try_emplace(Cp);
    TGlyph& G = It->second;
    if (New || (Render && !G.Rendered)) {
        Load(Cp, Render, G);
        if (Cp < FAscii.size()) {
            FAscii[Cp] = G.Advance;
            FHasAscii[Cp] = !G.Missing;
        } else if (Cp < 0x10000) {
            if (FCoverage.empty()) FCoverage.resize(0x10000 / 4);
            uint8_t& Bits = FCoverage[Cp >> 2];
            Bits = uint8_t((Bits & ~(3 << (2 * (Cp & 3)))) | (G.Missing ? LacksIt : HasIt) << (2 * (Cp & 3)));
        }
    }
    return G;
}

bool TFontFace::HasAll(std::u32string_view Text) {
    for (char32_t C : Text)
        if (!Has(C) && !u_hasBinaryProperty(UChar32(C), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
    return true;
}

namespace {

// ---- fixed test faces ----
class TFixedFace final : public TFontFace {
public:
    TFixedFace(int32_t Advance, int32_t Ascent, int32_t Descent) : FAdvance(Advance), FAscent(Ascent) {
        TEXTMETRIC& M = FMetrics;
        M.tmAscent = Ascent;
        M.tmDescent = Descent;
        M.tmHeight = Ascent + Descent;
        M.tmAveCharWidth = Advance;
        M.tmMaxCharWidth = Advance;
        M.tmPitchAndFamily = FF_MODERN;  // fixed pitch: TMPF_FIXED_PITCH clear
        UnderlineTop = Descent > 0 ? Ascent : std::max(Ascent - 1, 0);
        StrikeTop = Ascent / 2;
        UnderlineHeight = StrikeHeight = M.tmHeight > 0 ? 1 : 0;
    }

protected:
    void Load(char32_t Cp, bool Render, TGlyph& G) override {
        G.Advance = FAdvance;
        if (!Render) return;
        G.Rendered = true;
        if (Cp == U' ') return;
        G.Top = FAscent;
        G.Width = std::max(FAdvance - 1, 0);
        G.Rows = FAscent;
        G.Coverage.assign(size_t(G.Width) * size_t(G.Rows), 255);
    }

private:
    int32_t FAdvance, FAscent;
};

// Registered names (lower case); the generation changes with every registration so that fonts
// resolved before look their face up again.
std::unordered_map<std::string, std::shared_ptr<TFixedFace>>& FixedFaces() {
    static std::unordered_map<std::string, std::shared_ptr<TFixedFace>> Faces;
    return Faces;
}
unsigned FixedGeneration = 1;

// ---- FreeType faces ----
// One FT_Face per font file; each pixel size is an FT_Size of it.
struct TFontFile {
    TFontFile(FT_Face F, std::string P, int I) : Face(F), Path(std::move(P)), Index(I) {}
    ~TFontFile() {
        if (Shaping) hb_face_destroy(Shaping);
        FT_Done_Face(Face);
    }
    TFontFile(const TFontFile&) = delete;
    TFontFile& operator=(const TFontFile&) = delete;
    FT_Face Face;
    std::string Path;
    int Index;

    // HarfBuzz reads the tables from the file itself, so shaping needs no FreeType size.
    hb_face_t* ShapingFace() {
        if (!Shaping) {
            hb_blob_t* Blob = hb_blob_create_from_file(Path.c_str());
            Shaping = hb_face_create(Blob, unsigned(Index));
            hb_blob_destroy(Blob);
        }
        return Shaping;
    }
    hb_face_t* Shaping = nullptr;  // made on first use

    const TT_OS2* OS2() const {
        const auto* T = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
        return T && T->version != 0xFFFF ? T : nullptr;
    }
    // The design units of the cell (ascent + descent) that a positive lfHeight asks for.
    int64_t CellUnits() const {
        if (const TT_OS2* T = OS2(); T && T->usWinAscent + T->usWinDescent > 0)
            return int64_t(T->usWinAscent) + T->usWinDescent;
        return int64_t(Face->ascender) - Face->descender;
    }
};

class TFreeTypeFace final : public TFontFace {
public:
    TFreeTypeFace(std::shared_ptr<TFontFile> File, bool SynthBold, bool SynthItalic)
        : FFile(std::move(File)), FSynthBold(SynthBold), FSynthItalic(SynthItalic) {}
    ~TFreeTypeFace() override {
        if (FShaper) hb_font_destroy(FShaper);
        if (FSize) FT_Done_Size(FSize);
    }

    // False when FreeType cannot size the face.
    bool Init(int32_t Px) {
        FT_Face F = FFile->Face;
        FPx = Px;
        if (FT_New_Size(F, &FSize) || FT_Activate_Size(FSize)) return false;
        if (FT_IS_SCALABLE(F)) {
            if (FT_Set_Pixel_Sizes(F, 0, FT_UInt(Px))) return false;
        } else {
            if (F->num_fixed_sizes <= 0) return false;
            int Best = 0;
            for (int I = 1; I < F->num_fixed_sizes; ++I)
                if (std::abs(F->available_sizes[I].height - Px) < std::abs(F->available_sizes[Best].height - Px))
                    Best = I;
            if (FT_Select_Size(F, Best)) return false;
        }
        ComputeMetrics(Px);
        return true;
    }

    const std::shared_ptr<TFontFile>& File() const { return FFile; }
    int32_t Px() const { return FPx; }
    bool SynthBold() const { return FSynthBold; }
    bool SynthItalic() const { return FSynthItalic; }

    hb_font_t* Shaper() override {
        if (!FShaper) {
            FShaper = hb_font_create(FFile->ShapingFace());
            // Whole-pixel positions, as the glyphs are drawn.
            hb_font_set_scale(FShaper, FPx, FPx);
            hb_ot_font_set_funcs(FShaper);
        }
        return FShaper;
    }

    const TGlyph& GlyphById(uint32_t Id) override {
        auto [It, New] = FById.try_emplace(Id);
        if (New) LoadIndex(Id, true, It->second);
        return It->second;
    }

    using TFontFace::FallbackFor;
    TFontFace* FallbackFor(std::u32string_view Cluster, bool Colour) override;
    std::pair<std::string, int> Source() const override { return {FFile->Path, FFile->Index}; }
    void ForgetGlyphs() override {
        TFontFace::ForgetGlyphs();
        FById = {};
    }
    void ForgetFallbacks() { FFallback = {}; }

protected:
    void Load(char32_t Cp, bool Render, TGlyph& G) override {
        const FT_UInt Index = FT_Get_Char_Index(FFile->Face, FT_ULong(Cp));
        // Glyph 0 is the face's "missing character" box.
        LoadIndex(Index, Render, G);
        G.Missing = Index == 0;
    }

private:
    void LoadIndex(FT_UInt Index, bool Render, TGlyph& G) {
        FT_Face F = FFile->Face;
        G = TGlyph{};
        G.Rendered = Render;
        FT_Activate_Size(FSize);
        const bool Colour = FT_HAS_COLOR(F);
        if (FT_Load_Glyph(F, Index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL | (Colour ? FT_LOAD_COLOR : 0))) return;
        FT_GlyphSlot S = F->glyph;
        if (FSynthItalic) FT_GlyphSlot_Oblique(S);
        if (FSynthBold) FT_GlyphSlot_Embolden(S);
        // A face of bitmaps only (colour emoji) is drawn at the nearest strike and scaled to the size asked.
        const int32_t Ppem = FSize->metrics.y_ppem;
        const bool Scaled = !FT_IS_SCALABLE(F) && Ppem > 0 && Ppem != FPx;
        const auto Scale = [&](int64_t V) { return Scaled ? ScaleRound(V, FPx, Ppem) : int32_t(V); };
        G.Advance = Scale((S->advance.x + 32) >> 6);
        if (!Render) return;
        if (S->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(S, FT_RENDER_MODE_NORMAL)) return;
        const FT_Bitmap& B = S->bitmap;
        if (B.pixel_mode == FT_PIXEL_MODE_BGRA) {
            LoadColour(S, Scaled ? double(FPx) / Ppem : 1.0, G);
            return;
        }
        if (B.pixel_mode != FT_PIXEL_MODE_GRAY && B.pixel_mode != FT_PIXEL_MODE_MONO) return;
        G.Left = S->bitmap_left;
        G.Top = S->bitmap_top;
        G.Width = int32_t(B.width);
        G.Rows = int32_t(B.rows);
        G.Coverage.resize(size_t(G.Width) * size_t(G.Rows));
        const int Grays = std::max(B.num_grays, (unsigned short)2);
        for (int32_t Y = 0; Y < G.Rows; ++Y) {
            const unsigned char* Row = B.buffer + ptrdiff_t(Y) * B.pitch;
            uint8_t* To = G.Coverage.data() + size_t(Y) * size_t(G.Width);
            for (int32_t X = 0; X < G.Width; ++X) {
                if (B.pixel_mode == FT_PIXEL_MODE_MONO)
                    To[X] = (Row[X >> 3] & (0x80 >> (X & 7))) ? 255 : 0;
                else
                    To[X] = uint8_t(Grays == 256 ? Row[X] : Row[X] * 255 / (Grays - 1));
            }
        }
    }

    // Premultiplied BGRA rows, shrunk by area averaging when the strike is larger than the size.
    static void LoadColour(FT_GlyphSlot S, double K, TGlyph& G) {
        const FT_Bitmap& B = S->bitmap;
        const int32_t W = int32_t(B.width), H = int32_t(B.rows);
        if (W <= 0 || H <= 0) return;
        K = std::min(K, 1.0);
        G.Width = std::max(1, int32_t(W * K + 0.5));
        G.Rows = std::max(1, int32_t(H * K + 0.5));
        G.Left = int32_t(std::lround(S->bitmap_left * K));
        G.Top = int32_t(std::lround(S->bitmap_top * K));
        G.Colour.assign(size_t(G.Width) * size_t(G.Rows), 0);
        for (int32_t Y = 0; Y < G.Rows; ++Y) {
            const int32_t Y0 = Y * H / G.Rows, Y1 = std::max(Y0 + 1, (Y + 1) * H / G.Rows);
            for (int32_t X = 0; X < G.Width; ++X) {
                const int32_t X0 = X * W / G.Width, X1 = std::max(X0 + 1, (X + 1) * W / G.Width);
                uint32_t Sum[4] = {0, 0, 0, 0};
                for (int32_t SY = Y0; SY < Y1; ++SY) {
                    const unsigned char* P = B.buffer + ptrdiff_t(SY) * B.pitch + ptrdiff_t(X0) * 4;
                    for (int32_t SX = X0; SX < X1; ++SX, P += 4)
                        for (int C = 0; C < 4; ++C) Sum[C] += P[C];
                }
                const uint32_t N = uint32_t((Y1 - Y0) * (X1 - X0));
                const auto Avg = [&](int C) { return (Sum[C] + N / 2) / N; };
                G.Colour[size_t(Y) * size_t(G.Width) + size_t(X)] = Avg(3) << 24 | Avg(2) << 16 | Avg(1) << 8 | Avg(0);
            }
        }
    }

private:
    void ComputeMetrics(int32_t Px) {
        FT_Face F = FFile->Face;
        const TT_OS2* O = FFile->OS2();
        TEXTMETRIC& M = FMetrics;
        int32_t Em = Px;
        if (FT_IS_SCALABLE(F)) {
            const int64_t U = F->units_per_EM > 0 ? F->units_per_EM : 2048;
            const auto Scale = [&](int64_t V) { return ScaleRound(V, Px, U); };
            if (O && O->usWinAscent + O->usWinDescent > 0) {
                M.tmAscent = Scale(O->usWinAscent);
                M.tmDescent = Scale(O->usWinDescent);
            } else {
                M.tmAscent = Scale(F->ascender);
                M.tmDescent = Scale(-int64_t(F->descender));
            }
            const auto* H = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(F, FT_SFNT_HHEA));
            M.tmExternalLeading = std::max(0, H ? Scale(H->Line_Gap) : 0);
            M.tmAveCharWidth = O && O->xAvgCharWidth > 0 ? Scale(O->xAvgCharWidth) : 0;
            M.tmMaxCharWidth = Scale(F->max_advance_width);
            const int32_t UlHeight = std::max(1, Scale(F->underline_thickness));
            UnderlineHeight = UlHeight;
            UnderlineTop = M.tmAscent + std::max(0, Scale(-int64_t(F->underline_position)) - UlHeight / 2);
            if (O && O->yStrikeoutSize > 0) {
                StrikeHeight = std::max(1, Scale(O->yStrikeoutSize));
                StrikeTop = M.tmAscent - Scale(O->yStrikeoutPosition);
            } else {
                StrikeHeight = UlHeight;
                StrikeTop = M.tmAscent - M.tmAscent / 3;
            }
        } else {
            const FT_Size_Metrics& SM = FSize->metrics;
            M.tmAscent = int32_t((SM.ascender + 63) >> 6);
            M.tmDescent = int32_t((-SM.descender + 63) >> 6);
            M.tmMaxCharWidth = int32_t((SM.max_advance + 63) >> 6);
            Em = SM.y_ppem;
            UnderlineTop = M.tmAscent;
            StrikeTop = M.tmAscent - M.tmAscent / 3;
        }
        M.tmHeight = M.tmAscent + M.tmDescent;
        M.tmInternalLeading = M.tmHeight - Em;
        if (M.tmAveCharWidth <= 0) M.tmAveCharWidth = Advance(U'x');
        M.tmMaxCharWidth = std::max(M.tmMaxCharWidth, M.tmAveCharWidth);
        M.tmDigitizedAspectX = M.tmDigitizedAspectY = 96;
        M.tmFirstChar = 0x20;
        M.tmLastChar = char(0xFF);
        M.tmDefaultChar = 0x1F;
        M.tmBreakChar = 0x20;
        UnderlineTop = std::clamp(UnderlineTop, 0, std::max(M.tmHeight - UnderlineHeight, 0));
        StrikeTop = std::clamp(StrikeTop, 0, std::max(M.tmHeight - StrikeHeight, 0));

        BYTE Pitch = FT_IS_FIXED_WIDTH(F) ? 0 : TMPF_FIXED_PITCH;
        if (FT_IS_SCALABLE(F)) Pitch |= TMPF_VECTOR;
        if (FT_IS_SFNT(F)) Pitch |= TMPF_TRUETYPE;
        BYTE Family = FF_DONTCARE;
        if (FT_IS_FIXED_WIDTH(F)) {
            Family = FF_MODERN;
        } else if (O) {
            // PANOSE: family kind 3 script, 4 decorative; serif style 11 … 13 are the sans styles.
            const BYTE Kind = O->panose[0], Serif = O->panose[1];
            if (Kind == 3)
                Family = FF_SCRIPT;
            else if (Kind == 4)
                Family = FF_DECORATIVE;
            else if (Serif >= 11 && Serif <= 13)
                Family = FF_SWISS;
            else if (Serif >= 2 && Serif <= 10)
                Family = FF_ROMAN;
        }
        M.tmPitchAndFamily = BYTE(Pitch | Family);
    }

    std::shared_ptr<TFontFile> FFile;
    FT_Size FSize = nullptr;
    int32_t FPx = 0;
    bool FSynthBold, FSynthItalic;
    hb_font_t* FShaper = nullptr;
    std::unordered_map<uint32_t, TGlyph> FById;
    TFontFace* MatchFallback(std::u32string_view Cluster, bool Colour);
    // By cluster, plain and colour ones apart, found by a view of the cluster; emptied when it
    // grows past its bound.
    static constexpr size_t MaxFallbacks = size_t(1) << 16;
    struct TViewHash {
        using is_transparent = void;
        size_t operator()(std::u32string_view V) const { return std::hash<std::u32string_view>()(V); }
    };
    std::array<std::unordered_map<std::u32string, TFontFace*, TViewHash, std::equal_to<>>, 2> FFallback;
};

std::shared_ptr<TFontFile> OpenFile(const std::string& Path, int Index) {
    static std::map<std::pair<std::string, int>, std::shared_ptr<TFontFile>> Files;
    const auto Key = std::make_pair(Path, Index);
    if (auto It = Files.find(Key); It != Files.end()) return It->second;
    std::shared_ptr<TFontFile> File;
    FT_Face F = nullptr;
    if (Library() && FT_New_Face(Library(), Path.c_str(), Index, &F) == 0) {
        if (FT_IS_SCALABLE(F) || F->num_fixed_sizes > 0)
            File = std::make_shared<TFontFile>(F, Path, Index);
        else
            FT_Done_Face(F);
    }
    Files.emplace(Key, File);  // a file that failed stays failed
    return File;
}

// ---- matching ----
struct TMatch {
    std::string Path;
    int Index = 0;
    bool SynthBold = false;
    bool SynthItalic = false;
};

std::optional<TMatch> MatchFamily(const std::string& Family, int Weight, bool Italic) {
    static std::map<std::tuple<std::string, int, bool>, std::optional<TMatch>> Matches;
    const auto Key = std::make_tuple(Lower(Family), Weight, Italic);
    if (auto It = Matches.find(Key); It != Matches.end()) return It->second;

    std::optional<TMatch> Result;
    if (FontConfigReady()) {
        FcPattern* P = FcPatternCreate();
        FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
        // An unknown name gets the default sans face, not whatever the machine's sans-serif
        // alias prefers (that changes with the fonts installed); aliases of the name come first.
        if (Lower(Family) != Lower(DefaultFace))
            FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(DefaultFace));
        FcPatternAddInteger(P, FC_WEIGHT, FcWeightFromOpenType(Weight));
        FcPatternAddInteger(P, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, P, FcMatchPattern);
        FcDefaultSubstitute(P);
        FcResult R = FcResultNoMatch;
        if (FcPattern* M = FcFontMatch(nullptr, P, &R)) {
            FcChar8* File = nullptr;
            if (FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch && File) {
                TMatch T;
                T.Path = reinterpret_cast<const char*>(File);
                int V = 0;
                if (FcPatternGetInteger(M, FC_INDEX, 0, &V) == FcResultMatch) T.Index = V;
                // Faces without a bold or italic file are emboldened or slanted, as the platform does.
                if (FcPatternGetInteger(M, FC_WEIGHT, 0, &V) == FcResultMatch)
                    T.SynthBold = Weight >= 600 && V < FC_WEIGHT_DEMIBOLD;
                if (FcPatternGetInteger(M, FC_SLANT, 0, &V) == FcResultMatch)
                    T.SynthItalic = Italic && V == FC_SLANT_ROMAN;
                Result = T;
            }
            FcPatternDestroy(M);
        }
        FcPatternDestroy(P);
    }
    Matches.emplace(Key, Result);
    return Result;
}

// ---- resolving fonts ----
int32_t EmPixels(LONG Height, const TFontFile& File) {
    int64_t Px;
    if (Height == 0) {
        Px = DefaultEmPixels;
    } else if (Height < 0) {
        Px = -int64_t(Height);
    } else {
        const int64_t Cell = File.CellUnits();
        const int64_t U = File.Face->units_per_EM;
        Px = FT_IS_SCALABLE(File.Face) && Cell > 0 && U > 0 ? ScaleRound(Height, U, Cell) : Height;
    }
    return int32_t(std::clamp<int64_t>(Px, 1, MaxEmPixels));
}

using TSizedFaces = std::map<std::tuple<std::string, int, int32_t, bool, bool>, std::shared_ptr<TFreeTypeFace>>;
TSizedFaces& SizedFaces() {
    static TSizedFaces Faces;
    return Faces;
}

std::shared_ptr<TFontFace> SizedFace(const std::shared_ptr<TFontFile>& File, const TMatch& M, int32_t Px) {
    TSizedFaces& Faces = SizedFaces();
    const auto Key = std::make_tuple(M.Path, M.Index, Px, M.SynthBold, M.SynthItalic);
    if (auto It = Faces.find(Key); It != Faces.end()) return It->second;
    auto Face = std::make_shared<TFreeTypeFace>(File, M.SynthBold, M.SynthItalic);
    if (!Face->Init(Px)) Face = nullptr;
    Faces.emplace(Key, Face);
    return Face;
}

// The first installed face, in fontconfig's order for the default face and the cluster's
// language, that has every code point of the cluster; colour faces only when Colour. A longer
// cluster first tries the face of its first code point. Cached per face and cluster, misses
// included.
TFontFace* TFreeTypeFace::FallbackFor(std::u32string_view Cluster, bool Colour) {
    auto& Known = FFallback[Colour];
    if (auto It = Known.find(Cluster); It != Known.end()) return It->second;
    TFontFace* Found = nullptr;
    if (Cluster.size() > 1)
        if (TFontFace* Base = FallbackFor(Cluster[0], Colour); Base && Base->HasAll(Cluster)) Found = Base;
    if (!Found) Found = MatchFallback(Cluster, Colour);
    if (Known.size() >= MaxFallbacks) Known.clear();
    Known.emplace(std::u32string(Cluster), Found);
    return Found;
}

TFontFace* TFreeTypeFace::MatchFallback(std::u32string_view Cluster, bool Colour) {
    if (!FontConfigReady()) return nullptr;
    FcCharSet* Set = FcCharSetCreate();
    const char* Language = nullptr;
    for (char32_t C : Cluster) {
        if (u_hasBinaryProperty(UChar32(C), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
        if (FcCharSetCount(Set) == 0) Language = FallbackLanguage(C);
        FcCharSetAddChar(Set, FcChar32(C));
    }
    TFontFace* Found = nullptr;
    FcPattern* P = FcPatternCreate();
    FcPatternAddCharSet(P, FC_CHARSET, Set);
    FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(DefaultFace));
    if (Language) FcPatternAddString(P, FC_LANG, reinterpret_cast<const FcChar8*>(Language));
    if (Colour) FcPatternAddBool(P, FC_COLOR, FcTrue);
    FcConfigSubstitute(nullptr, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult R = FcResultNoMatch;
    if (FcCharSetCount(Set) > 0)
        if (FcPattern* M = FcFontMatch(nullptr, P, &R)) {
            FcChar8* Path = nullptr;
            FcCharSet* Has = nullptr;
            FcBool IsColour = FcFalse;
            int Index = 0;
            FcPatternGetInteger(M, FC_INDEX, 0, &Index);
            FcPatternGetBool(M, FC_COLOR, 0, &IsColour);
            // The best match may still lack a character: then nothing has them all.
            if (FcPatternGetString(M, FC_FILE, 0, &Path) == FcResultMatch && Path &&
                FcPatternGetCharSet(M, FC_CHARSET, 0, &Has) == FcResultMatch && FcCharSetIsSubset(Set, Has) &&
                (!Colour || IsColour)) {
                TMatch T;
                T.Path = reinterpret_cast<const char*>(Path);
                T.Index = Index;
                T.SynthBold = FSynthBold;
                T.SynthItalic = FSynthItalic;
                if (const std::shared_ptr<TFontFile> File = OpenFile(T.Path, T.Index); File && File != FFile)
                    if (std::shared_ptr<TFontFace> Face = SizedFace(File, T, FPx); Face && Face->HasAll(Cluster))
                        Found = Face.get();
            }
            FcPatternDestroy(M);
        }
    FcPatternDestroy(P);
    FcCharSetDestroy(Set);
    return Found;
}

std::string FaceName(const LOGFONT& L) { return std::string(L.lfFaceName, strnlen(L.lfFaceName, LF_FACESIZE)); }

std::shared_ptr<TFontFace> Resolve(const LOGFONT& L) {
    const std::string Name = FaceName(L);
    if (auto It = FixedFaces().find(Lower(Name)); It != FixedFaces().end()) return It->second;
    const int Weight = L.lfWeight <= 0 ? int(FW_NORMAL) : std::min(int(L.lfWeight), 1000);
    const bool Italic = L.lfItalic != 0;
    // The named face, else the default sans face, else nothing can be drawn at all.
    for (const std::string& Family : {Name.empty() ? std::string(DefaultFace) : Name, std::string(DefaultFamily)}) {
        const std::optional<TMatch> M = MatchFamily(Family, Weight, Italic);
        if (!M) continue;
        const std::shared_ptr<TFontFile> File = OpenFile(M->Path, M->Index);
        if (!File) continue;
        if (std::shared_ptr<TFontFace> Face = SizedFace(File, *M, EmPixels(L.lfHeight, *File))) return Face;
    }
    return nullptr;
}

// The language of Han characters, read from the locale at first need; Testing::ForgetTextCaches
// reads it again.
const char* HanLanguage = nullptr;

// Simplified Chinese when the locale names no language that writes Han: more readers read Han
// text in those forms than in any other.
const char* HanLanguageOf(std::string Locale) {
    Locale = Lower(Locale.substr(0, Locale.find_first_of(".@")));
    const std::string Language = Locale.substr(0, Locale.find('_'));
    const std::string Territory = Locale.find('_') == std::string::npos ? "" : Locale.substr(Locale.find('_') + 1);
    if (Language == "ja") return "ja";
    if (Language == "ko") return "ko";
    if (Language == "zh" && Territory == "tw") return "zh-tw";
    if (Language == "zh" && (Territory == "hk" || Territory == "mo")) return "zh-hk";
    return "zh-cn";
}

bool HasScript(const UScriptCode* S, int N, std::initializer_list<UScriptCode> Any) {
    for (int I = 0; I < N; ++I)
        for (UScriptCode A : Any)
            if (S[I] == A) return true;
    return false;
}

}  // namespace

const char* FallbackLanguage(char32_t Cp) {
    // A character's script, or for shared punctuation the scripts it serves.
    UScriptCode S[16];
    UErrorCode Err = U_ZERO_ERROR;
    const int N = uscript_getScriptExtensions(UChar32(Cp), S, 16, &Err);
    if (U_FAILURE(Err)) return nullptr;
    if (HasScript(S, N, {USCRIPT_HAN, USCRIPT_BOPOMOFO})) {
        if (!HanLanguage) {
            // POSIX's order: the first of these that is set and not empty decides.
            std::string Locale;
            for (const char* Name : {"LC_ALL", "LC_CTYPE", "LANG"})
                if (const char* V = std::getenv(Name); V && *V) {
                    Locale = V;
                    break;
                }
            HanLanguage = HanLanguageOf(Locale);
        }
        return HanLanguage;
    }
    if (HasScript(S, N, {USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_KATAKANA_OR_HIRAGANA})) return "ja";
    if (HasScript(S, N, {USCRIPT_HANGUL})) return "ko";
    return nullptr;
}

TFontObj::~TFontObj() = default;

TFontFace* FaceOf(TFontObj& Font) {
    if (!Font.Face || Font.FaceGeneration != FixedGeneration) {
        Font.Face = Resolve(Font.Log);
        Font.FaceGeneration = FixedGeneration;
    }
    if (!Font.Face) SetLastError(ERROR_NO_USABLE_FONT);
    return Font.Face.get();
}

TFontObj& SelectedFont(const TDCObj& DC) {
    if (TFontObj* F = Lookup<TFontObj>(DC.State.Font)) return *F;
    return *Lookup<TFontObj>(GetStockFont());
}

TEXTMETRIC MetricsFor(const TFontObj& Font, TFontFace& Face) {
    TEXTMETRIC M = Face.Metrics();
    const LOGFONT& L = Font.Log;
    M.tmWeight = L.lfWeight > 0 ? L.lfWeight : FW_NORMAL;
    M.tmItalic = L.lfItalic ? 255 : 0;
    M.tmUnderlined = L.lfUnderline ? 255 : 0;
    M.tmStruckOut = L.lfStrikeOut ? 255 : 0;
    M.tmCharSet = L.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : L.lfCharSet;
    return M;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- font calls ----
HFONT CreateFontIndirect(const LOGFONT* Font) {
    if (!Font || InjectFault(Testing::TResource::Font)) return nullptr;
    try {
        auto F = std::make_unique<TFontObj>();
        F->Log = *Font;
        F->Log.lfFaceName[LF_FACESIZE - 1] = '\0';
        {
            std::lock_guard G(FontLock());
            if (!FaceOf(*F)) return nullptr;
        }
        return Register<HFONT>(std::move(F));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

HFONT GetStockFont() {
    static const HFONT Stock = [] {
        auto F = std::make_unique<TFontObj>();
        F->Stock = true;
        F->Log.lfWeight = FW_NORMAL;
        F->Log.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(F->Log.lfFaceName, "MS Sans Serif");
        return Register<HFONT>(std::move(F));
    }();
    return Stock;
}

BOOL DeleteFontDeferred(HFONT Font) {
    TFontObj* F = Lookup<TFontObj>(Font);
    if (!F || F->DeletePending) return FALSE;
    if (F->Stock) return TRUE;
    if (F->Selections > 0)
        F->DeletePending = true;
    else
        UnregisterObject(Font);
    return TRUE;
}

namespace Testing {
void RegisterFixedFont(const std::string& FaceName, int Advance, int Ascent, int Descent) {
    std::lock_guard G(FontLock());
    FixedFaces()[Lower(FaceName)] =
        std::make_shared<TFixedFace>(std::max(Advance, 0), std::max(Ascent, 0), std::max(Descent, 0));
    ++FixedGeneration;
    ForgetShapedRuns();  // runs of the face replaced may name it
}

void ForgetTextCaches() {
    std::lock_guard G(FontLock());
    ForgetShapedRuns();
    for (auto& [Key, Face] : SizedFaces())
        if (Face) {
            Face->ForgetGlyphs();
            Face->ForgetFallbacks();
        }
    HanLanguage = nullptr;
    for (auto& [Name, Face] : FixedFaces()) Face->ForgetGlyphs();
}
}  // namespace Testing

}  // namespace Windows
