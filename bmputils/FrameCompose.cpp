// A frame's layers composed in one pass over the surface: the rows are cut into bands in
// which the same fills cover the same columns, each band's columns into spans with the layer
// that ends on top, and only that layer's colour is stored; the runs are blended afterwards
// wherever no later fill would have covered them.
#include <algorithm>
#include <cstring>

#include "bmputils/QIVBmpUtils_p.h"

namespace QIVBmpUtils {

namespace {

constexpr int32_t MaxDepth = 5;  // the last row of AlphaValues, as DrawAA caps a run

inline void Step(TAADirection D, int32_t& DX, int32_t& DY) {
    DX = D == adLeft ? -1 : D == adRight ? 1 : 0;
    DY = D == adTop ? -1 : D == adBottom ? 1 : 0;
}

template <class T>
void SortUnique(std::vector<T>& V) {
    std::sort(V.begin(), V.end());
    V.erase(std::unique(V.begin(), V.end()), V.end());
}

}  // namespace

void TFrameComposer::ComposeLayered(TQIVBitmap* Bitmap, const TArgb* Background, const TFrameLayer* Layers,
                                    int32_t Count) {
    if (!Bitmap) return;
    if (Background) Bitmap->Clear(*Background);
    for (int32_t L = 0; L < Count; ++L) {
        if (!Layers[L].Records) continue;
        Layers[L].Records->DrawFill(Bitmap, Layers[L].Color);
        if (Layers[L].Runs) Layers[L].Records->DrawAA(Bitmap, Layers[L].Color);
    }
}

int32_t TFrameComposer::TopLayer(int32_t X, int32_t Y) const {
    // The bands cover every row of the surface in order.
    auto B = std::upper_bound(Bands.begin(), Bands.end(), Y, [](int32_t V, const TBand& Band) { return V < Band.Y0; });
    const TBand& Band = *(B - 1);
    const TSpan* S = Spans.data() + Band.First;
    while (X >= S->X1) ++S;
    return S->Layer;
}

void TFrameComposer::BuildBands(int32_t W, int32_t H) {
    // Bands between consecutive row edges; neighbours with the same spans become one band.
    RowEdges.clear();
    RowEdges.push_back(0);
    RowEdges.push_back(H);
    for (const TLayerRect& R : Rects) {
        RowEdges.push_back(R.Y0);
        RowEdges.push_back(R.Y1);
    }
    SortUnique(RowEdges);
    Bands.clear();
    Spans.clear();
    for (size_t E = 0; E + 1 < RowEdges.size(); ++E) {
        const int32_t Ya = RowEdges[E], Yb = RowEdges[E + 1];
        Covering.clear();
        for (size_t I = 0; I < Rects.size(); ++I)
            if (Rects[I].Y0 <= Ya && Ya < Rects[I].Y1) Covering.push_back(int32_t(I));
        ColEdges.clear();
        ColEdges.push_back(0);
        ColEdges.push_back(W);
        for (int32_t I : Covering) {
            ColEdges.push_back(Rects[size_t(I)].X0);
            ColEdges.push_back(Rects[size_t(I)].X1);
        }
        SortUnique(ColEdges);
        const uint32_t First = uint32_t(Spans.size());
        for (size_t X = 0; X + 1 < ColEdges.size(); ++X) {
            const int32_t Xa = ColEdges[X], Xb = ColEdges[X + 1];
            int32_t Top = -1;
            for (int32_t I : Covering) {
                const TLayerRect& R = Rects[size_t(I)];
                if (R.X0 <= Xa && Xa < R.X1 && R.Layer > Top) Top = R.Layer;
            }
            if (Spans.size() > First && Spans.back().Layer == Top)
                Spans.back().X1 = Xb;
            else
                Spans.push_back({Xa, Xb, Top});
        }
        const uint32_t N = uint32_t(Spans.size()) - First;
        if (!Bands.empty()) {
            TBand& Prev = Bands.back();
            if (Prev.Count == N && std::equal(Spans.begin() + First, Spans.end(), Spans.begin() + Prev.First,
                                              [](const TSpan& A, const TSpan& B) {
                                                  return A.X0 == B.X0 && A.X1 == B.X1 && A.Layer == B.Layer;
                                              })) {
                Spans.resize(First);
                Prev.Y1 = Yb;
                continue;
            }
        }
        Bands.push_back({Ya, Yb, First, N});
    }
    BandRects = Rects;
    BandW = W;
    BandH = H;
}

bool TFrameComposer::SameRuns(const TFrameLayer* Layers, int32_t Count) const {
    if (RunLayerSizes.size() != size_t(Count) || std::memcmp(RunAlphas, AlphaValues, sizeof RunAlphas) != 0)
        return false;
    auto At = RunPoints.begin();
    for (int32_t L = 0; L < Count; ++L) {
        const bool Drawn = Layers[L].Records && Layers[L].Runs;
        const size_t N = Drawn ? Layers[L].Records->Points.size() : 0;
        if (RunLayerSizes[size_t(L)] != N) return false;
        if (N && !std::equal(Layers[L].Records->Points.begin(), Layers[L].Records->Points.end(), At)) return false;
        At += ptrdiff_t(N);
    }
    return true;
}

// The runs in drawing order; a pixel a later layer's fill covers would have been
// overwritten, so it is left out.
void TFrameComposer::BuildRunPixels(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count) {
    RunPixels.clear();
    RunPoints.clear();
    RunLayerSizes.assign(size_t(Count), 0);
    std::memcpy(RunAlphas, AlphaValues, sizeof RunAlphas);
    for (int32_t L = 0; L < Count; ++L) {
        if (!Layers[L].Records || !Layers[L].Runs) continue;
        const std::vector<TAAPoint>& Points = Layers[L].Records->Points;
        RunLayerSizes[size_t(L)] = Points.size();
        RunPoints.insert(RunPoints.end(), Points.begin(), Points.end());
        const bool Last = L == Count - 1;
        for (const TAAPoint& P : Points) {
            if (P.Depth < 0) continue;
            const int32_t Depth = P.Depth > MaxDepth ? MaxDepth : P.Depth;
            int32_t DX, DY;
            Step(P.Direction, DX, DY);
            for (int32_t I = 0; I <= Depth; ++I) {
                const int64_t X = int64_t(P.X) + I * DX, Y = int64_t(P.Y) + I * DY;
                if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
                if (!Last && TopLayer(int32_t(X), int32_t(Y)) > L) continue;
                RunPixels.push_back({ptrdiff_t(Y) * W + ptrdiff_t(X), L, RunAlphas[Depth][I]});
            }
        }
    }
}

void TFrameComposer::Resolve(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count) {
    // The fills, clipped as FillRect clips them.
    Rects.clear();
    for (int32_t L = 0; L < Count; ++L) {
        if (!Layers[L].Records) continue;
        for (const TRect& R : Layers[L].Records->Rects) {
            const int32_t X0 = std::max(R.Left, 0), X1 = std::min(R.Right, W);
            const int32_t Y0 = std::max(R.Top, 0), Y1 = std::min(R.Bottom, H);
            if (X0 < X1 && Y0 < Y1) Rects.push_back({X0, Y0, X1, Y1, L});
        }
    }
    const bool Rebuilt = W != BandW || H != BandH || Rects != BandRects;
    if (Rebuilt) BuildBands(W, H);
    if (Rebuilt || !SameRuns(Layers, Count)) BuildRunPixels(W, H, Layers, Count);
}

void TFrameComposer::Prepare(const TQIVBitmap* Bitmap, const TFrameLayer* Layers, int32_t Count) {
    if (Bitmap && !Bitmap->isEmpty()) Resolve(Bitmap->Width, Bitmap->Height, Layers, Count);
}

void TFrameComposer::Compose(TQIVBitmap* Bitmap, const TArgb* Background, const TFrameLayer* Layers,
                             int32_t Count) {
    if (!Bitmap || Bitmap->isEmpty()) return;
    const int32_t W = Bitmap->Width, H = Bitmap->Height;
    Resolve(W, H, Layers, Count);

    // Each pixel stored once, in the colour of the fill on top; uncovered pixels get the
    // background or keep what they hold.
    TArgb* const Bits = Bitmap->Bits;
    const bool Stream = detail::Streams(ptrdiff_t(W) * H);
    for (const TBand& Band : Bands) {
        const TSpan* S = Spans.data() + Band.First;
        const TSpan* const End = S + Band.Count;
        auto ColourOf = [&](const TSpan& Sp, TArgb& C) {
            if (Sp.Layer >= 0) {
                C = Layers[Sp.Layer].Color;
                return true;
            }
            if (!Background) return false;
            C = *Background;
            return true;
        };
        TArgb C0;
        // One colour across the whole width: the band's rows are one contiguous run.
        bool Uniform = ColourOf(*S, C0);
        for (const TSpan* P = S + 1; Uniform && P < End; ++P) {
            TArgb C;
            Uniform = ColourOf(*P, C) && C == C0;
        }
        if (Uniform) {
            FillPixels(Bits + ptrdiff_t(Band.Y0) * W, ptrdiff_t(Band.Y1 - Band.Y0) * W, C0, Stream);
            continue;
        }
        for (int32_t Y = Band.Y0; Y < Band.Y1; ++Y) {
            TArgb* const Row = Bits + ptrdiff_t(Y) * W;
            for (const TSpan* P = S; P < End;) {
                TArgb C;
                if (!ColourOf(*P, C)) {
                    ++P;
                    continue;
                }
                const int32_t X0 = P->X0;
                int32_t X1 = P->X1;
                for (++P; P < End; ++P) {
                    TArgb D;
                    if (!ColourOf(*P, D) || D != C) break;
                    X1 = P->X1;
                }
                FillPixels(Row + X0, X1 - X0, C, Stream);
            }
        }
    }
    if (Stream) detail::StreamFence();

    // setAlpha's replacement of the top byte, inline: the call through the library's export
    // table cost more than the blend.
    for (const TRunPixel& P : RunPixels)
        BlendPixel((Layers[P.Layer].Color & 0x00FFFFFFu) | (TArgb(P.Alpha) << 24), Bits + P.Offset);
}

}  // namespace QIVBmpUtils
