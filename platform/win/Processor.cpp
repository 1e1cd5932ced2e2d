// The processor's features and caches, the store limits derived from them, and the two block
// stores that need no vector registers wider than the baseline: `rep stosd` and a streamed copy.
//
// Sections: reading the processor · the limits · block stores.
#include "platform/win/Processor_p.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

namespace Windows::detail {

// ---- reading the processor ----
namespace {

#if defined(__x86_64__)
// CPUID's deterministic cache parameters (leaf 4 on Intel, 0x8000001D on AMD and Hygon): the
// sizes of the caches as this core sees them, the L3 being that of its core complex. The
// legacy leaves (0x80000006, which glibc reads on AMD) can be far off in a virtual machine:
// one reported 384 MiB of L3 where leaf 0x8000001D said 32 MiB shared by the 15 vCPUs.
bool ReadCacheLeaf(unsigned Leaf, TProcessor& P) {
    for (unsigned I = 0; I < 16; ++I) {
        unsigned A = 0, B = 0, C = 0, D = 0;
        __cpuid_count(Leaf, I, A, B, C, D);
        const unsigned Type = A & 0x1F;  // 0 no more, 1 data, 2 instruction, 3 unified
        if (Type == 0) break;
        if (Type == 2) continue;
        const int64_t Size = int64_t((B >> 22) + 1) * (((B >> 12) & 0x3FF) + 1) * ((B & 0xFFF) + 1) * (int64_t(C) + 1);
        switch ((A >> 5) & 7) {
            case 1: P.L1d = Size; break;
            case 2: P.L2 = Size; break;
            case 3: P.L3 = Size; break;
            default: break;
        }
    }
    return P.L2 > 0;
}

bool ReadCaches(TProcessor& P) {
    unsigned A = 0, B = 0, C = 0, D = 0;
    __cpuid(0, A, B, C, D);
    const unsigned MaxLeaf = A;
    char Vendor[13] = {};
    std::memcpy(Vendor, &B, 4);
    std::memcpy(Vendor + 4, &D, 4);
    std::memcpy(Vendor + 8, &C, 4);
    if (std::strcmp(Vendor, "AuthenticAMD") == 0 || std::strcmp(Vendor, "HygonGenuine") == 0) {
        const unsigned MaxExt = __get_cpuid_max(0x80000000u, nullptr);
        unsigned Ecx = 0;
        if (MaxExt >= 0x80000001u) __cpuid(0x80000001u, A, B, Ecx, D);
        const bool TopologyExtensions = (Ecx >> 22) & 1;
        if (MaxExt >= 0x8000001Du && TopologyExtensions && ReadCacheLeaf(0x8000001Du, P)) {
            P.CacheSource = "cpuid 0x8000001d";
            return true;
        }
        return false;
    }
    if (MaxLeaf >= 4 && ReadCacheLeaf(4, P)) {
        P.CacheSource = "cpuid 4";
        return true;
    }
    return false;
}

void ReadFeatures(TProcessor& P) {
    unsigned A = 0, B = 0, C = 0, D = 0;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, A, B, C, D);
        P.Erms = (B >> 9) & 1;
        P.Fsrm = (D >> 4) & 1;
    }
    // These ask the operating system too, whether it saves the wider registers.
    __builtin_cpu_init();
    P.Avx2 = __builtin_cpu_supports("avx2");
    P.Avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

TProcessor Read() {
    TProcessor P;
#if defined(__x86_64__)
    ReadFeatures(P);
    if (ReadCaches(P)) return P;
    P = TProcessor{P.Erms, P.Fsrm, P.Avx2, P.Avx512};
#endif
    // The C library's figures; glibc's come from CPUID's legacy leaves on x86.
    auto Conf = [](int Name) { return std::max<int64_t>(0, int64_t(sysconf(Name))); };
    P.L1d = Conf(_SC_LEVEL1_DCACHE_SIZE);
    P.L2 = Conf(_SC_LEVEL2_CACHE_SIZE);
    P.L3 = Conf(_SC_LEVEL3_CACHE_SIZE);
    if (P.L2 > 0 || P.L3 > 0) P.CacheSource = "sysconf";
    return P;
}

}  // namespace

const TProcessor& Processor() {
    static const TProcessor P = Read();
    return P;
}

// ---- the limits ----

TStoreLimits LimitsFor(const TProcessor& P) {
    TStoreLimits L{NeverBytes, NeverBytes, NeverBytes};
    // glibc 2.36 streams a memcpy from __x86_shared_non_temporal_threshold = shared * 3 / 4
    // (sysdeps/x86/dl-cacheinfo.h, dl_init_cacheinfo: "3/4 of one thread's share of the chip's
    // cache"), where on Zen shared is the L3 ÷ the logical processors × the threads of one core
    // complex (CPUID 0x8000001D), that is the complex's whole L3, and on Intel the L3 ÷ the
    // threads sharing it. The painting is one thread: the share here is the whole L3 on both.
    const int64_t Shared = P.L3 > 0 ? P.L3 : P.L2;
    if (Shared > 0) {
        L.CopyStreamFrom = Shared * 3 / 4;
        // A copy of N bytes brings 2N into the cache (source and destination lines), a fill N:
        // the same share of the cache is used up at twice the length.
        L.FillStreamFrom = Shared * 3 / 2;
    }
    // Vector stores read each line before they write it, which costs little while the write
    // fits the core's own L2; ERMS string stores write whole lines unread, which wins beyond.
    if (P.Erms && P.L2 > 0) L.BulkFrom = P.L2;
    return L;
}

namespace {
TStoreLimits& Limits() {
    static TStoreLimits L = LimitsFor(Processor());
    return L;
}
}  // namespace

const TStoreLimits& StoreLimits() { return Limits(); }
void SetStoreLimits(const TStoreLimits& Value) { Limits() = Value; }

// ---- block stores ----

void StoreWordsBulk(uint32_t* Dest, ptrdiff_t Count, uint32_t Value) {
    if (Count <= 0) return;
#if defined(__x86_64__)
    void* D = Dest;
    size_t N = size_t(Count);
    __asm__ volatile("rep stosl" : "+D"(D), "+c"(N) : "a"(Value) : "memory");
#else
    std::fill(Dest, Dest + Count, Value);
#endif
}

void CopyWordsStreamed(uint32_t* Dest, const uint32_t* Src, ptrdiff_t Count) {
#if defined(__x86_64__)
    // Up to the first 64-byte boundary of Dest and from the last one on, cached; whole lines
    // between them streamed, four 16-byte stores a line (wider stores copied no faster).
    const ptrdiff_t Head = std::min<ptrdiff_t>(Count, ptrdiff_t((64 - reinterpret_cast<uintptr_t>(Dest) % 64) % 64 / 4));
    if (Count - Head < 16) {
        if (Count > 0) std::memcpy(Dest, Src, size_t(Count) * 4);
        return;
    }
    std::memcpy(Dest, Src, size_t(Head) * 4);
    ptrdiff_t I = Head;
    for (; I + 16 <= Count; I += 16) {
        const __m128i* S = reinterpret_cast<const __m128i*>(Src + I);
        __m128i* D = reinterpret_cast<__m128i*>(Dest + I);
        const __m128i A = _mm_loadu_si128(S), B = _mm_loadu_si128(S + 1), C = _mm_loadu_si128(S + 2),
                      E = _mm_loadu_si128(S + 3);
        _mm_stream_si128(D, A);
        _mm_stream_si128(D + 1, B);
        _mm_stream_si128(D + 2, C);
        _mm_stream_si128(D + 3, E);
    }
    std::memcpy(Dest + I, Src + I, size_t(Count - I) * 4);
#else
    if (Count > 0) std::memcpy(Dest, Src, size_t(Count) * 4);
#endif
}

void StreamFence() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

}  // namespace Windows::detail
