// The processor that fills and copies blocks of pixels: its string-store and vector features and
// its data caches, read once, and the sizes from which fills and copies change how they store.
// The GDI stand-in's BitBlt and the bitmap utilities' row kernels share it. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Windows::detail {

struct TProcessor {
    bool Erms = false;    // enhanced rep movsb/stosb: string stores write whole lines unread
    bool Fsrm = false;    // fast short rep movsb
    bool Avx2 = false;    // each with its registers saved by the operating system
    bool Avx512 = false;  // F and BW
    int64_t L1d = 0;      // bytes, 0 when unknown
    int64_t L2 = 0;       // one core's
    int64_t L3 = 0;       // the last level, whole, as this core shares it with its complex; 0: none
    const char* CacheSource = "none";  // where the sizes came from
};

// Read at the first call.
const TProcessor& Processor();

// From how many bytes written by one operation on fills and copies store differently.
struct TStoreLimits {
    int64_t BulkFrom;        // string stores (rep stos) instead of vector stores
    int64_t FillStreamFrom;  // non-temporal fills
    int64_t CopyStreamFrom;  // non-temporal copies
};
constexpr int64_t NeverBytes = INT64_MAX;
TStoreLimits LimitsFor(const TProcessor& P);
// LimitsFor(Processor()), or what a test set.
const TStoreLimits& StoreLimits();
void SetStoreLimits(const TStoreLimits& Limits);

// Other limits for the life of the object, for tests that take each way at small sizes.
class TStoreLimitsScope {
public:
    explicit TStoreLimitsScope(const TStoreLimits& Limits) : Saved(StoreLimits()) { SetStoreLimits(Limits); }
    ~TStoreLimitsScope() { SetStoreLimits(Saved); }
    TStoreLimitsScope(const TStoreLimitsScope&) = delete;
    TStoreLimitsScope& operator=(const TStoreLimitsScope&) = delete;

private:
    TStoreLimits Saved;
};

// `rep stosd` of Count words (a plain loop off x86-64); for runs of operations past BulkFrom.
void StoreWordsBulk(uint32_t* Dest, ptrdiff_t Count, uint32_t Value);
// Copies Count words with non-temporal stores to Dest (cached stores for its unaligned head and
// tail); the words are certain to be visible to other threads only after StreamFence().
void CopyWordsStreamed(uint32_t* Dest, const uint32_t* Src, ptrdiff_t Count);
// Orders the streamed stores before any later store: once per operation, not per row.
void StreamFence();

}  // namespace Windows::detail
