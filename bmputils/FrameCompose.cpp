// A frame's layers composed in one pass over the surface: the rows are cut into bands in
// which the same fills cover the same columns, each band's columns into spans with the layer
// that ends on top, and only that layer's colour is stored; the runs are blended afterwards
// wherever no later fill would have covered them. The same pass writes into a DC's pixels
// within its clip (ComposeInto), as the copy of the composed surface would leave them.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_map>

#include "bmputils/QIVBmpUtils_p.h"
#include "platform/win/DcPixels_p.h"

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

struct TFrameComposer::TShapes {
    // What the resolution depends on, all of it compared before one is shared: the size, the
    // alpha table, and per layer whether it has records, whether its runs are drawn, its fill
    // rectangles and its runs.
    struct TLayerKey {
        bool Present, Runs;
        uint32_t RectCount, PointCount;
    };
    int32_t W = 0, H = 0;
    uint8_t Alphas[6][6] = {};
    std::vector<TLayerKey> Keys;
    std::vector<TRect> KeyRects;
    std::vector<TAAPoint> KeyPoints;

    std::vector<TLayerRect> Rects;  // the fills, clipped as FillRect clips them
    std::vector<TSpan> Spans;
    std::vector<TBand> Bands;
    // The run pixels no later fill covers, in drawing order.
    std::vector<TRunPixel> RunPixels;
    uint32_t Widest = 0;  // the most spans in a band

    TShapes(int32_t AW, int32_t AH, const TFrameLayer* Layers, int32_t Count);
    bool Matches(int32_t AW, int32_t AH, const TFrameLayer* Layers, int32_t Count) const;
    void BuildBands();
    int32_t TopLayer(int32_t X, int32_t Y) const;
    void BuildRunPixels();
};

namespace {

// FNV-1a over 32-bit words: the shapes are all 32-bit fields.
uint64_t Mix(uint64_t H, std::initializer_list<int32_t> Words) {
    for (const int32_t W : Words) H = (H ^ uint32_t(W)) * 0x100000001B3ull;
    return H;
}

uint64_t ShapesHash(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count) {
    uint64_t Hash = Mix(0xCBF29CE484222325ull, {W, H, Count});
    for (const auto& Row : AlphaValues)
        for (const uint8_t A : Row) Hash = Mix(Hash, {A});
    for (int32_t L = 0; L < Count; ++L) {
        const TAARecords* R = Layers[L].Records;
        Hash = Mix(Hash, {R ? 1 : 0, Layers[L].Runs ? 1 : 0});
        if (!R) continue;
        for (const TRect& E : R->Rects) Hash = Mix(Hash, {E.Left, E.Top, E.Right, E.Bottom});
        for (const TAAPoint& P : R->Points) Hash = Mix(Hash, {P.X, P.Y, P.Depth, P.Direction});
        Hash = Mix(Hash, {int32_t(R->Rects.size()), int32_t(R->Points.size())});
    }
    return Hash;
}

}  // namespace

TFrameComposer::TShapes::TShapes(int32_t AW, int32_t AH, const TFrameLayer* Layers, int32_t Count)
    : W(AW), H(AH) {
    std::memcpy(Alphas, AlphaValues, sizeof Alphas);
    for (int32_t L = 0; L < Count; ++L) {
        const TAARecords* R = Layers[L].Records;
        Keys.push_back({R != nullptr, Layers[L].Runs, R ? uint32_t(R->Rects.size()) : 0,
                        R ? uint32_t(R->Points.size()) : 0});
        if (!R) continue;
        KeyRects.insert(KeyRects.end(), R->Rects.begin(), R->Rects.end());
        KeyPoints.insert(KeyPoints.end(), R->Points.begin(), R->Points.end());
        for (const TRect& E : R->Rects) {
            const int32_t X0 = std::max(E.Left, 0), X1 = std::min(E.Right, W);
            const int32_t Y0 = std::max(E.Top, 0), Y1 = std::min(E.Bottom, H);
            if (X0 < X1 && Y0 < Y1) Rects.push_back({X0, Y0, X1, Y1, L});
        }
    }
    BuildBands();
    for (const TBand& B : Bands) Widest = std::max(Widest, B.Count);
    BuildRunPixels();
}

bool TFrameComposer::TShapes::Matches(int32_t AW, int32_t AH, const TFrameLayer* Layers, int32_t Count) const {
    if (AW != W || AH != H || size_t(Count) != Keys.size() || std::memcmp(Alphas, AlphaValues, sizeof Alphas) != 0)
        return false;
    const TRect* NextRect = KeyRects.data();
    const TAAPoint* NextPoint = KeyPoints.data();
    for (int32_t L = 0; L < Count; ++L) {
        const TLayerKey& K = Keys[size_t(L)];
        const TAARecords* R = Layers[L].Records;
        if (K.Present != (R != nullptr) || K.Runs != Layers[L].Runs) return false;
        if (!R) continue;
        if (R->Rects.size() != K.RectCount || R->Points.size() != K.PointCount ||
            !std::equal(R->Rects.begin(), R->Rects.end(), NextRect) ||
            !std::equal(R->Points.begin(), R->Points.end(), NextPoint))
            return false;
        NextRect += K.RectCount;
        NextPoint += K.PointCount;
    }
    return true;
}

int32_t TFrameComposer::TShapes::TopLayer(int32_t X, int32_t Y) const {
    // The bands cover every row of the surface in order.
    auto B = std::upper_bound(Bands.begin(), Bands.end(), Y, [](int32_t V, const TBand& Band) { return V < Band.Y0; });
    const TBand& Band = *(B - 1);
    const TSpan* S = Spans.data() + Band.First;
    while (X >= S->X1) ++S;
    return S->Layer;
}

void TFrameComposer::TShapes::BuildBands() {
    // Bands between consecutive row edges; neighbours with the same spans become one band.
    std::vector<int32_t> RowEdges{0, H}, ColEdges, Covering;
    for (const TLayerRect& R : Rects) {
        RowEdges.push_back(R.Y0);
        RowEdges.push_back(R.Y1);
    }
    SortUnique(RowEdges);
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
}

// The runs in drawing order; a pixel a later layer's fill covers would have been
// overwritten, so it is left out.
void TFrameComposer::TShapes::BuildRunPixels() {
    const int32_t Count = int32_t(Keys.size());
    const TAAPoint* Next = KeyPoints.data();
    for (int32_t L = 0; L < Count; ++L) {
        const TAAPoint* const First = Next;
        Next += Keys[size_t(L)].PointCount;
        if (!Keys[size_t(L)].Runs) continue;
        const bool Last = L == Count - 1;
        for (const TAAPoint* P = First; P < Next; ++P) {
            if (P->Depth < 0) continue;
            const int32_t Depth = P->Depth > MaxDepth ? MaxDepth : P->Depth;
            int32_t DX, DY;
            Step(P->Direction, DX, DY);
            for (int32_t I = 0; I <= Depth; ++I) {
                const int64_t X = int64_t(P->X) + I * DX, Y = int64_t(P->Y) + I * DY;
                if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
                if (!Last && TopLayer(int32_t(X), int32_t(Y)) > L) continue;
                RunPixels.push_back({int32_t(X), int32_t(Y), L, Alphas[Depth][I]});
            }
        }
    }
}

namespace {

// The shapes composers resolved, by hash; an entry lives as long as a composer holds it.
class TShapesCache {
public:
    // Equal shapes resolved before, else these resolved now.
    template <class TShapesT>
    std::shared_ptr<const TShapesT> Find(uint64_t Hash, int32_t W, int32_t H, const TFrameLayer* Layers,
                                         int32_t Count) {
        std::lock_guard<std::mutex> Lock(Mutex);
        auto [First, Last] = Entries.equal_range(Hash);
        for (auto I = First; I != Last; ++I)
            if (std::shared_ptr<const void> E = I->second.lock()) {
                auto S = std::static_pointer_cast<const TShapesT>(E);
                if (S->Matches(W, H, Layers, Count)) return S;
            }
        auto S = std::make_shared<const TShapesT>(W, H, Layers, Count);
        if (Entries.size() >= Sweep) {
            std::erase_if(Entries, [](const auto& E) { return E.second.expired(); });
            Sweep = std::max<size_t>(64, 2 * Entries.size());
        }
        Entries.emplace(Hash, S);
        return S;
    }

private:
    std::mutex Mutex;
    std::unordered_multimap<uint64_t, std::weak_ptr<const void>> Entries;
    size_t Sweep = 64;  // the size at which dead entries are swept out
};

TShapesCache& SharedShapes() {
    static auto* Cache = new TShapesCache;  // never destroyed: composers may outlive statics
    return *Cache;
}

}  // namespace

void TFrameComposer::Compose(TQIVBitmap* Bitmap, const TArgb* Background, const TFrameLayer* Layers,
                             int32_t Count) {
    if (!Bitmap || Bitmap->isEmpty()) return;
    const TRect Whole{0, 0, Bitmap->Width, Bitmap->Height};
    Write(TTarget{Bitmap->Bits, 0, Bitmap->Width, &Whole, 1, 0, 0, nullptr}, Bitmap->Width, Bitmap->Height,
          Background, Layers, Count);
}

bool TFrameComposer::ComposeInto(Windows::HDC DC, const TQIVBitmap* Bitmap, const TArgb* Background,
                                 const TFrameLayer* Layers, int32_t Count) {
    const int32_t W = Bitmap ? Bitmap->Width : 0, H = Bitmap ? Bitmap->Height : 0;
    Windows::detail::TDCPixels P;
    if (!Windows::detail::GetDCPixels(DC, TRect{0, 0, W, H}, P)) return false;
    if (!P.Bits || W <= 0 || H <= 0) return true;
    Write(TTarget{P.Bits, P.Origin, P.Stride, P.Clip, P.ClipCount, P.DeviceDX, P.DeviceDY, Bitmap->Bits}, W, H,
          Background, Layers, Count);
    return true;
}

namespace {

// Whether (X, Y) lies in the y-x banded rectangles [Clip, Clip + Count).
bool InClip(const TRect* Clip, int32_t Count, int32_t X, int32_t Y) {
    const TRect* const End = Clip + Count;
    for (const TRect* R = std::upper_bound(Clip, End, Y, [](int32_t V, const TRect& B) { return V < B.Bottom; });
         R < End && R->Top <= Y; ++R)
        if (X >= R->Left && X < R->Right) return true;
    return false;
}

}  // namespace

void TFrameComposer::Resolve(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count) {
    if (Shapes && Shapes->Matches(W, H, Layers, Count)) return;
    Shapes = SharedShapes().Find<TShapes>(ShapesHash(W, H, Layers, Count), W, H, Layers, Count);
    // FillBand's runs are at most a band's spans.
    BandRuns.reserve(Shapes->Widest);
}

void TFrameComposer::Prepare(const TQIVBitmap* Bitmap, const TFrameLayer* Layers, int32_t Count) {
    if (!Bitmap || Bitmap->isEmpty()) return;
    Resolve(Bitmap->Width, Bitmap->Height, Layers, Count);
    // The surface's clip less the covered rectangle is at most four rectangles.
    if (WorthLeavingOut(Bitmap->Width, Bitmap->Height)) Windows::detail::ReserveDCClip(Bitmap->DC, 4);
}

TRect TFrameComposer::Covered(int32_t W, int32_t H, const TFrameLayer* Layers, int32_t Count) {
    if (W <= 0 || H <= 0) return TRect{};
    Resolve(W, H, Layers, Count);
    const std::vector<TBand>& Bands = Shapes->Bands;
    const std::vector<TSpan>& Spans = Shapes->Spans;
    // Whether the band's spans over [X0, X1) all lie under a fill.
    auto Under = [&](const TBand& B, int32_t X0, int32_t X1) {
        for (const TSpan* S = Spans.data() + B.First, *End = S + B.Count; S < End; ++S)
            if (S->X1 > X0 && S->X0 < X1 && S->Layer < 0) return false;
        return true;
    };
    // The band's widest run of covered spans, as tall as the band, then grown through the
    // neighbouring bands that cover its columns too; the largest such seed wins.
    TRect Best{};
    int64_t BestArea = 0;
    for (size_t I = 0; I < Bands.size(); ++I) {
        const TBand& B = Bands[I];
        int32_t X0 = 0, X1 = 0;
        for (const TSpan *S = Spans.data() + B.First, *End = S + B.Count; S < End;) {
            if (S->Layer < 0) {
                ++S;
                continue;
            }
            const TSpan* E = S;
            while (E + 1 < End && (E + 1)->Layer >= 0) ++E;
            if (E->X1 - S->X0 > X1 - X0) X0 = S->X0, X1 = E->X1;
            S = E + 1;
        }
        if (X0 >= X1) continue;
        size_t Top = I, Bottom = I;
        while (Top > 0 && Under(Bands[Top - 1], X0, X1)) --Top;
        while (Bottom + 1 < Bands.size() && Under(Bands[Bottom + 1], X0, X1)) ++Bottom;
        const TRect R{X0, Bands[Top].Y0, X1, Bands[Bottom].Y1};
        const int64_t Area = int64_t(R.Right - R.Left) * (R.Bottom - R.Top);
        if (Area > BestArea) BestArea = Area, Best = R;
    }
    return Best;
}

bool TFrameComposer::WorthLeavingOut(int32_t W, int32_t H) {
    return int64_t(W) * H * int64_t(sizeof(TArgb)) > Windows::detail::Processor().L1d;
}

void TFrameComposer::Write(const TTarget& T, int32_t W, int32_t H, const TArgb* Background, const TFrameLayer* Layers,
                           int32_t Count) {
    Resolve(W, H, Layers, Count);
    const std::vector<TBand>& Bands = Shapes->Bands;

    // Each pixel stored about once, in the colour of the fill on top; uncovered pixels get the
    // background, Under's pixel or keep what they hold.
    const detail::TStore Store = detail::StoreFor(ptrdiff_t(W) * H);
    for (int32_t I = 0; I < T.ClipCount; ++I) {
        const TRect& D = T.Clip[I];
        const TRect C{D.Left - T.ClipDX, D.Top - T.ClipDY, D.Right - T.ClipDX, D.Bottom - T.ClipDY};
        auto B = std::upper_bound(Bands.begin(), Bands.end(), C.Top, [](int32_t V, const TBand& Band) { return V < Band.Y1; });
        for (; B != Bands.end() && B->Y0 < C.Bottom; ++B)
            FillBand(T, W, *B, TRect{C.Left, std::max(B->Y0, C.Top), C.Right, std::min(B->Y1, C.Bottom)}, Background,
                     Layers, Store);
    }
    if (Store == detail::TStore::Stream) detail::StreamFence();

    // setAlpha's replacement of the top byte, inline: the call through the library's export
    // table cost more than the blend.
    const bool Whole = T.ClipCount == 1 && T.Clip[0] == TRect{T.ClipDX, T.ClipDY, T.ClipDX + W, T.ClipDY + H};
    for (const TRunPixel& P : Shapes->RunPixels)
        if (Whole || InClip(T.Clip, T.ClipCount, P.X + T.ClipDX, P.Y + T.ClipDY))
            BlendPixel((Layers[P.Layer].Color & 0x00FFFFFFu) | (TArgb(P.Alpha) << 24),
                       T.Bits + (T.Origin + ptrdiff_t(P.Y) * T.Stride + P.X));
}

void TFrameComposer::FillBand(const TTarget& T, int32_t W, const TBand& Band, const TRect& Part,
                              const TArgb* Background, const TFrameLayer* Layers, detail::TStore Store) {
    // The band's coloured runs within the part, neighbouring spans of one colour merged.
    BandRuns.clear();
    bool Covered = true;
    for (const TSpan* S = Shapes->Spans.data() + Band.First, *End = S + Band.Count; S < End; ++S) {
        const int32_t X0 = std::max(S->X0, Part.Left), X1 = std::min(S->X1, Part.Right);
        if (X0 >= X1) continue;
        if (S->Layer < 0 && !Background) {
            Covered = false;
            if (T.Under) BandRuns.push_back({X0, X1, 0, true});
            continue;
        }
        const TArgb C = S->Layer >= 0 ? Layers[S->Layer].Color : *Background;
        if (!BandRuns.empty() && BandRuns.back().X1 == X0 && !BandRuns.back().Copied && BandRuns.back().Color == C)
            BandRuns.back().X1 = X1;
        else
            BandRuns.push_back({X0, X1, C, false});
    }
    if (BandRuns.empty()) return;
    auto Row = [&](int32_t Y) { return T.Bits + (T.Origin + ptrdiff_t(Y) * T.Stride); };

    TArgb Skip = 0;
    bool Skipping = false;
    if (Covered && Part.Bottom - Part.Top > 1 && Part.Left == 0 && Part.Right == W && T.Stride == W) {
        // The part's rows are one contiguous run: it takes the colour of the widest run in one
        // fill, then each row the runs of other colours (their pixels are stored twice).
        const TColourRun* Widest = &BandRuns[0];
        for (const TColourRun& R : BandRuns)
            if (R.X1 - R.X0 > Widest->X1 - Widest->X0) Widest = &R;
        FillPixels(Row(Part.Top), ptrdiff_t(Part.Bottom - Part.Top) * W, Widest->Color, Store);
        if (BandRuns.size() == 1) return;
        Skip = Widest->Color;
        Skipping = true;
    }
    for (int32_t Y = Part.Top; Y < Part.Bottom; ++Y) {
        TArgb* const P = Row(Y);
        for (const TColourRun& R : BandRuns)
            if (R.Copied)  // what the copy of the surface would bring
                std::copy(T.Under + ptrdiff_t(Y) * W + R.X0, T.Under + ptrdiff_t(Y) * W + R.X1, P + R.X0);
            else if (!Skipping || R.Color != Skip)
                FillPixels(P + R.X0, R.X1 - R.X0, R.Color, Store);
    }
}

}  // namespace QIVBmpUtils
