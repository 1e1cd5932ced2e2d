// Bitmap utilities: colours, the ARGB surface, anti-aliased rounded regions, text fitting.
//
// Sections: colour vocabulary · edge records · region data · surface · text layout types.
// Pixel format: one little-endian uint32_t 0xAARRGGBB per pixel (bytes B, G, R, A), top row first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

namespace Vcl {
class TFont;
class TTypeInfo;
}

namespace QIVBmpUtils {

using Windows::TPoint;
using Windows::TRect;
using Vcl::TColor;

// ---- colour vocabulary ----
using TArgb = uint32_t;
// TArgb's run-time type ("TArgb", 0 to 4294967295). To C++ it is a uint32_t, so a published
// property of the type names it on its line, as a TColor property names TypeInfoColor.
const Vcl::TTypeInfo* TypeInfoArgb();

// Resolves a system colour (negative Color) through its low byte; the top byte of a
// non-negative Color is dropped.
TArgb ToArgb(TColor Color, uint8_t Alpha);
TColor ToColor(TArgb Argb);
void setAlpha(TArgb& Argb, uint8_t Alpha);
int32_t min(int32_t A, int32_t B);
int32_t max(int32_t A, int32_t B);

// ---- edge records ----
// With run-time type information: Vcl::TypeInfo<TAADirection>() names it and its values.
enum TAADirection : uint8_t { adTop = 0, adBottom = 1, adLeft = 2, adRight = 3 };

// A run of Depth + 1 pixels from (X, Y) in Direction; pixel i gets AlphaValues[Depth][i].
struct TAAPoint {
    int32_t X;
    int32_t Y;
    int32_t Depth;
    TAADirection Direction;
    friend bool operator==(const TAAPoint&, const TAAPoint&) = default;
};

extern uint8_t AlphaValues[6][6];
extern int32_t AlphaDepth;  // caps a run's Depth; must stay at 5 or below

class TQIVBitmap;

// The fill rectangles and anti-aliasing runs of one shape, in the order they were added.
class TAARecords : public Vcl::TObject {
    VCL_CLASS(TAARecords)
public:
    TAARecords() = default;
    ~TAARecords() override;

    std::vector<TAAPoint> Points;
    std::vector<TRect> Rects;

    void AddPoint(int32_t X, int32_t Y, int32_t Depth, TAADirection Direction);
    void AddRect(const TRect& R);
    void Clear();
    void DrawFill(TQIVBitmap* Bitmap, TArgb Color) const;
    void DrawAA(TQIVBitmap* Bitmap, TArgb Color) const;
    // Each run in the colour of the pixel one step behind its start (inside the shape).
    void DrawAAEx(TQIVBitmap* Bitmap) const;
};

// ---- region data ----
// A heap copy of a region's platform data; whoever holds it owns it.
struct TRgnDataFree {
    void operator()(Windows::RGNDATA* P) const;
};
using PRgnData = std::unique_ptr<Windows::RGNDATA, TRgnDataFree>;

// ---- text layout types ----
enum ThAlign : uint8_t { haLeft = 0, haCenter = 1, haRight = 2 };
enum TvAlign : uint8_t { vaTop = 0, vaMiddle = 1, vaBottom = 2 };
enum TGlyphPosition : uint8_t { GPLeft = 0, GPRight = 1, GPTop = 2, GPBottom = 3 };
enum TGlyphLeftRight : uint8_t { LRLeft = 0, LRRight = 1 };

// ---- surface ----
// A top-down 32-bit ARGB pixel buffer that is also a DIB section selected into a memory DC.
// Fills, lines and runs are clipped to the surface; the single-pixel accessors are not
// (they assert in debug builds).
class TQIVBitmap : public Vcl::TPersistent {
    VCL_CLASS(TQIVBitmap)
public:
    TQIVBitmap(int32_t AWidth, int32_t AHeight);
    ~TQIVBitmap() override;
    TQIVBitmap(const TQIVBitmap&) = delete;
    TQIVBitmap& operator=(const TQIVBitmap&) = delete;

    Windows::BITMAPINFO BitmapInfo;
    TArgb* Bits = nullptr;
    Windows::HBITMAP DIB = nullptr;
    Windows::HDC DC = nullptr;
    int32_t Height = 0;
    int32_t Width = 0;

    void setSize(int32_t AWidth, int32_t AHeight);
    void FreeObjects();
    bool isEmpty() const { return Width == 0 || Height == 0; }

    TArgb* GetScanLine(int32_t Y) const;
    TArgb getPixel(int32_t X, int32_t Y) const;
    TArgb* getPPixel(int32_t X, int32_t Y) const;
    void setPixel(int32_t X, int32_t Y, TArgb Color);
    void setPixelT(int32_t X, int32_t Y, TArgb Color);

    void Clear(TArgb Color);
    void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TArgb Color);
    void FillRectT(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TArgb Color);
    void HorzLine(int32_t X1, int32_t Y, int32_t X2, TArgb Color);
    void VertLine(int32_t X, int32_t Y1, int32_t Y2, TArgb Color);

    void DrawTo(Windows::HDC Target, int32_t X, int32_t Y) const;
    // Any X and Y: nothing when Source reaches past the right or bottom edge, else the part
    // of it that lies inside.
    void DrawQIVBitmap(const TQIVBitmap* Source, int32_t X, int32_t Y);
    void DrawGraphic(Vcl::TGraphic* Graphic, const TRect& Rect);

    void GrayScale();
    void Rotate90();
    void Rotate90MirrorV();

    // Anti-aliased edge records and rounded regions.
    PRgnData GetRgnData(Windows::HRGN Rgn) const;
    void BuildAATL(PRgnData RgnData, TAARecords& Records) const;
    void BuildAATR(PRgnData RgnData, TAARecords& Records) const;
    void BuildAABL(PRgnData RgnData, TAARecords& Records) const;
    void BuildAABR(PRgnData RgnData, TAARecords& Records) const;
    void BuildRegionData(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CornerRound, bool TopLeft,
                         bool TopRight, bool BottomLeft, bool BottomRight, TAARecords& Records) const;
    Windows::HRGN BuildBorderRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CornerRound,
                                    bool TopLeft, bool TopRight, bool BottomLeft, bool BottomRight) const;

    // Text measuring and layout; Font stays selected in DC afterwards. An empty surface
    // measures through a screen DC.
    int32_t CalcTextWidth(const std::string& Text, Vcl::TFont* Font);
    void FitText(const std::string& Text, ThAlign HAlign, TvAlign VAlign, bool WordWrap, Vcl::TFont* Font,
                 TRect& Rect);
    // ReservedAlignment has no effect; Alignment is used for GPLeft only. The outputs may be
    // the very variable passed as Rect.
    void FitGlyphText(const TRect& Rect, const std::string& Caption, Vcl::TFont* Font, const TPoint& GlyphSize,
                      int32_t Spacing, TGlyphPosition GlyphPosition, Vcl::TAlignment ReservedAlignment,
                      Vcl::TAlignment Alignment, bool WordWrap, TRect& TextRect, TRect& GlyphRect);

private:
    void Rotate(bool Clockwise);
};

// ---- frame composition ----
// One shape of a frame: its fills and, when Runs is set, its anti-aliasing runs, in Color.
struct TFrameLayer {
    const TAARecords* Records;
    TArgb Color;
    bool Runs;
};

namespace detail {
enum class TStore : uint8_t;  // how an operation stores its pixels (QIVBmpUtils_p.h)
}

// Composes layers over a surface with the pixels of drawing them one after another (an
// optional Clear, then each layer's DrawFill and DrawAA in order), storing each pixel about
// once: per band of rows it resolves which fill ends on top, fills only that, then blends the
// runs no later fill covers. Keeps its working storage from one call to the next; what it
// resolves from the shapes is shared by every composer given equal shapes over the same size.
class TFrameComposer {
public:
    // Background null: pixels no fill covers keep what the surface holds.
    void Compose(TQIVBitmap* Bitmap, const TArgb* Background, const TFrameLayer* Layers, int32_t Count);
    // Resolves the bands and runs of these layers over Bitmap's size now, so that a Compose
    // or ComposeInto of the same shapes only stores pixels and takes nothing from the heap, and
    // gives Bitmap's DC room for a clip that leaves out the Covered rectangle; the colours are
    // not read. For where the shapes are rebuilt.
    void Prepare(const TQIVBitmap* Bitmap, const TFrameLayer* Layers, int32_t Count);
    // What Compose(Bitmap, ...) followed by Bitmap->DrawTo(DC, 0, 0) would leave in DC, written
    // straight into it: each pixel within the DC's clip as that copy would leave it, no other
    // pixel touched, and Bitmap as it was (uncovered pixels are copied from it when Background is
    // null). False, drawing nothing, for an unknown DC.
    bool ComposeInto(Windows::HDC DC, const TQIVBitmap* Bitmap, const TArgb* Background, const TFrameLayer* Layers,
                     int32_t Count);

    // A large rectangle of a W × H frame that the fills of Layers cover whole, so that Compose
    // stores each of its pixels whatever the surface held; empty when there is none.
    TRect Covered(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count);
    // Whether leaving that rectangle out of a paint behind a W × H frame saves more than cutting
    // it out of the clip costs: not for a frame within the L1 data cache.
    static bool WorthLeavingOut(int32_t W, int32_t H);
    // Whether both last resolved the very same shapes over the same size and so hold one
    // resolution between them (many equal controls keep one in the cache, not one each).
    bool SharesShapesWith(const TFrameComposer& Other) const { return Shapes && Shapes == Other.Shapes; }

    // The layered drawing the composition must equal, pixel for pixel.
    static void ComposeLayered(TQIVBitmap* Bitmap, const TArgb* Background, const TFrameLayer* Layers,
                               int32_t Count);

private:
    struct TSpan {
        int32_t X0, X1;
        int32_t Layer;  // -1: no fill
    };
    struct TBand {
        int32_t Y0, Y1;
        uint32_t First, Count;  // its spans in Spans, left to right, covering the whole width
    };
    struct TLayerRect {
        int32_t X0, Y0, X1, Y1;
        int32_t Layer;
        friend bool operator==(const TLayerRect&, const TLayerRect&) = default;
    };
    struct TRunPixel {
        int32_t X, Y;
        int32_t Layer;
        uint8_t Alpha;
    };
    // Where the frame's pixel (X, Y) is stored: Bits[Origin + Y * Stride + X], written only within
    // Clip (y-x banded, within the frame, frame (X, Y) at (X + ClipDX, Y + ClipDY)). Without a
    // background, uncovered pixels are copied from Under (the frame's size) or, when it is null,
    // keep what they hold.
    struct TTarget {
        TArgb* Bits;
        ptrdiff_t Origin, Stride;
        const TRect* Clip;
        int32_t ClipCount, ClipDX, ClipDY;
        const TArgb* Under;
    };
    struct TColourRun {
        int32_t X0, X1;
        TArgb Color;
        bool Copied;  // from the target's Under, not Color
    };
    // The bands, spans and run pixels of one set of shapes over one size, with the shapes they
    // were resolved from; never changed once built, so that composers of equal shapes share one.
    struct TShapes;
    void Write(const TTarget& T, int32_t W, int32_t H, const TArgb* Background, const TFrameLayer* Layers,
               int32_t Count);
    void FillBand(const TTarget& T, int32_t W, const TBand& Band, const TRect& Part, const TArgb* Background,
                  const TFrameLayer* Layers, detail::TStore Store);
    // Shapes for these layers over a W × H surface: the ones held when they still match exactly,
    // else equal ones another composer resolved, else resolved now.
    void Resolve(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count);

    std::shared_ptr<const TShapes> Shapes;
    std::vector<TColourRun> BandRuns;  // FillBand's, kept for their storage
};

// A graphic whose protected drawing the surface may call; nothing creates one.
class TGraphicClass : public Vcl::TGraphic {
    VCL_CLASS(TGraphicClass)
public:
    static void CallDraw(Vcl::TGraphic* Graphic, Vcl::TCanvas* Canvas, const TRect& Rect) {
        (Graphic->*(&TGraphicClass::Draw))(Canvas, Rect);
    }
};

}  // namespace QIVBmpUtils
