// The caches of the text layout: values found by a face, a tag and a text, a bounded number of
// them, evicted by the clock. Not installed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Windows::detail {

// What a cache entry is found by: a face, a tag (a direction, a script) and a text.
struct TCacheKey {
    const void* Face;
    uint64_t Tag;
    std::u32string_view Text;
    uint64_t Hash;
};

inline TCacheKey KeyOf(const void* Face, uint64_t Tag, const char32_t* Cp, size_t N) {
    uint64_t H = (0xCBF29CE484222325ull ^ Tag) + uint64_t(uintptr_t(Face)) * 0x9E3779B97F4A7C15ull;
    for (size_t I = 0; I < N; ++I) H = (H ^ Cp[I]) * 0x100000001B3ull;
    H ^= H >> 31;
    H *= 0xBF58476D1CE4E5B9ull;
    H ^= H >> 29;
    return {Face, Tag, std::u32string_view(Cp, N), H};
}

// Values by key, at most MaxEntries of them holding at most MaxCodePoints of text. A full cache
// evicts by the clock: the hand passes over the entries in turn and takes the first not found
// since it last passed, so what is in use stays. The entry evicted gives its storage to the one
// that takes its place, so a cache in its steady state allocates nothing; storage much larger
// than the new text needs is given back, and so is that of entries evicted for room.
template <class TValue>
class TTextCache {
public:
    TTextCache(size_t MaxEntries, size_t MaxCodePoints) : FMaxEntries(MaxEntries), FMaxCodePoints(MaxCodePoints) {}
    // The value kept under K, nil when none; valid until the next Add or Clear.
    TValue* Find(const TCacheKey& K) {
        if (FIndex.empty()) return nullptr;
        for (size_t S = K.Hash & Mask();; S = (S + 1) & Mask()) {
            const uint32_t E = FIndex[S];
            if (E == Empty) return nullptr;
            TEntry& En = FEntries[E];
            if (En.Hash == K.Hash && En.Face == K.Face && En.Tag == K.Tag && std::u32string_view(En.Text) == K.Text) {
                En.Used = true;
                return &En.Value;
            }
        }
    }
    // The value to fill in for K, which the cache does not hold: left as the entry it replaces
    // had it, or new. Valid until the next Add or Clear.
    TValue& Add(const TCacheKey& K);
    void Clear() { *this = TTextCache(FMaxEntries, FMaxCodePoints); }

private:
    struct TEntry {
        uint64_t Hash = 0;
        const void* Face = nullptr;
        uint64_t Tag = 0;
        bool Live = false, Used = false;
        std::u32string Text;
        TValue Value;
    };
    static constexpr uint32_t Empty = UINT32_MAX;
    size_t Mask() const { return FIndex.size() - 1; }
    size_t Victim();
    void Unlink(size_t E);

    std::vector<TEntry> FEntries;  // reserved whole at the first Add, so values keep their place
    std::vector<uint32_t> FIndex;  // by hash, linear probing: an entry or Empty
    size_t FHand = 0, FLive = 0, FHeld = 0;  // FHeld: code points of the live entries' texts
    size_t FMaxEntries, FMaxCodePoints;
};

// The entry the hand evicts: one out of use, or the first it finds not found since it passed.
template <class TValue>
size_t TTextCache<TValue>::Victim() {
    for (;;) {
        const size_t E = FHand;
        FHand = (FHand + 1) % FEntries.size();
        TEntry& En = FEntries[E];
        if (!En.Live) return E;
        if (En.Used) {
            En.Used = false;
            continue;
        }
        Unlink(E);
        return E;
    }
}

// Out of the index by backward shifting, which keeps every other entry on the probe path from
// its home slot.
template <class TValue>
void TTextCache<TValue>::Unlink(size_t E) {
    size_t S = FEntries[E].Hash & Mask();
    while (FIndex[S] != E) S = (S + 1) & Mask();
    for (size_t Next = (S + 1) & Mask(); FIndex[Next] != Empty; Next = (Next + 1) & Mask()) {
        const size_t Home = FEntries[FIndex[Next]].Hash & Mask();
        if (((Next - Home) & Mask()) >= ((Next - S) & Mask())) {  // its home is not in (S, Next]
            FIndex[S] = FIndex[Next];
            S = Next;
        }
    }
    FIndex[S] = Empty;
    FEntries[E].Live = false;
    --FLive;
    FHeld -= FEntries[E].Text.size();
}

template <class TValue>
TValue& TTextCache<TValue>::Add(const TCacheKey& K) {
    if (FIndex.empty()) {
        FEntries.reserve(FMaxEntries);
        FIndex.assign(std::bit_ceil(2 * FMaxEntries), Empty);
    }
    const size_t N = K.Text.size();
    // Entries go until the text fits, the last in its place, the others' storage given back.
    size_t E = SIZE_MAX;
    while (FLive > 0 && FHeld + N > FMaxCodePoints) {
        if (E != SIZE_MAX) FEntries[E] = TEntry{};
        E = Victim();
    }
    if (E == SIZE_MAX) {
        E = FEntries.size();
        if (E < FMaxEntries)
            FEntries.emplace_back();
        else
            E = Victim();
    }
    TEntry& En = FEntries[E];
    if (En.Text.capacity() > 2 * N + 64) En = TEntry{};
    En.Text.assign(K.Text);
    En.Hash = K.Hash;
    En.Face = K.Face;
    En.Tag = K.Tag;
    En.Live = true;
    En.Used = false;
    size_t S = K.Hash & Mask();
    while (FIndex[S] != Empty) S = (S + 1) & Mask();
    FIndex[S] = uint32_t(E);
    ++FLive;
    FHeld += N;
    return En.Value;
}

}  // namespace Windows::detail
